// models::Booleans: the model booleans (the boolean window's run and its result in slot 6) and the
// wax-up minus the working model.
#include "plugin/models/ModelsBooleans.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <vtkPolyData.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "host/surface/SRView.h"
#include "platform/Announcements.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/logic/MXBooleanOperation.h"
#include "plugin/models/MXBooleanWindowController.h"
#include "plugin/models/logic/MXModelBoolean.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/view3d/CancelWindow.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/logic/MXModelSlots.h"

namespace mx::models {

namespace {

// The boolean window of a view: made by the first loadMXBoolean, released with the view.
struct MXBooleanViewState : MXSRViewFeatureState {
    explicit MXBooleanViewState(SRView*) {}
    std::unique_ptr<MXBooleanWindowController> booleanWindowController;
};

// A computation's wait window with its Cancel (one 3D window at a time) and its cancel flag, shared
// with its worker, while it runs.
struct Running {
    // Set and reset together with `cancel`; a null pair means that no computation of this kind is
    // running.
    std::unique_ptr<view3d::CancelWindow> wait;
    // The worker holds its own reference, so the flag outlives closeRun for as long as the worker
    // may still read it.
    std::shared_ptr<std::atomic<bool>> cancel;
};
// One run of each kind for the whole process, whatever the view. Both are touched on the main
// thread alone; the workers get copies of what they need and never read these.
Running booleanRun;
Running differenceRun;
// Guards the difference as isBackgroundOperation guards the boolean: set when the worker is
// started, cleared when its result is back on the main thread.
bool differenceIsRunning = false;

// The default context with its alert sent to the 3D view's own alert; the callback hands over
// std::string, hence the conversion from UTF-8. The cancel flag is not set here: openRun adds it
// for a run that can be cancelled.
MXVolumeContext viewContext() {
    MXVolumeContext context = MXModelBoolean::defaultContext();
    context.alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    return context;
}

// Asks the computation to stop at its next poll; its window says so until its worker has ended.
void stop(Running& running) {
    // The exchange lets the first request through and turns away the later ones, so a second
    // Cancel neither logs nor touches the window again. Without a run there is no flag and nothing
    // happens.
    if (!running.cancel || running.cancel->exchange(true)) return;
    platform::log(QStringLiteral("Cancelling the boolean operation"));
    if (running.wait) {
        running.wait->label()->setText(MXLocalization::localizedString(QStringLiteral("Cancelling...")));
        // The window stays open with its button disabled, since the worker may still be computing;
        // closeRun takes it away once the worker has reported back.
        running.wait->cancelButton()->setEnabled(false);
    }
}

// Starts a computation's run: its flag in the context, its window shown.
void openRun(Running& running, SRView* view, const char* text, MXVolumeContext& context) {
    // Each run gets a new flag. Reusing the old one would start a run already cancelled after an
    // earlier Cancel.
    running.cancel = std::make_shared<std::atomic<bool>>(false);
    // A raw pointer into the shared flag: it stays valid because the worker's lambda captures the
    // shared_ptr beside the context. Dropping that capture would leave the pointer dangling after
    // closeRun.
    context.cancelWork = running.cancel.get();
    // Capturing `running` by reference needs an object that outlives the window; both callers pass
    // one of the static runs above.
    running.wait = std::make_unique<view3d::CancelWindow>(MXLocalization::localizedString(QString::fromLatin1(text)),
                                                          [&running] { stop(running); });
    running.wait->show(view ? view->window() : nullptr);
}

// Does no harm when nothing is open, so it is also called before a run starts. It does not stop a
// worker; it lets go of this side's share of the flag.
void closeRun(Running& running) {
    running.wait.reset();
    running.cancel.reset();
}

// Whether slot 6 can take the result; otherwise says why in the boolean's own words.
bool resultFitsTheSlot(vtkPolyData* result) {
    const QString title = QStringLiteral("Boolean Operation Error");
    // Tested before the size, because a mesh without points reports bounds of 1 and -1 on each
    // axis: an extent of 2, which would pass the test below.
    if (result->GetNumberOfPolys() == 0) {
        SRViewMXAdd::alertWithLocalizedTitle(title, QStringLiteral("The result of the boolean operation is empty."));
        platform::logError(QStringLiteral("Boolean result is empty"));
        return false;
    }
    double bounds[6];
    result->GetBounds(bounds);
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis is measured by itself, from its minimum to its maximum: -60 to 45 gives 105
        // and is refused against the 100 mm the message names, while an extent equal to the limit
        // is accepted.
        if (std::fabs(bounds[2 * axis + 1] - bounds[2 * axis]) > MXImportedModelMaxExtent) {
            SRViewMXAdd::alertWithLocalizedTitle(
                title, QStringLiteral("The result of the boolean operation is too big: it is larger than 100 mm."));
            platform::logError(QStringLiteral("Boolean result is too big"));
            return false;
        }
    }
    return true;
}

}  // namespace

