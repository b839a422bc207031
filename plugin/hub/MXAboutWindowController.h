#pragma once
// The About window: the plug-in's version, a link to the maker's product page and a button that
// prepares a mail to the maker. Its layout is "MXAboutWindowController" of the plug-in bundle (the
// current language's, else English). The principal class makes one on the first About command and
// keeps it; later commands show the same window again.
//
// The product page and the mail address are settings (MXWebSite.h); while one is not set, its
// button says so in an alert that names the setting.
//
// Main thread only.
#include <QString>

#include <memory>

class QAbstractButton;
class QLabel;
class QWidget;

namespace mx {

class MXAboutWindowController {
public:
    MXAboutWindowController();
    ~MXAboutWindowController();
    MXAboutWindowController(const MXAboutWindowController&) = delete;
    MXAboutWindowController& operator=(const MXAboutWindowController&) = delete;

    // The window (never null) and its controls (null when the layout could not be loaded).
    QWidget* window() const { return window_.get(); }
    QLabel* pluginVersion() const { return pluginVersion_; }
    QAbstractButton* urlButton() const { return urlButton_; }
    QAbstractButton* emailButton() const { return emailButton_; }

    // The plug-in bundle's "CFBundleVersion", read when the window loaded.
    QString version() const { return version_; }

    // Shows the window in front (above the host's).
    void showWindow();
    // The link button: the product page in the browser.
    void openUrl();
    // The mail button: a new mail with the subject "Contact" to the support address.
    void sendEmail();

private:
    void awakeFromNib();

    QString version_;
    std::unique_ptr<QWidget> window_;
    QLabel* pluginVersion_ = nullptr;
    QAbstractButton* urlButton_ = nullptr;
    QAbstractButton* emailButton_ = nullptr;
};

}  // namespace mx
