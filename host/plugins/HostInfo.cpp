/*
 * Works out which database folder is in force and builds the dictionary that describes the host to
 * plug-ins. The folder is looked up anew on each call, so a later change of the option takes
 * effect at once. The option is the only state kept here, and a mutex guards it.
 */
#include "host/plugins/HostInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#include "platform/QtLog.h"
#include "platform/UserDefaults.h"

namespace HostInfo {

namespace {

std::mutex gFolderMutex;
QString gFolderOption;  // guarded by gFolderMutex

}  // namespace

QString cleanFolder(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

QString defaultDatabaseFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share/Maxillon");
    return cleanFolder(base + QStringLiteral("/Database"));
}

void setDatabaseFolderOption(const QString& folder) {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    // A relative folder is made absolute now, so a later change of the working directory does not
    // move it. An empty string clears the option.
    gFolderOption = folder.isEmpty() ? QString() : cleanFolder(folder);
}

QString databaseFolderSetting() {
    {
        // The lock covers only the copy of the option; the environment and the default are read
        // after it is released.
        std::lock_guard<std::mutex> lock(gFolderMutex);
        if (!gFolderOption.isEmpty()) return gFolderOption;
    }
    const QString fromEnvironment = qEnvironmentVariable("MX_DATABASE_DIR");
    if (!fromEnvironment.isEmpty()) return cleanFolder(fromEnvironment);
    return defaultDatabaseFolder();
}

QString documentsDirectory() {
    const QString folder = databaseFolderSetting();
    // mkpath also succeeds when the folder already exists. On failure the path is still returned,
    // so callers cannot take it as proof that the folder exists.
    if (!QDir().mkpath(folder)) platform::logError(QStringLiteral("Database : cannot create the documents folder %1").arg(folder));
    return folder;
}

QVariantMap mainBundleInfoDictionary() {
    auto& defaults = platform::UserDefaults::standard();
    QString executable = defaults.stringForKey(QStringLiteral("HostExecutableName"));
    // A preference set to an empty string counts as not set.
    if (executable.isEmpty()) executable = QString::fromLatin1(kExecutableName);
    QString version = defaults.stringForKey(QStringLiteral("HostVersion"));
    if (version.isEmpty()) version = QString::fromLatin1(kVersion);
    return {{QStringLiteral("CFBundleExecutable"), executable},
            {QStringLiteral("CFBundleShortVersionString"), version},
            {QStringLiteral("CFBundleName"), QStringLiteral("Maxillon")}};
}

}  // namespace HostInfo
