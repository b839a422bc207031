// The measurement tools' services for the other subsystems (MXAnalysisServices), registered when
// the library loads.
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/services/MXAnalysisServices.h"

namespace mx {

namespace {

class AnalysisServices final : public MXAnalysisServices {
public:
    void resetOpeningForArchive(SRView* view) override { SRViewMXArticulator(view).resetOpeningForArchive(); }
    void restoreOpeningForArchive(SRView* view) override { SRViewMXArticulator(view).restoreOpeningForArchive(); }
    void applyJawMovementsToActor(SRView* view, vtkActor* actor) override { SRViewMXArticulator(view).applyJawMovementsToActor(actor); }
    bool isJawAtRest(SRView* view) const override { return SRViewMXArticulator(view).isJawAtRest(); }
};

AnalysisServices analysisServices;
const bool analysisServicesRegistered = (MXAnalysisServices::setShared(&analysisServices), true);

}  // namespace

}  // namespace mx
