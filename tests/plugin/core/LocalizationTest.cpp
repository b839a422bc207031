// Localisation: the language folder chosen from "AppleLanguages", lookups by English text and by
// upper-case key, English texts while no folder is chosen, and the shipped English table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXLocalization.h"

using mx::MXLocalization;

namespace {

// Creates the folder named language plus ".lproj" under root, then the strings file in it. The
// file is closed when the local QFile goes out of scope, so its bytes are on disk when the helper
// returns. A failed ASSERT here ends only this helper: the failure is recorded, but the calling
// function carries on.
void writeTable(const QString& root, const QString& language, const QByteArray& text) {
    ASSERT_TRUE(QDir(root).mkpath(language + QStringLiteral(".lproj")));
    QFile file(root + QLatin1Char('/') + language + QStringLiteral(".lproj/Localizable.strings"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The list goes into the shared standard defaults, not into the fixture's bundle. SetUp() leaves
// it alone, so a test sets its list before it calls initializeLanguage().
void setAppleLanguages(const QVariantList& languages) {
    ASSERT_TRUE(platform::UserDefaults::standard().setObject(languages, QStringLiteral("AppleLanguages")));
}

// A bundle with an English and a French folder (and an empty German one).
class LocalizationTest : public ::testing::Test {
protected:
    // The tables differ on purpose, so that the text a lookup returns tells which table it came
    // from: "Delete Implant" has another value in French, and "Only in English" has an English
    // value unlike its key.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        writeTable(dir_.path(), QStringLiteral("en"),
                   "\"Delete Implant\" = \"Delete Implant\";\n"
                   "\"Only in English\" = \"English table value\";\n"
                   "\"SAVING_KEY\" = \"Saving...\";\n");
        writeTable(dir_.path(), QStringLiteral("fr"),
                   "/* French */\n"
                   "\"Delete Implant\" = \"Supprimer l'implant\";\n"
                   "\"SAVING_KEY\" = \"Enregistrement...\";\n");
        // An empty table still makes a folder, which is all that the "de-DE" row needs: the choice
        // of language depends on the folder, not on its entries.
        writeTable(dir_.path(), QStringLiteral("de"), "");
        // The bundle is made after the tables are written, so the tests don't depend on when it
        // reads the folder.
        bundle_ = std::make_unique<platform::Bundle>(dir_.path());
        // Passes a plain pointer; the fixture keeps ownership, so the pointer has to be taken back
        // before bundle_ is destroyed.
        MXLocalization::setPluginBundle(bundle_.get());
    }
    // The chosen language and the plugin bundle are static state that outlives a test. Without the
    // release, the next test would start with a language already chosen; without the null, the
    // class would keep a pointer to a destroyed bundle.
    void TearDown() override {
        MXLocalization::releaseLanguage();
        MXLocalization::setPluginBundle(nullptr);
    }

    // Declared before bundle_ and therefore destroyed after it: the directory is removed only once
    // the bundle that refers to it is gone.
    QTemporaryDir dir_;
    std::unique_ptr<platform::Bundle> bundle_;
};

// The two results are kept apart because they can differ: "zh-Hans" gives the language "zh", but
// with no such folder in the bundle the folder chosen is "en".
struct LanguageCase {
    QVariantList appleLanguages;
    QString current;  // currentLanguage()
    QString folder;   // the folder initializeLanguage() chooses
};

TEST_F(LocalizationTest, LanguageComesFromTheFirstPreferredLanguageWithEnglishFallback) {
    const LanguageCase cases[] = {
        {{QStringLiteral("fr-CA")}, QStringLiteral("fr"), QStringLiteral("fr")},
        {{QStringLiteral("fr")}, QStringLiteral("fr"), QStringLiteral("fr")},
        {{QStringLiteral("en-GB"), QStringLiteral("fr")}, QStringLiteral("en"), QStringLiteral("en")},
        {{QStringLiteral("de-DE")}, QStringLiteral("de"), QStringLiteral("de")},
        // No folder for the language: English.
        {{QStringLiteral("zh-Hans")}, QStringLiteral("zh"), QStringLiteral("en")},
        // Only the first entry counts, even when a later one has a folder.
        {{QStringLiteral("it-IT"), QStringLiteral("fr-FR")}, QStringLiteral("it"), QStringLiteral("en")},
        // Entries shorter than two characters, and no entry at all.
        {{QStringLiteral("f")}, QStringLiteral("en"), QStringLiteral("en")},
        {{QStringLiteral("")}, QStringLiteral("en"), QStringLiteral("en")},
        {{}, QStringLiteral("en"), QStringLiteral("en")},
        // A code that would leave the bundle is not a folder of it.
        {{QStringLiteral("..")}, QStringLiteral(".."), QStringLiteral("en")},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.appleLanguages.isEmpty() ? QStringLiteral("(empty)").toStdString()
                                                : c.appleLanguages.first().toString().toStdString());
        setAppleLanguages(c.appleLanguages);
        // Read before initializeLanguage(), which shows that the code comes from the preference
        // itself: "fr-CA" is cut to "fr", and an entry of one character gives "en".
        EXPECT_EQ(MXLocalization::currentLanguage(), c.current);
        MXLocalization::initializeLanguage();
        EXPECT_EQ(MXLocalization::language(), c.folder);
        // Each row ends its run, so the next row's choice starts from no language and can't
        // inherit this one.
        MXLocalization::releaseLanguage();
    }
}

TEST_F(LocalizationTest, LookupsUseOnlyTheChosenTableAndFallBackToTheEnglishText) {
    setAppleLanguages({QStringLiteral("fr-FR")});
    MXLocalization::initializeLanguage();
    ASSERT_EQ(MXLocalization::language(), QStringLiteral("fr"));

    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Delete Implant")), QStringLiteral("Supprimer l'implant"));
    // Not in the French table: the English text unchanged (the English table is not consulted).
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Only in English")), QStringLiteral("Only in English"));
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("No entry anywhere")), QStringLiteral("No entry anywhere"));
    // QString's == treats null and empty strings as equal, so this accepts either as the result
    // for a null text.
    EXPECT_EQ(MXLocalization::localizedString(QString()), QString());

    // The second argument is only the fallback: the French entry for the key wins over
    // "Saving...".
    EXPECT_EQ(MXLocalization::localizedStringForKey(QStringLiteral("SAVING_KEY"), QStringLiteral("Saving...")),
              QStringLiteral("Enregistrement..."));
    // On a miss the caller's default comes back, not the key.
    EXPECT_EQ(MXLocalization::localizedStringForKey(QStringLiteral("MISSING_KEY"), QStringLiteral("English default")),
              QStringLiteral("English default"));
}

