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

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()) {
    ui->setupUi(this);
    baseTitle = windowTitle();
    // The status line lies below the window's own area, which keeps its starting size.
    resize(width(), height() + statusBar()->sizeHint().height());
    setAcceptDrops(true);
    ConnectZoomControls(ui->TextureImage, ui->ud_texture_zoom, ui->sa_texture, this);
    MakeContentScrollable();
    AddWindowMenus();

    SetUpObjectPanels();
    CreateAnimPopupMenu();
    SetUpFileChoosers();
    SetUpDirectoryModel();
    RestoreLastRun();
    ConnectDirectoryList();
    ConnectLibraryCommands();
    ConnectObjectPanels();
    ConnectChoiceLists();
    ConnectFindingsAndWatch();
    SetUpUndoAndDiskWatch();

    CentreProgressInfo();
    selectedTexture = -1;
    DrawTexture();
}

TMainForm::~TMainForm() = default;

void TMainForm::SetUpObjectPanels() {
    spritePanel = {ui->l_s_originx,       ui->l_s_originy, ui->l_s_width,   ui->l_s_height,
                   ui->l_s_texturehandle, ui->l_s_offsetx, ui->l_s_offsety, ui->l_s_gfxhandle};
    animationPanel = {ui->l_a_originx,       ui->l_a_originy, ui->l_a_width,   ui->l_a_height,
                      ui->l_a_texturehandle, ui->l_a_offsetx, ui->l_a_offsety, ui->l_a_gfxhandle};
    largeImagePanel = {ui->l_li_originx, ui->l_li_originy,       ui->l_li_width,
                       ui->l_li_height,  ui->l_li_texturehandle, ui->l_li_offsetx,
                       ui->l_li_offsety, ui->l_li_gfxhandle};

    // Items of the animation list are blue, those of the sprite and large-image lists green.
    ui->lb_animations->setStyleSheet(QStringLiteral("QListWidget { color: blue; }"));
    ui->lb_sprites->setStyleSheet(QStringLiteral("QListWidget { color: green; }"));
    ui->lb_large->setStyleSheet(QStringLiteral("QListWidget { color: green; }"));
    // Every line of these lists is one number in one font: their height is measured once,
    // not per item, which keeps a library of 100,000 objects quick to show.
    for (QListWidget* list : {ui->lb_textures, ui->lb_animations, ui->lb_sprites, ui->lb_large}) {
        list->setUniformItemSizes(true);
    }
}

void TMainForm::CreateAnimPopupMenu() {
    AnimPopupMenu = new QMenu(this);
    AnimPopupMenu->setObjectName(QStringLiteral("AnimPopupMenu"));
    animpopup_pasteframes = AnimPopupMenu->addAction(QStringLiteral("Paste Framebuffer"));
    animpopup_pasteframes->setObjectName(QStringLiteral("animpopup_pasteframes"));
    animpopup_edit = AnimPopupMenu->addAction(QStringLiteral("Edit"));
    animpopup_edit->setObjectName(QStringLiteral("animpopup_edit"));
}

void TMainForm::SetUpFileChoosers() {
    fileChooser = [this](QWidget* owner, const QString& filter, const QString& startPath) {
        // A dialog of its own each time, at the kind's own last file: nothing typed for one
        // kind is offered for the other.
        QFileDialog dialog(owner);
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        if (startPath.isEmpty()) {
            dialog.setDirectory(FromBytes(outputPath));
        } else {
            dialog.setDirectory(QFileInfo(startPath).absolutePath());
            dialog.selectFile(QFileInfo(startPath).fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return QString();
        }
        return dialog.selectedFiles().first();
    };
    saveChooser = [](QWidget* owner, const QString& filter, const QString& startPath) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Save Library As"), startPath,
                                            filter);
    };
    editsSaveChooser = [](QWidget* owner, const QString& filter, const QString& startPath) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Export Edits"), startPath,
                                            filter);
    };
}