Booleans::Booleans(SRView* view) : view_(view) { Q_ASSERT(view); }

MXBooleanWindowController* Booleans::booleanWindowController() const {
    // Looks without creating: before the first loadMXBoolean, or for a view without plan state,
    // the answer is null.
    MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
    MXBooleanViewState* s = planState ? planState->existingFeature<MXBooleanViewState>() : nullptr;
    return s ? s->booleanWindowController.get() : nullptr;
}

void Booleans::loadMXBoolean() {
    MXBooleanViewState& s = MXSRViewPlanState::forView(view_).feature<MXBooleanViewState>();
    if (!s.booleanWindowController)
        s.booleanWindowController = std::make_unique<MXBooleanWindowController>(view_, &MXBooleanOperation::shared());
    MXBooleanWindowController* window = s.booleanWindowController.get();
    // Shown already: the opacities saved when it opened stay the ones its closing restores.
    const bool wasShown = window->window()->isVisible();
    window->showWindow();
    if (wasShown) return;
    // Saved before the preset overwrites them; in the other order booleanWindowDidClose would
    // restore the preset instead of the user's opacities.
    view3d::OpacityPresets(view_).saveCurrentActorsOpacity();
    view3d::OpacityPresets(view_).setOpacityPresetBoolean();
    view3d::SurfaceOpacity(view_).mx_hideOutlineRect();
    // The eyes show the opacities the preset has just set.
    announceChange();
}

void Booleans::announceChange() {
    // The view's address identifies the sender, so that a window can observe its own view's
    // announcements.
    platform::Announcements::announce(QString::fromLatin1(MXBooleanDidChangeNotification), static_cast<const void*>(view_));
}

namespace {

// Each side has its own slot for an object imported just for the boolean; slot 6 holds the result.
int otherSlot(Booleans::Side side) { return side == Booleans::Side::A ? 4 : 5; }

}  // namespace

void Booleans::chooseObject(Side side, int slot) {
    MXBooleanOperation& op = MXBooleanOperation::shared();
    if (side == Side::A)
        op.setIndexOfObjectA(slot);
    else
        op.setIndexOfObjectB(slot);
    // Choosing the side's own slot while it is empty starts an import on the spot. The import may
    // leave the slot empty; the choice stays all the same, and run() then reports the missing
    // object.
    if (slot == otherSlot(side) && !SRViewMXModels(view_).importedActorAtIndex(slot)) addOtherObject(side);
    // Only the models taking part show.
    SRViewMXAdd add(view_);
    // Both choices are read back, as a model used by the other side must stay visible. With the
    // wax-up as A and slot 5 as B, those two get 1.0, and the study model, the antagonist and slot
    // 4 get 0.0.
    const int a = op.indexOfObjectA();
    const int b = op.indexOfObjectB();
    for (int model : {int(MXImportedActorStudyModel), int(MXImportedActorWaxUp), int(MXImportedActorAntagonist)})
        add.setOpacity(a == model || b == model ? 1.0 : 0.0, model);
    add.setOpacity(a == 4 ? 1.0 : 0.0, 4);
    add.setOpacity(b == 5 ? 1.0 : 0.0, 5);
    announceChange();
}

void Booleans::chooseOperation(int64_t type) {
    MXBooleanOperation::shared().setType(type);
    announceChange();
}

void Booleans::addOtherObject(Side side) {
    const int slot = otherSlot(side);
    models::Import(view_).importSTLForImportedActorAtIndex(slot, false);
    // The slot itself is asked after the import, so the flag tells whether a model is really
    // there, including one that was there before an import that brought nothing.
    const bool there = SRViewMXModels(view_).importedActorAtIndex(slot) != nullptr;
    if (side == Side::A)
        MXBooleanOperation::shared().setIsOtherA(there);
    else
        MXBooleanOperation::shared().setIsOtherB(there);
    announceChange();
}

void Booleans::deleteOtherObject(Side side) {
    models::Import(view_).deleteImportedActorAtIndex(otherSlot(side), true);
    if (side == Side::A)
        MXBooleanOperation::shared().setIsOtherA(false);
    else
        MXBooleanOperation::shared().setIsOtherB(false);
    announceChange();
}

void Booleans::deleteResult() {
    models::Import(view_).deleteImportedActorAtIndex(6, true);
    announceChange();
}

