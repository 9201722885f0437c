/*
 * Checks a modal help dialog: its nine lines of text, their spacing, and that both the OK button
 * and the Enter key close it as accepted. The labels and the button are found by object name, so
 * those names are part of what the tests depend on. Since running the dialog blocks, the input
 * that closes it is scheduled beforehand.
 */
#include "FrameInfoUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestFrameInfo : public QObject {
    Q_OBJECT

private slots:
    void showsTheNineLinesInOrder();
    void okAndEnterCloseWithOk_data();
    void okAndEnterCloseWithOk();
};

void TestFrameInfo::showsTheNineLinesInOrder() {
    TFrameInfoForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Information"));
    QVERIFY(form.width() >= 343 && form.height() >= 298);
    const QStringList expected = {
        QStringLiteral("You can add frames by pressing numeric keys on the keyboard."),
        QStringLiteral("To add a frame above 9, you can either hold shift to add 10 to"),
        QStringLiteral("the number you're typing, or use 'a' for 10, 'b' for 11 and so on."),
        QStringLiteral("You can move frames up or down, using the arrow keys."),
        QStringLiteral("The <Save setup> button saves a copy of the current frame-"),
        QStringLiteral("list which is persistant until a new list is saved or the program"),
        QStringLiteral("is closed."),
        QStringLiteral("The <Paste setup> button replaces the framelist with the list"),
        QStringLiteral("that was saved last."),
    };
    form.show();
    for (int i = 0; i < expected.size(); ++i) {
        // The label names count from 1: i = 0 looks up Label1.
        auto* label = form.findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), expected[i]);
        // Every line is shown whole.
        QVERIFY(label->width() >= label->sizeHint().width());
    }
    // Lines of one paragraph sit directly under each other; paragraphs have space between.
    auto top = [&](int n) {
        return form.findChild<QLabel*>(QStringLiteral("Label%1").arg(n))->geometry();
    };
    QVERIFY(top(4).top() - top(3).bottom() > top(3).top() - top(2).bottom());
    QVERIFY(top(5).top() - top(4).bottom() > top(6).top() - top(5).bottom());
    QVERIFY(top(8).top() - top(7).bottom() > top(9).top() - top(8).bottom());
}

void TestFrameInfo::okAndEnterCloseWithOk_data() {
    QTest::addColumn<bool>("pressEnter");
    QTest::newRow("OK button") << false;
    QTest::newRow("Enter key") << true;
}

void TestFrameInfo::okAndEnterCloseWithOk() {
    QFETCH(bool, pressEnter);
    TFrameInfoForm form;
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("btn_ok"));
    // On failure the macro leaves the test, so the pointer is not used when it is null.
    QVERIFY(ok != nullptr);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    // Must be set up before exec, which blocks; the timer fires once the dialog's own event loop
    // runs.
    QTimer::singleShot(0, &form, [&] {
        if (pressEnter) {
            QTest::keyClick(&form, Qt::Key_Return);
        } else {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    });
    // Rejecting makes exec return Rejected, so the comparison below fails.
    QTimer::singleShot(2000, &form, [&] { form.reject(); }); // a failing test must not hang
    QCOMPARE(form.exec(), int(QDialog::Accepted));
}

QTEST_MAIN(TestFrameInfo)
#include "tst_FrameInfo.moc"
