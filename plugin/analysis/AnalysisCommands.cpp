// analysis::Commands: the application menu's commands of the measurements and the articulator,
// registered when the library loads: the 3D measurement tool (forced open, then tool 100), the
// orthodontic measurement tool (107) and the articulator (a notice first when a model it needs is
// missing, then its window). The items are on while the 3D window is open.
#include "host/surface/SRController.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXCommands.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx::analysis {

namespace {

using services::Command;
using services::CommandContext;
using services::Commands;

bool always(SRView*) { return true; }

void registerCommands() {
    Command measure;
    measure.run = [](CommandContext& context) {
        analysis::RulerWindows(context.view).forceOpenRuler();
        SRControllerMXAdd(context.controller).mx_selectToolsMatrixCellWithTag(int(MXSRToolRuler));
    };
    measure.enabled = always;
    Commands::add(QStringLiteral("_loadRuler"), std::move(measure));

    Command ortho;
    ortho.run = [](CommandContext& context) { SRControllerMXAdd(context.controller).mx_selectToolsMatrixCellWithTag(int(MXSRToolOrthodonticRuler)); };
    ortho.enabled = always;
    Commands::add(QStringLiteral("_loadOrthoRuler"), std::move(ortho));

    Command articulator;
    articulator.run = [](CommandContext& context) {
        // The models of the slots, through the model services (analysis does not reach the models).
        MXModelServices* models = MXModelServices::shared();
        const auto holds = [&](int slot) { return models && models->importedActorAtIndex(context.view, slot); };
        if (!holds(MXImportedActorStudyModel) || !holds(MXImportedActorAntagonist))
            MXAlert::articulatorModelRequired();
        SRViewMXArticulator(context.view).startMXArticulator();
    };
    articulator.enabled = always;
    Commands::add(QStringLiteral("_showArticulator"), std::move(articulator));
}

const bool registered = (registerCommands(), true);

}  // namespace

}  // namespace mx::analysis
