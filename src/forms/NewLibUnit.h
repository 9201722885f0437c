#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class TNewLibForm;
}

class QCheckBox;

/// Asks for the name of a new library and whether its textures are 32-bit. The name is
/// returned as typed; the caller adds the extension and checks it. The field, the check box
/// and the last confirmed name carry over from one use to the next.
class TNewLibForm : public QDialog {
    Q_OBJECT

public:
    explicit TNewLibForm(QWidget* parent = nullptr);
    ~TNewLibForm() override;

    /// The name as it stood in the field when the user last confirmed.
    const QString& GetLibraryName() const { return libraryName; }
    bool GetUse32Bit() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Shows the caption whole whatever the font: wraps it and makes room when needed.
    void FitLabelText();
    void changeEvent(QEvent* event) override;
    void btn_okClick();
    void btn_cancelClick();
    /// Enter in the name field confirms; other keys are left to the field.
    bool e_nameKeyDown(QKeyEvent* event);

    std::unique_ptr<Ui::TNewLibForm> ui;
    QString libraryName;
    /// The dialog's size, the caption's place and the tops of the controls below it, as laid
    /// out for a caption of one line.
    QSize layoutSize;
    QRect layoutLabel;
    std::vector<std::pair<QWidget*, int>> layoutBelow;
};
