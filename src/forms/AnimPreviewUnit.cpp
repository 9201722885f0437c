#include "AnimPreviewUnit.h"

#include "ui_AnimPreviewUnit.h"

TAnimPreviewForm::TAnimPreviewForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAnimPreviewForm>()) {
    ui->setupUi(this);
}

TAnimPreviewForm::~TAnimPreviewForm() = default;
