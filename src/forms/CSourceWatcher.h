#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

/// Watches a source directory and every directory below it (hidden and linked ones left out,
/// as the build leaves them out) for source files that come, go or change, and reports a
/// change once it has settled: a save by way of a temporary file and a rename, or a file
/// written in several steps, counts once. Other files (the library, the build log) are no
/// change. A watched directory that disappears is waited for and watched again when it comes
/// back.
class CSourceWatcher : public QObject {
    Q_OBJECT

public:
    /// The quiet time after the last change before it counts as settled.
    static constexpr int kSettleMilliseconds = 300;

    explicit CSourceWatcher(QObject* parent = nullptr);

    /// Watches directory from now on; the changes made before are none.
    void Watch(const QString& directory);
    void Stop();
    bool IsWatching() const { return !root.isEmpty(); }
    const QString& GetDirectory() const { return root; }
    /// The watched directory exists (false while it is gone and waited for).
    bool IsPresent() const { return present; }
    /// A build of the directory starts and reads what is there: the changes so far are taken
    /// (the settle timer stops), and what lies below the directory now is watched, new
    /// sub-directories and sources included.
    void TakeChanges();
    /// Watches what lies below the directory now, as TakeChanges does, and counts as a change
    /// what differs from then. Called after each build, so that a change made while the
    /// build ran is built too.
    void Rescan();
    /// Restarted by every change; its timeout is the settled change.
    QTimer& SettleTimer() { return settleTimer; }

signals:
    /// The sources changed and then stayed as they are for the settle time.
    void Settled();
    /// The watched directory disappeared (false) or came back (true).
    void PresenceChanged(bool present);
    /// paths directories or sources could not be watched (the system's limit of watches).
    void WatchIncomplete(int paths);

private:
    /// The names, sizes and times of the sources and sub-directories of directory.
    static QStringList Entries(const QString& directory);
    /// Looks at every directory below the root again and watches what it finds; true when a
    /// directory differs from the last look.
    bool Scan();
    /// Waits for the root by watching the nearest directory above it that exists.
    void WaitForRoot();
    void DirectoryChanged(const QString& directory);
    void FileChanged(const QString& path);
    void RootGone();

    QFileSystemWatcher watcher;
    QTimer settleTimer;
    QString root;
    bool present = false;
    /// Watched while the root is gone: the nearest existing directory above it.
    QString rootParent;
    /// Entries of every watched directory at the last look.
    QHash<QString, QStringList> entries;
    int unwatched = 0;
};
