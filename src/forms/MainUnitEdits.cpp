/*
 * Moves values of the open library out to a JSON file and back in through two menu commands.
 * Export asks for a path, turns down the library file itself and writes. Import first reads the
 * whole file into an SEdits and only then applies it to the builder, so a file that cannot be read
 * leaves the library as it was. Value snapshots on both sides of the apply become one undo step.
 * Without an open library or a file chooser neither command does anything, and an empty path from
 * the chooser counts as a cancel.
 */
#include "MainUnit.h"
#include "MainUnitHelpers.h"

#include "CFindingsView.h"
#include "CSourceWatcher.h"
#include "EditUnit.h"
#include "MessageBoxes.h"
#include "NewLibUnit.h"

#include "basic/CPoint.h"
#include "basic/FileIdentity.h"
#include "basic/PrintableText.h"
#include "editor/BuildDriver.h"
#include "editor/BuildLogFile.h"
#include "editor/CConfiguration.h"
#include "editor/EditsFile.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryTransaction.h"
#include "editor/RemovalEstimate.h"
#include "editor/TextureFormat.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"

#include "ui_MainUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

using Basic::CCharString;
using EditorBrin::CGfxBuilder;
using EditorBrin::ELibraryKind;
using EditorBrin::ELoadStatus;
using GfxBrin::AGfxObject;
using GfxBrin::CImage;
using namespace MainUnitHelpers;

// ---- edits as text: the origins, flags and frame lists of the library in a JSON file ----

namespace {

const QString kEditsFilter = QStringLiteral("Edits files (*.json)");

/// The edits file the dialogs start at: the library's name with ".edits.json".
QString EditsPathOf(const QString& library) {
    // completeBaseName drops just the last suffix: "out/ui.main.igcl" gives
    // "out/ui.main.edits.json", in the library's own directory.
    const QFileInfo info(library);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".edits.json"));
}

} // namespace

void TMainForm::mi_file_exporteditsClick() {
    if (!builder || !editsSaveChooser) {
        return;
    }
    const QString path =
        editsSaveChooser(this, kEditsFilter, EditsPathOf(FromBytes(builder->GetFileName())));
    if (path.isEmpty()) {
        return;
    }
    // Written over the library, the edits would take the place of everything else in it.
    const QString library = FromBytes(builder->GetFileName());
    // Two tests are needed. Equal absolute paths catch the library even when no file exists yet;
    // equal device and inode catch it under another spelling or through a link. Stamps count only
    // when both files exist, since a missing file has no identity to compare.
    const Basic::SFileStamp chosen = Basic::StampOfPath(ToBytes(path).GetText());
    const Basic::SFileStamp own = Basic::StampOfPath(ToBytes(library).GetText());
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(library).absoluteFilePath() ||
        (chosen.exists && own.exists && chosen.device == own.device && chosen.inode == own.inode)) {
        ShowError(
            QStringLiteral("%1 is the library; the edits go to a file of their own.").arg(path));
        return;
    }
    CCharString reason;
    if (!EditorBrin::WriteEditsFile(ToBytes(path).GetText(), *builder, &reason)) {
        ShowError(
            QStringLiteral("Couldn't write the edits to %1: %2").arg(path, FromBytes(reason)));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Wrote the edits to %1").arg(path));
}

void TMainForm::mi_file_importeditsClick() {
    if (!builder || !fileChooser) {
        return;
    }
    const QString path =
        fileChooser(this, kEditsFilter, EditsPathOf(FromBytes(builder->GetFileName())));
    if (path.isEmpty()) {
        return;
    }
    EditorBrin::SEdits edits;
    std::string error;
    // Stays false when ReadEditsFile throws, so a thrown error and a reported one end in the same
    // message and return.
    bool read = false;
    // Nothing may leave a slot: an exception there would end the editor with unsaved work.
    try {
        read = EditorBrin::ReadEditsFile(ToBytes(path).GetText(), edits, error);
    } catch (const std::exception& e) {
        error = ToBytes(path).Str() + ": " + Basic::PrintableText(e.what());
    }
    if (!read) {
        ShowError(QStringLiteral("The edits were not imported; the library was not changed. %1")
                      .arg(FromBytes(CCharString(error.c_str()))));
        return;
    }
    // Has to come before ApplyEdits, which writes into the builder; afterwards the old values
    // could no longer be captured for the undo step.
    std::vector<Forms::SObjectValues> before = Forms::CaptureAllValues(*builder);
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(edits, *builder, ToBytes(path));
    // Edits that match the library's values change nothing and add no step that would undo
    // nothing.
    if (result.valuesChanged > 0) {
        PushValuesStep(QStringLiteral("Import Edits"), std::move(before),
                       Forms::CaptureAllValues(*builder));
    }
    // The panels show origins that may have changed.
    if (selectedSprite) {
        ShowSpriteInfo();
    }
    // lb_a_framesClick clears the panel when no frame row is selected, hence the test. It runs
    // after ShowSpriteInfo, so with both selected the texture view ends on the frame's texture.
    if (SelectedItem(ui->lb_a_frames)) {
        lb_a_framesClick();
    }
    statusBar()->showMessage(
        QStringLiteral("Imported %1: %2 values changed").arg(path).arg(result.valuesChanged));
    if (!result.findings.empty()) {
        // With 3 findings and 3 skipped edits the shorter heading is used. With 3 findings and 2
        // skipped, one finding is about an edit that was not skipped, so the heading must cover
        // both.
        QString text = result.skipped == result.findings.size()
                           ? QStringLiteral("These edits were skipped:")
                           : QStringLiteral("These edits were skipped or need a look:");
        for (const EditorBrin::SBuildFinding& finding : result.findings) {
            text += QStringLiteral("\n") + FromBytes(finding.text);
        }
        Forms::ShowMessage(this, {QStringLiteral("Message"), text, Forms::EMessageIcon::Information,
                                  Forms::EMessageButtons::Ok});
    }
}

// ---- end of edits as text ----
