#include "plugin/cpr/CPRControllerMXAdd.h"

#include "host/widgets/ButtonMatrix.h"
#include "host/cpr/CPRController.h"

namespace mx {

CPRControllerMXAdd::CPRControllerMXAdd(CPRController* controller) : controller_(controller) {}

CPRControllerMXAdd::~CPRControllerMXAdd() { pluginWillClose(); }

void CPRControllerMXAdd::configure() {}

void CPRControllerMXAdd::reorderSplitViews() {}

void CPRControllerMXAdd::swapToolbars() {}

void CPRControllerMXAdd::splitViewForNoCurvedPath() {}

void CPRControllerMXAdd::splitViewForCurvedPath() {}

void CPRControllerMXAdd::centerViews() {}

void CPRControllerMXAdd::configureCPRViewSlider() {}

void CPRControllerMXAdd::refresh() {
    // The window's curve was changed in place: every view takes it again and the images follow.
    if (!controller_) return;
    controller_->CPRViewWillEditCurvedPath(nullptr);
    controller_->CPRViewDidEditCurvedPath(nullptr);
}

void CPRControllerMXAdd::setMXTool(int tool) { currentMXTool_ = tool; }

void CPRControllerMXAdd::selectToolsMatrixCellWithTag(int tag) {
    if (controller_ && controller_->toolsMatrix) controller_->toolsMatrix->selectCellWithTag(tag);
}

void CPRControllerMXAdd::hookMprViewsMouseEvents() {}

void CPRControllerMXAdd::pluginWillClose() {
    for (platform::HookToken& token : hookTokens_) token.remove();
    hookTokens_.clear();
}

}  // namespace mx