void TMainForm::SetUpDirectoryModel() {
    // The directory list shows directories only and starts at the current directory.
    directoryModel = new QFileSystemModel(this);
    directoryModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    directoryModel->setRootPath(QDir::rootPath());
    // A chosen directory that disappears takes its row along, and the list moves its current
    // row to a neighbour: no choice of the user's, so the build (and the watch) keep the
    // directory. Connected before the list's own handlers, so that the flag is set first.
    // The same holds while the model sorts or moves rows: only the user chooses.
    connect(directoryModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { directoryModelMoving = true; });
    connect(directoryModel, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this] { directoryModelMoving = true; });
    connect(directoryModel, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { directoryModelMoving = true; });
    connect(directoryModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        ChosenDirectoryRemoved();
        directoryModelMoving = false;
    });
    connect(directoryModel, &QAbstractItemModel::rowsMoved, this,
            [this] { directoryModelMoving = false; });
    connect(directoryModel, &QAbstractItemModel::layoutChanged, this,
            [this] { directoryModelMoving = false; });
    ui->DirectoryListBox->setModel(directoryModel);
    for (int column = 1; column < directoryModel->columnCount(); ++column) {
        ui->DirectoryListBox->hideColumn(column);
    }
}

void TMainForm::RestoreLastRun() {
    // The start directory is the process's current directory when the window is created.
    selectedDirectory = QDir::currentPath();
    startDirectory = ToBytes(selectedDirectory);
    ReadConfiguration();
    DisableLibraryControls();

    // The source directory of the last run comes back, and is current again as a choice
    // in the directory list makes it.
    const QSettings settings;
    const QString lastSource = settings.value(kSourceDirectoryKey).toString();
    if (!lastSource.isEmpty() && QFileInfo(lastSource).isDir() && QDir::setCurrent(lastSource)) {
        selectedDirectory = QDir::currentPath();
    }
    const bool restored = restoreGeometry(settings.value(kGeometryKey).toByteArray());
    // A geometry saved on a larger screen (or at a smaller scale) fits this one.
    ClampToScreen(restored);
    FillRecentLibraries();
}

void TMainForm::ConnectDirectoryList() {
    const QModelIndex current = directoryModel->index(selectedDirectory);
    ui->DirectoryListBox->setCurrentIndex(current);
    ui->DirectoryListBox->scrollTo(current);
    // The model reads directories in the background: the rows above the chosen directory
    // arrive and are sorted later, and push it out of sight unless the view follows.
    connect(directoryModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        KeepSelectedDirectoryInView(directoryModel->index(path));
    });
    connect(directoryModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& rowsParent) { KeepSelectedDirectoryInView(rowsParent); });
    connect(directoryModel, &QAbstractItemModel::layoutChanged, this,
            [this] { KeepSelectedDirectoryInView(QModelIndex()); });
    // Once the user scrolls, clicks, types or chooses, the view is theirs.
    connect(ui->DirectoryListBox->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { directoryScrollPending = false; });
    // The view's own auto-scroll brings a clicked row back into view a moment after the
    // click, when the model's rows read since have pushed it away: a jump under the pointer
    // that the next click pays for. Keys still scroll to the row they move to.
    ui->DirectoryListBox->setAutoScroll(false);
    ui->DirectoryListBox->installEventFilter(this);
    ui->DirectoryListBox->viewport()->installEventFilter(this);
    connect(ui->DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainForm::DirectoryListBoxChange);
    // A click on the row that is current already (after a deleted directory, say) chooses it.
    connect(ui->DirectoryListBox, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { ChooseDirectory(directoryModel->filePath(index)); });
    ui->l_selected_dir->setText(selectedDirectory);
    SetUpDirectoryField();
}

