#pragma once

#include "basic/FileIdentity.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QTimer;

/// Watches the open library's file, and its directory for a file renamed over it, and tells
/// when the file on disk is no longer the version the editor read or last wrote. The editor's
/// own save moves that version along with the file, so it is never reported.
class CLibraryFileWatcher : public QObject {
    Q_OBJECT

public:
    /// The stamp of the version the editor has: the library's GetFileStamp.
    using KnownStamp = std::function<Basic::SFileStamp()>;

    explicit CLibraryFileWatcher(QObject* parent = nullptr);

    /// Watches path (links followed); an empty path stops watching.
    void Watch(const QString& path, KnownStamp known);
    const QString& GetPath() const { return path; }
    /// Compares the file on disk with the known version now; the notices of the system run it
    /// after a short settling time. A version is reported once.
    void Check();
    /// Forgets the reported version: the next check reports a still different file again.
    void Forget() { reported.reset(); }

signals:
    /// Another program replaced or wrote the file at path.
    void ChangedOnDisk(const QString& path);

private:
    /// Puts the file and its directory (back) under watch: a rename over the file ends the
    /// watch of the old one.
    void Rewatch();

    QFileSystemWatcher* watcher = nullptr;
    QTimer* settle = nullptr;
    QString path;
    KnownStamp known;
    std::optional<Basic::SFileStamp> reported;
};
