#pragma once
// Small helpers of the implant information panel and its panels: setting a control without sending
// its action, reading a button's state (the plug-in's window helpers, MXWindowControls.h) and a
// text localised by key with its English default. A missing control (a layout without it) is passed
// over.
//
// Main thread only.
#include <QString>

#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXWindowControls.h"

namespace mx::implantwindow {

using windowcontrols::isChecked;
using windowcontrols::setChecked;
using windowcontrols::setEnabled;

inline QString localizedKey(const char* key, const char* englishDefault) {
    return MXLocalization::localizedStringForKey(QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

}  // namespace mx::implantwindow
