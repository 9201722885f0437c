#include "MainUnit.h"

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

namespace {

QString FromBytes(const CCharString& text) {
    return QString::fromUtf8(text.GetText());
}

CCharString ToBytes(const QString& text) {
    return CCharString(text.toUtf8().toStdString());
}

/// While a build runs, its log lines and progress reach the controls at most this often.
constexpr qint64 kViewRefreshIntervalMs = 100;

/// Bytes of the library's password field, without its terminator.
constexpr int kMaxPasswordBytes = static_cast<int>(EditorBrin::kMaxPasswordLength);

QString Unsigned(int32_t value) {
    return QString::number(static_cast<uint32_t>(value));
}

QString OpenFilter(ELibraryKind kind) {
    return kind == ELibraryKind::LargeImage ? QStringLiteral("Large Image files (*.lgcl)")
                                            : QStringLiteral("Interface files (*.igcl)");
}

/// The kind a library file's extension names; none for other files.
std::optional<ELibraryKind> LibraryKindOfPath(const QString& path) {
    return EditorBrin::KindFromPath(path.toStdString());
}

QString KindName(ELibraryKind kind) {
    return kind == ELibraryKind::LargeImage ? QStringLiteral("large-image")
                                            : QStringLiteral("interface");
}

// What the window remembers between runs.
const QString kSourceDirectoryKey = QStringLiteral("sourceDirectory");
const QString kRecentLibrariesKey = QStringLiteral("recentLibraries");
const QString kGeometryKey = QStringLiteral("geometry");
const QString kWatchSourcesKey = QStringLiteral("watchSourceDirectory");
constexpr int kMaxRecentLibraries = 8;

QString LastLibraryKey(ELibraryKind kind) {
    return kind == ELibraryKind::LargeImage ? QStringLiteral("lastLibrary/large")
                                            : QStringLiteral("lastLibrary/interface");
}

/// A library name is a file name in the output path: no directory part, not "." or "..".
bool IsValidLibraryName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

/// Replaces the items of list by one per handle: its text the handle in unsigned decimal,
/// the handle itself under Qt::UserRole.
void FillHandleList(QListWidget* list, const std::vector<int32_t>& handles) {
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
void DrawOutline(QImage& bitmap, const Basic::CRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    QPainter painter(&bitmap);
    painter.setPen(QPen(QColor(255, 127, 127), 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1));
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()) {
    ui->setupUi(this);
    baseTitle = windowTitle();
    // The status line lies below the window's own area, which keeps its starting size.
    resize(width(), height() + statusBar()->sizeHint().height());
    setAcceptDrops(true);
    ConnectZoomControls(ui->TextureImage, ui->ud_texture_zoom, ui->sa_texture, this);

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

    AnimPopupMenu = new QMenu(this);
    AnimPopupMenu->setObjectName(QStringLiteral("AnimPopupMenu"));
    animpopup_pasteframes = AnimPopupMenu->addAction(QStringLiteral("Paste Framebuffer"));
    animpopup_pasteframes->setObjectName(QStringLiteral("animpopup_pasteframes"));
    animpopup_edit = AnimPopupMenu->addAction(QStringLiteral("Edit"));
    animpopup_edit->setObjectName(QStringLiteral("animpopup_edit"));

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

    // The directory list shows directories only and starts at the current directory.
    directoryModel = new QFileSystemModel(this);
    directoryModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    directoryModel->setRootPath(QDir::rootPath());
    // A chosen directory that disappears takes its row along, and the list moves its current
    // row to a neighbour: no choice of the user's, so the build (and the watch) keep the
    // directory. Connected before the list's own handlers, so that the flag is set first.
    connect(directoryModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { removingDirectoryRows = true; });
    connect(directoryModel, &QAbstractItemModel::rowsRemoved, this,
            [this] { removingDirectoryRows = false; });
    ui->DirectoryListBox->setModel(directoryModel);
    for (int column = 1; column < directoryModel->columnCount(); ++column) {
        ui->DirectoryListBox->hideColumn(column);
    }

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
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    FillRecentLibraries();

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
    // Once the user scrolls or chooses, the view is theirs.
    connect(ui->DirectoryListBox->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { directoryScrollPending = false; });
    connect(ui->DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainForm::DirectoryListBoxChange);
    ui->l_selected_dir->setText(selectedDirectory);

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
    connect(ui->TextureImage, &CTextureView::MouseDown, this, &TMainForm::TextureImageMouseDown);
    connect(ui->btn_s_edit, &QPushButton::clicked, this, &TMainForm::btn_s_editClick);
    connect(ui->btn_a_edit, &QPushButton::clicked, this, &TMainForm::btn_a_editClick);
    connect(ui->lb_sprites, &QListWidget::itemDoubleClicked, this, &TMainForm::lb_spritesDblClick);
    connect(ui->lb_animations, &QListWidget::itemDoubleClicked, this,
            &TMainForm::lb_animationsDblClick);
    connect(animpopup_edit, &QAction::triggered, this, &TMainForm::animpopup_editClick);
    connect(animpopup_pasteframes, &QAction::triggered, this,
            &TMainForm::animpopup_pasteframesClick);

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

    // ---- findings and watching the source directory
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
    // ---- end of findings and watching

    CentreProgressInfo();
    selectedTexture = -1;
    DrawTexture();
}

TMainForm::~TMainForm() = default;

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

// ---- Generate Textures --------------------------------------------------------------------

void TMainForm::btn_generate_texturesClick() {
    BuildSelectedDirectory(false);
}

void TMainForm::BuildSelectedDirectory(bool keepSelection) {
    if (!builder || buildRunning) {
        return;
    }
    SetBuildRunning(true);
    if (sourceWatcher->IsWatching()) {
        sourceWatcher->TakeChanges();
    }
    const SSelection kept = keepSelection ? CurrentSelection() : SSelection{};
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
        if (!summary->failed) {
            SetLibraryChanged(true);
        } else if (!summary->libraryIncomplete) {
            ShowError(QStringLiteral("The build stopped: %1. The library was not changed.")
                          .arg(FromBytes(summary->failure)));
        } else {
            // Not marked changed, so that closing does not offer to save half a build.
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

void TMainForm::SetBuildRunning(bool running) {
    buildRunning = running;
    const bool offered = builder && !running;
    ui->btn_generate_textures->setEnabled(offered);
    ui->mi_file_generate->setEnabled(offered);
}

std::optional<EditorBrin::SBuildSummary> TMainForm::GenerateTextures(const CCharString& directory) {
    EditorBrin::SBuildSettings settings;
    settings.directory = directory;
    settings.libraryKind = libraryKind;
    settings.sourceKind =
        libraryKind == EditorBrin::ELibraryKind::LargeImage ? largeImageKind : interfaceImageKind;
    settings.interfaceAnalyse = interfaceAnalyse;
    EditorBrin::TakeConfiguredChoices(configuredChoices, settings);
    bool confirmed = true;
    settings.confirmSources = [&](const std::vector<CCharString>& files) {
        // The gathering's lines are shown before the question that they explain.
        FlushLog();
        confirmed = ConfirmSources(directory, files);
        return confirmed;
    };
    batchingView = true;
    logFlushClock.start();
    progressClock.start();
    const EditorBrin::SBuildSummary summary =
        EditorBrin::GenerateTextures(settings, *builder, *this, *this);
    batchingView = false;
    ShowSteps();
    FlushLog();
    // What the log shows, with what it does not print.
    ui->lv_findings->SetFindings(std::move(findings), FromBytes(directory));
    findings.clear();
    if (!confirmed) {
        return std::nullopt;
    }
    RefreshTextureList();
    RefreshObjectLists();
    return summary;
}

bool TMainForm::ConfirmSources(const CCharString& directory,
                               const std::vector<CCharString>& files) {
    const EditorBrin::SRemovalEstimate estimate =
        EditorBrin::EstimateRemovals(*builder, files, libraryKind);
    QString text;
    if (files.empty()) {
        text = QStringLiteral("No source images were found in %1.").arg(FromBytes(directory));
    } else if (estimate.LosesMostObjects()) {
        text = QStringLiteral("The source images in %1 provide nothing for most objects of "
                              "the library.")
                   .arg(FromBytes(directory));
    } else {
        return true;
    }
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

// ---- findings and watching the source directory -----------------------------------------

TMainForm::SSelection TMainForm::CurrentSelection() const {
    SSelection selection;
    if (selectedSprite != nullptr) {
        selection.sprite = selectedSprite->GetHandle();
    }
    if (selectedAnimation != nullptr) {
        selection.animation = selectedAnimation->GetHandle();
    }
    if (selectedLargeImage != nullptr) {
        selection.largeImage = selectedLargeImage->GetHandle();
    }
    if (const QListWidgetItem* frame = SelectedItem(ui->lb_a_frames)) {
        selection.frameRow = ui->lb_a_frames->row(frame);
    }
    if (const QListWidgetItem* piece = SelectedItem(ui->lb_li_pieces)) {
        selection.pieceRow = ui->lb_li_pieces->row(piece);
    }
    selection.texture = selectedTexture;
    selection.page = ui->PageControl->currentWidget();
    return selection;
}

void TMainForm::RestoreSelection(const SSelection& selection) {
    if (selection.texture >= 0 && selection.texture < builder->GetTextureCount()) {
        selectedTexture = selection.texture;
        DrawTexture();
    }
    struct SChoice {
        std::optional<int32_t> handle;
        QListWidget* list;
        QWidget* page;
        QListWidget* rows; ///< the frames or pieces of the object, if it has such a list
        int row;
    };
    std::vector<SChoice> choices = {
        {selection.sprite, ui->lb_sprites, ui->ts_sprites, nullptr, -1},
        {selection.animation, ui->lb_animations, ui->ts_animations, ui->lb_a_frames,
         selection.frameRow},
        {selection.largeImage, ui->lb_large, ui->ts_large, ui->lb_li_pieces, selection.pieceRow}};
    // The shown page's object comes last, so that the texture view shows its image.
    std::stable_partition(choices.begin(), choices.end(),
                          [&](const SChoice& choice) { return choice.page != selection.page; });
    for (const SChoice& choice : choices) {
        if (!choice.handle) {
            continue;
        }
        // Chooses the object as a click would, when the rebuilt library still holds it.
        ChooseInList(choice.list, *choice.handle);
        if (choice.rows != nullptr && choice.row >= 0 && choice.row < choice.rows->count()) {
            choice.rows->setCurrentRow(choice.row);
        }
    }
    if (selection.page != nullptr) {
        ui->PageControl->setCurrentWidget(selection.page);
    }
}

void TMainForm::mi_file_watchToggled(bool on) {
    QSettings().setValue(kWatchSourcesKey, on);
    if (!on) {
        sourceWatcher->Stop();
        statusBar()->showMessage(QStringLiteral("Stopped watching %1.").arg(selectedDirectory));
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("Watching %1: a change of its sources runs Generate Textures.")
            .arg(selectedDirectory));
    sourceWatcher->Watch(selectedDirectory);
    if (!sourceWatcher->IsPresent()) {
        statusBar()->showMessage(QStringLiteral("The source directory %1 does not exist; the "
                                                "watch waits for it.")
                                     .arg(selectedDirectory));
    }
}

void TMainForm::SourcesSettled() {
    // Without a library there is nothing to build; a gone directory is waited for.
    if (!builder || !sourceWatcher->IsPresent()) {
        return;
    }
    // Not while a build, a question or a dialog holds the window: the editor works on an
    // object that a build could replace under it. The change is built once they are done.
    if (buildRunning || QApplication::activeModalWidget() != nullptr) {
        sourceWatcher->SettleTimer().start();
        return;
    }
    BuildSelectedDirectory(true);
}

void TMainForm::lv_findingsDblClick(const EditorBrin::SBuildFinding& finding) {
    AGfxObject* object = builder && finding.handle
                             ? builder->FindObject(static_cast<int32_t>(*finding.handle))
                             : nullptr;
    if (object == nullptr) {
        if (finding.path.HasText()) {
            statusBar()->showMessage(
                QStringLiteral("No object was made from %1").arg(FromBytes(finding.path)));
        } else if (finding.handle) {
            statusBar()->showMessage(
                QStringLiteral("The library holds no object of handle %1").arg(*finding.handle));
        }
        return;
    }
    const int type = object->GetType();
    QListWidget* list = ui->lb_animations;
    QWidget* page = ui->ts_animations;
    if (GfxBrin::IsSpriteType(type)) {
        list = ui->lb_sprites;
        page = ui->ts_sprites;
    } else if (type == GfxBrin::GFX_LARGEIMAGE) {
        list = ui->lb_large;
        page = ui->ts_large;
    }
    ui->PageControl->setCurrentWidget(page);
    const QListWidgetItem* current = SelectedItem(list);
    if (current == nullptr || current->data(Qt::UserRole).toInt() != object->GetHandle()) {
        ChooseInList(list, object->GetHandle());
    }
    // A finding about an animation entry shows that entry.
    if (list == ui->lb_animations && finding.frame && *finding.frame >= 0 &&
        *finding.frame < ui->lb_a_frames->count()) {
        ui->lb_a_frames->setCurrentRow(*finding.frame);
    }
}

// ---- library commands ---------------------------------------------------------------------

bool TMainForm::AskToSaveChanges() {
    if (!builder || !libraryChanged) {
        return true;
    }
    const Forms::EMessageAnswer answer = Forms::ShowMessage(
        nullptr, {QStringLiteral("?"), QStringLiteral("Do you want to save library ?"),
                  Forms::EMessageIcon::None, Forms::EMessageButtons::YesNoCancel});
    switch (answer) {
    case Forms::EMessageAnswer::Yes:
        // A library that could not be saved is not given up.
        return SaveAll();
    case Forms::EMessageAnswer::No:
        return true;
    default:
        return false;
    }
}

void TMainForm::mi_file_new_interfaceClick() {
    NewLibrary(ELibraryKind::Interface);
}

void TMainForm::mi_file_new_largeClick() {
    NewLibrary(ELibraryKind::LargeImage);
}

void TMainForm::mi_file_open_interfaceClick() {
    OpenLibraryOfKind(ELibraryKind::Interface);
}

void TMainForm::mi_file_open_largeClick() {
    OpenLibraryOfKind(ELibraryKind::LargeImage);
}

void TMainForm::NewLibrary(ELibraryKind kind) {
    if (!AskToSaveChanges() || newLibForm == nullptr) {
        return;
    }
    newLibForm->move(x() + width() / 2 - newLibForm->width() / 2,
                     y() + height() / 2 - newLibForm->height() / 2);
    if (newLibForm->exec() != QDialog::Accepted) {
        return;
    }
    const QString name = newLibForm->GetLibraryName();
    if (!IsValidLibraryName(name)) {
        ShowError(QStringLiteral("Invalid name"));
        return;
    }
    const CCharString fileName = ToBytes(name) + EditorBrin::ExtensionOf(kind);
    // The file the command is about to create: the one OpenLibrary loads.
    if (QFileInfo::exists(FromBytes(outputPath + "/" + fileName))) {
        ShowError(QStringLiteral("File already exist"));
        return;
    }
    // The kind changes only with the library, so the open library is never seen as
    // another kind.
    libraryKind = kind;
    OpenLibrary(fileName, newLibForm->GetUse32Bit());
    selectedTexture = -1;
    DrawTexture();
    RefreshTextureList();
}

void TMainForm::OpenLibrary(const CCharString& fileName, bool use32Bit) {
    LoadLibrary(outputPath + "/" + fileName, use32Bit);
}

void TMainForm::OpenLibraryOfKind(ELibraryKind kind) {
    if (!AskToSaveChanges()) {
        return;
    }
    const QString last = QSettings().value(LastLibraryKey(kind)).toString();
    const QString path = fileChooser ? fileChooser(this, OpenFilter(kind), last) : QString();
    if (path.isEmpty()) {
        return;
    }
    // The extension tells what a library holds: one of the other kind, chosen from this
    // menu all the same, is opened as what it is instead of being misread (and rebuilt
    // into nothing).
    const std::optional<ELibraryKind> named = LibraryKindOfPath(path);
    libraryKind = named.value_or(kind);
    LoadLibrary(ToBytes(QFileInfo(path).absoluteFilePath()), false);
    if (libraryKind != kind) {
        statusBar()->showMessage(QStringLiteral("%1 is a %2 library and was opened as one.")
                                     .arg(QFileInfo(path).fileName(), KindName(libraryKind)));
    }
}

bool TMainForm::OpenLibraryFile(const QString& path) {
    const std::optional<ELibraryKind> kind = LibraryKindOfPath(path);
    if (!kind) {
        ShowError(QStringLiteral("%1 is not a library file: its name must end in .igcl "
                                 "(interface) or .lgcl (large image).")
                      .arg(path));
        return false;
    }
    if (!AskToSaveChanges()) {
        return false;
    }
    libraryKind = *kind;
    LoadLibrary(ToBytes(QFileInfo(path).absoluteFilePath()), false);
    return true;
}

void TMainForm::LoadLibrary(const CCharString& path, bool use32Bit) {
    selectedSprite = nullptr;
    selectedAnimation = nullptr;
    selectedLargeImage = nullptr;
    builder.reset();
    builder = std::make_unique<CGfxBuilder>();
    if (use32Bit) {
        builder->Set32Bit();
    }
    const CCharString password = ToBytes(ui->e_password->text());
    const EditorBrin::SLoadResult result =
        builder->Load(path.GetText(), password.GetText(), defaultPackagePassword.GetText(),
                      EditorBrin::ELoadMode::ReadUnused);
    loadStatus = result.status;
    SetLibraryChanged(false);

    EnableLibraryControls();
    ui->l_active_gfxlib->setText(FromBytes(path));
    ClearPanels();
    RefreshObjectLists();
    RefreshTextureList();
    selectedTexture = -1;
    DrawTexture();
    RememberLibrary(FromBytes(path));

    if (result.status == ELoadStatus::WrongPassword) {
        ShowError(QStringLiteral("Wrong package password: the library %1 was not read.")
                      .arg(FromBytes(path)));
    } else if (result.status == ELoadStatus::Damaged) {
        ShowError(QStringLiteral("The library %1 could not be read: %2")
                      .arg(FromBytes(path), FromBytes(result.reason)));
    } else if (result.warning.HasText()) {
        const QString text = QStringLiteral("The library %1 was read, but %2. \"Save All\" "
                                            "does not replace it; \"Save Library As...\" "
                                            "writes it to a new file.")
                                 .arg(FromBytes(path), FromBytes(result.warning));
        statusBar()->showMessage(text);
        Forms::ShowMessage(this, {QStringLiteral("Warning"), text, Forms::EMessageIcon::Information,
                                  Forms::EMessageButtons::Ok});
    }
}

void TMainForm::mi_file_saveallClick() {
    SaveAll();
}

bool TMainForm::SaveAll() {
    if (!builder) {
        return false;
    }
    if (loadStatus == ELoadStatus::WrongPassword || loadStatus == ELoadStatus::Damaged) {
        // The library stands empty in for a file it could not read; writing it would
        // replace the stored library.
        ShowError(QStringLiteral("The library %1 was not read when it was opened; it is not "
                                 "saved, so that the file is not replaced by an empty library. "
                                 "\"Save Library As...\" writes it to a new file.")
                      .arg(FromBytes(builder->GetFileName())));
        return false;
    }
    if (const CCharString refusal = builder->SaveRefusal(); refusal.HasText()) {
        ShowError(QStringLiteral("The library was not saved: %1.").arg(FromBytes(refusal)));
        return false;
    }
    // Another build or editor may have written the file since this one read or wrote it.
    const CCharString& path = builder->GetFileName();
    const Basic::SFileStamp onDisk = Basic::StampOfPath(path.GetText());
    if (onDisk != builder->GetFileStamp() &&
        Forms::ShowMessage(
            this, {QStringLiteral("?"),
                   QStringLiteral("The library %1 was changed on disk since it was opened or "
                                  "last saved (by another build or another editor). Replace "
                                  "it with the library shown here?")
                       .arg(FromBytes(path)),
                   Forms::EMessageIcon::None, Forms::EMessageButtons::YesNo}) !=
            Forms::EMessageAnswer::Yes) {
        return false;
    }
    EditorBrin::CLibraryTransaction transaction(*builder, path);
    if (!LockForSaving(transaction)) {
        return false;
    }
    if (Basic::StampOfPath(path.GetText()) != onDisk) {
        ShowError(QStringLiteral("The library %1 was changed on disk again just now; it was not "
                                 "saved.")
                      .arg(FromBytes(path)));
        return false;
    }
    ShowStage("Saving...");
    const bool saved = transaction.Save(*this).ok;
    if (!saved) {
        ShowError(QStringLiteral("Error saving file"));
    } else {
        SetLibraryChanged(false);
        ShowSaved();
    }
    ShowStage("Done");
    return saved;
}

void TMainForm::mi_file_saveasClick() {
    if (!builder || !saveChooser) {
        return;
    }
    const QString path =
        saveChooser(this, OpenFilter(libraryKind), FromBytes(builder->GetFileName()));
    if (!path.isEmpty()) {
        SaveLibraryAs(path);
    }
}

// ---- edits as text: the origins, flags and frame lists of the library in a JSON file ----

namespace {

const QString kEditsFilter = QStringLiteral("Edits files (*.json)");

/// The edits file the dialogs start at: the library's name with ".edits.json".
QString EditsPathOf(const QString& library) {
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
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(edits, *builder, ToBytes(path));
    if (result.valuesChanged > 0) {
        SetLibraryChanged(true);
    }
    // The panels show origins that may have changed.
    if (selectedSprite) {
        ShowSpriteInfo();
    }
    if (SelectedItem(ui->lb_a_frames)) {
        lb_a_framesClick();
    }
    statusBar()->showMessage(
        QStringLiteral("Imported %1: %2 values changed").arg(path).arg(result.valuesChanged));
    if (!result.findings.empty()) {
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

bool TMainForm::LockForSaving(EditorBrin::CLibraryTransaction& transaction) {
    // Held while writing, so that a build of the same library cannot save in between. The
    // window does not wait for a build: it says so, and the user saves again later.
    const EditorBrin::SResult locked = transaction.Lock(std::chrono::milliseconds(0));
    if (!locked) {
        ShowError(QStringLiteral("The library %1 is being written by another program; it was "
                                 "not saved (%2).")
                      .arg(FromBytes(transaction.GetPath()), FromBytes(locked.reason)));
        return false;
    }
    return true;
}

bool TMainForm::SaveLibraryAs(const QString& chosen) {
    if (!builder) {
        return false;
    }
    QString path = QFileInfo(chosen).absoluteFilePath();
    const std::optional<ELibraryKind> named = LibraryKindOfPath(path);
    if (!named) {
        path += QLatin1String(EditorBrin::ExtensionOf(libraryKind));
    } else if (*named != libraryKind) {
        ShowError(QStringLiteral("%1 names a library of the other kind; a %2 library is saved "
                                 "as a %3 file.")
                      .arg(path, KindName(libraryKind),
                           QLatin1String(EditorBrin::ExtensionOf(libraryKind))));
        return false;
    }
    EditorBrin::CLibraryTransaction transaction(*builder, ToBytes(path));
    if (!LockForSaving(transaction)) {
        return false;
    }
    ShowStage("Saving...");
    const EditorBrin::SResult saved = transaction.SaveAs(*this);
    ShowStage("Done");
    if (!saved) {
        ShowError(QStringLiteral("Couldn't save %1: %2").arg(path, FromBytes(saved.reason)));
        return false;
    }
    // The library now stands for the file it was written to.
    loadStatus = ELoadStatus::Opened;
    ui->l_active_gfxlib->setText(path);
    SetLibraryChanged(false);
    RememberLibrary(path);
    ShowSaved();
    return true;
}

void TMainForm::ShowSaved() {
    statusBar()->showMessage(QStringLiteral("Saved %1 objects and %2 textures to %3")
                                 .arg(builder->GetObjects().size())
                                 .arg(builder->GetTextureCount())
                                 .arg(FromBytes(builder->GetFileName())));
}

void TMainForm::btn_setPasswordClick() {
    if (!builder) {
        return;
    }
    builder->SetPassword(ToBytes(ui->e_password->text()).GetText());
    // The new password reaches the file with the next save.
    SetLibraryChanged(true);
}

void TMainForm::e_passwordChange() {
    // The library keeps at most kMaxPasswordBytes of password; a longer text (characters beyond
    // ASCII take several bytes) would be cut there and no longer match what is typed.
    QString text = ui->e_password->text();
    if (text.toUtf8().size() <= kMaxPasswordBytes) {
        return;
    }
    while (text.toUtf8().size() > kMaxPasswordBytes) {
        text.chop(1);
    }
    const QSignalBlocker blocker(ui->e_password);
    ui->e_password->setText(text);
}

void TMainForm::btn_write_buildlogClick() {
    const CCharString path = startDirectory + "/buildlog.txt";
    CCharString reason;
    if (!EditorBrin::WriteBuildLogFile(path.GetText(), logLines, &reason)) {
        ShowError(QStringLiteral("Couldn't write %1: %2").arg(FromBytes(path), FromBytes(reason)));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Wrote %1 lines of the build log to %2")
                                 .arg(logLines.size())
                                 .arg(FromBytes(path)));
}

void TMainForm::RefreshTextureList() {
    const QSignalBlocker blocker(ui->lb_textures);
    ui->lb_textures->clear();
    const int32_t count = builder ? builder->GetTextureCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        ui->lb_textures->addItem(QString::number(i));
    }
    ui->l_nbr_textures->setText(QString::number(count));
}

void TMainForm::RefreshObjectLists() {
    if (!builder) {
        return;
    }
    std::vector<AGfxObject*> objects;
    for (const auto& object : builder->GetObjects()) {
        objects.push_back(object.get());
    }
    std::stable_sort(objects.begin(), objects.end(), [](const AGfxObject* a, const AGfxObject* b) {
        return static_cast<uint32_t>(a->GetHandle()) < static_cast<uint32_t>(b->GetHandle());
    });
    std::vector<int32_t> animations;
    std::vector<int32_t> sprites;
    std::vector<int32_t> largeImages;
    for (const AGfxObject* object : objects) {
        const int type = object->GetType();
        if (GfxBrin::IsAnimationType(type)) {
            animations.push_back(object->GetHandle());
        } else if (type == GfxBrin::GFX_LARGEIMAGE) {
            largeImages.push_back(object->GetHandle());
        } else if (GfxBrin::IsSpriteType(type)) {
            sprites.push_back(object->GetHandle());
        }
    }
    FillHandleList(ui->lb_animations, animations);
    FillHandleList(ui->lb_sprites, sprites);
    FillHandleList(ui->lb_large, largeImages);
    ui->l_nbr_animations->setText(QString::number(ui->lb_animations->count()));
    ui->l_nbr_sprites->setText(QString::number(ui->lb_sprites->count()));
    ui->l_nbr_large->setText(QString::number(ui->lb_large->count()));
}

// ---- texture view -------------------------------------------------------------------------

void TMainForm::ShowError(const QString& text) {
    Forms::ShowError(this, text);
}

void TMainForm::lb_texturesClick() {
    const QListWidgetItem* item = SelectedItem(ui->lb_textures);
    if (!builder || item == nullptr) {
        return;
    }
    const int32_t index = item->text().toInt();
    if (builder->GetTexture(index) != nullptr) {
        selectedTexture = index;
        DrawTexture();
    }
}

bool TMainForm::CopyTextureToView(bool alpha) {
    Graphics::CCanvas* texture = builder->GetTexture(selectedTexture);
    const Graphics::EPixelFormat format =
        EditorBrin::TextureFormat(builder->Is32Bit(), libraryKind);
    const int bytes = Graphics::BytesPerPixel(format);
    constexpr int size = CTextureView::kSize;
    if (texture == nullptr || texture->GetBitsPerPixel() != bytes * 8 ||
        texture->GetWidth() < size || texture->GetHeight() < size ||
        texture->GetPitch() < size * bytes) {
        return false;
    }
    const uint8_t* pixels = texture->Lock();
    if (pixels == nullptr) {
        texture->Unlock();
        return false;
    }
    QImage& bitmap = ui->TextureImage->GetBitmap();
    Graphics::SRgba texels[size];
    for (int row = 0; row < size; ++row) {
        Graphics::DecodeRow(format, pixels + static_cast<size_t>(row) * texture->GetPitch(), size,
                            texels);
        auto* target = reinterpret_cast<QRgb*>(bitmap.scanLine(row));
        for (int column = 0; column < size; ++column) {
            const Graphics::SRgba& c = texels[column];
            target[column] = alpha ? qRgb(c.a, c.a, c.a) : qRgb(c.r, c.g, c.b);
        }
    }
    texture->Unlock();
    return true;
}

void TMainForm::DrawTexture() {
    QImage& bitmap = ui->TextureImage->GetBitmap();
    if (selectedTexture == -1) {
        QPainter painter(&bitmap);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(0, 0, CTextureView::kSize - 1, CTextureView::kSize - 1);
    }
    if (builder && selectedTexture != -1) {
        if (!CopyTextureToView(false)) {
            ShowError(QStringLiteral("Couldn't get texture"));
        }
        DrawOutline(bitmap, highlightRect);
    }
    // The outline is drawn once: the next drawing shows the texture without it.
    highlightRect = Basic::CRect();
    ui->TextureImage->update();
}

void TMainForm::DrawAlpha() {
    ui->TextureImage->GetBitmap().fill(Qt::black);
    if (builder && selectedTexture != -1) {
        if (EditorBrin::TextureFormat(builder->Is32Bit(), libraryKind) ==
            Graphics::EPixelFormat::R5G6B5) {
            if (builder->GetTexture(selectedTexture) == nullptr) {
                ShowError(QStringLiteral("Couldn't get texture"));
            } else {
                // The message speaks of the black view: it must be on screen first.
                ui->TextureImage->repaint();
                Forms::ShowMessage(this, {QString(), QStringLiteral("No Alpha for image"),
                                          Forms::EMessageIcon::None, Forms::EMessageButtons::Ok});
            }
        } else if (!CopyTextureToView(true)) {
            ui->TextureImage->GetBitmap().fill(Qt::black);
            ShowError(QStringLiteral("Couldn't get texture"));
        }
    }
    ui->TextureImage->update();
}

void TMainForm::TextureImageMouseDown(Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton) {
        DrawAlpha();
        return;
    }
    if (button != Qt::LeftButton || !builder) {
        return;
    }
    std::vector<int32_t> handles;
    builder->GetHandles(handles);
    const Basic::CPoint point(x, y);
    for (const int32_t handle : handles) {
        AGfxObject* object = builder->FindObject(handle);
        const CImage* image = object != nullptr ? object->GetImage() : nullptr;
        if (image == nullptr || image->GetTextureHandle() != selectedTexture) {
            continue;
        }
        const Basic::CRect rect(image->GetOffsetX(), image->GetOffsetY(),
                                image->GetOffsetX() + image->GetWidth(),
                                image->GetOffsetY() + image->GetHeight());
        if (!rect.Contains(point)) {
            continue;
        }
        const int type = object->GetType();
        if (GfxBrin::IsSpriteType(type)) {
            ui->PageControl->setCurrentWidget(ui->ts_sprites);
            selectedSprite = object;
            ShowSpriteInfo();
        } else if (type == GfxBrin::GFX_LARGEIMAGE) {
            ui->PageControl->setCurrentWidget(ui->ts_large);
            selectedLargeImage = object;
            ShowLargeImagePiece(0);
        } else {
            ui->PageControl->setCurrentWidget(ui->ts_animations);
            selectedAnimation = object;
            ShowAnimationImage(0);
        }
        RefreshObjectLists();
        // The object is chosen in its own list too, as a click there would choose it.
        ChooseInList(GfxBrin::IsSpriteType(type)       ? ui->lb_sprites
                     : type == GfxBrin::GFX_LARGEIMAGE ? ui->lb_large
                                                       : ui->lb_animations,
                     object->GetHandle());
        return;
    }
}

void TMainForm::ChooseInList(QListWidget* list, int32_t handle) {
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (item->data(Qt::UserRole).toInt() == handle) {
            list->setCurrentItem(item);
            list->scrollToItem(item);
            return;
        }
    }
}

// ---- object panels ------------------------------------------------------------------------

const QListWidgetItem* TMainForm::SelectedItem(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

bool TMainForm::SelectedHandle(const QListWidget* list, int32_t& handle) const {
    const QListWidgetItem* item = SelectedItem(list);
    if (item == nullptr) {
        return false;
    }
    handle = item->data(Qt::UserRole).toInt();
    return true;
}

void TMainForm::lb_spritesClick() {
    ui->PageControl->setCurrentWidget(ui->ts_sprites);
    int32_t handle = -1;
    if (builder && SelectedHandle(ui->lb_sprites, handle)) {
        selectedSprite = builder->FindObject(handle);
    }
    ShowSpriteInfo();
}

void TMainForm::lb_animationsClick() {
    ui->PageControl->setCurrentWidget(ui->ts_animations);
    const QSignalBlocker blocker(ui->lb_a_frames);
    ui->lb_a_frames->clear();
    int32_t handle = -1;
    if (builder && SelectedHandle(ui->lb_animations, handle)) {
        selectedAnimation = builder->FindObject(handle);
        if (selectedAnimation != nullptr &&
            GfxBrin::IsAnimationType(selectedAnimation->GetType())) {
            for (int32_t i = 0; i < selectedAnimation->GetImageCount(); ++i) {
                ui->lb_a_frames->addItem(QString::number(i));
            }
        }
    }
    ShowAnimationImage(0);
}

void TMainForm::lb_largeClick() {
    ui->PageControl->setCurrentWidget(ui->ts_large);
    const QSignalBlocker blocker(ui->lb_li_pieces);
    ui->lb_li_pieces->clear();
    int32_t handle = -1;
    if (builder && SelectedHandle(ui->lb_large, handle)) {
        selectedLargeImage = builder->FindObject(handle);
        if (selectedLargeImage != nullptr &&
            selectedLargeImage->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            for (int32_t i = 0; i < selectedLargeImage->GetImageCount(); ++i) {
                ui->lb_li_pieces->addItem(QString::number(i));
            }
        }
    }
    ShowLargeImagePiece(0);
}

void TMainForm::lb_a_framesClick() {
    const QListWidgetItem* item = SelectedItem(ui->lb_a_frames);
    if (item == nullptr) {
        ClearAnimationInfo();
        return;
    }
    ShowAnimationImage(item->text().toInt());
}

void TMainForm::lb_li_piecesClick() {
    const QListWidgetItem* item = SelectedItem(ui->lb_li_pieces);
    if (item == nullptr) {
        ClearLargeImageInfo();
        return;
    }
    ShowLargeImagePiece(item->text().toInt());
}

void TMainForm::ShowImageInfo(const SPanelLabels& panel, const CImage& image,
                              const AGfxObject& object) {
    panel.originX->setText(QString::number(image.GetOriginX()));
    panel.originY->setText(QString::number(image.GetOriginY()));
    panel.width->setText(QString::number(image.GetWidth()));
    panel.height->setText(QString::number(image.GetHeight()));
    panel.textureHandle->setText(Unsigned(image.GetTextureHandle()));
    panel.offsetX->setText(QString::number(image.GetOffsetX()));
    panel.offsetY->setText(QString::number(image.GetOffsetY()));
    panel.gfxHandle->setText(Unsigned(object.GetHandle()));
    highlightRect =
        Basic::CRect(image.GetOffsetX(), image.GetOffsetY(), image.GetOffsetX() + image.GetWidth(),
                     image.GetOffsetY() + image.GetHeight());
}

void TMainForm::ShowSpriteInfo() {
    const CImage* image = selectedSprite != nullptr ? selectedSprite->GetImage() : nullptr;
    if (!builder || image == nullptr) {
        ClearSpriteInfo();
        return;
    }
    ShowImageInfo(spritePanel, *image, *selectedSprite);
    const int32_t textureHandle = image->GetTextureHandle();
    if (static_cast<uint32_t>(textureHandle) < static_cast<uint32_t>(builder->GetTextureCount())) {
        selectedTexture = textureHandle;
        DrawTexture();
    } else {
        Forms::ShowMessage(nullptr, {QStringLiteral("!"), Unsigned(textureHandle),
                                     Forms::EMessageIcon::Error, Forms::EMessageButtons::Ok});
    }
    RefreshTextureList();
}

void TMainForm::ShowAnimationImage(int32_t k) {
    const CImage* image = nullptr;
    if (builder && selectedAnimation != nullptr &&
        GfxBrin::IsAnimationType(selectedAnimation->GetType())) {
        image = selectedAnimation->GetImageAt(k);
    }
    if (image == nullptr) {
        ClearAnimationInfo();
        return;
    }
    ShowImageInfo(animationPanel, *image, *selectedAnimation);
    // An unplaced image (-1) gives the empty view; other indexes are checked by DrawTexture.
    selectedTexture = image->GetTextureHandle();
    DrawTexture();
    RefreshTextureList();
}

void TMainForm::ShowLargeImagePiece(int32_t k) {
    const CImage* image = nullptr;
    if (builder && selectedLargeImage != nullptr &&
        selectedLargeImage->GetType() == GfxBrin::GFX_LARGEIMAGE) {
        image = selectedLargeImage->GetImageAt(k);
    }
    if (image == nullptr) {
        ClearLargeImageInfo();
        return;
    }
    ShowImageInfo(largeImagePanel, *image, *selectedLargeImage);
    selectedTexture = image->GetTextureHandle();
    DrawTexture();
    RefreshTextureList();
}

void TMainForm::ClearPanel(const SPanelLabels& panel) {
    for (QLabel* label : {panel.originX, panel.originY, panel.height, panel.width,
                          panel.textureHandle, panel.offsetY, panel.offsetX, panel.gfxHandle}) {
        label->setText(QStringLiteral("-"));
    }
}

void TMainForm::ClearSpriteInfo() {
    ClearPanel(spritePanel);
}

void TMainForm::ClearAnimationInfo() {
    ClearPanel(animationPanel);
}

void TMainForm::ClearLargeImageInfo() {
    ClearPanel(largeImagePanel);
}

void TMainForm::OpenEditor(AGfxObject* object) {
    if (object == nullptr || editForm == nullptr || !builder ||
        libraryKind == ELibraryKind::LargeImage) {
        return;
    }
    editForm->SetupForObject(builder.get(), object, libraryKind);
    // "Save / Close" accepts the editor; it has then written into the object.
    if (editForm->exec() == QDialog::Accepted) {
        SetLibraryChanged(true);
    }
}

void TMainForm::btn_s_editClick() {
    OpenEditor(selectedSprite);
}

void TMainForm::btn_a_editClick() {
    OpenEditor(selectedAnimation);
}

void TMainForm::lb_spritesDblClick() {
    btn_s_editClick();
}

void TMainForm::lb_animationsDblClick() {
    btn_a_editClick();
}

void TMainForm::animpopup_editClick() {
    btn_a_editClick();
}

void TMainForm::animpopup_pasteframesClick() {
    if (selectedAnimation == nullptr || editForm == nullptr) {
        return;
    }
    editForm->PasteSetupInto(selectedAnimation);
    if (GfxBrin::IsAnimationType(selectedAnimation->GetType())) {
        SetLibraryChanged(true);
    }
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

// ---- remembering and drops ----------------------------------------------------------------

void TMainForm::SetLibraryChanged(bool changed) {
    libraryChanged = changed;
    UpdateWindowTitle();
}

void TMainForm::UpdateWindowTitle() {
    if (!builder) {
        setWindowTitle(baseTitle);
        return;
    }
    const QString name = QFileInfo(FromBytes(builder->GetFileName())).fileName();
    setWindowTitle(name + (libraryChanged ? QStringLiteral("*") : QString()) +
                   QStringLiteral(" - ") + baseTitle);
}

void TMainForm::ClearPanels() {
    ClearSpriteInfo();
    ClearAnimationInfo();
    ClearLargeImageInfo();
    const QSignalBlocker blockFrames(ui->lb_a_frames);
    const QSignalBlocker blockPieces(ui->lb_li_pieces);
    ui->lb_a_frames->clear();
    ui->lb_li_pieces->clear();
}

void TMainForm::RememberLibrary(const QString& path) {
    QSettings settings;
    if (const std::optional<ELibraryKind> kind = LibraryKindOfPath(path)) {
        settings.setValue(LastLibraryKey(*kind), path);
    }
    QStringList recent = settings.value(kRecentLibrariesKey).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kMaxRecentLibraries) {
        recent.removeLast();
    }
    settings.setValue(kRecentLibrariesKey, recent);
    FillRecentLibraries();
}

void TMainForm::FillRecentLibraries() {
    QMenu* menu = ui->mi_file_recent;
    // Later, not now: this may run from the very action that opened a recent library.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    const QStringList recent = QSettings().value(kRecentLibrariesKey).toStringList();
    for (const QString& path : recent) {
        QAction* action = menu->addAction(path);
        connect(action, &QAction::triggered, this, [this, path] {
            // A library gone since is not quietly made anew under its old name.
            if (!QFileInfo::exists(path)) {
                ShowError(QStringLiteral("%1 no longer exists.").arg(path));
                QSettings settings;
                QStringList kept = settings.value(kRecentLibrariesKey).toStringList();
                kept.removeAll(path);
                settings.setValue(kRecentLibrariesKey, kept);
                FillRecentLibraries();
                return;
            }
            OpenLibraryFile(path);
        });
    }
    menu->setEnabled(!recent.isEmpty());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).isDir() || LibraryKindOfPath(path)) {
        event->acceptProposedAction();
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).isDir()) {
        // As if chosen in the directory list.
        const QModelIndex index = directoryModel->index(QFileInfo(path).absoluteFilePath());
        ui->DirectoryListBox->setCurrentIndex(index);
        ui->DirectoryListBox->scrollTo(index);
    } else {
        OpenLibraryFile(path);
    }
    event->acceptProposedAction();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        return QMainWindow::eventFilter(watched, event);
    }
    for (SChoiceList& choice : choiceLists) {
        if (watched != choice.list->viewport()) {
            continue;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            // Only the left button chooses; a right click over the animation list opens its
            // popup menu and leaves the selection as it was.
            if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton &&
                choice.list == ui->lb_animations && choice.list->isEnabled()) {
                AnimPopupMenu->popup(mouse->globalPosition().toPoint());
            }
            return true;
        }
        if (type == QEvent::MouseButtonPress) {
            const QListWidgetItem* item = choice.list->itemAt(mouse->position().toPoint());
            choice.pressedOnSelected = item != nullptr && item->isSelected();
        }
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
