// cpr::Tools: the plug-in tools of the curved-reformation window, the host tool of all its views
// and the MPR views' cross lines.
#include "plugin/cpr/WorkspaceTools.h"

#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx::cpr {

// The controller is taken once, here, into a QPointer that turns null when the window is
// destroyed, so the methods that use it test it first. The extensions are held by reference and
// must outlive this object.
Tools::Tools(CPRControllerMXAdd& extensions) : extensions_(extensions), controller_(extensions.controller()) {}

void Tools::setMXTool(int tool) {
    // Stored before either branch, so whatever the calls below reach already reads the new tool
    // from currentMXTool().
    currentMXTool_ = tool;
    if (tool == 1000) {
        // This branch returns without touching the views: their host tool is left to whoever chose
        // it.
        if (MXRunServices* run = MXRunServices::shared()) run->didSetOsiriXTool();
        return;
    }
    // The implant and nerve tools work on top of the host's length line and clicks.
    if (Toolbar* toolbar = extensions_.toolbar().pluginToolbar(); toolbar && toolbar->delegate()) mx_setToolIndex(5);
}

// Leaves currentMXTool_ alone, which lets setMXTool put the views on host tool 5 while the plug-in
// tool stays selected.
void Tools::mx_setToolIndex(int tool) {
    CPRController* controller = controller_.data();
    if (!controller) return;
    CPRStraightenedView* panoramic = controller->cprView ? controller->cprView->reformationView() : nullptr;
    // The element type is spelled out because the pointers have different classes and could not be
    // deduced to one. A null entry, such as the panoramic view without cprView, is skipped.
    for (DCMView* view : std::initializer_list<DCMView*>{controller->mprView1, controller->mprView2, controller->mprView3, panoramic,
                                                         controller->topTransverseView, controller->middleTransverseView,
                                                         controller->bottomTransverseView})
        if (view) view->setCurrentTool(tool);
    // An MPR view's renderer keeps a tool of its own, so it is set separately to match its view.
    for (CPRMPRDCMView* view : {controller->mprView1, controller->mprView2, controller->mprView3})
        if (view) view->vrView()->setCurrentTool(tool);
}

void Tools::_mx_showAxis() {
    CPRController* controller = controller_.data();
    if (!controller) return;
    for (CPRMPRDCMView* view : {controller->mprView1, controller->mprView2, controller->mprView3})
        if (view) view->setDisplayCrossLines(true);
    for (CPRMPRDCMView* view : {controller->mprView1, controller->mprView2, controller->mprView3})
        if (view) view->setNeedsDisplay(true);
    // Comes after the flags are set, so an update that reads them finds the new state.
    if (MXRunServices* run = MXRunServices::shared()) run->toolBarUpdate();
}

// With cross lines on in mprView1 and off in the other two, one call gives off, on, on, and a
// second call restores the first state.
void Tools::mx_toogleAxisVisibility(QObject* sender) {
    (void)sender;
    CPRController* controller = controller_.data();
    if (!controller) return;
    // Each view is toggled on its own, not set to a common state.
    for (CPRMPRDCMView* view : {controller->mprView1, controller->mprView2, controller->mprView3})
        if (view) view->setDisplayCrossLines(!view->displayCrossLines());
    for (CPRMPRDCMView* view : {controller->mprView1, controller->mprView2, controller->mprView3})
        if (view) view->setNeedsDisplay(true);
    if (MXRunServices* run = MXRunServices::shared()) run->toolBarUpdate();
}

// Does nothing once the window is gone or while it has no tools matrix.
void Tools::selectToolsMatrixCellWithTag(int tag) {
    if (controller_ && controller_->toolsMatrix) controller_->toolsMatrix->selectCellWithTag(tag);
}

}  // namespace mx::cpr
