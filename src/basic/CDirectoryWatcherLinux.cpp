#ifdef __linux__

#include "basic/CDirectoryWatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace Basic {

namespace {

/// Every change of an entry, and the end of the directory itself.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

CCharString SystemReason(int error) {
    return CCharString(std::generic_category().message(error));
}

/// True when name, an entry of the directory open as descriptor, is a directory the watch
/// follows: no link, not hidden.
bool IsWatchedSubdirectory(int descriptor, const dirent& entry) {
    if (entry.d_name[0] == '.') {
        return false;
    }
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_DIR;
    }
    struct stat status {};
    return fstatat(descriptor, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

} // namespace

struct CDirectoryWatcher::SState {
    int inotify = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int rootWatch = -1;
    /// The path of each watched directory, by watch descriptor.
    std::unordered_map<int, std::string> paths;

    /// Watches path and the directories below it. With added set, the entries found below
    /// path are appended to it as added (the watch may start after they were made).
    bool AddTree(const std::string& path, std::vector<SDirectoryChange>* added,
                 CCharString* reason) {
        const uint32_t mask = kWatchMask | (paths.empty() ? 0 : IN_DONT_FOLLOW);
        const int watch = inotify_add_watch(inotify, path.c_str(), mask);
        if (watch < 0) {
            const int error = errno;
            // Gone again before it could be watched: its removal is reported as well.
            if (error == ENOENT || error == ENOTDIR) {
                return true;
            }
            if (reason) {
                *reason = CCharString("cannot watch ") + path.c_str() + ": " +
                          SystemReason(error).GetText() +
                          (error == ENOSPC ? " (the system's limit of watched directories, "
                                             "fs.inotify.max_user_watches, is reached)"
                                           : "");
            }
            return false;
        }
        paths[watch] = path;
        DIR* handle = opendir(path.c_str());
        if (!handle) {
            return true;
        }
        std::vector<std::string> subdirectories;
        while (const dirent* entry = readdir(handle)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
                continue;
            }
            const bool isDirectory = IsWatchedSubdirectory(dirfd(handle), *entry);
            if (added) {
                SDirectoryChange change;
                change.kind = SDirectoryChange::EKind::Added;
                change.path = CCharString((path + "/" + name).c_str());
                change.isDirectory = isDirectory;
                added->push_back(change);
            }
            if (isDirectory) {
                subdirectories.push_back(path + "/" + name);
            }
        }
        closedir(handle);
        for (const std::string& subdirectory : subdirectories) {
            if (!AddTree(subdirectory, added, reason)) {
                return false;
            }
        }
        return true;
    }

    /// Ends the watches of path and of everything below it (the tree left the watched one).
    void RemoveTree(const std::string& path) {
        const std::string below = path + "/";
        for (auto it = paths.begin(); it != paths.end();) {
            if (it->second == path || it->second.compare(0, below.size(), below) == 0) {
                inotify_rm_watch(inotify, it->first);
                it = paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    /// The directory tree at from is now at to.
    void MoveTree(const std::string& from, const std::string& to) {
        const std::string below = from + "/";
        for (auto& [watch, path] : paths) {
            if (path == from) {
                path = to;
            } else if (path.compare(0, below.size(), below) == 0) {
                path = to + path.substr(from.size());
            }
        }
    }

    void Close() {
        if (inotify >= 0) {
            close(inotify);
        }
        inotify = -1;
        rootWatch = -1;
        paths.clear();
    }
};

CDirectoryWatcher::CDirectoryWatcher() : state_(std::make_unique<SState>()) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0) {
        state_->wakeRead = pipeEnds[0];
        state_->wakeWrite = pipeEnds[1];
    }
}

CDirectoryWatcher::~CDirectoryWatcher() {
    state_->Close();
    for (const int end : {state_->wakeRead, state_->wakeWrite}) {
        if (end >= 0) {
            close(end);
        }
    }
}

bool CDirectoryWatcher::Start(const char* directory, CCharString* reason) {
    Stop();
    std::string root = directory;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    state_->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state_->inotify < 0) {
        if (reason) {
            *reason = CCharString("cannot watch directories: ") + SystemReason(errno).GetText();
        }
        return false;
    }
    CCharString failure;
    if (!state_->AddTree(root, nullptr, &failure) || state_->paths.empty()) {
        if (reason) {
            *reason = failure.HasText()
                          ? failure
                          : CCharString("cannot watch ") + root.c_str() + ": no such directory";
        }
        state_->Close();
        return false;
    }
    // The root is the first watch AddTree made.
    for (const auto& [watch, path] : state_->paths) {
        if (path == root) {
            state_->rootWatch = watch;
        }
    }
    return true;
}

