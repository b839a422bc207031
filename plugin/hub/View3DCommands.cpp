// The application menu's commands of the 3D view itself, registered when the library loads: the
// surface presets (they need the 3D window but never ask for it), the opacity panel, the removal
// of every 3D point, and the surface settings (no settings window exists in the host's 3D window).
// The items are on while the 3D window is open.
#include "host/surface/SRController.h"
#include "plugin/core/MXLog.h"
#include "plugin/services/MXCommands.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::hub {

namespace {

using services::Command;
using services::CommandContext;
using services::Commands;

bool always(SRView*) { return true; }

void add(const char* action, Command::Needs needs, std::function<void(CommandContext&)> run, bool available = true) {
    Command command;
    command.needs = needs;
    command.available = available;
    command.run = std::move(run);
    command.enabled = always;
    Commands::add(QString::fromLatin1(action), std::move(command));
}

void registerCommands() {
    using Needs = Command::Needs;
    add("_changeSRSettings", Needs::View3D, [](CommandContext&) { logNotAvailableYet("ChangeSettings"); }, false);
    add("_srDefaultSurfacePreset", Needs::Controller, [](CommandContext& c) { SRControllerMXAdd(c.controller).surfacePresetDefault(); });
    add("_srBoneSurfacePreset", Needs::Controller, [](CommandContext& c) { SRControllerMXAdd(c.controller).surfacePresetBone(); });
    add("_srArtifactSurfacePreset", Needs::Controller, [](CommandContext& c) { SRControllerMXAdd(c.controller).surfacePresetArtifacts(); });
    add("_srDuplicateSurfacePreset", Needs::Controller, [](CommandContext& c) { SRControllerMXAdd(c.controller).surfacePresetDuplicate(); });
    add("_showOpacityPanel", Needs::View3D, [](CommandContext& c) { view3d::DisplayPanel(c.view).show(); });
    add("_removeAll3DPoints", Needs::View3D, [](CommandContext& c) { view3d::Input(c.view).removeAll3DPoints(); });
}

const bool registered = (registerCommands(), true);

}  // namespace

}  // namespace mx::hub
