// The About window, the help page and the support mail: the version shown, the product page and
// the mails opened through the workspace (recorded by the harness) from the settings of the web
// server and the support address, their exact escaping, and an alert naming the setting without
// those settings.
#include <QAbstractButton>
#include <QLabel>

#include <functional>

#include "tests/support/plugin/PluginFixture.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXWebSite.h"
#include "tests/support/TestSupport.h"

namespace {

using mx::MaxillonPluginFilter;
using mx::MXAboutWindowController;
using mx::MXWebSite;

using mxtest::store;

// Takes the server first and the address second; both are strings, so swapped arguments would
// still compile. Calling it again replaces the earlier values, which lets a test change servers
// between two commands.
void setSite(const QString& server, const QString& address) {
    store().setString(server, QString::fromLatin1(mx::MXWebServerURLKey));
    store().setString(address, QString::fromLatin1(mx::MXSupportMailAddressKey));
}

class AboutAndSupport : public pluginfx::PluginRunTest {};

TEST_F(AboutAndSupport, AboutShowsTheBundleVersionAndOneWindowServesEveryCommand) {
    const QString version = platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    // Two dots mean a three-part version such as 14.1.0. An empty version has none and stops the
    // test here, before the label and the controller could agree on two empty strings.
    ASSERT_EQ(version.count('.'), 2);
    filter->appWindows().openAboutWindow();
    MXAboutWindowController* about = filter->appWindows().aboutWindowController();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->pluginVersion(), nullptr);
    EXPECT_EQ(about->pluginVersion()->text(), version);
    EXPECT_EQ(about->version(), version);
    EXPECT_TRUE(about->window()->isVisible());
    EXPECT_TRUE(about->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The same pointer is used after the close, so the test relies on the controller outliving its
    // window's closing; the next command must show that window again instead of building another.
    about->window()->close();
    filter->appWindows().openAboutWindow();
    EXPECT_EQ(filter->appWindows().aboutWindowController(), about);
    EXPECT_TRUE(about->window()->isVisible());
    about->window()->close();
}

// Without the settings nothing is opened, and every command says so in an alert naming its setting.
TEST_F(AboutAndSupport, WithoutSettingsEveryCommandNamesItsSettingInAnAlert) {
    const QString server = QStringLiteral("which holds no http or https address.");
    struct Case {
        const char* name;
        std::function<void()> command;
        QString title, message;
    };
    // Opened before the table is built, because the lambdas of the first two cases capture this
    // controller pointer by value.
    filter->appWindows().openAboutWindow();
    MXAboutWindowController* about = filter->appWindows().aboutWindowController();
    const Case cases[] = {
        {"About: product page", [about] { about->urlButton()->click(); }, QStringLiteral("No Product Page"),
         QStringLiteral("The product page is on the web server named by the setting \"MXWebServerURL\", ") + server},
        {"About: mail", [about] { about->emailButton()->click(); }, QStringLiteral("No Support Address"),
         QStringLiteral("Mails go to the address named by the setting \"MXSupportMailAddress\", which is not set.")},
        {"Help...", [this] { filter->appWindows().openHelpUrl(); }, QStringLiteral("No Help Page"),
         QStringLiteral("The help page is on the web server named by the setting \"MXWebServerURL\", ") + server},
        {"Report a Bug...", [this] { filter->appWindows().sendBugReportMail(); }, QStringLiteral("No Support Address"),
         QStringLiteral("Mails go to the address named by the setting \"MXSupportMailAddress\", which is not set.")},
    };
    // Both buttons must stay enabled without settings: click() does nothing on a disabled button,
    // so the alert explaining the missing setting would never appear.
    EXPECT_TRUE(about->urlButton()->isEnabled());
    EXPECT_TRUE(about->emailButton()->isEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that a log line written by an earlier command cannot
        // satisfy the check for a later one.
        platform::LogCapture capture;
        // The expected alert is set up before the command runs, since the command itself raises
        // it.
        mxtest::expectAlert().message(c.title).informative(c.message).buttons({QStringLiteral("OK")});
        c.command();
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        EXPECT_TRUE(capture.contains("Maxillon : *** No "));
    }
    // One check covers all four commands, as the recorded addresses add up over a test.
    EXPECT_TRUE(mxtest::openedUrls().isEmpty());
    // A server that is no http(s) address counts as none.
    setSite(QStringLiteral("ftp://files.example.org"), QString());
    // The ftp address is not empty, so this case tells a check of the scheme from a mere check for
    // a missing value.
    mxtest::expectAlert().message(QStringLiteral("No Help Page"));
    filter->appWindows().openHelpUrl();
    EXPECT_TRUE(mxtest::openedUrls().isEmpty());
    about->window()->close();
}

TEST_F(AboutAndSupport, ProductAndHelpPagesAreOnTheConfiguredServer) {
    setSite(QStringLiteral("http://www.example.org/"), QStringLiteral("support@example.org"));
    filter->appWindows().openAboutWindow();
    MXAboutWindowController* about = filter->appWindows().aboutWindowController();
    ASSERT_TRUE(about->urlButton()->isEnabled());
    about->urlButton()->click();
    filter->appWindows().openHelpUrl();
    // The first server ends in a slash and this one does not, yet both results have exactly one
    // slash at the join. The path "/base" must be kept; resolving "software/maxillon/help" as a
    // relative link would replace it.
    setSite(QStringLiteral("https://example.org/base"), QStringLiteral("support@example.org"));
    filter->appWindows().openHelpUrl();
    // Stops the test on a wrong count, because the lines below index the list. The order is that
    // of the commands: product page, help, then help on the second server.
    ASSERT_EQ(mxtest::openedUrls().size(), 3);
    EXPECT_EQ(mxtest::openedUrls()[0].toString(), QStringLiteral("http://www.example.org/software/maxillon/"));
    EXPECT_EQ(mxtest::openedUrls()[1].toString(), QStringLiteral("http://www.example.org/software/maxillon/help"));
    EXPECT_EQ(mxtest::openedUrls()[2].toString(), QStringLiteral("https://example.org/base/software/maxillon/help"));
    about->window()->close();
}

TEST_F(AboutAndSupport, MailsCarryTheSubjectAndTheVersionsEscapedExactly) {
    // The plus sign in the address must arrive as %2B, while the @ stays as it is.
    setSite(QStringLiteral("http://www.example.org"), QStringLiteral("support+maxillon@example.org"));
    filter->appWindows().sendBugReportMail();
    filter->appWindows().openAboutWindow();
    ASSERT_TRUE(filter->appWindows().aboutWindowController()->emailButton()->isEnabled());
    filter->appWindows().aboutWindowController()->emailButton()->click();
    // Spaces, accents and the characters that would end a part of the link arrive as typed.
    mx::hub::AppWindows::sendMailWithSubject(QStringLiteral("Q&A = é #1?"));
    // An empty subject opens no mail: four mails are asked for in this test, but only three links
    // are expected.
    mx::hub::AppWindows::sendMailWithSubject(QString());
    // Written out already escaped, so the expected text does not depend on the escaping under
    // test: %0A is a line feed, %20 a space, %7C the bar. The plug-in's version is appended
    // unescaped, since digits and dots need no escape.
    const QString body = QStringLiteral("%0A%0A------------%0AMessage%20send%20from%20maxillon%20version%2014.1.0%20%7C%20Maxillon%20version%20") +
                         platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    const QList<QUrl> urls = mxtest::openedUrls();
    ASSERT_EQ(urls.size(), 3);
    // Compared in encoded form, because toString() would turn some escapes, such as %20, back into
    // characters and hide a difference.
    EXPECT_EQ(urls[0].toEncoded(), ("mailto:support%2Bmaxillon@example.org?SUBJECT=Bug%20report&BODY=" + body).toUtf8());
    EXPECT_EQ(urls[1].toEncoded(), ("mailto:support%2Bmaxillon@example.org?SUBJECT=Contact&BODY=" + body).toUtf8());
    EXPECT_EQ(urls[2].toEncoded(), ("mailto:support%2Bmaxillon@example.org?SUBJECT=Q%26A%20%3D%20%C3%A9%20%231%3F&BODY=" + body).toUtf8());
    // Read back, the parts are the texts given.
    EXPECT_EQ(QUrl::fromPercentEncoding(urls[2].query(QUrl::FullyEncoded).section('&', 0, 0).mid(8).toUtf8()), QStringLiteral("Q&A = é #1?"));
    filter->appWindows().aboutWindowController()->window()->close();
}

TEST_F(AboutAndSupport, MailLinkEscapesEveryByteButTheUnreservedOnes) {
    // Calls the link builder directly, so no settings are needed. Letters, digits and "-._~" pass
    // unchanged, while each other character of the body becomes a percent sign and two hex digits,
    // for example "/" becomes %2F.
    EXPECT_EQ(MXWebSite::mailURL(QStringLiteral("a.b_c-d~e@x.org"), QStringLiteral("AZaz09-._~"), QStringLiteral("\n+/:;,")),
              QByteArrayLiteral("mailto:a.b_c-d~e@x.org?SUBJECT=AZaz09-._~&BODY=%0A%2B%2F%3A%3B%2C"));
    // Escaping works on UTF-8 bytes, not characters: "ü" is the two bytes C3 BC and gives two
    // escapes. An empty body still leaves "&BODY=" in the link.
    EXPECT_EQ(MXWebSite::mailURL(QStringLiteral("x@y.z"), QString::fromUtf8("ü"), QString()), QByteArrayLiteral("mailto:x@y.z?SUBJECT=%C3%BC&BODY="));
}

}  // namespace
