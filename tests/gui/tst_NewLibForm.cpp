/*
 * Drives the new-library dialog as a user would, with key presses and mouse clicks, and checks
 * what it shows, returns and remembers. The tests that open it go through one helper, which queues
 * a lambda and then blocks in the dialog's own event loop until that lambda closes it. Results are
 * therefore captured by reference inside the lambda and compared once the dialog has returned. Two
 * tests run the same form object twice, because part of its state has to outlive a run and the
 * focus must not.
 */
#include "NewLibUnit.h"

#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using GuiTest::Find;

class TestNewLibForm : public QObject {
    Q_OBJECT

private:
    /// Runs the dialog modally while action drives it; returns the modal result.
    static int Run(TNewLibForm& form, const std::function<void()>& action) {
        // Queued before exec() because exec() blocks: the zero timer fires only once the dialog's
        // event loop runs. The action has to close the dialog, or exec() never returns.
        QTimer::singleShot(0, &form, action);
        return form.exec();
    }

private slots:
    void layout() {
        TNewLibForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("New Library"));
        QCOMPARE(form.size(), QSize(239, 146));
        QCOMPARE(Find<QLabel>(&form, "Label1")->text(),
                 QStringLiteral("Enter a name, without an extension"));
        QVERIFY(Find<QLabel>(&form, "Label1")->font().bold());
        QCOMPARE(Find<QCheckBox>(&form, "cb_use32bit")->text(),
                 QStringLiteral("Use 32bit Textures"));
        QCOMPARE(Find<QPushButton>(&form, "btn_ok")->text(), QStringLiteral("Ok"));
        QCOMPARE(Find<QPushButton>(&form, "btn_cancel")->text(), QStringLiteral("Cancel"));
        // A form that was never run has an empty field, 16-bit as its choice and no confirmed
        // name.
        QVERIFY(Find<QLineEdit>(&form, "e_name")->text().isEmpty());
        QVERIFY(!form.GetUse32Bit());
        QVERIFY(form.GetLibraryName().isEmpty());
    }

    void enterInNameConfirmsAndStateCarriesOver() {
        TNewLibForm form;
        auto* name = Find<QLineEdit>(&form, "e_name");
        const int first = Run(form, [&] {
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("menu"));
            QTest::mouseClick(Find<QCheckBox>(&form, "cb_use32bit"), Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QCOMPARE(first, int(QDialog::Accepted));
        QCOMPARE(form.GetLibraryName(), QStringLiteral("menu"));
        QVERIFY(form.GetUse32Bit());

        // The next use opens with what was left; Cancel keeps the confirmed name.
        QString shownName;
        bool shownCheck = false;
        // Same form object, second run. The lambda only records what it sees, since a failed check
        // inside it would leave the lambda and not the test function.
        const int second = Run(form, [&] {
            shownName = name->text();
            shownCheck = Find<QCheckBox>(&form, "cb_use32bit")->isChecked();
            QTest::keyClicks(name, QStringLiteral("2"));
            QTest::mouseClick(Find<QPushButton>(&form, "btn_cancel"), Qt::LeftButton);
        });
        QCOMPARE(second, int(QDialog::Rejected));
        QCOMPARE(shownName, QStringLiteral("menu"));
        QVERIFY(shownCheck);
        QCOMPARE(form.GetLibraryName(), QStringLiteral("menu"));
        // The typed 2 lands behind the kept text, so the field reads menu2 while the getter still
        // gives menu: the name is taken on confirmation, not read live from the field.
        QCOMPARE(name->text(), QStringLiteral("menu2"));
    }

    void okButtonTakesTheNameAsTyped() {
        TNewLibForm form;
        const int result = Run(form, [&] {
            // The outer spaces and the dot must come back unchanged: nothing is trimmed or cut off
            // as an extension.
            Find<QLineEdit>(&form, "e_name")->setText(QStringLiteral(" a.b "));
            QTest::mouseClick(Find<QPushButton>(&form, "btn_ok"), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(form.GetLibraryName(), QStringLiteral(" a.b "));
    }

    // Each use starts with the focus in the name field, wherever the last one left it.
    void opensWithTheFocusInTheName() {
        TNewLibForm form;
        QWidget* focused = nullptr;
        QWidget* left = nullptr;
        Run(form, [&] {
            // focusWidget() is null while no window of the application is active, so activation
            // comes first.
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            Find<QCheckBox>(&form, "cb_use32bit")->setFocus();
            left = QApplication::focusWidget();
            form.reject();
        });
        // Proves that the first run really ended with the focus off the name field; otherwise the
        // second run would show nothing.
        QCOMPARE(left, static_cast<QWidget*>(Find<QCheckBox>(&form, "cb_use32bit")));
        Run(form, [&] {
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            focused = QApplication::focusWidget();
            form.reject();
        });
        QCOMPARE(focused, static_cast<QWidget*>(Find<QLineEdit>(&form, "e_name")));
    }

    // The caption is shown whole: its label is wide enough for its text.
    void captionIsNotClipped() {
        TNewLibForm form;
        auto* label = Find<QLabel>(&form, "Label1");
        QVERIFY2(
            label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
            qPrintable(QString::number(label->fontMetrics().horizontalAdvance(label->text()))));
        // right() is the last pixel column inside the label, so at a form width of 239 it may be
        // at most 238.
        QVERIFY(label->geometry().right() < form.width());
    }

    void escapeAndEnterOutsideTheNameDoNothing() {
        TNewLibForm form;
        bool stillOpen = false;
        const int result = Run(form, [&] {
            auto* check = Find<QCheckBox>(&form, "cb_use32bit");
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Return);
            QTest::keyClick(&form, Qt::Key_Escape);
            // Read before close(), which hides the form in any case.
            stillOpen = form.isVisible();
            form.close(); // the title bar's close button
        });
        QVERIFY(stillOpen);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(form.GetLibraryName().isEmpty());
    }
};

ZENTAB_GUI_TEST_MAIN(TestNewLibForm)
#include "tst_NewLibForm.moc"
