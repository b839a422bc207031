/*
 * Checks that values and records survive being written to a JSON-based keyed archive and read
 * back, and that damage is contained. Records write their fields under string keys in `encode` and
 * read them with the same keys in `decode`; nested records are found again by registered class
 * name. The tests treat failures at three levels: a value that cannot be read as asked gives a
 * default and is noted for its record, a record that refuses its contents is left out of its
 * container, and a malformed archive fails the whole read. Many of them alter the bytes of a good
 * archive, so they depend on the exact text of the sample values. Log capture and error strings
 * show whether a failure was reported.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>

#include <csignal>
#include <functional>
#include <iterator>
#include <cmath>
#include <limits>
#include <sys/resource.h>

#include "TestSupport.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"

using platform::ArchivableRecord;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Point2D;
using platform::Point3D;

namespace {

// A sleeve-like record: plain numbers and flags.
class TestSleeve : public ArchivableRecord {
public:
    double innerRadius = 0;
    float fitFactor = 0;
    bool locked = false;

    QString archiveClassName() const override { return "TestSleeve"; }
    void encode(KeyedArchiver& a) const override {
        a.encodeDouble(innerRadius, "innerRadius");
        a.encodeFloat(fitFactor, "fitFactor");
        // The key differs from the member's name. What counts is that `encode` and `decode` use
        // the same string, because a mistyped key would silently read as false.
        a.encodeBool(locked, "drillLengthLockedKey");
    }
    void decode(const KeyedUnarchiver& u) override {
        innerRadius = u.decodeDoubleForKey("innerRadius");
        fitFactor = u.decodeFloatForKey("fitFactor");
        locked = u.decodeBoolForKey("drillLengthLockedKey");
    }
};

// A section-like record holding a nested record, a string, an integer and a list of points.
class TestSection : public ArchivableRecord {
public:
    float position = 0;
    qint64 implantId = 0;
    QString implantName;
    std::shared_ptr<TestSleeve> sleeve;
    // Holds boxed `Point2D` values, which the archive has to bring back as points and not as loose
    // numbers.
    QVariantList relativePoints;

    QString archiveClassName() const override { return "TestSection"; }
    void encode(KeyedArchiver& a) const override {
        a.encodeFloat(position, "transverseSectionPosition");
        a.encodeInt64(implantId, "implantId");
        a.encodeString(implantName, "implantName");
        // The pointer may be null: a section without a sleeve is written and reads back with a
        // null `sleeve`.
        a.encodeRecord(sleeve.get(), "drillSleeve");
        a.encodeObject(relativePoints, "parentROIRelativePoints");
    }
    void decode(const KeyedUnarchiver& u) override {
        position = u.decodeFloatForKey("transverseSectionPosition");
        implantId = u.decodeInt64ForKey("implantId");
        implantName = u.decodeStringForKey("implantName");
        // Gives null when the key is missing or holds a record of another class, so code using
        // `sleeve` has to check it.
        sleeve = u.decodeRecordForKey<TestSleeve>("drillSleeve");
        relativePoints = u.decodeArrayForKey("parentROIRelativePoints");
    }
};

// A record that refuses some contents.
class PickyRecord : public ArchivableRecord {
public:
    QString archiveClassName() const override { return "PickyRecord"; }
    // Writes -1 every time, so any archive holding this record is well formed but refused by
    // `decode` below.
    void encode(KeyedArchiver& a) const override { a.encodeInt32(-1, "count"); }
    void decode(const KeyedUnarchiver& u) override {
        // The message passed to `fail` is what the holding record later finds under the key, or
        // what the error string contains when this record is read alone.
        if (u.decodeInt32ForKey("count") < 0) u.fail("negative count");
    }
};

// A record that holds a picky record and a number, and keeps what its unarchiver told it.
class HolderRecord : public ArchivableRecord {
public:
    std::shared_ptr<PickyRecord> inner;
    double value = 0;
    QStringList failedKeys;
    QStringList innerFailures;
    bool ok = false;

    QString archiveClassName() const override { return "HolderRecord"; }
    void encode(KeyedArchiver& a) const override {
        // Ignores `inner` and writes a new picky record. The temporary `shared_ptr` lives until
        // the end of this statement, so the raw pointer stays valid during the call.
        a.encodeRecord(std::make_shared<PickyRecord>().get(), "inner");
        a.encodeDouble(2.5, "value");
    }
    void decode(const KeyedUnarchiver& u) override {
        inner = u.decodeRecordForKey<PickyRecord>("inner");
        value = u.decodeDoubleForKey("value");
        // These three lines have to follow the reads above, because reading is what records
        // failures. Copying them into members lets a test look at them after `decode` has
        // returned.
        failedKeys = u.failedKeys();
        innerFailures = u.failures("inner");
        ok = u.ok();
    }
};

// A record reading a real, an integer and a 3D point, keeping what its reads could not take.
class ProbeRecord : public ArchivableRecord {
public:
    double real = 0;
    qint64 whole = 0;
    Point3D point;
    QStringList failedKeys;
    QStringList failures;

    QString archiveClassName() const override { return "ProbeRecord"; }
    void encode(KeyedArchiver& a) const override {
        // Writes constants and not the members, so undamaged fields are known to read as 1.5, 4
        // and (1, 2, 3).
        a.encodeDouble(1.5, "real");
        a.encodeInt64(4, "whole");
        a.encodePoint3D(Point3D(1, 2, 3), "point");
    }
    void decode(const KeyedUnarchiver& u) override {
        real = u.decodeDoubleForKey("real");
        whole = u.decodeInt64ForKey("whole");
        point = u.decodePoint3DForKey("point");
        failedKeys = u.failedKeys();
        // Flattens the messages of all failed keys into one list. With a single damaged field, the
        // front entry belongs to that field.
        for (const QString& key : failedKeys) failures += u.failures(key);
    }
};

// A record that contains itself (a programming error the archiver must survive).
class LoopRecord : public ArchivableRecord {
public:
    QString archiveClassName() const override { return "LoopRecord"; }
    void encode(KeyedArchiver& a) const override { a.encodeRecord(this, "next"); }
    void decode(const KeyedUnarchiver&) override {}
};

class KeyedArchiveTest : public testing::Test {
protected:
    // Runs once before the first test of this fixture. Reading a nested record needs its class
    // name registered, and each name must equal what `archiveClassName` returns. `LoopRecord` is
    // left out because no test reads one back.
    static void SetUpTestSuite() {
        platform::registerRecordClass<TestSleeve>("TestSleeve");
        platform::registerRecordClass<TestSection>("TestSection");
        platform::registerRecordClass<PickyRecord>("PickyRecord");
        platform::registerRecordClass<HolderRecord>("HolderRecord");
        platform::registerRecordClass<ProbeRecord>("ProbeRecord");
    }
    // Other tests depend on these values. `BadArchivesFailCleanly` searches the written text for
    // "0.25" and "TestSleeve", so changing the position or dropping the sleeve would leave its
    // damaged copies undamaged. 1.05f has no exact binary form, which makes it a good check of
    // float text.
    static std::shared_ptr<TestSection> makeSection() {
        auto section = std::make_shared<TestSection>();
        section->position = 0.25f;
        section->implantId = 12;
        section->implantName = "Bone Level 4.1";
        section->sleeve = std::make_shared<TestSleeve>();
        section->sleeve->innerRadius = 2.5;
        section->sleeve->fitFactor = 1.05f;
        section->sleeve->locked = true;
        section->relativePoints = {platform::boxed(Point2D(-1.5, 3.25)), platform::boxed(Point2D(2.0, -7.0))};
        return section;
    }
    // An archive whose top level is written by `fill`, opened again.
    template <class Fill>
    static KeyedUnarchiver roundTrip(Fill fill) {
        KeyedArchiver archiver;
        fill(archiver);
        // These are EXPECT checks because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(archiver.ok());
        auto unarchiver = KeyedUnarchiver::open(archiver.encodedData());
        EXPECT_TRUE(unarchiver.has_value());
        return *unarchiver;
    }
    QString path(const QString& name) const { return mxtest::databaseDir() + "/" + name; }
};

using mxtest::readFile;

}  // namespace

TEST_F(KeyedArchiveTest, EveryKindReadsBackAsTheSameType) {
    // The byte array is given its length of 3 because its first byte is zero and would otherwise
    // end it. 0.1f and 0.1 sit side by side to show that float and double stay distinct types.
    const QVariantMap root{
        {"bool", true},
        {"int32", -12},
        {"int64", qlonglong(1) << 62},
        {"float", 0.1f},
        {"double", 0.1},
        {"string", QStringLiteral("Maxillon Implant Guide \u00e9")},
        {"empty", QStringLiteral("")},
        {"data", QByteArray("\x00\xffZ", 3)},
        {"array", QVariantList{1, "two", QVariantList{3.5}}},
        {"dict", QVariantMap{{"0.250000", 1.25f}}},
        {"point", platform::boxed(Point2D(1.5, -2))},
        {"point3", platform::boxed(Point3D(1.5, -2, 30))},
        {"none", QVariant()},
    };
    const QVariant back = KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(root));
    ASSERT_EQ(back.userType(), int(QMetaType::QVariantMap));
    const QVariantMap map = back.toMap();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // The type is compared separately because `QVariant` equality can convert between numeric
        // types, so an int read back as a double could still pass the comparison below.
        EXPECT_EQ(map.value(it.key()).userType(), it.value().userType());
        EXPECT_TRUE(map.value(it.key()) == it.value());
    }
    // `QString` treats a null and an empty string as equal, so the loop above cannot notice an
    // empty string turning null.
    EXPECT_FALSE(map.value("empty").toString().isNull());
    // `value()` returns an invalid variant for a missing key too. Only `contains` tells a stored
    // empty value from one that was dropped.
    EXPECT_TRUE(map.contains("none"));
}

TEST_F(KeyedArchiveTest, DoublesRoundTripExactlyAndTheFileStaysJson) {
    // Covers values that are easily lost as text: fractions without an exact binary form, negative
    // zero, a subnormal (1e-310), the limits of the type, and infinities and NaN, for which JSON
    // has no number form.
    const double values[] = {0.1,
                             1.0 / 3.0,
                             -0.0,
                             3.141592653589793,
                             1e-310,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    KeyedArchiver archiver;
    for (size_t i = 0; i < std::size(values); ++i) archiver.encodeDouble(values[i], QString::number(i));
    archiver.encodeFloat(std::numeric_limits<float>::quiet_NaN(), "floatNaN");
    archiver.encodeFloat(1.05f, "float");
    archiver.encodeInt64(std::numeric_limits<qint64>::min(), "int64min");

    QJsonParseError error;
    // Parses the bytes with Qt's own JSON reader, independently of `KeyedUnarchiver`, to prove
    // that the special values above did not break the format.
    QJsonDocument::fromJson(archiver.encodedData(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);

    auto u = KeyedUnarchiver::open(archiver.encodedData());
    ASSERT_TRUE(u);
    for (size_t i = 0; i < std::size(values); ++i) {
        const double back = u->decodeDoubleForKey(QString::number(i));
        // NaN is unequal to itself, so it needs its own check and cannot go through EXPECT_EQ.
        if (std::isnan(values[i])) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, values[i]) << i;
            // 0.0 and -0.0 compare equal, so only the sign bit shows that negative zero kept its
            // sign.
            EXPECT_EQ(std::signbit(back), std::signbit(values[i])) << i;
        }
    }
    EXPECT_TRUE(std::isnan(u->decodeFloatForKey("floatNaN")));
    EXPECT_EQ(u->decodeFloatForKey("float"), 1.05f);
    // Read as a float the value is 1.05f again; read as a double it is the nearest float made
    // wider, not 1.05.
    EXPECT_EQ(u->decodeDoubleForKey("float"), 1.0499999523162842);  // the float widened
    EXPECT_EQ(u->decodeInt64ForKey("int64min"), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(u->ok());
}

TEST_F(KeyedArchiveTest, MissingKeysReadAsZeroWithoutComplaint) {
    platform::LogCapture capture;
    auto u = roundTrip([](KeyedArchiver&) {});
    // A key that was never written is a normal case, as when a field is absent from an archive.
    // Code that must tell it from a stored zero has to ask `containsValueForKey`.
    EXPECT_FALSE(u.containsValueForKey("x"));
    EXPECT_FALSE(u.decodeBoolForKey("x"));
    EXPECT_EQ(u.decodeInt32ForKey("x"), 0);
    EXPECT_EQ(u.decodeDoubleForKey("x"), 0.0);
    // A missing string is null, while a stored empty string reads back as non-null, so the two can
    // be told apart.
    EXPECT_TRUE(u.decodeStringForKey("x").isNull());
    EXPECT_EQ(u.decodePoint3DForKey("x"), Point3D());
    EXPECT_TRUE(u.decodeArrayForKey("x").isEmpty());
    EXPECT_EQ(u.decodeRecordForKey<TestSleeve>("x"), nullptr);
    EXPECT_EQ(capture.errorCount(), 0u);
    EXPECT_TRUE(u.ok());
}

TEST_F(KeyedArchiveTest, NumbersConvertAndOtherKindsReadAsZeroWithAnErrorLine) {
    // One value of each awkward kind. 1 << 40 is 1099511627776, far above the 32-bit limit of
    // 2147483647, so it reads as a 64-bit integer but not as a 32-bit one.
    auto u = roundTrip([](KeyedArchiver& a) {
        a.encodeInt32(7, "int");
        a.encodeDouble(-2.7, "real");
        a.encodeBool(true, "flag");
        a.encodeInt64(qint64(1) << 40, "big");
        a.encodeDouble(std::nan(""), "nan");
        a.encodeString("4.5", "text");
        a.encodeRecord(makeSection()->sleeve.get(), "sleeve");
    });
    {
        platform::LogCapture capture;
        EXPECT_EQ(u.decodeDoubleForKey("int"), 7.0);
        // The fraction is cut off towards zero: -2.7 gives -2, where rounding would give -3.
        EXPECT_EQ(u.decodeInt32ForKey("real"), -2);
        EXPECT_EQ(u.decodeFloatForKey("flag"), 1.0f);
        EXPECT_EQ(u.decodeInt32ForKey("flag"), 1);
        // Any non-zero number counts as true, including a negative fraction such as -2.7.
        EXPECT_TRUE(u.decodeBoolForKey("real"));
        EXPECT_EQ(u.decodeInt64ForKey("big"), qint64(1) << 40);
        EXPECT_EQ(capture.errorCount(), 0u);
    }
    struct Case {
        const char* what;
        // The read is wrapped in a function so that it runs inside the loop, under a log capture
        // of its own. Reading while the table is built would log before any capture exists.
        std::function<bool()> readsZero;
    };
    const Case cases[] = {
        {"int32 out of range", [&] { return u.decodeInt32ForKey("big") == 0; }},
        {"NaN as integer", [&] { return u.decodeInt64ForKey("nan") == 0; }},
        {"string as double", [&] { return u.decodeDoubleForKey("text") == 0.0; }},
        {"string as bool", [&] { return !u.decodeBoolForKey("text"); }},
        {"number as string", [&] { return u.decodeStringForKey("int").isNull(); }},
        {"record as array", [&] { return u.decodeArrayForKey("sleeve").isEmpty(); }},
        {"record as point", [&] { return u.decodePoint2DForKey("sleeve") == Point2D(); }},
        {"record of another class", [&] { return u.decodeRecordForKey<TestSection>("sleeve") == nullptr; }},
        {"number as record", [&] { return u.decodeRecordForKey<TestSleeve>("int") == nullptr; }},
    };
    for (const Case& c : cases) {
        platform::LogCapture capture;
        EXPECT_TRUE(c.readsZero()) << c.what;
        // Exactly one line for each bad read: none would hide the problem, and two would mean it
        // was reported twice.
        EXPECT_EQ(capture.errorCount(), 1u) << c.what;
    }
    EXPECT_TRUE(u.ok());  // wrong types do not spoil the rest of the archive
    // This good read has to come before the check of `failedKeys`. "int" failed twice above, as a
    // string and as a record, and reading it correctly takes it off the list.
    EXPECT_EQ(u.decodeInt32ForKey("int"), 7);
    // The record reading them is told which values it did not get as stored ("int", read again as
    // stored above, no longer).
    EXPECT_EQ(u.failedKeys(), (QStringList{"big", "nan", "text", "sleeve"}));
    EXPECT_EQ(u.failures("big"), QStringList{"does not fit a 32-bit integer"});
    // Losing the fraction in the conversion from -2.7 to -2 does not count as a failure.
    EXPECT_TRUE(u.failures("real").isEmpty());
}

// A number whose text lies beyond the range of its tag's type (a damaged file, never written) is no
// malformed archive: the record reading it is told (a real reads NaN, an integer 0) and every other
// value reads as stored. Numbers at the edge of their type read as stored, untold.
TEST_F(KeyedArchiveTest, ANumberBeyondItsTypeIsToldToItsRecordAndTheRestReads) {
    // "probe" will be damaged, "other" is an untouched record of the same class, and "plain" sits
    // outside any record. Together they show how far the damage reaches.
    const QByteArray good = KeyedArchiver::archivedData(
        QVariantMap{{"probe", platform::recordVariant(std::make_shared<ProbeRecord>())},
                    {"other", platform::recordVariant(std::make_shared<ProbeRecord>())},
                    {"plain", 0.5}});
    // Returns a copy of the good archive with one field of "probe" replaced. Qt's JSON objects are
    // values, so each level taken out is a copy and has to be put back from the innermost
    // outwards. Skipping one of those assignments would leave the archive unchanged.
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject doc = QJsonDocument::fromJson(good).object();
        QJsonObject top = doc["top"].toObject();
        QJsonObject root = top["root"].toObject();
        QJsonObject dict = root["dict"].toObject();
        QJsonObject probe = dict["probe"].toObject();
        QJsonObject fields = probe["fields"].toObject();
        fields[key] = value;
        probe["fields"] = fields;
        dict["probe"] = probe;
        root["dict"] = dict;
        top["root"] = root;
        doc["top"] = top;
        return QJsonDocument(doc).toJson();
    };
    // Numbers are stored as text under a tag naming their type, for example {"float": "1e300"}.
    // That is why a text can exceed its own type without breaking the JSON.
    const auto tagged = [](const char* tag, const char* text) { return QJsonObject{{tag, text}}; };
    // Only `y` varies. The fixed neighbours 1 and 3 let the test check that a bad coordinate
    // leaves another one intact.
    const auto point = [](const char* y) { return QJsonObject{{"[3d]", QJsonArray{"1", y, "3"}}}; };
    struct Row {
        const char* key;
        QJsonValue value;
        bool told;
    };
    // Values too large and values too small both count as out of range: 3.5e38 exceeds the largest
    // float, about 3.403e38, and 1e-300 is non-zero but would become zero as a float. 1e-45 still
    // passes because it rounds to the smallest subnormal float. The integer rows lie one step past
    // the limit, or exactly on it.
    const Row rows[] = {
        {"real", tagged("float", "1e300"), true},     {"real", tagged("float", "-1e300"), true},
        {"real", tagged("float", "1e-300"), true},    {"real", tagged("float", "3.5e38"), true},
        {"real", tagged("double", "1e400"), true},    {"real", tagged("double", "-1e-400"), true},
        {"whole", tagged("int32", "2147483648"), true}, {"whole", tagged("int32", "-2147483649"), true},
        {"whole", tagged("int64", "9223372036854775808"), true}, {"whole", tagged("int64", "-9223372036854775809"), true},
        {"point", point("1e400"), true},             {"point", point("-1e-400"), true},
        // At the edge of the type: as stored.
        {"real", tagged("float", "3.4e38"), false},   {"real", tagged("float", "1e-45"), false},
        {"real", tagged("double", "1e-320"), false},  {"real", tagged("float", "nan"), false},
        {"whole", tagged("int32", "-2147483648"), false}, {"whole", tagged("int32", "2147483647"), false},
        {"whole", tagged("int64", "9223372036854775807"), false},
        {"point", point("1e308"), false},
    };
    for (const Row& row : rows) {
        // The value is wrapped in an array because `QJsonDocument` prints only arrays and objects.
        SCOPED_TRACE(QJsonDocument(QJsonArray{row.value}).toJson(QJsonDocument::Compact).toStdString());
        platform::LogCapture capture;
        QString error;
        const QVariantMap back = KeyedUnarchiver::unarchiveObject(with(row.key, row.value), &error).toMap();
        // The read as a whole succeeds with no error text, even for the damaged rows; the damage
        // shows only in the record and the log.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const auto probe = platform::recordCast<ProbeRecord>(back.value("probe"));
        ASSERT_NE(probe, nullptr);
        if (row.told) {
            EXPECT_EQ(probe->failedKeys, QStringList{row.key});
            ASSERT_FALSE(probe->failures.isEmpty());
            EXPECT_TRUE(probe->failures.front().contains("beyond the range")) << probe->failures.front().toStdString();
            EXPECT_GE(capture.errorCount(), 1u);
            if (QLatin1String(row.key) == QLatin1String("real")) EXPECT_TRUE(std::isnan(probe->real));
            if (QLatin1String(row.key) == QLatin1String("whole")) EXPECT_EQ(probe->whole, 0);
            if (QLatin1String(row.key) == QLatin1String("point")) {
                EXPECT_TRUE(std::isnan(probe->point.y));
                // Only the coordinate that was out of range becomes NaN; `z` still reads 3.
                EXPECT_EQ(probe->point.z, 3.0);
            }
        } else {
            EXPECT_TRUE(probe->failedKeys.isEmpty()) << probe->failedKeys.join(' ').toStdString();
            EXPECT_EQ(capture.errorCount(), 0u);
            if (QLatin1String(row.key) == QLatin1String("whole")) {
                // Takes the expected number from the row itself: for {"int32": "-2147483648"} the
                // first value's text is parsed, so the table needs no extra column.
                EXPECT_EQ(probe->whole, row.value.toObject().begin().value().toString().toLongLong());
            }
        }
        // The record's other values and the rest of the archive read as stored.
        if (QLatin1String(row.key) != QLatin1String("real")) EXPECT_EQ(probe->real, 1.5);
        if (QLatin1String(row.key) != QLatin1String("whole")) EXPECT_EQ(probe->whole, 4);
        // The neighbouring record has the same keys. Its empty `failedKeys` shows that failures
        // are kept per record and not per key name across the archive.
        const auto other = platform::recordCast<ProbeRecord>(back.value("other"));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->real, 1.5);
        EXPECT_EQ(other->point, Point3D(1, 2, 3));
        EXPECT_TRUE(other->failedKeys.isEmpty());
        EXPECT_EQ(back.value("plain").toDouble(), 0.5);
    }
    // Outside any record (a value of the root dictionary): NaN, the archive reads on.
    platform::LogCapture capture;
    QByteArray loose = good;
    // `replace` changes every match, but the quoted text "0.5" occurs only in "plain", since the
    // probes hold 1.5, 4 and a point of whole numbers.
    loose.replace("\"0.5\"", "\"1e999\"");
    QString error;
    const QVariantMap back = KeyedUnarchiver::unarchiveObject(loose, &error).toMap();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(std::isnan(back.value("plain").toDouble()));
    EXPECT_NE(platform::recordCast<ProbeRecord>(back.value("probe")), nullptr);
    // With no record to tell, the log line is the only report of the damage, as the error string
    // stays empty.
    EXPECT_EQ(capture.errorCount(), 1u);
    // Read alone, with no record to tell, the value fails its read.
    EXPECT_FALSE(platform::valueFromArchive(QJsonObject{{"float", "1e300"}}, &error).isValid());
    EXPECT_TRUE(error.contains("beyond the range")) << error.toStdString();
    // The counterpart just inside the range: 3.4e38 fits a float, so the same call now succeeds.
    EXPECT_TRUE(platform::valueFromArchive(QJsonObject{{"float", "3.4e38"}}, &error).isValid());
}

TEST_F(KeyedArchiveTest, NestedRecordsAndCollectionsOfRecordsRoundTrip) {
    auto first = makeSection();
    auto second = makeSection();
    second->position = 0.5f;
    // Only the second section loses its sleeve, so one archive covers both a present and an absent
    // nested record.
    second->sleeve = nullptr;
    // `first` appears twice, in the nested dictionary and in the list, and its sleeve is also
    // listed alone. Sharing an object like this is not a cycle and has to be accepted.
    const QVariantMap plan{
        {"MXTransverseViewDataDicKey", QVariantMap{{"0.250000", platform::recordVariant(first)},
                                                   {"0.500000", platform::recordVariant(second)}}},
        {"records", QVariantList{platform::recordVariant(first), platform::recordVariant(first->sleeve)}},
        {"MXSessionIdKey", 123456},
    };
    const QString file = path("DENTAL-OBJECTS-1.2.3");
    ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(plan, file));
    const QVariantMap back = KeyedUnarchiver::unarchiveObjectFromFile(file).toMap();

    const QVariantMap sections = back.value("MXTransverseViewDataDicKey").toMap();
    auto a = platform::recordCast<TestSection>(sections.value("0.250000"));
    auto b = platform::recordCast<TestSection>(sections.value("0.500000"));
    // Stops here if either cast gave null, because the lines below dereference both pointers.
    ASSERT_TRUE(a && b);
    // The record read back has to be a new object. If it were `first` itself, the comparisons
    // below would prove nothing.
    EXPECT_NE(a, first);
    EXPECT_EQ(a->position, 0.25f);
    EXPECT_EQ(a->implantId, 12);
    EXPECT_EQ(a->implantName, "Bone Level 4.1");
    ASSERT_TRUE(a->sleeve);
    EXPECT_EQ(a->sleeve->innerRadius, 2.5);
    EXPECT_EQ(a->sleeve->fitFactor, 1.05f);
    EXPECT_TRUE(a->sleeve->locked);
    ASSERT_EQ(a->relativePoints.size(), 2);
    EXPECT_EQ(a->relativePoints[1].value<Point2D>(), Point2D(2.0, -7.0));
    EXPECT_EQ(b->position, 0.5f);
    EXPECT_EQ(b->sleeve, nullptr);

    const QVariantList records = back.value("records").toList();
    ASSERT_EQ(records.size(), 2);
    // The list mixes two classes, and each entry has to come back as its own class.
    EXPECT_TRUE(platform::recordCast<TestSection>(records[0]));
    EXPECT_TRUE(platform::recordCast<TestSleeve>(records[1]));
    EXPECT_EQ(back.value("MXSessionIdKey").toInt(), 123456);
}

// Each level of nesting counts once against the limit: lists and dictionaries 150 deep are written
// and read back whole.
TEST_F(KeyedArchiveTest, DeepNestingWithinTheLimitRoundTrips) {
    for (const bool dictionaries : {false, true}) {
        QVariant nested = 7;
        // Wraps the number 7 in 150 containers, one per pass, first with lists and then with
        // dictionaries.
        for (int i = 0; i < 150; ++i) nested = dictionaries ? QVariant(QVariantMap{{"x", nested}}) : QVariant(QVariantList{nested});
        const QByteArray data = KeyedArchiver::archivedData(nested);
        // Empty data would mean that the archiver refused the nesting, so this separates a failed
        // write from a failed read.
        ASSERT_FALSE(data.isEmpty()) << dictionaries;
        QVariant back = KeyedUnarchiver::unarchiveObject(data);
        // Peels off the same 150 levels. If one were missing, `toMap()` or `toList()` would yield
        // an empty container and the result would be an invalid variant instead of 7.
        for (int i = 0; i < 150; ++i) back = dictionaries ? back.toMap().value("x") : back.toList().value(0);
        EXPECT_EQ(back, QVariant(7)) << dictionaries;
    }
}

TEST_F(KeyedArchiveTest, DeepCopiesAreIndependentOfTheirSource) {
    auto source = makeSection();
    std::shared_ptr<TestSection> copy = platform::copyRecordAs(*source);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->sleeve);
    // A plain C++ copy would share the sleeve through its `shared_ptr`, and a change to the copy
    // would then show in the source.
    EXPECT_NE(copy->sleeve, source->sleeve);
    EXPECT_EQ(copy->sleeve->fitFactor, 1.05f);

    // Changes a nested record, a list entry and a string in the copy; the source must keep 2.5,
    // (-1.5, 3.25) and its name.
    copy->sleeve->innerRadius = 9;
    copy->relativePoints[0] = platform::boxed(Point2D(0, 0));
    copy->implantName = "other";
    EXPECT_EQ(source->sleeve->innerRadius, 2.5);
    EXPECT_EQ(source->relativePoints[0].value<Point2D>(), Point2D(-1.5, 3.25));
    EXPECT_EQ(source->implantName, "Bone Level 4.1");
}

TEST_F(KeyedArchiveTest, BadArchivesFailCleanly) {
    const QByteArray good = KeyedArchiver::archivedData(QVariantList{platform::recordVariant(makeSection())});
    ASSERT_FALSE(good.isEmpty());

    QByteArray unknownClass = good;
    // The search text includes the quotes so that it matches a whole string and not part of a
    // longer one. If it did not occur, `replace` would do nothing and the case would wrongly read
    // as a good archive.
    unknownClass.replace("\"TestSleeve\"", "\"RemovedSleeveClass\"");
    QByteArray badTag = good;
    badTag.replace("\"float\"", "\"flaot\"");
    QByteArray badNumber = good;
    // "0.25" is the position set by `makeSection`. "0.2x" starts like a number, so a parser that
    // stops at the first bad character would accept it as 0.2.
    badNumber.replace("\"0.25\"", "\"0.2x\"");

    // The cases go from bytes that are not JSON, through valid JSON without the expected header or
    // with too high a version, to archives whose only fault lies deep inside.
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"cut at the last byte", good.left(good.size() - 2)},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"foreign JSON", QByteArray(R"({"root": {"int32": "3"}})")},
        {"newer version", QByteArray(R"({"archive": "Maxillon keyed archive", "version": 99, "top": {}})")},
        {"unknown nested record class", unknownClass},
        {"unknown tag", badTag},
        {"malformed number", badNumber},
    };
    for (const auto& c : cases) {
        platform::LogCapture capture;
        QString error;
        // An unusable archive yields an invalid variant, never a partly read one, together with an
        // error text and at least one log line.
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(c.data, &error).isValid()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_GE(capture.errorCount(), 1u) << c.what;
    }
    QString error;
    // A missing file is reported in the same way as unreadable contents, so a caller needs only
    // one check.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectFromFile(path("missing"), &error).isValid());
    EXPECT_FALSE(error.isEmpty());
}

// A record that refuses what it reads is left out where it stands (a dictionary's value, a list's
// entry, a record's field), the record holding it is told why, and everything else reads. Read
// alone (the root of the read, a copy) it is the whole read and fails it.
TEST_F(KeyedArchiveTest, ARecordThatRefusesItsContentsIsLeftOutAlone) {
    platform::LogCapture capture;
    const auto picky = platform::recordVariant(std::make_shared<PickyRecord>());
    // The same refusing record is placed as a dictionary value, a list entry and, through
    // `HolderRecord`, a record's field, with good values next to each.
    const QByteArray data = KeyedArchiver::archivedData(
        QVariantMap{{"picky", picky},
                    {"list", QVariantList{platform::recordVariant(makeSection()), picky, 7}},
                    {"holder", platform::recordVariant(std::make_shared<HolderRecord>())},
                    {"count", 3}});
    QString error;
    const QVariant back = KeyedUnarchiver::unarchiveObject(data, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const QVariantMap map = back.toMap();
    // The key survives with an invalid value, so a caller has to test the value and not just
    // whether the key exists.
    EXPECT_TRUE(map.contains("picky"));
    EXPECT_FALSE(map.value("picky").isValid());
    const QVariantList list = map.value("list").toList();
    // The refused entry keeps its place as an invalid variant. Dropping it would shift the 7 from
    // index 2 to 1 and break code that goes by position.
    ASSERT_EQ(list.size(), 3);
    EXPECT_NE(platform::recordCast<TestSection>(list[0]), nullptr);
    EXPECT_FALSE(list[1].isValid());
    EXPECT_EQ(list[2], QVariant(7));
    EXPECT_EQ(map.value("count"), QVariant(3));
    const auto holder = platform::recordCast<HolderRecord>(map.value("holder"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->inner, nullptr);
    EXPECT_EQ(holder->value, 2.5);
    // `ok()` stays true because losing a nested record does not fail its holder; the holder has to
    // look at `failedKeys` to learn of it.
    EXPECT_TRUE(holder->ok);
    EXPECT_EQ(holder->failedKeys, QStringList{"inner"});
    EXPECT_EQ(holder->innerFailures, QStringList{"negative count"});
    // At least one line for each of the three places where the picky record was refused.
    EXPECT_GE(capture.errorCount(), 3u);

    // Read alone.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(picky), &error).isValid());
    EXPECT_TRUE(error.contains("negative count")) << error.toStdString();
    EXPECT_FALSE(platform::valueFromArchive(platform::archiveValue(picky), &error).isValid());
    EXPECT_TRUE(error.contains("negative count")) << error.toStdString();
    // `PickyRecord` refuses only in `decode`, so a null copy shows that copying reads the contents
    // back instead of duplicating members.
    EXPECT_EQ(platform::copyRecord(PickyRecord()), nullptr);
}

TEST_F(KeyedArchiveTest, UnarchivableValuesAndCyclesAreRefusedWithoutWriting) {
    platform::LogCapture capture;
    int actor = 0;
    // A raw pointer has no meaning outside this process. One such entry makes the whole result
    // empty; the list is not written without it.
    EXPECT_TRUE(KeyedArchiver::archivedData(QVariantList{platform::boxedPointer(&actor)}).isEmpty());
    LoopRecord loop;
    KeyedArchiver archiver;
    archiver.encodeRecord(&loop, "loop");
    // The record refers to itself, so encoding has to notice the cycle and stop. The failure stays
    // with the archiver, and the later `writeToFile` refuses to create a file.
    EXPECT_FALSE(archiver.ok());
    EXPECT_FALSE(archiver.writeToFile(path("loop")));
    EXPECT_FALSE(QFile::exists(path("loop")));
    EXPECT_EQ(platform::copyRecord(loop), nullptr);
}

TEST_F(KeyedArchiveTest, FailedWritesLeaveTheOldFile) {
    const QString file = path("DENTAL-CPT-1.2.3");
    ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(2, file));
    // Keeps the exact bytes, so the checks below notice any change and not just a file that no
    // longer opens.
    const QByteArray before = readFile(file);

    // An archive that could not be encoded completely is not written.
    int actor = 0;
    EXPECT_FALSE(KeyedArchiver::archiveRootObjectToFile(platform::boxedPointer(&actor), file));
    EXPECT_EQ(readFile(file), before);

    // Writes stopped by the file size limit: a big archive fails while it is written, a small one
    // only when its buffer is flushed at the end. Both leave the old file.
    QVariantList big;
    // Five thousand numbers take far more space than the 512 spare bytes allowed below, so the
    // limit is hit during writing.
    for (int i = 0; i < 5000; ++i) big << QVariant(double(i) / 7.0);
    // A limit of 0 allows no byte at all, so even the tiny archive fails. The other limit leaves
    // room for 512 bytes more than the existing file.
    const struct {
        const char* what;
        QVariant root;
        rlim_t limit;
    } cases[] = {{"big", big, rlim_t(before.size() + 512)}, {"small", 1, 0}};
    for (const auto& c : cases) {
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write call returns an error instead, and that is the path under
        // test.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        // Only the soft limit is lowered. An ordinary process may raise it again up to the hard
        // limit, but could not undo a lowered hard limit.
        limited.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString error;
        bool written = true;
        size_t errors = 0;
        {
            // Results are only collected here and checked further down. The limit applies to the
            // whole process, so test output written to a file could fail as well while it is in
            // force.
            platform::LogCapture capture;
            written = KeyedArchiver::archiveRootObjectToFile(c.root, file, &error);
            errors = capture.errorCount();
        }
        // Both settings are restored before any check runs, so that a failing check cannot leave
        // the limit in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(errors, 1u) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(readFile(file), before) << c.what;
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectFromFile(file).toInt(), 2) << c.what;
    }
    // A temporary or half-written file left by a failed attempt would appear as a second name in
    // this list.
    EXPECT_EQ(QDir(mxtest::databaseDir()).entryList(QDir::Files), QStringList{"DENTAL-CPT-1.2.3"});
}

// A root dictionary written with its keys in a chosen order reads back as the same dictionary;
// the file keeps that order, with keys that need escaping, and refuses values it cannot hold.
TEST(KeyedArchiveOrderedDictionary, KeepsTheOrderAndReadsBack) {
    // A vector of pairs is used because `QVariantMap` sorts its keys. The order zeta, alpha, mid
    // is deliberately not alphabetical, so sorted output would be noticed.
    const std::vector<std::pair<QString, QVariant>> entries = {
        {QStringLiteral("zeta"), QVariant(qint32(1))},
        {QStringLiteral("alpha \"quoted\""), QVariant(QStringLiteral("text"))},
        {QStringLiteral("mid"), QVariantMap{{QStringLiteral("inner"), QVariant(2.5)}}},
    };
    QString error;
    const QByteArray data = platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries, &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    const int zeta = data.indexOf("\"zeta\"");
    // The C++ escapes stand for alpha \"quoted\" with its backslashes, which is how JSON writes
    // quotes inside a key.
    const int alpha = data.indexOf("\"alpha \\\"quoted\\\"\"");
    const int mid = data.indexOf("\"mid\"");
    // `indexOf` gives -1 for a missing key. Requiring `zeta` to be at least 0 and the rest to
    // increase also proves that all three were found.
    EXPECT_TRUE(zeta >= 0 && zeta < alpha && alpha < mid) << data.constData();
    // The map read back is sorted by key, so the written order can be checked only in the bytes
    // above, not here.
    const QVariantMap back = platform::KeyedUnarchiver::unarchiveObject(data).toMap();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.value(QStringLiteral("zeta")), QVariant(qint32(1)));
    EXPECT_EQ(back.value(QStringLiteral("alpha \"quoted\"")).toString(), QStringLiteral("text"));
    EXPECT_EQ(back.value(QStringLiteral("mid")).toMap().value(QStringLiteral("inner")), QVariant(2.5));
    // A value of a type the archive cannot hold fails the whole document.
    const QByteArray refused = platform::KeyedArchiver::archivedDataWithOrderedDictionary(
        {{QStringLiteral("bad"), QVariant(QSize(1, 2))}}, &error);
    // The result is empty and not a document lacking the bad entry, so a caller can test for
    // emptiness before writing anything.
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
