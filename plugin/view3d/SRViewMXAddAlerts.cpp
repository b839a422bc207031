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
    // The four texts are localisation keys: each passes through L here, so callers hand them over
    // untranslated. The call blocks until the user answers and has no hop to the main queue,
    // unlike alertWithLocalizedTitle, so it must run on the main thread.
    platform::AlertSpec spec;
    spec.messageText = L(title);
    spec.informativeText = L(message);
    spec.buttons = QStringList{L(first), L(second)};
    // yesResponse names the button position that means consent, not its text. With the buttons
    // (No, Yes) the caller passes AlertSecondButton; any other response gives false.
    return platform::Alert::runModal(spec).response == yesResponse;
}

namespace {

// Kept untranslated: L is applied where a button list is built, so the language is looked up at
// each question.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

}  // namespace

// Shared by the guide (its type switch) and the models (a change of the guide's model).
bool SRViewMXAdd::_alertDrillGuideDeletion() {
    // No comes first and Yes second, hence AlertSecondButton. Changing the order of the buttons
    // without this argument would turn a No into consent to the deletion.
    return askQuestion(QStringLiteral("Drill Guide Found"),
                       QStringLiteral("This action will delete the Drill Guide. This can't be undone. Continue?"), kNo, kYes,
                       platform::AlertSecondButton);
}

// True means the caller may go on, either because nothing needs a question or because the user
// chose Yes.
bool SRViewMXAdd::alertUndercutsHQDeletion() {
    const MXSRViewPlanState& s = state();
    MXGuideServices* g = guides();
    // The actor registry is null outside a workspace, so it is tested before the lookup. value()
    // gives a null entry for a missing key and adds nothing to the dictionary.
    const bool undercutModel = s.actors && s.actors->actorDictionary.value(QString::fromLatin1(MXSRUndercutsActor));
    if (!undercutModel || !g || !g->undercutsPreviewModeHQ(view_)) return true;
    return askQuestion(QStringLiteral("Delete 3D Model"), QStringLiteral("This will delete the current No Undercuts Model. Continue?"), kNo,
                       kYes, platform::AlertSecondButton);
}

// The spec is built by hand because askQuestion would pass the title through L. Here Yes is the
// first button, so consent is AlertFirstButton, the reverse of the two questions above.
bool SRViewMXAdd::_alertDeleteAll3DPoints() {
    // The title is not localised.
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Delete All 3D Points");
    spec.informativeText = L(QStringLiteral("This will delete all 3D Points. Continue?"));
    spec.buttons = QStringList{L(kYes), L(kNo)};
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

// ---- Messages ----------------------------------------------------------------------------------------

void SRViewMXAdd::_alertErrorTooBigDataVolume() {
    alertWithLocalizedTitle(QStringLiteral("Data Volume Error"),
                            QStringLiteral("An error occured. One of the 3D Object used for this operation is too big."));
}

void SRViewMXAdd::_alertNeedOnePoint() {
    alertWithLocalizedTitle(QStringLiteral("Unspecified Patient Surface"),
                            QStringLiteral("This operation requires at least one 3D Point on the Patient Surface."));
}

void SRViewMXAdd::_alertActorModeDisabledDrillGuide() {
    MXSRViewPlanState& s = state();
    if (s.oneShotAlertActorModeDisableFlag) return;
    // Set before the message opens, so a further call while it is still on screen returns at once
    // instead of stacking a second one.
    s.oneShotAlertActorModeDisableFlag = true;
    alertWithLocalizedTitle(QStringLiteral("Actor Mode Disabled"),
                            QStringLiteral("Object Moving is disabled in Drill Guide Design Mode. Please close the Drill Guide Panel to "
                                           "prevent this warning."));
}

// Has no one-shot flag: each call shows the message again.
void SRViewMXAdd::_alertActorModeDisabledICP() {
    alertWithLocalizedTitle(QStringLiteral("Actor Mode Disabled"), QStringLiteral("Object Moving is disabled in Model Matching Mode."));
}

void SRViewMXAdd::_alertNoImportedObject() {
    alertWithLocalizedTitle(QStringLiteral("Model Not Found"), QStringLiteral("This feature requires a Wax-up Model or a Working Model. "
                                                                              "Please import a STL File of a Model."));
}

void SRViewMXAdd::_alertNoImportedObject(int slot) {
    // Only slots 0 to 2 have a text. For slot 3, say, the call returns without a message, and the
    // caller gets no sign of it.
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

void SRViewMXAdd::_alertNoIso0() {
    alertWithLocalizedTitle(QStringLiteral("First Surface Not Found"), QStringLiteral("Please set a First Surface to continue."));
}

void SRViewMXAdd::_alertNoIso1() {
    alertWithLocalizedTitle(QStringLiteral("Second Surface Not Found"), QStringLiteral("Please set a Second Surface to continue."));
}

void SRViewMXAdd::_alertNoIso() {
    alertWithLocalizedTitle(QStringLiteral("3D Surface Not Found"), QStringLiteral("Please set a 3D Surface to continue."));
}

void SRViewMXAdd::alertWithLocalizedTitle(const QString& title, const QString& message) {
    if (!platform::Dispatch::isMainThread()) {
        // The caller goes on; the message comes up on the main queue.
        const QString t = title, m = message;
        // The lambda owns copies because the caller's strings may be gone when it runs. The second
        // pass is on the main thread, so it skips this branch, and the texts are localised once,
        // there.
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
    // Localised and logged on the calling thread, before any hop, so the log keeps the notice even
    // when no tray can show it.
    const QString message = L(text);
    platform::log(QStringLiteral("Notice : %1").arg(message));
    // The system tray shows it where there is one (asked and shown on the main thread).
    auto show = [message] {
        // The cast fails in a process without a widget application, and it is tested first because
        // the tray icon depends on one.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()) return;
        static QPointer<QSystemTrayIcon> tray;
        // One icon serves all notices. The application object owns it, and the QPointer turns null
        // if it is deleted, so the next notice makes a new one instead of using a dangling
        // pointer.
        if (!tray) tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        // The icon must be visible before it can show a message.
        tray->show();
        tray->showMessage(QStringLiteral("Maxillon"), message, QSystemTrayIcon::Information);
    };
    if (platform::Dispatch::isMainThread())
        show();
    else
        platform::Dispatch::mainAsync(show);
}

}  // namespace mx
