// Preference defaults: the table registered at load, the typed preferences that store their
// default on first read, and the implant options pushed into the current-implant state at start.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "host/records/ROI.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "platform/Log.h"
#include "plugin/implant/MXImplant.h"
#include "tests/support/TestSupport.h"

using mx::MXImplant;
using mx::MXPreferences;
using mx::MXUserDefaults;

namespace {

using mxtest::store;

// Two layers of the store matter throughout: the persistent values, which go to the file, and the
// registered defaults, which answer a lookup when nothing is stored. Each test starts with the
// first empty and the second filled, so whatever appears among the persistent values was put there
// by the test or by the accessors it called.
class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        // The harness gives each test a fresh config folder, hence an empty persistent layer.
        ASSERT_TRUE(store().persistentValues().isEmpty());
        // Registers what the plug-in registers at load. A fatal failure of the assertion above
        // ends SetUp and skips the test body, so no test runs on leftovers of another.
        MXPreferences::setMPRUsersDefaults();
    }
};

// ---- Registered defaults -------------------------------------------------------------------

struct RegisteredCase {
    const char* key;
    // The QMetaType id that userType() must give, so a default registered as an integer where a
    // Bool is expected fails even if it converts to the same value.
    int type;
    QVariant value;
};

TEST_F(PreferencesTest, RegistersEveryDefaultWithItsTypeAndValue) {
    const RegisteredCase cases[] = {
        {"MPRImplantIdKey", QMetaType::LongLong, QVariant::fromValue<qlonglong>(0)},
        {"MPRClippingRangeThicknessMode", QMetaType::QByteArray, QVariant()},  // checked below
        {"MPRNewFeatureImplantToolbarItem", QMetaType::QString, QVariant(QStringLiteral("0"))},
        {"MPRFirstPluginSession", QMetaType::Bool, QVariant(true)},
        {"MPRImplantInfoPanelAutoDisplayOn", QMetaType::Bool, QVariant(true)},
        {"MPROsiriXToolBarKey", QMetaType::QByteArray, QVariant()},  // checked below
    };
    const QVariantMap table = MXPreferences::registeredDefaults();
    // Equal sizes together with the lookup of each distinct key below prove that the table holds
    // exactly these keys: a default added to the table fails here until it gets a row.
    EXPECT_EQ(table.size(), static_cast<int>(std::size(cases)));
    for (const RegisteredCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Read through the store and not from the table, to show that SetUp's registration reached
        // the lookup that the rest of the program uses.
        const QVariant value = store().objectForKey(QString::fromLatin1(c.key));
        ASSERT_TRUE(value.isValid());
        EXPECT_EQ(value.userType(), c.type);
        // An invalid QVariant in a row means that only presence and type are compared here; both
        // such rows are keyed archives, whose content is checked after decoding.
        if (c.value.isValid()) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(table.value(QString::fromLatin1(c.key)), value);
    }
    // Typed reads see the registered values.
    // The clipping mode has one form, registered and written alike: a keyed archive of the integer.
    EXPECT_EQ(platform::KeyedUnarchiver::unarchiveObject(store().dataForKey("MPRClippingRangeThicknessMode")), QVariant(qint32(1)));
    EXPECT_EQ(store().stringForKey("MPRNewFeatureImplantToolbarItem"), "0");
    EXPECT_TRUE(store().boolForKey("MPRFirstPluginSession"));
    EXPECT_TRUE(store().boolForKey("MPRImplantInfoPanelAutoDisplayOn"));
}

// Compares the list itself first and then the archive decoded back, so a failure tells whether the
// identifiers or their encoding changed. Order counts in both comparisons.
TEST_F(PreferencesTest, ToolbarDefaultIsAKeyedArchiveOfTheHostDefaultItems) {
    const QStringList expected = {
        "tbWLWW",           "tbStraightenedCPRAngle", "tbCPRType",       "tbHighRes",
        "tbPathAssistant",  "testDelNode",            "tbViewsPosition", "tbThickSlab",
        "NSToolbarFlexibleSpaceItem", "Reset.pdf",    "Export.icns",     "curvedPath.icns",
        "BestRendering.pdf", "AxisShowHide",          "CPRAxisShowHide", "MousePositionShowHide",
        "syncZoomLevel",
    };
    EXPECT_EQ(MXPreferences::defaultToolbarPluginItemIdentifiers(), expected);

    const QByteArray data = store().dataForKey("MPROsiriXToolBarKey");
    ASSERT_FALSE(data.isEmpty());
    QString error;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObject(data, &error);
    ASSERT_TRUE(root.isValid()) << error.toStdString();
    QStringList decoded;
    for (const QVariant& item : root.toList()) {
        // The kind is asserted before toString(), which would also turn a number into text and
        // hide an element archived with the wrong type.
        ASSERT_EQ(item.userType(), QMetaType::QString);
        decoded << item.toString();
    }
    EXPECT_EQ(decoded, expected);
}

