// Modal alerts: exact titles, texts and buttons, the answer of each button, localisation of the
// texts and buttons, and alerts asked for from a worker thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXLocalization.h"

using mx::MXAlert;
using mx::MXLocalization;

namespace {

// Checks alerts by scripting the user: a test registers what the next alert must show and which
// button to press, then calls the alert and compares its return value. The named alerts run from
// one table, whose entries wrap functions with and without an answer in a common call type. The
// chosen language and the plugin bundle are process-wide state, so a test that sets them must
// reset them, or later tests would see other texts. The expectation has to come before the call,
// because the call returns only once the alert is answered.
const QStringList kOk = {QStringLiteral("OK")};
const QStringList kOkCancel = {QStringLiteral("OK"), QStringLiteral("Cancel")};
const QStringList kYesNoCancel = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
const QStringList kContinueCancel = {QStringLiteral("Continue"), QStringLiteral("Cancel")};

// A named alert, called; no value for the alerts that answer nothing.
using AlertCall = std::function<std::optional<bool>()>;

// The empty optional keeps "answers nothing" apart from an answer of NO.
AlertCall plain(void (*alert)()) {
    return [alert] {
        alert();
        return std::optional<bool>();
    };
}
// A NO comes back as an optional that holds false, so callers must test for presence and value
// separately.
AlertCall asking(bool (*alert)()) {
    return [alert] { return std::optional<bool>(alert()); };
}

// The title is matched against the alert's message and the message against its informative text.
// The buttons stand in display order, since the first one is the one expected to answer YES.
struct NamedAlert {
    const char* name;
    AlertCall call;
    QString title;
    QString message;
    QStringList buttons;
};

// An entry with one button must use plain() and one with several must use asking(): the tests
// decide from the button count whether an answer is due. A two-button entry wrapped in plain()
// would fail at the check for a value.
std::vector<NamedAlert> namedAlerts() {
    return {
        {"alertAddBlankStudyIsContinue", asking(&MXAlert::alertAddBlankStudyIsContinue),
         QStringLiteral("Add new Patient to Database"),
         QStringLiteral("This will add a blank CBCT to the OsiriX Database, in order to import STL files with "
                        "Maxillon for a new patient without any X-ray exam."),
         kContinueCancel},
        {"alertAddBlankStudySuccess", plain(&MXAlert::alertAddBlankStudySuccess), QStringLiteral("Patient added"),
         QStringLiteral("The patient has been successfully added."), kOk},
        {"alertExtractSaveYes", asking(&MXAlert::alertExtractSaveYes), QStringLiteral("Saving recommended"),
         QStringLiteral("We strongly recommend to keep a backup of your working model. Do you want to save it now?"),
         kYesNoCancel},
        {"alertExtractWaxUpCreated", plain(&MXAlert::alertExtractWaxUpCreated), QStringLiteral("Wax-up created"),
         QStringLiteral("A wax-up has been created from the working model before extraction."), kOk},
        {"alertConnectorsNeedAnchorPin", plain(&MXAlert::alertConnectorsNeedAnchorPin),
         QStringLiteral("Anchor Pins not found"),
         QStringLiteral("This feature requires a drill guide with anchor pins to be enabled."), kOk},
        {"addingToothArchNotAllowed", plain(&MXAlert::addingToothArchNotAllowed), QStringLiteral("Operation not allowed"),
         QStringLiteral("You cannot add a single 3D tooth when full arch mode is enabled. Please delete the arch to "
                        "add a 3D tooth."),
         kOk},
        {"allowAllTeethDeletion", asking(&MXAlert::allowAllTeethDeletion), QStringLiteral("Delete all teeth"),
         QStringLiteral("This operation will delete all current single teeth. Continue?"), kOkCancel},
        {"invalidToothCurvedPath", plain(&MXAlert::invalidToothCurvedPath), QStringLiteral("Invalid tooth curved path"),
         QStringLiteral("The tooth curved path seems to be invalid. Please draw a valid tooth path."), kOk},
        {"articulatorModelRequired", plain(&MXAlert::articulatorModelRequired), QStringLiteral("Model required"),
         QStringLiteral("The articulator needs both a working model and its antagonist to work properly."), kOk},
    };
}

// Every button of every named alert: exact texts and buttons, and the answer of that button (the
// first button answers YES, every other one NO). The shipped English table is chosen, so its
// entries must leave every text unchanged.
TEST(AlertTest, NamedAlertsShowTheirTextsAndAnswerTheirFirstButtonOnly) {
    // A failed ASSERT returns from the test body at once; the destructor still releases the
    // language then, so "en" does not leak into tests that need none chosen.
    struct ReleaseLanguage {
        ~ReleaseLanguage() { MXLocalization::releaseLanguage(); }
    } release;
    MXLocalization::setLanguage(QStringLiteral("en"));
    // The expected texts also appear when no language is chosen, so without this check the test
    // could pass without using the English table.
    ASSERT_EQ(MXLocalization::language(), QStringLiteral("en"));
    for (const NamedAlert& alert : namedAlerts()) {
        for (int button = 0; button < alert.buttons.size(); ++button) {
            SCOPED_TRACE(std::string(alert.name) + " pressing " + alert.buttons[button].toStdString());
            mxtest::expectAlert()
                .message(alert.title)
                .informative(alert.message)
                .buttons(alert.buttons)
                .press(alert.buttons[button]);
            // Each button gets its own expectation and its own call. For alertExtractSaveYes that
            // makes three rounds: Yes gives true, No and Cancel give false.
            const std::optional<bool> answer = alert.call();
            if (alert.buttons.size() == 1) {
                EXPECT_FALSE(answer.has_value());
            } else {
                // Fatal on purpose: the next line dereferences the optional, which is undefined
                // when it is empty.
                ASSERT_TRUE(answer.has_value());
                EXPECT_EQ(*answer, button == 0);
            }
        }
    }
}

// Return chooses the first button, so every alert that answers says YES.
TEST(AlertTest, ReturnChoosesTheFirstButton) {
    for (const NamedAlert& alert : namedAlerts()) {
        SCOPED_TRACE(alert.name);
        mxtest::expectAlert().message(alert.title).buttons(alert.buttons);  // no press: Return
        const std::optional<bool> answer = alert.call();
        // Tests whether there is an answer, not whether it is YES; alerts with a lone OK button
        // are skipped here.
        if (answer) {
            EXPECT_TRUE(*answer);
        }
    }
}

// The message is shown as it stands, never read as a format.
TEST(AlertTest, MessageIsShownVerbatim) {
    // Holds placeholders of several styles, and even "% d" in "50% done" is a valid printf
    // conversion. The doubled backslash puts a backslash and an "n" in the text, not a line break.
    const QString message = QStringLiteral("50% done: %@ %d %1 \\n");
    mxtest::expectAlert().message(QStringLiteral("Title %@")).informative(message).buttons(kOk);
    MXAlert::alertWithLocalizedTitle(QStringLiteral("Title %@"), message);
}

// This call returns the button's number instead of a bool. Both numbers are non-zero, so a caller
// must compare the result: used as a condition, No (1001) would count as true too.
struct TwoButtonCase {
    QString press;
    qint64 response;
};

TEST(AlertTest, TwoButtonAlertAnswersThePlatformResponse) {
    const TwoButtonCase cases[] = {{QStringLiteral("Yes"), 1000}, {QStringLiteral("No"), 1001}};
    for (const TwoButtonCase& c : cases) {
        mxtest::expectAlert()
            .message(QStringLiteral("Delete Implant"))
            .informative(QStringLiteral("Are you sure you want to delete this Implant?"))
            .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
            .press(c.press);
        EXPECT_EQ(MXAlert::alertWithLocalizedTitle(QStringLiteral("Delete Implant"),
                                                    QStringLiteral("Are you sure you want to delete this Implant?"),
                                                    QStringLiteral("Yes"), QStringLiteral("No")),
                  c.response);
    }
}

// A bundle whose French table translates the buttons and one title.
class TranslatedAlertTest : public ::testing::Test {
protected:
    // The order matters: the table is written and closed before the bundle is created, and the
    // bundle is registered before the language is chosen from it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* language : {"en", "fr"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromLatin1(language) + ".lproj"));
        QFile file(dir_.path() + QStringLiteral("/fr.lproj/Localizable.strings"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Keys differ by case: "YES" gives "OUI" but "Yes" gives "Oui", and the test below uses
        // both. The file itself contains the escape \U00e9, which must be decoded to the accented
        // letter when the table is read.
        file.write("\"OK\" = \"D'accord\";\n\"Cancel\" = \"Annuler\";\n\"YES\" = \"OUI\";\n\"NO\" = \"NON\";\n"
                   "\"Continue\" = \"Continuer\";\n\"Yes\" = \"Oui\";\n\"No\" = \"Non\";\n"
                   "\"Patient added\" = \"Patient ajout\\U00e9\";\n"
                   "\"Delete all teeth\" = \"Supprimer toutes les dents\";\n");
        file.close();
        bundle_ = std::make_unique<platform::Bundle>(dir_.path());
        MXLocalization::setPluginBundle(bundle_.get());
        MXLocalization::setLanguage(QStringLiteral("fr"));
        ASSERT_EQ(MXLocalization::language(), QStringLiteral("fr"));
    }
    // Localisation was given a raw pointer to the fixture's bundle, so it is cleared here, before
    // the fixture's members are destroyed. GoogleTest also calls this after a failed SetUp.
    void TearDown() override {
        MXLocalization::releaseLanguage();
        MXLocalization::setPluginBundle(nullptr);
    }

    // Declared before the bundle, so it is destroyed after it: the folder outlives the bundle that
    // was opened on it.
    QTemporaryDir dir_;
    std::unique_ptr<platform::Bundle> bundle_;
};

// The table does translate "OK", so the first alert proves that a lone default button bypasses it,
// while the OK beside Cancel becomes "D'accord".
TEST_F(TranslatedAlertTest, TextsAndButtonsAreTranslatedButThePlainOkButtonIsNot) {
    // Untranslated message: shown in English.
    mxtest::expectAlert()
        .message(QString::fromUtf8("Patient ajout\xc3\xa9"))
        .informative(QStringLiteral("The patient has been successfully added."))
        .buttons(kOk);
    MXAlert::alertAddBlankStudySuccess();

    mxtest::expectAlert()
        .message(QStringLiteral("Supprimer toutes les dents"))
        .buttons({QStringLiteral("D'accord"), QStringLiteral("Annuler")})
        .press(QStringLiteral("D'accord"));
    EXPECT_TRUE(MXAlert::allowAllTeethDeletion());

    // Presses by response number instead of title: 1001 is the second button, "NON", hence the
    // false answer.
    mxtest::expectAlert().buttons({QStringLiteral("OUI"), QStringLiteral("NON"), QStringLiteral("Annuler")}).press(1001);
    EXPECT_FALSE(MXAlert::alertExtractSaveYes());

    mxtest::expectAlert().buttons({QStringLiteral("Continuer"), QStringLiteral("Annuler")}).press(1000);
    EXPECT_TRUE(MXAlert::alertAddBlankStudyIsContinue());

    mxtest::expectAlert().buttons({QStringLiteral("Oui"), QStringLiteral("Non")}).press(1001);
    EXPECT_EQ(MXAlert::alertWithLocalizedTitle(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Yes"),
                                                QStringLiteral("No")),
              1001);
}

// Without a chosen language (at load) both OK buttons read "OK", and the question's buttons "Yes",
// "No", "Cancel".
TEST(AlertTest, EnglishButtonsWhileNoLanguageIsChosen) {
    // Fails if an earlier test left a language chosen, which would make the English expectations
    // below meaningless.
    ASSERT_TRUE(MXLocalization::language().isEmpty());
    mxtest::expectAlert().buttons(kOk);
    MXAlert::invalidToothCurvedPath();
    mxtest::expectAlert().buttons(kOkCancel).press(QStringLiteral("Cancel"));
    EXPECT_FALSE(MXAlert::allowAllTeethDeletion());
    // The question's buttons read as English words, not as their upper-case keys.
    mxtest::expectAlert().buttons(kYesNoCancel).press(QStringLiteral("No"));
    EXPECT_FALSE(MXAlert::alertExtractSaveYes());
}

// Asked for from a worker, the alert runs on the main thread and the worker gets the button.
TEST(AlertTest, WorkerWaitsForTheAnswerOfTheMainThread) {
    struct Case {
        QString press;
        int expected;
    };
    const Case cases[] = {{QStringLiteral("Yes"), 1}, {QStringLiteral("No"), 0}, {QStringLiteral("Cancel"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        // The worker writes the answer and this thread reads it, hence the atomic. The start value
        // -1 is neither expected result, so a worker that never stored an answer is noticed.
        std::atomic<int> answer{-1};
        std::atomic<bool> shownOnMain{false};
        mxtest::expectAlert()
            .message(QStringLiteral("Saving recommended"))
            .whileShown([&] { shownOnMain = platform::Dispatch::isMainThread(); })
            .press(c.press);
        platform::Dispatch::globalAsync([&answer] { answer = MXAlert::alertExtractSaveYes() ? 1 : 0; });
        // The worker is blocked until its alert is answered on the main thread, so this wait has
        // to let main-thread work run; a plain join there would deadlock. Only after it may the
        // results be read.
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        EXPECT_TRUE(shownOnMain.load());
        EXPECT_EQ(answer.load(), c.expected);
    }
}

}  // namespace
