#pragma once
// hub::AppWindows (MaxillonPluginFilter's windows of the application menu before): the preferences,
// About and blank-study windows, the help page and the support mail. The windows are made on first
// use and kept for the life of their owner, the principal class.
#include <QString>

#include <memory>

namespace mx {
class MXAboutWindowController;
class MXAddStudyWindowController;
class MXPreferences;
}  // namespace mx

namespace mx::hub {

class AppWindows {
public:
    AppWindows();
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    // The preferences window (made on first use, kept), shown in front.
    void openPreferencesWindow();
    // The About window, likewise.
    void openAboutWindow();
    // Asks first (Continue / Cancel), then opens a new window that adds a blank CBCT study for a
    // new patient to the host database.
    void addBlankCT();
    MXPreferences* preferencesWindowController() const { return prefWindowController_.get(); }
    MXAboutWindowController* aboutWindowController() const { return aboutWindowController_.get(); }
    MXAddStudyWindowController* addStudyWindowController() const { return addStudyWindowController_.get(); }
    // Opens the help page of the maker's web site (setting "MXWebServerURL") in the browser.
    static void openHelpUrl();
    // A new mail to the support address (setting "MXSupportMailAddress") with the subject "Bug report".
    static void sendBugReportMail();
    // A new mail to the support address with `subject` and a body naming the host and the plug-in
    // versions; nothing without a subject or without a support address.
    static void sendMailWithSubject(const QString& subject);

private:
    std::unique_ptr<MXPreferences> prefWindowController_;
    std::unique_ptr<MXAboutWindowController> aboutWindowController_;
    std::unique_ptr<MXAddStudyWindowController> addStudyWindowController_;
};

}  // namespace mx::hub
