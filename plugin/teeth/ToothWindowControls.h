#pragma once
// Small helpers of the teeth's windows (the tooth window with its gum-bar part, the temporary
// crown window): setting a control without sending its action, reading a button's state, and the
// floating window's showing, level and program's close. A missing control (a layout without it)
// or window is passed over.
//
// Main thread only.
#include <QAbstractButton>
#include <QSignalBlocker>
#include <QWidget>

namespace mx::toothwindow {

inline void setChecked(QAbstractButton* button, bool on) {
    if (!button) return;
    const QSignalBlocker block(button);
    button->setChecked(on);
}

inline bool isChecked(const QAbstractButton* button) { return button && button->isChecked(); }

inline void setEnabled(QWidget* widget, bool on) {
    if (widget) widget->setEnabled(on);
}

// Shows `window` in front.
inline void showFloating(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
}

// A tool window; from level 25 on it stays above the 3D window. A shown window is shown again
// (new flags hide it).
inline void setFloatingLevel(QWidget* window, int level) {
    if (!window) return;
    const bool shown = window->isVisible();
    Qt::WindowFlags flags = Qt::Tool;
    if (level >= 25) flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    if (shown) window->show();
}

// The program's close: `closing` is set meanwhile, so that the window's close handler knows the
// user did not ask for it.
inline void closeFloating(QWidget* window, bool& closing) {
    if (!window) return;
    closing = true;
    window->close();
    closing = false;
}

}  // namespace mx::toothwindow
