#include "CSourceWatcher.h"

#include "basic/Directory.h"
#include "basic/SettleRule.h"
#include "basic/SourceStamps.h"
#include "editor/SourceFormats.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

/// How often a source directory that went away is looked for again.
constexpr int kReturnPollMilliseconds = 250;

/// Every source pattern a build may list: a change of a file no build reads is none.
const std::vector<std::string>& SourcePatterns() {
    static const std::vector<std::string> patterns = [] {
        std::vector<std::string> all;
        for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
            all.emplace_back(format.pattern);
        }
        return all;
    }();
    return patterns;
}

bool IsSourceName(const char* name) {
    const std::vector<std::string>& patterns = SourcePatterns();
    return std::any_of(patterns.begin(), patterns.end(), [name](const std::string& pattern) {
        return Basic::MatchesPattern(name, pattern.c_str());
    });
}

} // namespace

const int CSourceWatcher::kSettleMilliseconds = static_cast<int>(Basic::kDefaultSettle.count());

CSourceWatcher::CSourceWatcher(QObject* parent)
    : QObject(parent), settleTimer(this), returnTimer(this) {
    settleTimer.setObjectName(QStringLiteral("SettleTimer"));
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(kSettleMilliseconds);
    connect(&settleTimer, &QTimer::timeout, this, &CSourceWatcher::Settled);
    returnTimer.setInterval(kReturnPollMilliseconds);
    connect(&returnTimer, &QTimer::timeout, this, &CSourceWatcher::LookForRoot);
    // Emitted by the watching thread, taken on this object's own.
    connect(this, &CSourceWatcher::ChangesWaiting, this, &CSourceWatcher::TakeDelivered,
            Qt::QueuedConnection);
}

CSourceWatcher::~CSourceWatcher() {
    StopWatching();
}

void CSourceWatcher::Watch(const QString& directory) {
    Stop();
    if (directory.isEmpty()) {
        return;
    }
    root = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    present = QFileInfo(root).isDir();
    if (present) {
        StartWatching();
        Scan();
    }
    returnTimer.start();
}

void CSourceWatcher::Stop() {
    StopWatching();
    settleTimer.stop();
    returnTimer.stop();
    root.clear();
    present = false;
    stamps.clear();
}

bool CSourceWatcher::StartWatching() {
    StopWatching();
    Basic::CCharString reason;
    if (!watcher.Start(root.toUtf8().constData(), &reason)) {
        // The directory is there but cannot be watched (the system's limit of watches).
        emit WatchIncomplete(1);
        return false;
    }
    stopping = false;
    waiting = std::thread([this] {
        while (!stopping) {
            std::vector<Basic::SDirectoryChange> changes;
            const Basic::CDirectoryWatcher::EWait waited =
                watcher.Wait(std::chrono::hours(1), changes);
            const bool ended = waited == Basic::CDirectoryWatcher::EWait::Gone ||
                               waited == Basic::CDirectoryWatcher::EWait::Failed;
            if (stopping) {
                return;
            }
            if (changes.empty() && !ended) {
                continue;
            }
            {
                const std::lock_guard<std::mutex> lock(handOver);
                delivered.insert(delivered.end(), changes.begin(), changes.end());
                deliveredEnd = deliveredEnd || ended;
            }
            emit ChangesWaiting();
            if (ended) {
                return;
            }
        }
    });
    return true;
}

void CSourceWatcher::StopWatching() {
    if (waiting.joinable()) {
        stopping = true;
        watcher.Wake();
        waiting.join();
    }
    watcher.Stop();
    const std::lock_guard<std::mutex> lock(handOver);
    delivered.clear();
    deliveredEnd = false;
}

void CSourceWatcher::TakeDelivered() {
    std::vector<Basic::SDirectoryChange> changes;
    bool ended = false;
    {
        const std::lock_guard<std::mutex> lock(handOver);
        changes.swap(delivered);
        ended = deliveredEnd;
        deliveredEnd = false;
    }
    if (!IsWatching() || !present) {
        return;
    }
    for (const Basic::SDirectoryChange& change : changes) {
        emit ChangeHeard(QString::fromUtf8(change.path.GetText()));
    }
    Basic::CSettleClock clock(std::chrono::milliseconds(settleTimer.interval()));
    const auto now = Basic::CSettleClock::Clock::now();
    if (clock.Note(changes, IsSourceName, now)) {
        settleTimer.start(static_cast<int>(clock.Left(now)->count()));
    }
    // The system tells of a removed directory only once nothing holds it any more (a
    // listing elsewhere may still): its entries' removal is the sign to look.
    if (!QFileInfo(root).isDir()) {
        RootGone();
    } else if (ended) {
        {
            // Replaced by a new directory of its name, or the watch broke: watched anew, and
            // what it holds now is the change.
            StartWatching();
            Scan();
            settleTimer.start();
        }
    }
}

bool CSourceWatcher::Scan() {
    if (!QFileInfo(root).isDir()) {
        RootGone();
        return false;
    }
    // Listed as a build lists the directory.
    Basic::SourceStamps now = Basic::StampSources(
        {.directory = root.toUtf8().toStdString(), .pattern = "*", .isSourceName = IsSourceName});
    const bool changed = now != stamps;
    stamps = std::move(now);
    return changed;
}

void CSourceWatcher::TakeChanges() {
    settleTimer.stop();
    if (IsWatching() && present) {
        Scan();
    }
}

void CSourceWatcher::Rescan() {
    if (IsWatching() && present && Scan()) {
        settleTimer.start();
    }
}

void CSourceWatcher::RootGone() {
    StopWatching();
    settleTimer.stop();
    stamps.clear();
    present = false;
    returnTimer.start();
    emit PresenceChanged(false);
}

void CSourceWatcher::LookForRoot() {
    if (!IsWatching()) {
        return;
    }
    const bool there = QFileInfo(root).isDir();
    if (present && !there) {
        RootGone(); // an empty directory that went tells nothing through its entries
        return;
    }
    if (present || !there) {
        return;
    }
    // Back: what it holds now is the change.
    present = true;
    StartWatching();
    Scan();
    emit PresenceChanged(true);
    settleTimer.start();
}
