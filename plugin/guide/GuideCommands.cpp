// guide::Commands: the application menu's commands of the drill guide, registered when the library
// loads: "Drill Guide..." chooses the guide tool of the 3D window (102); "Calibration Drill Guide..."
// asks the sleeve's inner diameter and builds the calibration guide. Both items are on while the
// 3D window is open.
#include "host/surface/SRController.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/services/MXCommands.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::guide {

namespace {

using services::Command;
using services::CommandContext;
using services::Commands;

void registerCommands() {
    Command design;
    design.run = [](CommandContext& context) { SRControllerMXAdd(context.controller).mx_selectToolsMatrixCellWithTag(int(MXSRToolDrillGuide)); };
    design.enabled = [](SRView*) { return true; };
    Commands::add(QStringLiteral("_drillGuide"), std::move(design));

    Command calibration;
    calibration.run = [](CommandContext& context) { SRViewMXDrillGuide(context.view).calibrationDrillGuide(); };
    calibration.enabled = [](SRView*) { return true; };
    Commands::add(QStringLiteral("_calibrationDrillGuide"), std::move(calibration));
}

const bool registered = (registerCommands(), true);

}  // namespace

}  // namespace mx::guide
