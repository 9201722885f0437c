#pragma once

#include <QString>
#include <QWidget>

#include <stdexcept>

/// The control of form with that object name; throws when there is none, so a renamed
/// control fails the test instead of crashing it.
template <typename T> T* Child(const QObject& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return child;
}
