#ifdef __linux__

#include "basic/CDirectoryWatcher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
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

/// The most links one chain may have, as the system's own limit for a path (SYMLOOP_MAX is
/// 40 on Linux); a longer chain is a loop that text alone did not show.
constexpr int kMaxLinkHops = 40;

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

/// True when entry, in the directory open as descriptor, is a symbolic link.
bool IsLink(int descriptor, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_LNK;
    }
    struct stat status {};
    return fstatat(descriptor, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

bool LiesBelow(const std::string& path, const std::string& directory) {
    return path == directory ||
           (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
            path[directory.size()] == '/');
}

} // namespace

struct CDirectoryWatcher::SState {
    int inotify = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int rootWatch = -1;
    /// The path of each watched directory, by watch descriptor.
    std::unordered_map<int, std::string> paths;

    /// One step of a link's chain: the entry name in a directory watched for it. A link's
    /// target may be replaced (a save through rename), so its directory is watched, not it.
    struct SHop {
        int watch;
        std::string name;
    };
    /// The hops of each symbolic link of the tree, by the link's path.
    std::map<std::string, std::vector<SHop>> links;
    /// The links whose chain passes an entry (watch, name).
    std::map<std::pair<int, std::string>, std::set<std::string>> hopLinks;
    /// How many hops use each watch made for link targets (it may be a tree watch too).
    std::unordered_map<int, int> targetUses;

    /// Forgets the chain of link (if it had one) and the target watches only it used.
    void DropLink(const std::string& link) {
        const auto found = links.find(link);
        if (found == links.end()) {
            return;
        }
        for (const SHop& hop : found->second) {
            const auto users = hopLinks.find({hop.watch, hop.name});
            if (users != hopLinks.end()) {
                users->second.erase(link);
                if (users->second.empty()) {
                    hopLinks.erase(users);
                }
            }
            const auto uses = targetUses.find(hop.watch);
            if (uses != targetUses.end() && --uses->second == 0) {
                targetUses.erase(uses);
                if (paths.count(hop.watch) == 0) {
                    inotify_rm_watch(inotify, hop.watch);
                }
            }
        }
        links.erase(found);
    }

    /// Watches the chain of path when it is a symbolic link (after forgetting its old chain):
    /// the directory of every target on the way, down to the file at its end, so that a
    /// change of the file or a link retargeted on the way is reported as a change of path.
    /// A link to a directory is not followed into (listings skip linked directories, and a
    /// link to an ancestor would make the tree endless); a loop of links ends the chain.
    void FollowLink(const std::string& path) {
        DropLink(path);
        std::vector<SHop> hops;
        std::set<std::string> seen{path};
        std::string current = path;
        for (int step = 0; step < kMaxLinkHops; ++step) {
            struct stat status {};
            if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
                break;
            }
            char target[PATH_MAX];
            const ssize_t length = readlink(current.c_str(), target, sizeof target);
            if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
                break;
            }
            std::string next(target, static_cast<size_t>(length));
            if (next[0] != '/') {
                const size_t slash = current.rfind('/');
                next = (slash == std::string::npos ? std::string(".") : current.substr(0, slash)) +
                       "/" + next;
            }
            if (!seen.insert(next).second) {
                break; // a loop of links
            }
            const size_t slash = next.rfind('/');
            const std::string name = next.substr(slash + 1);
            if (name.empty() || name == "." || name == "..") {
                break; // names a directory
            }
            char* directory = realpath(slash == 0 ? "/" : next.substr(0, slash).c_str(), nullptr);
            if (!directory) {
                break; // its directory is missing: nothing there to watch
            }
            const int watch = inotify_add_watch(inotify, directory, kWatchMask);
            std::free(directory);
            if (watch < 0) {
                break;
            }
            ++targetUses[watch];
            hops.push_back({watch, name});
            hopLinks[{watch, name}].insert(path);
            current = next;
        }
        if (!hops.empty()) {
            links[path] = std::move(hops);
        }
    }

    /// The links at or below path.
    std::vector<std::string> LinksBelow(const std::string& path) const {
        std::vector<std::string> found;
        for (auto it = links.lower_bound(path);
             it != links.end() && it->first.compare(0, path.size(), path) == 0; ++it) {
            if (LiesBelow(it->first, path)) {
                found.push_back(it->first);
            }
        }
        return found;
    }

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
            if (IsLink(dirfd(handle), *entry)) {
                FollowLink(path + "/" + name);
            }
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
        for (const std::string& link : LinksBelow(path)) {
            DropLink(link);
        }
        const std::string below = path + "/";
        for (auto it = paths.begin(); it != paths.end();) {
            if (it->second == path || it->second.compare(0, below.size(), below) == 0) {
                // A directory that link targets lie in stays watched for them.
                if (targetUses.count(it->first) == 0) {
                    inotify_rm_watch(inotify, it->first);
                }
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
        // The links moved with it; relative ones may name other targets from there.
        for (const std::string& link : LinksBelow(from)) {
            DropLink(link);
            FollowLink(to + link.substr(from.size()));
        }
    }

    void Close() {
        if (inotify >= 0) {
            close(inotify);
        }
        inotify = -1;
        rootWatch = -1;
        paths.clear();
        links.clear();
        hopLinks.clear();
        targetUses.clear();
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
    // Links whose chain is to be followed again once the events are read: a link of the tree
    // made, removed or replaced, or one whose chain changed on the way.
    std::set<std::string> relink;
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
            if (event->len > 0) {
                // The file at the end of a link's chain, or a link on the way.
                const auto hop = state.hopLinks.find({event->wd, event->name});
                if (hop != state.hopLinks.end()) {
                    for (const std::string& link : hop->second) {
                        SDirectoryChange change;
                        change.path = CCharString(link.c_str());
                        changes.push_back(change);
                        relink.insert(link);
                    }
                }
            } else if ((event->mask & IN_IGNORED) != 0 && state.targetUses.count(event->wd) != 0) {
                // A directory of link targets went: its links are followed anew.
                state.targetUses.erase(event->wd);
                for (const auto& [hop, users] : state.hopLinks) {
                    if (hop.first == event->wd) {
                        relink.insert(users.begin(), users.end());
                    }
                }
            }
            const auto watched = state.paths.find(event->wd);
            if (watched == state.paths.end()) {
                continue; // a watch that was just ended, or one only for link targets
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
            if (!isDirectory &&
                (event->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0) {
                relink.insert(path);
            }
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
    for (const std::string& link : relink) {
        state.FollowLink(link);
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
