// Version comparisons, the automatic update check and the usage ping of the principal class.
//
// The maker's server is a setting, "MXUpdateServerURL" (for example "http://updates.example.org");
// without it no request is made: the update check ends as if the server had not answered and the
// ping sends nothing. Requests are plain HTTP GETs, synchronous, without a body.
#include <QStringList>
#include <QUrl>

#include "host/plugins/HostInfo.h"
#include "platform/Network.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx {

namespace {

constexpr char kUpdateServerKey[] = "MXUpdateServerURL";
constexpr char kUpdateWarningFlagKey[] = "pluginVersionUpdateWarningFlagKey";
constexpr char kFirstSessionKey[] = "MPRFirstPluginSession";
constexpr char kVersionAtFirstSessionKey[] = "pluginVersionAtFirstSessionKey";

// The integer a version component starts with (0 without a leading digit).
int leadingInteger(const QString& text) {
    int value = 0, digits = 0;
    for (QChar c : text) {
        if (!c.isDigit() || digits >= 9) break;
        value = value * 10 + c.digitValue();
        ++digits;
    }
    return value;
}

// The server's address for `path`, or an invalid URL when no server is set.
QUrl serverURL(const QString& path) {
    const QString server = platform::UserDefaults::standard().stringForKey(QString::fromLatin1(kUpdateServerKey)).trimmed();
    if (server.isEmpty()) return QUrl();
    QUrl url(server);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) return QUrl();
    QString base = url.path();
    while (base.endsWith('/')) base.chop(1);
    url.setPath(base + path);
    return url;
}

}  // namespace

bool MaxillonPluginFilter::_isVersion(const QString& a, const QString& lowerThenVersion) {
    const QStringList pa = a.split('.');
    const QStringList pb = lowerThenVersion.split('.');
    auto component = [](const QStringList& parts, int i) { return i < parts.size() ? leadingInteger(parts.at(i)) : 0; };
    const bool withPatch = pa.size() >= 3 && pb.size() >= 3;
    const int va[3] = {component(pa, 0), component(pa, 1), withPatch ? component(pa, 2) : 0};
    const int vb[3] = {component(pb, 0), component(pb, 1), withPatch ? component(pb, 2) : 0};
    for (int i = 0; i < 3; ++i)
        if (va[i] != vb[i]) return va[i] < vb[i];
    return false;
}

bool MaxillonPluginFilter::_isOsiriXVersionLowerThanVersion(const QString& version) const {
    return _isVersion(HostInfo::mainBundleInfoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString(), version);
}

bool MaxillonPluginFilter::_isOsiriXVersionHigherThenMaxAuthorizedVersion() const {
    return _isVersion(QString::fromLatin1(MXMainExecutableMaxVersionRequired),
                      HostInfo::mainBundleInfoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString());
}

std::optional<QString> MaxillonPluginFilter::_pluginRequiredUpdateWithError(int* error) {
    if (error) *error = 0;
    const QUrl url = serverURL(QStringLiteral("/maxillon/version.txt"));
    if (!url.isValid()) {
        if (error) *error = 1;
        return std::nullopt;
    }
    const platform::HttpResponse response = platform::Network::get(url);
    if (!response.ok()) {
        if (error) *error = 2;
        return std::nullopt;
    }
    const QString latest = QString::fromUtf8(response.body);
    if (_isVersion(pluginVersion_, latest)) return latest;
    return std::nullopt;
}

void MaxillonPluginFilter::_checkPluginUpdate() {
    auto& defaults = platform::UserDefaults::standard();
    const QString key = QString::fromLatin1(kUpdateWarningFlagKey);
    if (defaults.stringForKey(key).isNull()) defaults.setString(pluginVersion_, key);
    if (defaults.stringForKey(key) == pluginVersion_) return;
    int error = 0;
    const std::optional<QString> latest = _pluginRequiredUpdateWithError(&error);
    if (latest && error == 0) {
        _alertPluginUpdateAvailable(*latest);
        defaults.setString(pluginVersion_, key);
    }
}

void MaxillonPluginFilter::_stats() {
    // The ping asks for the fixed path of this build, whatever the bundle says.
    const QUrl url = serverURL(QStringLiteral("/maxillon/version/7-0-0.txt"));
    if (url.isValid()) (void)platform::Network::get(url);
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.boolForKey(QString::fromLatin1(kFirstSessionKey))) defaults.setBool(false, QString::fromLatin1(kFirstSessionKey));
    const QString key = QString::fromLatin1(kVersionAtFirstSessionKey);
    if (defaults.stringForKey(key) == pluginVersion_) return;
    defaults.setString(pluginVersion_, key);
}

}  // namespace mx
