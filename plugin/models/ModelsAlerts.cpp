/*
 * Puts up the questions and messages about the model slots as modal alerts. The questions go
 * through one helper and return true for the answer named first; the messages go through another
 * and return nothing. A message that carries a value looks up its template first and fills in the
 * value afterwards. The two locked-model messages also depend on one-shot flags in the shared
 * MXModelsProcessState, so they stay silent after the first showing, and a slot's flag has to be
 * cleared before its message can appear again.
 */
#include "plugin/models/ModelsAlerts.h"

#include <QDir>
#include <QString>

#include "platform/Alerts.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::models {

namespace {

// Passed as the first answer by the yes/no questions below, which is what makes true mean Yes;
// swapping it with kNo at a call would turn that question's result round.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Shared by the two orientation questions, which differ in their title alone.
const QString kOrientationMessage = QStringLiteral(
    "Please select the Working Model orientation. You can change this setting in Working Model > Mode Orientation.");

// The order of the answers carries the meaning: `first` is the one that gives true, `second` the
// one that gives false. A caller that deletes on true must therefore get its confirming answer in
// `first`.
bool ask(const QString& title, const QString& message, const QString& first, const QString& second) {
    return view3d::Alerts::askQuestion(title, message, first, second, platform::AlertFirstButton);
}

void message(const QString& title, const QString& text) { SRViewMXAdd::alertWithLocalizedTitle(title, text); }

}  // namespace

bool Alerts::waxUpDeletion() {
    return ask(QStringLiteral("Delete 3D Model"), QStringLiteral("This will delete the current Wax-up. Continue?"), kYes, kNo);
}

bool Alerts::modelDeletion() {
    return ask(QStringLiteral("Delete 3D Model"),
               QStringLiteral("This will delete the selected 3D Model. You can't undo this action. Continue?"), kYes, kNo);
}

bool Alerts::noClippedIsoSurface() {
    return ask(QStringLiteral("Maxillon"),
               QStringLiteral("You can extract the Maxilla or the Mandible in this Studies by clipping the 3D Surface. Do you want "
                              "to clip the 3D Surface now?"),
               kYes, kNo);
}

bool Alerts::restoreClippedIsoSurface() {
    return ask(QStringLiteral("Clipped 3D Surface found"), QStringLiteral("Do you want to restore the previous Clipped 3D Surface?"), kYes,
               kNo);
}

// The jaw comes back as a bool: true for Maxillary, false for Mandibular. The result cannot say
// that the user left the question open.
bool Alerts::selectIsMaxillary() {
    return ask(QStringLiteral("Working Model Orientation Undefined"), kOrientationMessage, QStringLiteral("Maxillary"),
               QStringLiteral("Mandibular"));
}

bool Alerts::selectIsMaxillaryForImport() {
    return ask(QStringLiteral("Model Orientation"), kOrientationMessage, QStringLiteral("Maxillary"), QStringLiteral("Mandibular"));
}

// Tells what has been set and sets nothing itself; the caller stores the jaw.
void Alerts::orientationMaxillaryWithImplants() {
    message(QStringLiteral("Model Orientation"), QStringLiteral("Considering the orientation of the Implants, the orientation of the "
                                                                "Model is automatically set to Maxillary."));
}

void Alerts::orientationMandibularWithImplants() {
    message(QStringLiteral("Model Orientation"), QStringLiteral("Considering the orientation of the Implants, the orientation of the "
                                                                "Model is automatically set to Mandibular."));
}

void Alerts::studyModelIsLocked() {
    MXModelsProcessState& p = MXModelsProcessState::shared();
    if (p.oneShotAlertStudyModelIsLocked) return;
    // Set before the alert is shown, because the alert runs a modal loop: a further request that
    // arrives while it is open finds the flag set and returns. Nothing in this class clears this
    // flag; clearLockedModelAtIndex resets the per-slot ones.
    p.oneShotAlertStudyModelIsLocked = true;
    message(QStringLiteral("Working Model locked"), QStringLiteral("The Working Model is locked. Unlock it to move this Model."));
}

void Alerts::lockedModelAtIndex(int slot) {
    MXModelsProcessState& p = MXModelsProcessState::shared();
    // The range tests stand before the array access and guard it by short-circuit: slot -1 returns
    // at the first test, and a slot equal to the array's size at the second. The size is cast to
    // int so that a negative slot is not compared as a huge unsigned number.
    if (slot < 0 || slot >= int(p.oneShotLockAlertFlag.size()) || p.oneShotLockAlertFlag[size_t(slot)]) return;
    p.oneShotLockAlertFlag[size_t(slot)] = true;
    message(QStringLiteral("Model Locked"), QStringLiteral("This Model is locked. Unlock it in the model menu to move it."));
}

