// The drill sleeve record: defaults from the preferences, limits and derived sizes, copies that
// leave the preferences alone, and the keyed archive with its repairs.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "TestSupport.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"
#include "plugin/plan/MXDrillSleeve.h"

using mx::MXDrillSleeve;
using mx::MXDrillSleevePtr;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

const QString kDiameterKey = QStringLiteral("MPRDrillSleeveDefaultInnerDiameter");
const QString kFitKey = QStringLiteral("MPRDrillSleeveInnerFitFactorKey");

// Every field of a sleeve, for comparisons.
struct SleeveValues {
    double innerRadius, outerRadius, length, distanceFromCollar, drillLength, implantLength, thickness;
    float fitFactor;
    bool locked, boneScrew, anchorPin;
    double collar[3], tangent[3];

    static SleeveValues of(const MXDrillSleeve& s) {
        SleeveValues v{s.innerRadius(), s.outerRadius(), s.length(), s.distanceFromCollar(), s.drillLength(),
                       s.implantLength(), s.thickness(), s.fitFactor(), s.drillLengthLocked(), s.isBoneScrewSleeve(),
                       s.isAnchorPinSleeve(), {}, {}};
        s.getCollarPoint(v.collar);
        s.getTangent(v.tangent);
        return v;
    }
};

void expectSameSleeve(const MXDrillSleeve& a, const MXDrillSleeve& b) {
    const SleeveValues x = SleeveValues::of(a), y = SleeveValues::of(b);
    EXPECT_EQ(x.innerRadius, y.innerRadius);
    EXPECT_EQ(x.outerRadius, y.outerRadius);
    EXPECT_EQ(x.length, y.length);
    EXPECT_EQ(x.distanceFromCollar, y.distanceFromCollar);
    EXPECT_EQ(x.drillLength, y.drillLength);
    EXPECT_EQ(x.implantLength, y.implantLength);
    EXPECT_EQ(x.thickness, y.thickness);
    EXPECT_EQ(x.fitFactor, y.fitFactor);
    EXPECT_EQ(x.locked, y.locked);
    EXPECT_EQ(x.boneScrew, y.boneScrew);
    EXPECT_EQ(x.anchorPin, y.anchorPin);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(x.collar[i], y.collar[i]);
        EXPECT_EQ(x.tangent[i], y.tangent[i]);
    }
}

// Decodes a sleeve from an archive whose fields are written by `write`.
MXDrillSleevePtr decodeSleeve(const std::function<void(KeyedArchiver&)>& write) {
    KeyedArchiver archiver;
    write(archiver);
    std::optional<KeyedUnarchiver> unarchiver = KeyedUnarchiver::open(archiver.encodedData());
    if (!unarchiver) return nullptr;
    auto sleeve = std::make_shared<MXDrillSleeve>();
    sleeve->decode(*unarchiver);
    return unarchiver->ok() ? sleeve : nullptr;
}

class DrillSleeveTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store().persistentValues().isEmpty()); }
};

// ---- Creation ------------------------------------------------------------------------------

TEST_F(DrillSleeveTest, NewSleeveWithoutPreferencesTakesTheBuiltInSizesAndWritesNothing) {
    const MXDrillSleeve sleeve(10.0f);
    EXPECT_EQ(sleeve.innerRadius(), 0.75);
    EXPECT_EQ(sleeve.fitFactor(), 1.05f);
    EXPECT_EQ(sleeve.distanceFromCollar(), 1.0);
    EXPECT_EQ(sleeve.thickness(), 3.0);
    EXPECT_EQ(sleeve.drillLength(), 17.0);
    EXPECT_EQ(sleeve.implantLength(), 10.0);
    EXPECT_EQ(sleeve.length(), 6.0);
    EXPECT_DOUBLE_EQ(sleeve.outerRadius(), 0.75 * static_cast<double>(1.05f) + 3.0);
    EXPECT_FALSE(sleeve.drillLengthLocked());
    EXPECT_FALSE(sleeve.isBoneScrewSleeve());
    EXPECT_FALSE(sleeve.isAnchorPinSleeve());
    const SleeveValues v = SleeveValues::of(sleeve);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.collar[i], 0.0);
        EXPECT_EQ(v.tangent[i], 0.0);
    }
    EXPECT_TRUE(store().persistentValues().isEmpty());
}

TEST_F(DrillSleeveTest, NewSleeveTakesThePreferredDiameterAndFitFactor) {
    store().setFloat(5.0f, kDiameterKey);
    store().setFloat(1.1f, kFitKey);
    const MXDrillSleeve sleeve(12.0f);
    EXPECT_EQ(sleeve.innerRadius(), 2.5);
    EXPECT_EQ(sleeve.fitFactor(), 1.1f);
    EXPECT_DOUBLE_EQ(sleeve.outerRadius(), 2.5 * static_cast<double>(1.1f) + 3.0);
    EXPECT_EQ(sleeve.length(), 17.0 - 12.0 - 1.0);
    mxtest::clock().drain();
    EXPECT_TRUE(mxtest::responder().shown().empty());
}

