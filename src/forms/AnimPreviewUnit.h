#pragma once

#include "editor/CAnimPlayback.h"
#include "gfx/SFrame.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QTimer;

namespace Ui {
class TAnimPreviewForm;
}

/// Plays the frame list being edited, with its delays and special entries. It draws the
/// editor's own bitmaps, which stay valid while this modal window is open.
class TAnimPreviewForm : public QDialog {
    Q_OBJECT

public:
    explicit TAnimPreviewForm(QWidget* parent = nullptr);
    ~TAnimPreviewForm() override;

    /// Takes copies of frames and origins and the bitmap pointers (null where an image
    /// position has none), shows image position 0 and starts playback. alphas holds the
    /// opacity of each bitmap (Format_Alpha8); a bitmap without one is drawn opaque.
    void SetupPreview(const std::vector<const QImage*>& bitmaps,
                      const std::vector<GfxBrin::SFrame>& frameList,
                      const std::vector<int32_t>& positionsX,
                      const std::vector<int32_t>& positionsY,
                      const std::vector<const QImage*>& alphas = {});
    /// Clears the picture and draws image position i with its origin at the centre; a
    /// position without a bitmap leaves the picture empty.
    void ShowPreviewFrame(int32_t i);

    /// The picture as drawn, for tests.
    const QImage& GetPicture() const;
    QTimer* GetTimer() const { return Timer; }

public slots:
    /// Plays the next entry; the timer calls it, tests may too.
    void TimerTimer();
    void btn_startoverClick();

protected:
    void done(int result) override;

private:
    void FormClose();
    /// Shows a step's picture and runs the timer for its interval.
    void Apply(const EditorBrin::SPlaybackStep& step);

    std::unique_ptr<Ui::TAnimPreviewForm> ui;
    QTimer* Timer = nullptr;
    /// The copy of the frame list and the position the next tick plays.
    EditorBrin::CAnimPlayback playback;

    std::vector<const QImage*> imageBitmaps;
    std::vector<const QImage*> imageAlphas;
    std::vector<int32_t> originsX;
    std::vector<int32_t> originsY;
};
