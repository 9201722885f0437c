/*
 * Builds the undo stack, the Edit menu and the watch on the library's file, and runs the steps and
 * reloads that depend on them. Edits of values go on the stack as values; builds and removals go
 * on as whole library states, with those of builds held to undoBudget. A build is framed by
 * CaptureBeforeBuild and PushBuildStep, while BeforeUndoStep and AfterUndoStep frame a change of
 * the objects so that the selection survives it. The clean state of the stack drives the changed
 * mark in the title, which in turn decides whether a change on disk is reloaded at once or offered
 * in the bar.
 */
#include "MainUnit.h"
#include "MainUnitHelpers.h"

#include "CDiskChangeBar.h"
#include "CLibraryFileWatcher.h"
#include "EditUnit.h"

#include "editor/CGfxBuilder.h"
#include "graphics/CCanvas.h"

#include "ui_MainUnit.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <set>

using Basic::CCharString;
using namespace MainUnitHelpers;

namespace {

const QString kReloadChangedKey = QStringLiteral("reloadChangedLibraries");

// Needs a texture at every index below the count, since the pointer is used untested.
int64_t TextureBytesOf(const EditorBrin::CGfxBuilder& library) {
    int64_t bytes = 0;
    for (int32_t i = 0; i < library.GetTextureCount(); ++i) {
        bytes += library.GetTexture(i)->GetSize();
    }
    return bytes;
}

QString Megabytes(int64_t bytes) {
    // Rounded up to whole units of 1048576 bytes: 0 gives 0, 1 byte gives 1 and 1048577 bytes give
    // 2.
    return QString::number((bytes + (int64_t{1} << 20) - 1) >> 20);
}

} // namespace