// A stored default no sleeve can have (a diameter beyond twice the inner radius's limits, a fit
// factor beyond the sleeve's) never reaches a sleeve, new or read from a plan: it is replaced in
// the store by the built-in default and named in one alert, once; values at the limits are taken.
TEST_F(DrillSleeveTest, PreferredDiameterAndFitFactorBeyondTheLimitsAreReplacedAndNamedOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const QString* key;
        double stored;
        bool asFloat;
        double radius;  // of a new sleeve
        float fit;
        const char* named;  // the alert's line; none: taken
    };
    const Case cases[] = {
        {&kDiameterKey, 0.0002, false, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): 0.0002, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, 1e-300, false, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): 1e-300, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, 1e300, false, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): 1e+300, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, -3, true, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): -3, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, 50, true, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): 50, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, nan, false, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): not a number, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, 8.01, true, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): 8.01, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, 1.49, true, 0.75, 1.05f, "Inner diameter of new drill sleeves (mm): 1.49, outside 1.5 to 8; now 1.5"},
        {&kDiameterKey, 8, true, 4.0, 1.05f, nullptr},
        {&kDiameterKey, 1.5, false, 0.75, 1.05f, nullptr},
        {&kFitKey, 50, true, 0.75, 1.05f, "Sleeve fit factor: 50, outside 0.8 to 1.3; now 1.05"},
        {&kFitKey, -1, false, 0.75, 1.05f, "Sleeve fit factor: -1, outside 0.8 to 1.3; now 1.05"},
        {&kFitKey, 1e-300, false, 0.75, 1.05f, "Sleeve fit factor: 1e-300, outside 0.8 to 1.3; now 1.05"},
        {&kFitKey, 1.31, true, 0.75, 1.05f, "Sleeve fit factor: 1.31, outside 0.8 to 1.3; now 1.05"},
        {&kFitKey, 0.79, false, 0.75, 1.05f, "Sleeve fit factor: 0.79, outside 0.8 to 1.3; now 1.05"},
        {&kFitKey, 1.3, true, 0.75, 1.3f, nullptr},
        {&kFitKey, 0.8, false, 0.75, 0.8f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key->toStdString() + " " + std::to_string(c.stored));
        store().removeObjectForKey(kDiameterKey);
        store().removeObjectForKey(kFitKey);
        c.asFloat ? store().setFloat(float(c.stored), *c.key) : store().setDouble(c.stored, *c.key);
        const MXDrillSleeve sleeve(10.0f);
        EXPECT_DOUBLE_EQ(sleeve.innerRadius(), c.radius);
        EXPECT_EQ(sleeve.fitFactor(), c.fit);
        EXPECT_TRUE(std::isfinite(sleeve.outerRadius()) && sleeve.outerRadius() > 3.0);
        // A sleeve read from a plan without these values takes the same defaults.
        const MXDrillSleevePtr decoded = decodeSleeve([](KeyedArchiver& a) { a.encodeDouble(17.0, "drillLength"); });
        ASSERT_TRUE(decoded);
        EXPECT_DOUBLE_EQ(decoded->innerRadius(), c.radius);
        EXPECT_EQ(decoded->fitFactor(), c.fit);
        EXPECT_TRUE(decoded->repairedValues().isEmpty());
        if (c.named) {
            // The replacement is stored in the kind the key held, and named once for both sleeves.
            const QVariant now = store().objectForKey(*c.key);
            EXPECT_EQ(now.userType(), c.asFloat ? int(QMetaType::Float) : int(QMetaType::Double));
            EXPECT_EQ(now.toDouble(), *c.key == kDiameterKey ? 1.5 : double(1.05f));
            mxtest::expectAlert().message(QStringLiteral("Preferences Replaced")).informative(
                QStringLiteral("These stored preferences lie outside what their settings accept; the default is used and "
                               "stored instead:\n") + QLatin1String(c.named));
        } else {
            EXPECT_EQ(store().doubleForKey(*c.key), c.asFloat ? double(float(c.stored)) : c.stored);
        }
        mxtest::clock().drain();
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    }
    store().removeObjectForKey(kDiameterKey);
    store().removeObjectForKey(kFitKey);
}

// ---- Limits and derived sizes --------------------------------------------------------------

TEST_F(DrillSleeveTest, ImplantLengthPushesTheDrillLengthAndLimitsTheDistance) {
    MXDrillSleeve sleeve(10.0f);
    sleeve.setImplantLength(14.0);
    EXPECT_EQ(sleeve.drillLength(), 19.0);  // raised to implant length + 5
    EXPECT_EQ(sleeve.length(), 19.0 - 14.0 - 1.0);

    // 26 mm: the lower drill-length limit 31 exceeds the upper 30, the upper wins.
    sleeve.setImplantLength(26.0);
    EXPECT_EQ(sleeve.drillLength(), 30.0);
    // The distance's upper limit (0) falls below its lower limit (1): the lower wins.
    sleeve.setDistanceFromCollar(0.2);
    EXPECT_EQ(sleeve.distanceFromCollar(), 1.0);
    EXPECT_EQ(sleeve.length(), 3.0);

    MXDrillSleeve other(10.0f);
    other.setDrillLength(40.0);
    EXPECT_EQ(other.drillLength(), 30.0);
    other.setDrillLength(2.0);
    EXPECT_EQ(other.drillLength(), 15.0);
    other.setDistanceFromCollar(50.0);
    EXPECT_EQ(other.distanceFromCollar(), 1.0);  // 15 - 10 - 4
    other.setThickness(9.0);
    EXPECT_EQ(other.thickness(), 4.0);
    other.setThickness(0.5);
    EXPECT_EQ(other.thickness(), 2.0);
    EXPECT_DOUBLE_EQ(other.outerRadius(), 0.75 * static_cast<double>(1.05f) + 2.0);
}

