// The windows can be resized: what holds the work (the log, the lists, the pictures) grows
// with them, and the stage text stays centred.
#include "AnimPreviewUnit.h"
#include "CompareUnit.h"
#include "EditUnit.h"
#include "support/CMainWindowHarness.h"
#include "support/FormAccess.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

/// Sizes of the named controls of window.
std::vector<QSize> Sizes(const QWidget& window, const std::vector<const char*>& names) {
    std::vector<QSize> sizes;
    for (const char* name : names) {
        sizes.push_back(Child<QWidget>(window, name)->size());
    }
    return sizes;
}

/// Shows window at its first size, grows it by (dx, dy) and checks that every named control
/// grew both ways.
void CheckGrowth(QWidget& window, const std::vector<const char*>& names, int dx, int dy) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize first = window.size();
    const std::vector<QSize> before = Sizes(window, names);
    window.resize(first + QSize(dx, dy));
    QApplication::processEvents();
    QCOMPARE(window.size(), first + QSize(dx, dy));
    const std::vector<QSize> after = Sizes(window, names);
    for (size_t i = 0; i < names.size(); ++i) {
        QVERIFY2(after[i].width() > before[i].width() && after[i].height() > before[i].height(),
                 names[i]);
    }
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT

private slots:
    void mainWindowGrows() {
        GuiTest::CMainWindowHarness h;
        TMainForm& form = h.Form();
        CheckGrowth(form, {"lb_buildlog", "sa_texture", "lb_animations", "lb_sprites", "lb_large"},
                    400, 300);
        // The directory list and the texture list keep their width and grow in height.
        QVERIFY(h.Get<QTreeView>("DirectoryListBox")->height() > 190);
        QVERIFY(h.Get<QListWidget>("lb_textures")->height() > 342);
        QCOMPARE(h.Get<QProgressBar>("ProgressBar")->width(), form.width());
        auto* stage = h.Get<QLabel>("l_progressinfo");
        QCOMPARE(stage->x(), form.width() / 2 - stage->width() / 2);
    }

    void editorAndPreviewGrow() {
        TEditForm editor;
        CheckGrowth(editor, {"sa_gfx", "gb_gfximage"}, 300, 200);
        TAnimPreviewForm preview;
        CheckGrowth(preview, {"sa_preview"}, 200, 150);
    }

    void compareWindowGrows() {
        TCompareForm compare;
        CheckGrowth(compare, {"lb_changes", "sa_picture"}, 300, 200);
    }
};

ZENTAB_GUI_TEST_MAIN(TestWindowLayout)
#include "tst_WindowLayout.moc"
