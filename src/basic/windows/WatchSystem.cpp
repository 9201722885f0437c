#include "basic/WatchSystem.h"

#include "basic/windows/WindowsFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>
#include <vector>

namespace Basic {

namespace {

/// Names, sizes, times and attributes of every entry of the tree: what a save changes.
constexpr DWORD kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                               FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_CREATION;
/// The system's buffer of changes between two reads; when it overflows, the read says so.
constexpr DWORD kBufferBytes = 64 * 1024;
/// How often a wait looks whether the root is still where it was.
constexpr std::chrono::milliseconds kRootLookInterval{250};

CCharString SystemReason(DWORD error) {
    return CCharString(std::generic_category().message(ErrnoOf(error)));
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path.c_str()).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool LiesBelow(const std::string& path, const std::string& directory) {
    return path == directory ||
           (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
            path[directory.size()] == '/');
}

/// True when a directory between the root and the entry at relative (its path below the
/// root) is hidden: the watch of Linux does not go into those, and neither does a listing.
bool BelowHidden(const std::string& relative) {
    for (size_t start = 0;;) {
        const size_t slash = relative.find('/', start);
        if (slash == std::string::npos) {
            return false;
        }
        if (relative[start] == '.') {
            return true;
        }
        start = slash + 1;
    }
}

} // namespace

// One handle on the root watches the whole tree; the read runs overlapped, so that a wait
// can end on the wake-up event as well.
struct CWatchSystem::SState {
    HANDLE wake = nullptr;
    HANDLE done = nullptr;
    HANDLE directory = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    bool reading = false;
    std::string root;
    /// The directories of the tree (hidden ones and links left out): a removal does not say
    /// whether it was one.
    std::set<std::string> directories;
    uint32_t cookie = 0;
    std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));

    bool StartRead(DWORD& error) {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = done;
        reading = ReadDirectoryChangesW(directory, buffer.data(), kBufferBytes, TRUE, kWatchFilter,
                                        nullptr, &overlapped, nullptr) != 0;
        error = reading ? 0 : GetLastError();
        return reading;
    }

    void AddDirectories(const std::string& path) {
        directories.insert(path);
        ListEntries(path, [&](const char* name, bool isDirectory) {
            if (isDirectory && name[0] != '.') {
                AddDirectories(path + "/" + name);
            }
        });
    }

    void Close() {
        if (directory != INVALID_HANDLE_VALUE) {
            if (reading) {
                CancelIoEx(directory, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(directory, &overlapped, &ignored, TRUE);
            }
            CloseHandle(directory);
        }
        directory = INVALID_HANDLE_VALUE;
        reading = false;
        directories.clear();
        root.clear();
    }

    /// Passes the changes of one completed read (bytes of buffer) to handle.
    bool Pass(const std::vector<char>& bytes,
              const std::function<bool(const SWatchEvent&)>& handle) {
        for (size_t offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes.size();) {
            FILE_NOTIFY_INFORMATION info;
            std::memcpy(&info, bytes.data() + offset, sizeof info);
            const size_t nameOffset = offset + offsetof(FILE_NOTIFY_INFORMATION, FileName);
            std::wstring name(info.FileNameLength / sizeof(wchar_t), L'\0');
            std::memcpy(name.data(), bytes.data() + nameOffset, info.FileNameLength);
            std::string relative = Utf8(name.c_str());
            std::replace(relative.begin(), relative.end(), '\\', '/');
            if (!relative.empty() && !BelowHidden(relative)) {
                SWatchEvent event;
                event.path = root + "/" + relative;
                switch (info.Action) {
                case FILE_ACTION_ADDED:
                    event.kind = SWatchEvent::EKind::Added;
                    event.isDirectory = IsDirectory(event.path);
                    break;
                case FILE_ACTION_REMOVED:
                    event.kind = SWatchEvent::EKind::Removed;
                    event.isDirectory = directories.count(event.path) != 0;
                    break;
                case FILE_ACTION_RENAMED_OLD_NAME:
                    event.kind = SWatchEvent::EKind::MovedFrom;
                    event.isDirectory = directories.count(event.path) != 0;
                    event.cookie = ++cookie;
                    break;
                case FILE_ACTION_RENAMED_NEW_NAME:
                    event.kind = SWatchEvent::EKind::MovedTo;
                    event.isDirectory = IsDirectory(event.path);
                    event.cookie = cookie;
                    break;
                default:
                    event.kind = SWatchEvent::EKind::Changed;
                    event.isDirectory = IsDirectory(event.path);
                    // A change of a path that is not there: Wine names what changes below a
                    // renamed directory by its old name. Which file changed is not known.
                    if (GetFileAttributesW(Wide(event.path.c_str()).c_str()) ==
                        INVALID_FILE_ATTRIBUTES) {
                        event = SWatchEvent{};
                        event.kind = SWatchEvent::EKind::Lost;
                    }
                    break;
                }
                // A directory's own time changes with its entries, which tell for themselves.
                const bool ownTime = event.kind == SWatchEvent::EKind::Changed && event.isDirectory;
                if (event.kind == SWatchEvent::EKind::Removed && event.isDirectory) {
                    EndTree(event.path);
                }
                if (!ownTime && !handle(event)) {
                    return false;
                }
            }
            if (info.NextEntryOffset == 0) {
                break;
            }
            offset += info.NextEntryOffset;
        }
        return true;
    }

    void EndTree(const std::string& path) {
        for (auto it = directories.lower_bound(path);
             it != directories.end() && it->compare(0, path.size(), path) == 0;) {
            it = LiesBelow(*it, path) ? directories.erase(it) : std::next(it);
        }
    }
};

