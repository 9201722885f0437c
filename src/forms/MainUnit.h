#pragma once

#include "basic/CCharString.h"
#include "basic/CRect.h"
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CConfiguration.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryKind.h"

#include "LibraryUndo.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TMainForm;
}
namespace EditorBrin {
class CLibraryTransaction;
}
namespace GfxBrin {
class AGfxObject;
}

class QFileSystemModel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QUndoStack;
class CDiskChangeBar;
class CLibraryFileWatcher;
class CSourceWatcher;
class TEditForm;
class TNewLibForm;
class TCompareForm;
class TFrameInfoForm;

/// The main window: the one open library, its textures and objects, the texture build on a
/// chosen directory, and the library commands. It is the build's progress display and log.
class TMainForm : public QMainWindow,
                  public EditorBrin::AProgressSink,
                  public EditorBrin::ABuildLog,
                  public Forms::AUndoHost {
    Q_OBJECT

public:
    /// Shows a file dialog with filter ("Name (*.ext)"), starting at startPath (a file or
    /// nothing), and returns the chosen path, or an empty text when the user cancelled.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& filter, const QString& startPath)>;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The editor opened from the object panels (not owned; may stay unset).
    void SetEditForm(TEditForm* form) { editForm = form; }
    /// The dialog of "New Library" (not owned; may stay unset).
    void SetNewLibForm(TNewLibForm* form) { newLibForm = form; }
    /// Replaces the file-open dialog of "Open Library".
    void SetFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }
    /// Replaces the file-save dialog of "Save Library As...".
    void SetSaveChooser(FileChooser chooser) { saveChooser = std::move(chooser); }
    /// Replaces the file-save dialog of "Export Edits..." ("Import Edits..." uses the
    /// file-open dialog of SetFileChooser).
    void SetEditsSaveChooser(FileChooser chooser) { editsSaveChooser = std::move(chooser); }

    EditorBrin::CGfxBuilder* GetLibrary() const { return builder.get(); }
    EditorBrin::ELibraryKind GetLibraryKind() const { return libraryKind; }
    bool IsLibraryChanged() const { return libraryChanged; }
    int32_t GetSelectedTexture() const { return selectedTexture; }
    GfxBrin::AGfxObject* GetSelectedSprite() const { return selectedSprite; }
    GfxBrin::AGfxObject* GetSelectedAnimation() const { return selectedAnimation; }
    GfxBrin::AGfxObject* GetSelectedLargeImage() const { return selectedLargeImage; }
    const Basic::CCharString& GetOutputPath() const { return outputPath; }
    EditorBrin::EImageKind GetInterfaceImageKind() const { return interfaceImageKind; }
    bool GetInterfaceAnalyse() const { return interfaceAnalyse; }
    /// The password given to libraries of format version 1 when they are opened.
    const Basic::CCharString& GetDefaultPackagePassword() const { return defaultPackagePassword; }
    /// The directory chosen in the directory list.
    const QString& GetSelectedDirectory() const { return selectedDirectory; }

    // ---- undo and changes on disk
    /// The steps of the open library; its clean state is the saved file.
    QUndoStack* GetUndoStack() const { return undoStack; }
    /// The texture bytes the steps of builds may keep (512 MiB unless set).
    void SetUndoBudget(int64_t bytes) { undoBudget = bytes; }
    CLibraryFileWatcher* GetLibraryWatcher() const { return libraryWatcher; }
    /// Reads the open library's file again with the library's password and chooses again
    /// the object, frame and texture that were chosen; false when there is no library.
    bool ReloadLibrary();
    /// Removes the object chosen on the shown page (Edit > Remove Object, Delete on its
    /// list), as a step; false when none is chosen.
    bool RemoveSelectedObject();
    EditorBrin::CGfxBuilder* UndoLibrary() override { return builder.get(); }
    void BeforeUndoStep() override;
    void AfterUndoStep(bool objectsReplaced) override;
    // ---- end of undo and changes on disk

    // The progress display of builds and saves.
    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void Step() override;
    void ShowStage(const char* text) override;

    // The build log.
    void Clear() override;
    void AppendLine(const Basic::CCharString& line) override;
    /// Keeps every finding for the findings list; a printed one is also a line of the log.
    void AddFinding(const EditorBrin::SBuildFinding& finding) override;

    /// Reads "zentab_config.txt" of the start directory.
    void ReadConfiguration();
    void DisableLibraryControls();
    void EnableLibraryControls();
    /// Runs the build on directory into the open library and refreshes the lists; nothing
    /// when the user declined it after the gathering and nothing changed.
    std::optional<EditorBrin::SBuildSummary> GenerateTextures(const Basic::CCharString& directory);
    /// Creates and loads the library fileName in the output path.
    void OpenLibrary(const Basic::CCharString& fileName, bool use32Bit);
    /// Writes the open library; false when it was not written.
    bool SaveAll();
    /// Writes the open library to path (the kind's extension is added when it has none) and
    /// makes that its file; false when it was not written and nothing changed.
    bool SaveLibraryAs(const QString& path);
    /// Opens the library file at path as the kind its extension names (command line, drops,
    /// recent libraries); false when it is no library file or the user kept the open one.
    bool OpenLibraryFile(const QString& path);
    void RefreshTextureList();
    void RefreshObjectLists();

    void DrawTexture();
    void DrawAlpha();
    void ShowError(const QString& text);
    /// File > Compare with Saved (saved) or Compare with Library...: the open library against
    /// a file, in the compare window (MainCompare.cpp).
    void ConnectCompareCommands();
    void CompareWith(bool saved);

    void ShowSpriteInfo();
    void ShowAnimationImage(int32_t k);
    void ShowLargeImagePiece(int32_t k);
    void ClearSpriteInfo();
    void ClearAnimationInfo();
    void ClearLargeImageInfo();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /// Takes the lock of the transaction's library file without waiting; false (with a
    /// message) while another program writes it.
    bool LockForSaving(EditorBrin::CLibraryTransaction& transaction);
    /// The eight value labels of one object panel.
    struct SPanelLabels {
        QLabel* originX;
        QLabel* originY;
        QLabel* width;
        QLabel* height;
        QLabel* textureHandle;
        QLabel* offsetX;
        QLabel* offsetY;
        QLabel* gfxHandle;
    };
    /// A list whose "choose" handler runs on selection changes and on clicks of the item
    /// that is already selected.
    struct SChoiceList {
        QListWidget* list;
        void (TMainForm::*handler)();
        bool pressedOnSelected;
    };

    // The window itself: its size on any screen, Quit and the Help menu.
    /// Puts the main window's controls into a scroll area, so that the window can be made
    /// smaller than they need (a small screen, a large scale factor).
    void MakeContentScrollable();
    /// Shrinks the window to the available area of its screen and, when restored says its
    /// place came from the last run, moves it into that area.
    void ClampToScreen(bool restored);
    /// File > Quit and the Help menu.
    void AddWindowMenus();
    void mi_help_framesClick();
    void mi_help_aboutClick();

    // The constructor's parts.
    /// The value labels of the object panels and the look of the object lists.
    void SetUpObjectPanels();
    /// The popup menu of the animation list.
    void CreateAnimPopupMenu();
    /// The file dialogs, until a test replaces them.
    void SetUpFileChoosers();
    /// The model of the directory list.
    void SetUpDirectoryModel();
    /// The start directory, the configuration, and what the last run left.
    void RestoreLastRun();
    /// Shows the chosen directory in the directory list and follows the user's choices.
    void ConnectDirectoryList();
    /// The File menu, Generate Textures, the password and the build log.
    void ConnectLibraryCommands();
    /// The texture view, the edit buttons and the animation popup menu.
    void ConnectObjectPanels();
    /// The lists whose items are chosen by selection and by a click of the selected one.
    void ConnectChoiceLists();
    /// The findings list and the watch of the source directory.
    void ConnectFindingsAndWatch();
    /// The Edit menu, the undo stack, the watch of the library file and its bar.
    void SetUpUndoAndDiskWatch();
    /// A new library in the window: no steps, the file watched.
    void ResetUndo();
    /// Pushes a step of changed values; nothing when none changed. False when nothing did.
    bool PushValuesStep(const QString& name, std::vector<Forms::SObjectValues> before,
                        std::vector<Forms::SObjectValues> after);
    /// The texture bytes kept by the steps on the stack, with those of extra.
    int64_t UndoTextureBytes(const Forms::CLibraryState* extra = nullptr) const;
    /// Before a build: the library as it is, or null when the step would exceed the budget.
    std::shared_ptr<const Forms::CLibraryState> CaptureBeforeBuild();
    /// After a build that changed the library: its step, or the stack cleared with a word in
    /// the status line when it would exceed the budget.
    void PushBuildStep(std::shared_ptr<const Forms::CLibraryState> before);
    void LibraryChangedOnDisk(const QString& path);
    /// The library was written to its file: the stack's state there is clean; newFile: the
    /// file is another one now, and the watch follows it.
    void MarkSaved(bool newFile);

    void DirectoryListBoxChange();
    /// The user chose path (list, path field, drop): it becomes the source directory of
    /// builds and of the watch. Nothing else changes the chosen directory.
    void ChooseDirectory(const QString& path);
    /// Makes path current in the directory list, in view, and chooses it.
    void ChooseDirectoryInList(const QString& path);
    /// The path field above the directory list, with completion.
    void SetUpDirectoryField();
    /// Enter in the path field chooses the directory typed there.
    void e_directoryEnter();
    /// Tells when the chosen directory was deleted; it stays chosen.
    void ChosenDirectoryRemoved();
    void btn_generate_texturesClick();
    void mi_file_new_interfaceClick();
    void mi_file_new_largeClick();
    void mi_file_open_interfaceClick();
    void mi_file_open_largeClick();
    void mi_file_saveallClick();
    void mi_file_saveasClick();
    void mi_file_exporteditsClick();
    void mi_file_importeditsClick();
    void btn_setPasswordClick();
    void e_passwordChange();
    void btn_write_buildlogClick();
    void lb_texturesClick();
    void TextureImageMouseDown(Qt::MouseButton button, int x, int y);
    void lb_spritesClick();
    void lb_animationsClick();
    void lb_largeClick();
    void lb_a_framesClick();
    void lb_li_piecesClick();
    void btn_s_editClick();
    void btn_a_editClick();
    void lb_spritesDblClick();
    void lb_animationsDblClick();
    void animpopup_editClick();
    void animpopup_pasteframesClick();

    // ---- findings and watching the source directory
    /// What was chosen in the object panels, by handle, so that it can be chosen again in a
    /// rebuilt library.
    struct SSelection {
        std::optional<int32_t> sprite;
        std::optional<int32_t> animation;
        std::optional<int32_t> largeImage;
        int frameRow = -1;
        int pieceRow = -1;
        int32_t texture = -1;
        QWidget* page = nullptr;
    };
    /// Generate Textures on the chosen directory; a watched build keeps the selection.
    void BuildSelectedDirectory(bool keepSelection);
    SSelection CurrentSelection() const;
    /// Chooses again what selection names and the rebuilt library still holds.
    void RestoreSelection(const SSelection& selection);
    /// RestoreSelection, and then the texture that was shown, when the library has it.
    void RestoreSelectionAndTexture(const SSelection& selection);
    void mi_file_watchToggled(bool on);
    /// The sources changed and settled: rebuild, unless something holds the window.
    void SourcesSettled();
    void lv_findingsDblClick(const EditorBrin::SBuildFinding& finding);
    // ---- end of findings and watching

    /// Sizes the stage label to its text and centres it on the window.
    void CentreProgressInfo();
    /// Shows the log lines appended since the last flush.
    void FlushLog();
    /// Makes lines the whole build log, shown.
    void ShowLogLines(const std::vector<Basic::CCharString>& lines);
    /// Empties the build log, the findings list and the status line (New, Open).
    void ClearBuildView();
    /// Moves the progress bar by the steps not shown yet.
    void ShowSteps();
    void NewLibrary(EditorBrin::ELibraryKind kind);
    void OpenLibraryOfKind(EditorBrin::ELibraryKind kind);
    /// New and Open start clean: log, findings and status line emptied, and the password
    /// field cleared unless it was typed into for this open.
    void StartOpening();
    /// Replaces the open library by the one at path and shows it; tells the user when the
    /// file could not be read. password: the library's own, for a reload, which keeps the
    /// build view; else the one typed in the password field is used.
    void LoadLibrary(const Basic::CCharString& path, bool use32Bit,
                     const Basic::CCharString* password = nullptr);
    /// Asks whether to save a changed library; false when the command must not go on.
    bool AskToSaveChanges();
    /// Sets libraryChanged and shows it in the window title.
    void SetLibraryChanged(bool changed);
    void UpdateWindowTitle();
    /// Asks before a build from files that would leave most objects without images, or
    /// that found no source at all; false when the user declines.
    bool ConfirmSources(const Basic::CCharString& directory,
                        const std::vector<Basic::CCharString>& files);
    /// Generate Textures (button and menu) is offered only while no build runs.
    void SetBuildRunning(bool running);
    /// Empties every panel and small list that showed an object of the previous state.
    void ClearPanels();
    /// Selects the item of handle in list, as a click on it would.
    void ChooseInList(QListWidget* list, int32_t handle);
    /// Scrolls the directory list back to the chosen directory when rows above it came in
    /// (changed: their parent), until the user scrolls or chooses.
    void KeepSelectedDirectoryInView(const QModelIndex& changed);
    /// Keeps path as the last library of its kind and at the top of the recent libraries.
    void RememberLibrary(const QString& path);
    void FillRecentLibraries();
    /// Takes path off the recent libraries (gone, or it did not open).
    void ForgetLibrary(const QString& path);
    /// Says in the status line what the last save wrote and where.
    void ShowSaved();
    void OpenEditor(GfxBrin::AGfxObject* object);
    /// Copies the selected texture into the view; false when the library has no usable
    /// texture at selectedTexture.
    bool CopyTextureToView(bool alpha);
    void ShowImageInfo(const SPanelLabels& panel, const GfxBrin::CImage& image,
                       const GfxBrin::AGfxObject& object);
    void ClearPanel(const SPanelLabels& panel);
    static const QListWidgetItem* SelectedItem(const QListWidget* list);
    /// The handle of the selected item of list, or false when none is selected.
    bool SelectedHandle(const QListWidget* list, int32_t& handle) const;

    std::unique_ptr<Ui::TMainForm> ui;

    std::unique_ptr<EditorBrin::CGfxBuilder> builder;
    TCompareForm* compareForm = nullptr; ///< made on first use; a child of the window
    int32_t selectedTexture = -1;
    Basic::CRect highlightRect;
    GfxBrin::AGfxObject* selectedSprite = nullptr;
    GfxBrin::AGfxObject* selectedAnimation = nullptr;
    GfxBrin::AGfxObject* selectedLargeImage = nullptr;
    EditorBrin::ELibraryKind libraryKind = EditorBrin::ELibraryKind::Interface;
    bool libraryChanged = false;
    bool buildRunning = false;
    /// The directory list keeps the start directory in view while the model fills it.
    bool directoryScrollPending = true;
    /// The directory model is taking rows away or sorting them; the list's current row
    /// moves by itself, and that is no choice.
    bool directoryModelMoving = false;
    /// The last input of the directory list was a key: the row it moves to is scrolled to.
    bool directoryKeyMoving = false;
    /// The status line has told that the chosen directory was deleted.
    bool chosenDirectoryGoneReported = false;
    QString baseTitle;
    Basic::CCharString outputPath;
    Basic::CCharString startDirectory;
    EditorBrin::EImageKind interfaceImageKind = EditorBrin::EImageKind::Tga;
    bool interfaceAnalyse = false;
    EditorBrin::EImageKind largeImageKind = EditorBrin::EImageKind::Tga;
    /// The configuration's output choices (quantize, packer, aliases), given to every build.
    EditorBrin::SConfiguration configuredChoices;
    Basic::CCharString defaultPackagePassword = EditorBrin::kDefaultPackagePassword;

    /// How the open library's file was read; a library read as empty from a file that
    /// exists is never saved over that file.
    EditorBrin::ELoadStatus loadStatus = EditorBrin::ELoadStatus::NewFile;
    /// The lines of the build log, byte for byte as the build wrote them; the control
    /// starts with one empty line.
    std::vector<Basic::CCharString> logLines{Basic::CCharString()};
    /// The findings of the last build, printed or not, in the order they came.
    std::vector<EditorBrin::SBuildFinding> findings;
    CSourceWatcher* sourceWatcher = nullptr;
    /// While a build runs, the log and the progress bar are shown in batches: at each
    /// stage and a few times a second.
    bool batchingView = false;
    /// Lines appended but not yet shown.
    QStringList pendingLogLines;
    QElapsedTimer logFlushClock;
    /// Steps taken but not yet shown on the bar.
    int unshownSteps = 0;
    QElapsedTimer progressClock;
    QString selectedDirectory;

    SPanelLabels spritePanel{};
    SPanelLabels animationPanel{};
    SPanelLabels largeImagePanel{};
    std::vector<SChoiceList> choiceLists;
    QFileSystemModel* directoryModel = nullptr;
    QMenu* AnimPopupMenu = nullptr;
    QAction* animpopup_pasteframes = nullptr;
    QAction* animpopup_edit = nullptr;
    TEditForm* editForm = nullptr;
    /// The password field was typed into since the last open: its text is for the next.
    bool passwordTypedForNextOpen = false;
    /// The window has been on screen: its frame is known from then on.
    bool shownOnce = false;
    /// The help text of the frame list, made when first asked for.
    TFrameInfoForm* frameInfoForm = nullptr;
    TNewLibForm* newLibForm = nullptr;
    FileChooser fileChooser;
    FileChooser saveChooser;
    FileChooser editsSaveChooser;

    QUndoStack* undoStack = nullptr;
    int64_t undoBudget = int64_t{512} << 20;
    /// What was chosen before an undo step, chosen again after it.
    SSelection undoSelection;
    CLibraryFileWatcher* libraryWatcher = nullptr;
    CDiskChangeBar* diskChangeBar = nullptr;
    QAction* mi_file_reloadchanged = nullptr;
    QLabel* pointerPixel = nullptr;
};