TEST_F(LocalizationTest, EnglishTextsWhileNoLanguageIsChosen) {
    setAppleLanguages({QStringLiteral("fr-FR")});
    // At load, before the first start.
    EXPECT_TRUE(MXLocalization::language().isEmpty());
    // French is preferred and its table is in place, yet the text stays English: a lookup doesn't
    // choose a language by itself, only initializeLanguage() does.
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Delete Implant")), QStringLiteral("Delete Implant"));
    EXPECT_EQ(MXLocalization::localizedStringForKey(QStringLiteral("SAVING_KEY"), QStringLiteral("Saving...")),
              QStringLiteral("Saving..."));

    MXLocalization::initializeLanguage();
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Delete Implant")), QStringLiteral("Supprimer l'implant"));

    // After a stop.
    MXLocalization::releaseLanguage();
    EXPECT_TRUE(MXLocalization::language().isEmpty());
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Delete Implant")), QStringLiteral("Delete Implant"));
    EXPECT_EQ(MXLocalization::localizedStringForKey(QStringLiteral("SAVING_KEY"), QStringLiteral("Saving...")),
              QStringLiteral("Saving..."));
}

TEST_F(LocalizationTest, LanguageChangesBetweenRunsButNotDuringOne) {
    setAppleLanguages({QStringLiteral("fr-FR")});
    MXLocalization::initializeLanguage();
    setAppleLanguages({QStringLiteral("en-US")});
    // The preference now says English, but the run keeps the French table it started with.
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Delete Implant")), QStringLiteral("Supprimer l'implant"));

    // Release followed by initialize is what makes the new preference count.
    MXLocalization::releaseLanguage();
    MXLocalization::initializeLanguage();
    EXPECT_EQ(MXLocalization::language(), QStringLiteral("en"));
    EXPECT_EQ(MXLocalization::localizedString(QStringLiteral("Delete Implant")), QStringLiteral("Delete Implant"));
}

