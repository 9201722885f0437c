#include "EditUnit.h"

#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"

#include "ui_EditUnit.h"

using GfxBrin::AGfxObject;

TEditForm::TEditForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TEditForm>()) {
    ui->setupUi(this);
}

TEditForm::~TEditForm() = default;

void TEditForm::SetupForObject(EditorBrin::CGfxBuilder* library, AGfxObject* object, uint8_t kind) {
    builder = library;
    gfxObject = object;
    libraryKind = kind;
    if (savedSetup.empty()) {
        savedSetup.push_back(GfxBrin::kDefaultFrame);
    }
}

void TEditForm::PasteSetupInto(AGfxObject* object) {
    if (savedSetup.empty()) {
        savedSetup.push_back(GfxBrin::kDefaultFrame);
    }
    if (object == nullptr) {
        return;
    }
    const int type = object->GetType();
    if (type == GfxBrin::GFX_ANIMATION || type == GfxBrin::GFX_CELLANIMATION ||
        type == GfxBrin::GFX_INTERFACEANIMATION) {
        static_cast<GfxBrin::CAnimation*>(object)->SetFrames(savedSetup);
    }
}