TEST_F(PreferencesTest, RegisteredDefaultsAreNotWrittenAndYieldToStoredValues) {
    MXPreferences::setMPRUsersDefaults();  // a second load registers again
    EXPECT_TRUE(store().persistentValues().isEmpty());
    // Nothing has been stored, so the file must not exist yet. Registration that wrote its table
    // would freeze today's defaults in the user's file and hide later changes to them.
    EXPECT_FALSE(QFile::exists(store().filePath()));

    store().setBool(false, "MPRFirstPluginSession");
    store().setString("7.0.0", "MPRNewFeatureImplantToolbarItem");
    // Registering again after the user's values are stored is what each later start does; the
    // stored false and "7.0.0" must still win over the registered true and "0".
    MXPreferences::setMPRUsersDefaults();
    EXPECT_FALSE(store().boolForKey("MPRFirstPluginSession"));
    EXPECT_EQ(store().stringForKey("MPRNewFeatureImplantToolbarItem"), "7.0.0");
    // Exactly the two keys set above: the remaining registered defaults have not leaked into the
    // persistent layer.
    EXPECT_EQ(store().persistentValues().size(), 2);

    // Removing the stored value shows the registered default again.
    store().removeObjectForKey("MPRFirstPluginSession");
    EXPECT_TRUE(store().boolForKey("MPRFirstPluginSession"));
}

// ---- Typed preferences ---------------------------------------------------------------------

struct AccessorCase {
    const char* key;
    // One signature for accessors returning bool and double; the QVariant keeps which of the two
    // it was, so the test can compare types as well as values.
    std::function<QVariant()> read;
    QVariant defaultValue;  // the kind decides how the stored value is compared
    QVariant otherValue;    // a stored value unlike the default
};

std::vector<AccessorCase> accessorCases() {
    // Each helper wraps a plain function pointer, captured by value, so the returned readers stay
    // valid after this function ends.
    auto b = [](bool (*f)()) { return [f] { return QVariant(f()); }; };
    auto d = [](double (*f)()) { return [f] { return QVariant(f()); }; };
    return {
        {"openSRViewAtPluginStartKey", b(&MXUserDefaults::openSRViewAtPluginStart), QVariant(false), QVariant(true)},
        {"askForClippingKey", b(&MXUserDefaults::askForClipping), QVariant(true), QVariant(false)},
        {"askForClosingSRViewKey", b(&MXUserDefaults::askForClosingSRView), QVariant(true), QVariant(false)},
        {"MXFix3DpointOffset", b(&MXUserDefaults::fix3DPointOffset), QVariant(false), QVariant(true)},
        {"implantAutoDiameterKey", b(&MXUserDefaults::implantAutoDiameter), QVariant(false), QVariant(true)},
        {"favoriteImplantDiameterKey", d(&MXUserDefaults::favoriteImplantDiameter), QVariant(4.0), QVariant(3.3)},
        {"drillSleeveNarrowInnerDiameterKey", d(&MXUserDefaults::drillSleeveNarrowInnerDiameter), QVariant(5.0),
         QVariant(4.1)},
        {"drillSleeveWideInnerDiameterKey", d(&MXUserDefaults::drillSleeveWideInnerDiameter), QVariant(5.4),
         QVariant(5.6)},
        {"drillSleeveSmallDrillLengthKey", d(&MXUserDefaults::drillSleeveSmallDrillLength), QVariant(19.0),
         QVariant(18.5)},
        {"drillSleeveMediumDrillLengthKey", d(&MXUserDefaults::drillSleeveMediumDrillLength), QVariant(22.0),
         QVariant(21.0)},
        {"drillSleeveLongDrillLengthKey", d(&MXUserDefaults::drillSleeveLongDrillLength), QVariant(25.0),
         QVariant(27.0)},
        {"MPRDrillSleeveInnerFitFactorKey", d(&MXUserDefaults::drillSleeveInnerFitFactor),
         QVariant(1.0499999523162842), QVariant(1.1)},
    };
}

