#include "NewLibUnit.h"

#include "ui_NewLibUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>

TNewLibForm::TNewLibForm(QWidget* parent) : QDialog(parent), ui(new Ui::TNewLibForm) {
    ui->setupUi(this);
    layoutSize = size();
    layoutLabel = ui->Label1->geometry();
    for (QWidget* below :
         {static_cast<QWidget*>(ui->e_name), static_cast<QWidget*>(ui->cb_use32bit),
          static_cast<QWidget*>(ui->btn_ok), static_cast<QWidget*>(ui->btn_cancel)}) {
        layoutBelow.emplace_back(below, below->y());
    }
    FitLabelText();
    connect(ui->btn_ok, &QPushButton::clicked, this, &TNewLibForm::btn_okClick);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &TNewLibForm::btn_cancelClick);
    ui->e_name->installEventFilter(this);
}

TNewLibForm::~TNewLibForm() = default;

void TNewLibForm::FitLabelText() {
    // With a wider font than the layout's the bold caption would be cut off: it wraps, and
    // what lies below it moves down by the lines it gains, the dialog with it.
    QLabel* label = ui->Label1;
    const bool wraps = label->fontMetrics().horizontalAdvance(label->text()) > layoutLabel.width();
    label->setWordWrap(wraps);
    const int extra =
        wraps ? std::max(0, label->heightForWidth(layoutLabel.width()) - layoutLabel.height()) : 0;
    label->setGeometry(layoutLabel.adjusted(0, 0, 0, extra));
    for (const auto& [control, top] : layoutBelow) {
        control->move(control->x(), top + extra);
    }
    setFixedSize(layoutSize + QSize(0, extra));
}

void TNewLibForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Not while setupUi sets the layout's font: the controls are not all there yet.
    if (event->type() == QEvent::FontChange && !layoutBelow.empty()) {
        FitLabelText();
    }
}

bool TNewLibForm::GetUse32Bit() const {
    return ui->cb_use32bit->isChecked();
}

void TNewLibForm::btn_okClick() {
    libraryName = ui->e_name->text();
    accept();
}

void TNewLibForm::btn_cancelClick() {
    reject();
}

bool TNewLibForm::e_nameKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btn_okClick();
        return true;
    }
    return false;
}

bool TNewLibForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->e_name && event->type() == QEvent::KeyPress) {
        return e_nameKeyDown(static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

void TNewLibForm::keyPressEvent(QKeyEvent* event) {
    // Escape means nothing here, and Enter acts only in the name field: neither closes the
    // dialog as a QDialog otherwise would.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TNewLibForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is there to take a name: typing goes to the field, after what it kept.
    ui->e_name->setFocus();
}