void Booleans::toggleSlotVisibility(int slot) {
    SRViewMXAdd add(view_);
    // Anything but exactly 1.0 counts as hidden: a model at 0.5 goes to 1.0 first and to 0.0 at
    // the next call.
    add.setOpacity(add.getOpacityForImportedActorAtIndex(slot) == 1.0 ? 0.0 : 1.0, slot);
    announceChange();
}

void Booleans::booleanWindowDidClose() {
    SRViewMXAdd add(view_);
    // Undoes loadMXBoolean. The boolean's own slots are hidden first and the saved opacities
    // loaded after, so what was saved has the last word.
    for (int slot = 4; slot <= 6; ++slot) add.setOpacity(0.0, slot);
    view3d::OpacityPresets(view_).loadPreviousActorsOpacity();
    view3d::SurfaceOpacity(view_).mx_showOutlineRect();
}

void Booleans::closeBooleanWindow() {
    if (MXBooleanWindowController* window = booleanWindowController()) window->close();
}

void Booleans::generateBoolean() {
    MXBooleanOperation& op = MXBooleanOperation::shared();
    const int64_t type = op.type();
    // The one type becomes four flags for the worker. Both differences set `difference`, and
    // `reverse` tells them apart: ReverseDifference gives difference and reverse true, union and
    // intersection false.
    const bool booleanUnion = type == MXBooleanOperation::Union;
    const bool difference = type == MXBooleanOperation::Difference || type == MXBooleanOperation::ReverseDifference;
    const bool reverse = type == MXBooleanOperation::ReverseDifference;
    const bool intersection = type == MXBooleanOperation::Intersection;
    vtkSmartPointer<vtkPolyData> a = SRViewMXModels(view_).worldMeshAtIndex(op.indexOfObjectA());
    vtkSmartPointer<vtkPolyData> b = SRViewMXModels(view_).worldMeshAtIndex(op.indexOfObjectB());
    // Leaves before the background flag is set; leaving after it would keep run() refusing each
    // later boolean.
    if (!a || !b) return;
    // Stays set until the block sent back to the main thread clears it, which it does on both of
    // its paths.
    op.setIsBackgroundOperation(true);
    closeRun(booleanRun);
    // The view may be deleted while the worker runs. The pointer then becomes null, and it is
    // tested on the main thread before use.
    QPointer<SRView> view(view_);
    MXVolumeContext context = viewContext();
    openRun(booleanRun, view_, "Calculating Boolean Operation...", context);
    platform::Dispatch::globalAsync(
        [view, a, b, booleanUnion, difference, intersection, reverse, context, flag = booleanRun.cancel]() mutable {
            vtkSmartPointer<vtkPolyData> result;
            // A boolean whose work throws ends all the same: without a result, and told.
            const std::string error = platform::runCatching([&] {
                // The worker computes on the meshes fetched on the main thread and does not touch
                // the view.
                result = MXModelBoolean::booleanBetweenPolyData(a, b, booleanUnion, difference, intersection, reverse, context);
            });
            if (!error.empty()) platform::logError(QStringLiteral("Boolean not computed : %1").arg(QString::fromStdString(error)));
            // Cancelled: slot 6 stays as it was.
            if (flag->load()) result = nullptr;
            platform::Dispatch::mainAsync([view, result, error] {
                // Closed before anything is shown or stored, so that the wait window does not
                // stand beside an alert. This runs even when the view is gone.
                closeRun(booleanRun);
                MXBooleanOperation& op = MXBooleanOperation::shared();
                // A cancelled run arrives here without a result and, unless its work threw,
                // without an error: it ends with no message.
                if (!result || !view) {
                    op.setIsBackgroundOperation(false);
                    // Told once the flag is cleared (the alert runs a modal loop).
                    if (!error.empty() && view) models::Alerts::booleanNotComputed(QString::fromStdString(error));
                    return;
                }
                SRViewMXModels models(view);
                // A result that is empty or too big has been told by the check itself, and slot 6
                // keeps what it held.
                if (resultFitsTheSlot(result)) models::Import(view).addImportedActorAtIndex(6, result, false, QString());
                op.setIsBackgroundOperation(false);
                models::Booleans(view).announceChange();
            });
        },
        platform::QueuePriority::High);
}