TEST_F(DrillSleeveTest, InnerRadiusIsLimitedAndTheLimitedDiameterBecomesTheDefaultOfLaterSleeves) {
    // The stored default is the diameter the sleeve took, at each limit, just past it and inside.
    const struct {
        double requested, radius;
        float storedDiameter;
    } rows[] = {
        {10.0, 4.0, 8.0f}, {4.0, 4.0, 8.0f}, {4.01, 4.0, 8.0f}, {2.5, 2.5, 5.0f},
        {0.75, 0.75, 1.5f}, {0.74, 0.75, 1.5f}, {0.1, 0.75, 1.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        MXDrillSleeve sleeve(10.0f);
        sleeve.setInnerRadius(row.requested);
        EXPECT_EQ(sleeve.innerRadius(), row.radius);
        EXPECT_EQ(store().objectForKey(kDiameterKey), QVariant(row.storedDiameter));
        // A later sleeve starts inside the limits.
        EXPECT_EQ(MXDrillSleeve(10.0f).innerRadius(), row.radius);
    }
}

TEST_F(DrillSleeveTest, BoneScrewSleeveAcceptsSmallRadiiAndWritesNoDiameter) {
    MXDrillSleeve sleeve(10.0f);
    sleeve.setIsBoneScrewSleeve(true);
    EXPECT_EQ(sleeve.distanceFromCollar(), 0.0);
    sleeve.setInnerRadius(0.05);
    EXPECT_EQ(sleeve.innerRadius(), 0.05);
    sleeve.setInnerRadius(0.01);
    EXPECT_EQ(sleeve.innerRadius(), static_cast<double>(0.04f));
    EXPECT_FALSE(store().objectForKey(kDiameterKey).isValid());

    // Clearing the other flag leaves a bone screw at the collar.
    sleeve.setIsAnchorPinSleeve(false);
    EXPECT_EQ(sleeve.distanceFromCollar(), 0.0);
}

TEST_F(DrillSleeveTest, KindFlagsSetInEitherOrderLeaveAScrewOrPinAtTheCollar) {
    // The 3D view sets the bone-screw flag, then the anchor-pin flag, at every draw.
    const struct {
        bool screw, pin;
        double distance;
    } rows[] = {{true, false, 0.0}, {false, true, 0.0}, {true, true, 0.0}, {false, false, 1.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "screw " << row.screw << " pin " << row.pin);
        MXDrillSleeve screwFirst(10.0f);
        screwFirst.setIsBoneScrewSleeve(row.screw);
        screwFirst.setIsAnchorPinSleeve(row.pin);
        EXPECT_EQ(screwFirst.distanceFromCollar(), row.distance);
        MXDrillSleeve pinFirst(10.0f);
        pinFirst.setIsAnchorPinSleeve(row.pin);
        pinFirst.setIsBoneScrewSleeve(row.screw);
        EXPECT_EQ(pinFirst.distanceFromCollar(), row.distance);
    }
    // A screw that becomes an ordinary sleeve goes back to 1 mm from the collar.
    MXDrillSleeve sleeve(10.0f);
    sleeve.setIsBoneScrewSleeve(true);
    sleeve.setIsAnchorPinSleeve(false);
    sleeve.setIsBoneScrewSleeve(false);
    EXPECT_EQ(sleeve.distanceFromCollar(), 1.0);

    // The flags set again as they are (every draw does so) keep the user's distance.
    MXDrillSleeve ordinary(10.0f);
    ordinary.setDrillLength(20.0);
    ordinary.setDistanceFromCollar(3.0);
    ASSERT_EQ(ordinary.distanceFromCollar(), 3.0);
    ordinary.setIsBoneScrewSleeve(false);
    ordinary.setIsAnchorPinSleeve(false);
    EXPECT_EQ(ordinary.distanceFromCollar(), 3.0);
    MXDrillSleeve pin(10.0f);
    pin.setIsAnchorPinSleeve(true);
    pin.setDistanceFromCollar(0.5);
    ASSERT_EQ(pin.distanceFromCollar(), 0.5);
    pin.setIsBoneScrewSleeve(false);
    pin.setIsAnchorPinSleeve(true);
    EXPECT_EQ(pin.distanceFromCollar(), 0.5);
}

TEST_F(DrillSleeveTest, OnlyBoneScrewAndAnchorPinSleevesTakeASetLength) {
    MXDrillSleeve ordinary(10.0f);
    ordinary.setLength(2.0);
    EXPECT_EQ(ordinary.length(), 6.0);

    MXDrillSleeve pin(10.0f);
    pin.setIsAnchorPinSleeve(true);
    pin.setLength(5.0);
    EXPECT_EQ(pin.length(), 5.0);
    pin.setLength(9.0);
    EXPECT_EQ(pin.length(), 7.5);  // 0.75 x implant length
    pin.setDrillLength(8.0);       // free for a pin
    EXPECT_EQ(pin.drillLength(), 8.0);
    EXPECT_EQ(pin.length(), 7.5);  // not derived
}

TEST_F(DrillSleeveTest, FitFactorIsStoredAndBecomesTheDefault) {
    MXDrillSleeve sleeve(10.0f);
    sleeve.setFitFactor(1.2f);
    EXPECT_EQ(sleeve.fitFactor(), 1.2f);
    EXPECT_DOUBLE_EQ(sleeve.outerRadius(), 0.75 * static_cast<double>(1.2f) + 3.0);
    EXPECT_EQ(store().objectForKey(kFitKey), QVariant(1.2f));
    EXPECT_EQ(MXDrillSleeve(10.0f).fitFactor(), 1.2f);
}

TEST_F(DrillSleeveTest, NumbersThatAreNotFiniteChangeNothing) {
    MXDrillSleeve sleeve(10.0f);
    const SleeveValues before = SleeveValues::of(sleeve);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    sleeve.setInnerRadius(nan);
    sleeve.setDrillLength(std::numeric_limits<double>::infinity());
    sleeve.setImplantLength(nan);
    sleeve.setDistanceFromCollar(nan);
    sleeve.setThickness(nan);
    sleeve.setFitFactor(std::numeric_limits<float>::quiet_NaN());
    const SleeveValues after = SleeveValues::of(sleeve);
    EXPECT_EQ(after.innerRadius, before.innerRadius);
    EXPECT_EQ(after.drillLength, before.drillLength);
    EXPECT_EQ(after.implantLength, before.implantLength);
    EXPECT_EQ(after.distanceFromCollar, before.distanceFromCollar);
    EXPECT_EQ(after.thickness, before.thickness);
    EXPECT_EQ(after.fitFactor, before.fitFactor);
    EXPECT_TRUE(store().persistentValues().isEmpty());
}

// ---- Copies --------------------------------------------------------------------------------

TEST_F(DrillSleeveTest, CopyHasEveryFieldAndLeavesThePreferencesUntouched) {
    store().setFloat(3.0f, kDiameterKey);
    store().setFloat(1.1f, kFitKey);
    const QVariantMap preferences = store().persistentValues();

    MXDrillSleeve source(11.0f);
    source.setIsAnchorPinSleeve(true);
    source.setDrillLength(9.0);  // below implant length + 5: kept for a pin
    source.setLength(6.0);
    source.setThickness(2.5);
    source.setDrillLengthLocked(true);
    const double collar[3] = {12.5, -30.25, 41.0};
    const double tangent[3] = {0.1, 0.2, 0.97};
    source.setCollarPoint(collar);
    source.setTangent(tangent);
    // The user's defaults change after this sleeve was made; copying must not undo that.
    store().setFloat(4.0f, kDiameterKey);
    store().setFloat(1.08f, kFitKey);
    const QVariantMap changed = store().persistentValues();
    ASSERT_NE(changed, preferences);

    const MXDrillSleevePtr copy = source.copy();
    ASSERT_TRUE(copy);
    expectSameSleeve(*copy, source);
    EXPECT_EQ(copy->distanceFromCollar(), 0.0);
    EXPECT_EQ(copy->drillLength(), 9.0);
    EXPECT_EQ(store().persistentValues(), changed);

    // Independent of the source.
    const double moved[3] = {1.0, 2.0, 3.0};
    copy->setCollarPoint(moved);
    copy->setThickness(4.0);
    copy->setIsAnchorPinSleeve(false);
    double sourceCollar[3];
    source.getCollarPoint(sourceCollar);
    EXPECT_EQ(sourceCollar[0], 12.5);
    EXPECT_EQ(source.thickness(), 2.5);
    EXPECT_TRUE(source.isAnchorPinSleeve());
}

TEST_F(DrillSleeveTest, CopyOfADecodedSleeveKeepsValuesOutsideTheSetterLimits) {
    // A read sleeve holds its implant length only once its record gives it; until then a screw's
    // set length lies beyond what setLength would keep. A copy (an undo snapshot) must not change
    // the plan.
    const MXDrillSleevePtr decoded = decodeSleeve([](KeyedArchiver& a) {
        a.encodeBool(true, "isBoneScrewSleeve");
        a.encodeDouble(0.5, "innerRadius");
        a.encodeDouble(40.0, "drillLength");
        a.encodeDouble(7.0, "length");
        a.encodeDouble(2.5, "thickness");
        a.encodeFloat(1.05f, "fitFactor");
    });
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->repairedValues().isEmpty());
    const MXDrillSleevePtr copy = decoded->copy();
    expectSameSleeve(*copy, *decoded);
    EXPECT_EQ(copy->innerRadius(), 0.5);
    EXPECT_EQ(copy->drillLength(), 40.0);
    EXPECT_EQ(copy->length(), 7.0);
    EXPECT_TRUE(store().persistentValues().isEmpty());
}

