// SRViewMXAdd: the model slots, their locks, the jaw of the working model, the matching pair and the
// autosave of the plan.
#include <QPointer>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

// ---- Jaw -----------------------------------------------------------------------------------------

bool SRViewMXAdd::getIsMaxillaryUndefined() const { return state().isMaxillaryUndefined; }

// Only the mark changes. The stored jaw keeps its value, and once the mark is set the next
// getIsMaxillary on the main thread asks the user.
void SRViewMXAdd::setIsMaxillaryUndefined(bool undefined) { state().isMaxillaryUndefined = undefined; }

// Returns the stored jaw, asking the user first when it is marked undefined. On the main thread
// the call waits for the answer; on other threads it returns the stored value at once, which may
// be older than the answer still to come.
bool SRViewMXAdd::getIsMaxillary() {
    if (!platform::Dispatch::isMainThread()) {
        // The state is read here without waiting; the question comes up on the main thread.
        MXSRViewPlanState* s = MXSRViewPlanState::existingForView(view_);
        // A view without plan state counts as not maxillary, and no question is queued for it.
        const bool current = s ? s->isMaxillary : false;
        if (s && s->isMaxillaryUndefined) {
            QPointer<SRView> view(view_);
            // Several calls from other threads can each queue this block. The first to run asks
            // and clears the mark, so later ones find the jaw defined and ask nothing.
            platform::Dispatch::mainAsync([view] {
                if (view) SRViewMXAdd(view).getIsMaxillary();
            });
        }
        return current;
    }
    MXSRViewPlanState& s = state();
    // isAskingJaw keeps a second question from opening over the first: a call that arrives
    // meanwhile skips this block and gets the stored value, not yet the user's answer.
    if (s.isMaxillaryUndefined && !s.isAskingJaw) {
        s.isAskingJaw = true;
        // The guard is taken before the question because `s` refers to state kept for the view;
        // once the view is gone only the local answer may be used.
        QPointer<SRView> view(view_);
        const bool maxillary = _alertSelectIsMaxillary();
        // The view may have gone while the question was up.
        if (!view) return maxillary;
        s.isAskingJaw = false;
        s.isMaxillary = maxillary;
        s.isMaxillaryUndefined = false;
    }
    return s.isMaxillary;
}

// A jaw set here also clears the undefined mark, so getIsMaxillary returns it without a question.
void SRViewMXAdd::setIsMaxillary(bool maxillary) {
    MXSRViewPlanState& s = state();
    s.isMaxillary = maxillary;
    s.isMaxillaryUndefined = false;
}

// ---- Locks -------------------------------------------------------------------------------------

bool SRViewMXAdd::isStudyModelLocked() const { return state().studyModelLocked; }
bool SRViewMXAdd::isWaxUpLocked() const { return state().waxUpLocked; }
bool SRViewMXAdd::isAntagonistLocked() const { return state().antagonistLocked; }
// Setting a lock stores a flag and moves no model; the flag counts when a later operation reads
// it.
void SRViewMXAdd::lockStudyModel(bool lock) { state().studyModelLocked = lock; }
void SRViewMXAdd::lockWaxUp(bool lock) { state().waxUpLocked = lock; }
void SRViewMXAdd::lockAntagonist(bool lock) { state().antagonistLocked = lock; }

// ---- Slots -------------------------------------------------------------------------------------

bool SRViewMXAdd::hasStudyModelActor() const { return importedActorAtIndex(MXImportedActorStudyModel) != nullptr; }
bool SRViewMXAdd::hasWaxUpModelActor() const { return importedActorAtIndex(MXImportedActorWaxUp) != nullptr; }
bool SRViewMXAdd::hasAntagonistModelActor() const { return importedActorAtIndex(MXImportedActorAntagonist) != nullptr; }
bool SRViewMXAdd::hasBiteModelActor() const { return importedActorAtIndex(MXImportedActorBite) != nullptr; }

vtkActor* SRViewMXAdd::importedActorAtIndex(int index) const {
    (void)index;
    return nullptr;
}

