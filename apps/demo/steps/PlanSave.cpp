// The plan saved.
#include "apps/demo/steps/Steps.h"

#include "apps/demo/steps/Demo.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mxdemo {

// Archives the plan's objects, then prints the path the archive gives for the name DENTAL-OBJECTS.
void savePlan(Demo& demo) {
    demo.filter->planArchive().archivePluginObjects();
    say(QStringLiteral("  %1").arg(demo.filter->planArchive().dataPathForPathName(QStringLiteral("DENTAL-OBJECTS"))));
}

}  // namespace mxdemo
