// models::Commands: the application menu's commands of the 3D models, registered when the library
// loads: the clipping of the iso surface, the scene and series exports, the model slots (import,
// delete, flips and turns, export (the antagonist at rest), orientation, locks), the boolean window
// and difference, and the matching. Each forwards one request to the models with its fixed
// arguments (slot, angles, matching pair); the menu's guard asks for the 3D window first. Enabling:
// the slot items follow their slot, the matching items the slots they match, the clipped surface's
// delete a clipped surface.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsPlacement.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/services/MXCommands.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/services/MXRunServices.h"

namespace mx::models {

namespace {

using services::Command;
using services::CommandContext;
using services::Commands;

// The 3D view's matching mode.
constexpr long kMatchingMode = 3;

// Whether a slot holds a model.
bool holds(SRView* view, int slot) { return SRViewMXModels(view).importedActorAtIndex(slot) != nullptr; }

bool always(SRView*) { return true; }

std::function<bool(SRView*)> slotFilled(int slot) {
    return [slot](SRView* view) { return holds(view, slot); };
}

// A command that needs the 3D window, with its item's enabling (none: the menu leaves it alone).
void add(const char* action, std::function<void(SRView*)> run, std::function<bool(SRView*)> enabled = {}) {
    Command command;
    command.run = [run = std::move(run)](CommandContext& context) { run(context.view); };
    command.enabled = std::move(enabled);
    Commands::add(QString::fromLatin1(action), std::move(command));
}

// The lock toggles: the opposite of the current lock, then the check mark from the lock as it is now.
void addLock(const char* action, int slot, bool (Locks::*isLocked)() const, void (Locks::*lock)(bool)) {
    Command command;
    command.run = [isLocked, lock](CommandContext& context) {
        Locks locks(context.view);
        (locks.*lock)(!(locks.*isLocked)());
        if (context.setChecked) context.setChecked((locks.*isLocked)());
    };
    command.enabled = slotFilled(slot);
    command.checked = [isLocked](SRView* view) { return (Locks(view).*isLocked)(); };
    Commands::add(QString::fromLatin1(action), std::move(command));
}

void registerSurfaceAndExports() {
    add("_clipIsoSurface", [](SRView* view) { SRViewMXClipping(view).startClippingPlaneAndClip(false); }, always);
    add("_deleteClippedIsoSurface", [](SRView* view) { SRViewMXClipping(view).mx_deleteClippedIsoSurfaceActors(); },
        [](SRView* view) { return view3d::Queries(view).mx_isClippedIso0() || view3d::Queries(view).mx_isClippedIso1(); });
    add("_exportIsoAsSTL", [](SRView* view) { models::Export(view).mx_exportIsoAsSTL(); }, always);
    add("_exportAsOBJ", [](SRView* view) { models::Export(view).mx_exportAsOBJ(); }, always);
}

void registerSlots() {
    const int study = MXImportedActorStudyModel, waxUp = MXImportedActorWaxUp, antagonist = MXImportedActorAntagonist,
              bite = MXImportedActorBite;
    add("_importSTL0", [=](SRView* view) { models::Import(view).importSTLForImportedActorAtIndex(study); });
    add("_importSTL1", [=](SRView* view) { models::Import(view).importSTLForImportedActorAtIndex(waxUp); });
    add("_importSTL2", [=](SRView* view) { models::Import(view).importSTLForImportedActorAtIndex(antagonist); });
    {
        // The occlusion registration is placed on the plane of the arch curve.
        Command command;
        command.run = [=](CommandContext& context) {
            if (!context.hub || !MXRunServices::of(*context.hub).isCurvedPathAPlaneCurve()) return;
            models::Import(context.view).importSTLForImportedActorAtIndex(bite);
        };
        Commands::add(QStringLiteral("_importBiteModel"), std::move(command));
    }

    add("_deleteImportedActor0", [=](SRView* view) { models::Import(view).deleteImportedActorAtIndex(study, true); }, slotFilled(study));
    add("_deleteImportedActor1", [=](SRView* view) { models::Import(view).deleteImportedActorAtIndex(waxUp, true); }, slotFilled(waxUp));
    add("_deleteImportedActor2", [=](SRView* view) { models::Import(view).deleteImportedActorAtIndex(antagonist, true); },
        slotFilled(antagonist));
    add("_deleteBite", [=](SRView* view) { models::Import(view).deleteImportedActorAtIndex(bite, true); }, slotFilled(bite));

    // Flip vertically: half a turn about Y; flip horizontally: half a turn about Z.
    add("_rotateYImportedObject0", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(study, 180.0, 0.0); }, slotFilled(study));
    add("_rotateYImportedObject1", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(waxUp, 180.0, 0.0); }, slotFilled(waxUp));
    add("_rotateYImportedObject2", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(antagonist, 180.0, 0.0); },
        slotFilled(antagonist));
    add("_rotateZImportedObject0", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(study, 0.0, 180.0); }, slotFilled(study));
    add("_rotateZImportedObject1", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(waxUp, 0.0, 180.0); }, slotFilled(waxUp));
    add("_rotateZImportedObject2", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(antagonist, 0.0, 180.0); },
        slotFilled(antagonist));
    add("_rotate90XStudyModel", [=](SRView* view) { models::Placement(view).rotateImportedActorAtIndex(study, 90.0, 0.0, 0.0); },
        slotFilled(study));

    add("_exportStudyModel", [=](SRView* view) { models::Export(view).exportModelAtIndex(study); }, slotFilled(study));
    add("_exportWaxUpModel", [=](SRView* view) { models::Export(view).exportModelAtIndex(waxUp); }, slotFilled(waxUp));
    // The antagonist's file holds it at rest, whatever the articulator shows (its mesh is read with
    // the jaw at rest; the save panel comes with the view as it was).
    add("_exportAntagonistModel",
        [=](SRView* view) {
            SRViewMXModels models(view);
            vtkSmartPointer<vtkPolyData> atRest;
            models::JawMovement(view).withJawAtRest([&] { atRest = models.worldMeshAtIndex(antagonist); });
            if (atRest) models::Export(view).exportSTLPolydata(atRest, MXModelSlots::exportTitleForIndex(antagonist));
        },
        slotFilled(antagonist));
    add("_exportBiteModel", [=](SRView* view) { models::Export(view).exportModelAtIndex(bite); }, slotFilled(bite));

    add("_studyModelSetOrientation", [](SRView* view) { models::Jaw(view).studyModelSetOrientation(); }, slotFilled(study));

    addLock("_lockStudyModel", study, &models::Locks::isStudyModelLocked, &models::Locks::lockStudyModel);
    addLock("_lockWaxUpModel", waxUp, &models::Locks::isWaxUpLocked, &models::Locks::lockWaxUp);
    addLock("_lockAntagonistModel", antagonist, &models::Locks::isAntagonistLocked, &models::Locks::lockAntagonist);

    add("_loadBoolean", [](SRView* view) { models::Booleans(view).loadMXBoolean(); }, always);
    // The wax-up minus the working model, offered for export (no menu item: reached by its action).
    add("_differenceWaxUpStudyModel", [](SRView* view) { models::Booleans(view).differenceWaxUpModelStudyModel(); });
}

