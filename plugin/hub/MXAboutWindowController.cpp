/*
 * Builds a floating window from a bundle layout, fills in the plug-in version and connects two
 * buttons, one opening the product page and one preparing a mail. The constructor does all the
 * wiring; showWindow() only brings the finished window to the front, so it can be called
 * repeatedly.
 */
#include "plugin/hub/MXAboutWindowController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/Network.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/AppWindows.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MXWebSite.h"

namespace mx {

MXAboutWindowController::MXAboutWindowController() {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXAboutWindowController"), MXLocalization::currentLanguage());
    // An empty widget stands in for a layout that failed to load, so window_ is never null; the
    // control lookups then give null, hence the checks before each use.
    window_.reset(loaded ? loaded : new QWidget);
    // A floating window above the host's windows.
    window_->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    pluginVersion_ = platform::findControl<QLabel>(window_.get(), QStringLiteral("pluginVersion"));
    urlButton_ = platform::findControl<QAbstractButton>(window_.get(), QStringLiteral("urlButton"));
    emailButton_ = platform::findControl<QAbstractButton>(window_.get(), QStringLiteral("emailButton"));
    if (urlButton_) QObject::connect(urlButton_, &QAbstractButton::clicked, window_.get(), [this] { openUrl(); });
    if (emailButton_) QObject::connect(emailButton_, &QAbstractButton::clicked, window_.get(), [this] { sendEmail(); });
    // Must follow the lookups above, since it writes the version into the label found there.
    awakeFromNib();
}

MXAboutWindowController::~MXAboutWindowController() {
    // Widgets cannot be deleted once the application object is gone (the filter that keeps this
    // window may outlive it): the window is left to the process's end then.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

void MXAboutWindowController::awakeFromNib() {
    version_ = MaxillonPluginFilter::pluginVersion();
    if (pluginVersion_) pluginVersion_->setText(version_);
}

void MXAboutWindowController::showWindow() {
    ContentSize::showWindow(window_.get());
    window_->activateWindow();
}

// An invalid address ends in the alert and never reaches the browser.
void MXAboutWindowController::openUrl() {
    const QUrl url = MXWebSite::productPageURL();
    if (!url.isValid()) {
        MXWebSite::alertNoProductPage();
        return;
    }
    platform::Workspace::openURL(url);
}

void MXAboutWindowController::sendEmail() { hub::AppWindows::sendMailWithSubject(QStringLiteral("Contact")); }

}  // namespace mx
