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
#include <QCompleter>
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
    configuredChoices = configuration;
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
    if (directoryModelMoving) {
        return;
    }
    const QModelIndex current = ui->DirectoryListBox->currentIndex();
    if (directoryKeyMoving && current.isValid()) {
        // The row a key moved to, in view (the view's own auto-scroll is off).
        ui->DirectoryListBox->scrollTo(current);
    }
    ChooseDirectory(directoryModel->filePath(current));
}

void TMainForm::ChooseDirectory(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    directoryScrollPending = false;
    ui->e_directory->setText(path);
    if (path == selectedDirectory) {
        return;
    }
    // Choosing a directory also makes it the process's current directory.
    QDir::setCurrent(path);
    selectedDirectory = path;
    chosenDirectoryGoneReported = false;
    ui->l_selected_dir->setText(path);
    QSettings().setValue(kSourceDirectoryKey, path);
    // The watch follows the choice, and says so.
    if (sourceWatcher->IsWatching()) {
        sourceWatcher->Watch(path);
        statusBar()->showMessage(
            QStringLiteral("Watching %1: a change of its sources runs Generate Textures.")
                .arg(path));
    }
}

void TMainForm::ChooseDirectoryInList(const QString& path) {
    const QModelIndex index = directoryModel->index(path);
    if (index.isValid()) {
        ui->DirectoryListBox->setCurrentIndex(index);
        ui->DirectoryListBox->scrollTo(index);
    }
    // Also when the list had it current already, or cannot show it.
    ChooseDirectory(path);
}

void TMainForm::SetUpDirectoryField() {
    QLineEdit* field = ui->e_directory;
    field->setText(selectedDirectory);
    auto* completer = new QCompleter(field);
    auto* completionModel = new QFileSystemModel(completer);
    completionModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    completionModel->setRootPath(QString());
    completer->setModel(completionModel);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    field->setCompleter(completer);
    // The model reads a directory only when asked for it: the one being typed into is read
    // as the user types, so that its entries are offered.
    connect(field, &QLineEdit::textEdited, completionModel, [completionModel](const QString& text) {
        const QString typed = QDir::fromNativeSeparators(text);
        const int slash = typed.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            completionModel->index(slash == 0 ? QStringLiteral("/") : typed.left(slash));
        }
    });
    connect(field, &QLineEdit::returnPressed, this, &TMainForm::e_directoryEnter);
    // Leaving the field without Enter leaves the choice as it was, and the field shows it.
    connect(field, &QLineEdit::editingFinished, this, [this] {
        if (!ui->e_directory->hasFocus()) {
            ui->e_directory->setText(selectedDirectory);
        }
    });
}

void TMainForm::e_directoryEnter() {
    const QString typed = ui->e_directory->text().trimmed();
    const QFileInfo info(QDir::fromNativeSeparators(typed));
    if (typed.isEmpty() || !info.isDir()) {
        statusBar()->showMessage(QStringLiteral("%1 is not a directory; the chosen directory "
                                                "stays %2.")
                                     .arg(typed, selectedDirectory));
        return;
    }
    ChooseDirectoryInList(QDir::cleanPath(info.absoluteFilePath()));
}

void TMainForm::ChosenDirectoryRemoved() {
    if (selectedDirectory.isEmpty() || QFileInfo(selectedDirectory).isDir()) {
        return;
    }
    // The list has moved its current row to a neighbour; that row is no choice, so it is
    // not shown as one, and a click on it chooses it.
    QTimer::singleShot(0, this, [this] {
        if (!QFileInfo(selectedDirectory).isDir()) {
            ui->DirectoryListBox->selectionModel()->clear();
        }
    });
    // A watched directory's loss is told by the watch, which waits for it to come back.
    const bool watched =
        sourceWatcher->IsWatching() &&
        QDir::cleanPath(sourceWatcher->GetDirectory()) == QDir::cleanPath(selectedDirectory);
    if (chosenDirectoryGoneReported || watched) {
        return;
    }
    chosenDirectoryGoneReported = true;
    statusBar()->showMessage(QStringLiteral("The chosen directory %1 was deleted; it stays "
                                            "chosen until you choose another.")
                                 .arg(selectedDirectory));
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
