// A damaged preferences file: every entry that can be read counts, the file is kept aside before it
// is replaced, and no write drops an entry that could not be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "TestSupport.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

using platform::UserDefaults;

namespace {

QString recoveryDefaultsPath() { return mxtest::configDir() + "/recovery/defaults.json"; }

using mxtest::readFile;

using mxtest::writeFile;

QStringList keptCopies() {
    return QDir(QFileInfo(recoveryDefaultsPath()).absolutePath()).entryList({"defaults.json.damaged-*"}, QDir::Files);
}

QJsonObject valuesInFile() {
    return QJsonDocument::fromJson(readFile(recoveryDefaultsPath())).object().value("values").toObject();
}

// A file as the store writes it: the language, the update server and a zoom factor.
const QByteArray kSound = R"({
    "defaults": 1,
    "values": {
        "AppleLanguages": {"array": [{"string": "fr"}]},
        "MXUpdateServer": {"string": "https://updates.example.org/mx"},
        "MXZoom": {"double": "4.5"}
    }
})";

}  // namespace

TEST(UserDefaultsRecovery, EveryReadableEntryCountsAndNothingIsDroppedByTheNextWrite) {
    struct Case {
        const char* name;
        QByteArray content;
        QStringList readable;    // keys read
        QStringList unreadable;  // keys kept in the file as they were
    };
    QByteArray badZoom = kSound;
    badZoom.replace(R"({"double": "4.5"})", R"({"double": "4,5"})");
    QByteArray badLanguage = kSound;
    badLanguage.replace(R"({"string": "fr"})", R"({"int32": "fr"})");
    const Case cases[] = {
        {"a number written with a comma", badZoom, {"AppleLanguages", "MXUpdateServer"}, {"MXZoom"}},
        {"a bad element in an array", badLanguage, {"MXUpdateServer", "MXZoom"}, {"AppleLanguages"}},
        {"cut in the third entry", kSound.left(kSound.indexOf("4.5")), {"AppleLanguages", "MXUpdateServer"}, {}},
        {"cut after the second entry", kSound.left(kSound.indexOf("\"MXZoom\"")), {"AppleLanguages", "MXUpdateServer"}, {}},
        {"cut in the first entry", kSound.left(kSound.indexOf("fr")), {}, {}},
        {"garbage after the second entry", kSound.left(kSound.indexOf("\"MXZoom\"")) + "\x01\x02 ]]", {"AppleLanguages", "MXUpdateServer"}, {}},
        {"not a defaults file", "[1, 2, 3]", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(recoveryDefaultsPath()).absolutePath()).removeRecursively();
        writeFile(recoveryDefaultsPath(), c.content);
        platform::LogCapture log;
        UserDefaults defaults(recoveryDefaultsPath());
        EXPECT_EQ(log.errorCount(), 1u);
        EXPECT_TRUE(log.contains("is damaged"));
        EXPECT_EQ(defaults.persistentValues().keys(), c.readable);
        if (c.readable.contains("MXUpdateServer")) {
            EXPECT_EQ(defaults.stringForKey("MXUpdateServer"), "https://updates.example.org/mx");
        }
        if (c.readable.contains("AppleLanguages")) {
            EXPECT_EQ(defaults.arrayForKey("AppleLanguages"), QVariantList{"fr"});
        }
        if (c.readable.contains("MXZoom")) {
            EXPECT_EQ(defaults.doubleForKey("MXZoom"), 4.5);
        }
        EXPECT_TRUE(keptCopies().isEmpty());  // nothing happens to the file until it is written

        // The plug-in stores one of its own keys: the damaged file is kept aside first, and the new
        // file holds every entry read, the unreadable ones as they were, and the new one.
        ASSERT_TRUE(defaults.setBool(true, "MXPluginKey"));
        const QStringList copies = keptCopies();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(QRegularExpression("^defaults\\.json\\.damaged-\\d{14}$").match(copies[0]).hasMatch()) << copies[0].toStdString();
        EXPECT_EQ(readFile(QFileInfo(recoveryDefaultsPath()).absolutePath() + "/" + copies[0]), c.content);
        const QJsonObject written = valuesInFile();
        QStringList expectedKeys = c.readable + c.unreadable + QStringList{"MXPluginKey"};
        expectedKeys.sort();
        EXPECT_EQ(written.keys(), expectedKeys);
        const QJsonObject original = QJsonDocument::fromJson(c.content).object().value("values").toObject();
        for (const QString& key : c.unreadable) EXPECT_EQ(written.value(key), original.value(key)) << key.toStdString();
        UserDefaults reread(recoveryDefaultsPath());
        EXPECT_TRUE(reread.boolForKey("MXPluginKey"));
        for (const QString& key : c.readable) EXPECT_TRUE(reread.objectForKey(key).isValid()) << key.toStdString();
    }
}

// The unreadable entry carried over keeps the file damaged: later runs do not keep another copy for
// it, and the entry goes only when its key gets a value of its own.
TEST(UserDefaultsRecovery, ACarriedOverEntryIsKeptAsideOnceAndGoesWhenItsKeyIsSet) {
    QByteArray badZoom = kSound;
    badZoom.replace(R"({"double": "4.5"})", R"({"double": "4,5"})");
    writeFile(recoveryDefaultsPath(), badZoom);
    {
        platform::LogCapture log;
        UserDefaults first(recoveryDefaultsPath());
        ASSERT_TRUE(first.setInteger(1, "MXRuns"));
    }
    ASSERT_EQ(keptCopies().size(), 1);
    {
        platform::LogCapture log;
        UserDefaults second(recoveryDefaultsPath());
        EXPECT_TRUE(log.contains("bad value for key \"MXZoom\""));
        ASSERT_TRUE(second.setInteger(2, "MXRuns"));
        EXPECT_EQ(keptCopies().size(), 1);
        EXPECT_EQ(valuesInFile().value("MXZoom").toObject().value("double").toString(), "4,5");
        ASSERT_TRUE(second.setDouble(2.5, "MXZoom"));
    }
    platform::LogCapture log;
    UserDefaults third(recoveryDefaultsPath());
    EXPECT_EQ(log.errorCount(), 0u);
    EXPECT_EQ(third.doubleForKey("MXZoom"), 2.5);
    EXPECT_EQ(third.integerForKey("MXRuns"), 2);
    EXPECT_EQ(third.stringForKey("MXUpdateServer"), "https://updates.example.org/mx");

    // Removing a key that only the unreadable entry held removes that entry too.
    writeFile(recoveryDefaultsPath(), badZoom);
    {
        platform::LogCapture quiet;
        UserDefaults fourth(recoveryDefaultsPath());
        ASSERT_TRUE(fourth.removeObjectForKey("MXZoom"));
    }
    EXPECT_FALSE(valuesInFile().contains("MXZoom"));
    EXPECT_TRUE(valuesInFile().contains("AppleLanguages"));
}
