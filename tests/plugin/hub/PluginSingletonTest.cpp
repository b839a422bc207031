// The running filter is looked up once, at the first call: when the bundle's first menu title is
// not registered with the host by then, the answer stays null for the life of the process.
#include "tests/support/plugin/PluginFixture.h"

namespace {

TEST(PluginSingleton, FirstLookUpBeforeRegistrationStaysNull) {
    EXPECT_EQ(mx::MaxillonPluginFilter::plugin(), nullptr);
    // The host loads the plug-in afterwards: the answer does not change.
    const QString library = mxtest::binaryDir() + QStringLiteral("/plugins/libMaxillon.so");
    ASSERT_TRUE(PluginManager::shared().loadPlugin(library));
    mxtest::clock().drain();
    ASSERT_NE(PluginManager::shared().plugins().value(QStringLiteral("Maxillon")), nullptr);
    EXPECT_EQ(mx::MaxillonPluginFilter::plugin(), nullptr);
}

}  // namespace
