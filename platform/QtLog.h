#pragma once
// QString overloads of the product log (see Log.h).
#include <QString>

#include "platform/Log.h"

namespace platform {

inline void log(const QString& message) { log(std::string_view(message.toStdString())); }
inline void logError(const QString& message) { logError(std::string_view(message.toStdString())); }
inline void log(const char* message) { log(std::string_view(message)); }
inline void logError(const char* message) { logError(std::string_view(message)); }

}  // namespace platform
