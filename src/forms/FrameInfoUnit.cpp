#include "FrameInfoUnit.h"

#include "ui_FrameInfoUnit.h"

TFrameInfoForm::TFrameInfoForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrameInfoForm>()) {
    ui->setupUi(this);
    // 343 x 298, or larger where the platform's font needs more room for the lines.
    setFixedSize(QSize(343, 298).expandedTo(sizeHint()));
    connect(ui->btn_ok, &QPushButton::clicked, this, &TFrameInfoForm::btn_okClick);
}

TFrameInfoForm::~TFrameInfoForm() = default;

void TFrameInfoForm::btn_okClick() {
    accept();
}