// Picks the setter from the kind of the QVariant: Bool goes to setBOOL, anything else is converted
// to double. A row of another kind, such as an integer, would thus be stored as a double.
void storeValue(const QVariant& value, const QString& key) {
    if (value.userType() == QMetaType::Bool)
        MXUserDefaults::setBOOL(value.toBool(), key);
    else
        MXUserDefaults::setDouble(value.toDouble(), key);
}

TEST_F(PreferencesTest, AccessorsStoreTheirDefaultOnFirstReadAndReturnStoredValuesAfter) {
    for (const AccessorCase& c : accessorCases()) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // These keys must not be in the registered table. A registered value would already count
        // as present, and the first read would then store nothing, as with the implant id.
        ASSERT_FALSE(store().objectForKey(key).isValid());

        const QVariant first = c.read();
        EXPECT_EQ(first.userType(), c.defaultValue.userType());
        EXPECT_EQ(first, c.defaultValue);
        // Looks in the persistent values and not through objectForKey(), so the check proves that
        // the accessor wrote its default rather than just returned it.
        const QVariant stored = store().persistentValues().value(key);
        ASSERT_TRUE(stored.isValid()) << "default not written";
        // Compared apart from the value because QVariant equality may convert between numeric
        // kinds.
        EXPECT_EQ(stored.userType(), c.defaultValue.userType());
        EXPECT_EQ(stored, c.defaultValue);

        storeValue(c.otherValue, key);
        EXPECT_EQ(c.read(), c.otherValue);
        // Reading a stored key leaves it as it is.
        EXPECT_EQ(store().persistentValues().value(key), c.otherValue);
    }
    // Written defaults persist: a store opened on the same file sees them.
    platform::UserDefaults reopened(store().filePath());
    // The loop left each key at its otherValue, so the second store must give false and 27, not
    // the defaults true and 25.
    EXPECT_FALSE(reopened.boolForKey("askForClippingKey"));
    EXPECT_DOUBLE_EQ(reopened.doubleForKey("drillSleeveLongDrillLengthKey"), 27.0);
}

// The counterpart of the accessors that store their default: the registered 0 makes the key count
// as present, so the read returns it and the persistent layer stays untouched until a value is
// set.
TEST_F(PreferencesTest, ImplantIdIsRegisteredSoReadingItWritesNothing) {
    EXPECT_EQ(MXUserDefaults::implantId(), 0);
    EXPECT_FALSE(store().persistentValues().contains("MPRImplantIdKey"));

    MXUserDefaults::setInteger(16, "MPRImplantIdKey");
    EXPECT_EQ(MXUserDefaults::implantId(), 16);
    EXPECT_EQ(store().persistentValues().value("MPRImplantIdKey").toLongLong(), 16);
}

TEST_F(PreferencesTest, FitFactorDefaultIsTheWidenedSinglePrecisionValue) {
    const double value = MXUserDefaults::drillSleeveInnerFitFactor();
    EXPECT_EQ(value, 1.0499999523162842);
    // The default is the float 1.05f widened to double, which differs from the double 1.05 at
    // about the eighth decimal. Exact comparison is meant here: a literal changed to plain 1.05
    // would alter the value stored for users.
    EXPECT_NE(value, 1.05);
    EXPECT_EQ(store().doubleForKey("MPRDrillSleeveInnerFitFactorKey"), 1.0499999523162842);

    // A float written by another reader comes back as that float widened.
    store().setFloat(1.1f, "MPRDrillSleeveInnerFitFactorKey");
    EXPECT_EQ(MXUserDefaults::drillSleeveInnerFitFactor(), static_cast<double>(1.1f));
}

