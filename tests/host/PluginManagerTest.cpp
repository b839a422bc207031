/*
 * Loads a real plug-in library from the build tree and checks how its filter is registered,
 * started and offered events, then checks the host's answers about its own identity. Filters are
 * looked up by menu title, and several titles may lead to one filter. Loading has to come before
 * starting or dispatching, so each test that needs the plug-in loads it into its own manager.
 * Unusable libraries must leave a log line and an empty registry.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibrary>

#include "host/plugins/HostInfo.h"
#include "host/plugins/PluginManager.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "TestSupport.h"

namespace {

QString pluginsFolder() { return mxtest::binaryDir() + QStringLiteral("/tests/plugins"); }

struct Counters {
    int init = 0;
    int start = 0;
    QString menu;
};

// Reads the counters through a function the plug-in exports. The function pointer type must match
// that function exactly, as the cast is unchecked. If the symbol is not found the counters stay 0,
// so the checks for 1 fail instead of crashing.
Counters countersOf(PluginFilter* filter) {
    QLibrary library(pluginsFolder() + QStringLiteral("/libmxtestplugin.so"));
    using Read = void (*)(PluginFilter*, int*, int*, QString*);
    auto read = reinterpret_cast<Read>(library.resolve("mx_testPluginCounters"));
    Counters c;
    if (read) read(filter, &c.init, &c.start, &c.menu);
    return c;
}

class FakeViewer {};

}  // namespace

TEST(PluginManager, LoadsLibraryRegistersEveryMenuTitleAndStartsIt) {
    PluginManager manager;
    // The return value counts libraries, while plugins() counts menu titles: one library with two
    // titles gives 1 and 2.
    ASSERT_EQ(manager.loadPluginsFromFolder(pluginsFolder()), 1);
    ASSERT_EQ(manager.plugins().size(), 2);
    PluginFilter* filter = manager.plugins().value(QStringLiteral("Test Plug-in"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(manager.plugins().value(QStringLiteral("Test Plug-in Again")), filter);
    EXPECT_EQ(countersOf(filter).init, 1);
    EXPECT_TRUE(manager.bundlePathForMenuTitle(QStringLiteral("Test Plug-in")).endsWith(QStringLiteral("mxtestplugin.resources")));

    // Only the address matters here, so nothing may read through this pointer as a
    // ViewerController. It is cast back before the delete because deleting through an unrelated
    // type is undefined.
    auto* viewer = reinterpret_cast<ViewerController*>(new FakeViewer);
    EXPECT_EQ(manager.startPlugin(QStringLiteral("Test Plug-in Again"), viewer), 0);
    EXPECT_EQ(filter->viewerController, viewer);
    const Counters c = countersOf(filter);
    EXPECT_EQ(c.start, 1);
    EXPECT_EQ(c.menu, QStringLiteral("Test Plug-in Again"));
    delete reinterpret_cast<FakeViewer*>(viewer);
}

TEST(PluginManager, UnusableLibrariesAreReportedAndSkipped) {
    platform::LogCapture log;
    PluginManager manager;
    // Not a library at all.
    const QString folder = mxtest::homeDir() + QStringLiteral("/plugins");
    QDir().mkpath(folder);
    QFile junk(folder + QStringLiteral("/libjunk.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an ELF file");
    // Closing flushes the buffered text, so the loader meets a file with content.
    junk.close();
    EXPECT_EQ(manager.loadPluginsFromFolder(folder), 0);
    EXPECT_TRUE(log.contains("cannot be loaded"));
    // A real library without the entry point (the host library itself).
    const QString hostLibrary = mxtest::binaryDir() + QStringLiteral("/host/libhost.so");
    EXPECT_FALSE(manager.loadPlugin(hostLibrary));
    EXPECT_TRUE(log.contains("has no entry point"));
    EXPECT_TRUE(manager.plugins().isEmpty());
    // An unknown title gives -1, against 0 for a successful start.
    EXPECT_EQ(manager.startPlugin(QStringLiteral("Nothing"), nullptr), -1);
    EXPECT_EQ(manager.loadPluginsFromFolder(folder + QStringLiteral("/missing")), 0);
}

TEST(PluginManager, EventsGoToFiltersUntilOneConsumesThem) {
    PluginManager manager;
    ASSERT_EQ(manager.loadPluginsFromFolder(pluginsFolder()), 1);
    platform::Event event;
    QObject viewer;
    EXPECT_TRUE(manager.dispatchEvent(event, &viewer));
    // The event is the same as before; without a viewer no filter consumes it.
    EXPECT_FALSE(manager.dispatchEvent(event, nullptr));
}

TEST(HostInfo, AnswersItsIdentityAndHonoursOverrides) {
    // The built-in answers are checked before the overrides are written, as they hold only while
    // both keys are unset.
    QVariantMap info = HostInfo::mainBundleInfoDictionary();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleExecutable")).toString(), QStringLiteral("maxillon"));
    EXPECT_EQ(info.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral("14.1.0"));
    auto& defaults = platform::UserDefaults::standard();
    // setString takes the value first and the key second.
    defaults.setString(QStringLiteral("Horos"), QStringLiteral("HostExecutableName"));
    defaults.setString(QStringLiteral("14.0.0"), QStringLiteral("HostVersion"));
    // The map was filled before the overrides, so it has to be fetched again to show them.
    info = HostInfo::mainBundleInfoDictionary();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleExecutable")).toString(), QStringLiteral("Horos"));
    EXPECT_EQ(info.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral("14.0.0"));
}
