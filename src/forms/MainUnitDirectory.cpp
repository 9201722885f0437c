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

// ---- configuration and the directory list -------------------------------------------------

void TMainForm::ReadConfiguration() {
    const CCharString path = startDirectory + "/" + EditorBrin::kConfigurationFileName;
    const EditorBrin::SConfiguration configuration =
        EditorBrin::ReadConfiguration(path.GetText(), startDirectory);
    outputPath = configuration.outputPath;
    interfaceImageKind = configuration.interfaceImageKind;
    interfaceAnalyse = configuration.interfaceAnalyse;
    largeImageKind = configuration.largeImageKind;
    if (configuration.defaultPassword.HasText()) {
        defaultPackagePassword = configuration.defaultPassword;
    }
    // What the reader refused kept its default; the user learns why at start-up.
    if (configuration.problem.HasText()) {
        ShowError(FromBytes(configuration.problem));
    }
}

void TMainForm::DisableLibraryControls() {
    for (QWidget* control :
         {static_cast<QWidget*>(ui->btn_generate_textures),
          static_cast<QWidget*>(ui->gb_texturelist), static_cast<QWidget*>(ui->gb_zividizo),
          static_cast<QWidget*>(ui->gb_sprite), static_cast<QWidget*>(ui->gb_animation),
          static_cast<QWidget*>(ui->gb_large_images)}) {
        control->setEnabled(false);
    }
    ui->mi_file_saveall->setEnabled(false);
    ui->mi_file_saveas->setEnabled(false);
    ui->mi_file_exportedits->setEnabled(false);
    ui->mi_file_importedits->setEnabled(false);
    ui->mi_file_generate->setEnabled(false);
}

void TMainForm::EnableLibraryControls() {
    for (QWidget* control :
         {static_cast<QWidget*>(ui->btn_generate_textures),
          static_cast<QWidget*>(ui->gb_texturelist), static_cast<QWidget*>(ui->gb_zividizo),
          static_cast<QWidget*>(ui->gb_sprite), static_cast<QWidget*>(ui->gb_animation),
          static_cast<QWidget*>(ui->gb_large_images)}) {
        control->setEnabled(true);
    }
    ui->mi_file_saveall->setEnabled(true);
    ui->mi_file_saveas->setEnabled(true);
    ui->mi_file_exportedits->setEnabled(true);
    ui->mi_file_importedits->setEnabled(true);
    ui->mi_file_generate->setEnabled(!buildRunning);
    ui->btn_generate_textures->setEnabled(!buildRunning);
    // The editor edits objects of interface libraries only; a large-image library offers no
    // way into it.
    const bool editable = libraryKind != ELibraryKind::LargeImage;
    ui->btn_s_edit->setEnabled(editable);
    ui->btn_a_edit->setEnabled(editable);
    animpopup_edit->setEnabled(editable);
}

void TMainForm::DirectoryListBoxChange() {
    const QString path = directoryModel->filePath(ui->DirectoryListBox->currentIndex());
    if (path.isEmpty() || removingDirectoryRows) {
        return;
    }
    // Choosing a directory also makes it the process's current directory.
    QDir::setCurrent(path);
    selectedDirectory = path;
    ui->l_selected_dir->setText(path);
    QSettings().setValue(kSourceDirectoryKey, path);
    directoryScrollPending = false;
    // The watch follows the choice.
    if (sourceWatcher->IsWatching()) {
        sourceWatcher->Watch(path);
    }
}

void TMainForm::KeepSelectedDirectoryInView(const QModelIndex& changed) {
    if (!directoryScrollPending) {
        return;
    }
    // Only rows among the chosen directory's ancestors move it; the root stands for all.
    bool above = !changed.isValid();
    for (QModelIndex ancestor = ui->DirectoryListBox->currentIndex().parent();
         !above && ancestor.isValid(); ancestor = ancestor.parent()) {
        above = ancestor == changed;
    }
    if (above) {
        // After the model's own sorting of the new rows, which follows on the same turn.
        QTimer::singleShot(0, this, [this] {
            if (directoryScrollPending) {
                ui->DirectoryListBox->scrollTo(ui->DirectoryListBox->currentIndex());
            }
        });
    }
}
