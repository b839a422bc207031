#include "plugin/view3d/MXSRViewPlanState.h"

#include <QObject>

#include "host/surface/SRView.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

const QString kHolderName = QStringLiteral("MXSRViewPlanState");

// The child object of the view that owns the state.
class PlanStateHolder : public QObject {
public:
    explicit PlanStateHolder(SRView* view) : QObject(view), state(view) { setObjectName(kHolderName); }
    MXSRViewPlanState state;
};

PlanStateHolder* holderOf(const SRView* view) {
    if (!view) return nullptr;
    for (QObject* child : view->children())
        if (child->objectName() == kHolderName)
            if (auto* holder = dynamic_cast<PlanStateHolder*>(child)) return holder;
    return nullptr;
}

// Sphere look of the smile-line and teeth-path points: radius 0.4 mm, pink.
void setPinkSpheres(MX3DPointTool& tool) {
    tool.setRadius(0.4);
    tool.setColorRed(252.0 / 255.0, 107.0 / 255.0, 209.0 / 255.0);
}

}  // namespace

MXSRViewPlanState& MXSRViewPlanState::forView(SRView* view) {
    Q_ASSERT(view);
    if (PlanStateHolder* holder = holderOf(view)) return holder->state;
    return (new PlanStateHolder(view))->state;
}

MXSRViewPlanState* MXSRViewPlanState::existingForView(const SRView* view) {
    PlanStateHolder* holder = holderOf(view);
    return holder ? &holder->state : nullptr;
}

MXSRViewPlanState::MXSRViewPlanState(SRView* ownerView)
    : view(ownerView),
      teethPathTool(std::make_unique<MX3DPointTool>(ownerView)),
      smileLineTool(std::make_unique<MX3DPointTool>(ownerView)) {
    setPinkSpheres(*teethPathTool);
    setPinkSpheres(*smileLineTool);
    auto toolDidRestore = [ownerView](MX3DPointTool* tool) { SRViewMXAdd(ownerView).point3DToolDidRestoreWithObject(tool); };
    teethPathTool->setRestoreCallback(toolDidRestore);
    smileLineTool->setRestoreCallback(toolDidRestore);
    for (auto& ruler : rulers) ruler = std::make_unique<MXRuler>();
}

MXSRViewPlanState::~MXSRViewPlanState() {
    // The principal class holds a plain reference to the articulator: take it back.
    if (articulatorGivenToPlugin)
        if (MaxillonPluginFilter* filter = MaxillonPluginFilter::plugin())
            if (filter->articulator() == articulator.get()) filter->setArticulator(nullptr);
}

}  // namespace mx
