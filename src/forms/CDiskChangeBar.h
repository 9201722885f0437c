#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

/// The bar above the window's panels that says the open library was changed on disk by
/// another program, with "Reload" and "Keep mine". It asks nothing modally: work goes on
/// while it is shown.
class CDiskChangeBar : public QFrame {
    Q_OBJECT

public:
    explicit CDiskChangeBar(QWidget* parent = nullptr);

    /// Shows the bar for the library file named name.
    void ShowFor(const QString& name);
    QString Text() const;

signals:
    void ReloadChosen();
    void KeepMineChosen();

private:
    QLabel* text = nullptr;
    QPushButton* reload = nullptr;
    QPushButton* keepMine = nullptr;
};
