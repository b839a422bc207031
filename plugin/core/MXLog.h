#pragma once
// Log lines shared by the plug-in's parts.
#include <QLatin1String>
#include <QString>

#include "platform/QtLog.h"

namespace mx {

// Logs "Maxillon : <name> not available yet": the entry of an operation whose work belongs to a
// part of the plug-in that does not exist yet; it changes nothing.
inline void logNotAvailableYet(const char* name) { platform::log(QStringLiteral("%1 not available yet").arg(QLatin1String(name))); }

}  // namespace mx
