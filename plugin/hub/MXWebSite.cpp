#include "plugin/hub/MXWebSite.h"

#include "platform/UserDefaults.h"

namespace mx {

QUrl MXWebSite::urlForPath(const QString& path) {
    const QString server = platform::UserDefaults::standard().stringForKey(QString::fromLatin1(MXWebServerURLKey)).trimmed();
    if (server.isEmpty()) return QUrl();
    QUrl url(server, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    QString base = url.path();
    while (base.endsWith('/')) base.chop(1);
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString MXWebSite::supportAddress() {
    return platform::UserDefaults::standard().stringForKey(QString::fromLatin1(MXSupportMailAddressKey)).trimmed();
}

QByteArray MXWebSite::mailURL(const QString& address, const QString& subject, const QString& body) {
    return QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(address, QByteArrayLiteral("@")) + QByteArrayLiteral("?SUBJECT=") +
           QUrl::toPercentEncoding(subject) + QByteArrayLiteral("&BODY=") + QUrl::toPercentEncoding(body);
}

}  // namespace mx
