/*
 * Draws images of an animation one at a time onto a fixed 512 by 512 picture, paced by a timer.
 * SetupPreview, the timer's tick and the start-over button each get a step from playback and hand
 * it to Apply, which draws the step's image if it is to be shown and then arms or stops the timer.
 * Playback goes on because the step of one tick arms the timer for the next.
 */
#include "AnimPreviewUnit.h"

#include "Checkerboard.h"
#include "ui_AnimPreviewUnit.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kPictureSize = 512;
}

TAnimPreviewForm::TAnimPreviewForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAnimPreviewForm>()) {
    ui->setupUi(this);
    ui->Image->SetBitmapSize(kPictureSize, kPictureSize);
    ConnectZoomControls(ui->Image, ui->ud_preview_zoom, ui->sa_preview, this);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Single shot, since the wait can differ from step to step; Apply starts it again with the
    // interval of the step just played.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TAnimPreviewForm::TimerTimer);
    connect(ui->btn_startover, &QPushButton::clicked, this, &TAnimPreviewForm::btn_startoverClick);
}

TAnimPreviewForm::~TAnimPreviewForm() = default;

void TAnimPreviewForm::SetupPreview(const std::vector<const QImage*>& bitmaps,
                                    const std::vector<GfxBrin::SFrame>& frameList,
                                    const std::vector<int32_t>& positionsX,
                                    const std::vector<int32_t>& positionsY,
                                    const std::vector<const QImage*>& alphas) {
    originsX = positionsX;
    originsY = positionsY;
    imageBitmaps = bitmaps;
    imageAlphas = alphas;
    ui->Image->SetBitmapSize(kPictureSize, kPictureSize);
    // Comes last: Apply may draw at once, and ShowPreviewFrame reads the bitmaps and origins
    // stored above.
    Apply(playback.Setup(frameList));
}

void TAnimPreviewForm::ShowPreviewFrame(int32_t i) {
    QImage& picture = ui->Image->GetBitmap();
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // A one-pixel outline reaches one pixel beyond the given size, so 511 covers pixels 0 to 511
    // and keeps the right and bottom edges inside the picture.
    painter.drawRect(0, 0, kPictureSize - 1, kPictureSize - 1);
    // Any image number may arrive here (a pasted setup from a longer animation): positions
    // outside the bitmaps, or without one, leave the picture empty.
    const auto index = static_cast<std::size_t>(i);
    painter.end();
    if (i >= 0 && index < imageBitmaps.size() && index < originsX.size() &&
        index < originsY.size() && imageBitmaps[index] != nullptr) {
        // Origins may hold any value: the position wraps as the painter's arithmetic would.
        const auto left = static_cast<int32_t>(static_cast<uint32_t>(kPictureSize / 2) -
                                               static_cast<uint32_t>(originsX[index]));
        // An origin of 40 puts the top edge at 256 - 40 = 216 and one of -20 puts it at 276;
        // either way the origin lands on row 256.
        const auto top = static_cast<int32_t>(static_cast<uint32_t>(kPictureSize / 2) -
                                              static_cast<uint32_t>(originsY[index]));
        Forms::DrawOverCheckerboard(picture, left, top, *imageBitmaps[index],
                                    index < imageAlphas.size() ? imageAlphas[index] : nullptr);
    }
    ui->Image->update();
}

const QImage& TAnimPreviewForm::GetPicture() const {
    return ui->Image->GetBitmap();
}

void TAnimPreviewForm::TimerTimer() {
    Apply(playback.Tick());
}

void TAnimPreviewForm::btn_startoverClick() {
    Apply(playback.StartOver());
}

// Accepting and rejecting a dialog both end here, so the timer is stopped before the window closes
// and no later tick draws.
void TAnimPreviewForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TAnimPreviewForm::FormClose() {
    Timer->stop();
}

void TAnimPreviewForm::Apply(const EditorBrin::SPlaybackStep& step) {
    if (step.show) {
        ShowPreviewFrame(step.image);
    }
    // An interval of zero or less ends playback; the timer then stays idle until a later step,
    // such as that of StartOver, brings a positive one.
    if (step.interval > 0) {
        Timer->start(step.interval);
    } else {
        Timer->stop();
    }
}
