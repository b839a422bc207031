// analysis::Registration: what the measurement tools add to the 3D view, registered when the library
// loads: the ruler (100), the orthodontic ruler (107), the smile line (104) and the occlusal
// points (105), and the rulers' orthodontic arch alignment.
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/analysis/logic/OrthodonticArch.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::analysis {

namespace {

// A picked surface point becomes a point of the current ruler while that ruler is active.
void pickMeasurePoint(SRView* view, long, const double point[3]) {
    SRViewMXRuler rulers(view);
    if (MXRuler* ruler = rulers.getRuler(); ruler && ruler->isActive) rulers.addMeasure3DPoint(point);
}

void registerTools() {
    view3d::ToolHandlers ruler;
    ruler.selected = [](SRView* view) { RulerWindows(view).openRulerController(); };
    ruler.deleteKey = [](SRView* view) { RulerEditing(view).deleteLastMeasure(); };
    ruler.pick = pickMeasurePoint;
    view3d::Tools::add(MXSRToolRuler, std::move(ruler));

    view3d::ToolHandlers orthodontic;
    orthodontic.selected = [](SRView* view) { RulerWindows(view).openOrthoRulerController(); };
    orthodontic.deleteKey = [](SRView* view) { RulerEditing(view).deleteLastMeasure(); };
    orthodontic.pick = pickMeasurePoint;
    view3d::Tools::add(MXSRToolOrthodonticRuler, std::move(orthodontic));

    view3d::ToolHandlers smileLine;
    smileLine.selected = [](SRView* view) { SRViewMXSmileLine(view).startMXSmileLine(); };
    smileLine.deleteKey = [](SRView* view) { SRViewMXSmileLine(view).deleteSmileLine(); };
    smileLine.pick = [](SRView* view, long, const double point[3]) { SRViewMXSmileLine(view).addSmileLinePoint(point); };
    view3d::Tools::add(MXSRToolSmileLine, std::move(smileLine));

    view3d::ToolHandlers occlusal;
    occlusal.deleteKey = [](SRView* view) { SRViewMXArticulator(view).deleteAllOcclusalPoints(); };
    occlusal.pick = [](SRView* view, long, const double point[3]) { SRViewMXArticulator(view).addOcclusalPoint(point); };
    occlusal.hostPointTool = true;
    view3d::Tools::add(MXSRToolOcclusalPoint, std::move(occlusal));
}

const bool registered = (registerTools(), installArchAligner(), true);

}  // namespace

}  // namespace mx::analysis
