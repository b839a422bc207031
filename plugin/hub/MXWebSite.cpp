/*
 * Turns two stored settings into page addresses and mail links, and raises the alerts for when a
 * setting is of no use. Nothing is cached: the settings are read at each call, so a changed one
 * counts from the next call. Failure is reported by an invalid URL or an empty address, which a
 * caller must test before opening anything.
 */
#include "plugin/hub/MXWebSite.h"

#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXAlert.h"

namespace mx {

QUrl MXWebSite::urlForPath(const QString& path) {
    const QString server = platform::UserDefaults::standard().stringForKey(QString::fromLatin1(MXWebServerURLKey)).trimmed();
    if (server.isEmpty()) return QUrl();
    QUrl url(server, QUrl::StrictMode);
    // A server typed without its scheme parses as a bare path and has no host, so it is refused
    // here. QUrl lower-cases the scheme, so "HTTP" passes.
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    // Trailing slashes go because `path` brings its own: "/site//" becomes "/site", and the help
    // page "/site/software/maxillon/help".
    QString base = url.path();
    while (base.endsWith('/')) base.chop(1);
    url.setPath(base + path);
    // A null string removes the query together with its "?".
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString MXWebSite::supportAddress() {
    return platform::UserDefaults::standard().stringForKey(QString::fromLatin1(MXSupportMailAddressKey)).trimmed();
}

QByteArray MXWebSite::mailURL(const QString& address, const QString& subject, const QString& body) {
    // Encoding each part separately keeps the separators unambiguous: a subject "A&B" becomes
    // "A%26B" and cannot start a new field.
    return QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(address, QByteArrayLiteral("@")) + QByteArrayLiteral("?SUBJECT=") +
           QUrl::toPercentEncoding(subject) + QByteArrayLiteral("&BODY=") + QUrl::toPercentEncoding(body);
}

void MXWebSite::alertNoHelpPage() {
    platform::logError(QStringLiteral("No help page: the setting %1 names no web server").arg(QString::fromLatin1(MXWebServerURLKey)));
    MXAlert::alertWithLocalizedTitle(QStringLiteral("No Help Page"),
                                      QStringLiteral("The help page is on the web server named by the setting \"MXWebServerURL\", "
                                                     "which holds no http or https address."));
}

void MXWebSite::alertNoProductPage() {
    platform::logError(QStringLiteral("No product page: the setting %1 names no web server").arg(QString::fromLatin1(MXWebServerURLKey)));
    MXAlert::alertWithLocalizedTitle(QStringLiteral("No Product Page"),
                                      QStringLiteral("The product page is on the web server named by the setting \"MXWebServerURL\", "
                                                     "which holds no http or https address."));
}

void MXWebSite::alertNoSupportAddress() {
    platform::logError(QStringLiteral("No support mail: the setting %1 names no address").arg(QString::fromLatin1(MXSupportMailAddressKey)));
    MXAlert::alertWithLocalizedTitle(QStringLiteral("No Support Address"),
                                      QStringLiteral("Mails go to the address named by the setting \"MXSupportMailAddress\", which is not set."));
}

}  // namespace mx
