#ifdef __linux__

#include "basic/WatchSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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

/// The type of entry, in the directory open as descriptor, from the listing where it tells.
mode_t TypeOf(int descriptor, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return S_IFDIR;
    case DT_LNK:
        return S_IFLNK;
    case DT_UNKNOWN:
        break;
    default:
        return S_IFREG;
    }
    struct stat status {};
    return fstatat(descriptor, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
               ? status.st_mode & S_IFMT
               : 0;
}

bool LiesBelow(const std::string& path, const std::string& directory) {
    return path == directory ||
           (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
            path[directory.size()] == '/');
}

/// Calls add for each entry of directory with its name and type.
void ForEachEntry(const std::string& directory,
                  const std::function<void(const char*, mode_t)>& add) {
    DIR* handle = opendir(directory.c_str());
    if (!handle) {
        return;
    }
    while (const dirent* entry = readdir(handle)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            continue;
        }
        add(name, TypeOf(dirfd(handle), *entry));
    }
    closedir(handle);
}

/// The watched directories of the tree: one inotify watch each, and its path.
class CInotifyTree {
public:
    int inotify = -1;
    int rootWatch = -1;
    /// The path of each watched directory, by watch descriptor.
    std::unordered_map<int, std::string> paths;

    bool Watches(int watch) const { return paths.count(watch) != 0; }
    const std::string* PathOf(int watch) const {
        const auto found = paths.find(watch);
        return found == paths.end() ? nullptr : &found->second;
    }
};

/// The symbolic links of the tree, followed to the end of their chains: a change of the file
/// at the end, or of a link on the way, is a change of the link's path in the tree.
class CLinkChains {
public:
    explicit CLinkChains(CInotifyTree& tree) : tree_(tree) {}

    /// The links whose chain passes the entry name of the directory of watch.
    const std::set<std::string>* LinksThrough(int watch, const std::string& name) const {
        const auto found = hopLinks_.find({watch, name});
        return found == hopLinks_.end() ? nullptr : &found->second;
    }

    /// watch, one made for link targets, ended: its links are to be followed anew.
    bool EndTargetWatch(int watch, std::set<std::string>& relink) {
        if (targetUses_.erase(watch) == 0) {
            return false;
        }
        for (const auto& [hop, users] : hopLinks_) {
            if (hop.first == watch) {
                relink.insert(users.begin(), users.end());
            }
        }
        return true;
    }

    /// True when watch is held for link targets (it may be a tree watch too).
    bool HoldsTargets(int watch) const { return targetUses_.count(watch) != 0; }

    /// Forgets the chain of link (if it had one) and the target watches only it used.
    void Drop(const std::string& link) {
        const auto found = links_.find(link);
        if (found == links_.end()) {
            return;
        }
        for (const SHop& hop : found->second) {
            const auto users = hopLinks_.find({hop.watch, hop.name});
            if (users != hopLinks_.end()) {
                users->second.erase(link);
                if (users->second.empty()) {
                    hopLinks_.erase(users);
                }
            }
            const auto uses = targetUses_.find(hop.watch);
            if (uses != targetUses_.end() && --uses->second == 0) {
                targetUses_.erase(uses);
                if (!tree_.Watches(hop.watch)) {
                    inotify_rm_watch(tree_.inotify, hop.watch);
                }
            }
        }
        links_.erase(found);
    }

    /// Watches the chain of path when it is a symbolic link (after forgetting its old chain):
    /// the directory of every target on the way, down to the file at its end, so that a
    /// change of the file or a link retargeted on the way is reported as a change of path.
    /// A link to a directory is not followed into (listings skip linked directories, and a
    /// link to an ancestor would make the tree endless); a loop of links ends the chain.
    void Follow(const std::string& path) {
        Drop(path);
        std::vector<SHop> hops;
        std::set<std::string> seen{path};
        std::string current = path;
        for (int step = 0; step < kMaxLinkHops; ++step) {
            const std::optional<std::string> next = NextHop(current);
            if (!next || !seen.insert(*next).second) {
                break; // no link, or a loop of links
            }
            const size_t slash = next->rfind('/');
            const std::string name = next->substr(slash + 1);
            if (name.empty() || name == "." || name == "..") {
                break; // names a directory
            }
            char* directory = realpath(slash == 0 ? "/" : next->substr(0, slash).c_str(), nullptr);
            if (!directory) {
                break; // its directory is missing: nothing there to watch
            }
            const int watch = inotify_add_watch(tree_.inotify, directory, kWatchMask);
            std::free(directory);
            if (watch < 0) {
                break;
            }
            ++targetUses_[watch];
            hops.push_back({watch, name});
            hopLinks_[{watch, name}].insert(path);
            current = *next;
        }
        if (!hops.empty()) {
            links_[path] = std::move(hops);
        }
    }

