#include "NewLibUnit.h"

#include "ui_NewLibUnit.h"

#include <QKeyEvent>
#include <QShowEvent>

TNewLibForm::TNewLibForm(QWidget* parent) : QDialog(parent), ui(new Ui::TNewLibForm) {
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->btn_ok, &QPushButton::clicked, this, &TNewLibForm::btn_okClick);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &TNewLibForm::btn_cancelClick);
    ui->e_name->installEventFilter(this);
}

TNewLibForm::~TNewLibForm() = default;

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