TEST_F(LocalizationTest, BundleFollowsThePluginBundleUnlessOneIsSet) {
    // Compares addresses: bundle() must return the very object that was set, not an equal copy.
    EXPECT_EQ(&MXLocalization::bundle(), bundle_.get());
    // Null means no override, so bundle() falls back to the plugin's own bundle. TearDown() sets
    // null again, which changes nothing.
    MXLocalization::setPluginBundle(nullptr);
    EXPECT_EQ(&MXLocalization::bundle(), &platform::Bundle::plugin());
}

// The shipped English table parses and holds every text of the principal class's alerts, and of the
// volumes' refusals, as its own value.
TEST(ShippedEnglishTable, HoldsTheAlertTextsOfThePrincipalClass) {
    QString error;
    // A plain TEST without the fixture, so the path leads to the real plugin bundle and not to a
    // temporary one.
    QFile file(platform::Bundle::plugin().resourcePath() + QStringLiteral("/en.lproj/Localizable.strings"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // The result is an optional, so it is checked before the lookups below dereference it; the
    // parser's error text is printed if it is empty.
    const auto table = platform::Bundle::parseStrings(file.readAll(), &error);
    ASSERT_TRUE(table.has_value()) << error.toStdString();

    // These texts are themselves the lookup keys, so they must match the table character for
    // character, including the space that ends "version ". A text changed in the table alone fails
    // here.
    const QStringList texts = {
        QStringLiteral("New Version Available"),
        QStringLiteral("A new version of Maxillon is available: version "),
        QStringLiteral("No Update Available"),
        QStringLiteral("Maxillon is up to date."),
        QStringLiteral("Unable to Check for Update"),
        QStringLiteral("An error occured while checking for update. Please check your internet connection, "
                       "or try again later."),
        QStringLiteral("Invalid Nerve Point"),
        QStringLiteral("You can draw only one nerve per transverse view."),
        QStringLiteral("You can't cross the nerves."),
        QStringLiteral("Maxillon for OsiriX"),
        QStringLiteral("This version of Maxillon is not compatible with Horos. Please uninstall the plugin and "
                       "install Maxillon for Horos instead."),
        QStringLiteral("No 3D View"),
        QStringLiteral("This feature requires a 3D View. Do you want to open a 3D View now?"),
        QStringLiteral("Yes"),
        QStringLiteral("No"),
        QStringLiteral("Error"),
        QStringLiteral("Slice interval can't be fixed. Distortion in 3D representations and in measurements "
                       "still remain."),
        QStringLiteral("Delete Implant"),
        QStringLiteral("Are you sure you want to delete this Implant?"),
        // The drill and hole volumes that would reach outside the series.
        QStringLiteral("Drill Volume"),
        QStringLiteral("Hole Volume"),
        QStringLiteral("The drill volume starts 1 cm outside the implant's entry, beyond the images of the series. Nothing was burned "
                       "into the images; the hole volume starts at the entry."),
        QStringLiteral("The volume reaches beyond the images of the series. Nothing was burned into the images."),
    };
    // EXPECT rather than ASSERT, so one run reports all the texts that are missing or differ.
    for (const QString& text : texts) EXPECT_EQ(table->value(text), text) << text.toStdString();
    // Buttons looked up by key read as English words.
    const std::pair<const char*, const char*> buttons[] = {{"YES", "Yes"}, {"NO", "No"}, {"CANCEL", "Cancel"}, {"REPLACE", "Replace"}};
    // Here key and value differ, as in "YES" and "Yes", so an entry that merely repeats its key
    // fails.
    for (const auto& [key, text] : buttons) EXPECT_EQ(table->value(QString::fromLatin1(key)), QString::fromLatin1(text)) << key;
}

}  // namespace