// Must run after the widgets of ui exist and before the other methods here, which use the stack,
// the watcher and the bar without testing them.
void TMainForm::SetUpUndoAndDiskWatch() {
    undoStack = new QUndoStack(this);
    undoStack->setObjectName(QStringLiteral("UndoStack"));
    // The '*' of the title follows the stack: back at the saved state, it goes.
    connect(undoStack, &QUndoStack::cleanChanged, this,
            [this](bool clean) { SetLibraryChanged(!clean); });

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName(QStringLiteral("mi_edit"));
    auto* undo = new QAction(QStringLiteral("&Undo"), this);
    undo->setObjectName(QStringLiteral("mi_edit_undo"));
    undo->setShortcuts(QKeySequence::Undo);
    auto* redo = new QAction(QStringLiteral("&Redo"), this);
    redo->setObjectName(QStringLiteral("mi_edit_redo"));
    // Both common redo keys are set by hand, so they work alike whatever the platform's standard
    // is.
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The menu names the step each would take.
    const auto follow = [this, undo, redo] {
        // The texts are empty when there is no step to take, and the plain menu words then stand
        // alone.
        const QString undoText = undoStack->undoText();
        const QString redoText = undoStack->redoText();
        undo->setText(undoText.isEmpty() ? QStringLiteral("&Undo")
                                         : QStringLiteral("&Undo ") + undoText);
        redo->setText(redoText.isEmpty() ? QStringLiteral("&Redo")
                                         : QStringLiteral("&Redo ") + redoText);
        undo->setEnabled(undoStack->canUndo());
        redo->setEnabled(undoStack->canRedo());
    };
    connect(undoStack, &QUndoStack::indexChanged, this, follow);
    connect(undoStack, &QUndoStack::canUndoChanged, this, follow);
    connect(undoStack, &QUndoStack::canRedoChanged, this, follow);
    // The signals report later changes only; this call sets the texts and the disabled state for
    // the empty stack.
    follow();
    // Keys pressed while a build held the window arrive after it: they must not take back
    // the build they waited for.
    connect(undo, &QAction::triggered, this, [this] {
        if (!buildRunning) {
            undoStack->undo();
        }
    });
    connect(redo, &QAction::triggered, this, [this] {
        if (!buildRunning) {
            undoStack->redo();
        }
    });
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction* remove = edit->addAction(QStringLiteral("Remove Object"));
    remove->setObjectName(QStringLiteral("mi_edit_removeobject"));
    connect(remove, &QAction::triggered, this, [this] { RemoveSelectedObject(); });
    // Delete only on the object lists: elsewhere it edits text.
    for (QListWidget* list : {ui->lb_sprites, ui->lb_animations, ui->lb_large}) {
        // Qt::WidgetShortcut limits the key to the list that has the focus. With the default
        // context it would fire for the whole window, and the three shortcuts would also be
        // ambiguous.
        auto* key = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(key, &QShortcut::activated, this, [this] { RemoveSelectedObject(); });
    }
    // The keys work wherever the focus is in the window, with the menu closed.
    addAction(undo);
    addAction(redo);
    // Edit comes right after File.
    const QList<QAction*> menus = ui->MainMenu->actions();
    const int file = static_cast<int>(menus.indexOf(ui->mi_file->menuAction()));
    // The new menu is inserted before the one that follows File. If File is last or not found, it
    // goes to the end.
    if (file >= 0 && file + 1 < menus.size()) {
        ui->MainMenu->insertMenu(menus[file + 1], edit);
    } else {
        ui->MainMenu->addMenu(edit);
    }

    libraryWatcher = new CLibraryFileWatcher(this);
    libraryWatcher->setObjectName(QStringLiteral("LibraryFileWatcher"));
    connect(libraryWatcher, &CLibraryFileWatcher::ChangedOnDisk, this,
            &TMainForm::LibraryChangedOnDisk);
    diskChangeBar = new CDiskChangeBar(ui->centralwidget);
    if (auto* layout = qobject_cast<QVBoxLayout*>(ui->centralwidget->layout())) {
        // Index 0 puts the bar above everything else in the central widget.
        layout->insertWidget(0, diskChangeBar);
    }
    connect(diskChangeBar, &CDiskChangeBar::ReloadChosen, this, [this] { ReloadLibrary(); });
    connect(diskChangeBar, &CDiskChangeBar::KeepMineChosen, this, [this] {
        statusBar()->showMessage(QStringLiteral("Kept the library shown here; a save asks "
                                                "before it replaces the file on disk."));
    });

    mi_file_reloadchanged = new QAction(QStringLiteral("Reload Libraries Changed on Disk"), this);
    mi_file_reloadchanged->setObjectName(QStringLiteral("mi_file_reloadchanged"));
    mi_file_reloadchanged->setCheckable(true);
    // Set before toggled is connected, so reading the setting does not write it back. Without a
    // stored value the reload is on.
    mi_file_reloadchanged->setChecked(QSettings().value(kReloadChangedKey, true).toBool());
    connect(mi_file_reloadchanged, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(kReloadChangedKey, on); });
    // Beside the other watch, after it.
    const QList<QAction*> fileActions = ui->mi_file->actions();
    const auto watch = fileActions.indexOf(ui->mi_file_watch);
    if (watch >= 0 && watch + 1 < fileActions.size()) {
        ui->mi_file->insertAction(fileActions[watch + 1], mi_file_reloadchanged);
    } else {
        ui->mi_file->addAction(mi_file_reloadchanged);
    }

    // The pixel under the pointer, beside the messages rather than over them.
    pointerPixel = new QLabel(this);
    pointerPixel->setObjectName(QStringLiteral("l_pointer_pixel"));
    statusBar()->addPermanentWidget(pointerPixel);
    connect(ui->TextureImage, &CZoomView::PointerMoved, this, [this](QPoint texel) {
        pointerPixel->setText(QStringLiteral("Texel %1, %2").arg(texel.x()).arg(texel.y()));
    });
    connect(ui->TextureImage, &CZoomView::PointerLeft, pointerPixel, &QLabel::clear);
}

// Called when another library, or none, takes the place of the current one: the old steps would
// act on objects that are no longer there. Clearing also makes the stack clean, which removes the
// '*' if it was shown.
void TMainForm::ResetUndo() {
    undoStack->clear();
    diskChangeBar->hide();
    // An empty path stands for no library. The stamp is asked of the builder at each call rather
    // than stored, and the builder is tested again because it may be gone by then.
    libraryWatcher->Watch(builder ? FromBytes(builder->GetFileName()) : QString(), [this] {
        return builder ? builder->GetFileStamp() : Basic::SFileStamp{};
    });
}

