// hub::Alerts: the alerts of the hub.
#include "plugin/hub/Alerts.h"

#include "platform/Alerts.h"
#include "plugin/core/MXAlert.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/implant/ImplantRunEditor.h"

namespace mx::hub {

// Shows the hub's messages and acts on some of the answers. Fixed texts go untranslated to
// MXAlert, whose localized calls look them up, while alerts with a variable part build their own
// AlertSpec and translate only the fixed part with L. The static functions need no hub object. The
// two non-static ones use the filter: one opens the 3D viewer after a "Yes", the other passes an
// implant's key to the implant editor.
void Alerts::message(const QString& text, float value, int integer) {
    MXAlert::infoMessage(text, value, integer);
}

// ---- Alerts of the hub -------------------------------------------------------------------------

void Alerts::alertWithLocalizedTitle(const QString& title, const QString& text) {
    MXAlert::alertWithLocalizedTitle(title, text);
}

qint64 Alerts::alertWithLocalizedTitle(const QString& title, const QString& text, const QString& firstButtonTitle,
                                                      const QString& secondButtonTittle) {
    // The result is the button pressed, to be compared with platform::AlertFirstButton or
    // AlertSecondButton, in the order the titles are given.
    return MXAlert::alertWithLocalizedTitle(title, text, firstButtonTitle, secondButtonTittle);
}

void Alerts::alertPluginUpdateAvailable(const QString& version) {
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("New Version Available"));
    // The version is joined after the lookup, so the translation key stays the same for every
    // release: "2.1" gives "... is available: version 2.1."
    spec.informativeText = L(QStringLiteral("A new version of Maxillon is available: version ")) + version + QStringLiteral(".");
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

void Alerts::alertPluginIsUpToDate() {
    MXAlert::alertWithLocalizedTitle(QStringLiteral("No Update Available"), QStringLiteral("Maxillon is up to date."));
}

void Alerts::alertPluginUpdateError() {
    MXAlert::alertWithLocalizedTitle(QStringLiteral("Unable to Check for Update"),
                                      QStringLiteral("An error occured while checking for update. Please check your internet "
                                                     "connection, or try again later."));
}

void Alerts::alertHoros() {
    alertWithLocalizedTitle(QStringLiteral("Maxillon for OsiriX"),
                             QStringLiteral("This version of Maxillon is not compatible with Horos. Please uninstall the plugin "
                                            "and install Maxillon for Horos instead."));
}

void Alerts::alertSRControllerShouldOpen() {
    // Only the first button, "Yes", opens the viewer; any other answer leaves the workspace as it
    // is.
    if (alertWithLocalizedTitle(QStringLiteral("No 3D View"), QStringLiteral("This feature requires a 3D View. Do you want to open a 3D View now?"),
                                 QStringLiteral("Yes"), QStringLiteral("No")) == platform::AlertFirstButton)
        filter_.view3DWindow().openSRViewer();
}

void Alerts::alertChangePixDataError(const QString& reason) {
    const QString text = QStringLiteral("Slice interval can't be fixed. Distortion in 3D representations and in measurements still remain.");
    // The default argument is a null string, which counts as empty here, so a call without a
    // reason gets the plain alert.
    if (reason.isEmpty()) {
        alertWithLocalizedTitle(QStringLiteral("Error"), text);
        return;
    }
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Error"));
    // The reason is shown as received, after a blank line; joining it before the lookup would make
    // a key that no translation has.
    spec.informativeText = L(text) + QStringLiteral("\n\n") + reason;
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

// This class touches no implant record itself; the editor for this filter does the work with the
// key as given.
void Alerts::alertImplantDeletionForTspKey(const QString& tspKey) { implant::runEditor(&filter_).deleteImplant(tspKey); }

}  // namespace mx::hub