// ---- Keyed archive -------------------------------------------------------------------------

TEST_F(DrillSleeveTest, ArchiveWritesTheNineSizesAndFlagsWithTheirTypes) {
    MXDrillSleeve sleeve(10.0f);
    KeyedArchiver archiver;
    sleeve.encode(archiver);
    const QJsonObject top = QJsonDocument::fromJson(archiver.encodedData()).object().value("top").toObject();
    const std::pair<const char*, const char*> expected[] = {
        {"innerRadius", "double"},       {"distanceFromCollar", "double"}, {"drillLength", "double"},
        {"thickness", "double"},         {"drillLengthLockedKey", "bool"}, {"isBoneScrewSleeve", "bool"},
        {"isAnchorPinSleeve", "bool"},   {"fitFactor", "float"},          {"length", "double"},
    };
    EXPECT_EQ(top.size(), static_cast<int>(std::size(expected)));
    for (const auto& [key, type] : expected) {
        EXPECT_TRUE(top.value(key).toObject().contains(type)) << key << " should be a " << type;
    }
}

TEST_F(DrillSleeveTest, ArchiveRoundTripKeepsSizesAndDropsImplantLengthCollarAndAxis) {
    MXDrillSleeve source(12.0f);
    source.setIsBoneScrewSleeve(true);
    source.setInnerRadius(0.3);
    source.setDrillLength(8.0);
    source.setLength(7.0);
    source.setThickness(2.25);
    source.setFitFactor(1.07f);
    source.setDrillLengthLocked(true);
    const double collar[3] = {1.0, 2.0, 3.0};
    const double tangent[3] = {0.0, 0.0, 1.0};
    source.setCollarPoint(collar);
    source.setTangent(tangent);

    const QByteArray data = KeyedArchiver::archivedData(platform::recordVariant(source.copy()));
    const auto back = platform::recordCast<MXDrillSleeve>(KeyedUnarchiver::unarchiveObject(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->innerRadius(), 0.3);
    EXPECT_EQ(back->drillLength(), 8.0);
    EXPECT_EQ(back->length(), 7.0);
    EXPECT_EQ(back->distanceFromCollar(), 0.0);
    EXPECT_EQ(back->thickness(), 2.25);
    EXPECT_EQ(back->fitFactor(), 1.07f);
    EXPECT_TRUE(back->drillLengthLocked());
    EXPECT_TRUE(back->isBoneScrewSleeve());
    EXPECT_FALSE(back->isAnchorPinSleeve());
    EXPECT_EQ(back->implantLength(), 0.0);
    EXPECT_DOUBLE_EQ(back->outerRadius(), 0.3 * static_cast<double>(1.07f) + 2.25);
    const SleeveValues v = SleeveValues::of(*back);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.collar[i], 0.0);
        EXPECT_EQ(v.tangent[i], 0.0);
    }
}

