#pragma once

#include "gfx/SFrame.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

namespace EditorBrin {
class CGfxBuilder;
}
namespace GfxBrin {
class AGfxObject;
}
namespace Ui {
class TEditForm;
}

/// The modal editor of one gfx object: origins, frame list and the attack flag. It works on
/// copies and writes them back only on "Save / Close".
class TEditForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditForm(QWidget* parent = nullptr);
    ~TEditForm() override;

    /// Prepares the editing of object of library; the caller then shows the window modally.
    void SetupForObject(EditorBrin::CGfxBuilder* library, GfxBrin::AGfxObject* object,
                        uint8_t libraryKind);
    /// Replaces the frame list of an animation by the saved setup ("Paste Framebuffer").
    void PasteSetupInto(GfxBrin::AGfxObject* object);

private:
    std::unique_ptr<Ui::TEditForm> ui;
    EditorBrin::CGfxBuilder* builder = nullptr;
    GfxBrin::AGfxObject* gfxObject = nullptr;
    uint8_t libraryKind = 0;
    std::vector<GfxBrin::SFrame> savedSetup;
};
