// File > Compare with Saved and Compare with Library...: the open library, with its unsaved
// changes, against a library file, shown in the compare window.
#include "MainUnit.h"

#include "CompareUnit.h"
#include "MessageBoxes.h"

#include "editor/CGfxBuilder.h"

#include "ui_MainUnit.h"

#include <QFileInfo>

#include <memory>
#include <optional>

namespace {

QString Text(const Basic::CCharString& text) {
    return QString::fromUtf8(text.GetText());
}

} // namespace

// Called once, from ConnectLibraryCommands: a second call would connect both actions again, and
// each trigger would then run the comparison twice.
void TMainForm::ConnectCompareCommands() {
    connect(ui->mi_file_compare_saved, &QAction::triggered, this, [this] { CompareWith(true); });
    connect(ui->mi_file_compare_library, &QAction::triggered, this, [this] { CompareWith(false); });
}

// The file is loaded into a second builder of its own, so the open library and its unsaved changes
// stay in place. Every early return comes before the compare window is touched, which keeps
// showing its last result.
void TMainForm::CompareWith(bool saved) {
    if (!builder) {
        return;
    }
    const QString own = Text(builder->GetFileName());
    // NewFile passes this test: a library never saved can still be compared with another file,
    // while the saved case stops at the exists check below.
    if (loadStatus == EditorBrin::ELoadStatus::WrongPassword ||
        loadStatus == EditorBrin::ELoadStatus::Damaged) {
        // The library stands empty in for a file it could not read: nothing it holds can be
        // compared, and the file's objects are not to be shown without its password.
        ShowError(QStringLiteral("The library %1 was not read when it was opened; there is "
                                 "nothing to compare.")
                      .arg(own));
        return;
    }
    QString path = own;
    if (saved) {
        if (!QFileInfo::exists(own)) {
            ShowError(QStringLiteral("%1 has not been saved yet: there is no file to compare "
                                     "with.")
                          .arg(own));
            return;
        }
    } else {
        const QString filter = libraryKind == EditorBrin::ELibraryKind::LargeImage
                                   ? QStringLiteral("Large Image files (*.lgcl)")
                                   : QStringLiteral("Interface files (*.igcl)");
        // Calling an empty std::function would throw, so an unset chooser counts as a cancelled
        // dialog.
        path = fileChooser ? fileChooser(this, filter, own) : QString();
        if (path.isEmpty()) {
            return;
        }
        const std::optional<EditorBrin::ELibraryKind> kind =
            EditorBrin::KindFromPath(path.toStdString());
        // A path whose kind cannot be told goes on to Load, which then decides by its status.
        if (kind && *kind != libraryKind) {
            ShowError(QStringLiteral("%1 is a library of the other kind; only libraries of one "
                                     "kind can be compared.")
                          .arg(path));
            return;
        }
    }
    // Read only: the file is never written here, so a file with unused bytes is read too.
    auto other = std::make_unique<EditorBrin::CGfxBuilder>();
    const QByteArray name = path.toUtf8();
    const EditorBrin::SLoadResult loaded =
        other->Load(name.constData(), builder->GetPassword(), defaultPackagePassword.GetText(),
                    EditorBrin::ELoadMode::ReadUnused);
    switch (loaded.status) {
    case EditorBrin::ELoadStatus::Opened:
        break;
    // A missing file is a status of its own, also when it vanished after the exists check; going
    // on would compare against a library that was never read.
    case EditorBrin::ELoadStatus::NewFile:
        ShowError(QStringLiteral("%1: no such library.").arg(path));
        return;
    case EditorBrin::ELoadStatus::WrongPassword:
        ShowError(QStringLiteral("%1 has another password than the open library; it cannot be "
                                 "compared.")
                      .arg(path));
        return;
    case EditorBrin::ELoadStatus::Damaged:
        ShowError(
            QStringLiteral("%1 is not a readable library: %2").arg(path, Text(loaded.reason)));
        return;
    }
    // Made once and used again by later comparisons; as a child of the main window it is deleted
    // by Qt.
    if (!compareForm) {
        compareForm = new TCompareForm(this);
    }
    // Both names go into one arg call, which replaces the markers in a single pass: "a%2.igcl" and
    // "b.igcl" give "a%2.igcl against b.igcl", where chained calls would put the second name
    // inside the first.
    const QString summary =
        saved ? QStringLiteral("Unsaved changes against %1").arg(QFileInfo(path).fileName())
              : QStringLiteral("%1 against %2")
                    .arg(QFileInfo(own).fileName(), QFileInfo(path).fileName());
    compareForm->setWindowTitle(saved ? QStringLiteral("Compare with Saved")
                                      : QStringLiteral("Compare with Library"));
    // The file's library comes first, the open one second. other is freed when this method
    // returns.
    compareForm->ShowChanges(summary, *other, *builder, libraryKind);
    compareForm->show();
    // show does nothing for a window that is already visible, perhaps behind this one, so it is
    // also brought to the front.
    compareForm->raise();
    compareForm->activateWindow();
}
