#pragma once
// The scripted dialog responder of the test harness: the test says, in order, which dialogs its
// code will show and how the "user" answers them; the responder checks each dialog against the
// script, answers it and records everything that was shown.
//
//     mxtest::expectAlert().message("Delete Implant").press("Yes");
//     mxtest::expectAlert().type("4.5").press(1000);          // accessory field, first button
//     mxtest::expectSavePanel().choose(dir + "/guide");        // the panel adds the extension
//     mxtest::expectOpenPanel().cancel();
//
// expectAlert() matches modal alerts, informational panels and sheets. Without press() an alert
// is answered with its first button (Return); without choose() a panel is cancelled.
//
// A dialog the script does not expect, a dialog of another kind than expected, a check that
// does not hold, or a button the dialog does not have is a problem; so is an expectation still
// unused when the test ends. The harness fails the test for each (see verify()). A dialog that was
// not expected is answered as Return would (first button) or cancelled (panels).
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Alerts.h"

namespace mxtest {

class DialogExpectation {
public:
    enum class Kind { Alert, OpenPanel, SavePanel };
    explicit DialogExpectation(Kind kind) : kind_(kind) {}

    // Checks (optional): the alert's texts and buttons must be exactly these.
    DialogExpectation& message(const QString& messageText);
    DialogExpectation& informative(const QString& informativeText);
    DialogExpectation& buttons(const QStringList& titles);
    // Alert answers.
    DialogExpectation& press(int response);  // 1000 to 1003
    DialogExpectation& press(const QString& buttonTitle);
    DialogExpectation& type(const QString& fieldText);  // the accessory field's final text
    // Panel answers.
    DialogExpectation& choose(const QString& path);
    DialogExpectation& choose(const QStringList& paths);
    DialogExpectation& cancel();
    // Runs while the dialog is up (before it is answered), e.g. to let workers act meanwhile.
    DialogExpectation& whileShown(std::function<void()> action);

private:
    friend class ScriptedResponder;
    Kind kind_;
    std::optional<QString> message_;
    std::optional<QString> informative_;
    std::optional<QStringList> buttons_;
    std::optional<int> response_;
    std::optional<QString> buttonTitle_;
    std::optional<QString> fieldText_;
    QStringList paths_;
    bool chosen_ = false;
    std::function<void()> whileShown_;
};

struct ShownDialog {
    platform::DialogRequest request;
    platform::DialogAnswer answer;
    bool scripted = false;  // false: nothing in the script expected it
};

class ScriptedResponder : public platform::DialogResponder {
public:
    DialogExpectation& expectAlert();
    DialogExpectation& expectOpenPanel();
    DialogExpectation& expectSavePanel();

    // Every dialog shown so far, in order, with the answer it got.
    const std::vector<ShownDialog>& shown() const { return shown_; }
    // The message texts of the alerts shown so far.
    QStringList shownMessages() const;
    // Problems found so far (unexpected or mismatching dialogs).
    QStringList problems() const { return problems_; }
    // Expectations not used yet.
    int unusedCount() const { return int(script_.size()); }
    // The problems plus one line per unused expectation: what the harness reports at test end.
    QStringList verify() const;
    void clearProblems() { problems_.clear(); }
    // Forgets the script, the record and the problems.
    void clear();

    platform::DialogAnswer respond(const platform::DialogRequest& request) override;

    static QString describe(const platform::DialogRequest& request);

private:
    std::deque<DialogExpectation> script_;
    std::vector<ShownDialog> shown_;
    QStringList problems_;
};

}  // namespace mxtest
