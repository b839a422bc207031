/*
 * Checks alerts, sheets and file panels, mostly without showing a window. A test first queues the
 * expected dialog and its answer with an mxtest::expect call, then runs the dialog, and then looks
 * at the result and at the responder's record of requests and answers. Sheets, panels with a
 * completion and alerts raised on a worker are handled only when the main queue is served, which
 * the tests do with drain(). The last three tests take the responder away and turn the virtual
 * clock off, so that real message boxes open and are answered by clicks and key events.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

#include "TestSupport.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"

using platform::Alert;
using platform::AlertSpec;
using platform::DialogKind;
using platform::FilePanel;
using platform::FilePanelOptions;

namespace {

// Shared by the scripted and the real-box tests. Answers follow the position in the list: YES is
// 1000, NO is 1001 and Cancel is 1002.
AlertSpec threeButtons() {
    AlertSpec spec;
    spec.messageText = "Saving recommended";
    spec.informativeText = "Do you want to save it now?";
    spec.buttons = QStringList{"YES", "NO", "Cancel"};
    return spec;
}

// Answers the next real message box from inside its modal loop.
void answerRealBoxLater(std::function<void(QMessageBox*)> act) {
    // Has to be called before runModal, which blocks: the timer fires inside the box's own event
    // loop and keeps looking every 5 ms until a message box is the active modal widget.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, so one call answers one box and cannot touch a later one.
            // deleteLater is used because the timer is still emitting its signal at this point.
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start(5);
}

// The title must match exactly, otherwise the result is null. The callers click the result
// directly, so they have to name a button that the box really shows.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

}  // namespace

TEST(Alerts, ButtonsAnswerInOrderAndReturnMeansTheFirst) {
    struct Case {
        int press;  // 0: no press scripted (Return)
        int expected;
    } cases[] = {{1000, 1000}, {1001, 1001}, {1002, 1002}, {0, 1000}};
    for (const Case& c : cases) {
        auto& e = mxtest::expectAlert().message("Saving recommended").buttons({"YES", "NO", "Cancel"});
        // For 0 the expectation carries no press, and the responder then answers as the Return key
        // would, with the first button.
        if (c.press) e.press(c.press);
        EXPECT_EQ(Alert::runModal(threeButtons()).response, c.expected) << c.press;
    }
    // A press can also be scripted by title; it is turned into the answer of that button's
    // position, here the third.
    mxtest::expectAlert().press("Cancel");
    EXPECT_EQ(Alert::runModal(threeButtons()).response, platform::AlertThirdButton);

    const auto& shown = mxtest::responder().shown();
    // Four dialogs from the loop and one after it. The record keeps their order, so index 4 is the
    // one answered by title, with 1002.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].request.kind, DialogKind::Alert);
    EXPECT_EQ(shown[0].request.alert.informativeText, "Do you want to save it now?");
    EXPECT_EQ(shown[4].answer.response, 1002);
}

TEST(Alerts, AnAlertWithoutButtonsHasOneOkButton) {
    // The spec below lists no buttons, so the OK button expected here is supplied by the alert
    // itself and answers 1000 like any first button.
    mxtest::expectAlert().buttons({"OK"});
    AlertSpec spec;
    spec.messageText = "Patient added";
    EXPECT_EQ(Alert::runModal(spec).response, 1000);
}

TEST(Alerts, AccessoryFieldReturnsTheTypedText) {
    AlertSpec spec;
    spec.messageText = "Calibration Drill Guide";
    spec.buttons = QStringList{"Continue", "Cancel"};
    spec.hasTextField = true;
    mxtest::expectAlert().type("4.5").press("Continue");
    auto result = Alert::runModal(spec);
    EXPECT_EQ(result.response, 1000);
    EXPECT_EQ(result.fieldText, "4.5");

    spec.fieldText = "3.0";  // untouched field: its initial text comes back
    // The field's text is returned whichever button is pressed, so a caller has to look at the
    // response before it uses the text.
    mxtest::expectAlert().press("Cancel");
    result = Alert::runModal(spec);
    EXPECT_EQ(result.response, 1001);
    EXPECT_EQ(result.fieldText, "3.0");
}

TEST(Alerts, FromAWorkerTheAlertIsHandedToTheMainQueueAndTheCallReturnsAtOnce) {
    // Written on the worker and read on the main thread, hence atomic. The response is stored
    // before the flag, so once the flag is seen the response is there too.
    std::atomic<int> workerGot{-1};
    std::atomic<bool> workerReturned{false};
    mxtest::expectAlert().message("Not Enough Memory");
    platform::Dispatch::globalAsync([&] {
        AlertSpec spec;
        spec.messageText = "Not Enough Memory";
        spec.informativeText = "Please design a smaller Drill Guide.";
        workerGot = Alert::runModal(spec).response;
        workerReturned = true;
    });
    // Wait for the worker alone; the main queue is not served yet.
    EXPECT_TRUE(mxtest::pollUntil([&] { return workerReturned.load(); }));
    // The worker cannot learn which button was pressed: it gets AlertNoResponse at once, and the
    // alert appears only when drain() runs below.
    EXPECT_EQ(workerGot, platform::AlertNoResponse);
    EXPECT_TRUE(mxtest::responder().shown().empty());
    mxtest::clock().drain();
    ASSERT_EQ(mxtest::responder().shownMessages(), QStringList{"Not Enough Memory"});
}

TEST(Alerts, SheetCompletesLaterOnTheMainQueue) {
    QWidget window;
    int answer = 0;
    mxtest::expectAlert().message("Delete Implant").press("No");
    AlertSpec spec;
    spec.messageText = "Delete Implant";
    spec.informativeText = "Are you sure you want to delete this Implant?";
    spec.buttons = QStringList{"Yes", "No"};
    Alert::beginSheet(&window, spec, [&](const platform::AlertResult& r) { answer = r.response; });
    // beginSheet has returned without calling the completion. 0 is no button's answer, so it
    // stands for "not answered yet" until the queue is drained.
    EXPECT_EQ(answer, 0);
    mxtest::clock().drain();
    EXPECT_EQ(answer, 1001);
    EXPECT_EQ(mxtest::responder().shown().at(0).request.kind, DialogKind::Sheet);
}

TEST(Alerts, InformationalPanelShowsTitleMessageAndButton) {
    // The panel's first argument is recorded as the message and its second as the informative
    // text.
    mxtest::expectAlert().message("Maxillon").informative("Export successful.").buttons({"OK"});
    EXPECT_EQ(Alert::informationalPanel("Maxillon", "Export successful.").response, 1000);
    EXPECT_EQ(mxtest::responder().shown().at(0).request.kind, DialogKind::InformationalPanel);
}

TEST(Alerts, ModalAlertServesTheMainQueueBeforeItReturns) {
    bool ran = false;
    platform::Dispatch::mainAsync([&] { ran = true; });
    // No press is scripted, so the alert is answered like Return; the test only cares that the
    // task queued above has run by the time runModal returns.
    mxtest::expectAlert();
    Alert::runModal(AlertSpec{});
    EXPECT_TRUE(ran);
}

TEST(Alerts, ResponderReportsUnexpectedMismatchedAndUnusedDialogs) {
    auto& r = mxtest::responder();
    // Nothing scripted: the alert is answered like Return and reported.
    AlertSpec spec = threeButtons();
    EXPECT_EQ(Alert::runModal(spec).response, 1000);
    ASSERT_EQ(r.problems().size(), 1);
    EXPECT_TRUE(r.problems()[0].startsWith("unexpected alert \"Saving recommended\""));
    EXPECT_FALSE(r.shown().at(0).scripted);
    // Problems add up until they are cleared, so each part of this test clears them to count from
    // zero.
    r.clearProblems();

    // Scripted with other texts, a missing button, and a panel where an alert comes.
    r.expectAlert().message("Something else").press("Maybe");
    Alert::runModal(spec);
    r.expectSavePanel().choose("/tmp/x.stl");
    Alert::runModal(spec);
    // One problem for the differing message, one for the missing button "Maybe" and one for the
    // save panel scripted where an alert came.
    EXPECT_EQ(r.problems().size(), 3);
    r.clearProblems();

    // A scripted dialog that never came.
    r.expectOpenPanel().choose("/tmp/model.stl");
    // Just one entry is left, so the mismatched save panel above was used up by its alert. Calling
    // verify() again gives the same report; it takes clear() to drop the leftover expectation.
    ASSERT_EQ(r.verify().size(), 1);
    EXPECT_TRUE(r.verify()[0].contains("open panel was never shown"));
    r.clear();
    EXPECT_TRUE(r.verify().isEmpty());
}

TEST(Alerts, OpenPanelAnswersAbsolutePathsOrCancel) {
    FilePanelOptions options;
    options.title = "Open STL";
    mxtest::expectOpenPanel().choose(QStringList{"a.stl", "b.stl"});
    auto result = FilePanel::runOpenPanel(options);
    ASSERT_TRUE(result.ok);
    // Multiple selection was not asked for, so the second file is dropped, and the relative name
    // is resolved against the current folder.
    EXPECT_EQ(result.paths, QStringList{QDir::current().absoluteFilePath("a.stl")});  // one file only

    mxtest::expectOpenPanel().cancel();
    EXPECT_FALSE(FilePanel::runOpenPanel(options).ok);

    // The folder panel of the image export answers through its completion.
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = true;
    QString folder;
    mxtest::expectOpenPanel().choose(mxtest::homeDir());
    FilePanel::beginOpenPanel(options, [&](const platform::PanelResult& r) { folder = r.path(); });
    // As with a sheet, the completion waits for the main queue, so the folder is still empty here
    // and is filled in by drain().
    EXPECT_TRUE(folder.isEmpty());
    mxtest::clock().drain();
    EXPECT_EQ(folder, mxtest::homeDir());
    EXPECT_TRUE(mxtest::responder().shown().back().request.panel.canCreateDirectories);
}

// Open and save panels start in the user's documents folder (the home folder without one), never in
// the process's working folder; a folder asked for is kept.
TEST(Alerts, PanelsStartInTheDocumentsFolderUnlessAFolderIsAskedFor) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // Must be looked up after HOME has been changed, so that it names a folder inside the
    // temporary home and not the user's own.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    FilePanelOptions options;
    options.allowedFileTypes = QStringList{"stl"};
    // Captures `options` by reference, so each call sees the directory set just before it. No file
    // is chosen, which cancels the panel; only the folder recorded in the request matters.
    auto shownFolder = [&](bool save) {
        if (save) {
            mxtest::expectSavePanel();
            FilePanel::runSavePanel(options);
        } else {
            mxtest::expectOpenPanel();
            FilePanel::runOpenPanel(options);
        }
        return mxtest::responder().shown().back().request.panel.directory;
    };
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save panel" : "open panel");
        // No documents folder yet: the home folder.
        ASSERT_FALSE(QFileInfo(documents).exists());
        EXPECT_EQ(QDir(shownFolder(save)), QDir(home.path()));
        ASSERT_TRUE(QDir().mkpath(documents));
        EXPECT_EQ(QDir(shownFolder(save)), QDir(documents));
        options.directory = home.path() + "/elsewhere";
        // The test never creates this folder, so a requested folder is passed on as given, without
        // a fallback when it does not exist.
        EXPECT_EQ(shownFolder(save), options.directory);
        options.directory.clear();
        // The next pass starts by asserting that there is no documents folder, so the one made in
        // this pass has to go.
        ASSERT_TRUE(QDir(documents).removeRecursively());
    }
    qputenv("HOME", oldHome);
}

TEST(Alerts, SavePanelAddsTheAllowedTypeWhenMissing) {
    struct Case {
        const char* typed;
        // The check for the type ignores case, so "guide.STL" stays as typed. Another extension is
        // kept and added to, not replaced: "guide.txt" becomes "guide.txt.stl".
        const char* saved;
    } cases[] = {{"/tmp/3DFile", "/tmp/3DFile.stl"},
                 {"/tmp/guide.stl", "/tmp/guide.stl"},
                 {"/tmp/guide.STL", "/tmp/guide.STL"},
                 {"/tmp/guide.txt", "/tmp/guide.txt.stl"}};
    FilePanelOptions options;
    options.nameFieldValue = "3DFile";
    options.allowedFileTypes = QStringList{"stl"};
    for (const Case& c : cases) {
        mxtest::expectSavePanel().choose(c.typed);
        EXPECT_EQ(FilePanel::runSavePanel(options).path(), c.saved);
    }
    EXPECT_EQ(mxtest::responder().shown().at(0).request.panel.nameFieldValue, "3DFile");
    // A save panel scripted without a choice counts as cancelled.
    mxtest::expectSavePanel();
    EXPECT_FALSE(FilePanel::runSavePanel(options).ok);
    // With no allowed types there is nothing to add, and the path comes back unchanged.
    EXPECT_EQ(FilePanel::withAllowedType("/tmp/a", {}), "/tmp/a");
}

TEST(Alerts, RealMessageBoxMapsButtonsFieldAndReturn) {
    // Without a responder runModal opens a real QMessageBox and blocks in its event loop, so each
    // answer below is arranged before the call.
    platform::Dialogs::setResponder(nullptr);
    platform::Dispatch::useVirtualClock(false);
    AlertSpec spec = threeButtons();
    spec.hasTextField = true;
    spec.informativeText = "<b>not markup</b>";
    answerRealBoxLater([](QMessageBox* box) {
        EXPECT_EQ(box->text(), "Saving recommended");
        auto* field = box->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setText("typed");
        buttonTitled(box, "Cancel")->click();
    });
    auto result = Alert::runModal(spec);
    EXPECT_EQ(result.response, 1002);
    EXPECT_EQ(result.fieldText, "typed");

    // Return presses the first button.
    answerRealBoxLater([](QMessageBox* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    EXPECT_EQ(Alert::runModal(threeButtons()).response, 1000);
}

// Up to four buttons, answered 1000 to 1003 in order; a fifth is left out; Escape presses the button
// titled "Cancel", wherever it stands.
TEST(Alerts, RealMessageBoxOfFourButtonsAnswersEachAndEscapeMeansCancel) {
    platform::Dialogs::setResponder(nullptr);
    platform::Dispatch::useVirtualClock(false);
    AlertSpec spec;
    spec.messageText = "Closing";
    spec.buttons = QStringList{"Cancel", "Try Again", "Save Elsewhere...", "Close Without Saving", "Fifth"};
    answerRealBoxLater([](QMessageBox* box) {
        QStringList titles;
        for (QAbstractButton* button : box->buttons()) titles << button->text();
        // Sorted so that the check does not depend on the order in which the box lists its
        // buttons; it only proves that "Fifth" was left out.
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"Cancel", "Close Without Saving", "Save Elsewhere...", "Try Again"}));
        buttonTitled(box, "Close Without Saving")->click();
    });
    EXPECT_EQ(Alert::runModal(spec).response, platform::AlertFourthButton);
    answerRealBoxLater([](QMessageBox* box) { buttonTitled(box, "Save Elsewhere...")->click(); });
    EXPECT_EQ(Alert::runModal(spec).response, platform::AlertThirdButton);

    // "Cancel" moves from first to last, so Escape now has to give the fourth answer: the key
    // finds the button by its title, while the response still follows its position.
    spec.buttons = QStringList{"Try Again", "Save Elsewhere...", "Close Without Saving", "Cancel"};
    answerRealBoxLater([](QMessageBox* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    EXPECT_EQ(Alert::runModal(spec).response, platform::AlertFourthButton);
}

TEST(Alerts, RealSheetCallsItsCompletion) {
    platform::Dialogs::setResponder(nullptr);
    platform::Dispatch::useVirtualClock(false);
    QWidget window;
    window.show();
    int answer = 0;
    AlertSpec spec;
    spec.messageText = "Delete Implant";
    spec.buttons = QStringList{"Yes", "No"};
    Alert::beginSheet(&window, spec, [&](const platform::AlertResult& r) { answer = r.response; });
    // beginSheet does not block, so the box can be looked up at once as a child of the window it
    // belongs to.
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // The click calls the completion directly; unlike the scripted sheet, no draining of the main
    // queue is needed before the answer is there.
    buttonTitled(box, "Yes")->click();
    EXPECT_EQ(answer, 1000);
}
