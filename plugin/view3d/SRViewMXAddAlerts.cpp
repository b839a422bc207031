// SRViewMXAdd: the questions and messages of the 3D view and the notices at the end of long builds.
#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx {

using namespace view3d;

// ---- Questions ---------------------------------------------------------------------------------------

bool SRViewMXAdd::askQuestion(const QString& title, const QString& message, const QString& first, const QString& second,
                              int yesResponse) {
    platform::AlertSpec spec;
    spec.messageText = L(title);
    spec.informativeText = L(message);
    spec.buttons = QStringList{L(first), L(second)};
    return platform::Alert::runModal(spec).response == yesResponse;
}

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

}  // namespace

bool SRViewMXAdd::_alertWaxUpDeletion() {
    return askQuestion(QStringLiteral("Delete 3D Model"), QStringLiteral("This will delete the current Wax-up. Continue?"), kYes, kNo,
                       platform::AlertFirstButton);
}

bool SRViewMXAdd::_alertModelDeletion() {
    return askQuestion(QStringLiteral("Delete 3D Model"),
                       QStringLiteral("This will delete the selected 3D Model. You can't undo this action. Continue?"), kYes, kNo,
                       platform::AlertFirstButton);
}

bool SRViewMXAdd::_alertNoUndercutsLongOperation() {
    return askQuestion(QStringLiteral("HQ Undercuts Computation"), QStringLiteral("This operation might take several minutes. Continue?"),
                       kYes, kNo, platform::AlertFirstButton);
}

bool SRViewMXAdd::_alertDrillGuideDeletion() {
    return askQuestion(QStringLiteral("Drill Guide Found"),
                       QStringLiteral("This action will delete the Drill Guide. This can't be undone. Continue?"), kNo, kYes,
                       platform::AlertSecondButton);
}

bool SRViewMXAdd::_alertBuiltDrillGuideDeletion() {
    return askQuestion(QStringLiteral("Built Drill Guide found"),
                       QStringLiteral("This will turn the current Drill Guide into Preview Mode. Continue?"), kNo, kYes,
                       platform::AlertSecondButton);
}

bool SRViewMXAdd::alertUndercutsHQDeletion() {
    const MXSRViewPlanState& s = state();
    MXGuideServices* g = guides();
    const bool undercutModel = s.actors && s.actors->actorDictionary.value(QString::fromLatin1(MXSRUndercutsActor));
    if (!undercutModel || !g || !g->undercutsPreviewModeHQ(view_)) return true;
    return askQuestion(QStringLiteral("Delete 3D Model"), QStringLiteral("This will delete the current No Undercuts Model. Continue?"), kNo,
                       kYes, platform::AlertSecondButton);
}

bool SRViewMXAdd::_alertNoClippedIsoSurface() {
    return askQuestion(QStringLiteral("Maxillon"),
                       QStringLiteral("You can extract the Maxilla or the Mandible in this Studies by clipping the 3D Surface. Do you "
                                      "want to clip the 3D Surface now?"),
                       kYes, kNo, platform::AlertFirstButton);
}

bool SRViewMXAdd::_alertRestoreClippedIsoSurface() {
    return askQuestion(QStringLiteral("Clipped 3D Surface found"), QStringLiteral("Do you want to restore the previous Clipped 3D Surface?"),
                       kYes, kNo, platform::AlertFirstButton);
}

namespace {

const QString kOrientationMessage = QStringLiteral(
    "Please select the Working Model orientation. You can change this setting in Working Model > Mode Orientation.");

}  // namespace

bool SRViewMXAdd::_alertSelectIsMaxillary() {
    return askQuestion(QStringLiteral("Working Model Orientation Undefined"), kOrientationMessage, QStringLiteral("Maxillary"),
                       QStringLiteral("Mandibular"), platform::AlertFirstButton);
}

bool SRViewMXAdd::_alertSelectIsMaxillaryForImport() {
    return askQuestion(QStringLiteral("Model Orientation"), kOrientationMessage, QStringLiteral("Maxillary"), QStringLiteral("Mandibular"),
                       platform::AlertFirstButton);
}

bool SRViewMXAdd::_alertDrillGuideWithoutNode() {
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
    return platform::Alert::runModal(spec).response == platform::AlertSecondButton;
}