bool SRViewMXAdd::allowsChangeForImportedActorAtIndex(int index) {
    // The guide rests on the working model, or on the wax-up while there is no working model.
    const int guideSlot = hasStudyModelActor() ? MXImportedActorStudyModel : MXImportedActorWaxUp;
    // A wax-up locked to a present working model counts as carrying the guide too, although the
    // guide's own slot is then the working model's.
    const bool carriesGuide =
        index == guideSlot || (index == MXImportedActorWaxUp && hasStudyModelActor() && isWaxUpLocked());
    const auto& guide = state().drillGuide;
    // A guide with no point or a single one does not block the change; from the second point on it
    // is refused.
    if (carriesGuide && guide && guide->point3DPositionArray.size() >= 2) {
        logNotAvailableYet("allowsChangeForImportedActorAtIndex (guide deletion)");
        return false;
    }
    return true;
}

// The pair being replaced is kept as lastIcpMode, so the order of the two assignments matters.
// Going from pair 0 to 1 leaves last 0 and current 1; setting 1 again makes both 1, which is how
// an unchanged pair can be recognised.
void SRViewMXAdd::setICPMode(long icpMode) {
    MXSRViewPlanState& s = state();
    s.lastIcpMode = s.icpMode;
    s.icpMode = icpMode;
}

long SRViewMXAdd::icpMode() const { return state().icpMode; }

// ---- Autosave ----------------------------------------------------------------------------------

void SRViewMXAdd::savePluginObjects() {
    MXSRViewPlanState& s = state();
    if (s.windowIsClosing) return;
    const double now = platform::Dispatch::now();
    // The first call only starts the clock and saves nothing, so the earliest save comes from a
    // later call, once the interval has passed.
    if (!s.lastAutoSaveTime) {
        s.lastAutoSaveTime = now;
        return;
    }
    // The interval must be exceeded: a call exactly MXSRViewAutoSaveInterval after the last stamp
    // still returns. No timer runs here, so saving depends on this method being called again.
    if (now - *s.lastAutoSaveTime <= MXSRViewAutoSaveInterval) return;
    // The stamp is set when the save is queued, not when it ends, so calls made during a slow
    // archive do not queue another until the interval has passed again.
    s.lastAutoSaveTime = now;
    platform::Dispatch::globalAsync(
        [] {
            if (MaxillonPluginFilter* filter = MaxillonPluginFilter::plugin()) filter->archivePluginObjects();
        },
        platform::QueuePriority::High);
}

// ---- Clipping ----------------------------------------------------------------------------------

void SRViewMXAdd::mx_deleteClippedIsoSurfaceActors() {
    // Without a plugin instance there is no array to reach, and the call does nothing.
    if (MaxillonPluginFilter* filter = MaxillonPluginFilter::plugin()) filter->clippingPlanePositionArray().clear();
}

// ---- Not available yet -------------------------------------------------------------------------

void SRViewMXAdd::addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName) {
    (void)index;
    (void)polyData;
    (void)resetPosition;
    (void)pathName;
    logNotAvailableYet("addImportedActorAtIndex");
}

void SRViewMXAdd::importSTLForImportedActorAtIndex(int index) {
    (void)index;
    logNotAvailableYet("importSTLForImportedActorAtIndex");
}

void SRViewMXAdd::deleteImportedActorAtIndex(int index, bool userDeletion) {
    (void)index;
    (void)userDeletion;
    logNotAvailableYet("deleteImportedActorAtIndex");
}

void SRViewMXAdd::rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree) {
    // The two-angle form leaves x at zero: (index, 180, 0) is passed on as (index, 0, 180, 0).
    rotateImportedActorAtIndex(index, 0.0, yInDegree, zInDegree);
}

void SRViewMXAdd::rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree) {
    (void)index;
    (void)xInDegree;
    (void)yInDegree;
    (void)zInDegree;
    logNotAvailableYet("rotateImportedActorAtIndex");
}

void SRViewMXAdd::exportModelAtIndex(int index) {
    // An empty slot ends the call silently, with no message to the user.
    if (!importedActorAtIndex(index)) return;
    logNotAvailableYet("exportModelAtIndex");
}

void SRViewMXAdd::studyModelSetOrientation() { logNotAvailableYet("studyModelSetOrientation"); }

void SRViewMXAdd::startClippingPlaneAndClip() { logNotAvailableYet("startClippingPlaneAndClip"); }

void SRViewMXAdd::mx_exportIsoAsSTL() { logNotAvailableYet("mx_exportIsoAsSTL"); }

void SRViewMXAdd::mx_exportAsOBJ() { logNotAvailableYet("mx_exportAsOBJ"); }

void SRViewMXAdd::loadMXBoolean() { logNotAvailableYet("loadMXBoolean"); }

}  // namespace mx