    /// The links at or below path.
    std::vector<std::string> Below(const std::string& path) const {
        std::vector<std::string> found;
        for (auto it = links_.lower_bound(path);
             it != links_.end() && it->first.compare(0, path.size(), path) == 0; ++it) {
            if (LiesBelow(it->first, path)) {
                found.push_back(it->first);
            }
        }
        return found;
    }

    void Clear() {
        links_.clear();
        hopLinks_.clear();
        targetUses_.clear();
    }

private:
    /// One step of a link's chain: the entry name in a directory watched for it. A link's
    /// target may be replaced (a save through rename), so its directory is watched, not it.
    struct SHop {
        int watch;
        std::string name;
    };

    /// Where the link at path points (made absolute, or relative to the link's directory);
    /// none when path is no link.
    static std::optional<std::string> NextHop(const std::string& path) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
            return std::nullopt;
        }
        std::string next(target, static_cast<size_t>(length));
        if (next[0] != '/') {
            const size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" +
                   next;
        }
        return next;
    }

    CInotifyTree& tree_;
    /// The hops of each symbolic link of the tree, by the link's path.
    std::map<std::string, std::vector<SHop>> links_;
    /// The links whose chain passes an entry (watch, name).
    std::map<std::pair<int, std::string>, std::set<std::string>> hopLinks_;
    /// How many hops use each watch made for link targets.
    std::unordered_map<int, int> targetUses_;
};

/// The watches of a tree: its directories and the chains of its links.
class CTreeWatch {
public:
    CInotifyTree tree;
    CLinkChains links{tree};

    /// Watches path and the directories below it, and follows the links found there.
    bool AddTree(const std::string& path, CCharString* reason) {
        const uint32_t mask = kWatchMask | (tree.paths.empty() ? 0 : IN_DONT_FOLLOW);
        const int watch = inotify_add_watch(tree.inotify, path.c_str(), mask);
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
        if (tree.paths.empty()) {
            tree.rootWatch = watch;
        }
        tree.paths[watch] = path;
        std::vector<std::string> subdirectories;
        ForEachEntry(path, [&](const char* name, mode_t type) {
            if (type == S_IFLNK) {
                links.Follow(path + "/" + name);
            } else if (type == S_IFDIR && name[0] != '.') {
                subdirectories.push_back(path + "/" + name);
            }
        });
        for (const std::string& subdirectory : subdirectories) {
            if (!AddTree(subdirectory, reason)) {
                return false;
            }
        }
        return true;
    }

    /// Ends the watches of path and of everything below it (the tree left the watched one).
    void RemoveTree(const std::string& path) {
        for (const std::string& link : links.Below(path)) {
            links.Drop(link);
        }
        for (auto it = tree.paths.begin(); it != tree.paths.end();) {
            if (LiesBelow(it->second, path)) {
                // A directory that link targets lie in stays watched for them.
                if (!links.HoldsTargets(it->first)) {
                    inotify_rm_watch(tree.inotify, it->first);
                }
                it = tree.paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    /// The directory tree at from is now at to.
    void MoveTree(const std::string& from, const std::string& to) {
        for (auto& [watch, path] : tree.paths) {
            if (LiesBelow(path, from)) {
                path = to + path.substr(from.size());
            }
        }
        // The links moved with it; relative ones may name other targets from there.
        for (const std::string& link : links.Below(from)) {
            links.Drop(link);
            links.Follow(to + link.substr(from.size()));
        }
    }
};

} // namespace

struct CWatchSystem::SState {
    int wakeRead = -1;
    int wakeWrite = -1;
    CTreeWatch watch;
    CInotifyTree& tree = watch.tree;
    CLinkChains& links = watch.links;

    /// Passes the events of one read of the inotify descriptor to handle; false when handle
    /// refused one.
    bool Pass(const char* buffer, ssize_t length,
              const std::function<bool(const SWatchEvent&)>& handle, SWatchRead& read,
              std::set<std::string>& relink) {
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            SWatchEvent passed;
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                passed.kind = SWatchEvent::EKind::Lost;
                if (!handle(passed)) {
                    return false;
                }
                continue;
            }
            if (event->wd == tree.rootWatch &&
                (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
                read.gone = true;
                continue;
            }
            if (event->len > 0) {
                // The file at the end of a link's chain, or a link on the way.
                if (const std::set<std::string>* users =
                        links.LinksThrough(event->wd, event->name)) {
                    for (const std::string& link : *users) {
                        SWatchEvent changed;
                        changed.path = link;
                        if (!handle(changed)) {
                            return false;
                        }
                        relink.insert(link);
                    }
                }
            } else if ((event->mask & IN_IGNORED) != 0) {
                // A directory of link targets went: its links are followed anew.
                links.EndTargetWatch(event->wd, relink);
            }
            const std::string* directory = tree.PathOf(event->wd);
            if (directory == nullptr) {
                continue; // a watch that was just ended, or one only for link targets
            }
            if ((event->mask & IN_IGNORED) != 0) {
                tree.paths.erase(event->wd);
                continue;
            }
            if (event->len == 0) {
                continue; // the directory itself; its parent reports it
            }
            passed.path = *directory + "/" + event->name;
            passed.isDirectory = (event->mask & IN_ISDIR) != 0;
            passed.cookie = event->cookie;
            if (!passed.isDirectory &&
                (event->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0) {
                relink.insert(passed.path);
            }
            passed.kind = (event->mask & IN_MOVED_TO) != 0     ? SWatchEvent::EKind::MovedTo
                          : (event->mask & IN_CREATE) != 0     ? SWatchEvent::EKind::Added
                          : (event->mask & IN_MOVED_FROM) != 0 ? SWatchEvent::EKind::MovedFrom
                          : (event->mask & IN_DELETE) != 0     ? SWatchEvent::EKind::Removed
                                                               : SWatchEvent::EKind::Changed;
            if (!handle(passed)) {
                return false;
            }
        }
        return true;
    }

    void Close() {
        if (tree.inotify >= 0) {
            close(tree.inotify);
        }
        tree.inotify = -1;
        tree.rootWatch = -1;
        tree.paths.clear();
        links.Clear();
    }
};

CWatchSystem::CWatchSystem() : state_(std::make_unique<SState>()) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0) {
        state_->wakeRead = pipeEnds[0];
        state_->wakeWrite = pipeEnds[1];
    }
}

