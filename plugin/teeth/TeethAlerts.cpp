/*
 * Puts the 3D teeth's messages on screen, each method holding its own title and wording. Plain
 * notices go through one local helper, while the wax-up deletion asks a question and returns the
 * answer. Messages that carry a reason or a list of names localize their sentence here and fill it
 * in before handing it over.
 */
#include "plugin/teeth/TeethAlerts.h"

#include <QString>

#include "platform/Alerts.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::teeth {

namespace {

// The one way out for the notices below, so a change to how they are shown is made here; the
// deletion question doesn't pass through it.
void message(const QString& title, const QString& text) { SRViewMXAdd::alertWithLocalizedTitle(title, text); }

}  // namespace

void Alerts::errorNoTooth() {
    message(QStringLiteral("3D Teeth required"), QStringLiteral("This feature needs at least one 3D Tooth."));
}

void Alerts::errorNoToothInBitmapMode() {
    message(QStringLiteral("Error"), QStringLiteral("An error occured. Ther is no 3D object to display."));
}

void Alerts::errorNoToothInComputationalGeometryMode() {
    message(QStringLiteral("Error"),
            QStringLiteral("There is no object 3D to display. Slightly move some tooth or change their shape can solve this issue."));
}

void Alerts::toothShell() {
    message(QStringLiteral("Invalid 3D Tooth Shape"), QStringLiteral("Some of the 3D teeth have a 'Wax-up shell' shape. Please convert the "
                                                                     "tooth shape to 'Crown' or 'Pontic' shape."));
}

// The caller has to act on the result: nothing is deleted here.
bool Alerts::waxUpDeletion() {
    return view3d::Alerts::askQuestion(QStringLiteral("Delete 3D Model"), QStringLiteral("This will delete the current Wax-up. Continue?"),
                                    QStringLiteral("Yes"), QStringLiteral("No"), platform::AlertFirstButton);
}

void Alerts::waxUpEmpty() {
    message(QStringLiteral("Wax-up Error"),
            QStringLiteral("The wax-up is empty: there is no 3D tooth of the working model's jaw and no working model."));
}

// The sentence is localized while it still holds %1, so the lookup key is the same for every
// reason; filling it in first would give a different key each time. The reason itself is inserted
// as passed, so "not enough memory" reads "could not be built (not enough memory)".
void Alerts::waxUpStopped(const QString& reason) {
    message(QStringLiteral("Wax-up Error"),
            MXLocalization::localizedString(QStringLiteral("The wax-up could not be built (%1). Any wax-up shown before is kept. Please "
                                                           "try again; when memory is short, close other programs."))
                .arg(reason));
}

void Alerts::crownStopped(const QString& reason) {
    message(QStringLiteral("Error"),
            MXLocalization::localizedString(QStringLiteral("The temporary crown could not be built (%1). Please try again; when "
                                                           "memory is short, close other programs."))
                .arg(reason));
}

void Alerts::extractionPreviewStopped(const QString& reason) {
    message(QStringLiteral("Extraction Preview"),
            MXLocalization::localizedString(QStringLiteral("The extraction preview could not be computed (%1). Move the tooth to "
                                                           "compute it again; when memory is short, close other programs."))
                .arg(reason));
}

// The sentence puts its own full stop after %1, so the reason is passed without one: "nothing of
// the working model would remain" gives "The tooth was not extracted: nothing of the working model
// would remain."
void Alerts::extractionRefused(const QString& reason) {
    message(QStringLiteral("Extraction"),
            MXLocalization::localizedString(QStringLiteral("The tooth was not extracted: %1. The working model is kept as it was."))
                .arg(reason));
}

void Alerts::need3DTooth() {
    message(QStringLiteral("No 3D Tooth"), QStringLiteral("This operation requires at least one 3D Tooth."));
}

void Alerts::unreadableShapes(const QStringList& names) {
    // An empty list shows nothing, so a caller such as Arch::addTeeth can pass its unreported
    // failures after every layout without checking them first.
    if (names.isEmpty()) return;
    message(QStringLiteral("Tooth Shapes Not Read"),
            MXLocalization::localizedString(QStringLiteral("These tooth shapes could not be read (missing, damaged or outside a tooth's "
                                                           "size), so the teeth that need them are not shown: %1. Please install "
                                                           "Maxillon again."))
                .arg(names.join(QStringLiteral(", "))));
}

}  // namespace mx::teeth
