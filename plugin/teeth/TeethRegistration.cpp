// teeth::Registration: what the teeth add to the 3D view, registered when the library loads: the
// tooth tool (101) and the teeth path tool (106).
#include "plugin/services/MXTeethServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::teeth {

namespace {

void registerTools() {
    view3d::ToolHandlers tooth;
    tooth.ended = [](SRView* view) {
        if (MXTeethServices* t = MXTeethServices::shared()) t->stopAddingToothPoint(view);
    };
    view3d::Tools::set(MXSRToolTooth, std::move(tooth));

    view3d::ToolHandlers path;
    path.ended = [](SRView* view) {
        if (MXTeethServices* t = MXTeethServices::shared()) t->stopAddingArchPoints(view);
    };
    path.deleteKey = [](SRView* view) {
        if (MXTeethServices* t = MXTeethServices::shared()) t->deleteToothPath(view);
    };
    view3d::Tools::set(MXSRToolTeethPath, std::move(path));
}

const bool registered = (registerTools(), true);

}  // namespace

}  // namespace mx::teeth