CWatchSystem::~CWatchSystem() {
    state_->Close();
    for (const int end : {state_->wakeRead, state_->wakeWrite}) {
        if (end >= 0) {
            close(end);
        }
    }
}

bool CWatchSystem::Open(const std::string& root, CCharString* reason) {
    Close();
    state_->tree.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state_->tree.inotify < 0) {
        if (reason) {
            *reason = CCharString("cannot watch directories: ") + SystemReason(errno).GetText();
        }
        return false;
    }
    CCharString failure;
    if (!state_->watch.AddTree(root, &failure) || state_->tree.paths.empty()) {
        if (reason) {
            *reason = failure.HasText()
                          ? failure
                          : CCharString("cannot watch ") + root.c_str() + ": no such directory";
        }
        state_->Close();
        return false;
    }
    return true;
}

void CWatchSystem::Close() {
    state_->Close();
}

bool CWatchSystem::IsOpen() const {
    return state_->tree.inotify >= 0;
}

bool CWatchSystem::WatchTree(const std::string& path, CCharString* reason) {
    return state_->watch.AddTree(path, reason);
}

void CWatchSystem::EndTree(const std::string& path) {
    state_->watch.RemoveTree(path);
}

void CWatchSystem::MoveTree(const std::string& from, const std::string& to) {
    state_->watch.MoveTree(from, to);
}

void CWatchSystem::ListEntries(const std::string& directory,
                               const std::function<void(const char*, bool)>& add) {
    ForEachEntry(directory, [&add](const char* name, mode_t type) { add(name, type == S_IFDIR); });
}

void CWatchSystem::Wake() {
    if (state_->wakeWrite >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t written = write(state_->wakeWrite, &byte, 1);
    }
}

SWatchRead CWatchSystem::Read(std::chrono::milliseconds timeout,
                              const std::function<bool(const SWatchEvent&)>& handle,
                              CCharString* reason) {
    SState& state = *state_;
    SWatchRead read;
    const int inotify = state.tree.inotify;
    // The wake-up first, so that a wait without a watch still ends on it.
    pollfd waits[2] = {{state.wakeRead, POLLIN, 0}, {inotify, POLLIN, 0}};
    const int ready =
        poll(waits, inotify >= 0 ? 2 : 1, static_cast<int>(std::max<int64_t>(0, timeout.count())));
    if (ready < 0) {
        if (errno != EINTR) {
            read.failed = true;
            if (reason) {
                *reason = CCharString("the watch failed: ") + SystemReason(errno).GetText();
            }
        }
        // A signal: its handler decides, through Wake, what follows.
        return read;
    }
    if ((waits[0].revents & POLLIN) != 0) {
        char drain[64];
        while (::read(state.wakeRead, drain, sizeof drain) > 0) {
        }
        read.woken = true;
    }
    if (inotify < 0) {
        return read;
    }
    // Links whose chain is to be followed again once the events are read: a link of the tree
    // made, removed or replaced, or one whose chain changed on the way.
    std::set<std::string> relink;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno != EAGAIN && errno != EINTR) {
                if (reason) {
                    *reason = CCharString("the watch failed: ") + SystemReason(errno).GetText();
                }
                read.failed = true;
                return read;
            }
            break;
        }
        if (!state.Pass(buffer, length, handle, read, relink)) {
            read.failed = true;
            return read;
        }
    }
    for (const std::string& link : relink) {
        state.links.Follow(link);
    }
    return read;
}

} // namespace Basic

#endif // __linux__
