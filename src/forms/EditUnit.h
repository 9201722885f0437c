#pragma once

#include "basic/CPoint.h"
#include "editor/LibraryKind.h"
#include "gfx/SFrame.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QColorDialog;
class QLabel;
class QMenuBar;
class QAction;
class TAnimPreviewForm;
class TFrameInfoForm;

namespace EditorBrin {
class CGfxBuilder;
}
namespace GfxBrin {
class AGfxObject;
class CImage;
} // namespace GfxBrin
namespace Ui {
class TEditForm;
}

/// The modal editor of one gfx object: origins, frame list and the attack flag. It works on
/// copies and writes them back only on "Save / Close".
class TEditForm : public QDialog {
    Q_OBJECT

public:
    /// Asks for a colour starting from current; nullopt when the user cancels.
    using ColorChooser = std::function<std::optional<QColor>(const QColor& current)>;

    explicit TEditForm(QWidget* parent = nullptr);
    ~TEditForm() override;

    /// Prepares the editing of object of library; the caller then shows the window modally.
    void SetupForObject(EditorBrin::CGfxBuilder* library, GfxBrin::AGfxObject* object,
                        EditorBrin::ELibraryKind libraryKind);
    /// Replaces the frame list of an animation by the saved setup ("Paste Framebuffer"); other
    /// objects are left alone. Works while the window is closed. A setup that shows images
    /// the animation does not have is refused with a message naming its entries. False when
    /// nothing was pasted.
    bool PasteSetupInto(GfxBrin::AGfxObject* object);
    /// Sizes bitmap to image and fills it with the image's pixels, alpha dropped; alpha, when
    /// given, gets their opacity (Format_Alpha8, 255 = opaque). An image whose texture is
    /// missing gives a white bitmap; texels outside the texture stay white and opaque.
    void ImageToBitmap(QImage& bitmap, const GfxBrin::CImage& image, QImage* alpha = nullptr) const;

    /// Replaces the colour dialog of "Choose Color" (an empty chooser restores it).
    void SetColorChooser(ColorChooser chooser);

    // The working copies, for the preview and for tests.
    const std::vector<std::unique_ptr<QImage>>& GetImageBitmaps() const { return imageBitmaps; }
    const std::vector<int32_t>& GetOriginsX() const { return originsX; }
    const std::vector<int32_t>& GetOriginsY() const { return originsY; }
    const std::vector<GfxBrin::SFrame>& GetFrames() const { return frames; }
    const std::vector<GfxBrin::SFrame>& GetSavedSetup() const { return savedSetup; }
    Basic::CPoint GetOriginDifference() const { return originDifference; }
    int32_t GetCurrentImage() const { return currentImage; }
    /// Screen colours: red in bits 0-7, green 8-15, blue 16-23.
    uint32_t GetDiffuseColor() const { return diffuseColor; }
    uint32_t GetSpecularColor() const { return specularColor; }
    TAnimPreviewForm* GetPreviewForm() const { return previewForm; }
    TFrameInfoForm* GetFrameInfoForm() const { return frameInfoForm; }

    /// True when the working copies differ from the object: "Save / Close" would change it.
    bool HasEdits() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    // Editor window.
    void btn_saveClick();
    void btn_cancelClick();
    void PageControlChange(int index);

    // Image view and origins.
    void i_gfxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);
    void btn_originupClick();
    void btn_origindownClick();
    void btn_originleftClick();
    void btn_originrightClick();
    void btn_resetoriginClick();
    void btn_origin_gfx_sameallClick();
    void btn_origin_recalc_blockingClick();
    void mi_options_drawgridClick();
    void lb_animctrls_frameClick();
    void btn_animctrls_previewClick();

    // Frame list.
    void btn_frames_addframeClick();
    void btn_frames_updateframeClick();
    void btn_frames_removeframeClick();
    void btn_frames_removeallClick();
    void btn_frames_moveupClick();
    void btn_frames_movedownClick();
    void btn_frames_stopframeClick();
    void btn_frames_breakframeClick();
    void btn_frames_startoverframeClick();
    void lb_framelistClick();
    void e_frames_delayChange();
    void tb_frames_alphaChange();
    void btn_frames_diffuseClick();
    void btn_frames_specularClick();
    void btn_savesetupClick();
    void btn_pastesetupClick();
    void btn_frames_infoClick();

private:
    void ts_originShow();
    void ts_originHide();
    void ts_framesShow();
    /// True when the key was taken as a frame number (whether or not one was added).
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    /// Escape: closes like "Cancel", but asks first when there are edits to lose.
    void FormEscape();
    /// Gives the focus to the control the active page works with.
    void FocusActivePage();
    void e_frames_delayKeyDown(int key);

    void DrawGfxImage();
    void ShowOrigin();
    void FillImageList();
    void FillFrameList(int position);
    void PaintSwatches();
    /// Appends the image (bitmap and origin) at one image position; null gives none.
    void AddImagePosition(const GfxBrin::CImage* image);
    /// True when currentImage names one of the working image positions.
    bool HasCurrentImage() const;
    /// The origin a plain click on view pixel point sets: the point itself, for cell objects
    /// the image pixel under it.
    Basic::CPoint ClickedOrigin(QPoint point) const;
    /// Tells the pixel under the pointer and the origin a click there would set.
    void i_gfxPointerMoved(QPoint point);
    /// Moves the current origin by (dx, dy) and records the move in originDifference.
    void MoveOrigin(int32_t dx, int32_t dy);
    /// The selected line of the frame list, or -1 after the message that one is needed.
    int SelectedFrame();
    /// An entry from the controls; nullopt after the message on a bad delay field.
    std::optional<GfxBrin::SFrame> FrameFromControls();
    /// Appends entry and selects it.
    void AppendFrame(const GfxBrin::SFrame& entry);
    /// Asks for a colour starting from color; true when one was chosen.
    bool ChooseColor(uint32_t& color);

    std::unique_ptr<Ui::TEditForm> ui;
    QMenuBar* MainMenu = nullptr;
    QAction* mi_options_drawgrid = nullptr;
    QColorDialog* ColorDialog = nullptr;
    QLabel* l_gfx_pointer = nullptr;
    /// A line below the pages: what a key or a command could not do.
    QLabel* l_editor_status = nullptr;
    TAnimPreviewForm* previewForm = nullptr;
    TFrameInfoForm* frameInfoForm = nullptr;
    ColorChooser colorChooser;
    int activePage = 0;

    EditorBrin::CGfxBuilder* builder = nullptr;
    GfxBrin::AGfxObject* gfxObject = nullptr;
    EditorBrin::ELibraryKind libraryKind = EditorBrin::ELibraryKind::Interface;
    std::vector<std::unique_ptr<QImage>> imageBitmaps;
    /// Beside each bitmap its opacity, which puts a checkerboard behind transparent pixels.
    std::vector<std::unique_ptr<QImage>> imageAlphas;
    bool drawGrid = true;
    std::vector<int32_t> originsX;
    std::vector<int32_t> originsY;
    Basic::CPoint originDifference{0, 0};
    std::vector<GfxBrin::SFrame> frames;
    std::vector<GfxBrin::SFrame> savedSetup;
    int32_t currentImage = 0;
    uint32_t diffuseColor = 0xFFFFFF;
    uint32_t specularColor = 0;
};
