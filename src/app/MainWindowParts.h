#pragma once
// What the main window's source files share: its widgets are made named, so
// that tests and stored layouts find them by the names the window gives them.

#include <QPushButton>
#include <QString>

template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QPushButton* Button(const char* name, const char* caption) {
    return Named(new QPushButton(QString::fromUtf8(caption)), name);
}

// The panel above the scatter: its options shown, or only their check box.
inline constexpr int kPanel5Tall = 185;
inline constexpr int kPanel5Short = 31;
