#pragma once
// A window's control by its name, for the window tests.

#include <stdexcept>
#include <string>

#include <QObject>

template <typename T>
T* Child(QObject* window, const char* name) {
    auto* child = window->findChild<T*>(QLatin1String(name));
    if (!child) throw std::runtime_error(std::string("no control named ") + name);
    return child;
}
