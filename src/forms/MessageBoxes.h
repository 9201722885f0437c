#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace Forms {

enum class EMessageIcon { None, Information, Error };
enum class EMessageButtons { Ok, YesNo, YesNoCancel };
enum class EMessageAnswer { Ok, Yes, No, Cancel };

/// One modal message box.
struct SMessage {
    QString caption;
    QString text;
    EMessageIcon icon = EMessageIcon::None;
    EMessageButtons buttons = EMessageButtons::Ok;
};

using MessageHandler = std::function<EMessageAnswer(const SMessage&)>;

/// Shows a modal message box and returns the button pressed. Every message of the windows
/// goes through here, so that tests can answer instead of a person.
EMessageAnswer ShowMessage(QWidget* owner, const SMessage& message);
/// The common error box: caption "Error", an error icon and an OK button.
void ShowError(QWidget* owner, const QString& text);

/// Replaces the real message boxes by handler (an empty handler restores them).
void SetMessageHandler(MessageHandler handler);

} // namespace Forms
