#include "plugin/view3d/MXSRViewPlanState.h"

#include <QObject>
#include <QString>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/surface/SRWindowDelegate.h"
#include "host/widgets/Toolbar.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRViewActors.h"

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

MXSRViewPlanState::MXSRViewPlanState(SRView* ownerView) : view(ownerView) {}

// The features' states go in the reverse order of their making. The view is being torn down (its
// own members are gone): the controller forgets the window delegate kept here, the hooks are taken
// out, and the plug-in's toolbars that no window holds any more are deleted. The container is a
// widget of the window and goes with it.
MXSRViewPlanState::~MXSRViewPlanState() {
    features_.clear();
    if (windowDelegate && delegateController && delegateController->windowDelegate() == windowDelegate.get())
        delegateController->setWindowDelegate(nullptr);
    for (platform::HookToken& token : aspects) token.remove();
    for (platform::HookToken& token : aspectsMouseEvent) token.remove();
    for (Toolbar* toolbar : {miniToolbar.data(), normalToolbar.data()})
        if (toolbar && !toolbar->parent()) delete toolbar;
}

MXSRViewProcessState& MXSRViewProcessState::shared() {
    static MXSRViewProcessState state;
    return state;
}

void MXSRViewPlanState::forEachFeature(const std::function<void(MXSRViewFeatureState&)>& action) {
    // An action may make another feature state.
    features_.forEach(action);
}

}  // namespace mx
