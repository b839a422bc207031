// The plug-in loaded from a bundle without its implant catalogue: one alert at the load, and no
// start ever after.
#include "tests/support/plugin/PluginFixture.h"
#include "tests/plugin/hub/CatalogueBundle.h"
#include "platform/Log.h"

namespace {

TEST(CatalogueMissing, OneAlertAtTheLoadAndNoStart) {
    pluginfx::expectLoadRefusedForCatalogue(nullptr, "no data file ImplantCatalogue.json in the plug-in bundle");
}

}  // namespace
