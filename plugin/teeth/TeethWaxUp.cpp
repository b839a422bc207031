// The wax-up built from the 3D teeth: the snapshot of the view on the main thread, the union on a
// worker (teeth::WaxUp), the result handed back to the main thread, which alone puts it into model
// slot 1.
#include <QPointer>
#include <QString>

#include <vtkActor.h>
#include <vtkPolyData.h>

#include <memory>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethAlerts.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/volume/MXVolumeContext.h"

namespace mx {

namespace {

// The actor-dictionary key of the gum bar under the arch's teeth.
constexpr char kArchGumActor[] = "MXArchGumActor";

// The wait window of the running build (one 3D window at a time) and whether a build runs.
std::unique_ptr<WaitRendering> waxUpWait;
bool waxUpRunning = false;

MXTeethViewState& teethState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXTeethViewState>(); }

vtkSmartPointer<vtkPolyData> worldMesh(vtkActor* actor) {
    return actor ? SRViewMXPolydata::polyDataFromActor(actor) : nullptr;
}

// The gum bar's mesh in world coordinates, null while the arch has no gum bar.
vtkSmartPointer<vtkPolyData> gumMesh(const MXSRViewActors& actors) {
    return worldMesh(actors.actorDictionary.value(QString::fromLatin1(kArchGumActor)));
}

// The connectors with the bodies of their implants (same key).
std::vector<teeth::WaxUpConnector> connectorMeshes(const MXSRViewActors& actors) {
    std::vector<teeth::WaxUpConnector> connectors;
    for (auto it = actors.anchorConnectorsActorDic.cbegin(); it != actors.anchorConnectorsActorDic.cend(); ++it) {
        if (!it.value()) continue;
        teeth::WaxUpConnector connector;
        connector.connector = worldMesh(it.value());
        connector.implantBody = worldMesh(actors.implantActorDic.value(it.key()));
        connectors.push_back(connector);
    }
    return connectors;
}

// The implants of the current arch's sections; sections without an implant are passed over.
std::vector<teeth::WaxUpImplant> implantAxes() {
    std::vector<teeth::WaxUpImplant> implants;
    MXPluginHub* hub = MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr;
    MXImplantServices* services = MXImplantServices::shared();
    if (!hub || !services) return implants;
    const TransverseViewDataDic records = hub->transverseViewDataDic();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!it.value()) continue;
        teeth::WaxUpImplant implant;
        if (!services->computeP0(*hub, implant.p0, implant.p1, it.key())) continue;
        implant.hasMultiunit = it.value()->hasMultiunit();
        implant.muHeight = it.value()->muHeight();
        implants.push_back(implant);
    }
    return implants;
}

MXVolumeContext buildContext() {
    MXVolumeContext context;
    context.alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    return context;
}

void closeWait() {
    if (waxUpWait) waxUpWait->close();
    waxUpWait.reset();
}

// The main thread's part once the worker is done: the result into slot 1 (the old wax-up goes only
// now, once the new one is there), or the reason why there is none; true when the new wax-up is in
// place.
bool handOver(SRView* view, const teeth::WaxUpResult& result) {
    switch (result.failure) {
    case teeth::WaxUpFailure::None:
        break;
    case teeth::WaxUpFailure::NoTooth:
        teeth::Alerts::need3DTooth();
        return false;
    case teeth::WaxUpFailure::GridRefused:
        // The volume toolkit has said why ("Data Volume Error").
        platform::logError(QStringLiteral("wax-up not built : the grid is too big"));
        return false;
    case teeth::WaxUpFailure::GridAllocation:
        platform::logError(QStringLiteral("wax-up not built : not enough memory for the grid"));
        return false;
    case teeth::WaxUpFailure::EmptyResult:
        platform::logError(QStringLiteral("wax-up not built : the result is empty"));
        teeth::Alerts::waxUpEmpty();
        return false;
    }
    MXModelServices* models = MXModelServices::shared();
    return models && models->addImportedActorAtIndex(view, MXImportedActorWaxUp, result.mesh, false, QString(), false);
}

}  // namespace

