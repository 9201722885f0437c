#include "EditUnit.h"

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
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

using GfxBrin::AGfxObject;
using GfxBrin::CImage;
using GfxBrin::SFrame;

namespace {

enum EPage : int { PAGE_ORIGIN = 0, PAGE_FRAMES = 1, PAGE_INTERFACE = 2 };

constexpr int kGridStep = 16;
constexpr int kViewSize = 256;
/// No image is larger than a texture.
constexpr int kMaxImageSize = 256;
constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kFuchsia = 0xFF00FF;
/// The hatched box beside the origin marker: 33 x 17 pixels, the origin its top-left pixel.
constexpr int kBoxWidth = 33;
constexpr int kBoxHeight = 17;

constexpr SFrame kStopFrame{GfxBrin::FRAME_STOP, 0, 0xFFFFFFFF, 0xFF000000};
constexpr SFrame kBreakFrame{GfxBrin::FRAME_BREAK, 0, 0xFFFFFFFF, 0xFF000000};

/// Origins come from library files and may hold any value: their arithmetic wraps instead of
/// overflowing.
int32_t Wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

/// Where the image is drawn so that its origin lands on a crossing of the 16-pixel grid.
int32_t DrawingOffset(int32_t origin) {
    return (kGridStep - origin % kGridStep) % kGridStep;
}

/// Screen colours keep red in the low byte; entries keep 0x00RRGGBB.
uint32_t SwapRedBlue(uint32_t color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

QColor ToQColor(uint32_t screenColor) {
    return QColor(static_cast<int>(screenColor & 0xFF), static_cast<int>(screenColor >> 8 & 0xFF),
                  static_cast<int>(screenColor >> 16 & 0xFF));
}

uint32_t ToScreenColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

QString LineText(int position, const SFrame& frame) {
    QString entry;
    switch (frame.image) {
    case GfxBrin::FRAME_BREAK:
        entry = QStringLiteral("[ Break ]");
        break;
    case GfxBrin::FRAME_JUMP:
        entry = QStringLiteral("[ Jump : %1 ]").arg(frame.delay);
        break;
    case GfxBrin::FRAME_STOP:
        entry = QStringLiteral("[ !Stop! ]");
        break;
    default:
        entry = QStringLiteral("[ %1 : %2 ]").arg(frame.image).arg(frame.delay);
        break;
    }
    return QStringLiteral("%1-  ").arg(position) + entry;
}

/// The number a key adds to the frame list: digits 0-9 (10-19 with SHIFT), letters 10-35.
int KeyNumber(int key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return key - Qt::Key_0 + (shift ? 10 : 0);
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return key - Qt::Key_A + 10;
    }
    if (shift) {
        // With SHIFT held the digit row reports its symbols; these are the US layout's.
        static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
        const int digit = key < 0x80 ? shiftedDigits.indexOf(QChar(key)) : -1;
        if (digit >= 0) {
            return digit + 10;
        }
    }
    return -1;
}

} // namespace

