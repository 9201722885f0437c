/*
 * Runs Generate Textures on the chosen directory and brings the form back in line with the library
 * afterwards. BuildSelectedDirectory guards against a second run, records the state from before
 * the build and calls GenerateTextures, which fills the build settings and hands the form itself
 * to the build driver. The driver calls back into ConfirmSources through the settings, so the user
 * can decline once the sources are known. The outcome then decides whether the build becomes an
 * undo step, leaves history alone or empties it.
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
#include "editor/ConfiguredChoices.h"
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

// ---- Generate Textures --------------------------------------------------------------------

void TMainForm::btn_generate_texturesClick() {
    BuildSelectedDirectory(false);
}

// With keepSelection the selection is put back after the build, and a missing directory is told in
// the status bar only; without it the selection ends empty and the missing directory also raises a
// message box.
void TMainForm::BuildSelectedDirectory(bool keepSelection) {
    // The flag matters because events are processed before this method ends, so a command could
    // otherwise enter it again.
    if (!builder || buildRunning) {
        return;
    }
    // A chosen directory deleted since stays chosen: the build says so instead of reading
    // nothing (or a neighbour).
    if (!QFileInfo(selectedDirectory).isDir()) {
        const QString text =
            QStringLiteral("The chosen directory %1 does not exist; nothing was built.")
                .arg(selectedDirectory);
        statusBar()->showMessage(text);
        if (!keepSelection) {
            ShowError(text);
        }
        return;
    }
    SetBuildRunning(true);
    if (sourceWatcher->IsWatching()) {
        // Changes noted so far are dropped, because this build reads the sources anyway. Doing
        // this after the build would also drop a change made while it ran.
        sourceWatcher->TakeChanges();
    }
    // Taken before the build, since the selection pointers are cleared after it.
    const SSelection kept = keepSelection ? CurrentSelection() : SSelection{};
    std::shared_ptr<const Forms::CLibraryState> before = CaptureBeforeBuild();
    // An empty result means the user declined: the selection, the panels and the undo steps then
    // stay as they are.
    const std::optional<EditorBrin::SBuildSummary> summary =
        GenerateTextures(ToBytes(selectedDirectory));
    if (summary) {
        // The build may have replaced or removed the objects the selections pointed to,
        // and the textures the view showed.
        selectedSprite = nullptr;
        selectedAnimation = nullptr;
        selectedLargeImage = nullptr;
        ClearPanels();
        selectedTexture = -1;
        DrawTexture();
        if (keepSelection) {
            RestoreSelection(kept);
        }
        // There are three outcomes: a finished build becomes one undo step, a failure that left
        // the library whole only reports, and a failure midway makes the library unfit to save.
        // The captured state is discarded in the last two.
        if (!summary->failed) {
            PushBuildStep(std::move(before));
        } else if (!summary->libraryIncomplete) {
            ShowError(QStringLiteral("The build stopped: %1. The library was not changed.")
                          .arg(FromBytes(summary->failure)));
        } else {
            // Not marked changed, so that closing does not offer to save half a build; no
            // step leads back from it.
            undoStack->clear();
            SetLibraryChanged(false);
            ShowError(QStringLiteral("The build stopped while it was creating the objects: %1. "
                                     "The library in memory is incomplete; do not save it, but "
                                     "open the library again.")
                          .arg(FromBytes(summary->failure)));
        }
    }
    // New sub-directories are watched from now on; a source changed while the build read
    // the others is built next.
    if (sourceWatcher->IsWatching()) {
        sourceWatcher->Rescan();
    }
    // Clicks and keys that arrived while the build held the window reach a disabled
    // command now and are dropped, instead of starting the build again.
    QCoreApplication::processEvents();
    SetBuildRunning(false);
}

// Sets the flag that blocks a second build together with the two commands that start one.
// EnableLibraryControls reads the same flag, so enabling the library during a build does not offer
// them again.
void TMainForm::SetBuildRunning(bool running) {
    buildRunning = running;
    // Without a library the commands stay disabled even when no build runs.
    const bool offered = builder && !running;
    ui->btn_generate_textures->setEnabled(offered);
    ui->mi_file_generate->setEnabled(offered);
}

// Returns nothing if the user declined, otherwise the summary, which may itself report a failure.
std::optional<EditorBrin::SBuildSummary> TMainForm::GenerateTextures(const CCharString& directory) {
    EditorBrin::SBuildSettings settings;
    settings.directory = directory;
    settings.libraryKind = libraryKind;
    // The configuration holds one image kind for large-image libraries and one for all others; the
    // library's kind picks between them.
    settings.sourceKind =
        libraryKind == EditorBrin::ELibraryKind::LargeImage ? largeImageKind : interfaceImageKind;
    settings.interfaceAnalyse = interfaceAnalyse;
    EditorBrin::TakeConfiguredChoices(configuredChoices, settings);
    // Starts as true so that a build that ends without asking is not taken for a declined one.
    bool confirmed = true;
    settings.confirmSources = [&](const std::vector<CCharString>& files) {
        // The gathering's lines are shown before the question that they explain.
        FlushLog();
        confirmed = ConfirmSources(directory, files);
        return confirmed;
    };
    // A build the user declines leaves the log and the findings of the last one.
    const std::vector<CCharString> shownLog = logLines;
    // The log and findings are copied before the build starts, because its own lines replace what
    // is shown.
    const std::vector<EditorBrin::SBuildFinding> shownFindings = ui->lv_findings->GetFindings();
    const QString shownFindingsDirectory = ui->lv_findings->GetSourceDirectory();
    batchingView = true;
    logFlushClock.start();
    progressClock.start();
    const EditorBrin::SBuildSummary summary =
        EditorBrin::GenerateTextures(settings, *builder, *this, *this);
    batchingView = false;
    ShowSteps();
    FlushLog();
    if (!confirmed) {
        // Findings gathered before the question belong to the declined build and must not reach
        // the next one.
        findings.clear();
        ShowLogLines(shownLog);
        ui->lv_findings->SetFindings(shownFindings, shownFindingsDirectory);
        statusBar()->showMessage(
            QStringLiteral("Generate Textures was cancelled: nothing changed."));
        return std::nullopt;
    }
    // What the log shows, with what it does not print.
    ui->lv_findings->SetFindings(std::move(findings), FromBytes(directory));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
    // build.
    findings.clear();
    // Also done after a failed build, and before the caller restores a selection.
    RefreshTextureList();
    RefreshObjectLists();
    return summary;
}

// Returns true without asking when the sources look ordinary. Otherwise it asks up to two
// questions, and any answer but Yes declines the build.
bool TMainForm::ConfirmSources(const CCharString& directory,
                               const std::vector<CCharString>& files) {
    const EditorBrin::SRemovalEstimate estimate =
        EditorBrin::EstimateRemovals(*builder, files, libraryKind);
    if (estimate.AddsMany()) {
        // A build of a parent directory by mistake looks like this.
        const QString text = QStringLiteral("Generate Textures from %1 would add %2 objects to a "
                                            "library of %3.\n\nBuild anyway?")
                                 .arg(FromBytes(directory))
                                 .arg(estimate.added)
                                 .arg(estimate.objects);
        // Yes only settles the additions; the check for losses below may still ask a second
        // question.
        if (Forms::ShowMessage(
                this, {QStringLiteral("Generate Textures"), text, Forms::EMessageIcon::Information,
                       Forms::EMessageButtons::YesNo}) != Forms::EMessageAnswer::Yes) {
            return false;
        }
    }
    QString text;
    // Tested first, so that a directory without images is named as such rather than as one that
    // loses most objects.
    if (files.empty()) {
        text = QStringLiteral("No source images were found in %1.").arg(FromBytes(directory));
    } else if (estimate.LosesMostObjects()) {
        text = QStringLiteral("The source images in %1 provide nothing for most objects of "
                              "the library.")
                   .arg(FromBytes(directory));
    } else {
        return true;
    }
    // The figures appear only if something would be lost. With no source files and no losses, the
    // text is just the first sentence and the closing question.
    if (estimate.Losing() > 0) {
        text += QStringLiteral("\nGenerate Textures would leave %1 of its %2 objects without "
                               "images: %3 sprites removed, %4 animations without any image, "
                               "%5 large images without pieces.")
                    .arg(estimate.Losing())
                    .arg(estimate.objects)
                    .arg(estimate.spritesRemoved)
                    .arg(estimate.animationsEmptied)
                    .arg(estimate.largeImagesEmptied);
    }
    text += QStringLiteral("\n\nGenerate Textures anyway?");
    return Forms::ShowMessage(this, {QStringLiteral("Generate Textures"), text,
                                     Forms::EMessageIcon::Information,
                                     Forms::EMessageButtons::YesNo}) == Forms::EMessageAnswer::Yes;
}
