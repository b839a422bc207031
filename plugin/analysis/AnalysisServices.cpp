// The measurement tools' services for the other subsystems (MXAnalysisServices), registered when
// the library loads.
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/services/MXAnalysisServices.h"

namespace mx {

namespace {

class AnalysisServices final : public MXAnalysisServices {
public:
    void loadRuler(SRView* view) override { analysis::RulerSet(view).load(); }
    void closeAndReleaseRuler(SRView* view) override { analysis::RulerWindows(view).closeAndReleaseRuler(); }
    void loadMXSmileLine(SRView* view) override { SRViewMXSmileLine(view).loadMXSmileLine(); }
    void closeAndReleaseMXSmileLine(SRView* view) override { SRViewMXSmileLine(view).closeAndReleaseMXSmileLine(); }
    void loadMXArticulator(SRView* view) override { SRViewMXArticulator(view).loadMXArticulator(); }
    void openRulerController(SRView* view) override { analysis::RulerWindows(view).openRulerController(); }
    void openOrthoRulerController(SRView* view) override { analysis::RulerWindows(view).openOrthoRulerController(); }
    void startMXSmileLine(SRView* view) override { SRViewMXSmileLine(view).startMXSmileLine(); }
    void deleteLastMeasure(SRView* view) override { analysis::RulerEditing(view).deleteLastMeasure(); }
    void deleteSmileLine(SRView* view) override { SRViewMXSmileLine(view).deleteSmileLine(); }
    void shouldRestoreSmileLineFromObject(SRView* view, MX3DPointTool* tool) override {
        SRViewMXSmileLine(view).shouldRestoreSmileLineFromObject(tool);
    }
    void deleteAllOcclusalPoints(SRView* view) override { SRViewMXArticulator(view).deleteAllOcclusalPoints(); }
    void resetOpeningForArchive(SRView* view) override { SRViewMXArticulator(view).resetOpeningForArchive(); }
    void restoreOpeningForArchive(SRView* view) override { SRViewMXArticulator(view).restoreOpeningForArchive(); }
    void applyJawMovementsToActor(SRView* view, vtkActor* actor) override { SRViewMXArticulator(view).applyJawMovementsToActor(actor); }
};

AnalysisServices analysisServices;
const bool analysisServicesRegistered = (MXAnalysisServices::setShared(&analysisServices), true);

}  // namespace

}  // namespace mx
