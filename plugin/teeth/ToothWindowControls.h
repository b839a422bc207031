#pragma once
// Small helpers of the teeth's windows (the tooth window with its gum-bar part, the temporary
// crown window): setting a control without sending its action and reading a button's state. A
// missing control (a layout without it) is passed over.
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

}  // namespace mx::toothwindow
