/*
 * Shows modal message boxes, or passes each message to an installed handler that answers in place
 * of a person. The handler is shared by the whole process: SetMessageHandler stores it, and
 * ShowMessage looks at it before it makes a box. ShowError goes through ShowMessage, so it is
 * diverted in the same way.
 */
#include "MessageBoxes.h"

#include <QMessageBox>

namespace Forms {

namespace {

MessageHandler& Handler() {
    // Built on first use and empty until SetMessageHandler fills it, so real boxes are the
    // default.
    static MessageHandler handler;
    return handler;
}

} // namespace

EMessageAnswer ShowMessage(QWidget* owner, const SMessage& message) {
    if (Handler()) {
        return Handler()(message);
    }
    QMessageBox box(owner);
    // The platform puts the application's name into an empty title; a blank keeps it empty.
    box.setWindowTitle(message.caption.isEmpty() ? QStringLiteral(" ") : message.caption);
    box.setText(message.text);
    switch (message.icon) {
    case EMessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case EMessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case EMessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (message.buttons) {
    case EMessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case EMessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // A bare Enter therefore answers No; the other button sets name no default and leave the
        // choice to Qt.
        box.setDefaultButton(QMessageBox::No);
        break;
    case EMessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return EMessageAnswer::Yes;
    case QMessageBox::No:
        return EMessageAnswer::No;
    case QMessageBox::Cancel:
        return EMessageAnswer::Cancel;
    // OK has no case of its own and ends here.
    default:
        return EMessageAnswer::Ok;
    }
}

void ShowError(QWidget* owner, const QString& text) {
    ShowMessage(owner, {QStringLiteral("Error"), text, EMessageIcon::Error, EMessageButtons::Ok});
}

void SetMessageHandler(MessageHandler handler) {
    Handler() = std::move(handler);
}

} // namespace Forms
