#include "plugin/teeth/TeethAlerts.h"

#include <QString>

#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::teeth {

namespace {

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

void Alerts::need3DTooth() {
    message(QStringLiteral("No 3D Tooth"), QStringLiteral("This operation requires at least one 3D Tooth."));
}

}  // namespace mx::teeth
