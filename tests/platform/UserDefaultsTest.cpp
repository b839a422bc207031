/*
 * Checks a preferences store that keeps typed values in a JSON file and answers from registered
 * defaults where nothing is stored. Setters write to the file at once, so the usual pattern is to
 * change one instance and read the result through a fresh one on the same path. Further tests
 * damage the file, make a write fail, put a symbolic link in its place or write from several
 * threads, and compare what memory, disk and the user's alerts then say. The files lie in folders
 * supplied by the test support, and the alerts appear when its clock is drained.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <functional>
#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/BoxedValues.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

using platform::UserDefaults;

namespace {

QString defaultsPath() { return mxtest::configDir() + "/defaults-under-test.json"; }

using mxtest::readFile;

using mxtest::writeFile;

}  // namespace

// Lookup asks the stored values first and the registered ones second. A key in neither layer, such
// as askForClippingKey here, gives an invalid value, and registering alone creates no file.
TEST(UserDefaults, RegisteredLayerAnswersUntilAValueIsStoredAndIsNeverWritten) {
    UserDefaults defaults(defaultsPath());
    defaults.registerDefaults({{"MPRImplantIdKey", 0}, {"MPRFirstPluginSession", true}, {"MPRNewFeatureImplantToolbarItem", "0"}});
    EXPECT_TRUE(defaults.objectForKey("MPRImplantIdKey").isValid());
    EXPECT_TRUE(defaults.boolForKey("MPRFirstPluginSession"));
    EXPECT_FALSE(defaults.objectForKey("askForClippingKey").isValid());
    EXPECT_FALSE(QFile::exists(defaultsPath()));

    defaults.setBool(false, "MPRFirstPluginSession");
    EXPECT_FALSE(defaults.boolForKey("MPRFirstPluginSession"));
    // Removal takes away only the stored false, so the registered true shows through again.
    // persistentValues() is empty afterwards because it leaves the registered layer out.
    defaults.removeObjectForKey("MPRFirstPluginSession");
    EXPECT_TRUE(defaults.boolForKey("MPRFirstPluginSession"));
    EXPECT_TRUE(defaults.persistentValues().isEmpty());
}

TEST(UserDefaults, StoredValuesPersistAcrossInstancesWithTheirTypes) {
    {
        // The writer goes out of scope before the file is read again, so the answers below can
        // only come from disk.
        UserDefaults defaults(defaultsPath());
        defaults.setDouble(4.5, "favoriteImplantDiameterKey");
        defaults.setInteger(9007199254740993LL, "big");  // 2^53 + 1: not a double
        defaults.setFloat(1.05f, "MPRDrillSleeveInnerFitFactorKey");
        defaults.setString("7.0.0", "MPRNewFeatureImplantToolbarItem");
        // The explicit length matters: the bytes start with a zero, and a QByteArray made from the
        // bare literal would end there and be empty.
        defaults.setData(QByteArray("\x00\x01\xff", 3), "toolbarItems");
        defaults.setObject(QVariantList{"fr-CA", "en"}, "AppleLanguages");
        defaults.setObject(QVariantMap{{"slot0", "/tmp/a.mdl"}, {"n", 2}}, "models");
    }
    UserDefaults reread(defaultsPath());
    EXPECT_EQ(reread.doubleForKey("favoriteImplantDiameterKey"), 4.5);
    // A detour through a double would give 9007199254740992, one less than what was stored.
    EXPECT_EQ(reread.integerForKey("big"), 9007199254740993LL);
    // The type is stored with the number: a float comes back as a float and not as a double of
    // nearly the same value.
    EXPECT_EQ(reread.objectForKey("MPRDrillSleeveInnerFitFactorKey").userType(), int(QMetaType::Float));
    EXPECT_EQ(reread.stringForKey("MPRNewFeatureImplantToolbarItem"), "7.0.0");
    EXPECT_EQ(reread.dataForKey("toolbarItems"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reread.arrayForKey("AppleLanguages").value(0).toString(), "fr-CA");
    EXPECT_EQ(reread.dictionaryForKey("models").value("n").toInt(), 2);
}

TEST(UserDefaults, FloatAndDoubleShareAKey) {
    UserDefaults defaults(defaultsPath());
    defaults.setFloat(1.05f, "fit");
    EXPECT_EQ(defaults.doubleForKey("fit"), 1.0499999523162842);  // the float widened, not 1.05
    EXPECT_EQ(defaults.floatForKey("fit"), 1.05f);
    // Replaces the float under the same key. Reading it as a float rounds 5.4 to the nearest
    // float, which is exactly what the literal 5.4f is.
    defaults.setDouble(5.4, "fit");
    EXPECT_EQ(defaults.floatForKey("fit"), 5.4f);
    EXPECT_EQ(defaults.doubleForKey("fit"), 5.4);
}

TEST(UserDefaults, TypedReadsConvertLikeThePlatformPreferences) {
    // One stored value and what each typed getter has to make of it; the float getter is checked
    // against asDouble narrowed to float.
    struct Case {
        QVariant stored;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        QString asString;
    };
    // Numbers are cut towards zero for integers (-2.7 gives -2), but the boolean looks at the
    // number before the cut, so 0.25 is true although its integer is 0. Strings count by their
    // leading number, blanks skipped and the rest ignored: " 3.5 mm" gives 3.5 and 3. The words
    // YES, yes and true are true yet give 0 as numbers. Data and arrays convert to nothing, and
    // their string is null.
    const Case cases[] = {
        {QVariant(), false, 0, 0.0, QString()},
        {QVariant(true), true, 1, 1.0, "1"},
        {QVariant(false), false, 0, 0.0, "0"},
        {QVariant(7), true, 7, 7.0, "7"},
        {QVariant(2.7), true, 2, 2.7, "2.7"},
        {QVariant(-2.7), true, -2, -2.7, "-2.7"},
        {QVariant(0.25f), true, 0, 0.25, "0.25"},
        {QVariant("YES"), true, 0, 0.0, "YES"},
        {QVariant("yes"), true, 0, 0.0, "yes"},
        {QVariant("true"), true, 0, 0.0, "true"},
        {QVariant("NO"), false, 0, 0.0, "NO"},
        {QVariant("1"), true, 1, 1.0, "1"},
        {QVariant("0"), false, 0, 0.0, "0"},
        {QVariant(" 3.5 mm"), true, 3, 3.5, " 3.5 mm"},
        {QVariant("-12"), true, -12, -12.0, "-12"},
        {QVariant("abc"), false, 0, 0.0, "abc"},
        {QVariant(QByteArray("1")), false, 0, 0.0, QString()},
        {QVariant(QVariantList{1}), false, 0, 0.0, QString()},
    };
    UserDefaults defaults(defaultsPath());
    for (const Case& c : cases) {
        // An invalid variant has no type name, and appending a null character pointer to a
        // std::string is undefined, hence the fallback text.
        SCOPED_TRACE(c.stored.toString().toStdString() + " (" + (c.stored.typeName() ? c.stored.typeName() : "none") + ")");
        // The cases share one key, so each write replaces the previous value, whatever type that
        // had.
        defaults.setObject(c.stored, "key");
        EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.asDouble);
        EXPECT_FLOAT_EQ(defaults.floatForKey("key"), float(c.asDouble));
        EXPECT_EQ(defaults.stringForKey("key"), c.asString);
        // QString compares a null string equal to an empty one, so the line above cannot tell "no
        // string" from "".
        EXPECT_EQ(defaults.stringForKey("key").isNull(), c.asString.isNull());
    }
}

// A pointer and a point are no preference types. The point sits inside a list, so the check has to
// look into containers, and one bad element refuses the whole list.
TEST(UserDefaults, ValuesThatAreNotPreferencesAreRefused) {
    UserDefaults defaults(defaultsPath());
    platform::LogCapture capture;
    int actor = 0;
    EXPECT_FALSE(defaults.setObject(platform::boxedPointer(&actor), "actor"));
    EXPECT_FALSE(defaults.setObject(QVariantList{platform::boxed(platform::Point3D(1, 2, 3))}, "points"));
    EXPECT_FALSE(defaults.objectForKey("actor").isValid());
    EXPECT_FALSE(defaults.objectForKey("points").isValid());
    EXPECT_GE(capture.errorCount(), 2u);
}

TEST(UserDefaults, DamagedFileReadsWhatItCanAndStaysUntilTheNextWrite) {
    // Entry a is complete and the text ends inside the type name of entry c, so exactly one value
    // can be recovered.
    const QByteArray damaged = "{\"defaults\": 1, \"values\": {\"a\": {\"double\": \"1.5\"}, \"c\": {\"dou";
    writeFile(defaultsPath(), damaged);
    // The capture has to exist before the store is made, because the damage is logged while the
    // store is constructed.
    platform::LogCapture capture;
    UserDefaults defaults(defaultsPath());
    EXPECT_EQ(capture.errorCount(), 1u);
    EXPECT_EQ(defaults.doubleForKey("a"), 1.5);  // the entry before the cut
    EXPECT_FALSE(defaults.objectForKey("c").isValid());
    // With nothing changed there is nothing to write: the call succeeds and the damaged bytes stay
    // as they are.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(readFile(defaultsPath()), damaged);

    // The first real change replaces the file, and the recovered a goes into it together with b.
    defaults.setInteger(3, "b");
    UserDefaults reread(defaultsPath());
    EXPECT_EQ(reread.integerForKey("b"), 3);
    EXPECT_EQ(reread.doubleForKey("a"), 1.5);
}

TEST(UserDefaults, ForeignOrMistypedFilesAreDamagedToo) {
    // In turn: valid JSON that is not an object, an object without the "defaults" member, an entry
    // given as a bare number instead of an object naming its type, and bytes that are not JSON.
    // Each counts as one error and yields no values.
    for (const QByteArray& content : {QByteArray("[1, 2, 3]"), QByteArray("{\"values\": {}}"),
                                      QByteArray("{\"defaults\": 1, \"values\": {\"a\": 1.5}}"),
                                      QByteArray("\x89PNG\r\n", 6)}) {
        writeFile(defaultsPath(), content);
        platform::LogCapture capture;
        UserDefaults defaults(defaultsPath());
        EXPECT_EQ(capture.errorCount(), 1u) << content.constData();
        EXPECT_TRUE(defaults.persistentValues().isEmpty());
    }
}

// A preference whose number lies beyond its type (1e300 as a float) is no preference: it is not
// read (not even as NaN), the others are, and the file is damaged.
TEST(UserDefaults, ANumberBeyondItsTypeIsNoPreference) {
    // The largest float is about 3.4e38 and the largest double about 1.8e308, and 2147483648 is
    // one more than an int32 holds. Each number is well formed, so only a range check can refuse
    // it.
    for (const char* value : {"{\"float\": \"1e300\"}", "{\"double\": \"-1e400\"}", "{\"int32\": \"2147483648\"}"}) {
        SCOPED_TRACE(value);
        writeFile(defaultsPath(), QByteArray("{\"defaults\": 1, \"values\": {\"a\": {\"double\": \"1.5\"}, \"b\": ") + value + "}}");
        platform::LogCapture capture;
        UserDefaults defaults(defaultsPath());
        EXPECT_GE(capture.errorCount(), 1u);
        EXPECT_EQ(defaults.doubleForKey("a"), 1.5);
        EXPECT_FALSE(defaults.objectForKey("b").isValid());
    }
}

// The standard store works out its path on use: the one reference taken here follows the
// environment variable to another file and back.
TEST(UserDefaults, StandardStoreFollowsTheConfigFolderAndTheOverride) {
    EXPECT_EQ(UserDefaults::standardFilePath(), mxtest::configDir() + "/Maxillon/defaults.json");
    UserDefaults& standard = UserDefaults::standard();
    standard.setBool(true, "askForClippingKey");
    EXPECT_TRUE(QFile::exists(mxtest::configDir() + "/Maxillon/defaults.json"));

    qputenv("MX_DEFAULTS_FILE", defaultsPath().toLocal8Bit());
    EXPECT_EQ(standard.filePath(), defaultsPath());
    // The same object now answers from the override file, where this key was never stored.
    EXPECT_FALSE(standard.objectForKey("askForClippingKey").isValid());
    standard.setDouble(19.0, "drillSleeveSmallDrillLengthKey");
    EXPECT_EQ(UserDefaults(defaultsPath()).doubleForKey("drillSleeveSmallDrillLengthKey"), 19.0);
    // Besides leading back to the first file and its stored value, this keeps the variable from
    // reaching later tests in the same process.
    qunsetenv("MX_DEFAULTS_FILE");
    EXPECT_TRUE(standard.boolForKey("askForClippingKey"));
}

// This key has a value without being stored or registered. A stored list replaces the system's
// languages as a whole and is not merged with them.
TEST(UserDefaults, LanguagesComeFromTheSystemUntilStored) {
    UserDefaults defaults(defaultsPath());
    EXPECT_FALSE(defaults.arrayForKey("AppleLanguages").isEmpty());
    defaults.setObject(QVariantList{"de-CH"}, "AppleLanguages");
    EXPECT_EQ(defaults.arrayForKey("AppleLanguages"), QVariantList{"de-CH"});
}

TEST(UserDefaults, KeyedArchivesAreStoredAsData) {
    UserDefaults defaults(defaultsPath());
    // To the store an archive is plain bytes: it is written as data, read back by a second
    // instance, and only the unarchiver turns it into the 3 again.
    defaults.setObject(platform::KeyedArchiver::archivedData(3), "MPRClippingRangeThicknessMode");
    const QByteArray stored = UserDefaults(defaultsPath()).dataForKey("MPRClippingRangeThicknessMode");
    EXPECT_EQ(platform::KeyedUnarchiver::unarchiveObject(stored).toInt(), 3);
}

TEST(UserDefaults, AFailedWriteKeepsTheValueUntilSynchronizeSucceeds) {
    UserDefaults defaults(defaultsPath());
    defaults.setInteger(1, "MPRImplantIdKey");
    const QByteArray before = readFile(defaultsPath());

    // No file may grow while the limit is 0: the write fails after the temporary file was made.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; ignored, it lets
    // the write return an error that the store can handle.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. A lowered hard limit could not be raised again without
    // privileges, and the rest of the run would be unable to write files.
    limited.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Starts as true so that the false expected below can only come from setInteger().
    bool stored = true;
    {
        platform::LogCapture capture;
        stored = defaults.setInteger(2, "MPRImplantIdKey");
    }
    // Limit and signal handler belong to the whole process, so both are put back before the
    // checks; otherwise synchronize() below would fail as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(stored);
    // Memory and disk differ at this point: the store answers 2 while the file still holds the
    // bytes written for 1.
    EXPECT_EQ(defaults.integerForKey("MPRImplantIdKey"), 2);
    EXPECT_EQ(readFile(defaultsPath()), before);
    // The old file is the only one left, so the temporary file of the failed write was removed.
    EXPECT_EQ(QDir(mxtest::configDir()).entryList(QDir::Files), QStringList{"defaults-under-test.json"});
    // The failed change is still pending, and this call writes it without the value being set
    // again.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(defaultsPath()).integerForKey("MPRImplantIdKey"), 2);
}

// A preferences file kept as a link to a preferences file (a configuration the user keeps
// elsewhere) stays a link: the values are read and written where it points.
TEST(UserDefaults, APreferencesFileKeptAsALinkToPreferencesIsReadAndWrittenWhereItPoints) {
    const QString kept = mxtest::homePath("dotfiles/maxillon-defaults.json");
    // Made through a store of its own, so that the link points to a real preferences file and is
    // accepted.
    ASSERT_TRUE(UserDefaults(kept).setInteger(2, "MPRImplantIdKey"));
    ASSERT_TRUE(QFile::link(kept, defaultsPath()));
    {
        UserDefaults defaults(defaultsPath());
        EXPECT_EQ(defaults.integerForKey("MPRImplantIdKey"), 2);
        EXPECT_TRUE(defaults.setInteger(3, "MPRImplantIdKey"));
        // A second write shows that the first one left the link in place; had it put a regular
        // file there, the value under kept would lag behind.
        EXPECT_TRUE(defaults.setInteger(4, "MPRImplantIdKey"));
    }
    EXPECT_EQ(QFile::symLinkTarget(defaultsPath()), kept);
    EXPECT_EQ(UserDefaults(kept).integerForKey("MPRImplantIdKey"), 4);
    EXPECT_EQ(UserDefaults(defaultsPath()).integerForKey("MPRImplantIdKey"), 4);
    // Alerts wait for the clock, so only after a drain does an empty list prove that the user was
    // told nothing.
    mxtest::clock().drain();
    EXPECT_TRUE(mxtest::responder().shown().empty());
}

// A link to anything but a preferences file (the user's notes, an empty or cut file, a folder, a
// pipe, nothing) is neither read nor written through: what it points to stays as it was, a dangling
// target is not made, nothing is kept beside it, the values live in memory only, and the user is
// told once for the path, however many writes follow.
TEST(UserDefaults, ALinkToAnythingButAPreferencesFileIsNeitherReadNorWritten) {
    // Only the outermost closing brace is missing and the entry with 9 is whole. In a regular file
    // such an entry would be recovered; behind a link the cut file is not accepted at all.
    const QByteArray notes = "{\"defaults\": 1, \"values\": {\"MPRImplantIdKey\": {\"int64\": \"9\"}}";  // cut short
    const struct {
        const char* what;
        std::function<QString(const QString& target)> make;  // makes the target, answers the reason's end
    } cases[] = {
        {"the user's notes", [](const QString& t) { return writeFile(t, "Buy milk.\n") ? QString(" is not a preferences file") : QString(); }},
        {"a cut preferences file", [&](const QString& t) { return writeFile(t, notes) ? QString(" is not a preferences file") : QString(); }},
        {"an empty file", [](const QString& t) { return writeFile(t, "") ? QString(" is not a preferences file") : QString(); }},
        {"a folder", [](const QString& t) { return QDir().mkpath(t) ? QString(" is a folder") : QString(); }},
        {"a pipe", [](const QString& t) { return ::mkfifo(QFile::encodeName(t).constData(), 0600) == 0 ? QString(" is a pipe") : QString(); }},
        {"nothing", [](const QString&) { return QString(" does not exist"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case gives each link a path of its own, which matters because the
        // alert comes once per path, and it keeps the entry count below exact.
        const QString dir = mxtest::homePath(QStringLiteral("case-%1").arg(QString::fromLatin1(c.what).replace(' ', '-')));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString target = dir + "/notes.txt", link = dir + "/defaults.json";
        const QString reasonEnd = c.make(target);
        // An empty reason means that the target could not be set up, and the case would then test
        // something else.
        ASSERT_FALSE(reasonEnd.isEmpty());
        // Only regular files are read here: opening the pipe for reading would block, as nobody
        // writes to it.
        const QByteArray before = QFileInfo(target).isFile() ? mxtest::readFile(target) : QByteArray();
        ASSERT_TRUE(QFile::link(target, link));
        platform::LogCapture capture;
        {
            UserDefaults defaults(link);
            EXPECT_FALSE(defaults.objectForKey("MPRImplantIdKey").isValid());
            // The setters answer false because nothing reaches the disk, yet the value can be read
            // back from this instance.
            EXPECT_FALSE(defaults.setInteger(3, "MPRImplantIdKey"));
            EXPECT_FALSE(defaults.setString("x", "other"));
            EXPECT_EQ(defaults.integerForKey("MPRImplantIdKey"), 3);  // kept in memory
            EXPECT_FALSE(defaults.synchronize());
        }
        EXPECT_GE(capture.errorCount(), 1u);
        EXPECT_EQ(QFile::symLinkTarget(link), target);
        EXPECT_EQ(QFileInfo(target).exists(), QString(c.what) != "nothing");
        if (QFileInfo(target).isFile()) {
            EXPECT_EQ(mxtest::readFile(target), before);
        }
        // Expects the link and its target, or the link alone where there is no target, so a kept
        // copy or temporary file would show. QDir::System is needed to list the pipe and the
        // dangling link.
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), QString(c.what) == "nothing" ? 1 : 2);
        // Told once, naming the link and what it points to.
        const QString canonical = QString(c.what) == "nothing" ? target : QFileInfo(target).canonicalFilePath();
        // Set up before the drain that shows the alert. For the missing target the text uses the
        // path as linked, since canonicalFilePath() is empty for a file that does not exist.
        mxtest::expectAlert().message("Preferences Not Used").informative(
            QStringLiteral("The preferences file %1 is a symbolic link, and its target %2%3: it is neither read nor written "
                           "through. The preferences take their defaults, and changes made now are not kept.")
                .arg(link, canonical, reasonEnd));
        mxtest::clock().drain();
        // A new instance on the same link fails to write again but raises no second alert, so the
        // memory of having told the user outlives the store object.
        UserDefaults again(link);
        EXPECT_FALSE(again.setInteger(5, "MPRImplantIdKey"));
        mxtest::clock().drain();
    }
}

// Four threads write 25 different keys each, so the file has to end with 100 entries; a writer
// saving an outdated set of values would lose some. The value is 100 times the thread plus the
// index, which makes t3-24 hold 324.
TEST(UserDefaults, ConcurrentWritersAndReadersKeepEveryValue) {
    UserDefaults defaults(defaultsPath());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 25; ++i) {
                const QString key = QStringLiteral("t%1-%2").arg(t).arg(i);
                defaults.setInteger(t * 100 + i, key);
                EXPECT_EQ(defaults.integerForKey(key), t * 100 + i);
            }
        });
    // The threads use defaults by reference and write the file, so they have to finish before it
    // is read again.
    for (auto& thread : threads) thread.join();
    UserDefaults reread(defaultsPath());
    EXPECT_EQ(reread.persistentValues().size(), 100);
    EXPECT_EQ(reread.integerForKey("t3-24"), 324);
}

// A null string or null byte array means "no value" and removes the key, even when wrapped in a
// valid QVariant. An empty string that is not null is a value and stays.
TEST(UserDefaults, NoValueRemovesTheKey) {
    UserDefaults defaults(defaultsPath());
    defaults.setString("x", "name");
    EXPECT_TRUE(defaults.setString(QString(), "name"));
    EXPECT_FALSE(defaults.objectForKey("name").isValid());
    defaults.setData("x", "blob");
    EXPECT_TRUE(defaults.setObject(QVariant(QByteArray()), "blob"));
    EXPECT_FALSE(defaults.objectForKey("blob").isValid());
    defaults.setString("", "empty");
    EXPECT_TRUE(defaults.objectForKey("empty").isValid());
}
