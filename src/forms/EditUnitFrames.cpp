/*
 * Edits the frame list of an animation in the vector frames and mirrors it in the list widget. A
 * change to the vector is followed by FillFrameList, which rebuilds the widget so that row numbers
 * stay equal to vector indexes. FrameFromControls turns the delay, image, alpha and colour
 * controls into an entry, and lb_framelistClick loads the image, alpha and colours of a selected
 * entry back. Digit keys arrive through FormKeyDown and add an entry in one step. PasteSetupInto
 * differs from the rest: it writes savedSetup straight into an object and leaves the working list
 * alone.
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
#include <QStringList>

#include <algorithm>
#include <utility>

using GfxBrin::AGfxObject;
using GfxBrin::CImage;
using GfxBrin::SFrame;
using namespace EditUnitHelpers;

// ---- Frame list -----------------------------------------------------------------------------

void TEditForm::FillFrameList(int position) {
    // Without the blocker, clearing and reselecting would emit itemSelectionChanged and run
    // lb_framelistClick, overwriting the controls in the middle of a refill. A caller that wants
    // the new selection loaded has to call that method itself.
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
        // The one-pixel pen adds a pixel on the right and at the bottom, so a 255 by 15 bitmap is
        // filled exactly by a rectangle of 254 by 14.
        painter.drawRect(0, 0, bitmap.width() - 1, bitmap.height() - 1);
        painter.end();
        view->update();
    }
}

int TEditForm::SelectedFrame() {
    // The current row can remain set while no line is selected, so both are tested. Callers must
    // stop on -1 before indexing frames.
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
    // An empty field fails here, and so does a number above the int range such as 2147483648. A
    // minus sign does not get this far, since e_frames_delayChange strips it.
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
    // Alpha goes into the top byte, above the colour with red and blue exchanged: alpha 128 and
    // the screen colour 0x0000FF give 0x80FF0000.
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
    // The entry that took its place, or the new last one: the next Delete goes on from there.
    const int next = std::min(position, static_cast<int>(frames.size()) - 1);
    FillFrameList(next);
    if (next >= 0) {
        lb_framelistClick();
    }
}

void TEditForm::btn_frames_removeallClick() {
    // Leaves one default entry, whereas removing entries singly can empty the list; btn_saveClick
    // deals with that case.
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
    // Row 0 is turned down without a message. Selecting row 3 appends an entry that carries
    // FRAME_JUMP and the number 3; the entry goes to the end, not beside the selection.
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
    // Reverses FrameFromControls: 0x80FF0000 becomes the screen colour 0x0000FF here and 128 on
    // the slider. The delay field keeps its text, so an update stores whatever stands there.
    diffuseColor = SwapRedBlue(entry.diffuse & 0xFFFFFF);
    specularColor = SwapRedBlue(entry.specular & 0xFFFFFF);
    PaintSwatches();
    ui->tb_frames_alpha->setValue(static_cast<int>(entry.diffuse >> 24));
    ui->l_frames_alpha->setText(QString::number(ui->tb_frames_alpha->value()));
    // The picture shows the entry's image; a special entry has none and changes nothing.
    if (entry.image >= 0 && entry.image < ui->lb_animctrls_frame->count()) {
        // The row change is blocked and the slot called by hand, so it runs once whether or not
        // the row was already current.
        const QSignalBlocker blocker(ui->lb_animctrls_frame);
        ui->lb_animctrls_frame->setCurrentRow(entry.image);
        lb_animctrls_frameClick();
    }
}

void TEditForm::e_frames_delayChange() {
    QLineEdit* field = ui->e_frames_delay;
    const QString text = field->text();
    QString digits;
    // Characters dropped to the left of the cursor pull it back by one: "1a2" with the cursor at 3
    // becomes "12" with the cursor at 2.
    int cursor = field->cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            digits += text[i];
        } else if (i < field->cursorPosition()) {
            --cursor;
        }
    }
    if (digits != text) {
        // setText emits textChanged and reenters this method, but the second pass finds nothing to
        // remove and stops. It also moves the cursor to the end, hence the line after it.
        field->setText(digits);
        field->setCursorPosition(cursor);
    }
}

void TEditForm::e_frames_delayKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        btn_frames_updateframeClick();
        // Moves the focus out of the delay field, where FormKeyDown would ignore digits.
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
    // Changes the working colour and its swatch; the selected entry takes it over when the update
    // button is pressed.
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
    const int images = static_cast<int>(imageBitmaps.size());
    // The maximum is 0 even without images, which is why their number is tested first. With three
    // images, 2 adds a frame and 3 gets the message "0 to 2".
    if (images > 0 && number <= ui->ud_frames_frame->maximum()) {
        l_editor_status->clear();
        ui->ud_frames_frame->setValue(number);
        btn_frames_addframeClick();
    } else if (images == 0) {
        l_editor_status->setText(
            QStringLiteral("Image %1 does not exist: this animation has no images.").arg(number));
    } else {
        l_editor_status->setText(QStringLiteral("Image %1 does not exist: this animation has "
                                                "%2 images, 0 to %3.")
                                     .arg(number)
                                     .arg(images)
                                     .arg(images - 1));
    }
    return true;
}

bool TEditForm::PasteSetupInto(AGfxObject* object) {
    // This can run before SetupForObject has filled savedSetup, so the default entry is supplied
    // here too.
    if (savedSetup.empty()) {
        savedSetup.push_back(GfxBrin::kDefaultFrame);
    }
    if (object == nullptr || !GfxBrin::IsAnimationType(object->GetType())) {
        return false;
    }
    auto* animation = static_cast<GfxBrin::CAnimation*>(object);
    // Image 0 is the default entry's, which any animation takes; the others must exist.
    const int32_t images = std::max<int32_t>(animation->GetImageCount(), 1);
    QStringList outside;
    for (size_t position = 0; position < savedSetup.size(); ++position) {
        const int32_t image = savedSetup[position].image;
        // Negative image values pass. One entry outside is enough to refuse the whole list, as
        // SetFrames is reached just when outside is empty.
        if (image >= images) {
            outside << QStringLiteral("entry %1 (image %2)").arg(position).arg(image);
        }
    }
    if (!outside.isEmpty()) {
        constexpr int kNamed = 10;
        // Keeps the message short: with 13 entries outside, ten are named and "and 3 more"
        // follows.
        QString named = QStringList(outside.mid(0, kNamed)).join(QStringLiteral(", "));
        if (outside.size() > kNamed) {
            named += QStringLiteral(" and %1 more").arg(outside.size() - kNamed);
        }
        Forms::ShowError(parentWidget(),
                         QStringLiteral("Paste Framebuffer: the saved frame list shows images "
                                        "animation %1 does not have: %2. It has %3 images. "
                                        "Nothing was pasted.")
                             .arg(static_cast<uint32_t>(animation->GetHandle()))
                             .arg(named)
                             .arg(animation->GetImageCount()));
        return false;
    }
    animation->SetFrames(savedSetup);
    return true;
}
