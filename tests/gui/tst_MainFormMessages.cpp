// The small things of the library commands: the password field is not carried over to
// another library, messages name the library, the recent list holds libraries that opened,
// the new-library caption is shown whole, and kinds are told with the right article.
#include "NewLibUnit.h"
#include "support/CMainWindowHarness.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

using GuiTest::CMainWindowHarness;
using GuiTest::MakeTga;

namespace {

QStringList RecentMenu(TMainForm& form) {
    QStringList paths;
    for (QAction* action : form.findChild<QMenu*>(QStringLiteral("mi_file_recent"))->actions()) {
        paths << action->text();
    }
    return paths;
}

/// Saves library name (one sprite) with password; the field is left empty.
QString SaveLibrary(CMainWindowHarness& h, const QString& name, const QString& password) {
    h.NewLibrary(name);
    h.Get<QLineEdit>("e_password")->setText(password);
    QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
    h.Start().Write(QStringLiteral("src-%1/1.tga").arg(name), MakeTga(4, 4, 0xFF102030));
    h.ChooseDirectory(h.Start().File(QStringLiteral("src-") + name));
    h.ClickGenerate();
    h.SaveAll();
    h.Get<QLineEdit>("e_password")->clear();
    return h.Start().File(name + QStringLiteral(".igcl"));
}

} // namespace

class TestMainFormMessages : public QObject {
    Q_OBJECT

private slots:
    // The password typed for one library is not tried on the next one opened; one typed
    // since is.
    void passwordFieldIsForOneOpen_data() {
        QTest::addColumn<bool>("typeAgain");
        QTest::newRow("not typed again") << false;
        QTest::newRow("typed for the next") << true;
    }

    void passwordFieldIsForOneOpen() {
        QFETCH(bool, typeAgain);
        CMainWindowHarness h;
        const QString guarded = SaveLibrary(h, QStringLiteral("guarded"), QStringLiteral("right"));
        const QString plain = SaveLibrary(h, QStringLiteral("plain"), QString());
        auto* field = h.Get<QLineEdit>("e_password");
        h.Messages().Reset();

        field->setText(QStringLiteral("right"));
        h.OpenLibrary(guarded);
        QVERIFY(h.Messages().Messages().empty());
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 1);
        QCOMPARE(field->text(), QStringLiteral("right"));

        if (typeAgain) {
            // Typed for the next library: it is tried, and this one refuses it.
            field->clear();
            QTest::keyClicks(field, QStringLiteral("right"));
        }
        h.OpenLibrary(plain);
        QCOMPARE(field->text(), typeAgain ? QStringLiteral("right") : QString());
        QCOMPARE(h.Messages().Messages().size(), size_t(typeAgain ? 1 : 0));
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), typeAgain ? 0 : 1);
    }

    // The wrong-password message names the library; such a file leaves the recent list.
    void wrongPasswordNamesTheLibraryAndLeavesTheRecentList() {
        CMainWindowHarness h;
        const QString guarded = SaveLibrary(h, QStringLiteral("guarded"), QStringLiteral("right"));
        const QString plain = SaveLibrary(h, QStringLiteral("plain"), QString());
        QCOMPARE(RecentMenu(h.Form()), (QStringList{plain, guarded}));
        h.Messages().Reset();

        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("wrong"));
        h.OpenLibrary(guarded);
        QCOMPARE(h.Messages().Texts(),
                 QStringList{QStringLiteral("Wrong package password: the library %1 was not read.")
                                 .arg(guarded)});
        QCOMPARE(RecentMenu(h.Form()), QStringList{plain});
    }

    // A file that is no library does not enter the recent list, and one that stopped being
    // readable leaves it.
    void recentListHoldsLibrariesThatOpened() {
        CMainWindowHarness h;
        const QString plain = SaveLibrary(h, QStringLiteral("plain"), QString());
        const QString other = SaveLibrary(h, QStringLiteral("other"), QString());
        h.Start().Write(QStringLiteral("junk.igcl"), QByteArray("not a library at all"));
        const QString junk = h.Start().File(QStringLiteral("junk.igcl"));
        h.Messages().Reset();

        h.OpenLibrary(junk);
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        QVERIFY(h.Messages().Texts()[0].contains(junk));
        QCOMPARE(RecentMenu(h.Form()), (QStringList{other, plain}));

        h.Start().Write(QStringLiteral("plain.igcl"), QByteArray("damaged since"));
        h.Form().findChild<QMenu*>(QStringLiteral("mi_file_recent"))->actions().at(1)->trigger();
        QCOMPARE(h.Messages().Messages().size(), size_t(2));
        QCOMPARE(RecentMenu(h.Form()), QStringList{other});
    }

    // "Do you want to save library ...?" names it.
    void saveQuestionNamesTheLibrary() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("menu")));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.Messages().QueueAnswer(Forms::EMessageAnswer::Cancel);
        QVERIFY(!h.NewLibrary(QStringLiteral("next")));
        QCOMPARE(h.Messages().Texts(),
                 QStringList{QStringLiteral("Do you want to save library menu.igcl?")});
    }

    // A library opened from the other kind's menu is told with the right article.
    void kindIsToldWithItsArticle_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("message");
        QTest::newRow("interface") << false
                                   << QStringLiteral("ui.igcl is an interface library and was "
                                                     "opened as one.");
        QTest::newRow("large image") << true
                                     << QStringLiteral("big.lgcl is a large-image library and "
                                                       "was opened as one.");
    }

    void kindIsToldWithItsArticle() {
        QFETCH(bool, large);
        QFETCH(QString, message);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(large ? QStringLiteral("big") : QStringLiteral("ui"), large));
        h.SaveAll();
        const QString file =
            h.Start().File(large ? QStringLiteral("big.lgcl") : QStringLiteral("ui.igcl"));
        h.OpenLibrary(file, !large);
        QCOMPARE(h.Form().statusBar()->currentMessage(), message);
    }

    // The caption of the new-library dialog is shown whole, also in a wide font; what lies
    // below it moves down instead of covering it.
    void newLibraryCaptionIsShownWhole_data() {
        QTest::addColumn<int>("pointSize"); // 0: the application's font
        QTest::newRow("application font") << 0;
        QTest::newRow("large font") << 20;
    }

    void newLibraryCaptionIsShownWhole() {
        QFETCH(int, pointSize);
        TNewLibForm form;
        if (pointSize > 0) {
            QFont large = form.font();
            large.setPointSize(pointSize);
            form.setFont(large);
        }
        auto* label = GuiTest::Find<QLabel>(&form, "Label1");
        const QFontMetrics metrics(label->font());
        const int needed = metrics.horizontalAdvance(label->text());
        // The large font does not fit one line of the dialog's width.
        QCOMPARE(needed > label->width(), pointSize > 0);
        if (pointSize > 0) {
            QVERIFY(label->wordWrap());
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
            QVERIFY(form.height() > 146);
        } else {
            QCOMPARE(form.size(), QSize(239, 146));
        }
        QVERIFY(label->height() >= metrics.height());
        auto* name = GuiTest::Find<QLineEdit>(&form, "e_name");
        QVERIFY(name->geometry().top() > label->geometry().bottom());
        auto* ok = GuiTest::Find<QPushButton>(&form, "btn_ok");
        QVERIFY(form.rect().contains(ok->geometry()));
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormMessages)
#include "tst_MainFormMessages.moc"
