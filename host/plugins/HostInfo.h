#pragma once
// The host application's own information dictionary, as the plug-in reads it to decide whether it
// can run here: "CFBundleExecutable" (the executable name) and "CFBundleShortVersionString" (the
// plug-in protocol level the host implements). Both can be overridden by the host preferences
// "HostExecutableName" and "HostVersion" (so that the refusal paths of a plug-in can be exercised).
//
// The database folder the host's settings name, which is also the documents folder under which a
// plug-in keeps its own folders: in order of precedence, the folder given on the command line
// (setDatabaseFolderOption), the environment variable MX_DATABASE_DIR, or "Database" in the
// user's application data folder. The database browser works in it (BrowserController). These
// answer on any thread.
#include <QString>
#include <QVariantMap>

namespace HostInfo {

inline constexpr const char* kExecutableName = "maxillon";
inline constexpr const char* kVersion = "14.1.0";

// {"CFBundleExecutable": ..., "CFBundleShortVersionString": ..., "CFBundleName": "Maxillon"}.
QVariantMap mainBundleInfoDictionary();

// The absolute path of a folder, cleaned (no ".", "..", doubled or trailing separators).
QString cleanFolder(const QString& folder);
// The folder given on the command line (empty: none); takes precedence over the environment.
void setDatabaseFolderOption(const QString& folder);
// The database folder the settings name now (option, MX_DATABASE_DIR, default).
QString databaseFolderSetting();
// "Database" in the user's application data folder.
QString defaultDatabaseFolder();
// The folder the settings name now, created with its parents when missing (an error line when it
// cannot be).
QString documentsDirectory();

}  // namespace HostInfo