std::function<void(teeth::WaxUpSnapshot&, MXVolumeContext&)>& SRViewMXTooth::waxUpTune() {
    static std::function<void(teeth::WaxUpSnapshot&, MXVolumeContext&)> tune;
    return tune;
}

bool SRViewMXTooth::isWaxUpBuildRunning() { return waxUpRunning; }

MXToothExportOperation* SRViewMXTooth::mxte_getSettings() const {
    MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
    MXTeethViewState* state = planState ? planState->existingFeature<MXTeethViewState>() : nullptr;
    return state ? state->exportSettings.get() : nullptr;
}

teeth::WaxUpSnapshot SRViewMXTooth::waxUpSnapshot(bool forWaxUp) {
    teeth::WaxUpSnapshot snapshot;
    snapshot.forWaxUp = forWaxUp;
    snapshot.options = teeth::WaxUpOptions::fromRecord(mxte_getSettings());
    MXModelServices* models = MXModelServices::shared();
    snapshot.maxillary = models ? models->getIsMaxillary(view_) : false;
    if (const teeth::ActorSet* set = teeth::actorsOf(view_)) {
        for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i) {
            vtkActor* actor = set->toothActors[i];
            if (!actor) continue;
            teeth::WaxUpTooth tooth;
            tooth.mesh = worldMesh(actor);
            tooth.number = set->toothActorNumbers[i];
            tooth.toExtract = set->toothActorsToExtract.contains(set->toothActors[i]);
            snapshot.teeth.push_back(tooth);
        }
    }
    SRViewMXPolydata polydata(view_);
    snapshot.workingModel = polydata.mxp_polyDataFromImportedActorAtIndex(MXImportedActorStudyModel);
    snapshot.waxUpModel = polydata.mxp_polyDataFromImportedActorAtIndex(MXImportedActorWaxUp);
    if (const MXSRViewActors* actors = MXSRViewPlanState::forView(view_).actors.get()) {
        snapshot.gum = gumMesh(*actors);
        snapshot.connectors = connectorMeshes(*actors);
        for (const MXActorDictionary* tubes : {&actors->implantTubeActorDic, &actors->tcmuTubeActorDic})
            for (const MXActorPtr& tube : *tubes)
                if (tube) snapshot.screwAccessHoles.push_back(worldMesh(tube));
    }
    snapshot.implants = implantAxes();
    return snapshot;
}

void SRViewMXTooth::buildWaxUpFrom3DTooth() {
    if (!teeth::hasToothActors(view_)) {
        teeth::Alerts::need3DTooth();
        return;
    }
    if (waxUpRunning) {
        platform::logError(QStringLiteral("buildWaxUpFrom3DTooth : a wax-up is being built"));
        return;
    }
    // The old wax-up stays until the new one is in its slot.
    MXModelServices* models = MXModelServices::shared();
    if (models && models->importedActorAtIndex(view_, MXImportedActorWaxUp) && !teeth::Alerts::waxUpDeletion()) return;

    teeth::WaxUpSnapshot snapshot = waxUpSnapshot(true);
    MXVolumeContext context = buildContext();
    if (waxUpTune()) waxUpTune()(snapshot, context);

    waxUpRunning = true;
    closeWait();
    const QString text = MXLocalization::localizedString(QStringLiteral("Generating Wax-up..."));
    waxUpWait = std::make_unique<WaitRendering>(text);
    waxUpWait->showWindow(view_->window());
    waxUpWait->setString(text);

    QPointer<SRView> view(view_);
    platform::Dispatch::globalAsync(
        [view, snapshot = std::move(snapshot), context]() {
            const teeth::WaxUpResult result = teeth::WaxUp::build(snapshot, context);
            // One step on the main queue: the result is in place before the wait window closes and
            // the notice is posted.
            platform::Dispatch::mainAsync([view, result] {
                const bool built = view && handOver(view, result);
                closeWait();
                waxUpRunning = false;
                if (built) SRViewMXAdd::postUserNotification(QStringLiteral("Wax-up Build Succeeded"));
            });
        },
        platform::QueuePriority::High);
}

}  // namespace mx
