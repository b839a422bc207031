#pragma once
// The maker's web site and support address, as the About window, the help command and the support
// mail reach them. Both are settings of the installation, empty by default (like the update server
// "MXUpdateServerURL"): without them the commands that would open the product page, the help page
// or a mail say so in an alert that names the setting.
//
//   "MXWebServerURL"        the web server, e.g. "http://www.example.org" (http or https); the
//                           product page is "/software/maxillon/" and the help page
//                           "/software/maxillon/help" on it
//   "MXSupportMailAddress"  the support address, e.g. "support@example.org"
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace mx {

inline constexpr char MXWebServerURLKey[] = "MXWebServerURL";
inline constexpr char MXSupportMailAddressKey[] = "MXSupportMailAddress";

class MXWebSite {
public:
    MXWebSite() = delete;

    // The address of `path` on the web server; an invalid URL when no (usable) server is set.
    static QUrl urlForPath(const QString& path);
    static QUrl productPageURL() { return urlForPath(QStringLiteral("/software/maxillon/")); }
    static QUrl helpPageURL() { return urlForPath(QStringLiteral("/software/maxillon/help")); }
    // The support address (trimmed); empty when none is set.
    static QString supportAddress();

    // "mailto:<address>?SUBJECT=<subject>&BODY=<body>", each part percent-encoded as UTF-8: every
    // byte but the unreserved characters (letters, digits, "-", ".", "_", "~") is escaped, and "@"
    // is kept in the address. So "&", "=", "?", "#" and "+" in a subject or body arrive as typed.
    static QByteArray mailURL(const QString& address, const QString& subject, const QString& body);

    // The alerts of a command whose setting is not made, naming the setting (and logging it).
    static void alertNoHelpPage();
    static void alertNoProductPage();
    static void alertNoSupportAddress();
};

}  // namespace mx
