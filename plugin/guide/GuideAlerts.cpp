/*
 * Shows the guide design's questions and messages on the view's behalf. The questions return a
 * bool that a caller such as Build::generate() uses to go on or to stop, while the messages only
 * inform and return nothing. Most text is handed on in English to the 3D view's alert helpers, but
 * text with a value to fill in is looked up in the translations first. Two methods also consult
 * the plan state of the given view, one to decide whether a question is needed at all, the other
 * to keep its warning from repeating.
 */
#include "plugin/guide/GuideAlerts.h"

#include <QString>
#include <QStringList>

#include "platform/Alerts.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// The English wording itself is what the lookup is given, so a reworded text asks for a different
// translation.
QString L(const QString& english) { return MXLocalization::localizedString(english); }

}  // namespace

bool Alerts::builtDrillGuideDeletion() {
    // No is the first button and Yes the second, so the last argument names the second button as
    // the answer that gives true.
    return view3d::Alerts::askQuestion(QStringLiteral("Built Drill Guide found"),
                                    QStringLiteral("This will turn the current Drill Guide into Preview Mode. Continue?"), kNo, kYes,
                                    platform::AlertSecondButton);
}

bool Alerts::noUndercutsLongOperation() {
    // Here Yes comes first, and the last argument moves with it; changing the button order alone
    // would turn the answer round.
    return view3d::Alerts::askQuestion(QStringLiteral("HQ Undercuts Computation"),
                                    QStringLiteral("This operation might take several minutes. Continue?"), kYes, kNo,
                                    platform::AlertFirstButton);
}

bool Alerts::drillGuideWithoutNode() {
    // The two paragraphs are looked up separately and joined afterwards, so each needs its own
    // translation.
    const QString message =
        L(QStringLiteral("There is no 3D Points to build a Tooth / Mucosa Supported Drill Guide. If your Working Model is a Duplicate "
                         "of a Denture, press Continue to force the Build of a Mucosa Supported Drill Guide based upon this Duplicate.")) +
        QStringLiteral("\n\n") +
        L(QStringLiteral("In this Mode, remember to adjust the Drill Sleeve Parameter 'Distance from Implant' because the Plugin "
                         "cannot subtract the Patient's Surface from the Guide."));
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("No Drill Guide 3D Point"));
    spec.informativeText = message;
    spec.buttons = QStringList{L(QStringLiteral("Cancel")), L(QStringLiteral("Continue"))};
    // Any response but Continue counts as a refusal, and generate() then returns to the preview
    // without starting a build.
    return platform::Alert::runModal(spec).response == platform::AlertSecondButton;
}

bool Alerts::drillGuideDeletion() {
    return view3d::Alerts::askQuestion(QStringLiteral("Drill Guide Found"),
                                    QStringLiteral("This action will delete the Drill Guide. This can't be undone. Continue?"), kNo, kYes,
                                    platform::AlertSecondButton);
}

bool Alerts::drillGuideDeletionUndoable() {
    return view3d::Alerts::askQuestion(QStringLiteral("Drill Guide Found"),
                                    QStringLiteral("This action will delete the Drill Guide. Undo brings it back. Continue?"), kNo, kYes,
                                    platform::AlertSecondButton);
}

bool Alerts::undercutsModelDeletion(SRView* view) {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    // A view without actors and a dictionary without this key both count as having no model.
    const bool undercutModel = s.actors && s.actors->actorDictionary.value(QString::fromLatin1(MXSRUndercutsActor));
    // True means that the caller may go on, just as after a Yes. The undercut mode is looked at
    // only once a model is known to exist.
    if (!undercutModel || !UndercutsView(view).undercutsPreviewHQ()) return true;
    return view3d::Alerts::askQuestion(QStringLiteral("Delete 3D Model"),
                                    QStringLiteral("This will delete the current No Undercuts Model. Continue?"), kNo, kYes,
                                    platform::AlertSecondButton);
}

// For example, with a type limit of 0.3 mm, a resolution of 0.4 mm set by hand and a finest
// possible spacing of 0.25 mm, generate() picks this message, because a finer setting would help.
void Alerts::lowResolution() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Too Low Resolution"),
                                         QStringLiteral("Drill Guide Resolution is too low for the current Drill Guide Type. Please set a "
                                                        "higher resolution or build a smaller Drill Guide."));
}

// With the same 0.3 mm limit but a finest possible spacing of 0.35 mm, generate() comes here
// instead and the text reads "0.350 mm".
void Alerts::lowResolutionForSize(double finest) {
    SRViewMXAdd::alertWithLocalizedTitle(
        QStringLiteral("Too Low Resolution"),
        L(QStringLiteral("Drill Guide Resolution is too low for the current Drill Guide Type: for the size of this Drill "
                         "Guide the memory available allows no resolution finer than %1 mm. Please build a smaller "
                         "Drill Guide."))
            .arg(finest, 0, 'f', 3));
}

void Alerts::waxUpIsTargetForDrillGuide() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Working Model Not Found"),
                                         QStringLiteral("The Tooth-supported Drill Guide will be built on the Wax-up Model."));
}

void Alerts::noImplant() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Implant Not Found"), QStringLiteral("Drill Guide feature requires at least one implant!"));
}

// generate() shows this when no spacing can be planned for the guide's bounds, or when the one
// needed is coarser than the guide type allows.
void Alerts::drillGuideVolumeTooBig() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Not Enough Memory"), QStringLiteral("Please design a smaller Drill Guide."));
}

// The reason is put in after the lookup, so it appears in the wording the caller passed.
void Alerts::undercutsModelNotBuilt(const QString& reason) {
    SRViewMXAdd::alertWithLocalizedTitle(
        QStringLiteral("No Undercuts Model Not Built"),
        L(QStringLiteral("The No Undercuts Model could not be computed (%1). Please try again; when memory is short, use the "
                         "low-quality preview or close other programs."))
            .arg(reason));
}

// The list is not tested for being empty, so callers should pass at least one implant; two entries
// appear separated by a comma and a space.
void Alerts::implantsLeftOut(const QStringList& implants) {
    SRViewMXAdd::alertWithLocalizedTitle(
        QStringLiteral("Implant Left Out of the Drill Guide"),
        L(QStringLiteral("The Drill Guide holds no sleeve for these implants (tooth number and section): %1. Their drill sleeve has no "
                         "valid position or direction."))
            .arg(implants.join(QStringLiteral(", "))));
}

void Alerts::actorModeDisabled(SRView* view) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    if (s.oneShotAlertActorModeDisableFlag) return;
    // Set before the alert goes up, so that a further call arriving while it is open returns at
    // the test above. The flag belongs to the view, so another view still gives its own warning.
    s.oneShotAlertActorModeDisableFlag = true;
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Actor Mode Disabled"),
                                         QStringLiteral("Object Moving is disabled in Drill Guide Design Mode. Please close the Drill Guide "
                                                        "Panel to prevent this warning."));
}

}  // namespace mx::guide