TEST_F(DrillSleeveTest, DecodingRepairsZeroSizesFromPreferencesOrDefaults) {
    struct Case {
        const char* what;
        QVariantMap preferences;
        double innerRadius;
        float fitFactor;
    };
    const Case cases[] = {
        {"no preferences", {}, 0.75, 1.05f},
        {"stored preferences", {{kDiameterKey, 5.0f}, {kFitKey, 1.1f}}, 2.5, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto it = c.preferences.begin(); it != c.preferences.end(); ++it) store().setObject(it.value(), it.key());
        // Old archive: zero sizes, and the distance and length are taken as they are.
        const MXDrillSleevePtr sleeve = decodeSleeve([](KeyedArchiver& a) {
            a.encodeDouble(0.0, "innerRadius");
            a.encodeDouble(0.0, "thickness");
            a.encodeDouble(0.0, "drillLength");
            a.encodeFloat(0.0f, "fitFactor");
            a.encodeDouble(0.0, "distanceFromCollar");
        });
        ASSERT_TRUE(sleeve);
        EXPECT_EQ(sleeve->innerRadius(), c.innerRadius);
        EXPECT_EQ(sleeve->fitFactor(), c.fitFactor);
        EXPECT_EQ(sleeve->thickness(), 3.0);
        EXPECT_EQ(sleeve->drillLength(), 17.0);
        EXPECT_EQ(sleeve->distanceFromCollar(), 0.0);
        EXPECT_EQ(sleeve->length(), 17.0);  // recomputed with implant length 0 and distance 0
        for (auto it = c.preferences.begin(); it != c.preferences.end(); ++it) store().removeObjectForKey(it.key());
    }
    EXPECT_TRUE(store().persistentValues().isEmpty());
}

TEST_F(DrillSleeveTest, DecodingReadsValuesOfTheWrongTypeAsMissing) {
    const MXDrillSleevePtr sleeve = decodeSleeve([](KeyedArchiver& a) {
        a.encodeString(QStringLiteral("wide"), "innerRadius");
        a.encodeString(QStringLiteral("thick"), "thickness");
        a.encodeObject(QVariantList{1, 2}, "drillLength");
        a.encodeString(QStringLiteral("yes"), "isBoneScrewSleeve");
        a.encodeDouble(1.5, "distanceFromCollar");
    });
    ASSERT_TRUE(sleeve);
    EXPECT_EQ(sleeve->innerRadius(), 0.75);
    EXPECT_EQ(sleeve->thickness(), 3.0);
    EXPECT_EQ(sleeve->drillLength(), 17.0);
    EXPECT_FALSE(sleeve->isBoneScrewSleeve());
    EXPECT_EQ(sleeve->distanceFromCollar(), 1.5);
}