CWatchSystem::CWatchSystem() : state_(std::make_unique<SState>()) {
    state_->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state_->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CWatchSystem::~CWatchSystem() {
    state_->Close();
    for (HANDLE event : {state_->wake, state_->done}) {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
}

bool CWatchSystem::Open(const std::string& root, CCharString* reason) {
    Close();
    SState& state = *state_;
    const auto fail = [&](DWORD error) {
        if (reason) {
            *reason =
                CCharString("cannot watch ") + root.c_str() + ": " + SystemReason(error).GetText();
        }
        state.Close();
        return false;
    };
    if (!IsDirectory(root)) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    // Shared for every use: the watch must not stop a save, a removal or a rename.
    state.directory =
        CreateFileW(Wide(root.c_str()).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (state.directory == INVALID_HANDLE_VALUE) {
        return fail(GetLastError());
    }
    state.root = root;
    DWORD error = 0;
    if (!state.StartRead(error)) {
        return fail(error);
    }
    // Listed after the read started, so that nothing made meanwhile is missed.
    state.AddDirectories(root);
    return true;
}

void CWatchSystem::Close() {
    state_->Close();
}

bool CWatchSystem::IsOpen() const {
    return state_->directory != INVALID_HANDLE_VALUE;
}

bool CWatchSystem::WatchTree(const std::string& path, CCharString*) {
    // The handle on the root sees the whole tree; only the directories are remembered.
    state_->AddDirectories(path);
    return true;
}

void CWatchSystem::EndTree(const std::string& path) {
    state_->EndTree(path);
}

void CWatchSystem::MoveTree(const std::string& from, const std::string& to) {
    std::vector<std::string> moved;
    for (auto it = state_->directories.lower_bound(from);
         it != state_->directories.end() && it->compare(0, from.size(), from) == 0; ++it) {
        if (LiesBelow(*it, from)) {
            moved.push_back(*it);
        }
    }
    for (const std::string& path : moved) {
        state_->directories.erase(path);
        state_->directories.insert(to + path.substr(from.size()));
    }
}

void CWatchSystem::ListEntries(const std::string& directory,
                               const std::function<void(const char*, bool)>& add) {
    ReadWindowsDirectory(directory.c_str(), add, [](int) {});
}

void CWatchSystem::Wake() {
    if (state_->wake != nullptr) {
        SetEvent(state_->wake);
    }
}

SWatchRead CWatchSystem::Read(std::chrono::milliseconds timeout,
                              const std::function<bool(const SWatchEvent&)>& handle,
                              CCharString* reason) {
    SState& state = *state_;
    SWatchRead read;
    const bool watching = state.directory != INVALID_HANDLE_VALUE && state.reading;
    const HANDLE events[2] = {state.wake, state.done};
    // The handle on the root follows it when it is renamed or removed, and reports nothing
    // of that: the root's path is looked at between slices of the wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    DWORD waited = WAIT_TIMEOUT;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const DWORD waitMs = static_cast<DWORD>(std::clamp<int64_t>(
            std::min(left, kRootLookInterval).count(), 0, static_cast<int64_t>(INFINITE - 1)));
        waited = WaitForMultipleObjects(watching ? 2 : 1, events, FALSE, waitMs);
        if (waited != WAIT_TIMEOUT || left <= kRootLookInterval) {
            break;
        }
        if (watching && !IsDirectory(state.root)) {
            read.gone = true;
            return read;
        }
    }
    if (waited == WAIT_FAILED) {
        read.failed = true;
        if (reason) {
            *reason = CCharString("the watch failed: ") + SystemReason(GetLastError()).GetText();
        }
        return read;
    }
    if (waited == WAIT_OBJECT_0) {
        read.woken = true;
    }
    if (!watching) {
        return read;
    }
    if (!IsDirectory(state.root)) {
        read.gone = true;
        return read;
    }
    DWORD bytes = 0;
    if (!GetOverlappedResult(state.directory, &state.overlapped, &bytes, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
            return read; // nothing yet
        }
        state.reading = false;
        // The root was removed or moved away under its handle.
        if (!IsDirectory(state.root)) {
            read.gone = true;
            return read;
        }
        read.failed = true;
        if (reason) {
            *reason = CCharString("the watch failed: ") + SystemReason(error).GetText();
        }
        return read;
    }
    // The changes are copied out and the next read started before they are passed on, so
    // that none made meanwhile is lost.
    const char* start = reinterpret_cast<const char*>(state.buffer.data());
    const std::vector<char> changes(start, start + bytes);
    ResetEvent(state.done);
    DWORD error = 0;
    const bool again = state.StartRead(error);
    if (bytes == 0) {
        // The system's buffer overflowed: anything may differ.
        SWatchEvent lost;
        lost.kind = SWatchEvent::EKind::Lost;
        if (!handle(lost)) {
            read.failed = true;
            return read;
        }
    } else if (!state.Pass(changes, handle)) {
        read.failed = true;
        return read;
    }
    if (!IsDirectory(state.root)) {
        read.gone = true;
    } else if (!again) {
        read.failed = true;
        if (reason) {
            *reason = CCharString("the watch failed: ") + SystemReason(error).GetText();
        }
    }
    return read;
}

} // namespace Basic
