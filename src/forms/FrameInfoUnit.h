#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFrameInfoForm;
}

/// The help text of the editor's "Frames" tab.
class TFrameInfoForm : public QDialog {
    Q_OBJECT

public:
    explicit TFrameInfoForm(QWidget* parent = nullptr);
    ~TFrameInfoForm() override;

private slots:
    void btn_okClick();

private:
    std::unique_ptr<Ui::TFrameInfoForm> ui;
};
