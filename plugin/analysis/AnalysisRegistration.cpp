// analysis::Registration: what the measurement tools add to the 3D view, registered when the library
// loads: the ruler (100), the orthodontic ruler (107), the smile line (104) and the occlusal
// points (105), and the rulers' orthodontic arch alignment.
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/analysis/logic/OrthodonticArch.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::analysis {

namespace {

// A handler calling one member of the analysis services with the view.
std::function<void(SRView*)> call(void (MXAnalysisServices::*member)(SRView*)) {
    return [member](SRView* view) {
        if (MXAnalysisServices* a = MXAnalysisServices::shared()) (a->*member)(view);
    };
}

// A picked surface point becomes a point of the current ruler while that ruler is active.
void pickMeasurePoint(SRView* view, long, const double point[3]) {
    SRViewMXRuler rulers(view);
    if (MXRuler* ruler = rulers.getRuler(); ruler && ruler->isActive) rulers.addMeasure3DPoint(point);
}

void registerTools() {
    view3d::ToolHandlers ruler;
    ruler.selected = call(&MXAnalysisServices::openRulerController);
    ruler.deleteKey = call(&MXAnalysisServices::deleteLastMeasure);
    ruler.pick = pickMeasurePoint;
    view3d::Tools::set(MXSRToolRuler, std::move(ruler));

    view3d::ToolHandlers orthodontic;
    orthodontic.selected = call(&MXAnalysisServices::openOrthoRulerController);
    orthodontic.deleteKey = call(&MXAnalysisServices::deleteLastMeasure);
    orthodontic.pick = pickMeasurePoint;
    view3d::Tools::set(MXSRToolOrthodonticRuler, std::move(orthodontic));

    view3d::ToolHandlers smileLine;
    smileLine.selected = call(&MXAnalysisServices::startMXSmileLine);
    smileLine.deleteKey = call(&MXAnalysisServices::deleteSmileLine);
    smileLine.pick = [](SRView* view, long, const double point[3]) { SRViewMXSmileLine(view).addSmileLinePoint(point); };
    view3d::Tools::set(MXSRToolSmileLine, std::move(smileLine));

    view3d::ToolHandlers occlusal;
    occlusal.deleteKey = call(&MXAnalysisServices::deleteAllOcclusalPoints);
    occlusal.pick = [](SRView* view, long, const double point[3]) { SRViewMXArticulator(view).addOcclusalPoint(point); };
    view3d::Tools::set(MXSRToolOcclusalPoint, std::move(occlusal));
}

const bool registered = (registerTools(), installArchAligner(), true);

}  // namespace

}  // namespace mx::analysis
