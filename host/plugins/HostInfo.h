#pragma once
// The host application's own information dictionary, as the plug-in reads it to decide whether it
// can run here: "CFBundleExecutable" (the executable name) and "CFBundleShortVersionString" (the
// plug-in protocol level the host implements). Both can be overridden by the host preferences
// "HostExecutableName" and "HostVersion" (so that the refusal paths of a plug-in can be exercised).
#include <QString>
#include <QVariantMap>

namespace HostInfo {

inline constexpr const char* kExecutableName = "maxillon";
inline constexpr const char* kVersion = "14.1.0";

// {"CFBundleExecutable": ..., "CFBundleShortVersionString": ..., "CFBundleName": "Maxillon"}.
QVariantMap mainBundleInfoDictionary();

}  // namespace HostInfo
