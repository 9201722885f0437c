#pragma once

#include "GuiTestSupport.h"

#include "EditUnit.h"
#include "MainUnit.h"
#include "NewLibUnit.h"

#include <QImage>
#include <QListWidget>
#include <QString>

#include <memory>

namespace GuiTest {

/// A main window as the program creates it, started in a fresh temporary directory, with its
/// editor and new-library dialog, and every message box answered by a recorder.
class CMainWindowHarness {
public:
    /// configuration: the text of "zentab_config.txt" in the start directory; none when null.
    explicit CMainWindowHarness(const char* configuration = nullptr);
    ~CMainWindowHarness();

    TMainForm& Form() { return *form; }
    CMessageRecorder& Messages() { return messages; }
    CStartDirectory& Start() { return start; }
    TEditForm& Editor() { return *editForm; }

    template <typename T> T* Get(const char* name) { return Find<T>(form.get(), name); }

    /// Runs "New Library" with the dialog answered by name and the 32-bit box; false when
    /// the dialog was not shown.
    bool NewLibrary(const QString& name, bool largeImage = false, bool use32Bit = false);
    /// Runs "New Library" and cancels its dialog; false when the dialog was not shown.
    bool NewLibraryCancelled(bool largeImage = false);
    /// Runs "Open Library" as if path was chosen in the file dialog; returns the filter the
    /// dialog was given (empty when it was not shown).
    QString OpenLibrary(const QString& path, bool largeImage = false);
    /// The file the last OpenLibrary's dialog started at (empty for none).
    const QString& OpenStartPath() const { return openStartPath; }
    /// Runs "Save Library As..." as if path was chosen; returns the file the dialog started at.
    QString SaveLibraryAs(const QString& path);
    void SaveAll();
    /// Chooses the directory in the directory list.
    void ChooseDirectory(const QString& path);
    void ClickGenerate();

    /// Clicks (or double-clicks, as a person does: press, release, double click, release)
    /// row of the list with the mouse.
    static void ClickItem(QListWidget* list, int row, bool twice = false);

    /// The texture view's picture.
    const QImage& View();
    void ClickView(Qt::MouseButton button, int x, int y);

private:
    CStartDirectory start;
    CMessageRecorder messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TEditForm> editForm;
    std::unique_ptr<TNewLibForm> newLibForm;
    QString openStartPath;
};

/// Puts an interface library of a sprite 10 (8 x 8 at spriteX, spriteY of texture 0) and an
/// animation 20 of animationImages images, with their 16-bit texture, into the open library.
void FillSpriteAndAnimation(CMainWindowHarness& h, int spriteX, int spriteY, int animationImages);

} // namespace GuiTest
