#include "plugin/guide/GuideAlerts.h"

#include <QString>
#include <QStringList>

#include "platform/Alerts.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

QString L(const QString& english) { return MXLocalization::localizedString(english); }

}  // namespace

bool Alerts::builtDrillGuideDeletion() {
    return SRViewMXAdd::askQuestion(QStringLiteral("Built Drill Guide found"),
                                    QStringLiteral("This will turn the current Drill Guide into Preview Mode. Continue?"), kNo, kYes,
                                    platform::AlertSecondButton);
}

bool Alerts::noUndercutsLongOperation() {
    return SRViewMXAdd::askQuestion(QStringLiteral("HQ Undercuts Computation"),
                                    QStringLiteral("This operation might take several minutes. Continue?"), kYes, kNo,
                                    platform::AlertFirstButton);
}

bool Alerts::drillGuideWithoutNode() {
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

void Alerts::lowResolution() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Too Low Resolution"),
                                         QStringLiteral("Drill Guide Resolution is too low for the current Drill Guide Type. Please set a "
                                                        "higher resolution or build a smaller Drill Guide."));
}

void Alerts::waxUpIsTargetForDrillGuide() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Working Model Not Found"),
                                         QStringLiteral("The Tooth-supported Drill Guide will be built on the Wax-up Model."));
}

void Alerts::noImplant() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Implant Not Found"), QStringLiteral("Drill Guide feature requires at least one implant!"));
}

void Alerts::drillGuideVolumeTooBig() {
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Not Enough Memory"), QStringLiteral("Please design a smaller Drill Guide."));
}

}  // namespace mx::guide
