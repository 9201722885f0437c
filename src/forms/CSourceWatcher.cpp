#include "CSourceWatcher.h"

#include "basic/Directory.h"
#include "basic/SettleRule.h"
#include "editor/SourceFormats.h"

#include <QDateTime>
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

QStringList NameFilters() {
    QStringList filters;
    for (const std::string& pattern : SourcePatterns()) {
        filters << QString::fromStdString(pattern);
    }
    return filters;
}

/// The sources and sub-directories of directory: their entries (name, and for a source its
/// size and time, so that a file replaced under its name differs); the sub-directories are
/// appended to directories.
QStringList List(const QString& directory, QStringList& directories) {
    const QDir dir(directory);
    QStringList listed;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        listed << QStringLiteral("d ") + info.fileName();
        directories.append(info.absoluteFilePath());
    }
    static const QStringList filters = NameFilters();
    for (const QFileInfo& info :
         dir.entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        listed << QStringLiteral("f %1 %2 %3")
                      .arg(info.fileName())
                      .arg(info.size())
                      .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return listed;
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
    entries.clear();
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
    QStringList directories{root};
    QHash<QString, QStringList> seen;
    for (qsizetype i = 0; i < directories.size(); ++i) {
        const QString directory = directories[i];
        seen.insert(directory, List(directory, directories));
    }
    const bool changed = seen != entries;
    entries = std::move(seen);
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
    entries.clear();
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
