#include "plugin/teeth/TeethWaxUp.h"

#include <QPointer>
#include <QString>

#include <vtkActor.h>
#include <vtkPolyData.h>

#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <memory>

#include "host/surface/SRView.h"
#include "platform/Exceptions.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethAlerts.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/CancelWindow.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/volume/MXVolumeContext.h"

namespace mx {

namespace {

// The actor-dictionary key of the gum bar under the arch's teeth.
constexpr char kArchGumActor[] = "MXArchGumActor";

// The wait window of the running build (one 3D window at a time), its cancel flag (shared with its
// worker) and whether a build runs.
std::unique_ptr<view3d::CancelWindow> waxUpWait;
std::shared_ptr<std::atomic<bool>> waxUpCancel;
bool waxUpRunning = false;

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
    MXPluginHub* hub = MXRun::running();
    MXImplantServices* services = MXImplantServices::shared();
    if (!hub || !services) return implants;
    const TransverseViewDataDic records = *MXRun::sectionRecords();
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

void closeWait() { waxUpWait.reset(); }

// The window's Cancel: the worker stops at its next poll; the window says so until it has.
void cancelRunning() {
    if (!waxUpRunning || !waxUpCancel || waxUpCancel->exchange(true)) return;
    platform::log(QStringLiteral("Cancelling the wax-up build"));
    if (waxUpWait) {
        waxUpWait->label()->setText(MXLocalization::localizedString(QStringLiteral("Cancelling...")));
        waxUpWait->cancelButton()->setEnabled(false);
    }
}

// Logs why a build has no result; false. An empty result is left to each product, which reports it
// its own way.
bool logFailure(const QString& product, teeth::WaxUpFailure failure) {
    switch (failure) {
    case teeth::WaxUpFailure::None:
    case teeth::WaxUpFailure::EmptyResult:
    case teeth::WaxUpFailure::Error:  // told by each product with what stopped it
        break;
    case teeth::WaxUpFailure::Cancelled:
        platform::log(QStringLiteral("%1 not built : cancelled").arg(product));
        break;
    case teeth::WaxUpFailure::NoTooth:
        teeth::Alerts::need3DTooth();
        break;
    case teeth::WaxUpFailure::GridRefused:
        // The volume toolkit has said why ("Data Volume Error").
        platform::logError(QStringLiteral("%1 not built : the grid is too big").arg(product));
        break;
    case teeth::WaxUpFailure::GridAllocation:
        platform::logError(QStringLiteral("%1 not built : not enough memory for the grid").arg(product));
        break;
    }
    return false;
}

// The wax-up's hand-over: the result into slot 1 (the old wax-up goes only now, once the new one is
// there), or the reason why there is none; true when the new wax-up is in place.
bool handOverWaxUp(SRView* view, const teeth::WaxUpResult& result) {
    // Cancelled: the old wax-up (or none) stays as it was.
    if (result.failure == teeth::WaxUpFailure::Cancelled) return logFailure(QStringLiteral("wax-up"), result.failure);
    if (result.failure == teeth::WaxUpFailure::Error) {
        platform::logError(QStringLiteral("wax-up not built : %1").arg(QString::fromStdString(result.error)));
        teeth::Alerts::waxUpStopped(QString::fromStdString(result.error));
        return false;
    }
    if (result.failure == teeth::WaxUpFailure::EmptyResult) {
        platform::logError(QStringLiteral("wax-up not built : the result is empty"));
        teeth::Alerts::waxUpEmpty();
        return false;
    }
    if (result.failure != teeth::WaxUpFailure::None) return logFailure(QStringLiteral("wax-up"), result.failure);
    MXModelServices* models = MXModelServices::shared();
    return models && models->addImportedActorAtIndex(view, MXImportedActorWaxUp, result.mesh, false, QString(), false);
}

// The crown's hand-over: the result shown as the crown. Without a tooth the build has its own
// alert and a grid too big the volume toolkit's; any other build without a result (empty, no
// memory for the grid) is reported by the crown's display as no object. True when a crown is shown.
bool handOverCrown(SRView* view, const teeth::WaxUpResult& result) {
    // Cancelled: the crown shown before the build (or none) stays as it was.
    if (result.failure == teeth::WaxUpFailure::Cancelled) return logFailure(QStringLiteral("temporary crown"), result.failure);
    // Any other end replaces the crown shown before the build.
    teeth::Crown(view).mxte_deleteTemporaryCrownActor();
    if (result.failure == teeth::WaxUpFailure::Error) {
        // As any build without a result: no crown.
        platform::logError(QStringLiteral("temporary crown not built : %1").arg(QString::fromStdString(result.error)));
        teeth::Alerts::crownStopped(QString::fromStdString(result.error));
        return false;
    }
    logFailure(QStringLiteral("temporary crown"), result.failure);
    if (result.failure == teeth::WaxUpFailure::NoTooth || result.failure == teeth::WaxUpFailure::GridRefused) return false;
    teeth::Crown tooth(view);
    tooth.addTemporaryCrownActorFromPolydata(result.mesh);
    return tooth.mxte_isTemporaryCrownActor();
}

using HandOver = bool (*)(SRView*, const teeth::WaxUpResult&);
using Finished = std::function<void(SRView*, bool built)>;

// Runs the union of `snapshot` on a worker behind a wait window with `waitText`. Then on the main
// queue, in one step: the hand-over (while the view is open), the wait window closed, and
// `finished` with the hand-over's answer (while the view is open), so that the result is in place
// before the wait window closes and before any notice.
void startBuild(SRView* view, teeth::WaxUpSnapshot snapshot, const QString& waitText, HandOver handOver, Finished finished) {
    MXVolumeContext context = buildContext();
    if (teeth::WaxUpBuild::waxUpTune()) teeth::WaxUpBuild::waxUpTune()(snapshot, context);

    waxUpRunning = true;
    closeWait();
    waxUpCancel = std::make_shared<std::atomic<bool>>(false);
    context.cancelWork = waxUpCancel.get();
    waxUpWait = std::make_unique<view3d::CancelWindow>(MXLocalization::localizedString(waitText), &cancelRunning);
    waxUpWait->show(view->window());

    QPointer<SRView> guarded(view);
    platform::Dispatch::globalAsync(
        [guarded, snapshot = std::move(snapshot), context, cancel = waxUpCancel, handOver,
         finished = std::move(finished)]() {
            teeth::WaxUpResult result;
            try {
                result = teeth::WaxUp::build(snapshot, context);
            } catch (...) {
                // The build ends all the same: the wait window closes and the dentist is told.
                result = teeth::WaxUpResult{};
                result.failure = teeth::WaxUpFailure::Error;
                result.error = platform::describeException(std::current_exception());
            }
            // A cancel that came first counts as a cancel, whatever the worker made meanwhile.
            if (cancel->load()) {
                result = teeth::WaxUpResult{};
                result.failure = teeth::WaxUpFailure::Cancelled;
            }
            platform::Dispatch::mainAsync([guarded, result, handOver, finished] {
                const bool built = guarded && handOver(guarded, result);
                closeWait();
                waxUpCancel.reset();
                waxUpRunning = false;
                if (guarded && finished) finished(guarded, built);
            });
        },
        platform::QueuePriority::High);
}

}  // namespace

teeth::WaxUpBuild::WaxUpBuild(SRView* view) : view_(view) { Q_ASSERT(view); }

std::function<void(teeth::WaxUpSnapshot&, MXVolumeContext&)>& teeth::WaxUpBuild::waxUpTune() {
    static std::function<void(teeth::WaxUpSnapshot&, MXVolumeContext&)> tune;
    return tune;
}

bool teeth::WaxUpBuild::isWaxUpBuildRunning() { return waxUpRunning; }

bool teeth::WaxUpBuild::cancelWaxUpBuild() {
    if (!waxUpRunning) return false;
    cancelRunning();
    return true;
}

view3d::CancelWindow* teeth::WaxUpBuild::waxUpWindow() { return waxUpWait.get(); }

teeth::WaxUpSnapshot teeth::WaxUpBuild::waxUpSnapshot(bool forWaxUp) {
    teeth::WaxUpSnapshot snapshot;
    snapshot.forWaxUp = forWaxUp;
    snapshot.options = teeth::WaxUpOptions::fromRecord(Crown(view_).mxte_getSettings());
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

void teeth::WaxUpBuild::buildWaxUpFrom3DTooth() {
    if (!teeth::hasToothActors(view_)) {
        teeth::Alerts::need3DTooth();
        return;
    }
    if (waxUpRunning) {
        platform::logError(QStringLiteral("buildWaxUpFrom3DTooth : a build is running"));
        return;
    }
    // The old wax-up stays until the new one is in its slot.
    MXModelServices* models = MXModelServices::shared();
    if (models && models->importedActorAtIndex(view_, MXImportedActorWaxUp) && !teeth::Alerts::waxUpDeletion()) return;

    startBuild(view_, waxUpSnapshot(true), QStringLiteral("Generating Wax-up..."), handOverWaxUp, [](SRView*, bool built) {
        if (built) view3d::Alerts::postUserNotification(QStringLiteral("Wax-up Build Succeeded"));
    });
}

void teeth::WaxUpBuild::buildTemporaryCrownFrom3DTooth() {
    const auto configureWindow = [](SRView* view) { teeth::Crown(view).showOptions(); };
    if (!teeth::hasToothActors(view_)) {
        teeth::Crown(view_).mxte_deleteTemporaryCrownActor();
        teeth::Alerts::need3DTooth();
        configureWindow(view_);
        return;
    }
    if (waxUpRunning) {
        platform::logError(QStringLiteral("buildTemporaryCrownFrom3DTooth : a build is running"));
        configureWindow(view_);
        return;
    }
    startBuild(view_, waxUpSnapshot(false), QStringLiteral("Generating Temporary Crown..."), handOverCrown,
               [configureWindow](SRView* view, bool built) {
                   configureWindow(view);
                   // Only a new crown (a cancel keeps the old one as it was).
                   if (!built) return;
                   // The crown shows alone.
                   for (const bool maxillary : {true, false}) teeth::setToothActorsOpacity(view, 0.0, maxillary);
                   view3d::Alerts::postUserNotification(QStringLiteral("Temporary CB Build Succeeded"));
               });
}

}  // namespace mx
