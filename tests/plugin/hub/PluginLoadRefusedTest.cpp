// The plug-in loaded into a host whose executable is named "Horos": one alert at the load, and no
// start ever after.
#include <QFile>

#include "tests/support/plugin/PluginFixture.h"
#include "platform/Log.h"

namespace {

TEST(PluginLoadRefused, HostNamedHorosGetsTheAlertAndNeverStarts) {
    platform::UserDefaults::standard().setString(QStringLiteral("Horos"), QStringLiteral("HostExecutableName"));
    platform::LogCapture log;
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon for OsiriX"))
        .informative(QStringLiteral("This version of Maxillon is not compatible with Horos. Please uninstall the plugin and install "
                                    "Maxillon for Horos instead."))
        .buttons({QStringLiteral("OK")});
    mx::MaxillonPluginFilter* filter = pluginfx::loadedPlugin();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(log.contains("Maxillon : App executable name : Horos"));
    EXPECT_TRUE(log.contains("Maxillon : *** Can't init plugin : wrong executable name"));
    EXPECT_FALSE(log.contains("Maxillon : Init version"));
    // The load's crash-flag blocks were never queued.
    const QString documents = BrowserController::currentBrowser()->documentsDirectory();
    EXPECT_FALSE(QFile::exists(documents + QStringLiteral("/MAXILLON/initCrashFlag.tmp")));

    // Every later start returns at once, even after the host's name changed back.
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("HostExecutableName"));
    ViewerController viewer(pluginfx::phantom().series);
    EXPECT_EQ(PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), &viewer), 0);
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(filter->cprController(), nullptr);
}

}  // namespace
