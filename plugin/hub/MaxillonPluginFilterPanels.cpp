// The principal class's windows and panels: the implant information panel shown and hidden, the
// services the panel asks of the hub, the preferences, About and blank-study windows of the
// application menu, the help page and the support mail.
#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QWidget>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/plugins/HostInfo.h"
#include "host/view2d/ROIWindow.h"
#include "host/widgets/Toolbar.h"
#include "platform/Bundle.h"
#include "platform/Network.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXAddStudyWindowController.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/hub/MXWebSite.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

// ---- The implant information panel --------------------------------------------------------------------

void MaxillonPluginFilter::implantROIInfo() {
    if (!transverseView_) return;
    for (const ROIPtr& roi : transverseView_->curRoiList()) {
        if (!roi) continue;
        const QString comment = roi->comments();
        if (comment == QLatin1String(MXROICommentImplantTitle) || comment == QLatin1String(MXROICommentImplantContourTitle)) {
            ROIWindow::showForROI(roi, cprController_ ? cprController_->viewer() : nullptr);
            return;
        }
    }
}

void MaxillonPluginFilter::deleteDrillSleeveActorForKey(const QString& key) {
    if (SRView* view = getSRView()) guide::Actors(view).deleteSleeve(key);
}

void MaxillonPluginFilter::setImplantTubeActorsOpacity(double opacity) {
    if (SRView* view = getSRView()) SRViewMXAdd(view).setImplantTubeActorsOpacity(opacity);
}

// ---- Windows of the application menu ---------------------------------------------------------------------

void MaxillonPluginFilter::_openPreferencesWindow() {
    if (!prefWindowController_) prefWindowController_ = std::make_unique<MXPreferences>();
    prefWindowController_->showWindow();
}

void MaxillonPluginFilter::_openAboutWindow() {
    if (!aboutWindowController_) aboutWindowController_ = std::make_unique<MXAboutWindowController>();
    aboutWindowController_->showWindow();
}

void MaxillonPluginFilter::_addBlankCT() {
    if (!MXAlert::alertAddBlankStudyIsContinue()) return;
    // An add of the window replaced goes on by itself and still announces its result.
    addStudyWindowController_ = std::make_unique<MXAddStudyWindowController>();
    addStudyWindowController_->showWindow();
}

// ---- Help and support mail --------------------------------------------------------------------------------------

void MaxillonPluginFilter::openHelpUrl() {
    const QUrl url = MXWebSite::helpPageURL();
    if (!url.isValid()) {
        MXWebSite::alertNoHelpPage();
        return;
    }
    platform::Workspace::openURL(url);
}

void MaxillonPluginFilter::sendBugReportMail() { sendMailWithSubject(QStringLiteral("Bug report")); }

void MaxillonPluginFilter::sendMailWithSubject(const QString& subject) {
    if (subject.isNull()) return;
    const QString address = MXWebSite::supportAddress();
    if (address.isEmpty()) {
        MXWebSite::alertNoSupportAddress();
        return;
    }
    const QVariantMap host = HostInfo::mainBundleInfoDictionary();
    const QString body = QStringLiteral("\n\n------------\nMessage send from %1 version %2 | Maxillon version %3")
                             .arg(host.value(QStringLiteral("CFBundleExecutable")).toString(),
                                  host.value(QStringLiteral("CFBundleShortVersionString")).toString(), pluginVersion());
    platform::Workspace::openURL(QUrl::fromEncoded(MXWebSite::mailURL(address, subject, body), QUrl::StrictMode));
}

}  // namespace mx