// A stored value outside the limits the sleeve's setters and the sleeve tab keep (NaN, infinite,
// absurd, just past a limit) takes the value of a new sleeve and is noted; a value at a limit is
// read as ever, for either kind of sleeve. The limits are the table's.
TEST_F(DrillSleeveTest, DecodingReplacesValuesOutsideTheSleeveLimitsAndNotesThem) {
    using L = mx::MXDrillSleeveLimits;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ASSERT_EQ(L::innerRadius.minimum, 0.75);
    ASSERT_EQ(L::innerRadius.maximum, 4.0);
    ASSERT_EQ(L::boneScrewInnerRadius.minimum, 0.04);
    ASSERT_EQ(L::thickness.minimum, 2.0);
    ASSERT_EQ(L::thickness.maximum, 4.0);
    struct Row {
        const char* key;
        double stored;
        double ordinary, boneScrew;  // what the read sleeve holds
        bool ordinaryNoted, boneScrewNoted;
    };
    const Row rows[] = {
        {"innerRadius", nan, 0.75, 0.75, true, true},
        {"innerRadius", inf, 0.75, 0.75, true, true},
        {"innerRadius", 1e-300, 0.75, 0.75, true, true},
        {"innerRadius", 0.0001, 0.75, 0.75, true, true},
        {"innerRadius", -0.5, 0.75, 0.75, true, true},
        {"innerRadius", 0.039, 0.75, 0.75, true, true},
        {"innerRadius", 0.04, 0.75, 0.04, true, false},
        {"innerRadius", 0.749, 0.75, 0.749, true, false},
        {"innerRadius", 0.75, 0.75, 0.75, false, false},
        {"innerRadius", 4.0, 4.0, 4.0, false, false},
        {"innerRadius", 4.001, 0.75, 0.75, true, true},
        {"thickness", nan, 3.0, 3.0, true, true},
        {"thickness", 1e-300, 3.0, 3.0, true, true},
        {"thickness", 1.999, 3.0, 3.0, true, true},
        {"thickness", 2.0, 2.0, 2.0, false, false},
        {"thickness", 4.0, 4.0, 4.0, false, false},
        {"thickness", 4.001, 3.0, 3.0, true, true},
        {"thickness", -inf, 3.0, 3.0, true, true},
        {"drillLength", nan, 17.0, 17.0, true, true},
        {"drillLength", -1.0, 17.0, 17.0, true, true},
        {"drillLength", 4.999, 17.0, 4.999, true, false},
        {"drillLength", 5.0, 17.0, 5.0, true, false},  // no implant is that short
        {"drillLength", 8.999, 17.0, 8.999, true, false},
        {"drillLength", 9.0, 9.0, 9.0, false, false},  // the shortest implant's (4 mm) + 5
        {"drillLength", 30.0, 30.0, 30.0, false, false},
        {"drillLength", 30.001, 17.0, 30.001, true, false},
        {"drillLength", 100.0, 17.0, 100.0, true, false},
        {"drillLength", 100.5, 17.0, 17.0, true, true},
        {"distanceFromCollar", nan, 1.0, 0.0, true, true},
        {"distanceFromCollar", -0.001, 1.0, 0.0, true, true},
        {"distanceFromCollar", 0.0, 0.0, 0.0, false, false},  // an archive older than the distance
        {"distanceFromCollar", 0.999, 1.0, 0.999, true, false},
        {"distanceFromCollar", 1.0, 1.0, 1.0, false, false},
        {"distanceFromCollar", 26.0, 26.0, 26.0, false, false},
        {"distanceFromCollar", 26.001, 1.0, 0.0, true, true},
        {"fitFactor", nan, 1.05f, 1.05f, true, true},
        {"fitFactor", 0.79, 1.05f, 1.05f, true, true},
        {"fitFactor", 0.8, 0.8f, 0.8f, false, false},
        {"fitFactor", 1.3, 1.3f, 1.3f, false, false},
        {"fitFactor", 1.31, 1.05f, 1.05f, true, true},
        {"fitFactor", -1.0, 1.05f, 1.05f, true, true},
    };
    for (const bool boneScrew : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (boneScrew ? "bone screw " : "ordinary ") << row.key << " " << row.stored);
            const MXDrillSleevePtr sleeve = decodeSleeve([&](KeyedArchiver& a) {
                a.encodeBool(boneScrew, "isBoneScrewSleeve");
                a.encodeDouble(1.0, "distanceFromCollar");
                if (QLatin1String(row.key) == QLatin1String("fitFactor"))
                    a.encodeFloat(float(row.stored), "fitFactor");
                else
                    a.encodeDouble(row.stored, QLatin1String(row.key));
            });
            ASSERT_TRUE(sleeve);
            const double expected = boneScrew ? row.boneScrew : row.ordinary;
            const QLatin1String key(row.key);
            if (key == QLatin1String("fitFactor")) {
                EXPECT_EQ(sleeve->fitFactor(), float(expected));
            } else {
                const double read = key == QLatin1String("innerRadius")   ? sleeve->innerRadius()
                                    : key == QLatin1String("thickness")   ? sleeve->thickness()
                                    : key == QLatin1String("drillLength") ? sleeve->drillLength()
                                                                          : sleeve->distanceFromCollar();
                EXPECT_EQ(read, expected);
            }
            const bool noted = boneScrew ? row.boneScrewNoted : row.ordinaryNoted;
            EXPECT_EQ(sleeve->repairedValues().size(), noted ? 1 : 0) << sleeve->repairedValues().join("; ").toStdString();
            EXPECT_TRUE(std::isfinite(sleeve->outerRadius()));
            EXPECT_TRUE(std::isfinite(sleeve->length()));
            EXPECT_TRUE(sleeve->copy()->repairedValues().isEmpty());
        }
    }
    EXPECT_TRUE(store().persistentValues().isEmpty());
}

// The note names the value and what it became; the replacement lies within the limits even when
// the preference a new sleeve would take does not.
TEST_F(DrillSleeveTest, DecodingNamesTheValueReplacedAndKeepsTheReplacementWithinTheLimits) {
    const MXDrillSleevePtr tiny = decodeSleeve([](KeyedArchiver& a) {
        a.encodeDouble(1e-300, "innerRadius");
        a.encodeDouble(1e-300, "thickness");
    });
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->repairedValues(), (QStringList{QStringLiteral("the inner radius (now 0.75)"), QStringLiteral("the thickness (now 3)")}));
    EXPECT_DOUBLE_EQ(tiny->outerRadius(), 0.75 * double(1.05f) + 3.0);

    store().setFloat(8.0f, kDiameterKey);  // the widest preferred bore
    const MXDrillSleevePtr wide = decodeSleeve([](KeyedArchiver& a) { a.encodeDouble(0.0001, "innerRadius"); });
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->innerRadius(), 4.0);
    EXPECT_EQ(wide->repairedValues(), QStringList{QStringLiteral("the inner radius (now 4)")});
    store().removeObjectForKey(kDiameterKey);
}