void Booleans::run() {
    MXBooleanOperation& op = MXBooleanOperation::shared();
    // The busy state belongs to the shared operation, so a boolean started from one view also
    // holds back the others.
    if (op.isBackgroundOperation()) {
        platform::log(QStringLiteral("Boolean operation already running"));
        return;
    }
    // A chosen object without its model: nothing starts, and the user hears which one.
    for (const auto& [side, slot] : {std::pair{'A', op.indexOfObjectA()}, std::pair{'B', op.indexOfObjectB()}}) {
        if (SRViewMXModels(view_).importedActorAtIndex(slot)) continue;
        models::Alerts::booleanObjectMissing(QChar::fromLatin1(side));
        announceChange();
        return;
    }
    generateBoolean();
    // generateBoolean returns as soon as its worker is queued, so this announcement shows the
    // window a boolean in progress; a second one follows when a result has come back.
    announceChange();
}

void Booleans::cancel() {
    // Only asks: the operation still counts as running until the worker has ended, and run()
    // refuses a new one until then.
    stop(booleanRun);
    announceChange();
}

bool Booleans::cancelRunning() {
    // The boolean goes first. With both kinds running, one call stops the boolean, and the
    // difference is reached once the boolean's run has closed. True means that a run was there,
    // even one already asked to stop.
    Running& running = booleanRun.cancel ? booleanRun : differenceRun;
    if (!running.cancel) return false;
    stop(running);
    return true;
}

view3d::CancelWindow* Booleans::waitWindow() {
    // Prefers the boolean as cancelRunning does, so the window returned belongs to the run that
    // call would stop; null when neither is running.
    return booleanRun.wait ? booleanRun.wait.get() : differenceRun.wait.get();
}

// ---- Wax-up minus working model --------------------------------------------------------------------

vtkSmartPointer<vtkPolyData> Booleans::waxUpStudyModelDifference() {
    // The direct form of the difference: it computes in the caller's thread, opens no wait window
    // and hands the mesh back instead of exporting it. Null when either model is missing.
    vtkSmartPointer<vtkPolyData> study = SRViewMXModels(view_).worldMeshAtIndex(MXImportedActorStudyModel);
    vtkSmartPointer<vtkPolyData> waxUp = SRViewMXModels(view_).worldMeshAtIndex(MXImportedActorWaxUp);
    if (!study || !waxUp) return nullptr;
    MXVolumeContext context = viewContext();
    return MXModelBoolean::differenceWaxUpModelStudyModel(study, waxUp, SRViewMXModels(view_).state().isMaxillary, false,
                                                          context);
}

void Booleans::differenceWaxUpModelStudyModel() {
    if (differenceIsRunning) {
        platform::logError(QStringLiteral("differenceWaxUpModelStudyModel : a difference is being computed"));
        return;
    }
    vtkSmartPointer<vtkPolyData> study = SRViewMXModels(view_).worldMeshAtIndex(MXImportedActorStudyModel);
    vtkSmartPointer<vtkPolyData> waxUp = SRViewMXModels(view_).worldMeshAtIndex(MXImportedActorWaxUp);
    if (!study || !waxUp) {
        // Both models are needed; when either is missing the general message is shown, and the
        // busy flag has not been set yet.
        models::Alerts::noImportedObject();
        return;
    }
    differenceIsRunning = true;
    closeRun(differenceRun);
    QPointer<SRView> view(view_);
    MXVolumeContext context = viewContext();
    openRun(differenceRun, view_, "Computing Difference...", context);
    // The wax-up's skirt follows the jaw as it is stored (no question from the worker).
    const bool isMaxillary = SRViewMXModels(view_).state().isMaxillary;
    platform::Dispatch::globalAsync(
        [view, study, waxUp, isMaxillary, context, flag = differenceRun.cancel]() mutable {
            vtkSmartPointer<vtkPolyData> result;
            // A difference whose work throws ends all the same: nothing to export, and told.
            const std::string error = platform::runCatching(
                [&] { result = MXModelBoolean::differenceWaxUpModelStudyModel(study, waxUp, isMaxillary, false, context); });
            if (!error.empty())
                platform::logError(QStringLiteral("Wax-up difference not computed : %1").arg(QString::fromStdString(error)));
            // Cancelled: nothing to export.
            if (flag->load()) result = nullptr;
            platform::Dispatch::mainAsync([view, result, error] {
                // The run is closed and the flag cleared before the export and the alert, and
                // whether or not the view still exists. Otherwise a view closed during the
                // computation would block each later difference.
                closeRun(differenceRun);
                differenceIsRunning = false;
                // At most one of these two happens: work that throws leaves the result null, and a
                // cancelled run has its result taken away.
                if (result && view) models::Export(view).exportSTLPolydata(result, QStringLiteral("WaxUpSubtractStudyModel"));
                if (!error.empty() && view) models::Alerts::differenceNotComputed(QString::fromStdString(error));
            });
        },
        platform::QueuePriority::High);
}

}  // namespace mx::models
