// The registered implementations of the subsystems' services. The pointers are constant-initialised,
// so a subsystem may register from a static initialiser of its own source.
#include "plugin/services/MXAnalysisServices.h"

#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "plugin/core/MXAlert.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/services/MXView3DServices.h"

namespace mx {

namespace {
// These pointers are not owned: nothing here deletes an implementation, so it must outlive its
// registration.
MXCprServices* cprServices = nullptr;
MXGuideServices* guideServices = nullptr;
MXImplantServices* implantServices = nullptr;
MXModelServices* modelServices = nullptr;
MXTeethServices* teethServices = nullptr;
MXAnalysisServices* analysisServices = nullptr;
}  // namespace

MXCprServices* MXCprServices::shared() { return cprServices; }
// The last registration wins, with no check for an earlier one. Passing null unregisters, after
// which shared() answers null; the same holds for the other setters below.
void MXCprServices::setShared(MXCprServices* services) { cprServices = services; }

MXGuideServices* MXGuideServices::shared() { return guideServices; }
void MXGuideServices::setShared(MXGuideServices* services) { guideServices = services; }

MXImplantServices* MXImplantServices::shared() { return implantServices; }
void MXImplantServices::setShared(MXImplantServices* services) { implantServices = services; }

MXModelServices* MXModelServices::shared() { return modelServices; }
void MXModelServices::setShared(MXModelServices* services) { modelServices = services; }

MXTeethServices* MXTeethServices::shared() { return teethServices; }
void MXTeethServices::setShared(MXTeethServices* services) { teethServices = services; }

MXAnalysisServices* MXAnalysisServices::shared() { return analysisServices; }
void MXAnalysisServices::setShared(MXAnalysisServices* services) { analysisServices = services; }

// The principal class holds the run's and the 3D view's services beside MXPluginHub.
MXRunServices& MXRunServices::of(MXPluginHub& hub) { return hub.runServices(); }
// Nothing is registered for this service: it is fetched from the hub at each call, so it exists as
// soon as the principal class is found, even with no run on.
MXRunServices* MXRunServices::shared() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->runServices() : nullptr;
}
MXView3DServices& MXView3DServices::of(MXPluginHub& hub) { return hub.view3DServices(); }
// Follows the hub in the same way; a non-null answer does not mean that a 3D window is open.
MXView3DServices* MXView3DServices::shared() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->view3DServices() : nullptr;
}

// Asks before an implant edit when a built guide is shown, and answers whether the edit may go on.
// It changes nothing itself: deleting the guide or switching to preview is left to other code.
bool MXGuideServices::checkDrillGuideRenderingAllowsEditing(SRView* view) {
    if (!showsBuiltGuide(view)) return true;
    // The order of the labels matters: "Yes" is the second button, and any other result counts as
    // a refusal. Swapping the labels would turn a "No" into consent.
    return MXAlert::alertWithLocalizedTitle(QStringLiteral("Built Drill Guide found"),
                                             QStringLiteral("Implant editing will delete the current generated Drill Guide. Drill Guide "
                                                            "rendering will be set to preview mode. Drill Guide Nodes won't be deleted. "
                                                            "Continue ?"),
                                             QStringLiteral("No"), QStringLiteral("Yes")) == platform::AlertSecondButton;
}

bool MXGuideServices::showsBuiltGuide(SRView* view) {
    MXGuideServices* guide = shared();
    // Without a view or a registered guide service the answer is false, so the editing check above
    // lets the edit through without a question. The tests come first because the last call needs
    // both pointers.
    return view && guide && guide->isRenderedDrillGuide(view);
}

void MXGuideServices::generateDrillGuideForPreview(SRView* view) {
    MXGuideServices* guide = shared();
    // Forwards to the implementation's two-argument overload with true; without a view or a
    // service the request is dropped silently.
    if (view && guide) guide->generateDrillGuideForPreview(view, true);
}

}  // namespace mx