// The set length of a bone-screw or anchor-pin sleeve: 0 up to 0.75 x the longest implant; an
// ordinary sleeve's length is derived and never noted.
TEST_F(DrillSleeveTest, DecodingLimitsTheSetLengthOfAScrewOrPin) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* flag : {"isBoneScrewSleeve", "isAnchorPinSleeve"}) {
        SCOPED_TRACE(flag);
        for (const double stored : {nan, 15.001, -0.001, -100.0, 1e30}) {
            const MXDrillSleevePtr sleeve = decodeSleeve([&](KeyedArchiver& a) {
                a.encodeBool(true, QLatin1String(flag));
                a.encodeDouble(stored, "length");
            });
            ASSERT_TRUE(sleeve);
            EXPECT_EQ(sleeve->length(), 0.0) << stored;
            EXPECT_EQ(sleeve->repairedValues(), QStringList{QStringLiteral("the length (now 0)")}) << stored;
        }
        for (const double stored : {15.0, 0.0, 6.5}) {
            const MXDrillSleevePtr sleeve = decodeSleeve([&](KeyedArchiver& a) {
                a.encodeBool(true, QLatin1String(flag));
                a.encodeDouble(stored, "length");
            });
            ASSERT_TRUE(sleeve);
            EXPECT_EQ(sleeve->length(), stored);
            EXPECT_TRUE(sleeve->repairedValues().isEmpty()) << stored;
        }
    }
    const MXDrillSleevePtr ordinary = decodeSleeve([](KeyedArchiver& a) {
        a.encodeDouble(1.0, "distanceFromCollar");
        a.encodeDouble(1e30, "length");
    });
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(ordinary->length(), 16.0);  // 17 - 0 - 1
    EXPECT_TRUE(ordinary->repairedValues().isEmpty());
    EXPECT_TRUE(store().persistentValues().isEmpty());
}

// A sleeve whose kind changes takes its new kind's limits, so that the plan it is saved in reads
// back without a repair; the flags set again as they are change nothing.
TEST_F(DrillSleeveTest, AChangeOfKindBringsTheSleeveWithinItsNewLimits) {
    // A bone screw's bore (half the screw's width) becomes an ordinary sleeve's.
    MXDrillSleeve screw(10.0f);
    screw.setIsBoneScrewSleeve(true);
    screw.setInnerRadius(0.45);
    screw.setIsBoneScrewSleeve(false);
    EXPECT_EQ(screw.innerRadius(), 0.75);
    EXPECT_EQ(screw.distanceFromCollar(), 1.0);
    EXPECT_DOUBLE_EQ(screw.outerRadius(), 0.75 * double(1.05f) + 3.0);

    // A pin's drill length (its implant's length) becomes an ordinary drill length.
    MXDrillSleeve pin(12.0f);
    pin.setIsAnchorPinSleeve(true);
    pin.setDrillLength(12.0);
    pin.setIsAnchorPinSleeve(false);
    EXPECT_EQ(pin.drillLength(), 17.0);  // implant + 5
    EXPECT_EQ(pin.length(), 4.0);        // 17 - 12 - 1

    // An ordinary sleeve's derived length becomes at most a pin's set length.
    MXDrillSleeve ordinary(6.0f);
    ordinary.setDrillLength(30.0);
    ASSERT_EQ(ordinary.length(), 23.0);
    ordinary.setIsAnchorPinSleeve(true);
    EXPECT_EQ(ordinary.length(), 4.5);  // 0.75 x 6
    EXPECT_EQ(ordinary.distanceFromCollar(), 0.0);

    // Before its implant has a length, a pin's set length can only be 0.
    MXDrillSleeve unplaced(0.0f);
    ASSERT_EQ(unplaced.length(), 16.0);
    unplaced.setIsAnchorPinSleeve(true);
    EXPECT_EQ(unplaced.length(), 0.0);

    // Every value of each now lies within the limits a read of the plan applies.
    for (MXDrillSleeve* sleeve : {&screw, &pin, &ordinary}) {
        const QByteArray data = KeyedArchiver::archivedData(platform::recordVariant(sleeve->copy()));
        const auto back = platform::recordCast<MXDrillSleeve>(KeyedUnarchiver::unarchiveObject(data));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->repairedValues().isEmpty()) << back->repairedValues().join("; ").toStdString();
    }

    // The same kind set again keeps a screw's small bore and a pin's set length.
    MXDrillSleeve again(10.0f);
    again.setIsBoneScrewSleeve(true);
    again.setInnerRadius(0.45);
    again.setLength(3.0);
    again.setIsBoneScrewSleeve(true);
    again.setIsAnchorPinSleeve(false);
    EXPECT_EQ(again.innerRadius(), 0.45);
    EXPECT_EQ(again.length(), 3.0);
    store().removeObjectForKey(kDiameterKey);
    store().removeObjectForKey(kFitKey);
}

