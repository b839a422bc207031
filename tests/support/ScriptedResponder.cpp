/*
 * Matches the dialogs the tested code shows against a queue of expectations. The expect functions
 * append to script_, and the chained setters fill in the entry; a check left unset is not made.
 * respond() takes one entry off the front for each dialog, notes differences in problems_, and
 * records the dialog with its answer in shown_. Differences never stop the run: the code under
 * test still gets an answer, and verify() reports them afterwards together with the entries left
 * in script_.
 */
#include "ScriptedResponder.h"

namespace mxtest {

using platform::DialogAnswer;
using platform::DialogKind;
using platform::DialogRequest;

DialogExpectation& DialogExpectation::message(const QString& messageText) {
    message_ = messageText;
    return *this;
}
DialogExpectation& DialogExpectation::informative(const QString& informativeText) {
    informative_ = informativeText;
    return *this;
}
DialogExpectation& DialogExpectation::buttons(const QStringList& titles) {
    buttons_ = titles;
    return *this;
}
DialogExpectation& DialogExpectation::press(int response) {
    response_ = response;
    // The last press() wins: respond() looks at the title first, so a title left from an earlier
    // call would hide this number.
    buttonTitle_.reset();
    return *this;
}
DialogExpectation& DialogExpectation::press(const QString& buttonTitle) {
    buttonTitle_ = buttonTitle;
    response_.reset();
    return *this;
}
DialogExpectation& DialogExpectation::type(const QString& fieldText) {
    fieldText_ = fieldText;
    return *this;
}
DialogExpectation& DialogExpectation::choose(const QString& path) { return choose(QStringList{path}); }
DialogExpectation& DialogExpectation::choose(const QStringList& paths) {
    paths_ = paths;
    // Separate from paths_, so that an empty list still counts as confirming the panel.
    chosen_ = true;
    return *this;
}
// The state a panel expectation starts in; calling it undoes an earlier choose().
DialogExpectation& DialogExpectation::cancel() {
    paths_.clear();
    chosen_ = false;
    return *this;
}
DialogExpectation& DialogExpectation::whileShown(std::function<void()> action) {
    whileShown_ = std::move(action);
    return *this;
}

DialogExpectation& ScriptedResponder::expectAlert() {
    // A deque keeps references to its elements valid when more are appended, so the returned one
    // can still be changed after further expect calls. It ends when respond() takes the entry or
    // clear() runs.
    script_.emplace_back(DialogExpectation::Kind::Alert);
    return script_.back();
}
DialogExpectation& ScriptedResponder::expectOpenPanel() {
    script_.emplace_back(DialogExpectation::Kind::OpenPanel);
    return script_.back();
}
DialogExpectation& ScriptedResponder::expectSavePanel() {
    script_.emplace_back(DialogExpectation::Kind::SavePanel);
    return script_.back();
}

QStringList ScriptedResponder::shownMessages() const {
    QStringList out;
    for (const ShownDialog& d : shown_)
        if (d.request.kind != DialogKind::OpenPanel && d.request.kind != DialogKind::SavePanel)
            out << d.request.alert.messageText;
    return out;
}

// Changes nothing, so it can be called in mid-test too; entries still to come are then listed as
// never shown.
QStringList ScriptedResponder::verify() const {
    QStringList out = problems_;
    for (const DialogExpectation& e : script_) {
        QString what = e.kind_ == DialogExpectation::Kind::Alert       ? QStringLiteral("alert")
                       : e.kind_ == DialogExpectation::Kind::OpenPanel ? QStringLiteral("open panel")
                                                                       : QStringLiteral("save panel");
        if (e.message_) what += QStringLiteral(" \"%1\"").arg(*e.message_);
        out << QStringLiteral("scripted %1 was never shown").arg(what);
    }
    return out;
}

void ScriptedResponder::clear() {
    script_.clear();
    shown_.clear();
    problems_.clear();
}

QString ScriptedResponder::describe(const DialogRequest& request) {
    switch (request.kind) {
        case DialogKind::OpenPanel:
            return QStringLiteral("open panel \"%1\"").arg(request.panel.title);
        case DialogKind::SavePanel:
            return QStringLiteral("save panel \"%1\" (name \"%2\")").arg(request.panel.title, request.panel.nameFieldValue);
        case DialogKind::Alert:
        case DialogKind::InformationalPanel:
        case DialogKind::Sheet:
            break;
    }
    const QString kind = request.kind == DialogKind::Sheet                ? QStringLiteral("sheet")
                         : request.kind == DialogKind::InformationalPanel ? QStringLiteral("informational panel")
                                                                          : QStringLiteral("alert");
    // The arg() with several arguments fills all markers in one pass, so a "%1" inside a dialog's
    // own text stays as it is.
    return QStringLiteral("%1 \"%2\" / \"%3\" [%4]")
        .arg(kind, request.alert.messageText, request.alert.informativeText, request.alert.buttons.join(QStringLiteral(", ")));
}

DialogAnswer ScriptedResponder::respond(const DialogRequest& request) {
    const bool isPanel = request.kind == DialogKind::OpenPanel || request.kind == DialogKind::SavePanel;
    const QString what = describe(request);
    DialogAnswer answer;
    // These defaults are what the early returns below give back, and what stays when the script
    // asks for something the dialog cannot do.
    answer.response = platform::AlertFirstButton;  // Return
    answer.fieldText = request.alert.fieldText;
    answer.ok = false;

    if (script_.empty()) {
        problems_ << QStringLiteral("unexpected %1").arg(what);
        shown_.push_back({request, answer, false});
        return answer;
    }
    // Moved out before it is used: the entry is spent even if the kind turns out wrong, and `e`
    // stays valid when whileShown_ shows another dialog or adds to the script.
    DialogExpectation e = std::move(script_.front());
    script_.pop_front();

    const DialogExpectation::Kind kind = request.kind == DialogKind::OpenPanel   ? DialogExpectation::Kind::OpenPanel
                                         : request.kind == DialogKind::SavePanel ? DialogExpectation::Kind::SavePanel
                                                                                 : DialogExpectation::Kind::Alert;
    // The next dialog meets the next entry. With an alert and then a save panel scripted, a save
    // panel shown first uses up the alert's entry, and the dialog after it is compared with the
    // save panel's.
    if (kind != e.kind_) {
        problems_ << QStringLiteral("%1 shown where the script expected another kind of dialog").arg(what);
        shown_.push_back({request, answer, false});
        return answer;
    }
    // A failed check is only noted; the scripted answer is still given, so the test goes on along
    // its intended path.
    if (e.message_ && *e.message_ != request.alert.messageText)
        problems_ << QStringLiteral("%1: expected the message \"%2\"").arg(what, *e.message_);
    if (e.informative_ && *e.informative_ != request.alert.informativeText)
        problems_ << QStringLiteral("%1: expected the informative text \"%2\"").arg(what, *e.informative_);
    if (e.buttons_ && *e.buttons_ != request.alert.buttons)
        problems_ << QStringLiteral("%1: expected the buttons [%2]").arg(what, e.buttons_->join(QStringLiteral(", ")));

    if (isPanel) {
        answer.ok = e.chosen_;
        answer.paths = e.paths_;
    } else {
        const int buttonCount = request.alert.buttons.size();
        if (e.buttonTitle_) {
            // With the buttons [Yes, No], "No" has index 1 and answers AlertFirstButton + 1. If
            // two buttons share a title, the first is pressed.
            const int index = request.alert.buttons.indexOf(*e.buttonTitle_);
            if (index < 0)
                problems_ << QStringLiteral("%1 has no button \"%2\"").arg(what, *e.buttonTitle_);
            else
                answer.response = platform::AlertFirstButton + index;
        } else if (e.response_) {
            // Two buttons allow AlertFirstButton and the number after it; a number outside that
            // range is noted and the first button stays the answer.
            if (*e.response_ < platform::AlertFirstButton || *e.response_ >= platform::AlertFirstButton + buttonCount)
                problems_ << QStringLiteral("%1 has no button answering %2").arg(what).arg(*e.response_);
            else
                answer.response = *e.response_;
        }
        if (e.fieldText_) {
            if (!request.alert.hasTextField)
                problems_ << QStringLiteral("%1 has no text field to type \"%2\" into").arg(what, *e.fieldText_);
            else
                answer.fieldText = *e.fieldText_;
        }
    }
    // Recorded before the action runs, so the action finds this dialog in shown(), and a dialog it
    // opens in turn is listed after this one. The answer is already settled by then.
    shown_.push_back({request, answer, true});
    if (e.whileShown_) e.whileShown_();
    return answer;
}

}  // namespace mxtest
