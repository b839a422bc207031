#pragma once
// Small helpers of the plug-in's windows and their panels: setting a button's state without sending
// its action, reading it, and enabling a control. A missing control (a layout without it) is passed
// over. The windows' own helper headers (the tooth window's, the implant panel's) bring these into
// their namespaces beside what only their windows use.
//
// Main thread only.
#include <QAbstractButton>
#include <QSignalBlocker>
#include <QWidget>

namespace mx::windowcontrols {

// Checks or unchecks `button` without sending its signals (no action runs).
inline void setChecked(QAbstractButton* button, bool on) {
    if (!button) return;
    const QSignalBlocker block(button);
    button->setChecked(on);
}

// False for no button.
inline bool isChecked(const QAbstractButton* button) { return button && button->isChecked(); }

inline void setEnabled(QWidget* widget, bool on) {
    if (widget) widget->setEnabled(on);
}

}  // namespace mx::windowcontrols
