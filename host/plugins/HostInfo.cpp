#include "host/plugins/HostInfo.h"

#include "platform/UserDefaults.h"

namespace HostInfo {

QVariantMap mainBundleInfoDictionary() {
    auto& defaults = platform::UserDefaults::standard();
    QString executable = defaults.stringForKey(QStringLiteral("HostExecutableName"));
    if (executable.isEmpty()) executable = QString::fromLatin1(kExecutableName);
    QString version = defaults.stringForKey(QStringLiteral("HostVersion"));
    if (version.isEmpty()) version = QString::fromLatin1(kVersion);
    return {{QStringLiteral("CFBundleExecutable"), executable},
            {QStringLiteral("CFBundleShortVersionString"), version},
            {QStringLiteral("CFBundleName"), QStringLiteral("Maxillon")}};
}

}  // namespace HostInfo