void TMainForm::ConnectLibraryCommands() {
    connect(ui->btn_generate_textures, &QPushButton::clicked, this,
            &TMainForm::btn_generate_texturesClick);
    connect(ui->mi_file_new_interface, &QAction::triggered, this,
            &TMainForm::mi_file_new_interfaceClick);
    connect(ui->mi_file_new_large, &QAction::triggered, this, &TMainForm::mi_file_new_largeClick);
    connect(ui->mi_file_open_interface, &QAction::triggered, this,
            &TMainForm::mi_file_open_interfaceClick);
    connect(ui->mi_file_open_large, &QAction::triggered, this, &TMainForm::mi_file_open_largeClick);
    connect(ui->mi_file_saveall, &QAction::triggered, this, &TMainForm::mi_file_saveallClick);
    connect(ui->mi_file_saveas, &QAction::triggered, this, &TMainForm::mi_file_saveasClick);
    connect(ui->mi_file_exportedits, &QAction::triggered, this,
            &TMainForm::mi_file_exporteditsClick);
    ConnectCompareCommands();
    connect(ui->mi_file_importedits, &QAction::triggered, this,
            &TMainForm::mi_file_importeditsClick);
    connect(ui->mi_file_generate, &QAction::triggered, this,
            &TMainForm::btn_generate_texturesClick);
    connect(ui->btn_setPassword, &QPushButton::clicked, this, &TMainForm::btn_setPasswordClick);
    ui->e_password->setMaxLength(kMaxPasswordBytes); // characters; e_passwordChange counts bytes
    connect(ui->e_password, &QLineEdit::textChanged, this, &TMainForm::e_passwordChange);
    connect(ui->btn_write_buildlog, &QPushButton::clicked, this,
            &TMainForm::btn_write_buildlogClick);
}

void TMainForm::ConnectObjectPanels() {
    connect(ui->TextureImage, &CTextureView::MouseDown, this, &TMainForm::TextureImageMouseDown);
    // Enter on an object list opens the editor, as the Edit button does.
    ui->lb_sprites->installEventFilter(this);
    ui->lb_animations->installEventFilter(this);
    connect(ui->btn_s_edit, &QPushButton::clicked, this, &TMainForm::btn_s_editClick);
    connect(ui->btn_a_edit, &QPushButton::clicked, this, &TMainForm::btn_a_editClick);
    connect(ui->lb_sprites, &QListWidget::itemDoubleClicked, this, &TMainForm::lb_spritesDblClick);
    connect(ui->lb_animations, &QListWidget::itemDoubleClicked, this,
            &TMainForm::lb_animationsDblClick);
    connect(animpopup_edit, &QAction::triggered, this, &TMainForm::animpopup_editClick);
    connect(animpopup_pasteframes, &QAction::triggered, this,
            &TMainForm::animpopup_pasteframesClick);
}

void TMainForm::ConnectChoiceLists() {
    // A list item counts as chosen when the selection moves to it (mouse or keys) and when
    // the item that is already selected is clicked again.
    choiceLists = {{ui->lb_textures, &TMainForm::lb_texturesClick, false},
                   {ui->lb_sprites, &TMainForm::lb_spritesClick, false},
                   {ui->lb_animations, &TMainForm::lb_animationsClick, false},
                   {ui->lb_large, &TMainForm::lb_largeClick, false},
                   {ui->lb_a_frames, &TMainForm::lb_a_framesClick, false},
                   {ui->lb_li_pieces, &TMainForm::lb_li_piecesClick, false}};
    for (size_t i = 0; i < choiceLists.size(); ++i) {
        QListWidget* list = choiceLists[i].list;
        list->setContextMenuPolicy(Qt::PreventContextMenu);
        list->viewport()->installEventFilter(this);
        connect(list, &QListWidget::itemSelectionChanged, this,
                [this, i] { (this->*choiceLists[i].handler)(); });
        connect(list, &QListWidget::itemClicked, this, [this, i](QListWidgetItem*) {
            if (choiceLists[i].pressedOnSelected) {
                choiceLists[i].pressedOnSelected = false;
                (this->*choiceLists[i].handler)();
            }
        });
    }
}

void TMainForm::ConnectFindingsAndWatch() {
    ui->lv_findings->AttachControls(ui->btn_findings_errors, ui->btn_findings_warnings,
                                    ui->btn_findings_notes, ui->e_findings_filter);
    connect(ui->lv_findings, &CFindingsView::FindingChosen, this, &TMainForm::lv_findingsDblClick);
    sourceWatcher = new CSourceWatcher(this);
    sourceWatcher->setObjectName(QStringLiteral("SourceWatcher"));
    connect(sourceWatcher, &CSourceWatcher::Settled, this, &TMainForm::SourcesSettled);
    connect(sourceWatcher, &CSourceWatcher::PresenceChanged, this, [this](bool present) {
        const QString directory = sourceWatcher->GetDirectory();
        statusBar()->showMessage(
            present ? QStringLiteral("The source directory %1 is back.").arg(directory)
                    : QStringLiteral("The source directory %1 is gone; the watch waits for it "
                                     "to come back.")
                          .arg(directory));
    });
    connect(sourceWatcher, &CSourceWatcher::WatchIncomplete, this, [this](int paths) {
        statusBar()->showMessage(QStringLiteral("%1 directories or files below %2 cannot be "
                                                "watched (the system's limit of watches): their "
                                                "changes start no build.")
                                     .arg(paths)
                                     .arg(sourceWatcher->GetDirectory()));
    });
    ui->mi_file_watch->setChecked(QSettings().value(kWatchSourcesKey, false).toBool());
    connect(ui->mi_file_watch, &QAction::toggled, this, &TMainForm::mi_file_watchToggled);
    if (ui->mi_file_watch->isChecked()) {
        sourceWatcher->Watch(selectedDirectory);
    }
}