bool SRViewMXAdd::_alertDeleteAll3DPoints() {
    // The title is not localised.
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Delete All 3D Points");
    spec.informativeText = L(QStringLiteral("This will delete all 3D Points. Continue?"));
    spec.buttons = QStringList{L(kYes), L(kNo)};
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

// ---- Messages ----------------------------------------------------------------------------------------

void SRViewMXAdd::_alertErrorNoTooth() {
    alertWithLocalizedTitle(QStringLiteral("3D Teeth required"), QStringLiteral("This feature needs at least one 3D Tooth."));
}

void SRViewMXAdd::_alertErrorNoToothInBitmapMode() {
    alertWithLocalizedTitle(QStringLiteral("Error"), QStringLiteral("An error occured. Ther is no 3D object to display."));
}

void SRViewMXAdd::_alertErrorNoToothInComputationalGeometryMode() {
    alertWithLocalizedTitle(QStringLiteral("Error"), QStringLiteral("There is no object 3D to display. Slightly move some tooth or change "
                                                                    "their shape can solve this issue."));
}

void SRViewMXAdd::_alert3DToothShell() {
    alertWithLocalizedTitle(QStringLiteral("Invalid 3D Tooth Shape"),
                            QStringLiteral("Some of the 3D teeth have a 'Wax-up shell' shape. Please convert the tooth shape to 'Crown' "
                                           "or 'Pontic' shape."));
}

void SRViewMXAdd::_alertErrorTooBigDataVolume() {
    alertWithLocalizedTitle(QStringLiteral("Data Volume Error"),
                            QStringLiteral("An error occured. One of the 3D Object used for this operation is too big."));
}

void SRViewMXAdd::_alertNeed3DTooth() {
    alertWithLocalizedTitle(QStringLiteral("No 3D Tooth"), QStringLiteral("This operation requires at least one 3D Tooth."));
}

void SRViewMXAdd::_alertOrientationMaxillaryWithImplants() {
    alertWithLocalizedTitle(QStringLiteral("Model Orientation"), QStringLiteral("Considering the orientation of the Implants, the "
                                                                                "orientation of the Model is automatically set to "
                                                                                "Maxillary."));
}

void SRViewMXAdd::_alertOrientationMandibularWithImplants() {
    alertWithLocalizedTitle(QStringLiteral("Model Orientation"), QStringLiteral("Considering the orientation of the Implants, the "
                                                                                "orientation of the Model is automatically set to "
                                                                                "Mandibular."));
}

void SRViewMXAdd::_alertNeedOnePoint() {
    alertWithLocalizedTitle(QStringLiteral("Unspecified Patient Surface"),
                            QStringLiteral("This operation requires at least one 3D Point on the Patient Surface."));
}

void SRViewMXAdd::_alertActorModeDisabledDrillGuide() {
    MXSRViewPlanState& s = state();
    if (s.oneShotAlertActorModeDisableFlag) return;
    s.oneShotAlertActorModeDisableFlag = true;
    alertWithLocalizedTitle(QStringLiteral("Actor Mode Disabled"),
                            QStringLiteral("Object Moving is disabled in Drill Guide Design Mode. Please close the Drill Guide Panel to "
                                           "prevent this warning."));
}

void SRViewMXAdd::_alertStudyModelIsLocked() {
    MXSRViewProcessState& p = MXSRViewProcessState::shared();
    if (p.oneShotAlertStudyModelIsLocked) return;
    p.oneShotAlertStudyModelIsLocked = true;
    alertWithLocalizedTitle(QStringLiteral("Working Model locked"), QStringLiteral("The Working Model is locked. Unlock it to move this Model."));
}

void SRViewMXAdd::_alertLockedModelAtIndex(int slot) {
    MXSRViewProcessState& p = MXSRViewProcessState::shared();
    if (slot < 0 || slot >= int(p.oneShotLockAlertFlag.size()) || p.oneShotLockAlertFlag[size_t(slot)]) return;
    p.oneShotLockAlertFlag[size_t(slot)] = true;
    alertWithLocalizedTitle(QStringLiteral("Model Locked"), QStringLiteral("This Model is locked. Unlock it in the model menu to move it."));
}

void SRViewMXAdd::clearLockedModelAlertAtIndex(int slot) {
    MXSRViewProcessState& p = MXSRViewProcessState::shared();
    if (slot >= 0 && slot < int(p.oneShotLockAlertFlag.size())) p.oneShotLockAlertFlag[size_t(slot)] = false;
}

void SRViewMXAdd::_alertActorModeDisabledICP() {
    alertWithLocalizedTitle(QStringLiteral("Actor Mode Disabled"), QStringLiteral("Object Moving is disabled in Model Matching Mode."));
}

void SRViewMXAdd::_alertLowResolution() {
    alertWithLocalizedTitle(QStringLiteral("Too Low Resolution"),
                            QStringLiteral("Drill Guide Resolution is too low for the current Drill Guide Type. Please set a higher "
                                           "resolution or build a smaller Drill Guide."));
}

void SRViewMXAdd::_alertImportedActor2IsTargetForDrillGuide() {
    alertWithLocalizedTitle(QStringLiteral("Working Model Not Found"),
                            QStringLiteral("The Tooth-supported Drill Guide will be built on the Wax-up Model."));
}

void SRViewMXAdd::_alertModelImported() {
    alertWithLocalizedTitle(QStringLiteral("Model Successfully Imported"),
                            QStringLiteral("Your model has been imported successfully. Move it with one of the matching tools or by "
                                           "holding down the A key while dragging it with the appropriate 3D tool."));
}

void SRViewMXAdd::_alertNoImportedObject() {
    alertWithLocalizedTitle(QStringLiteral("Model Not Found"), QStringLiteral("This feature requires a Wax-up Model or a Working Model. "
                                                                              "Please import a STL File of a Model."));
}

void SRViewMXAdd::_alertNoImportedObject(int slot) {
    switch (slot) {
    case 0:
        alertWithLocalizedTitle(QStringLiteral("Working Model Not Found"),
                                QStringLiteral("This feature requires a Working Model. Please import a Working Model."));
        break;
    case 1:
        alertWithLocalizedTitle(QStringLiteral("Wax-up Model Not Found"),
                                QStringLiteral("This feature requires a Wax-up Model. Please import a Wax-up Model."));
        break;
    case 2:
        alertWithLocalizedTitle(QStringLiteral("Antagonist Not Found"),
                                QStringLiteral("This feature requires an Antagonist. Please import an Antangonist."));
        break;
    default: break;
    }
}

void SRViewMXAdd::_alertNoImplant() {
    alertWithLocalizedTitle(QStringLiteral("Implant Not Found"), QStringLiteral("Drill Guide feature requires at least one implant!"));
}

void SRViewMXAdd::_alertNoIso0() {
    alertWithLocalizedTitle(QStringLiteral("First Surface Not Found"), QStringLiteral("Please set a First Surface to continue."));
}

void SRViewMXAdd::_alertNoIso1() {
    alertWithLocalizedTitle(QStringLiteral("Second Surface Not Found"), QStringLiteral("Please set a Second Surface to continue."));
}

void SRViewMXAdd::_alertNoIso() {
    alertWithLocalizedTitle(QStringLiteral("3D Surface Not Found"), QStringLiteral("Please set a 3D Surface to continue."));
}

void SRViewMXAdd::_alertModelVolumeTooBig() {
    alertWithLocalizedTitle(QStringLiteral("Not Enough Memory"), QStringLiteral("The Model Size is out of range."));
}

void SRViewMXAdd::_alertDrillGuideVolumeTooBig() {
    alertWithLocalizedTitle(QStringLiteral("Not Enough Memory"), QStringLiteral("Please design a smaller Drill Guide."));
}

void SRViewMXAdd::alertWithLocalizedTitle(const QString& title, const QString& message) {
    if (!platform::Dispatch::isMainThread()) {
        // The caller goes on; the message comes up on the main queue.
        const QString t = title, m = message;
        platform::Dispatch::mainAsync([t, m] { alertWithLocalizedTitle(t, m); });
        return;
    }
    platform::AlertSpec spec;
    spec.messageText = L(title);
    spec.informativeText = L(message);  // shown as it is: a percent sign stays
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

void SRViewMXAdd::_postUserNotification(const QString& text) {
    const QString message = L(text);
    platform::log(QStringLiteral("Notice : %1").arg(message));
    // The system tray shows it where there is one (asked and shown on the main thread).
    auto show = [message] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()) return;
        static QPointer<QSystemTrayIcon> tray;
        if (!tray) tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        tray->show();
        tray->showMessage(QStringLiteral("Maxillon"), message, QSystemTrayIcon::Information);
    };
    if (platform::Dispatch::isMainThread())
        show();
    else
        platform::Dispatch::mainAsync(show);
}

}  // namespace mx
