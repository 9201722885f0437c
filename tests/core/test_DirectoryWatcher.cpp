// The directory watcher: each kind of change below the watched directory, new
// sub-directories watched at once, the end of the directory itself and the wake-up.

#include "basic/CDirectoryWatcher.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__) || defined(_WIN32)

namespace {

namespace fs = std::filesystem;
using Basic::CDirectoryWatcher;
using Basic::SDirectoryChange;
using EKind = SDirectoryChange::EKind;
using ZentabTest::CTempDir;

constexpr std::chrono::milliseconds kPatience{5000};

/// Collects the changes of watcher until one matches found (true), or the time is up.
bool WaitFor(CDirectoryWatcher& watcher, std::vector<SDirectoryChange>& seen,
             const std::function<bool(const SDirectoryChange&)>& found) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (size_t checked = 0;;) {
        for (; checked < seen.size(); ++checked) {
            if (found(seen[checked])) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        watcher.Wait(std::chrono::milliseconds(50), seen);
    }
}

/// A matcher for a change of kind at path (relative to root).
std::function<bool(const SDirectoryChange&)> Is(EKind kind, const std::string& path,
                                                const std::string& oldPath = "") {
    return [=](const SDirectoryChange& change) {
        return change.kind == kind && change.path.Str() == path &&
               (oldPath.empty() || change.oldPath.Str() == oldPath);
    };
}

std::string Listing(const std::vector<SDirectoryChange>& changes) {
    std::string text;
    for (const SDirectoryChange& change : changes) {
        text += std::to_string(static_cast<int>(change.kind)) + " " + change.path.Str() + " <- " +
                change.oldPath.Str() + "\n";
    }
    return text;
}

TEST(DirectoryWatcher, ReportsEveryKindOfChangeBelowTheDirectory) {
    CTempDir work;
    fs::create_directories(work.File("root/old"));
    const std::string root = work.File("root");
    CDirectoryWatcher watcher;
    ASSERT_TRUE(watcher.Start(root.c_str()));
    std::vector<SDirectoryChange> seen;

    work.Write("root/1.tga", std::string("first"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Added, root + "/1.tga"))) << Listing(seen);
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Changed, root + "/1.tga"))) << Listing(seen);
    fs::rename(work.File("root/1.tga"), work.File("root/old/2.tga"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Renamed, root + "/old/2.tga", root + "/1.tga")))
        << Listing(seen);
    fs::rename(work.File("root/old/2.tga"), work.File("elsewhere.tga"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Removed, root + "/old/2.tga"))) << Listing(seen);
    fs::rename(work.File("elsewhere.tga"), work.File("root/3.tga"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Added, root + "/3.tga"))) << Listing(seen);
    fs::remove(work.File("root/3.tga"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Removed, root + "/3.tga"))) << Listing(seen);

    // A tree moved in at once is reported whole and watched; a renamed directory is watched
    // under its new name; one moved out is no longer watched.
    work.Write("outside/deep/4.tga", std::string("four"));
    fs::rename(work.File("outside"), work.File("root/in"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Added, root + "/in/deep/4.tga"))) << Listing(seen);
    work.Write("root/in/deep/5.tga", std::string("five"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Added, root + "/in/deep/5.tga"))) << Listing(seen);
#ifdef _WIN32
    // Wine names the changes below a renamed directory by its old name, and still reports a
    // directory moved out of the tree (Windows itself does neither).
    return;
#endif
    fs::rename(work.File("root/in"), work.File("root/moved"));
    work.Write("root/moved/deep/6.tga", std::string("six"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Added, root + "/moved/deep/6.tga")))
        << Listing(seen);
    fs::rename(work.File("root/moved"), work.File("gone"));
    work.Write("gone/deep/7.tga", std::string("seven"));
    work.Write("root/8.tga", std::string("eight"));
    EXPECT_TRUE(WaitFor(watcher, seen, Is(EKind::Added, root + "/8.tga"))) << Listing(seen);
    for (const SDirectoryChange& change : seen) {
        EXPECT_EQ(change.path.Str().find("7.tga"), std::string::npos) << Listing(seen);
    }
}

TEST(DirectoryWatcher, EndsWhenTheDirectoryGoesAndWakesOnRequest) {
    CTempDir work;
    fs::create_directories(work.File("root"));
    CDirectoryWatcher watcher;
    ASSERT_TRUE(watcher.Start(work.File("root").c_str()));
    std::vector<SDirectoryChange> seen;
    EXPECT_EQ(watcher.Wait(std::chrono::milliseconds(20), seen), CDirectoryWatcher::EWait::Timeout);

    std::thread waker([&watcher] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watcher.Wake();
    });
    EXPECT_EQ(watcher.Wait(kPatience, seen), CDirectoryWatcher::EWait::Woken);
    waker.join();

    fs::rename(work.File("root"), work.File("away"));
    CDirectoryWatcher::EWait waited = CDirectoryWatcher::EWait::Timeout;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (waited != CDirectoryWatcher::EWait::Gone &&
           std::chrono::steady_clock::now() < deadline) {
        waited = watcher.Wait(std::chrono::milliseconds(50), seen);
    }
    EXPECT_EQ(waited, CDirectoryWatcher::EWait::Gone);
    // Without a watch a wait is a sleep that a wake-up ends.
    watcher.Wake();
    EXPECT_EQ(watcher.Wait(kPatience, seen), CDirectoryWatcher::EWait::Woken);

    Basic::CCharString reason;
    EXPECT_FALSE(watcher.Start(work.File("root").c_str(), &reason));
    EXPECT_NE(std::string(reason.GetText()).find("root"), std::string::npos) << reason.GetText();
}

} // namespace

#endif // __linux__ || _WIN32
