// analysis::Steps: the measurements' steps of a workspace's start and end (MXSRWorkspaceSteps.h),
// registered when the library loads: the rulers, the smile line and the articulator set up, and
// the rulers and smile line released at the end.
#include "host/surface/SRView.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::analysis {

namespace {

template <class Action>
view3d::WorkspaceSteps::Step withAnalysis(Action action) {
    return [action](SRView* view) {
        if (MXAnalysisServices* a = MXAnalysisServices::shared()) action(a, view);
    };
}

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 5a, 5d, 5f: the rulers, the smile line, the articulator.
    WorkspaceSteps::add(Phase::Start, 51, QStringLiteral("rulers"), withAnalysis([](MXAnalysisServices* a, SRView* view) { a->loadRuler(view); }));
    WorkspaceSteps::add(Phase::Start, 54, QStringLiteral("smile line"),
                        withAnalysis([](MXAnalysisServices* a, SRView* view) { a->loadMXSmileLine(view); }));
    WorkspaceSteps::add(Phase::Start, 56, QStringLiteral("articulator"),
                        withAnalysis([](MXAnalysisServices* a, SRView* view) { a->loadMXArticulator(view); }));

    // End 17a, 17c: the rulers and the smile line.
    WorkspaceSteps::add(Phase::End, 171, QStringLiteral("rulers"),
                        withAnalysis([](MXAnalysisServices* a, SRView* view) { a->closeAndReleaseRuler(view); }));
    WorkspaceSteps::add(Phase::End, 173, QStringLiteral("smile line"),
                        withAnalysis([](MXAnalysisServices* a, SRView* view) { a->closeAndReleaseMXSmileLine(view); }));
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::analysis
