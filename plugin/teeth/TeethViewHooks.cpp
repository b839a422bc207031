// teeth::ViewHooks: what the teeth hand the 3D window besides their tools and display groups,
// registered when the library loads: the mini toolbar's tooth window button (tag 3).
#include "host/surface/SRView.h"
#include "plugin/teeth/TeethToothWindow.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::teeth {

namespace {

// The tag of the tooth window's button in the mini toolbar's tools matrix.
constexpr int kToothWindowTag = 3;

void registerMiniTool() {
    SRControllerMXAdd::setMiniToolAction(kToothWindowTag, [](SRView* view) { ToothWindow(view).openAddToothWindowController(); });
}

const bool registered = (registerMiniTool(), true);

}  // namespace

}  // namespace mx::teeth