// The present position of the stack becomes the saved one. Saved after three steps, an undo to the
// second brings the '*' back and a redo to the third removes it. With newFile the watch moves to
// the new path, which needs a builder.
void TMainForm::MarkSaved(bool newFile) {
    undoStack->setClean();
    diskChangeBar->hide();
    if (newFile) {
        // The steps stay: they lead to and from this file's content as well.
        libraryWatcher->Watch(FromBytes(builder->GetFileName()), [this] {
            return builder ? builder->GetFileStamp() : Basic::SFileStamp{};
        });
    }
}

bool TMainForm::PushValuesStep(const QString& name, std::vector<Forms::SObjectValues> before,
                               std::vector<Forms::SObjectValues> after) {
    // Both lists are reduced together before the test, so an edit that changed nothing adds no
    // step and returns false.
    Forms::KeepChanged(before, after);
    if (after.empty()) {
        return false;
    }
    // QUndoStack::push runs the command's redo at once and discards any undone steps above the
    // current position.
    undoStack->push(new Forms::CValuesCommand(name, *this, std::move(before), std::move(after)));
    return true;
}

// Adds up the textures held by the states on the stack, and by extra if given, as though extra
// were already there. Two builds from A to B and from B to C hold three states, not four.
int64_t TMainForm::UndoTextureBytes(const Forms::CLibraryState* extra) const {
    // Consecutive builds share a state: each is counted once.
    std::set<const Forms::CLibraryState*> states;
    if (extra != nullptr) {
        states.insert(extra);
    }
    // The count covers undone steps too, as they keep their states until a new step is pushed.
    for (int i = 0; i < undoStack->count(); ++i) {
        if (const auto* step = dynamic_cast<const Forms::CStateCommand*>(undoStack->command(i))) {
            states.insert(step->Before().get());
            states.insert(step->After().get());
        }
    }
    int64_t bytes = 0;
    for (const Forms::CLibraryState* state : states) {
        bytes += state->TextureBytes();
    }
    return bytes;
}

// Returns the state to hand to PushBuildStep after the build, or null if the build cannot be
// undone. Needs a builder.
std::shared_ptr<const Forms::CLibraryState> TMainForm::CaptureBeforeBuild() {
    // Right after a build's step the library is what it left: the state is shared.
    if (const int index = undoStack->index(); index > 0) {
        // The step at index - 1 is the last one applied. If an edit of values came after the
        // build, the cast fails and a new state is captured; a removal's state holds no textures
        // and cannot serve either.
        const auto* step = dynamic_cast<const Forms::CStateCommand*>(undoStack->command(index - 1));
        if (step != nullptr && step->After()->HasTextures()) {
            return step->After();
        }
    }
    // The step keeps the textures before and after: about twice what the library holds now.
    if (UndoTextureBytes() + 2 * TextureBytesOf(*builder) > undoBudget) {
        return nullptr;
    }
    auto before = std::make_shared<Forms::CLibraryState>();
    return before->Capture(*builder) ? before : nullptr;
}

void TMainForm::PushBuildStep(std::shared_ptr<const Forms::CLibraryState> before) {
    auto after = std::make_shared<Forms::CLibraryState>();
    // The real size is checked again, as the new textures may be larger than the estimate made
    // before the build. A before state already on the stack is not counted twice.
    if (before && after->Capture(*builder) &&
        UndoTextureBytes(before.get()) + after->TextureBytes() <= undoBudget) {
        undoStack->push(new Forms::CStateCommand(QStringLiteral("Generate Textures"), *this,
                                                 std::move(before), std::move(after)));
        return;
    }
    // The library differs from the file, and no step leads back to it.
    undoStack->clear();
    // The order matters: clear leaves the stack clean, and resetClean then takes that away, so the
    // title keeps its '*' until the next save.
    undoStack->resetClean();
    statusBar()->showMessage(QStringLiteral("This build cannot be undone: its textures take more "
                                            "than the %1 MB kept for undo. The earlier steps "
                                            "were forgotten too.")
                                 .arg(Megabytes(undoBudget)));
}

// AfterUndoStep restores what is noted here, so this must run while the old objects still exist.
void TMainForm::BeforeUndoStep() {
    undoSelection = CurrentSelection();
}

