/*
 * Carries one change of a library file through by passing each step on to the lock, the safe
 * writer or the builder, and turns their bool and reason into an SResult. The path given at
 * construction serves the lock, the replace check, Load and SaveAs. Save, SaveIfChanged and
 * Matches pass no path and rely on the file the builder already works on, so a Load or SaveAs has
 * to come before them.
 */
#include "LibraryTransaction.h"

#include "basic/CFileLock.h"
#include "basic/CSafeFileWriter.h"

#include <utility>

namespace EditorBrin {

using Basic::CCharString;

namespace {

/// The result of a library call that reports failure by false and a reason.
SResult ResultOf(bool done, CCharString reason) {
    return done ? SResult::Ok() : SResult::Fail(std::move(reason));
}

} // namespace

// Takes no lock yet. lock_ is set here and not reset later, so the other methods use it without a
// null check.
CLibraryTransaction::CLibraryTransaction(CGfxBuilder& library, CCharString path)
    : library_(library), path_(std::move(path)), lock_(std::make_unique<Basic::CFileLock>()) {}

// Defined here because the header only declares CFileLock, and the unique_ptr needs the complete
// type to delete it.
CLibraryTransaction::~CLibraryTransaction() = default;

SResult CLibraryTransaction::Lock(std::chrono::milliseconds wait,
                                  const std::function<void()>& onWait) {
    CCharString reason;
    const Basic::CFileLock::EResult locked = lock_->Acquire(path_.GetText(), wait, &reason, onWait);
    // Without a lock file nobody can save there either; the save says why.
    if (locked != Basic::CFileLock::EResult::Locked &&
        locked != Basic::CFileLock::EResult::NoLockFile) {
        return SResult::Fail(reason);
    }
    // Ok also covers the case without a lock file, so only IsLocked tells whether the lock is
    // really held.
    return SResult::Ok();
}

SResult CLibraryTransaction::CheckReplaceable() const {
    CCharString reason;
    const bool replaceable = Basic::CSafeFileWriter::CheckReplaceable(path_.GetText(), &reason);
    return ResultOf(replaceable, reason);
}

const SLoadResult& CLibraryTransaction::Load(const char* password,
                                             const char* defaultPackagePassword, ELoadMode mode) {
    // Kept in a member, so the returned reference stays valid as long as the transaction, but the
    // next Load overwrites what it shows.
    loaded_ = library_.Load(path_.GetText(), password, defaultPackagePassword, mode);
    // Nothing of this library may be saved over the file, so nobody need wait for it.
    if (loaded_.status == ELoadStatus::WrongPassword || loaded_.status == ELoadStatus::Damaged) {
        Release();
    }
    return loaded_;
}

SResult CLibraryTransaction::Save(AProgressSink& progress) {
    CCharString reason;
    const bool saved = library_.Save(progress, &reason);
    return ResultOf(saved, reason);
}

SResult CLibraryTransaction::SaveIfChanged(AProgressSink& progress, bool& upToDate) {
    CCharString reason;
    const bool saved = library_.SaveIfChanged(progress, upToDate, &reason);
    return ResultOf(saved, reason);
}

SResult CLibraryTransaction::SaveAs(AProgressSink& progress) {
    CCharString reason;
    const bool saved = library_.SaveAs(path_.GetText(), progress, &reason);
    return ResultOf(saved, reason);
}

SResult CLibraryTransaction::Matches(AProgressSink& progress, bool& matches) {
    CCharString reason;
    // A file that differs is still an ok result; the answer is in matches, and failure means the
    // comparison itself did not succeed.
    const bool compared = library_.MatchesFile(progress, matches, &reason);
    return ResultOf(compared, reason);
}

void CLibraryTransaction::Release() {
    lock_->Release();
}

bool CLibraryTransaction::IsLocked() const {
    return lock_->IsHeld();
}

} // namespace EditorBrin
