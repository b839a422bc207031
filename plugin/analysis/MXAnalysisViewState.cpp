#include "plugin/analysis/MXAnalysisViewState.h"

#include "plugin/plan/MXArticulator.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/RulerDrawing.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/view3d/MX3DPointTool.h"

namespace mx {

MXAnalysisViewState::MXAnalysisViewState(SRView* view) : view(view), smileLineTool(std::make_unique<MX3DPointTool>(view)) {
    // Sphere look of the smile-line points: radius 0.4 mm, pink.
    smileLineTool->setRadius(0.4);
    smileLineTool->setColorRed(252.0 / 255.0, 107.0 / 255.0, 209.0 / 255.0);
    // Restored points rebuild the smile line.
    smileLineTool->setRestoreCallback([view](MX3DPointTool* tool) { SRViewMXSmileLine(view).shouldRestoreSmileLineFromObject(tool); });
    for (auto& ruler : rulers) ruler = std::make_unique<MXRuler>(view);
}

MXAnalysisViewState::~MXAnalysisViewState() {
    if (isRunArticulator) SRViewMXArticulator::viewArticulatorWillEnd(articulator.get());
}

void MXAnalysisViewState::deleteAllActors() {
    if (MXSRViewPlanState::forView(view).windowIsClosing) {
        // The workspace ends (its plan was kept before): the actors go, and no undo step is left
        // behind for objects that end with it.
        analysis::RulerDrawing(view).deleteAllRulerActors();
        SRViewMXSmileLine(view).closeAndReleaseMXSmileLine();
        return;
    }
    analysis::RulerEditing(view).deleteAllMeasures();
    SRViewMXSmileLine(view).deleteSmileLine();
}

}  // namespace mx