TEST_F(PreferencesTest, ResetsStoreTheirDefaultWhateverTheKeyHeld) {
    struct ResetCase {
        const char* key;
        void (*reset)();
        double (*read)();
        double defaultValue;
    };
    const ResetCase cases[] = {
        {"drillSleeveNarrowInnerDiameterKey", &MXUserDefaults::resetDrillSleeveNarrowInnerDiameter,
         &MXUserDefaults::drillSleeveNarrowInnerDiameter, 5.0},
        {"drillSleeveWideInnerDiameterKey", &MXUserDefaults::resetDrillSleeveWideInnerDiameter,
         &MXUserDefaults::drillSleeveWideInnerDiameter, 5.4},
        {"drillSleeveSmallDrillLengthKey", &MXUserDefaults::resetDrillSleeveSmallDrillLength,
         &MXUserDefaults::drillSleeveSmallDrillLength, 19.0},
        {"drillSleeveMediumDrillLengthKey", &MXUserDefaults::resetDrillSleeveMediumDrillLength,
         &MXUserDefaults::drillSleeveMediumDrillLength, 22.0},
        {"drillSleeveLongDrillLengthKey", &MXUserDefaults::resetDrillSleeveLongDrillLength,
         &MXUserDefaults::drillSleeveLongDrillLength, 25.0},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Text where a number belongs makes sure that the reset overwrites without looking at what
        // is there.
        store().setString("damaged", c.key);
        c.reset();
        // The store is examined before read() is called. The accessor itself replaces a value
        // outside its limits by the default, so reading first could hide a reset that did nothing.
        const QVariant stored = store().persistentValues().value(c.key);
        EXPECT_EQ(stored.userType(), QMetaType::Double);
        EXPECT_EQ(stored.toDouble(), c.defaultValue);
        EXPECT_EQ(c.read(), c.defaultValue);
    }
}

