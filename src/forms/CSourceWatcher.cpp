#include "CSourceWatcher.h"

#include "editor/SourceFormats.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

/// Every source pattern a build may list: a change of a file no build reads is none.
QStringList SourcePatterns() {
    QStringList patterns;
    for (const EditorBrin::SSourceFormat& format : EditorBrin::SourceFormats()) {
        patterns << QString::fromLatin1(format.pattern);
    }
    return patterns;
}

/// The sources and sub-directories of directory: their entries (name, and for a source its
/// size and time, so that a file replaced under its name differs) and their paths.
QStringList List(const QString& directory, QStringList* directories, QStringList* sources) {
    const QDir dir(directory);
    QStringList listed;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        listed << QStringLiteral("d ") + info.fileName();
        if (directories != nullptr) {
            directories->append(info.absoluteFilePath());
        }
    }
    static const QStringList patterns = SourcePatterns();
    for (const QFileInfo& info :
         dir.entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        listed << QStringLiteral("f %1 %2 %3")
                      .arg(info.fileName())
                      .arg(info.size())
                      .arg(info.lastModified().toMSecsSinceEpoch());
        if (sources != nullptr) {
            sources->append(info.absoluteFilePath());
        }
    }
    return listed;
}

} // namespace

CSourceWatcher::CSourceWatcher(QObject* parent)
    : QObject(parent), watcher(this), settleTimer(this) {
    settleTimer.setObjectName(QStringLiteral("SettleTimer"));
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(kSettleMilliseconds);
    connect(&settleTimer, &QTimer::timeout, this, &CSourceWatcher::Settled);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
            &CSourceWatcher::DirectoryChanged);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &CSourceWatcher::FileChanged);
}

void CSourceWatcher::Watch(const QString& directory) {
    Stop();
    if (directory.isEmpty()) {
        return;
    }
    root = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    present = QFileInfo(root).isDir();
    if (present) {
        Scan();
    } else {
        WaitForRoot();
    }
}

void CSourceWatcher::Stop() {
    settleTimer.stop();
    const QStringList watched = watcher.files() + watcher.directories();
    if (!watched.isEmpty()) {
        watcher.removePaths(watched);
    }
    root.clear();
    rootParent.clear();
    present = false;
    entries.clear();
    unwatched = 0;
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

QStringList CSourceWatcher::Entries(const QString& directory) {
    return List(directory, nullptr, nullptr);
}

bool CSourceWatcher::Scan() {
    if (!QFileInfo(root).isDir()) {
        RootGone();
        return false;
    }
    QStringList directories{root};
    QStringList sources;
    QHash<QString, QStringList> seen;
    for (qsizetype i = 0; i < directories.size(); ++i) {
        const QString directory = directories[i];
        seen.insert(directory, List(directory, &directories, &sources));
    }
    const bool changed = seen != entries;
    entries = std::move(seen);

    const QStringList wanted = directories + sources;
    const QStringList watched = watcher.directories() + watcher.files();
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    const QSet<QString> watchedSet(watched.begin(), watched.end());
    QStringList gone;
    for (const QString& path : watched) {
        if (!wantedSet.contains(path)) {
            gone << path;
        }
    }
    if (!gone.isEmpty()) {
        watcher.removePaths(gone);
    }
    QStringList added;
    for (const QString& path : wanted) {
        if (!watchedSet.contains(path)) {
            added << path;
        }
    }
    const int failed = added.isEmpty() ? 0 : static_cast<int>(watcher.addPaths(added).size());
    // Once per new count, not after every build.
    if (failed != unwatched && failed > 0) {
        emit WatchIncomplete(failed);
    }
    unwatched = failed;
    return changed;
}

void CSourceWatcher::WaitForRoot() {
    if (QFileInfo(root).isDir()) {
        // Back already: what it holds now is the change.
        if (!rootParent.isEmpty()) {
            watcher.removePath(rootParent);
            rootParent.clear();
        }
        present = true;
        Scan();
        emit PresenceChanged(true);
        settleTimer.start();
        return;
    }
    // Up to the top of the path, which is its own parent (a drive that is gone has none).
    QString parent = root;
    for (QString up = QFileInfo(parent).absolutePath(); up != parent;
         up = QFileInfo(parent).absolutePath()) {
        parent = up;
        if (QFileInfo(parent).isDir()) {
            break;
        }
    }
    if (parent == rootParent && watcher.directories().contains(parent)) {
        return;
    }
    if (!rootParent.isEmpty()) {
        watcher.removePath(rootParent);
    }
    rootParent = parent;
    watcher.addPath(rootParent);
}

void CSourceWatcher::RootGone() {
    settleTimer.stop();
    const QStringList watched = watcher.files() + watcher.directories();
    if (!watched.isEmpty()) {
        watcher.removePaths(watched);
    }
    entries.clear();
    present = false;
    rootParent.clear();
    WaitForRoot();
    if (!present) {
        emit PresenceChanged(false);
    }
}

void CSourceWatcher::DirectoryChanged(const QString& directory) {
    if (!IsWatching()) {
        return;
    }
    if (!present) {
        WaitForRoot();
        return;
    }
    if (!QFileInfo(root).isDir()) {
        RootGone();
        return;
    }
    if (!watcher.directories().contains(root)) {
        // The root was replaced by a new directory of its name, which is not watched yet.
        Scan();
        settleTimer.start();
        return;
    }
    const QStringList now = Entries(directory);
    const auto known = entries.find(directory);
    if (known == entries.end() || *known != now) {
        if (known != entries.end()) {
            *known = now;
        }
        settleTimer.start();
    }
}

void CSourceWatcher::FileChanged(const QString&) {
    if (IsWatching() && present) {
        settleTimer.start();
    }
}
