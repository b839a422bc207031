#pragma once
// Short forms shared by the principal class's source files.
#include <QString>

#include "platform/Alerts.h"
#include "plugin/core/MXLocalization.h"

namespace mx::hub {

// A text looked up by its English text.
inline QString L(const QString& englishText) { return MXLocalization::localizedString(englishText); }
// A text looked up by its upper-case key, with its English default.
inline QString LK(const QString& key, const QString& englishDefault) { return MXLocalization::localizedStringForKey(key, englishDefault); }

// A modal alert titled "Maxillon" with `text` and one button "OK" (an informational panel with
// that style).
inline void maxillonAlert(const QString& text, platform::AlertStyle style = platform::AlertStyle::Warning) {
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Maxillon");
    spec.informativeText = text;
    spec.buttons = QStringList{QStringLiteral("OK")};
    spec.style = style;
    platform::Alert::runModal(spec);
}

}  // namespace mx::hub