// The preferences that new records take hold what their editors offer: a stored value at a limit
// is taken; one past it, not a number or beyond any size is replaced in the store by the default
// and named, every replaced value of one moment in one alert, once.
TEST_F(PreferencesTest, SizesThatNewRecordsTakeAreHeldToTheirLimitsAndAReplacedOneIsNamedOnce) {
    using Limits = mx::MXUserDefaultsLimits;
    struct LimitCase {
        const char* key;
        double (*read)();
        // Both ends belong to the accepted range, as the first round below shows by storing each
        // of them.
        mx::MXNumberRange range;
        double defaultValue;
        const char* caption;
        QVariant bad;  // stored in the second round
        // How the alert prints the bad value after conversion to a number: the text "abc" is shown
        // as 0, and a NaN as "not a number".
        const char* badText;
    };
    const LimitCase cases[] = {
        {"favoriteImplantDiameterKey", &MXUserDefaults::favoriteImplantDiameter, Limits::favoriteImplantDiameter, 4.0,
         "Implant diameter (mm)", QVariant(QStringLiteral("abc")), "0"},
        {"drillSleeveNarrowInnerDiameterKey", &MXUserDefaults::drillSleeveNarrowInnerDiameter, Limits::drillSleeveInnerDiameter, 5.0,
         "Narrow sleeve inner diameter (mm)", QVariant(1e300), "1e+300"},
        {"drillSleeveWideInnerDiameterKey", &MXUserDefaults::drillSleeveWideInnerDiameter, Limits::drillSleeveInnerDiameter, 5.4,
         "Wide sleeve inner diameter (mm)", QVariant(-3.0), "-3"},
        {"drillSleeveSmallDrillLengthKey", &MXUserDefaults::drillSleeveSmallDrillLength, Limits::drillSleeveDrillLength, 19.0,
         "Small drill length (mm)", QVariant(std::numeric_limits<double>::quiet_NaN()), "not a number"},
        {"drillSleeveMediumDrillLengthKey", &MXUserDefaults::drillSleeveMediumDrillLength, Limits::drillSleeveDrillLength, 22.0,
         "Medium drill length (mm)", QVariant(40.0), "40"},
        {"drillSleeveLongDrillLengthKey", &MXUserDefaults::drillSleeveLongDrillLength, Limits::drillSleeveDrillLength, 25.0,
         "Long drill length (mm)", QVariant(1e-300), "1e-300"},
        {"MPRDrillSleeveInnerFitFactorKey", &MXUserDefaults::drillSleeveInnerFitFactor, Limits::drillSleeveInnerFitFactor,
         double(1.05f), "Sleeve fit factor", QVariant(50.0f), "50"},
    };
    // The rows take their ranges from the same constants as the code under test, so a changed
    // limit would move both sides together. These two literals pin a minimum and a maximum
    // independently.
    EXPECT_EQ(Limits::favoriteImplantDiameter.minimum, 0.5);
    EXPECT_EQ(Limits::drillSleeveDrillLength.maximum, 30.0);
    // The limits are taken; a hundredth past either is replaced, each named when it is read.
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.key);
        for (const double limit : {c.range.minimum, c.range.maximum}) {
            store().setDouble(limit, c.key);
            EXPECT_EQ(c.read(), limit);
        }
        // For the implant diameter the lower value is 0.5 - 0.01 = 0.49. It must come back as 4,
        // both from the accessor and from the store.
        for (const double past : {c.range.minimum - 0.01, c.range.maximum + 0.01}) {
            store().setDouble(past, c.key);
            EXPECT_EQ(c.read(), c.defaultValue);
            EXPECT_EQ(store().doubleForKey(c.key), c.defaultValue);
            mxtest::expectAlert().message(QStringLiteral("Preferences Replaced"));
            // The alert waits on the main queue. Draining after each read gives each replacement
            // its own alert; without it several would be gathered into one and the expectations
            // would not match.
            mxtest::clock().drain();
        }
    }
    // The narrowest implant of the catalogue (a 0.9 mm bone screw), which the implant panel can make
    // the default, stays the default.
    const mx::MXCatalogueDyn catalogue;
    // Catalogue widths are in centimetres while the preference is in millimetres: 0.09 here is 0.9
    // there, still above the minimum of 0.5.
    EXPECT_EQ(catalogue.availableWidthsForImplantId(30).front(), 0.09);
    mx::implant::CurrentImplantRecord current;
    mx::TransverseViewDataDic records;
    mx::implant::RecordEditor(records, current, &catalogue, {}, nullptr).setDefaultWidth(0.09f);
    // The width travels as a float, and 0.09f is not exactly 0.09, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(MXUserDefaults::favoriteImplantDiameter(), 0.9, 1e-6);
    // Empties the queue before the next round, so that nothing left from this step can join the
    // single alert expected below.
    mxtest::clock().drain();
    // Every value read out of its limits before the main queue runs is told in one alert.
    QStringList lines;
    for (const LimitCase& c : cases) {
        // Stored as it is, without the typed setters, so that text, NaN and a float reach the
        // accessor in their own kind. The queue is not drained inside this loop, which is what
        // gathers the seven replacements into one alert.
        store().setObject(c.bad, c.key);
        EXPECT_EQ(c.read(), c.defaultValue) << c.key;
        // Builds the expected line in the order of reading, for example "Medium drill length (mm):
        // 40, outside ... to 30; now 22". Six significant digits print the widened fit factor
        // default as 1.05.
        lines << QStringLiteral("%1: %2, outside %3 to %4; now %5")
                     .arg(QLatin1String(c.caption), QLatin1String(c.badText), QString::number(c.range.minimum),
                          QString::number(c.range.maximum), QString::number(c.defaultValue, 'g', 6));
    }
    mxtest::expectAlert().message(QStringLiteral("Preferences Replaced")).informative(
        QStringLiteral("These stored preferences lie outside what their settings accept; the default is used and stored instead:\n") +
        lines.join(QLatin1Char('\n')));
    mxtest::clock().drain();
    // Replaced in the store, they are named once: reading them again tells nothing.
    for (const LimitCase& c : cases) EXPECT_EQ(c.read(), c.defaultValue) << c.key;
    // Had the second reading queued another alert, it would appear during this drain and raise the
    // count below.
    mxtest::clock().drain();
    // Seven preferences with two values past their limits each give 14 alerts, and the gathered
    // one makes 15. The catalogue width must not have added any.
    EXPECT_EQ(mxtest::responder().shown().size(), 2 * std::size(cases) + 1);
}

