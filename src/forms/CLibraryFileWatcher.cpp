/*
 * Tells when a file on disk no longer matches the stamp its user knows. Watch sets the path and
 * the function that gives that stamp; notices from the file system start a short timer, and Check
 * then compares the stamps and emits ChangedOnDisk for a new difference.
 */
#include "CLibraryFileWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

/// A writer that writes in place is given this long to finish before the file is compared.
constexpr int kSettleMs = 150;

} // namespace

CLibraryFileWatcher::CLibraryFileWatcher(QObject* parent)
    : QObject(parent), watcher(new QFileSystemWatcher(this)), settle(new QTimer(this)) {
    settle->setObjectName(QStringLiteral("LibraryFileSettle"));
    settle->setSingleShot(true);
    settle->setInterval(kSettleMs);
    connect(settle, &QTimer::timeout, this, &CLibraryFileWatcher::Check);
    // Starting a running timer restarts it, so notices at 0, 100 and 200 ms lead to one check at
    // 350 ms.
    const auto notice = [this] { settle->start(); };
    connect(watcher, &QFileSystemWatcher::fileChanged, this, notice);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, notice);
}

void CLibraryFileWatcher::Watch(const QString& newPath, KnownStamp newKnown) {
    const QStringList watched = watcher->files() + watcher->directories();
    if (!watched.isEmpty()) {
        watcher->removePaths(watched);
    }
    settle->stop();
    reported.reset();
    known = std::move(newKnown);
    path =
        newPath.isEmpty()
            ? QString()
            : QString::fromUtf8(
                  Basic::ResolveLinks(Basic::CCharString(newPath.toUtf8().constData())).GetText());
    Rewatch();
}

// A file replaced by a rename drops out of the watcher. The directory is watched too, so its
// notice leads to Check, which calls this to add the new file.
void CLibraryFileWatcher::Rewatch() {
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo file(path);
    if (file.exists() && !watcher->files().contains(path)) {
        watcher->addPath(path);
    }
    const QString directory = file.absolutePath();
    if (!watcher->directories().contains(directory) && QFileInfo(directory).isDir()) {
        watcher->addPath(directory);
    }
}

void CLibraryFileWatcher::Check() {
    if (path.isEmpty() || !known) {
        return;
    }
    Rewatch();
    const Basic::SFileStamp onDisk = Basic::StampOfPath(path.toUtf8().constData());
    // Asked at each check, so a stamp the owner has updated since Watch counts.
    const Basic::SFileStamp own = known();
    if (onDisk == own) {
        reported.reset();
        return;
    }
    // A file taken away is no version to reload; the rename that brings the next one is.
    if (!onDisk.exists || (reported && *reported == onDisk)) {
        return;
    }
    // Remembered so that further notices about this same version stay silent.
    reported = onDisk;
    emit ChangedOnDisk(path);
}