// ---- progress display and build log -------------------------------------------------------

void TMainForm::SetMaximum(int maximum) {
    // A 0..0 range would make the bar an endless busy animation; a stage of no items shows
    // an empty bar instead.
    ui->ProgressBar->setMaximum(std::max(maximum, 1));
}

void TMainForm::SetPosition(int position) {
    unshownSteps = 0;
    ui->ProgressBar->setValue(position);
}

void TMainForm::Step() {
    // The bar paints itself at once on every visible move: during a build it moves a few
    // times a second instead of once per file.
    ++unshownSteps;
    if (!batchingView || progressClock.elapsed() >= kViewRefreshIntervalMs) {
        ShowSteps();
    }
}

void TMainForm::ShowSteps() {
    if (unshownSteps == 0) {
        return;
    }
    ui->ProgressBar->setValue(ui->ProgressBar->value() + unshownSteps);
    unshownSteps = 0;
    progressClock.restart();
}

void TMainForm::ShowStage(const char* text) {
    // A new stage is a moment the user looks at the window: show what has come so far.
    ShowSteps();
    FlushLog();
    ui->l_progressinfo->setText(QString::fromUtf8(text));
    CentreProgressInfo();
    // The work goes on in this thread, so what a stage changes must be painted now: its
    // text, the bar and the log. The rest of the window is as it was, and painting all of it
    // would cost more than some stages take.
    ui->w_progressinfo->repaint();
    ui->ProgressBar->repaint();
    ui->lb_buildlog->repaint();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    CentreProgressInfo();
}

void TMainForm::CentreProgressInfo() {
    QLabel* label = ui->l_progressinfo;
    label->adjustSize();
    label->move(width() / 2 - label->width() / 2, label->y());
}

void TMainForm::Clear() {
    logLines.clear();
    findings.clear();
    pendingLogLines.clear();
    ui->lb_buildlog->clear();
}

void TMainForm::AppendLine(const CCharString& line) {
    logLines.push_back(line);
    pendingLogLines.append(FromBytes(line));
    if (!batchingView || logFlushClock.elapsed() >= kViewRefreshIntervalMs) {
        FlushLog();
    }
}

void TMainForm::AddFinding(const EditorBrin::SBuildFinding& finding) {
    findings.push_back(finding);
    ABuildLog::AddFinding(finding);
}

void TMainForm::ShowLogLines(const std::vector<CCharString>& lines) {
    logLines = lines;
    pendingLogLines.clear();
    QStringList texts;
    for (const CCharString& line : lines) {
        texts.append(FromBytes(line));
    }
    ui->lb_buildlog->setPlainText(texts.join(QLatin1Char('\n')));
}

void TMainForm::ClearBuildView() {
    Clear();
    // The control starts with one empty line, as at start-up.
    logLines.emplace_back();
    ui->lv_findings->SetFindings({}, QString());
    statusBar()->clearMessage();
}

void TMainForm::FlushLog() {
    if (pendingLogLines.isEmpty()) {
        return;
    }
    // One append of many lines gives the same text as one append per line, at a fraction of
    // the cost: the control lays its document out once per call.
    ui->lb_buildlog->appendPlainText(pendingLogLines.join(QLatin1Char('\n')));
    pendingLogLines.clear();
    logFlushClock.restart();
}

// ---- window events ------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* event) {
    if (AskToSaveChanges()) {
        QSettings().setValue(kGeometryKey, saveGeometry());
        event->accept();
    } else {
        event->ignore();
    }
}
