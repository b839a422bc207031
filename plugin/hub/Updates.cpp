#include "plugin/hub/Updates.h"

// hub::Updates: version comparisons, the automatic update check and the usage ping of the plug-in
// (before: the version part of MaxillonPluginFilter, MaxillonPluginFilterUpdate.cpp).
//
// The maker's server is a setting, "MXUpdateServerURL" (for example "http://updates.example.org");
// without it no request is made: the update check ends as if the server had not answered and the
// ping sends nothing. Requests are plain HTTP GETs without a body.
//
// The checks and the ping never block the main thread: each request runs on a worker with a
// time-out of kRequestTimeoutMs, and what a check finds is shown on the main thread afterwards. A
// check whose server has not answered within that time (measured by the main thread's clock, so
// the virtual clock of the tests drives it) ends as "no answer"; a later answer is dropped.
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

#include "host/plugins/HostInfo.h"
#include "platform/Dispatch.h"
#include "platform/Network.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/hub/Alerts.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx::hub {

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

// What the version request found: the newer version (none when the running one is not older),
// and the error (0 none, 1 no address to ask, 2 no answer).
struct VersionAnswer {
    std::optional<QString> latest;
    int error = 0;
};

// The version request itself (any thread): asks `url` and compares its answer with `running`.
VersionAnswer requestLatestVersion(const QUrl& url, const QString& running) {
    if (!url.isValid()) return {std::nullopt, 1};
    const platform::HttpResponse response = platform::Network::get(url, Updates::kRequestTimeoutMs);
    if (!response.ok()) {
        platform::logError(QStringLiteral("version request : %1").arg(response.errorString));
        return {std::nullopt, 2};
    }
    const QString latest = QString::fromUtf8(response.body);
    if (Updates::isVersionLower(running, latest)) return {latest, 0};
    return {std::nullopt, 0};
}

// The version request on a worker; `done` gets the answer on the main thread, or "no answer" when
// none has come within the time-out. Without a server address `done` runs at once.
void requestLatestVersionAsync(const QString& running, std::function<void(const VersionAnswer&)> done) {
    const QUrl url = serverURL(QStringLiteral("/maxillon/version.txt"));
    if (!url.isValid()) {
        done({std::nullopt, 1});
        return;
    }
    // Main thread only: the first of the answer and the time-out settles the request.
    struct Request {
        bool settled = false;
        platform::Dispatch::CallId timeout = 0;
        std::function<void(const VersionAnswer&)> done;
    };
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    auto settle = [](const std::shared_ptr<Request>& r, const VersionAnswer& answer) {
        if (r->settled) return;
        r->settled = true;
        platform::Dispatch::cancel(r->timeout);
        r->done(answer);
        r->done = nullptr;
    };
    request->timeout = platform::Dispatch::after(Updates::kRequestTimeoutMs / 1000.0,
                                                 [request, settle] { settle(request, {std::nullopt, 2}); });
    platform::Dispatch::globalAsync(
        [request, settle, url, running] {
            const VersionAnswer answer = requestLatestVersion(url, running);
            platform::Dispatch::mainAsync([request, settle, answer] { settle(request, answer); });
        },
        platform::QueuePriority::Default);
}

}  // namespace

Updates::Updates(QString pluginVersion) : pluginVersion_(std::move(pluginVersion)) {}

bool Updates::isVersionLower(const QString& a, const QString& lowerThenVersion) {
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

bool Updates::isHostVersionLowerThan(const QString& version) {
    return isVersionLower(HostInfo::mainBundleInfoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString(), version);
}

bool Updates::isHostVersionAboveMaximum() {
    return isVersionLower(QString::fromLatin1(MXMainExecutableMaxVersionRequired),
                      HostInfo::mainBundleInfoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString());
}

std::optional<QString> Updates::latestVersion(int* error) const {
    const VersionAnswer answer = requestLatestVersion(serverURL(QStringLiteral("/maxillon/version.txt")), pluginVersion_);
    if (error) *error = answer.error;
    return answer.latest;
}

void Updates::checkAtStart() const {
    auto& defaults = platform::UserDefaults::standard();
    const QString key = QString::fromLatin1(kUpdateWarningFlagKey);
    if (defaults.stringForKey(key).isNull()) defaults.setString(pluginVersion_, key);
    if (defaults.stringForKey(key) == pluginVersion_) return;
    const QString running = pluginVersion_;
    requestLatestVersionAsync(running, [running, key](const VersionAnswer& answer) {
        if (!answer.latest || answer.error != 0) return;
        hub::Alerts::alertPluginUpdateAvailable(*answer.latest);
        platform::UserDefaults::standard().setString(running, key);
    });
}

void Updates::checkNow() const {
    requestLatestVersionAsync(pluginVersion_, [](const VersionAnswer& answer) {
        if (answer.error != 0)
            hub::Alerts::alertPluginUpdateError();
        else if (answer.latest)
            hub::Alerts::alertPluginUpdateAvailable(*answer.latest);
        else
            hub::Alerts::alertPluginIsUpToDate();
    });
}

void Updates::ping() const {
    // The ping asks for the fixed path of this build, whatever the bundle says; its answer is not
    // read.
    const QUrl url = serverURL(QStringLiteral("/maxillon/version/7-0-0.txt"));
    if (url.isValid())
        platform::Dispatch::globalAsync([url] { (void)platform::Network::get(url, kRequestTimeoutMs); },
                                        platform::QueuePriority::Background);
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.boolForKey(QString::fromLatin1(kFirstSessionKey))) defaults.setBool(false, QString::fromLatin1(kFirstSessionKey));
    const QString key = QString::fromLatin1(kVersionAtFirstSessionKey);
    if (defaults.stringForKey(key) == pluginVersion_) return;
    defaults.setString(pluginVersion_, key);
}

}  // namespace mx::hub