// The sleeve's segment along its axis, per kind, with and without extra length: the collar on the
// implant side, the sleeve on the far side.
// A sleeve read from a plan takes its implant's kind: a stored kind that differs is noted with each
// value the new kind's limits change; the implant's length follows without a note (a plan stored
// before the implant was drawn holds the drill length of its earlier length).
TEST_F(DrillSleeveTest, ASleeveReadFromAPlanNotesTheKindItsImplantGivesIt) {
    struct Case {
        const char* what;
        std::function<void(KeyedArchiver&)> stored;
        double implantLength;
        int kind;  // 0 ordinary, 1 bone screw, 2 anchor pin
        QStringList noted;
    };
    const Case cases[] = {
        {"a drill length of an implant that was shorter",
         [](KeyedArchiver& a) { a.encodeDouble(17.0, "drillLength"); a.encodeDouble(1.0, "distanceFromCollar"); }, 14.0, 0, {}},
        {"an ordinary sleeve on a bone screw",
         [](KeyedArchiver& a) { a.encodeDouble(20.0, "drillLength"); a.encodeDouble(2.0, "distanceFromCollar"); }, 10.0, 1,
         {QStringLiteral("the kind (now a bone screw's sleeve: its implant's system makes it so)"), QStringLiteral("the distance from the collar (now 0)"),
          QStringLiteral("the length (now 7.5)")}},
        {"a bone screw's sleeve on an ordinary implant",
         [](KeyedArchiver& a) { a.encodeBool(true, "isBoneScrewSleeve"); a.encodeDouble(0.1, "innerRadius"); a.encodeDouble(10.0, "drillLength"); },
         10.0, 0,
         {QStringLiteral("the kind (now an ordinary sleeve: its implant's system makes it so)"), QStringLiteral("the inner radius (now 0.75)"),
          QStringLiteral("the drill length (now 15)"), QStringLiteral("the distance from the collar (now 1)")}},
        {"an anchor pin's sleeve on a bone screw",
         [](KeyedArchiver& a) { a.encodeBool(true, "isAnchorPinSleeve"); a.encodeDouble(4.0, "length"); }, 8.0, 1,
         {QStringLiteral("the kind (now a bone screw's sleeve: its implant's system makes it so)")}},
        {"a pin's sleeve on a pin", [](KeyedArchiver& a) { a.encodeBool(true, "isAnchorPinSleeve"); a.encodeDouble(4.0, "length"); }, 8.0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MXDrillSleevePtr sleeve = decodeSleeve(c.stored);
        ASSERT_TRUE(sleeve);
        ASSERT_TRUE(sleeve->repairedValues().isEmpty()) << sleeve->repairedValues().join("; ").toStdString();
        sleeve->setImplantLength(c.implantLength);
        sleeve->takeKind(c.kind == 1, c.kind == 2);
        EXPECT_EQ(sleeve->repairedValues(), c.noted);
        EXPECT_EQ(sleeve->isBoneScrewSleeve(), c.kind == 1);
        EXPECT_EQ(sleeve->isAnchorPinSleeve(), c.kind == 2);
        if (c.kind == 0) {
            EXPECT_GE(sleeve->drillLength(), c.implantLength + 5.0);
            EXPECT_GE(sleeve->innerRadius(), 0.75);
        } else {
            EXPECT_LE(sleeve->length(), 0.75 * c.implantLength);
            EXPECT_EQ(sleeve->distanceFromCollar(), 0.0);
        }
    }
}

TEST_F(DrillSleeveTest, AxisSegmentFollowsTheKindOfSleeve) {
    enum Kind { Ordinary, AnchorPin, BoneScrew };
    struct Row {
        Kind kind;
        double collar[3], tangent[3], extra;
        double start[3], end[3];
    };
    const Row rows[] = {
        // Ordinary, d 1, L 5: from d to d + L against the axis; the extra length at the far end.
        {Ordinary, {0, 0, 0}, {0, 0, -1}, 0.0, {0, 0, 1}, {0, 0, 6}},
        {Ordinary, {0, 0, 0}, {0, 0, -1}, 0.45, {0, 0, 1}, {0, 0, 6.45}},
        {Ordinary, {1, 2, 3}, {0, 0.6, 0.8}, 0.0, {1, 1.4, 2.2}, {1, -1.6, -1.8}},
        // Pin and screw, d 0, L 4: over L along the pin; the extra length beyond the collar.
        {AnchorPin, {0, 0, 0}, {0, 0, -1}, 0.45, {0, 0, -0.45}, {0, 0, 4}},
        {AnchorPin, {0, 0, 0}, {0, 0, -1}, 0.0, {0, 0, 0}, {0, 0, 4}},
        {BoneScrew, {0, 0, 0}, {0, 0, -1}, 0.45, {0, 0, -0.45}, {0, 0, 4}},
        {BoneScrew, {1, 2, 3}, {0.6, 0, 0.8}, 1.0, {1.6, 2, 3.8}, {-1.4, 2, -0.2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " extra " << row.extra << " collar x " << row.collar[0]);
        MXDrillSleeve sleeve(10.0f);
        if (row.kind == Ordinary) {
            sleeve.setDrillLength(16.0);
            sleeve.setDistanceFromCollar(1.0);
            ASSERT_DOUBLE_EQ(sleeve.distanceFromCollar(), 1.0);
            ASSERT_DOUBLE_EQ(sleeve.length(), 5.0);
        } else {
            if (row.kind == AnchorPin) sleeve.setIsAnchorPinSleeve(true);
            else sleeve.setIsBoneScrewSleeve(true);
            sleeve.setLength(4.0);
            ASSERT_DOUBLE_EQ(sleeve.distanceFromCollar(), 0.0);
            ASSERT_DOUBLE_EQ(sleeve.length(), 4.0);
        }
        sleeve.setCollarPoint(row.collar);
        sleeve.setTangent(row.tangent);
        double start[3], end[3];
        sleeve.axisSegment(start, end, row.extra);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(start[i], row.start[i], 1e-12) << i;
            EXPECT_NEAR(end[i], row.end[i], 1e-12) << i;
        }
    }
}

TEST_F(DrillSleeveTest, AxisSegmentOfAnUnplacedSleeveIsTheOrigin) {
    MXDrillSleeve sleeve(10.0f);
    double start[3] = {9, 9, 9}, end[3] = {9, 9, 9};
    sleeve.axisSegment(start, end, 2.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(start[i], 0.0);
        EXPECT_EQ(end[i], 0.0);
    }
}

TEST_F(DrillSleeveTest, PointsAlongAVector) {
    const double point[3] = {1, -2, 3}, vector[3] = {0, 1, 0};
    double start[3], end[3];
    MXDrillSleeve::pointsAlong(start, end, -1.5, 2.5, point, vector);
    EXPECT_EQ(start[0], 1.0);
    EXPECT_EQ(start[1], -3.5);
    EXPECT_EQ(start[2], 3.0);
    EXPECT_EQ(end[1], 0.5);
    // Equal distances give one point twice.
    MXDrillSleeve::pointsAlong(start, end, 2.0, 2.0, point, vector);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(start[i], end[i]);
}

}  // namespace