TEST_F(PreferencesTest, DamagedStoredValuesAreConvertedAndLeftInPlace) {
    // A stored object of the wrong kind counts as present: it is converted, not replaced.
    store().setString("4.5", "favoriteImplantDiameterKey");
    // The text converts to 4.5, which lies within the limits, so it is used and stays a string in
    // the store. Text that converts to a number outside them, such as "abc" giving 0, is replaced
    // instead.
    EXPECT_EQ(MXUserDefaults::favoriteImplantDiameter(), 4.5);
    EXPECT_EQ(store().persistentValues().value("favoriteImplantDiameterKey").toString(), "4.5");

    store().setString("YES", "askForClippingKey");
    EXPECT_TRUE(MXUserDefaults::askForClipping());
    store().setString("nonsense", "askForClippingKey");
    // The default of this preference is true, so false shows that the unreadable text was
    // converted and did not fall back to the default.
    EXPECT_FALSE(MXUserDefaults::askForClipping());
    store().setInteger(2, "openSRViewAtPluginStartKey");
    EXPECT_TRUE(MXUserDefaults::openSRViewAtPluginStart());

    store().setString("twelve", "MPRImplantIdKey");
    // Text that is no number converts to 0.
    EXPECT_EQ(MXUserDefaults::implantId(), 0);
    store().setDouble(2.7, "MPRImplantIdKey");
    // A stored fraction is cut, not rounded: 2.7 gives 2.
    EXPECT_EQ(MXUserDefaults::implantId(), 2);
    store().setString("7", "MPRImplantIdKey");
    EXPECT_EQ(MXUserDefaults::implantId(), 7);
}

// The integer reader takes its default as a double and stores it after conversion. The cases cover
// the direction of truncation, defaults out of range, and the precedence of a stored value.
TEST_F(PreferencesTest, TypedReadsOfUnstoredKeys) {
    EXPECT_EQ(MXUserDefaults::integerForKey("intKey", 2.9), 2);
    EXPECT_EQ(store().persistentValues().value("intKey").toLongLong(), 2);
    // Truncation goes towards zero; rounding down would give -3.
    EXPECT_EQ(MXUserDefaults::integerForKey("negativeKey", -2.9), -2);
    EXPECT_EQ(store().persistentValues().value("negativeKey").toLongLong(), -2);
    // Defaults that no 64-bit integer holds store 0 instead of an undefined conversion.
    EXPECT_EQ(MXUserDefaults::integerForKey("nanKey", std::numeric_limits<double>::quiet_NaN()), 0);
    // 1e300 lies far beyond the largest 64-bit integer, about 9.2e18, and converting it directly
    // is undefined in C++.
    EXPECT_EQ(MXUserDefaults::integerForKey("hugeKey", 1e300), 0);

    EXPECT_EQ(MXUserDefaults::doubleForKey("doubleKey", 0.1), 0.1);
    EXPECT_EQ(store().persistentValues().value("doubleKey").userType(), QMetaType::Double);
    EXPECT_EQ(store().doubleForKey("doubleKey"), 0.1);

    EXPECT_TRUE(MXUserDefaults::BOOLForKey("boolKey", true));
    EXPECT_TRUE(MXUserDefaults::BOOLForKey("boolKey", false));  // the stored YES wins over the default
}

TEST_F(PreferencesTest, SetBOOLReachesTheFileAtOnce) {
    MXUserDefaults::setBOOL(true, "MXFix3DpointOffset");
    // A second store on the same path can know the value only from the file. No explicit save
    // comes between, so setBOOL must have written it itself; true is used because a missing key
    // would read as false.
    platform::UserDefaults reopened(store().filePath());
    EXPECT_TRUE(reopened.boolForKey("MXFix3DpointOffset"));
}

// ---- Implant options at start --------------------------------------------------------------