void registerMatching() {
    add("_matchStudyModelOnIsoSurface",
        [](SRView* view) {
            if (!models::Import(view).allowsChangeForImportedActorAtIndex(MXImportedActorStudyModel)) return;
            SRViewMXModels(view).setICPMode(0);
            SRViewMXAdd(view).mx_setMode(kMatchingMode);
        },
        [](SRView* view) { return holds(view, MXImportedActorWaxUp) || holds(view, MXImportedActorStudyModel); });
    add("_matchWaxUpOnStudyModel",
        [](SRView* view) {
            if (!models::Import(view).allowsChangeForImportedActorAtIndex(MXImportedActorWaxUp)) return;
            SRViewMXModels(view).setICPMode(1);
            SRViewMXAdd(view).mx_setMode(kMatchingMode);
        },
        [](SRView* view) { return holds(view, MXImportedActorWaxUp) && holds(view, MXImportedActorStudyModel); });
    add("_matchBiteOnStudyModel",
        [](SRView* view) {
            SRViewMXModels(view).setICPMode(2);
            SRViewMXAdd(view).mx_setMode(kMatchingMode);
        },
        slotFilled(MXImportedActorBite));
    add("_matchAntagonistOnBite",
        [](SRView* view) {
            SRViewMXModels(view).setICPMode(3);
            SRViewMXAdd(view).mx_setMode(kMatchingMode);
        },
        slotFilled(MXImportedActorBite));
}

const bool registered = (registerSurfaceAndExports(), registerSlots(), registerMatching(), true);

}  // namespace

}  // namespace mx::models
