// hub::AppWindows: the windows of the application menu, the help page and the support mail (see
// AppWindows.h).
#include "plugin/hub/AppWindows.h"

#include <QUrl>
#include <QVariantMap>

#include "host/plugins/HostInfo.h"
#include "platform/Network.h"
#include "plugin/core/MXAlert.h"
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXAddStudyWindowController.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/hub/MXWebSite.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx::hub {

// Opens the application menu's windows and hands web and mail addresses to the system. The
// preferences and About controllers are made at the first call and shown again later, while the
// blank-study controller is replaced each time the user agrees to continue. The help page and
// support mail keep no state: each reads its address from MXWebSite and shows an alert instead
// when there is none to use.
AppWindows::AppWindows() = default;
// Defined here, where the controllers' headers are included: the class header only
// forward-declares them, and unique_ptr needs the full type to delete its object.
AppWindows::~AppWindows() = default;

// ---- Windows of the application menu ---------------------------------------------------------------------

void AppWindows::openPreferencesWindow() {
    // A second call finds the controller and only shows its window again, so whatever the
    // controller holds is kept between openings.
    if (!prefWindowController_) prefWindowController_ = std::make_unique<MXPreferences>();
    prefWindowController_->showWindow();
}

void AppWindows::openAboutWindow() {
    if (!aboutWindowController_) aboutWindowController_ = std::make_unique<MXAboutWindowController>();
    aboutWindowController_->showWindow();
}

void AppWindows::addBlankCT() {
    // A refusal returns before the member is touched, so the previous add window stays in place.
    if (!MXAlert::alertAddBlankStudyIsContinue()) return;
    // An add of the window replaced goes on by itself and still announces its result.
    addStudyWindowController_ = std::make_unique<MXAddStudyWindowController>();
    addStudyWindowController_->showWindow();
}

// ---- Help and support mail --------------------------------------------------------------------------------------

void AppWindows::openHelpUrl() {
    const QUrl url = MXWebSite::helpPageURL();
    if (!url.isValid()) {
        MXWebSite::alertNoHelpPage();
        return;
    }
    platform::Workspace::openURL(url);
}

void AppWindows::sendBugReportMail() { sendMailWithSubject(QStringLiteral("Bug report")); }

void AppWindows::sendMailWithSubject(const QString& subject) {
    // Only a null subject stops the mail; an empty but non-null string passes this test.
    if (subject.isNull()) return;
    const QString address = MXWebSite::supportAddress();
    if (address.isEmpty()) {
        MXWebSite::alertNoSupportAddress();
        return;
    }
    const QVariantMap host = HostInfo::mainBundleInfoDictionary();
    // A key absent from the host's dictionary gives an empty string, not an error. The three
    // values are filled in by one arg call, so a "%2" inside the host's name would not be replaced
    // in turn.
    const QString body = QStringLiteral("\n\n------------\nMessage send from %1 version %2 | Maxillon version %3")
                             .arg(host.value(QStringLiteral("CFBundleExecutable")).toString(),
                                  host.value(QStringLiteral("CFBundleShortVersionString")).toString(), MaxillonPluginFilter::pluginVersion());
    // mailURL returns bytes that are already percent-encoded, so they are parsed as such and not
    // encoded a second time.
    platform::Workspace::openURL(QUrl::fromEncoded(MXWebSite::mailURL(address, subject, body), QUrl::StrictMode));
}

}  // namespace mx::hub
