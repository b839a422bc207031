// The plug-in loaded from a bundle whose implant catalogue is damaged (cut short): one alert at the
// load, and no start ever after.
#include "tests/support/plugin/PluginFixture.h"
#include "tests/plugin/hub/CatalogueBundle.h"
#include "platform/Log.h"

namespace {

TEST(CatalogueDamaged, OneAlertAtTheLoadAndNoStart) {
    pluginfx::expectLoadRefusedForCatalogue(R"({"format": 1, "companies": ["Generic Implant"], "implants": [{"id": 0,)", "is damaged: not JSON");
}

}  // namespace
