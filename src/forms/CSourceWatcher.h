#pragma once

#include "basic/CDirectoryWatcher.h"
#include "basic/SourceStamps.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

/// Watches a source directory and every directory below it (hidden and linked ones left out,
/// as the build leaves them out) for source files that come, go or change, and reports a
/// change once it has settled: a save by way of a temporary file and a rename, or a file
/// written in several steps, counts once. Other files (the library, the build log) are no
/// change. A watched directory that disappears is waited for and watched again when it comes
/// back.
///
/// The watching itself is the core's CDirectoryWatcher, waiting on a thread of its own; its
/// changes reach the GUI thread by a queued signal, where the core's settle rule decides.
class CSourceWatcher : public QObject {
    Q_OBJECT

public:
    /// The quiet time after the last change before it counts as settled.
    static const int kSettleMilliseconds;

    explicit CSourceWatcher(QObject* parent = nullptr);
    ~CSourceWatcher() override;

    /// Watches directory from now on; the changes made before are none.
    void Watch(const QString& directory);
    void Stop();
    bool IsWatching() const { return !root.isEmpty(); }
    const QString& GetDirectory() const { return root; }
    /// The watched directory exists (false while it is gone and waited for).
    bool IsPresent() const { return present; }
    /// A build of the directory starts and reads what is there: the changes so far are taken
    /// (the settle timer stops), and what lies below the directory now is remembered.
    void TakeChanges();
    /// Looks below the directory as TakeChanges does, and counts as a change what differs
    /// from then. Called after each build, so that a change made while the build ran is
    /// built too.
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
    /// The system reported a change of path below the directory, a source or not.
    void ChangeHeard(const QString& path);
    /// The watching thread has changes (or the end of the watch) to hand over.
    void ChangesWaiting();

private:
    /// Starts the core watch of the root and its thread; false when the root cannot be
    /// watched.
    bool StartWatching();
    /// Ends the thread and the core watch.
    void StopWatching();
    /// On the GUI thread: what the watching thread handed over.
    void TakeDelivered();
    /// Remembers what lies below the root now; true when it differs from the last look.
    bool Scan();
    void RootGone();
    /// Looks whether the root went, or came back while it was gone.
    void LookForRoot();

    Basic::CDirectoryWatcher watcher;
    std::thread waiting;
    std::atomic<bool> stopping{false};
    /// Handed over from the watching thread, under lock.
    std::mutex handOver;
    std::vector<Basic::SDirectoryChange> delivered;
    bool deliveredEnd = false;

    QTimer settleTimer;
    /// Polls for the root: whether it went, or came back.
    QTimer returnTimer;
    QString root;
    bool present = false;
    /// The sources below the root at the last look.
    Basic::SourceStamps stamps;
};