TEST_F(PreferencesTest, LoadPushesTheImplantOptionsIntoTheCurrentImplantState) {
    // One stored state and the record expected after loading. The width is in centimetres, a tenth
    // of the preference's number: 4.5 mm becomes 0.45, and automatic width gives 0.
    struct LoadCase {
        const char* name;
        QVariant autoDiameter;  // invalid: not stored
        QVariant favorite;      // invalid: not stored
        qint64 implantId;
        float width;
    };
    const LoadCase cases[] = {
        {"empty store", QVariant(), QVariant(), 0, 0.4f},
        {"favourite 4.5 mm", QVariant(false), QVariant(4.5), 16, 0.45f},
        {"automatic width ignores the favourite", QVariant(true), QVariant(4.5), 3, 0.0f},
        {"damaged favourite: the default diameter", QVariant(false), QVariant(QStringLiteral("wide")), 1, 0.4f},
        {"a favourite beyond any implant: the default diameter", QVariant(false), QVariant(50.0), 1, 0.4f},
    };
    const mx::MXCatalogueDyn catalogue;
    // Shared by all the cases on purpose: it is filled with foreign values before each load, so a
    // field that the load forgets to set shows up.
    mx::implant::CurrentImplantRecord current;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's load has stored its defaults, which would make "not stored" untrue
        // for this one. keys() returns a list of its own, so removing entries while walking it is
        // sound.
        for (const QString& key : store().persistentValues().keys()) store().removeObjectForKey(key);
        if (c.autoDiameter.isValid()) store().setObject(c.autoDiameter, "implantAutoDiameterKey");
        if (c.favorite.isValid()) store().setObject(c.favorite, "favoriteImplantDiameterKey");
        store().setInteger(c.implantId, "MPRImplantIdKey");
        // What the record held before (an earlier run's implant) all goes.
        current.defaultImplantId = 7;
        // 0.9 is none of the expected widths, so a width left over from before cannot pass.
        current.defaultImplantWidth = current.drillWidth = 0.9f;
        // Starts as the opposite of what is expected; an invalid QVariant reads as false, which
        // matches the default of the preference.
        current.autoWidth = !c.autoDiameter.toBool();
        current.implant = QStringLiteral("Earlier implant");
        current.ROIVolume = std::make_shared<ROI>();
        current.number = "36";

        MXPreferences::loadMPRUsersDefaults(current);
        // True for the last two cases alone: "wide" converts to 0 and 50 is too large, so both
        // fall back to 4 mm, or 0.4. The 4.5 case keeps its width, and with automatic width the
        // expected value is 0. The expectation may follow the load because the alert appears only
        // when the queue is drained.
        if (c.favorite.isValid() && !c.autoDiameter.toBool() && c.width == 0.4f) {
            mxtest::expectAlert().message(QStringLiteral("Preferences Replaced"));
            mxtest::clock().drain();
        }

        EXPECT_EQ(current.defaultImplantId, c.implantId);
        EXPECT_EQ(current.defaultImplant, catalogue.stringForImplantId(c.implantId));
        EXPECT_EQ(current.defaultImplantWidth, c.width);
        EXPECT_EQ(current.autoWidth, c.autoDiameter.toBool());
        EXPECT_EQ(current.ROIVolume, nullptr);
        // The current implant starts out as a copy of the default: same name, same width, with no
        // volume and the placeholder "--" for its number.
        EXPECT_EQ(current.implant, current.defaultImplant);
        EXPECT_EQ(current.drillWidth, c.width);
        EXPECT_EQ(current.number, "--");
        // The implant options read through MXUserDefaults are stored from now on.
        EXPECT_TRUE(store().persistentValues().contains("implantAutoDiameterKey"));
        // Holds for the empty store too: loading went through the accessors, which wrote their
        // defaults of false and 4.
        EXPECT_TRUE(store().persistentValues().contains("favoriteImplantDiameterKey"));
    }
    // The names above are compared with the same catalogue lookup that yields them; this literal
    // ties one id to a fixed name.
    EXPECT_EQ(catalogue.stringForImplantId(16), "Straumann - BLT");
}

TEST_F(PreferencesTest, UnknownImplantIdIsReplacedByTheFirstSystem) {
    // An id outside the catalogue is never kept (it would index the catalogue's lists): the first
    // system, the registered default, takes its place, with a log line.
    const mx::MXCatalogueDyn catalogue;
    mx::implant::CurrentImplantRecord current;
    // Covers both sides of the valid ids: a negative one, two above the catalogue, and the largest
    // 64-bit value.
    for (qint64 id : {qint64(9999), qint64(42), qint64(-1), std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(id);
        store().setInteger(id, "MPRImplantIdKey");
        current.defaultImplantId = 7;
        current.defaultImplant = current.implant = QStringLiteral("Earlier implant");
        // Created before the load and anew for each id, so a line logged for an earlier id cannot
        // satisfy the check below.
        platform::LogCapture log;
        MXPreferences::loadMPRUsersDefaults(current);
        EXPECT_EQ(current.defaultImplantId, 0);
        // The name must follow the replaced id: an id of 0 beside the earlier implant's name would
        // leave the record contradicting itself.
        EXPECT_EQ(current.defaultImplant, catalogue.stringForImplantId(0));
        EXPECT_EQ(current.implant, catalogue.stringForImplantId(0));
        EXPECT_TRUE(log.contains(QStringLiteral("Maxillon : *** default implantId %1 not found, the first system is used").arg(id).toStdString()));
    }
}

}  // namespace
