#pragma once
// Short forms shared by the principal class's source files.
#include <QString>

#include "plugin/core/MXLocalization.h"

namespace mx::hub {

// A text looked up by its English text.
inline QString L(const QString& englishText) { return MXLocalization::localizedString(englishText); }
// A text looked up by its upper-case key, with its English default.
inline QString LK(const QString& key, const QString& englishDefault) { return MXLocalization::localizedStringForKey(key, englishDefault); }

}  // namespace mx::hub