TEditForm::TEditForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TEditForm>()) {
    ui->setupUi(this);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(MainMenu);
    QMenu* options = MainMenu->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mi_options"));
    mi_options_drawgrid = options->addAction(QStringLiteral("Draw Grid"));
    mi_options_drawgrid->setObjectName(QStringLiteral("mi_options_drawgrid"));
    mi_options_drawgrid->setCheckable(true);
    mi_options_drawgrid->setChecked(drawGrid);

    // Key preview: the window sees every key before the focused control does.
    installEventFilter(this);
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
    ui->ud_frames_frame->setRange(0, 0);
    ui->ud_frames_frame->setWrapping(false);
    // The up-down control shows only its arrows; static_frames_frame shows the number.
    if (auto* text = ui->ud_frames_frame->findChild<QLineEdit*>()) {
        text->hide();
    }
    ui->ud_frames_frame->setFrame(false);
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

TEditForm::~TEditForm() = default;

// ---- Editor window --------------------------------------------------------------------------

void TEditForm::SetupForObject(EditorBrin::CGfxBuilder* library, AGfxObject* object,
                               EditorBrin::ELibraryKind kind) {
    builder = library;
    gfxObject = object;
    libraryKind = kind;
    currentImage = 0;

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
            ui->l_frames_alpha->setText(QStringLiteral("255"));
            const int32_t count = animation->GetImageCount();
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

    if (savedSetup.empty()) {
        savedSetup.push_back(GfxBrin::kDefaultFrame);
    }

    FillFrameList(-1);
    FillImageList();
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::AddImagePosition(const CImage* image) {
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
    const Graphics::EPixelFormat format =
        EditorBrin::TextureFormat(builder->Is32Bit(), libraryKind);
    const int bytesPerTexel = Graphics::BytesPerPixel(format);
    if (texture == nullptr || texture->GetPixels() == nullptr ||
        texture->GetBitsPerPixel() != bytesPerTexel * 8) {
        return;
    }
    // Only the columns that lie inside the texture are decoded.
    const int64_t offsetX = image.GetOffsetX();
    const int first = static_cast<int>(std::clamp<int64_t>(-offsetX, 0, width));
    const int end =
        static_cast<int>(std::clamp<int64_t>(texture->GetWidth() - offsetX, first, width));
    const uint8_t* pixels = texture->GetPixels();
    Graphics::SRgba texels[kMaxImageSize];
    for (int y = 0; y < height && first < end; ++y) {
        const int64_t ty = static_cast<int64_t>(image.GetOffsetY()) + y;
        if (ty < 0 || ty >= texture->GetHeight()) {
            continue;
        }
        Graphics::DecodeRow(format,
                            pixels + ty * texture->GetPitch() + (offsetX + first) * bytesPerTexel,
                            static_cast<size_t>(end - first), texels);
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        uchar* opacityRow = alpha != nullptr ? alpha->scanLine(y) : nullptr;
        for (int x = first; x < end; ++x) {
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

bool TEditForm::HasEdits() const {
    if (libraryKind != EditorBrin::ELibraryKind::Interface || gfxObject == nullptr) {
        return false;
    }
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
                e_frames_delayKeyDown(keyEvent->key());
                return true;
            }
            if (keyEvent->key() == Qt::Key_Escape) {
                FormEscape();
                return true;
            }
            // A list's own type-ahead would move its selection to a line starting with the
            // key the frame list has just acted on.
            if (FormKeyDown(keyEvent->key(), keyEvent->modifiers()) &&
                qobject_cast<QAbstractItemView*>(watched) != nullptr) {
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Image view and origins -----------------------------------------------------------------

bool TEditForm::HasCurrentImage() const {
    return currentImage >= 0 && currentImage < static_cast<int32_t>(originsX.size()) &&
           currentImage < static_cast<int32_t>(originsY.size());
}

void TEditForm::DrawGfxImage() {
    QImage& view = ui->i_gfx->GetBitmap();
    QPainter painter(&view);
    painter.fillRect(0, 0, kViewSize, kViewSize, Qt::white);
    if (drawGrid) {
        // Lines leave out their end point: 255 pixels long. The grid lies under the image.
        for (int i = 0; i < kViewSize; i += kGridStep) {
            painter.fillRect(i, 0, 1, kViewSize - 1, QColor(kSilver));
            painter.fillRect(0, i, kViewSize - 1, 1, QColor(kSilver));
        }
    }
    if (HasCurrentImage()) {
        const int32_t ox = originsX[currentImage];
        const int32_t oy = originsY[currentImage];
        const int32_t offX = DrawingOffset(ox);
        const int32_t offY = DrawingOffset(oy);
        if (const QImage* bitmap = imageBitmaps[currentImage].get()) {
            ui->gb_gfximage->setTitle(
                QStringLiteral("Gfx Image     %1 x %2").arg(bitmap->width()).arg(bitmap->height()));
            // Transparent pixels show a checkerboard: the image is copied pixel by pixel,
            // so the painter lets go of the bitmap meanwhile.
            painter.end();
            Forms::DrawOverCheckerboard(view, offX, offY, *bitmap, imageAlphas[currentImage].get());
            painter.begin(&view);
        }
        const int64_t cx = static_cast<int64_t>(offX) + ox;
        const int64_t cy = static_cast<int64_t>(offY) + oy;
        // A marker far outside the view is not visible; skipping it keeps the painter's
        // coordinates small.
        const bool nearView =
            cx > -kViewSize && cx < 2 * kViewSize && cy > -kViewSize && cy < 2 * kViewSize;
        if (ui->PageControl->currentIndex() == PAGE_ORIGIN && nearView) {
            const int x = static_cast<int>(cx);
            const int y = static_cast<int>(cy);
            const QColor fuchsia(kFuchsia);
            painter.fillRect(x - 5, y, 10, 1, fuchsia);
            painter.fillRect(x, y - 5, 1, 10, fuchsia);
            painter.setPen(fuchsia);
            painter.setBrush(QBrush(fuchsia, Qt::FDiagPattern));
            painter.drawRect(x, y, kBoxWidth - 1, kBoxHeight - 1);
            painter.setBrush(Qt::SolidPattern);
        }
    }
    painter.end();
    ui->i_gfx->update();
}

void TEditForm::ShowOrigin() {
    if (!HasCurrentImage()) {
        ui->l_originx_gfx->setText(QStringLiteral("-"));
        ui->l_originy_gfx->setText(QStringLiteral("-"));
        return;
    }
    ui->l_originx_gfx->setText(QString::number(originsX[currentImage]));
    ui->l_originy_gfx->setText(QString::number(originsY[currentImage]));
}

void TEditForm::FillImageList() {
    const QSignalBlocker blocker(ui->lb_animctrls_frame);
    ui->lb_animctrls_frame->clear();
    if (gfxObject == nullptr || !GfxBrin::IsAnimationType(gfxObject->GetType())) {
        return;
    }
    const int32_t count = static_cast<GfxBrin::CAnimation*>(gfxObject)->GetImageCount();
    for (int32_t i = 0; i < count; ++i) {
        ui->lb_animctrls_frame->addItem(QString::number(i));
    }
}

void TEditForm::i_gfxMouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers modifiers,
                               QPoint point) {
    if (ui->PageControl->currentIndex() == PAGE_ORIGIN && ui->cb_change_origin->isChecked() &&
        HasCurrentImage()) {
        const int32_t x = point.x();
        const int32_t y = point.y();
        int32_t& ox = originsX[currentImage];
        int32_t& oy = originsY[currentImage];
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            // The pointer is compared with the origin itself, not with the drawn position.
            if (ox < x) {
                ox = Wrap(int64_t{ox} + 1);
                originDifference = {1, 0};
            } else if (x < ox) {
                ox = Wrap(int64_t{ox} - 1);
                originDifference = {-1, 0};
            }
        } else if (modifiers.testFlag(Qt::ControlModifier)) {
            if (oy < y) {
                oy = Wrap(int64_t{oy} + 1);
                originDifference = {0, 1};
            } else if (y < oy) {
                oy = Wrap(int64_t{oy} - 1);
                originDifference = {0, -1};
            }
        } else {
            const int type = gfxObject->GetType();
            int32_t newX = x;
            int32_t newY = y;
            if (type == GfxBrin::GFX_CELLSPRITE || type == GfxBrin::GFX_CELLANIMATION) {
                // Cell objects take the image pixel under the pointer.
                newX = x - DrawingOffset(ox);
                newY = y - DrawingOffset(oy);
            }
            originDifference = {Wrap(int64_t{newX} - ox), Wrap(int64_t{newY} - oy)};
            ox = newX;
            oy = newY;
        }
        ShowOrigin();
    }
    DrawGfxImage();
}

void TEditForm::MoveOrigin(int32_t dx, int32_t dy) {
    if (HasCurrentImage()) {
        originsX[currentImage] = Wrap(int64_t{originsX[currentImage]} + dx);
        originsY[currentImage] = Wrap(int64_t{originsY[currentImage]} + dy);
        originDifference = {dx, dy};
    }
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::btn_originupClick() {
    MoveOrigin(0, -1);
}

void TEditForm::btn_origindownClick() {
    MoveOrigin(0, 1);
}

void TEditForm::btn_originleftClick() {
    MoveOrigin(-1, 0);
}

void TEditForm::btn_originrightClick() {
    MoveOrigin(1, 0);
}

void TEditForm::btn_resetoriginClick() {
    if (HasCurrentImage()) {
        originDifference = {Wrap(-int64_t{originsX[currentImage]}),
                            Wrap(-int64_t{originsY[currentImage]})};
        originsX[currentImage] = 0;
        originsY[currentImage] = 0;
    }
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::btn_origin_gfx_sameallClick() {
    if (gfxObject == nullptr || !GfxBrin::IsAnimationType(gfxObject->GetType())) {
        return;
    }
    for (std::size_t i = 0; i < originsX.size() && i < originsY.size(); ++i) {
        if (static_cast<int32_t>(i) == currentImage) {
            continue;
        }
        originsX[i] = Wrap(int64_t{originsX[i]} + originDifference.x);
        originsY[i] = Wrap(int64_t{originsY[i]} + originDifference.y);
    }
}

void TEditForm::btn_origin_recalc_blockingClick() {
    // Blocking grids arrive only from library files; this editor does not change them.
}

void TEditForm::mi_options_drawgridClick() {
    drawGrid = !drawGrid;
    mi_options_drawgrid->setChecked(drawGrid);
}

void TEditForm::lb_animctrls_frameClick() {
    const QListWidgetItem* item = ui->lb_animctrls_frame->currentItem();
    if (item == nullptr) {
        return;
    }
    bool ok = false;
    const int number = item->text().toInt(&ok);
    if (!ok || number < 0 || number >= static_cast<int>(originsX.size())) {
        return;
    }
    currentImage = number;
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::btn_animctrls_previewClick() {
    std::vector<const QImage*> bitmaps;
    bitmaps.reserve(imageBitmaps.size());
    for (const auto& bitmap : imageBitmaps) {
        bitmaps.push_back(bitmap.get());
    }
    std::vector<const QImage*> alphas;
    alphas.reserve(imageAlphas.size());
    for (const auto& alpha : imageAlphas) {
        alphas.push_back(alpha.get());
    }
    previewForm->SetupPreview(bitmaps, frames, originsX, originsY, alphas);
    previewForm->exec();
}

// ---- Frame list -----------------------------------------------------------------------------

void TEditForm::FillFrameList(int position) {
    const QSignalBlocker blocker(ui->lb_framelist);
    ui->lb_framelist->clear();
    for (std::size_t p = 0; p < frames.size(); ++p) {
        ui->lb_framelist->addItem(LineText(static_cast<int>(p), frames[p]));
    }
    PaintSwatches();
    if (position >= 0 && position < ui->lb_framelist->count()) {
        ui->lb_framelist->setCurrentRow(position);
    } else {
        ui->lb_framelist->setCurrentRow(-1);
        ui->lb_framelist->clearSelection();
    }
}

void TEditForm::PaintSwatches() {
    const std::pair<CPictureView*, uint32_t> swatches[] = {{ui->i_frames_diffuse, diffuseColor},
                                                           {ui->i_frames_specular, specularColor}};
    for (const auto& [view, color] : swatches) {
        QImage& bitmap = view->GetBitmap();
        QPainter painter(&bitmap);
        painter.setPen(Qt::black);
        painter.setBrush(ToQColor(color));
        painter.drawRect(0, 0, bitmap.width() - 1, bitmap.height() - 1);
        painter.end();
        view->update();
    }
}

int TEditForm::SelectedFrame() {
    const int row = ui->lb_framelist->currentRow();
    if (row < 0 || row >= static_cast<int>(frames.size()) ||
        !ui->lb_framelist->item(row)->isSelected()) {
        Forms::ShowMessage(this, {QStringLiteral("Message"),
                                  QStringLiteral("You must have a frame selected"),
                                  Forms::EMessageIcon::Information, Forms::EMessageButtons::Ok});
        return -1;
    }
    return row;
}

std::optional<SFrame> TEditForm::FrameFromControls() {
    const QString text = ui->e_frames_delay->text();
    bool ok = false;
    const int delay = text.toInt(&ok, 10);
    if (!ok) {
        Forms::ShowError(this, QStringLiteral("'%1' is not a valid delay: enter a whole number of "
                                              "milliseconds from 0 to 2147483647.")
                                   .arg(text));
        return std::nullopt;
    }
    SFrame entry;
    entry.image = ui->ud_frames_frame->value();
    entry.delay = delay;
    entry.diffuse =
        static_cast<uint32_t>(ui->tb_frames_alpha->value()) << 24 | SwapRedBlue(diffuseColor);
    entry.specular = SwapRedBlue(specularColor);
    return entry;
}

void TEditForm::AppendFrame(const SFrame& entry) {
    frames.push_back(entry);
    FillFrameList(static_cast<int>(frames.size()) - 1);
}

void TEditForm::btn_frames_addframeClick() {
    if (const std::optional<SFrame> entry = FrameFromControls()) {
        AppendFrame(*entry);
    }
}

void TEditForm::btn_frames_updateframeClick() {
    const int position = SelectedFrame();
    if (position < 0) {
        return;
    }
    if (const std::optional<SFrame> entry = FrameFromControls()) {
        frames[static_cast<std::size_t>(position)] = *entry;
        FillFrameList(position);
    }
}

void TEditForm::btn_frames_removeframeClick() {
    const int position = SelectedFrame();
    if (position < 0) {
        return;
    }
    frames.erase(frames.begin() + position);
    FillFrameList(-1);
}

void TEditForm::btn_frames_removeallClick() {
    frames.assign(1, GfxBrin::kDefaultFrame);
    FillFrameList(-1);
}

void TEditForm::btn_frames_moveupClick() {
    const int position = SelectedFrame();
    if (position < 1) {
        return;
    }
    std::swap(frames[static_cast<std::size_t>(position)],
              frames[static_cast<std::size_t>(position - 1)]);
    FillFrameList(position - 1);
}

void TEditForm::btn_frames_movedownClick() {
    const int position = SelectedFrame();
    if (position < 0 || position + 1 >= static_cast<int>(frames.size())) {
        return;
    }
    std::swap(frames[static_cast<std::size_t>(position)],
              frames[static_cast<std::size_t>(position + 1)]);
    FillFrameList(position + 1);
}

void TEditForm::btn_frames_stopframeClick() {
    AppendFrame(kStopFrame);
}

void TEditForm::btn_frames_breakframeClick() {
    AppendFrame(kBreakFrame);
}

void TEditForm::btn_frames_startoverframeClick() {
    const int position = SelectedFrame();
    if (position < 1) {
        return;
    }
    AppendFrame(SFrame{GfxBrin::FRAME_JUMP, position, 0xFFFFFFFF, 0xFF000000});
}

void TEditForm::lb_framelistClick() {
    const int position = SelectedFrame();
    if (position < 0) {
        return;
    }
    const SFrame& entry = frames[static_cast<std::size_t>(position)];
    // The selector keeps the entry's image within its range: a special entry shows 0.
    ui->ud_frames_frame->setValue(entry.image);
    diffuseColor = SwapRedBlue(entry.diffuse & 0xFFFFFF);
    specularColor = SwapRedBlue(entry.specular & 0xFFFFFF);
    PaintSwatches();
    ui->tb_frames_alpha->setValue(static_cast<int>(entry.diffuse >> 24));
    ui->l_frames_alpha->setText(QString::number(ui->tb_frames_alpha->value()));
}

void TEditForm::e_frames_delayChange() {
    QLineEdit* field = ui->e_frames_delay;
    const QString text = field->text();
    QString digits;
    int cursor = field->cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            digits += text[i];
        } else if (i < field->cursorPosition()) {
            --cursor;
        }
    }
    if (digits != text) {
        field->setText(digits);
        field->setCursorPosition(cursor);
    }
}

void TEditForm::e_frames_delayKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        btn_frames_updateframeClick();
        ui->btn_frames_updateframe->setFocus();
    }
}

void TEditForm::tb_frames_alphaChange() {
    ui->l_frames_alpha->setText(QString::number(ui->tb_frames_alpha->value()));
}

bool TEditForm::ChooseColor(uint32_t& color) {
    std::optional<QColor> chosen;
    if (colorChooser) {
        chosen = colorChooser(ToQColor(color));
    } else {
        ColorDialog->setCurrentColor(ToQColor(color));
        if (ColorDialog->exec() == QDialog::Accepted) {
            chosen = ColorDialog->selectedColor();
        }
    }
    if (!chosen || !chosen->isValid()) {
        return false;
    }
    color = ToScreenColor(*chosen);
    return true;
}

void TEditForm::SetColorChooser(ColorChooser chooser) {
    colorChooser = std::move(chooser);
}

void TEditForm::btn_frames_diffuseClick() {
    if (SelectedFrame() < 0) {
        return;
    }
    ChooseColor(diffuseColor);
    PaintSwatches();
}

void TEditForm::btn_frames_specularClick() {
    if (SelectedFrame() < 0) {
        return;
    }
    ChooseColor(specularColor);
    PaintSwatches();
}

void TEditForm::btn_savesetupClick() {
    savedSetup = frames;
}

void TEditForm::btn_pastesetupClick() {
    frames = savedSetup;
    FillFrameList(-1);
}

void TEditForm::btn_frames_infoClick() {
    frameInfoForm->exec();
}

void TEditForm::ts_framesShow() {
    ui->ud_frames_frame->setValue(0);
    FillFrameList(-1);
}

bool TEditForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (ui->PageControl->currentIndex() != PAGE_FRAMES || ui->e_frames_delay->hasFocus()) {
        return false;
    }
    const int number = KeyNumber(key, modifiers);
    if (number < 0) {
        return false;
    }
    if (!imageBitmaps.empty() && number <= ui->ud_frames_frame->maximum()) {
        ui->ud_frames_frame->setValue(number);
        btn_frames_addframeClick();
    }
    return true;
}

void TEditForm::PasteSetupInto(AGfxObject* object) {
    if (savedSetup.empty()) {
        savedSetup.push_back(GfxBrin::kDefaultFrame);
    }
    if (object != nullptr && GfxBrin::IsAnimationType(object->GetType())) {
        static_cast<GfxBrin::CAnimation*>(object)->SetFrames(savedSetup);
    }
}
