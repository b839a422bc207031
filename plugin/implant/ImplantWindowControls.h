#pragma once
// Small helpers of the implant information panel and its panels: setting a control without sending
// its action, reading a button's state and a text localised by key with its English default. A
// missing control (a layout without it) is passed over.
//
// Main thread only.
#include <QAbstractButton>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

#include "plugin/core/MXLocalization.h"

namespace mx::implantwindow {

inline void setChecked(QAbstractButton* button, bool on) {
    if (!button) return;
    const QSignalBlocker block(button);
    button->setChecked(on);
}

inline bool isChecked(const QAbstractButton* button) { return button && button->isChecked(); }

inline void setEnabled(QWidget* widget, bool on) {
    if (widget) widget->setEnabled(on);
}

inline QString localizedKey(const char* key, const char* englishDefault) {
    return MXLocalization::localizedStringForKey(QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

}  // namespace mx::implantwindow
