// analysis::Steps: the measurements' steps of a workspace's start and end (MXSRWorkspaceSteps.h),
// registered when the library loads: the rulers, the smile line and the articulator set up, and
// the rulers and smile line released at the end.
#include "host/surface/SRView.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::analysis {

namespace {

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 5a, 5d, 5f: the rulers, the smile line, the articulator.
    WorkspaceSteps::add(Phase::Start, 51, QStringLiteral("rulers"), [](SRView* view) { RulerSet(view).load(); });
    WorkspaceSteps::add(Phase::Start, 54, QStringLiteral("smile line"), [](SRView* view) { SRViewMXSmileLine(view).loadMXSmileLine(); });
    WorkspaceSteps::add(Phase::Start, 56, QStringLiteral("articulator"), [](SRView* view) { SRViewMXArticulator(view).loadMXArticulator(); });

    // End 17a, 17c: the rulers and the smile line.
    WorkspaceSteps::add(Phase::End, 171, QStringLiteral("rulers"), [](SRView* view) { RulerWindows(view).closeAndReleaseRuler(); });
    WorkspaceSteps::add(Phase::End, 173, QStringLiteral("smile line"),
                        [](SRView* view) { SRViewMXSmileLine(view).closeAndReleaseMXSmileLine(); });
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::analysis
