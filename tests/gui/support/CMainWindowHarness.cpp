/*
 * Drives a real main window from tests by triggering its actions and sending mouse events to
 * widgets looked up by object name. The constructor builds the form and its two dialogs and
 * installs file choosers that return an empty path at once, so no file dialog waits for input.
 * Methods that need a path swap in their own chooser for one action and then restore the empty
 * one.
 */
#include "CMainWindowHarness.h"

#include "CTextureView.h"
#include "EditorFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>

namespace GuiTest {

CMainWindowHarness::CMainWindowHarness(const char* configuration) {
    // Every window starts with nothing remembered from an earlier one.
    QSettings().clear();
    // Written before the form is built, so that the file is in place for whatever the form reads
    // while starting.
    if (configuration != nullptr) {
        start.Write(QStringLiteral("zentab_config.txt"), QByteArray(configuration));
    }
    form = std::make_unique<TMainForm>();
    editForm = std::make_unique<TEditForm>(form.get());
    newLibForm = std::make_unique<TNewLibForm>(form.get());
    form->SetEditForm(editForm.get());
    form->SetNewLibForm(newLibForm.get());
    form->SetFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    form->SetSaveChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    form->SetEditsSaveChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    form->show();
}

CMainWindowHarness::~CMainWindowHarness() {
    // The dialogs were built on form.get(), so they go first; a Qt parent deletes its children,
    // and the unique_ptrs would then delete them a second time.
    newLibForm.reset();
    editForm.reset();
    form.reset();
}

bool CMainWindowHarness::NewLibrary(const QString& name, bool largeImage, bool use32Bit) {
    // Must exist before the action is triggered, because a modal dialog keeps trigger() from
    // returning until it is closed.
    CModalCatcher catcher("TNewLibForm", [&](QWidget* dialog) {
        Find<QLineEdit>(dialog, "e_name")->setText(name);
        Find<QCheckBox>(dialog, "cb_use32bit")->setChecked(use32Bit);
        QTest::mouseClick(Find<QPushButton>(dialog, "btn_ok"), Qt::LeftButton);
    });
    Get<QAction>(largeImage ? "mi_file_new_large" : "mi_file_new_interface")->trigger();
    // True means that exactly one dialog was caught, not that a library was created.
    return catcher.Caught() == 1;
}

bool CMainWindowHarness::NewLibraryCancelled(bool largeImage) {
    CModalCatcher catcher("TNewLibForm", [&](QWidget* dialog) {
        QTest::mouseClick(Find<QPushButton>(dialog, "btn_cancel"), Qt::LeftButton);
    });
    Get<QAction>(largeImage ? "mi_file_new_large" : "mi_file_new_interface")->trigger();
    return catcher.Caught() == 1;
}

QString CMainWindowHarness::OpenLibrary(const QString& path, bool largeImage) {
    QString filter;
    // This chooser refers to locals by reference, so it must be replaced before the method
    // returns. If the action never asks for a file, the returned filter is empty and openStartPath
    // keeps its earlier value.
    form->SetFileChooser([&](QWidget*, const QString& given, const QString& startPath) {
        filter = given;
        openStartPath = startPath;
        return path;
    });
    Get<QAction>(largeImage ? "mi_file_open_large" : "mi_file_open_interface")->trigger();
    form->SetFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    return filter;
}

QString CMainWindowHarness::SaveLibraryAs(const QString& path) {
    QString startPath;
    form->SetSaveChooser([&](QWidget*, const QString&, const QString& given) {
        startPath = given;
        return path;
    });
    Get<QAction>("mi_file_saveas")->trigger();
    form->SetSaveChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    return startPath;
}

void CMainWindowHarness::SaveAll() {
    Get<QAction>("mi_file_saveall")->trigger();
}

void CMainWindowHarness::ChooseDirectory(const QString& path) {
    auto* tree = Get<QTreeView>("DirectoryListBox");
    // The cast is unchecked: putting a proxy model on the tree would break it.
    auto* model = static_cast<QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(model->index(path));
}

void CMainWindowHarness::ClickGenerate() {
    QTest::mouseClick(Get<QPushButton>("btn_generate_textures"), Qt::LeftButton);
}

void CMainWindowHarness::ClickItem(QListWidget* list, int row, bool twice) {
    // The rectangle is in viewport coordinates, hence the clicks go to the viewport. Nothing
    // scrolls here, so the row must exist and be visible.
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    if (twice) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }
}

// Gives a reference, so a test comparing before and after must copy the image first.
const QImage& CMainWindowHarness::View() {
    return Get<CTextureView>("TextureImage")->GetBitmap();
}

void CMainWindowHarness::ClickView(Qt::MouseButton button, int x, int y) {
    QTest::mouseClick(Get<CTextureView>("TextureImage"), button, Qt::NoModifier, QPoint(x, y));
}

void FillSpriteAndAnimation(CMainWindowHarness& h, int spriteX, int spriteY, int animationImages) {
    // A library must already be open, as the pointer is dereferenced unchecked.
    EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(EditorFixture::MakeTexture(16));
    library.SetTextures(std::move(textures));
    EditorFixture::AddSprite(library, 10,
                             EditorFixture::MakeImage(0, spriteX, spriteY, 8, 8, 1, 1));
    EditorFixture::AddAnimationOf(library, 20, animationImages);
    // The library was changed directly, behind the form's back, so its lists are refreshed by
    // hand.
    h.Form().RefreshTextureList();
    h.Form().RefreshObjectLists();
}

} // namespace GuiTest
