/*
 * Gives GUI tests their surroundings: message boxes answered from a queue, modal windows driven
 * once they are shown, a temporary current directory, private settings and an offscreen screen.
 * Much of this is process-wide state. The recorder, the catcher and the start directory therefore
 * give up their hold on it in their destructors and work best as locals of a test. The platform
 * must be chosen before QApplication is built, and the settings redirected before a window reads
 * them.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

namespace GuiTest {

CMessageRecorder::CMessageRecorder() {
    Forms::SetMessageHandler([this](const Forms::SMessage& message) {
        // Stored before the callback runs, so a check that reads Messages() already finds this
        // box.
        messages.push_back(message);
        // Runs before the queue is looked at, so the callback can still queue the answer to this
        // very box.
        if (onMessage) {
            onMessage(message);
        }
        // Plain boxes return here and do not use up an answer meant for a later question.
        if (message.buttons == Forms::EMessageButtons::Ok) {
            return Forms::EMessageAnswer::Ok;
        }
        if (answers.empty()) {
            return Forms::EMessageAnswer::Cancel;
        }
        const Forms::EMessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

CMessageRecorder::~CMessageRecorder() {
    // The handler captures this, so it is cleared before the members it writes to are destroyed.
    Forms::SetMessageHandler({});
}

QStringList CMessageRecorder::Texts() const {
    QStringList texts;
    for (const Forms::SMessage& message : messages) {
        texts << message.text;
    }
    return texts;
}

CModalCatcher::CModalCatcher(const char* name, Action what)
    : className(name), action(std::move(what)) {
    // On the application object the filter also sees windows the test has no pointer to yet, such
    // as one created inside a slot.
    qApp->installEventFilter(this);
}

CModalCatcher::~CModalCatcher() {
    qApp->removeEventFilter(this);
}

bool CModalCatcher::eventFilter(QObject* watched, QEvent* event) {
    // The name must match the window's own class; a base class name does not catch it. Each
    // matching show counts and queues the action again.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        className == watched->metaObject()->className()) {
        ++caught;
        auto* widget = static_cast<QWidget*>(watched);
        // exec() shows its window before it starts its loop, so the zero timer holds the action
        // back until that loop runs. The timer is dropped if the widget is destroyed first, but
        // the catcher must still be alive when it fires.
        QTimer::singleShot(0, widget, [this, widget] { action(widget); });
    }
    return QObject::eventFilter(watched, event);
}

CStartDirectory::CStartDirectory() : previous(QDir::currentPath()) {
    QDir::setCurrent(directory.path());
}

CStartDirectory::~CStartDirectory() {
    // The body runs before the members are destroyed, so the process has left the directory when
    // QTemporaryDir removes it. Windows does not delete a current directory.
    QDir::setCurrent(previous);
}

bool CStartDirectory::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray MakeTga(int width, int height, uint32_t argb) {
    QByteArray bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    // The sizes are 16-bit with the low byte first: a width of 300 (0x012C) is written as 2C 01.
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // top-left origin, 8 alpha bits
    for (int i = 0; i < width * height; ++i) {
        // Blue, green, red, alpha: 0xFF102030 becomes 30 20 10 FF.
        bytes.append(static_cast<char>(argb & 0xFF));
        bytes.append(static_cast<char>(argb >> 8 & 0xFF));
        bytes.append(static_cast<char>(argb >> 16 & 0xFF));
        bytes.append(static_cast<char>(argb >> 24 & 0xFF));
    }
    return bytes;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives the same result as an empty one.
        return {};
    }
    return file.readAll();
}

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    return items;
}

int OutlinePixels(const QImage& view) {
    int count = 0;
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            count += view.pixel(x, y) == kOutline;
        }
    }
    return count;
}

bool OutlinedExactly(const QImage& view, int x0, int y0, int w, int h) {
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) != kOutline) {
                continue;
            }
            // onEdge alone would accept pixels on the lines that extend the edges. With x0 = 10
            // and w = 8 the border columns are 10 and 17, and (10, 500) passes onEdge but not
            // inside.
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            const bool onEdge = x == x0 || x == x0 + w - 1 || y == y0 || y == y0 + h - 1;
            if (!inside || !onEdge) {
                return false;
            }
            top += y == y0;
            bottom += y == y0 + h - 1;
            left += x == x0;
            right += x == x0 + w - 1;
        }
    }
    // A corner pixel counts for both of its edges. A view without outline pixels gives false.
    return top > 0 && bottom > 0 && left > 0 && right > 0;
}

void UseOffscreenPlatform(int screenWidth, int screenHeight) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Anything other than plain "offscreen" stays as the caller set it, including "offscreen:"
    // with options.
    if (!platform.isEmpty() && platform != "offscreen") {
        return;
    }
    // The plugin's own screen is 800 x 800, smaller than the main window; its size comes
    // from a configuration file, one per test program and removed when it ends, so that
    // programs started side by side never read one another's half-written file.
    static QTemporaryFile file(
        QDir::temp().filePath(QStringLiteral("zentab-offscreen-XXXXXX.json")));
    const QByteArray json =
        QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                       "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                       "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
            .arg(screenWidth)
            .arg(screenHeight)
            .toUtf8();
    // Flushed because the plugin opens the file by name and must find the whole text. If writing
    // fails, the tests run on the plugin's own screen.
    if (file.open() && file.write(json) == json.size() && file.flush()) {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace GuiTest

namespace GuiTest {

CPrivateSettings::CPrivateSettings() {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("zentab-tests"));
    QApplication::setApplicationName(QStringLiteral("gui"));
    // Both formats and both scopes are moved, so that a value missing in the user scope is not
    // looked up in the real system settings. QSettings objects that already exist are not
    // affected.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, directory.path());
        QSettings::setPath(format, QSettings::SystemScope, directory.path());
    }
}

} // namespace GuiTest
