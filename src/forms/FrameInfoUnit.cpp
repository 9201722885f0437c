#include "FrameInfoUnit.h"

#include "ui_FrameInfoUnit.h"

TFrameInfoForm::TFrameInfoForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrameInfoForm>()) {
    ui->setupUi(this);
    setFixedSize(343, 298);
    connect(ui->btn_ok, &QPushButton::clicked, this, &TFrameInfoForm::btn_okClick);
}

TFrameInfoForm::~TFrameInfoForm() = default;

void TFrameInfoForm::btn_okClick() {
    accept();
}
