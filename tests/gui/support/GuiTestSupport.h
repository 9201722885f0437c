#pragma once

#include "MessageBoxes.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QImage;
class QListWidget;

namespace GuiTest {

/// Answers every message box instead of a person and keeps what was shown. Questions get
/// the queued answers in turn (Cancel when none is left); plain boxes get Ok.
class CMessageRecorder {
public:
    CMessageRecorder();
    ~CMessageRecorder();
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    void QueueAnswer(Forms::EMessageAnswer answer) { answers.push_back(answer); }
    /// Runs check on every message as it is shown (while the window that shows it waits).
    void OnMessage(std::function<void(const Forms::SMessage&)> check) {
        onMessage = std::move(check);
    }
    const std::vector<Forms::SMessage>& Messages() const { return messages; }
    /// The texts shown, in order.
    QStringList Texts() const;
    void Reset() { messages.clear(); }

private:
    std::vector<Forms::SMessage> messages;
    std::deque<Forms::EMessageAnswer> answers;
    std::function<void(const Forms::SMessage&)> onMessage;
};

/// Runs action (queued, once the window is on screen) on the next widget of class T that is
/// shown, so a test can drive a modal window opened with exec() instead of blocking on it.
class CModalCatcher : public QObject {
public:
    using Action = std::function<void(QWidget*)>;
    /// className: the QMetaObject class name of the window to catch.
    CModalCatcher(const char* className, Action action);
    ~CModalCatcher() override;

    int Caught() const { return caught; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QByteArray className;
    Action action;
    int caught = 0;
};

/// A temporary directory that is also the process's current directory while it lives (the
/// main window reads its configuration from and writes its build log to the start directory).
class CStartDirectory {
public:
    CStartDirectory();
    ~CStartDirectory();

    bool IsValid() const { return directory.isValid(); }
    QString Path() const { return QDir(directory.path()).canonicalPath(); }
    QString File(const QString& name) const { return Path() + QLatin1Char('/') + name; }
    /// Writes bytes to the file name below the directory (creating sub-directories).
    bool Write(const QString& name, const QByteArray& bytes) const;

private:
    QString previous;
    QTemporaryDir directory;
};

/// An uncompressed 32-bit TGA (top-left origin) of width x height filled with one colour
/// 0xAARRGGBB.
QByteArray MakeTga(int width, int height, uint32_t argb);

QByteArray ReadFile(const QString& path);

/// The texts of the list's items, in order.
QStringList Items(const QListWidget* list);

/// The colour of the texture view's outline.
inline constexpr unsigned kOutline = 0xFFFF7F7Fu;
/// Pixels of the view in the outline's colour.
int OutlinePixels(const QImage& view);
/// True when every outline pixel lies on the border of (x, y, w, h) and each of its four
/// edges has some.
bool OutlinedExactly(const QImage& view, int x, int y, int w, int h);

/// Finds the child of parent with that object name and type, failing the test when absent.
template <typename T> T* Find(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("control %s not found", name);
    }
    return child;
}

/// GUI tests run offscreen unless the caller chose another platform, on one screen of
/// screenSize logical pixels (a desktop's, so that windows keep their own sizes).
void UseOffscreenPlatform(int screenWidth = 1920, int screenHeight = 1200);

/// Keeps what the windows remember (QSettings) in a directory of this test program's own
/// while it lives, never in the user's settings.
class CPrivateSettings {
public:
    CPrivateSettings();

private:
    QTemporaryDir directory;
};

} // namespace GuiTest

#define ZENTAB_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char* argv[]) {                                                             \
        GuiTest::UseOffscreenPlatform();                                                           \
        QApplication application(argc, argv);                                                      \
        GuiTest::CPrivateSettings settings;                                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
