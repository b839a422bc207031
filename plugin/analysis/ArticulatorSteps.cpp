// The articulator's step of a workspace's end (MXSRWorkspaceSteps.h), registered when the library
// loads: its window closes with the 3D window, so that it never acts on a closed view.
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::analysis {

namespace {

void registerSteps() {
    view3d::WorkspaceSteps::add(view3d::Phase::End, 175, QStringLiteral("articulator window"),
                                [](SRView* view) { SRViewMXArticulator(view).closeArticulatorWindow(); });
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::analysis
