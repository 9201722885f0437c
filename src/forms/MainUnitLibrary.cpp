/*
 * Creates, opens, loads and saves the library shown in the main window, and sets its password. The
 * commands that open a library ask about unsaved changes, set libraryKind, call StartOpening and
 * end in LoadLibrary, which replaces the builder and refills the lists and panels from it. That
 * order matters, because LoadLibrary takes the password from the field StartOpening has just
 * tidied. The loadStatus kept from the load later decides whether SaveAll may write. Both ways of
 * saving go through a CLibraryTransaction that must be locked first.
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

// ---- library commands ---------------------------------------------------------------------

bool TMainForm::AskToSaveChanges() {
    // Returns true when the caller may go on and replace the library. With none open, or no change
    // since the last load or save, there is nothing to ask.
    if (!builder || !libraryChanged) {
        return true;
    }
    const QString name = QFileInfo(FromBytes(builder->GetFileName())).fileName();
    const Forms::EMessageAnswer answer = Forms::ShowMessage(
        nullptr, {QStringLiteral("?"), QStringLiteral("Do you want to save library %1?").arg(name),
                  Forms::EMessageIcon::None, Forms::EMessageButtons::YesNoCancel});
    switch (answer) {
    case Forms::EMessageAnswer::Yes:
        // A library that could not be saved is not given up.
        return SaveAll();
    case Forms::EMessageAnswer::No:
        return true;
    // Cancel, like any answer other than Yes or No, stops the caller's command.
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
    // The question comes before the dialog, so a Yes has already saved the open library even if
    // the dialog is then cancelled; that library simply stays open.
    if (!AskToSaveChanges() || newLibForm == nullptr) {
        return;
    }
    // Centres the dialog on the window: a window at x 100 and 800 wide with a dialog 300 wide puts
    // the dialog at 100 + 400 - 150 = 350.
    newLibForm->move(x() + width() / 2 - newLibForm->width() / 2,
                     y() + height() / 2 - newLibForm->height() / 2);
    if (newLibForm->exec() != QDialog::Accepted) {
        return;
    }
    const QString name = newLibForm->GetLibraryName();
    // The name is joined to outputPath, so one with a slash or backslash, or "." or "..", is
    // turned down before it can lead to another directory.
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
    // Comes before LoadLibrary, which tries whatever text the password field holds; a password
    // left from the last library would otherwise be tried on this one.
    StartOpening();
    LoadLibrary(outputPath + "/" + fileName, use32Bit);
}

void TMainForm::OpenLibraryOfKind(ELibraryKind kind) {
    if (!AskToSaveChanges()) {
        return;
    }
    // Each kind has its own key, so the two open commands start from separate paths. An unset
    // chooser below is treated like a cancelled dialog.
    const QString last = QSettings().value(LastLibraryKey(kind)).toString();
    const QString path = fileChooser ? fileChooser(this, OpenFilter(kind), last) : QString();
    if (path.isEmpty()) {
        return;
    }
    // The extension tells what a library holds: one of the other kind, chosen from this
    // menu all the same, is opened as what it is instead of being misread (and rebuilt
    // into nothing).
    const std::optional<ELibraryKind> named = LibraryKindOfPath(path);
    // A .lgcl file picked from the interface command is loaded as LargeImage. A path whose
    // extension names no kind keeps the kind of the command.
    libraryKind = named.value_or(kind);
    StartOpening();
    LoadLibrary(ToBytes(QFileInfo(path).absoluteFilePath()), false);
    // Written after LoadLibrary, which may put its own warning in the status bar and would
    // otherwise replace this text.
    if (libraryKind != kind) {
        statusBar()->showMessage(
            QStringLiteral("%1 is %2 library and was opened as one.")
                .arg(QFileInfo(path).fileName(), KindWithArticle(libraryKind)));
    }
}

bool TMainForm::OpenLibraryFile(const QString& path) {
    // The extension is checked before the question about unsaved changes, so a file that cannot be
    // opened here costs the user no question.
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
    StartOpening();
    LoadLibrary(ToBytes(QFileInfo(path).absoluteFilePath()), false);
    // True means that loading was attempted, not that it worked: LoadLibrary reports a wrong
    // password or damage itself and leaves the outcome in loadStatus.
    return true;
}

void TMainForm::StartOpening() {
    // An opened library starts clean: nothing of the last one's builds is shown.
    ClearBuildView();
    // The password typed for the library open before is not tried on this one: only what
    // was typed since.
    if (builder && !passwordTypedForNextOpen) {
        // Before the first library is open there is no builder, so text already in the field is
        // kept and tried. The blocker keeps the clearing from being taken for typing.
        const QSignalBlocker blocker(ui->e_password);
        ui->e_password->clear();
    }
    // One opening uses the flag up: text kept in the field now belongs to the library being
    // opened, and must be typed again to count for the next.
    passwordTypedForNextOpen = false;
}

void TMainForm::LoadLibrary(const CCharString& path, bool use32Bit, const CCharString* password) {
    // These point to objects of the builder about to be destroyed, so they are cleared before it
    // goes; the panels would otherwise read freed objects.
    selectedSprite = nullptr;
    selectedAnimation = nullptr;
    selectedLargeImage = nullptr;
    // Destroying the old library first keeps the two from being in memory together; the assignment
    // alone would build the new one before releasing the old.
    builder.reset();
    builder = std::make_unique<CGfxBuilder>();
    if (use32Bit) {
        builder->Set32Bit();
    }
    // A password handed in by the caller takes precedence over the field; null means that the
    // field's text is used.
    const CCharString typed = ToBytes(ui->e_password->text());
    const EditorBrin::SLoadResult result =
        builder->Load(path.GetText(), (password ? *password : typed).GetText(),
                      defaultPackagePassword.GetText(), EditorBrin::ELoadMode::ReadUnused);
    loadStatus = result.status;
    ResetUndo();
    SetLibraryChanged(false);

    EnableLibraryControls();
    ui->l_active_gfxlib->setText(FromBytes(path));
    ClearPanels();
    RefreshObjectLists();
    RefreshTextureList();
    // The old index counted textures of the last library, so it is dropped before drawing.
    selectedTexture = -1;
    DrawTexture();
    // The recent libraries are those that opened.
    if (result.status == ELoadStatus::WrongPassword || result.status == ELoadStatus::Damaged) {
        ForgetLibrary(FromBytes(path));
    } else {
        RememberLibrary(FromBytes(path));
    }

    // After either failure the new builder stays in place under the file's path, and loadStatus is
    // what keeps SaveAll from writing it there.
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
        // The same text goes to the status bar, where it can still be read once the box is closed.
        statusBar()->showMessage(text);
        Forms::ShowMessage(this, {QStringLiteral("Warning"), text, Forms::EMessageIcon::Information,
                                  Forms::EMessageButtons::Ok});
    }
}

void TMainForm::mi_file_saveallClick() {
    SaveAll();
}

bool TMainForm::SaveAll() {
    // True only when the file was written. AskToSaveChanges passes the result on, so a refusal, a
    // declined question or a failed write keeps the library open.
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
    // Kept for two comparisons. Suppose the builder's stamp is A and the disk has B: the user is
    // asked, and a Yes covers replacing B. If the disk has C once the lock is held, that Yes does
    // not cover it and nothing is saved.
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
        statusBar()->showMessage(
            QStringLiteral("Nothing was saved: %1 keeps what the other program wrote.")
                .arg(FromBytes(path)));
        return false;
    }
    EditorBrin::CLibraryTransaction transaction(*builder, path);
    if (!LockForSaving(transaction)) {
        return false;
    }
    // Checked again under the lock, because the file may have been written while the question was
    // open or before the lock was taken.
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
        MarkSaved(false);
        SetLibraryChanged(false);
        ShowSaved();
    }
    // Shown after a failure too, so the stage does not stay at "Saving...".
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
    // Does not look at loadStatus: this is the way out that SaveAll's message names for a library
    // that was not read.
    if (!builder) {
        return false;
    }
    QString path = QFileInfo(chosen).absoluteFilePath();
    const std::optional<ELibraryKind> named = LibraryKindOfPath(path);
    if (!named) {
        // "menu" and "menu.txt" name no kind, so the extension of libraryKind is added after the
        // whole name, leaving ".txt" in place.
        path += QLatin1String(EditorBrin::ExtensionOf(libraryKind));
    } else if (*named != libraryKind) {
        // Opening picks the kind from the extension, so an interface library written under a .lgcl
        // name would later be read as the wrong kind.
        ShowError(QStringLiteral("%1 names a library of the other kind; %2 library is saved "
                                 "as a %3 file.")
                      .arg(path, KindWithArticle(libraryKind),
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
    // On failure the label, loadStatus and the changed flag keep their values, so the library
    // still counts as unsaved.
    if (!saved) {
        ShowError(QStringLiteral("Couldn't save %1: %2").arg(path, FromBytes(saved.reason)));
        return false;
    }
    // The library now stands for the file it was written to.
    loadStatus = ELoadStatus::Opened;
    ui->l_active_gfxlib->setText(path);
    MarkSaved(true);
    SetLibraryChanged(false);
    RememberLibrary(path);
    ShowSaved();
    return true;
}

void TMainForm::ShowSaved() {
    // Needs an open library, as builder is used without a test; SaveAll and SaveLibraryAs have
    // both checked it by then.
    statusBar()->showMessage(QStringLiteral("Saved %1 objects and %2 textures to %3")
                                 .arg(builder->GetObjects().size())
                                 .arg(builder->GetTextureCount())
                                 .arg(FromBytes(builder->GetFileName())));
}

void TMainForm::btn_setPasswordClick() {
    if (!builder) {
        return;
    }
    // Both passwords are read back from the builder, so the comparison is between what it keeps
    // and not between what was typed.
    const std::string before = builder->GetPassword();
    builder->SetPassword(ToBytes(ui->e_password->text()).GetText());
    const std::string after = builder->GetPassword();
    // Typed for this library, not for the next one opened.
    passwordTypedForNextOpen = false;
    // The new password reaches the file with the next save.
    if (after != before) {
        undoStack->push(new Forms::CPasswordCommand(*this, before, after));
    } else {
        // Setting the same password again adds no undo step but still marks the library as
        // changed, so the question about saving will come up.
        SetLibraryChanged(true);
    }
}

void TMainForm::e_passwordChange() {
    // StartOpening reads this flag: while it is set, the text stays in the field and is tried on
    // the next library.
    passwordTypedForNextOpen = true;
    // The library keeps at most kMaxPasswordBytes of password; a longer text (characters beyond
    // ASCII take several bytes) would be cut there and no longer match what is typed.
    QString text = ui->e_password->text();
    if (text.toUtf8().size() <= kMaxPasswordBytes) {
        return;
    }
    // Cuts one UTF-16 unit at a time and measures the UTF-8 length again, since bytes and
    // characters differ. With a limit of 10, nine ASCII letters and an "é" make 11 bytes; one cut
    // leaves 9.
    while (text.toUtf8().size() > kMaxPasswordBytes) {
        text.chop(1);
    }
    // Without the blocker, setText would signal another change from inside the handling of this
    // one.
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
    // Rebuilding the rows drops the list's selection. With signals blocked no slot reacts to that,
    // and selectedTexture keeps its value.
    const QSignalBlocker blocker(ui->lb_textures);
    ui->lb_textures->clear();
    const int32_t count = builder ? builder->GetTextureCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        ui->lb_textures->addItem(QString::number(i));
    }
    ui->l_nbr_textures->setText(QString::number(count));
}

void TMainForm::RefreshObjectLists() {
    // Without a library the lists keep what they show.
    if (!builder) {
        return;
    }
    std::vector<AGfxObject*> objects;
    for (const auto& object : builder->GetObjects()) {
        objects.push_back(object.get());
    }
    // Handles are signed but shown as unsigned, so they are ordered that way too: -1 counts as
    // 4294967295 and comes after 5. The stable sort keeps objects with equal handles in the
    // builder's order.
    std::stable_sort(objects.begin(), objects.end(), [](const AGfxObject* a, const AGfxObject* b) {
        return static_cast<uint32_t>(a->GetHandle()) < static_cast<uint32_t>(b->GetHandle());
    });
    std::vector<int32_t> animations;
    std::vector<int32_t> sprites;
    std::vector<int32_t> largeImages;
    // Objects are sorted before they are split, so the three handle lists come out in order. An
    // object whose type passes none of the tests appears in no list.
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
