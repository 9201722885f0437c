#include "basic/CDirectoryWatcher.h"

#include "basic/WatchSystem.h"

#include <algorithm>
#include <map>
#include <string>

namespace Basic {

namespace {

SDirectoryChange ChangeOf(SDirectoryChange::EKind kind, const std::string& path, bool isDirectory) {
    SDirectoryChange change;
    change.kind = kind;
    change.path = CCharString(path.c_str());
    change.isDirectory = isDirectory;
    return change;
}

/// Appends every entry below directory as added, depth after breadth of each level, as the
/// watch of a directory that came may start after they were made. Hidden directories and
/// links to directories count as no directory: the watch does not go into them.
void AppendTreeAsAdded(const std::string& directory, std::vector<SDirectoryChange>& changes) {
    std::vector<std::string> subdirectories;
    CWatchSystem::ListEntries(directory, [&](const char* name, bool isDirectory) {
        const bool followed = isDirectory && name[0] != '.';
        const std::string path = directory + "/" + name;
        changes.push_back(ChangeOf(SDirectoryChange::EKind::Added, path, followed));
        if (followed) {
            subdirectories.push_back(path);
        }
    });
    for (const std::string& subdirectory : subdirectories) {
        AppendTreeAsAdded(subdirectory, changes);
    }
}

/// The last part of path.
const char* NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

} // namespace

CDirectoryWatcher::CDirectoryWatcher() : system_(std::make_unique<CWatchSystem>()) {}

CDirectoryWatcher::~CDirectoryWatcher() = default;

bool CDirectoryWatcher::Start(const char* directory, CCharString* reason) {
    Stop();
    std::string root = directory;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return system_->Open(root, reason);
}

void CDirectoryWatcher::Stop() {
    system_->Close();
}

void CDirectoryWatcher::Wake() {
    system_->Wake();
}

CDirectoryWatcher::EWait CDirectoryWatcher::Wait(std::chrono::milliseconds timeout,
                                                 std::vector<SDirectoryChange>& changes,
                                                 CCharString* reason) {
    using EKind = SDirectoryChange::EKind;
    const bool watching = system_->IsOpen();
    const size_t before = changes.size();
    // The first halves of moves whose second half is not seen yet, by cookie: the index of
    // their Removed change, which becomes Renamed when the other half comes.
    std::map<uint32_t, size_t> moves;
    const auto handle = [&](const SWatchEvent& event) {
        switch (event.kind) {
        case SWatchEvent::EKind::Lost: {
            SDirectoryChange lost;
            lost.kind = EKind::Lost;
            changes.push_back(lost);
            return true;
        }
        case SWatchEvent::EKind::Changed:
            changes.push_back(ChangeOf(EKind::Changed, event.path, event.isDirectory));
            return true;
        case SWatchEvent::EKind::MovedFrom:
            moves[event.cookie] = changes.size();
            [[fallthrough]];
        case SWatchEvent::EKind::Removed:
            changes.push_back(ChangeOf(EKind::Removed, event.path, event.isDirectory));
            return true;
        case SWatchEvent::EKind::MovedTo: {
            const auto move = moves.find(event.cookie);
            if (move != moves.end()) {
                SDirectoryChange& renamed = changes[move->second];
                if (event.isDirectory) {
                    system_->MoveTree(renamed.path.Str(), event.path);
                }
                renamed.oldPath = renamed.path;
                renamed.path = CCharString(event.path.c_str());
                renamed.kind = EKind::Renamed;
                moves.erase(move);
                return true;
            }
            [[fallthrough]];
        }
        case SWatchEvent::EKind::Added:
            changes.push_back(ChangeOf(EKind::Added, event.path, event.isDirectory));
            // A tree moved in at once is seen whole: watched first, then listed.
            if (event.isDirectory && NameOf(event.path)[0] != '.') {
                if (!system_->WatchTree(event.path, reason)) {
                    return false;
                }
                AppendTreeAsAdded(event.path, changes);
            }
            return true;
        }
        return true;
    };
    const SWatchRead read = system_->Read(timeout, handle, reason);
    if (read.failed) {
        system_->Close();
        return EWait::Failed;
    }
    if (!watching) {
        return read.woken ? EWait::Woken : EWait::Timeout;
    }
    // Moved out of the tree: the directories that went are no longer watched, and what their
    // watches still reported after the move happened elsewhere.
    // The last first: erasing after one move leaves the places of those before it.
    std::vector<size_t> movedOut;
    for (const auto& [cookie, index] : moves) {
        movedOut.push_back(index);
    }
    std::sort(movedOut.rbegin(), movedOut.rend());
    for (const size_t index : movedOut) {
        if (!changes[index].isDirectory) {
            continue;
        }
        const std::string gonePath = changes[index].path.Str();
        system_->EndTree(gonePath);
        const std::string below = gonePath + "/";
        for (size_t i = changes.size(); i-- > index + 1;) {
            if (changes[i].path.Str().compare(0, below.size(), below) == 0) {
                changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    if (read.gone) {
        system_->Close();
        return EWait::Gone;
    }
    if (read.woken) {
        return EWait::Woken;
    }
    return changes.size() > before ? EWait::Changes : EWait::Timeout;
}

} // namespace Basic