// Arms the slot's message again, so that the next lockedModelAtIndex for it shows once more. A
// slot outside the array is ignored, as it is there.
void Alerts::clearLockedModelAtIndex(int slot) {
    MXModelsProcessState& p = MXModelsProcessState::shared();
    if (slot >= 0 && slot < int(p.oneShotLockAlertFlag.size())) p.oneShotLockAlertFlag[size_t(slot)] = false;
}

void Alerts::modelImported() {
    message(QStringLiteral("Model Successfully Imported"),
            QStringLiteral("Your model has been imported successfully. Move it with one of the matching tools or by holding down the A "
                           "key while dragging it with the appropriate 3D tool."));
}

void Alerts::modelVolumeTooBig() { message(QStringLiteral("Not Enough Memory"), QStringLiteral("The Model Size is out of range.")); }

void Alerts::booleanNotComputed(const QString& reason) {
    message(QStringLiteral("Boolean Operation Error"),
            MXLocalization::localizedString(QStringLiteral("The boolean operation could not be computed (%1). Please try again; when "
                                                           "memory is short, close other programs."))
                .arg(reason));
}

// `side` is the letter shown to the user, 'A' or 'B', and not a slot number.
void Alerts::booleanObjectMissing(QChar side) {
    message(QStringLiteral("Boolean Operation"),
            MXLocalization::localizedString(QStringLiteral("Object %1 has no model: choose a model for it or add an object, then "
                                                           "generate again."))
                .arg(side));
}

void Alerts::differenceNotComputed(const QString& reason) {
    message(QStringLiteral("Difference Not Computed"),
            MXLocalization::localizedString(QStringLiteral("The difference of the Wax-up and the Working Model could not be computed "
                                                           "(%1). Please try again; when memory is short, close other programs."))
                .arg(reason));
}

void Alerts::clipNotComputed(const QString& reason) {
    message(QStringLiteral("3D Surface Not Clipped"),
            MXLocalization::localizedString(QStringLiteral("The 3D Surface could not be clipped (%1); it is shown as it was. Please "
                                                           "move the plane or clip again; when memory is short, close other programs."))
                .arg(reason));
}

void Alerts::autosaveStopped(const QString& reason) {
    message(QStringLiteral("Autosave Not Completed"),
            MXLocalization::localizedString(QStringLiteral("The automatic save of the plan and the models stopped (%1). The plan is "
                                                           "still open; it is saved again at the next automatic save. When memory is "
                                                           "short, close other programs."))
                .arg(reason));
}

void Alerts::modelNotSaved(int slot, const QString& path, const QString& reason, bool windowCloses) {
    // Two whole sentences rather than one with an optional ending, so that each is a localization
    // key of its own. Both use the same three places, and the call below fills either of them.
    const QString text = windowCloses ? QStringLiteral("The %1 could not be saved to %2 (%3). The 3D window closes without it: the model "
                                                       "saved before comes back when it opens again.")
                                      : QStringLiteral("The %1 could not be saved to %2 (%3). It is still open in the workspace.");
    // The three values go into one arg call, which replaces %1, %2 and %3 in a single pass. With
    // chained calls a path such as "plan%3.stl" would have its own "%3" replaced by the reason.
    // The path is shown with the platform's separators.
    message(QStringLiteral("Maxillon"),
            MXLocalization::localizedString(text).arg(MXModelSlots::modelName(slot), QDir::toNativeSeparators(path), reason));
}

void Alerts::noImportedObject() {
    message(QStringLiteral("Model Not Found"),
            QStringLiteral("This feature requires a Wax-up Model or a Working Model. Please import a STL File of a Model."));
}

void Alerts::noImportedObject(int slot) {
    // The slot numbers are written out here: 0 the working model, 1 the wax-up, 2 the antagonist.
    // A slot added to the program stays silent until it gets a case.
    switch (slot) {
    case 0:
        message(QStringLiteral("Working Model Not Found"), QStringLiteral("This feature requires a Working Model. Please import a Working Model."));
        break;
    case 1:
        message(QStringLiteral("Wax-up Model Not Found"), QStringLiteral("This feature requires a Wax-up Model. Please import a Wax-up Model."));
        break;
    case 2:
        message(QStringLiteral("Antagonist Not Found"), QStringLiteral("This feature requires an Antagonist. Please import an Antangonist."));
        break;
    default: break;
    }
}

}  // namespace mx::models
