// models::Jaw: the working model's jaw, asked once when undefined.
#include "plugin/models/ModelsJaw.h"

#include <QPointer>

#include <atomic>

#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::models {

namespace {

// Whether a jaw question is up or queued (one at a time for the whole process: one 3D view).
std::atomic<bool> jawQuestionPending{false};

}  // namespace

Jaw::Jaw(SRView* view) : view_(view) { Q_ASSERT(view); }

bool Jaw::getIsMaxillaryUndefined() const { return SRViewMXModels(view_).state().isMaxillaryUndefined; }

void Jaw::setIsMaxillaryUndefined(bool undefined) { SRViewMXModels(view_).state().isMaxillaryUndefined = undefined; }

// A background caller gets the stored value even while the jaw is undefined, so its first answer
// may be the default rather than the user's. The main thread path blocks on the alert and answers
// with the user's choice.
bool Jaw::getIsMaxillary() {
    if (!platform::Dispatch::isMainThread()) {
        // The state is read here without waiting; the question comes up on the main thread, once
        // however many background reads ask meanwhile.
        MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
        // The existing state is looked up instead of created, since this branch may run on any
        // thread. A view without plan state or models state answers false, which reads as
        // mandible, and queues no question.
        MXModelsViewState* s = planState ? planState->existingFeature<MXModelsViewState>() : nullptr;
        const bool current = s ? s->isMaxillary : false;
        // The exchange comes last, so the flag is taken only when a question is really needed. It
        // returns the old value: of three reads arriving together the first sees false and queues,
        // the other two see true and just return.
        if (s && s->isMaxillaryUndefined && !jawQuestionPending.exchange(true)) {
            QPointer<SRView> view(view_);
            platform::Dispatch::mainAsync([view] {
                // Released before the call below, which raises the flag again itself if it asks.
                // It is released for a vanished view too, as otherwise no background read could
                // ever queue a question again.
                jawQuestionPending = false;
                if (view) models::Jaw(view).getIsMaxillary();
            });
        }
        return current;
    }
    MXModelsViewState& s = SRViewMXModels(view_).state();
    // The alert may let other code run that reads the jaw again on this thread. Such an inner call
    // finds isAskingJaw set, skips the question and returns the value stored so far.
    if (s.isMaxillaryUndefined && !s.isAskingJaw) {
        s.isAskingJaw = true;
        // Raised for a direct main thread question as well, so background reads made while the
        // alert is up do not queue a second one.
        jawQuestionPending = true;
        QPointer<SRView> view(view_);
        const bool maxillary = alertSelectIsMaxillary();
        jawQuestionPending = false;
        // The view may have gone while the question was up.
        if (!view) return maxillary;
        // Touching `s` is allowed only after the view check, because the state belongs to the
        // view.
        s.isAskingJaw = false;
        s.isMaxillary = maxillary;
        s.isMaxillaryUndefined = false;
    }
    return s.isMaxillary;
}

bool Jaw::alertSelectIsMaxillary() {
    platform::AlertSpec spec;
    spec.messageText = MXLocalization::localizedString(QStringLiteral("Working Model Orientation Undefined"));
    spec.informativeText = MXLocalization::localizedString(QStringLiteral(
        "Please select the Working Model orientation. You can change this setting in Working Model > Mode Orientation."));
    spec.buttons = QStringList{MXLocalization::localizedString(QStringLiteral("Maxillary")),
                               MXLocalization::localizedString(QStringLiteral("Mandibular"))};
    // Only the first button means maxilla; whatever other response comes back counts as mandible.
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

void Jaw::setIsMaxillary(bool maxillary) {
    MXModelsViewState& s = SRViewMXModels(view_).state();
    s.isMaxillary = maxillary;
    s.isMaxillaryUndefined = false;
}

void Jaw::studyModelSetOrientation() {
    MXModelsViewState& s = SRViewMXModels(view_).state();
    // The flag is read directly and not through getIsMaxillary, which would bring up its own
    // question before the one asked below.
    if (view3d::Queries(view_).mx_isImplants() && !s.isMaxillaryUndefined) {
        if (s.isMaxillary)
            models::Alerts::orientationMaxillaryWithImplants();
        else
            models::Alerts::orientationMandibularWithImplants();
        return;
    }
    setIsMaxillary(models::Alerts::selectIsMaxillaryForImport());
}

}  // namespace mx::models
