/*
 * Builds the modal editor window and carries one gfx object through an editing session.
 * SetupForObject has to run before the window is shown: it loads the frame entries, and the
 * origins and decoded pixels by image number. The controls then change those working copies,
 * HasEdits compares them with the object, and btn_saveClick stores them in it. Key presses pass
 * through eventFilter, which sends Escape to FormEscape and image numbers to FormKeyDown before
 * the focused control sees them. PageControlChange keeps track of the shown page, moves the focus
 * and redraws the picture.
 */
#include "EditUnit.h"
#include "EditUnitHelpers.h"

#include "AnimPreviewUnit.h"
#include "CZoomView.h"
#include "Checkerboard.h"
#include "FrameInfoUnit.h"
#include "MessageBoxes.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/TextureFormat.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"

#include "ui_EditUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

using GfxBrin::AGfxObject;
using GfxBrin::CImage;
using GfxBrin::SFrame;
using namespace EditUnitHelpers;

TEditForm::TEditForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TEditForm>()) {
    ui->setupUi(this);

    // QDialog has no menu bar of its own, so the bar is handed to the layout, which keeps room for
    // it above the pages. The layout comes from setupUi, which therefore has to run first.
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(MainMenu);
    QMenu* options = MainMenu->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mi_options"));
    mi_options_drawgrid = options->addAction(QStringLiteral("Draw Grid"));
    mi_options_drawgrid->setObjectName(QStringLiteral("mi_options_drawgrid"));
    mi_options_drawgrid->setCheckable(true);
    mi_options_drawgrid->setChecked(drawGrid);

    l_editor_status = new QLabel(this);
    l_editor_status->setObjectName(QStringLiteral("l_editor_status"));
    ui->lay_editform->addWidget(l_editor_status, 2, 0, 1, 3);

    // Key preview: the window sees every key before the focused control does.
    installEventFilter(this);
    // The filter is needed on the children too, because a key press goes to the focused control
    // and not to the window. findChildren sees just what exists now: the pointer label and the
    // dialogs created further down are not covered by this loop.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->window() == this) { // not the menu's popup
            child->installEventFilter(this);
        }
    }

    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    previewForm = new TAnimPreviewForm(this);
    frameInfoForm = new TFrameInfoForm(this);

    ui->i_gfx->SetBitmapSize(kViewSize, kViewSize);
    ConnectZoomControls(ui->i_gfx, ui->ud_gfx_zoom, ui->sa_gfx, this);
    // Typed digits belong to the frame list's keys: the zoom box takes the mouse, and the
    // window's Ctrl+plus / Ctrl+minus are the keys of the zoom.
    ui->ud_gfx_zoom->setFocusPolicy(Qt::NoFocus);
    ui->i_frames_diffuse->SetBitmapSize(255, 15);
    ui->i_frames_specular->SetBitmapSize(255, 15);
    // Before an object is loaded the selector accepts just 0; SetupForObject widens the range to
    // the animation's images.
    ui->ud_frames_frame->setRange(0, 0);
    ui->ud_frames_frame->setWrapping(false);
    // The up-down control shows only its arrows; static_frames_frame shows the number.
    if (auto* text = ui->ud_frames_frame->findChild<QLineEdit*>()) {
        text->hide();
    }
    ui->ud_frames_frame->setFrame(false);
    // Taken before currentChanged is connected below, so that the first PageControlChange already
    // knows which page is being left.
    activePage = ui->PageControl->currentIndex();
    // The picture takes the focus on the "Origin" page, so that keys go to no edit field.
    ui->i_gfx->setFocusPolicy(Qt::StrongFocus);
    // Only reachable while the "Frames" page is shown; the delay field keeps Delete for
    // its text.
    ui->btn_frames_removeframe->setShortcut(QKeySequence::Delete);

    connect(ui->btn_save, &QPushButton::clicked, this, &TEditForm::btn_saveClick);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &TEditForm::btn_cancelClick);
    connect(ui->PageControl, &QTabWidget::currentChanged, this, &TEditForm::PageControlChange);

    connect(ui->i_gfx, &CPictureView::mousePressed, this, &TEditForm::i_gfxMouseDown);
    // Below the zoom controls: the pixel under the pointer and what a click would set.
    l_gfx_pointer = new QLabel(this);
    l_gfx_pointer->setObjectName(QStringLiteral("l_gfx_pointer"));
    // A long text wraps within the width of the zoom box instead of widening the button column.
    l_gfx_pointer->setWordWrap(true);
    l_gfx_pointer->setMaximumWidth(ui->ud_gfx_zoom->maximumWidth());
    ui->lay_buttons->addWidget(l_gfx_pointer);
    connect(ui->i_gfx, &CZoomView::PointerMoved, this, &TEditForm::i_gfxPointerMoved);
    connect(ui->i_gfx, &CZoomView::PointerLeft, l_gfx_pointer, &QLabel::clear);
    connect(ui->btn_originup, &QPushButton::clicked, this, &TEditForm::btn_originupClick);
    connect(ui->btn_origindown, &QPushButton::clicked, this, &TEditForm::btn_origindownClick);
    connect(ui->btn_originleft, &QPushButton::clicked, this, &TEditForm::btn_originleftClick);
    connect(ui->btn_originright, &QPushButton::clicked, this, &TEditForm::btn_originrightClick);
    connect(ui->btn_resetorigin, &QPushButton::clicked, this, &TEditForm::btn_resetoriginClick);
    connect(ui->btn_origin_gfx_sameall, &QPushButton::clicked, this,
            &TEditForm::btn_origin_gfx_sameallClick);
    connect(ui->btn_origin_recalc_blocking, &QPushButton::clicked, this,
            &TEditForm::btn_origin_recalc_blockingClick);
    connect(mi_options_drawgrid, &QAction::triggered, this, &TEditForm::mi_options_drawgridClick);
    // Two signals lead to the same slot because currentRowChanged stays silent on a click on the
    // row that is already current. The row number is dropped: the slot takes no argument.
    connect(ui->lb_animctrls_frame, &QListWidget::currentRowChanged, this,
            &TEditForm::lb_animctrls_frameClick);
    connect(ui->lb_animctrls_frame, &QListWidget::itemClicked, this,
            &TEditForm::lb_animctrls_frameClick);
    connect(ui->btn_animctrls_preview, &QPushButton::clicked, this,
            &TEditForm::btn_animctrls_previewClick);

    connect(ui->btn_frames_addframe, &QPushButton::clicked, this,
            &TEditForm::btn_frames_addframeClick);
    connect(ui->btn_frames_updateframe, &QPushButton::clicked, this,
            &TEditForm::btn_frames_updateframeClick);
    connect(ui->btn_frames_removeframe, &QPushButton::clicked, this,
            &TEditForm::btn_frames_removeframeClick);
    connect(ui->btn_frames_removeall, &QPushButton::clicked, this,
            &TEditForm::btn_frames_removeallClick);
    connect(ui->btn_frames_moveup, &QPushButton::clicked, this, &TEditForm::btn_frames_moveupClick);
    connect(ui->btn_frames_movedown, &QPushButton::clicked, this,
            &TEditForm::btn_frames_movedownClick);
    connect(ui->btn_frames_stopframe, &QPushButton::clicked, this,
            &TEditForm::btn_frames_stopframeClick);
    connect(ui->btn_frames_breakframe, &QPushButton::clicked, this,
            &TEditForm::btn_frames_breakframeClick);
    connect(ui->btn_frames_startoverframe, &QPushButton::clicked, this,
            &TEditForm::btn_frames_startoverframeClick);
    // A click on the selected line, or a new selection by mouse or keyboard, loads the entry.
    connect(ui->lb_framelist, &QListWidget::itemClicked, this, &TEditForm::lb_framelistClick);
    // An emptied selection is filtered out here, because lb_framelistClick goes through
    // SelectedFrame, which opens a message box when no line is selected.
    connect(ui->lb_framelist, &QListWidget::itemSelectionChanged, this, [this] {
        if (!ui->lb_framelist->selectedItems().isEmpty()) {
            lb_framelistClick();
        }
    });
    connect(ui->e_frames_delay, &QLineEdit::textChanged, this, &TEditForm::e_frames_delayChange);
    connect(ui->tb_frames_alpha, &QSlider::valueChanged, this, &TEditForm::tb_frames_alphaChange);
    connect(ui->ud_frames_frame, &QSpinBox::valueChanged, ui->static_frames_frame,
            [this](int value) { ui->static_frames_frame->setText(QString::number(value)); });
    connect(ui->btn_frames_diffuse, &QPushButton::clicked, this,
            &TEditForm::btn_frames_diffuseClick);
    connect(ui->btn_frames_specular, &QPushButton::clicked, this,
            &TEditForm::btn_frames_specularClick);
    connect(ui->btn_savesetup, &QPushButton::clicked, this, &TEditForm::btn_savesetupClick);
    connect(ui->btn_pastesetup, &QPushButton::clicked, this, &TEditForm::btn_pastesetupClick);
    connect(ui->btn_frames_info, &QPushButton::clicked, this, &TEditForm::btn_frames_infoClick);

    PaintSwatches();
    DrawGfxImage();
}

