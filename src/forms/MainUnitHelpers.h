#pragma once

#include "basic/CCharString.h"
#include "basic/CRect.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryKind.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

/// Small conversions and names the units of the main window share.
namespace MainUnitHelpers {

inline QString FromBytes(const Basic::CCharString& text) {
    return QString::fromUtf8(text.GetText());
}

inline Basic::CCharString ToBytes(const QString& text) {
    return Basic::CCharString(text.toUtf8().toStdString());
}

/// While a build runs, its log lines and progress reach the controls at most this often.
inline constexpr qint64 kViewRefreshIntervalMs = 100;

/// Bytes of the library's password field, without its terminator.
inline constexpr int kMaxPasswordBytes = static_cast<int>(EditorBrin::kMaxPasswordLength);

inline QString Unsigned(int32_t value) {
    return QString::number(static_cast<uint32_t>(value));
}

inline QString OpenFilter(EditorBrin::ELibraryKind kind) {
    return kind == EditorBrin::ELibraryKind::LargeImage
               ? QStringLiteral("Large Image files (*.lgcl)")
               : QStringLiteral("Interface files (*.igcl)");
}

/// The kind a library file's extension names; none for other files.
inline std::optional<EditorBrin::ELibraryKind> LibraryKindOfPath(const QString& path) {
    return EditorBrin::KindFromPath(path.toStdString());
}

inline QString KindName(EditorBrin::ELibraryKind kind) {
    return kind == EditorBrin::ELibraryKind::LargeImage ? QStringLiteral("large-image")
                                                        : QStringLiteral("interface");
}

/// "an interface", "a large-image": the kind's name with its article.
inline QString KindWithArticle(EditorBrin::ELibraryKind kind) {
    return kind == EditorBrin::ELibraryKind::LargeImage ? QStringLiteral("a large-image")
                                                        : QStringLiteral("an interface");
}

// What the window remembers between runs.
inline const QString kSourceDirectoryKey = QStringLiteral("sourceDirectory");
inline const QString kRecentLibrariesKey = QStringLiteral("recentLibraries");
inline const QString kGeometryKey = QStringLiteral("geometry");
inline const QString kWatchSourcesKey = QStringLiteral("watchSourceDirectory");
inline constexpr int kMaxRecentLibraries = 8;

inline QString LastLibraryKey(EditorBrin::ELibraryKind kind) {
    return kind == EditorBrin::ELibraryKind::LargeImage ? QStringLiteral("lastLibrary/large")
                                                        : QStringLiteral("lastLibrary/interface");
}

/// A library name is a file name in the output path: no directory part, not "." or "..".
inline bool IsValidLibraryName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

/// Replaces the items of list by one per handle: its text the handle in unsigned decimal,
/// the handle itself under Qt::UserRole.
inline void FillHandleList(QListWidget* list, const std::vector<int32_t>& handles) {
    const QSignalBlocker blockList(list);
    list->clear();
    const int count = static_cast<int>(handles.size());
    if (count == 0) {
        return;
    }
    // All rows go in with one insertion; their texts and handles follow with the model
    // silent. The view lays the rows out and paints them only later, from the model, so it
    // shows the final texts; one change signal per item would cost more than the rest.
    QAbstractItemModel* model = list->model();
    model->insertRows(0, count);
    const QSignalBlocker blockModel(model);
    for (int row = 0; row < count; ++row) {
        QListWidgetItem* item = list->item(row);
        item->setText(Unsigned(handles[static_cast<size_t>(row)]));
        item->setData(Qt::UserRole, handles[static_cast<size_t>(row)]);
    }
}

/// Outlines rect (right and bottom exclusive) on its outermost pixels.
inline void DrawOutline(QImage& bitmap, const Basic::CRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    QPainter painter(&bitmap);
    painter.setPen(QPen(QColor(255, 127, 127), 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1));
}

} // namespace MainUnitHelpers