void TMainForm::AfterUndoStep(bool objectsReplaced) {
    // The pointers lead to objects that are gone, so they are dropped before the panels and lists
    // are filled again.
    if (objectsReplaced) {
        selectedSprite = nullptr;
        selectedAnimation = nullptr;
        selectedLargeImage = nullptr;
        selectedTexture = -1;
    }
    ClearPanels();
    RefreshObjectLists();
    RefreshTextureList();
    // With no texture selected the view is emptied first. The restore below then finds even the
    // same index different from -1 and draws it again, with the content it has now.
    selectedTexture = -1;
    DrawTexture();
    RestoreSelectionAndTexture(undoSelection);
}

void TMainForm::RestoreSelectionAndTexture(const SSelection& selection) {
    RestoreSelection(selection);
    // The chosen objects show their own texture; one chosen after them comes back last.
    if (selection.texture >= 0 && selection.texture != selectedTexture &&
        builder->GetTexture(selection.texture) != nullptr) {
        selectedTexture = selection.texture;
        DrawTexture();
    }
}

// The page in front decides which of the three selections is meant. Returns true only when the
// object is gone and the step is on the stack.
bool TMainForm::RemoveSelectedObject() {
    if (!builder || buildRunning) {
        return false;
    }
    QWidget* page = ui->PageControl->currentWidget();
    GfxBrin::AGfxObject* object = page == ui->ts_sprites      ? selectedSprite
                                  : page == ui->ts_animations ? selectedAnimation
                                  : page == ui->ts_large      ? selectedLargeImage
                                                              : nullptr;
    const std::optional<size_t> index = Forms::IndexOf(*builder, object);
    if (!index) {
        statusBar()->showMessage(QStringLiteral("Choose the object to remove in its list."));
        return false;
    }
    // The name is made while the object still exists; after Restore the pointer is not used again.
    const QString name = QStringLiteral("Remove %1 %2")
                             .arg(page == ui->ts_sprites      ? QStringLiteral("sprite")
                                  : page == ui->ts_animations ? QStringLiteral("animation")
                                                              : QStringLiteral("large image"))
                             .arg(Unsigned(object->GetHandle()));
    // Objects only: the textures stay as they are.
    auto before = std::make_shared<Forms::CLibraryState>();
    if (!before->Capture(*builder, false)) {
        ShowError(QStringLiteral("The object was not removed: there is not enough memory to "
                                 "keep it for undo."));
        return false;
    }
    // The state without the object, put in place as an undo step would: of objects sharing
    // a handle, the chosen one goes.
    auto after = std::make_shared<Forms::CLibraryState>(*before);
    after->EraseObject(*index);
    BeforeUndoStep();
    // The library is changed before anything is pushed, so a failure here leaves the undo stack as
    // it was.
    if (!after->Restore(*builder)) {
        ShowError(QStringLiteral("The object was not removed: there is not enough memory."));
        return false;
    }
    undoStack->push(new Forms::CStateCommand(name, *this, std::move(before), std::move(after)));
    AfterUndoStep(true);
    // Cuts the 7 characters of "Remove " off the name: "Remove sprite 5" is reported as "sprite
    // 5".
    statusBar()->showMessage(QStringLiteral("Removed %1.").arg(name.mid(7)));
    return true;
}

// Selection, path and password are taken into locals before LoadLibrary replaces what they were
// read from. The result tells that there was a library to reload, not that loading it succeeded.
bool TMainForm::ReloadLibrary() {
    if (!builder) {
        return false;
    }
    const SSelection kept = CurrentSelection();
    const CCharString path = builder->GetFileName();
    const CCharString password = builder->GetPassword();
    LoadLibrary(path, false, &password);
    RestoreSelectionAndTexture(kept);
    return true;
}

void TMainForm::LibraryChangedOnDisk(const QString& path) {
    if (!builder) {
        return;
    }
    const QString name = QFileInfo(path).fileName();
    // A build or the object editor works on the objects now: a reload would pull them away.
    const bool busy = buildRunning || (editForm != nullptr && editForm->isVisible());
    // Reloads unasked only if nothing unsaved would be lost, nothing is using the objects and the
    // user left the option on. Otherwise the bar lets the user choose.
    if (!libraryChanged && !busy && mi_file_reloadchanged->isChecked()) {
        ReloadLibrary();
        statusBar()->showMessage(
            QStringLiteral("%1 was changed on disk and was reloaded.").arg(name));
        return;
    }
    diskChangeBar->ShowFor(name);
}
