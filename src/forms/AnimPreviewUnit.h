#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAnimPreviewForm;
}

/// Plays the frame list being edited, with its delays and special entries.
class TAnimPreviewForm : public QDialog {
    Q_OBJECT

public:
    explicit TAnimPreviewForm(QWidget* parent = nullptr);
    ~TAnimPreviewForm() override;

private:
    std::unique_ptr<Ui::TAnimPreviewForm> ui;
};
