#pragma once

#include "basic/CCharString.h"
#include "basic/Result.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Basic {
class CFileLock;
}

namespace EditorBrin {

class AProgressSink;

/// How long a command waits for another build of the same library before it gives up.
constexpr std::chrono::seconds kLockWait{60};

using Basic::SResult;

/// One change of a library file, from the lock to the save: Lock, then (for a command that
/// refuses a file it could not write before any work) CheckReplaceable, Load, the caller's
/// work on GetLibrary(), then Save, SaveAs or SaveIfChanged. The lock keeps other builds,
/// imports and editors of the same file out from the load to the save; it is held until
/// Release or the transaction's end, so that what the caller writes after the save (a build
/// log, a depfile) is still in the order of the saves. A load that cannot be saved again (a
/// wrong password, a damaged file) releases the lock at once; the library refuses every save.
class CLibraryTransaction {
public:
    /// A transaction on the file at path, working on library (which must outlive it).
    CLibraryTransaction(CGfxBuilder& library, Basic::CCharString path);
    ~CLibraryTransaction();
    CLibraryTransaction(const CLibraryTransaction&) = delete;
    CLibraryTransaction& operator=(const CLibraryTransaction&) = delete;

    /// Takes the file's lock, waiting at most wait while another holder has it (zero: not
    /// at all, as the editor does); onWait is called once when a wait begins. A directory
    /// where no lock file can be made is no failure: nobody can save there, and the save
    /// says why. Not ok, with the lock's reason, when another holder kept it or the lock
    /// file is unusable.
    SResult Lock(std::chrono::milliseconds wait, const std::function<void()>& onWait = {});
    /// Not ok, with a reason, when the file exists and may not be replaced (no regular file,
    /// no write permission), so that no work is done for a save that must fail.
    SResult CheckReplaceable() const;
    /// Reads the file into the library. A wrong password or a damaged file releases the lock.
    const SLoadResult& Load(const char* password,
                            const char* defaultPackagePassword = kDefaultPackagePassword,
                            ELoadMode mode = ELoadMode::Whole);

    /// Writes the library to the file.
    SResult Save(AProgressSink& progress);
    /// Writes the library to the file unless it already holds exactly those bytes: then the
    /// file and its time stamp are left alone and upToDate is set.
    SResult SaveIfChanged(AProgressSink& progress, bool& upToDate);
    /// Writes the library to the transaction's path, which becomes the library's file.
    SResult SaveAs(AProgressSink& progress);
    /// Sets matches when the file holds exactly the bytes a save would write; writes nothing.
    SResult Matches(AProgressSink& progress, bool& matches);

    /// Drops the lock; nothing when it is not held.
    void Release();
    bool IsLocked() const;
    CGfxBuilder& GetLibrary() { return library_; }
    const Basic::CCharString& GetPath() const { return path_; }
    const SLoadResult& GetLoadResult() const { return loaded_; }

private:
    CGfxBuilder& library_;
    Basic::CCharString path_;
    std::unique_ptr<Basic::CFileLock> lock_;
    SLoadResult loaded_;
};

} // namespace EditorBrin
