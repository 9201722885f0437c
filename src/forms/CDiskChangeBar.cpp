/*
 * A coloured strip with a message and two buttons, hidden until ShowFor names a file. Pressing a
 * button hides the strip and emits the matching signal; acting on the choice is left to the
 * connected slots.
 */
#include "CDiskChangeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CDiskChangeBar::CDiskChangeBar(QWidget* parent)
    : QFrame(parent), text(new QLabel(this)),
      reload(new QPushButton(QStringLiteral("Reload"), this)),
      keepMine(new QPushButton(QStringLiteral("Keep mine"), this)) {
    setObjectName(QStringLiteral("bar_changed_on_disk"));
    text->setObjectName(QStringLiteral("l_changed_on_disk"));
    reload->setObjectName(QStringLiteral("btn_reload_library"));
    keepMine->setObjectName(QStringLiteral("btn_keep_mine"));
    // Inside a dialog, push buttons are auto-default, and Enter could then press one by accident.
    reload->setAutoDefault(false);
    keepMine->setAutoDefault(false);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC2));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(text, 1);
    layout->addWidget(reload);
    layout->addWidget(keepMine);
    connect(reload, &QPushButton::clicked, this, [this] {
        // Hiding comes before the signal, so a slot that calls ShowFor again leaves the bar
        // visible.
        hide();
        emit ReloadChosen();
    });
    connect(keepMine, &QPushButton::clicked, this, [this] {
        hide();
        emit KeepMineChosen();
    });
    hide();
}

void CDiskChangeBar::ShowFor(const QString& name) {
    text->setText(QStringLiteral("%1 was changed on disk.").arg(name));
    show();
}

QString CDiskChangeBar::Text() const {
    return text->text();
}
