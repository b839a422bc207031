// view3d::Alerts: the questions and messages of the 3D view and the notices at the end of long builds
// (the features' own are in their folders: guide::Alerts, models::Alerts, teeth::Alerts).
#include "plugin/view3d/Alerts.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx::view3d {

// ---- Questions ---------------------------------------------------------------------------------------

bool Alerts::askQuestion(const QString& title, const QString& message, const QString& first, const QString& second,
                         int yesResponse) {
    platform::AlertSpec spec;
    // The texts are localised here, so callers pass them unlocalised.
    spec.messageText = L(title);
    spec.informativeText = L(message);
    spec.buttons = QStringList{L(first), L(second)};
    // yesResponse stands for a button's position, not its text: with "Cancel" first and "Delete"
    // second, a caller asking about deletion passes AlertSecondButton. A different response gives
    // false.
    return platform::Alert::runModal(spec).response == yesResponse;
}

namespace {

// Kept unlocalised at file level and passed through L when the question is asked.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

}  // namespace

bool Alerts::alertDeleteAll3DPoints() {
    // The title is not localised.
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Delete All 3D Points");
    spec.informativeText = L(QStringLiteral("This will delete all 3D Points. Continue?"));
    // The order is tied to the comparison below: "Yes" must stay first, or the answer "No" would
    // confirm the deletion.
    spec.buttons = QStringList{L(kYes), L(kNo)};
    return platform::Alert::runModal(spec).response == platform::AlertFirstButton;
}

// ---- Messages ----------------------------------------------------------------------------------------

void Alerts::alertErrorTooBigDataVolume() {
    // Both texts are what L is asked for in alertWithLocalizedTitle, so rewording one here also
    // changes what is looked up.
    alertWithLocalizedTitle(QStringLiteral("Data Volume Error"),
                            QStringLiteral("An error occured. One of the 3D Object used for this operation is too big."));
}

void Alerts::alertNeedOnePoint() {
    alertWithLocalizedTitle(QStringLiteral("Unspecified Patient Surface"),
                            QStringLiteral("This operation requires at least one 3D Point on the Patient Surface."));
}

void Alerts::alertActorModeDisabledICP() {
    alertWithLocalizedTitle(QStringLiteral("Actor Mode Disabled"), QStringLiteral("Object Moving is disabled in Model Matching Mode."));
}

void Alerts::alertNoIso0() {
    alertWithLocalizedTitle(QStringLiteral("First Surface Not Found"), QStringLiteral("Please set a First Surface to continue."));
}

void Alerts::alertNoIso1() {
    alertWithLocalizedTitle(QStringLiteral("Second Surface Not Found"), QStringLiteral("Please set a Second Surface to continue."));
}

void Alerts::alertNoIso() {
    alertWithLocalizedTitle(QStringLiteral("3D Surface Not Found"), QStringLiteral("Please set a 3D Surface to continue."));
}

void Alerts::modelOutlinesNotComputed(const QString& reason) {
    // The text is localised with its %1 still in place and the reason is put in afterwards; the
    // other way round, the lookup would vary with each reason. The reason "not enough memory"
    // gives "(not enough memory)" in the sentence.
    alertWithLocalizedTitle(QStringLiteral("Model Outlines Not Computed"),
                            MXLocalization::localizedString(QStringLiteral("The outlines of a model on the transverse sections could "
                                                                           "not be computed (%1); the sections show no outline of it. "
                                                                           "Move the model to compute them again; when memory is "
                                                                           "short, close other programs."))
                                .arg(reason));
}

void Alerts::alertWithLocalizedTitle(const QString& title, const QString& message) {
    if (!platform::Dispatch::isMainThread()) {
        // The caller goes on; the message comes up on the main queue.
        const QString t = title, m = message;
        // The lambda holds copies, because the caller's strings may be gone when it runs. On the
        // main thread the repeated call passes the test above and shows the message, so it is
        // queued only once.
        platform::Dispatch::mainAsync([t, m] { alertWithLocalizedTitle(t, m); });
        return;
    }
    platform::AlertSpec spec;
    spec.messageText = L(title);
    spec.informativeText = L(message);  // shown as it is: a percent sign stays
    spec.buttons = QStringList{QStringLiteral("OK")};
    // With a single button there is nothing to learn from the response, so it is dropped.
    platform::Alert::runModal(spec);
}

void Alerts::postUserNotification(const QString& text) {
    // Localised once, on the calling thread, so the log and the tray carry the same text.
    const QString message = L(text);
    // Written before the tray is tried, so the notice is in the log even where no tray exists.
    platform::log(QStringLiteral("Notice : %1").arg(message));
    // The system tray shows it where there is one (asked and shown on the main thread).
    auto show = [message] {
        // The cast fails both without an application object and with one that has no widgets; the
        // tray is asked about only after it succeeds.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()) return;
        // One icon serves all notices. The application is its parent and deletes it, and the
        // QPointer then reads null instead of dangling.
        static QPointer<QSystemTrayIcon> tray;
        if (!tray) tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        // The icon has to be visible before it can show a message.
        tray->show();
        tray->showMessage(QStringLiteral("Maxillon"), message, QSystemTrayIcon::Information);
    };
    // The queued call takes a copy of the lambda, and with it the message, so it does not depend
    // on this function still running.
    if (platform::Dispatch::isMainThread())
        show();
    else
        platform::Dispatch::mainAsync(show);
}

}  // namespace mx::view3d
