#include "plugin/implant/ImplantNumberWindowController.h"

#include "platform/QtLog.h"

namespace mx {

ImplantNumberWindowController::ImplantNumberWindowController(const QString& windowNibName)
    : windowNibName_(windowNibName) {}

void ImplantNumberWindowController::showWindow(QWidget* window) {
    (void)window;
    platform::log("ImplantNumberWindowController showWindow not available yet");
}

}  // namespace mx