// Defined here and not in the header because the unique_ptr to Ui::TEditForm needs the complete
// type to delete it, and the header merely declares that type.
TEditForm::~TEditForm() = default;

// ---- Editor window --------------------------------------------------------------------------

void TEditForm::SetupForObject(EditorBrin::CGfxBuilder* library, AGfxObject* object,
                               EditorBrin::ELibraryKind kind) {
    // Both pointers are borrowed: they are used again by HasEdits, btn_saveClick and
    // ImageToBitmap, so the library and the object must outlive the editing session.
    builder = library;
    gfxObject = object;
    libraryKind = kind;
    currentImage = 0;
    l_editor_status->clear();

    // The window can be set up again for another object, so leftovers of the last one go first.
    // savedSetup is not cleared, which lets a saved frame list be pasted into a different object.
    frames.clear();
    imageBitmaps.clear();
    imageAlphas.clear();
    originsX.clear();
    originsY.clear();

    QTabWidget* pages = ui->PageControl;
    if (libraryKind == EditorBrin::ELibraryKind::Interface && gfxObject != nullptr) {
        pages->setTabVisible(PAGE_ORIGIN, true);
        pages->setTabVisible(PAGE_INTERFACE, true);
        if (gfxObject->GetType() == GfxBrin::GFX_INTERFACEANIMATION) {
            auto* animation = static_cast<GfxBrin::CAnimation*>(gfxObject);
            pages->setTabVisible(PAGE_FRAMES, true);
            ui->gb_animcontrols->setEnabled(true);
            frames = animation->GetFrames();
            diffuseColor = 0xFFFFFF;
            specularColor = 0;
            ui->tb_frames_alpha->setValue(255);
            // valueChanged is not emitted when the slider already stands at 255, so the label is
            // written directly as well.
            ui->l_frames_alpha->setText(QStringLiteral("255"));
            const int32_t count = animation->GetImageCount();
            // Five images give the range 0 to 4. Without images the range is 0 to 0, not empty, so
            // FormKeyDown has to test the number of images separately.
            ui->ud_frames_frame->setRange(0, std::max(0, count - 1));
            for (int32_t i = 0; i < count; ++i) {
                AddImagePosition(animation->GetImageAt(i));
            }
        } else {
            pages->setTabVisible(PAGE_FRAMES, false);
            ui->gb_animcontrols->setEnabled(false);
            AddImagePosition(gfxObject->GetImage());
        }
        ui->cb_attackanimation->setEnabled(true);
        ui->cb_attackanimation->setChecked(gfxObject->HasFlag(GfxBrin::kAttackAnimationFlag));
        // When this changes the page, PageControlChange runs at once and draws, so the working
        // copies are loaded before it. When the page was already shown no signal comes, and the
        // DrawGfxImage call at the end does the drawing.
        pages->setCurrentIndex(PAGE_INTERFACE);
    } else {
        // A large-image library has nothing this editor edits: the window opens on an empty,
        // inert "Origin" page and "Save / Close" writes nothing.
        pages->setTabVisible(PAGE_ORIGIN, true);
        pages->setTabVisible(PAGE_FRAMES, false);
        pages->setTabVisible(PAGE_INTERFACE, false);
        ui->gb_animcontrols->setEnabled(false);
        ui->cb_attackanimation->setEnabled(false);
        pages->setCurrentIndex(PAGE_ORIGIN);
    }

    // Without any image position there is no origin to edit.
    const bool hasImages = !originsX.empty();
    for (QWidget* control :
         {static_cast<QWidget*>(ui->cb_change_origin), static_cast<QWidget*>(ui->gb_origin),
          static_cast<QWidget*>(ui->btn_originup), static_cast<QWidget*>(ui->btn_origindown),
          static_cast<QWidget*>(ui->btn_originleft), static_cast<QWidget*>(ui->btn_originright),
          static_cast<QWidget*>(ui->btn_resetorigin)}) {
        control->setEnabled(hasImages);
    }

    // The first use starts with one default entry, so that pasting before anything was saved gives
    // a valid list. On later calls a non-empty saved list is kept.
    if (savedSetup.empty()) {
        savedSetup.push_back(GfxBrin::kDefaultFrame);
    }

    FillFrameList(-1);
    FillImageList();
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::AddImagePosition(const CImage* image) {
    // Null still fills one slot in each of the four vectors. Skipping it would shift the later
    // images, and btn_saveClick would write origins to the wrong ones.
    if (image == nullptr) {
        imageBitmaps.push_back(nullptr);
        imageAlphas.push_back(nullptr);
        originsX.push_back(0);
        originsY.push_back(0);
        return;
    }
    auto bitmap = std::make_unique<QImage>();
    auto alpha = std::make_unique<QImage>();
    ImageToBitmap(*bitmap, *image, alpha.get());
    imageBitmaps.push_back(std::move(bitmap));
    imageAlphas.push_back(std::move(alpha));
    originsX.push_back(image->GetOriginX());
    originsY.push_back(image->GetOriginY());
}

void TEditForm::ImageToBitmap(QImage& bitmap, const CImage& image, QImage* alpha) const {
    // The limit matters for memory as well as for display: texels below has room for kMaxImageSize
    // entries, and one decoded row must fit in it. Negative sizes become 0 and give an empty
    // picture.
    const int width = std::clamp(image.GetWidth(), 0, kMaxImageSize);
    const int height = std::clamp(image.GetHeight(), 0, kMaxImageSize);
    bitmap = QImage(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    if (alpha != nullptr) {
        // What has no texel behind it is shown as it is: white.
        *alpha = QImage(width, height, QImage::Format_Alpha8);
        alpha->fill(255);
    }
    if (builder == nullptr || width == 0 || height == 0) {
        return;
    }
    // An image not placed (-1) or naming a texture the library lacks shows as an empty
    // picture; so does a texture of another depth than the library's.
    const Graphics::CCanvas* texture = builder->GetTexture(image.GetTextureHandle());
    // The format follows from the library's depth and kind, not from the texture. The texture is
    // therefore checked against it, since a different texel size would make the row addresses
    // below wrong.
    const Graphics::EPixelFormat format =
        EditorBrin::TextureFormat(builder->Is32Bit(), libraryKind);
    const int bytesPerTexel = Graphics::BytesPerPixel(format);
    if (texture == nullptr || texture->GetPixels() == nullptr ||
        texture->GetBitsPerPixel() != bytesPerTexel * 8) {
        return;
    }
    // Only the columns that lie inside the texture are decoded.
    const int64_t offsetX = image.GetOffsetX();
    // Column x shows texel offsetX + x. With width 10 and a texture 256 wide, offsetX -3 gives
    // first 3 and end 10, and offsetX 250 gives 0 and 6. An image wholly outside gives first equal
    // to end, so nothing is decoded. The 64-bit type keeps extreme offsets from overflowing.
    const int first = static_cast<int>(std::clamp<int64_t>(-offsetX, 0, width));
    const int end =
        static_cast<int>(std::clamp<int64_t>(texture->GetWidth() - offsetX, first, width));
    const uint8_t* pixels = texture->GetPixels();
    Graphics::SRgba texels[kMaxImageSize];
    for (int y = 0; y < height && first < end; ++y) {
        const int64_t ty = static_cast<int64_t>(image.GetOffsetY()) + y;
        // A row outside the texture is skipped and keeps the white, opaque fill from above.
        if (ty < 0 || ty >= texture->GetHeight()) {
            continue;
        }
        Graphics::DecodeRow(format,
                            pixels + ty * texture->GetPitch() + (offsetX + first) * bytesPerTexel,
                            static_cast<size_t>(end - first), texels);
        // Format_RGB32 stores a row as 32-bit QRgb values, which makes this cast valid.
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        uchar* opacityRow = alpha != nullptr ? alpha->scanLine(y) : nullptr;
        for (int x = first; x < end; ++x) {
            // DecodeRow put the first visible column at index 0 of texels, hence the shift by
            // first.
            const Graphics::SRgba& c = texels[x - first];
            row[x] = qRgb(c.r, c.g, c.b);
            if (opacityRow != nullptr) {
                opacityRow[x] = Graphics::Opacity(format, c);
            }
        }
    }
}

void TEditForm::btn_saveClick() {
    if (libraryKind == EditorBrin::ELibraryKind::Interface && gfxObject != nullptr) {
        if (gfxObject->GetType() == GfxBrin::GFX_INTERFACEANIMATION) {
            auto* animation = static_cast<GfxBrin::CAnimation*>(gfxObject);
            const int32_t count = animation->GetImageCount();
            // The size test keeps the loop inside the vectors should the animation have gained
            // images since SetupForObject.
            for (int32_t i = 0; i < count && i < static_cast<int32_t>(originsX.size()); ++i) {
                if (CImage* image = animation->GetImageAt(i)) {
                    image->SetOrigin(originsX[i], originsY[i]);
                }
            }
            // An animation always keeps one entry: its main image and every player read the
            // first one. An emptied list is stored as the default entry.
            if (frames.empty()) {
                animation->SetFrames({GfxBrin::kDefaultFrame});
            } else {
                animation->SetFrames(frames);
            }
        } else if (CImage* image = gfxObject->GetImage(); image != nullptr && !originsX.empty()) {
            image->SetOrigin(originsX[0], originsY[0]);
        }
        gfxObject->SetFlags(ui->cb_attackanimation->isChecked() ? GfxBrin::kAttackAnimationFlag
                                                                : 0);
    }
    accept();
}

void TEditForm::btn_cancelClick() {
    reject();
}

// Walks the same values that btn_saveClick writes: origins, the frame list of an animation, and
// the attack flag. A value added to saving has to be compared here too, or Escape would drop its
// edits without asking.
bool TEditForm::HasEdits() const {
    if (libraryKind != EditorBrin::ELibraryKind::Interface || gfxObject == nullptr) {
        return false;
    }
    // A null image or one without a slot counts as unmoved, matching the cases btn_saveClick
    // passes over.
    const auto originMoved = [this](const CImage* image, size_t i) {
        return image != nullptr && i < originsX.size() &&
               (originsX[i] != image->GetOriginX() || originsY[i] != image->GetOriginY());
    };
    if (gfxObject->GetType() == GfxBrin::GFX_INTERFACEANIMATION) {
        const auto* animation = static_cast<const GfxBrin::CAnimation*>(gfxObject);
        for (int32_t i = 0; i < animation->GetImageCount(); ++i) {
            if (originMoved(animation->GetImageAt(i), static_cast<size_t>(i))) {
                return true;
            }
        }
        if (frames != animation->GetFrames()) {
            return true;
        }
    } else if (originMoved(gfxObject->GetImage(), 0)) {
        return true;
    }
    return ui->cb_attackanimation->isChecked() != gfxObject->HasFlag(GfxBrin::kAttackAnimationFlag);
}

void TEditForm::FormEscape() {
    if (!HasEdits()) {
        btn_cancelClick();
        return;
    }
    const Forms::EMessageAnswer answer = Forms::ShowMessage(
        this, {QStringLiteral("EditForm"),
               QStringLiteral("The object has changes. Save them before closing?"),
               Forms::EMessageIcon::None, Forms::EMessageButtons::YesNoCancel});
    // Yes and No both close the window. Another answer falls through both tests and leaves it open
    // with the working copies untouched.
    if (answer == Forms::EMessageAnswer::Yes) {
        btn_saveClick();
    } else if (answer == Forms::EMessageAnswer::No) {
        btn_cancelClick();
    }
}

void TEditForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Never the delay field left focused by the last editing: a digit typed on the
    // "Frames" page must add a frame, not extend the delay.
    FocusActivePage();
}

void TEditForm::FocusActivePage() {
    // The choice decides what digit keys do: with the list focused FormKeyDown takes them, with
    // the delay field focused it leaves them alone.
    switch (ui->PageControl->currentIndex()) {
    case PAGE_ORIGIN:
        ui->i_gfx->setFocus();
        break;
    case PAGE_FRAMES:
        ui->lb_framelist->setFocus();
        break;
    default:
        ui->cb_attackanimation->setFocus();
        break;
    }
}

void TEditForm::PageControlChange(int index) {
    // currentChanged delivers just the new index, so activePage still holds the page being left at
    // this point and has to be updated after the test.
    if (activePage == PAGE_ORIGIN && index != PAGE_ORIGIN) {
        ts_originHide();
    }
    activePage = index;
    if (index == PAGE_ORIGIN) {
        ts_originShow();
    } else if (index == PAGE_FRAMES) {
        ts_framesShow();
    }
    FocusActivePage();
    DrawGfxImage();
}

// Cleared on entering as well as on leaving the page, so that a setting from an earlier visit does
// not carry over.
void TEditForm::ts_originShow() {
    ui->cb_change_origin->setChecked(false);
}

void TEditForm::ts_originHide() {
    ui->cb_change_origin->setChecked(false);
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A key travels up to the parents when the focused control ignores it; only its
        // first receiver counts.
        QWidget* receiver = QApplication::focusWidget();
        if (receiver == nullptr) {
            receiver = this;
        }
        if (watched == receiver) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            if (watched == ui->e_frames_delay &&
                (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)) {
                // Taken out of normal handling, because QDialog would otherwise let Enter press
                // its default button.
                e_frames_delayKeyDown(keyEvent->key());
                return true;
            }
            if (keyEvent->key() == Qt::Key_Escape) {
                // QDialog answers Escape with reject(), which would close the window without
                // asking about edits.
                FormEscape();
                return true;
            }
            // A list's own type-ahead would move its selection to a line starting with the
            // key the frame list has just acted on.
            if (FormKeyDown(keyEvent->key(), keyEvent->modifiers()) &&
                qobject_cast<QAbstractItemView*>(watched) != nullptr) {
                // Other controls still get the key afterwards, even when FormKeyDown has added a
                // frame for it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
