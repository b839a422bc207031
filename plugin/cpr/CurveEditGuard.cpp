/*
 * Guards edits of the curved path, which discard the user's regions, and puts an earlier curve
 * back. ask() shows a modal question: No sets a restore flag in the workspace hooks, while Yes
 * drops the kept curve and resets the run's data. restorePreviousCurve() reads that kept curve
 * from MXGlobals, so after a Yes it has nothing to restore until a new one is stored.
 */
#include "plugin/cpr/CurveEditGuard.h"

#include <memory>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXRunServices.h"

namespace mx::cpr {

namespace {

QString LK(const QString& key, const QString& englishDefault) { return MXLocalization::localizedStringForKey(key, englishDefault); }

}  // namespace

void CurveEditGuard::ask() {
    platform::AlertSpec spec;
    spec.messageText = LK(QStringLiteral("CURVE_PATH_EDITING_TEXT"), QStringLiteral("Curved Path Editing"));
    spec.informativeText = LK(QStringLiteral("CURVE_PATH_EDITING_INFORMATIVE_TEXT"),
                              QStringLiteral("Curved Path Editing will delete all your ROIs. Continue ?"));
    // The order decides the meaning: the first button is No, the second Yes.
    spec.buttons = QStringList{LK(QStringLiteral("NO"), QStringLiteral("No")), LK(QStringLiteral("YES"), QStringLiteral("Yes"))};
    const int response = platform::Alert::runModal(spec).response;
    if (response == platform::AlertFirstButton) {
        if (extensions_) extensions_->hooks().setShouldRestoreCurvedPath(true);
    } else if (response == platform::AlertSecondButton) {
        MXGlobals::needEditCurvedPath = true;
        MXGlobals::previousCPRCurvedPath.reset();
        // resetData puts the burned drill and hole volumes back before their records go.
        MXRunServices::of(hub_).resetData();
    }
}

void CurveEditGuard::restorePreviousCurve() {
    CPRController* controller = hub_.cprController();
    CPRStraightenedView* panoramic = cpr::RunRecords::panoramicView(hub_);
    // Holding a shared pointer keeps the curve alive even if the global is reset during the calls
    // below.
    const std::shared_ptr<CPRCurvedPath> kept = MXGlobals::previousCPRCurvedPath;
    if (!controller || !panoramic || !kept) {
        platform::log(QStringLiteral("no previous curve to restore"));
        return;
    }
    panoramic->setCurvedPath(*kept);
    // The curve must be in place before the views are centred and the section position is set on
    // it.
    if (extensions_) extensions_->commands().centerViews();
    if (CPRCurvedPath* curve = panoramic->curvedPath()) curve->setTransverseSectionPosition(float(double(MXImplantServices::shared()->currentSection(hub_)) + 0.005));
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    panoramic->update();
    panoramic->repaint();
    // The regions are reloaded from the records once the curve is back, then the views are
    // refreshed to show them.
    MXImplantServices::shared()->loadROIfromDIC(hub_);
    MXImplantServices::shared()->cprViewRoiRefresh(hub_);
}

}  // namespace mx::cpr