void CDirectoryWatcher::Stop() {
    state_->Close();
}

void CDirectoryWatcher::Wake() {
    if (state_->wakeWrite >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t written = write(state_->wakeWrite, &byte, 1);
    }
}

CDirectoryWatcher::EWait CDirectoryWatcher::Wait(std::chrono::milliseconds timeout,
                                                 std::vector<SDirectoryChange>& changes,
                                                 CCharString* reason) {
    SState& state = *state_;
    // The wake-up first, so that a wait without a watch still ends on it.
    pollfd waits[2] = {{state.wakeRead, POLLIN, 0}, {state.inotify, POLLIN, 0}};
    const int ready = poll(waits, state.inotify >= 0 ? 2 : 1,
                           static_cast<int>(std::max<int64_t>(0, timeout.count())));
    if (ready < 0) {
        if (errno == EINTR) {
            return EWait::Timeout; // a signal: its handler decides, through Wake, what follows
        }
        if (reason) {
            *reason = CCharString("the watch failed: ") + SystemReason(errno).GetText();
        }
        return EWait::Failed;
    }
    bool woken = false;
    if ((waits[0].revents & POLLIN) != 0) {
        char drain[64];
        while (read(state.wakeRead, drain, sizeof drain) > 0) {
        }
        woken = true;
    }
    if (state.inotify < 0) {
        return woken ? EWait::Woken : EWait::Timeout;
    }
    const size_t before = changes.size();
    bool gone = false;
    // The moves out of a directory whose arrival is not seen yet, by cookie: the index of
    // their Removed change, which becomes Renamed when the other half comes.
    std::map<uint32_t, size_t> moves;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = read(state.inotify, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno != EAGAIN && errno != EINTR) {
                if (reason) {
                    *reason = CCharString("the watch failed: ") + SystemReason(errno).GetText();
                }
                state.Close();
                return EWait::Failed;
            }
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                SDirectoryChange lost;
                lost.kind = SDirectoryChange::EKind::Lost;
                changes.push_back(lost);
                continue;
            }
            if (event->wd == state.rootWatch &&
                (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
                gone = true;
                continue;
            }
            const auto watched = state.paths.find(event->wd);
            if (watched == state.paths.end()) {
                continue; // a watch that was just ended
            }
            if ((event->mask & IN_IGNORED) != 0) {
                state.paths.erase(watched);
                continue;
            }
            if (event->len == 0) {
                continue; // the directory itself; its parent reports it
            }
            const bool isDirectory = (event->mask & IN_ISDIR) != 0;
            const std::string path = watched->second + "/" + event->name;
            SDirectoryChange change;
            change.path = CCharString(path.c_str());
            change.isDirectory = isDirectory;
            if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                const auto move = moves.find(event->cookie);
                if ((event->mask & IN_MOVED_TO) != 0 && move != moves.end()) {
                    SDirectoryChange& renamed = changes[move->second];
                    if (isDirectory) {
                        state.MoveTree(renamed.path.Str(), path);
                    }
                    renamed.oldPath = renamed.path;
                    renamed.path = change.path;
                    renamed.kind = SDirectoryChange::EKind::Renamed;
                    moves.erase(move);
                    continue;
                }
                change.kind = SDirectoryChange::EKind::Added;
                changes.push_back(change);
                if (isDirectory && event->name[0] != '.' &&
                    !state.AddTree(path, &changes, reason)) {
                    state.Close();
                    return EWait::Failed;
                }
            } else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
                change.kind = SDirectoryChange::EKind::Removed;
                if ((event->mask & IN_MOVED_FROM) != 0) {
                    moves[event->cookie] = changes.size();
                }
                changes.push_back(change);
            } else {
                change.kind = SDirectoryChange::EKind::Changed;
                changes.push_back(change);
            }
        }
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
        state.RemoveTree(gonePath);
        const std::string below = gonePath + "/";
        for (size_t i = changes.size(); i-- > index + 1;) {
            if (changes[i].path.Str().compare(0, below.size(), below) == 0) {
                changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    if (gone) {
        state.Close();
        return EWait::Gone;
    }
    if (woken) {
        return EWait::Woken;
    }
    return changes.size() > before ? EWait::Changes : EWait::Timeout;
}

} // namespace Basic

#endif // __linux__
