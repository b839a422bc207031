/*
 * Shows modal alerts and turns the pressed button into an answer. The fixed alerts at the end only
 * supply texts to the generic ones, which add the buttons and call runAlert; that localises title
 * and message, shows the alert on the main thread and returns the response. infoMessage bypasses
 * this path and calls the platform alert directly. The alerts only inform or ask: acting on the
 * answer, or stopping the refused operation, is left to the caller.
 */
#include "plugin/core/MXAlert.h"

#include <QStringList>

#include "plugin/core/MXLocalization.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"

namespace mx {

namespace {

QString localized(const QString& englishText) { return MXLocalization::localizedString(englishText); }

// Runs the alert on the main thread and answers the button pressed. A worker waits for the main
// thread to show it, so that its caller gets a real answer instead of "no answer yet".
int runAlert(const QString& title, const QString& message, const QStringList& buttons) {
    platform::AlertSpec spec;
    spec.messageText = localized(title);
    spec.informativeText = localized(message);
    // Buttons are taken as finished texts, unlike title and message, so callers localise them
    // first where they want that.
    spec.buttons = buttons;
    int response = platform::AlertNoResponse;
    // Capturing locals by reference works because the call returns only after the block has run. A
    // worker must not hold a lock the main thread needs, since it waits here until the user
    // answers.
    platform::Dispatch::mainSync([&spec, &response] { response = platform::Alert::runModal(spec).response; });
    return response;
}

}  // namespace

// There is no hop to the main thread here, so call it from there. Only the numbers go through the
// format; the text is joined on, so a percent sign in it stays as it is. Value 1.5 and integer 3
// append " float:1.500 integer:3".
void MXAlert::infoMessage(const QString& text, float value, int integer) {
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Info");
    spec.informativeText = text + QString::asprintf(" float:%0.3f integer:%i", double(value), integer);
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

void MXAlert::alertWithLocalizedTitle(const QString& title, const QString& message) {
    runAlert(title, message, {QStringLiteral("OK")});
}

// Only the first button gives true, so the confirming button has to stay first in the list; the
// same holds for the Yes and Continue variants.
bool MXAlert::isAlertOkWithLocalizedTitle(const QString& title, const QString& message) {
    return runAlert(title, message, {localized(QStringLiteral("OK")), localized(QStringLiteral("Cancel"))}) ==
           platform::AlertFirstButton;
}

bool MXAlert::isAlertYesWithLocalizedTitle(const QString& title, const QString& message) {
    return runAlert(title, message,
                    {MXLocalization::localizedStringForKey(QStringLiteral("YES"), QStringLiteral("Yes")),
                     MXLocalization::localizedStringForKey(QStringLiteral("NO"), QStringLiteral("No")), localized(QStringLiteral("Cancel"))}) ==
           platform::AlertFirstButton;
}

bool MXAlert::isAlertContinueWithLocalizedTitle(const QString& title, const QString& message) {
    return runAlert(title, message, {localized(QStringLiteral("Continue")), localized(QStringLiteral("Cancel"))}) ==
           platform::AlertFirstButton;
}

// Hands back the raw response instead of a bool, for callers that must tell the second button from
// the first. The two extra titles select this overload; the one with two arguments returns
// nothing.
qint64 MXAlert::alertWithLocalizedTitle(const QString& title, const QString& message,
                                         const QString& firstButtonTitle, const QString& secondButtonTitle) {
    return runAlert(title, message, {localized(firstButtonTitle), localized(secondButtonTitle)});
}

// The adjacent literals join into a single string, which is localised as a whole. The space at the
// end of the first piece belongs to that text.
bool MXAlert::alertAddBlankStudyIsContinue() {
    return isAlertContinueWithLocalizedTitle(
        QStringLiteral("Add new Patient to Database"),
        QStringLiteral("This will add a blank CBCT to the OsiriX Database, in order to import STL files with "
                       "Maxillon for a new patient without any X-ray exam."));
}

void MXAlert::alertAddBlankStudySuccess() {
    alertWithLocalizedTitle(QStringLiteral("Patient added"), QStringLiteral("The patient has been successfully added."));
}

// A false answer covers both No and Cancel, so the caller cannot distinguish them. Saving the
// model is up to the caller.
bool MXAlert::alertExtractSaveYes() {
    return isAlertYesWithLocalizedTitle(
        QStringLiteral("Saving recommended"),
        QStringLiteral("We strongly recommend to keep a backup of your working model. Do you want to save it now?"));
}

void MXAlert::alertExtractWaxUpCreated() {
    alertWithLocalizedTitle(QStringLiteral("Wax-up created"),
                             QStringLiteral("A wax-up has been created from the working model before extraction."));
}

// Returns no answer, so the caller has to leave the feature itself once the alert is closed.
void MXAlert::alertConnectorsNeedAnchorPin() {
    alertWithLocalizedTitle(QStringLiteral("Anchor Pins not found"),
                             QStringLiteral("This feature requires a drill guide with anchor pins to be enabled."));
}

void MXAlert::addingToothArchNotAllowed() {
    alertWithLocalizedTitle(QStringLiteral("Operation not allowed"),
                             QStringLiteral("You cannot add a single 3D tooth when full arch mode is enabled. "
                                            "Please delete the arch to add a 3D tooth."));
}

// Deletes nothing itself; on false the caller must keep the single teeth.
bool MXAlert::allowAllTeethDeletion() {
    return isAlertOkWithLocalizedTitle(QStringLiteral("Delete all teeth"),
                                        QStringLiteral("This operation will delete all current single teeth. Continue?"));
}

void MXAlert::invalidToothCurvedPath() {
    alertWithLocalizedTitle(QStringLiteral("Invalid tooth curved path"),
                             QStringLiteral("The tooth curved path seems to be invalid. Please draw a valid tooth path."));
}

// One text covers either missing model, so the caller needs no separate alert for the working
// model and the antagonist.
void MXAlert::articulatorModelRequired() {
    alertWithLocalizedTitle(QStringLiteral("Model required"),
                             QStringLiteral("The articulator needs both a working model and its antagonist to work properly."));
}

}  // namespace mx
