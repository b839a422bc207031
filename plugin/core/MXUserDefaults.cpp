/*
 * Reads preferences so that a missing one is filled in with its default and stored at once.
 * Settings with limits take a further path: a stored number outside its range is overwritten with
 * the default, logged, and queued for an alert on the main thread, while the caller gets the
 * default immediately. The queue of lines is the state shared between threads and has its own
 * mutex. The named getters at the end tie a key to its default and, where there is one, its range
 * and caption.
 */
#include "plugin/core/MXUserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXAlert.h"

namespace mx {

namespace {

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

// Tells a missing key from a stored false or 0, which the typed getters could not do by their
// result.
bool hasObject(const QString& key) { return store().objectForKey(key).isValid(); }

// The double truncated toward zero; 0 for a value that no 64-bit integer holds.
qint64 truncatedInteger(double value) {
    // Truncation drops the fraction on both sides of zero: 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(value);
    // 2^63 is exactly representable; every whole double in [-2^63, 2^63) fits.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated "in range" test so that NaN, which fails every comparison, also ends in
    // 0. Converting such a value to an integer would be undefined behaviour.
    if (!(t >= -kLimit && t < kLimit)) return 0;
    return static_cast<qint64>(t);
}

// A number as the user is told it: up to six significant digits, "not a number" for NaN.
QString valueText(double value) {
    return std::isnan(value) ? QStringLiteral("not a number") : QString::number(value, 'g', 6);
}

// The replaced preferences not yet told.
struct PendingReplacements {
    // Guards the lines: they are added on the reading thread and taken on the main thread.
    std::mutex mutex;
    QStringList lines;
};
// Constructed on first use, so a preference read during static initialisation finds it ready.
PendingReplacements& pending() {
    static PendingReplacements replacements;
    return replacements;
}

// Tells the user of a replaced preference: the first queued task to run tells every line gathered
// until then in one alert (a read in the middle of other work, a plan's reading for one, shows
// nothing meanwhile); the tasks after it find nothing left.
void tellReplaced(const QString& line) {
    {
        std::lock_guard<std::mutex> lock(pending().mutex);
        pending().lines << line;
    }
    // Queued after the lock above is released. Each replaced preference queues its own task: three
    // lines gathered before the first task runs give one alert with three lines, and two tasks
    // that return early.
    platform::Dispatch::mainAsync([] {
        QStringList lines;
        {
            // The lines are swapped out under the lock and shown after it is released. The alert
            // is modal, and a preference read while it is up may need this mutex to add a line.
            std::lock_guard<std::mutex> lock(pending().mutex);
            lines.swap(pending().lines);
        }
        if (lines.isEmpty()) return;
        MXAlert::alertWithLocalizedTitle(QStringLiteral("Preferences Replaced"),
                                         QStringLiteral("These stored preferences lie outside what their settings accept; the "
                                                        "default is used and stored instead:\n") +
                                             lines.join(QLatin1Char('\n')));
    });
}

// These strings are the names the values are stored under. Changing one, even to even out the
// spelling, loses the user's stored value and starts again from the default.
const QString kOpenSRViewAtPluginStart = QStringLiteral("openSRViewAtPluginStartKey");
const QString kAskForClipping = QStringLiteral("askForClippingKey");
const QString kAskForClosingSRView = QStringLiteral("askForClosingSRViewKey");
const QString kFix3DPointOffset = QStringLiteral("MXFix3DpointOffset");
const QString kImplantAutoDiameter = QStringLiteral("implantAutoDiameterKey");
const QString kFavoriteImplantDiameter = QStringLiteral("favoriteImplantDiameterKey");
const QString kNarrowInnerDiameter = QStringLiteral("drillSleeveNarrowInnerDiameterKey");
const QString kWideInnerDiameter = QStringLiteral("drillSleeveWideInnerDiameterKey");
const QString kSmallDrillLength = QStringLiteral("drillSleeveSmallDrillLengthKey");
const QString kMediumDrillLength = QStringLiteral("drillSleeveMediumDrillLengthKey");
const QString kLongDrillLength = QStringLiteral("drillSleeveLongDrillLengthKey");
const QString kInnerFitFactor = QStringLiteral("MPRDrillSleeveInnerFitFactorKey");
const QString kImplantId = QStringLiteral("MPRImplantIdKey");

// Each of these defaults serves both the getter and the matching reset, so the two cannot drift
// apart.
constexpr double kNarrowInnerDiameterDefault = 5.0;
constexpr double kWideInnerDiameterDefault = 5.4;
constexpr double kSmallDrillLengthDefault = 19.0;
constexpr double kMediumDrillLengthDefault = 22.0;
constexpr double kLongDrillLengthDefault = 25.0;
using Limits = MXUserDefaultsLimits;
// The checks below keep each default inside its own limits at compile time. A default outside them
// would be stored as the replacement, refused at the next read and reported to the user again.
constexpr bool within(double value, MXNumberRange range) { return value >= range.minimum && value <= range.maximum; }
// The same 4.0 is written out in favoriteImplantDiameter(); change both together.
static_assert(within(4.0, Limits::favoriteImplantDiameter));
static_assert(within(kNarrowInnerDiameterDefault, Limits::drillSleeveInnerDiameter) &&
              within(kWideInnerDiameterDefault, Limits::drillSleeveInnerDiameter));
static_assert(within(kSmallDrillLengthDefault, Limits::drillSleeveDrillLength) && within(kMediumDrillLengthDefault, Limits::drillSleeveDrillLength) &&
              within(kLongDrillLengthDefault, Limits::drillSleeveDrillLength));
static_assert(within(double(1.05f), Limits::drillSleeveInnerFitFactor));

}  // namespace

// The first read stores the default, so changing a default in the code later does not reach users
// whose preference already holds the old one.
bool MXUserDefaults::BOOLForKey(const QString& key, bool defaultValue) {
    if (hasObject(key)) return store().boolForKey(key);
    store().setBool(defaultValue, key);
    return defaultValue;
}

// Without a range the stored number is returned as it is; settings with limits use the overload
// below.
double MXUserDefaults::doubleForKey(const QString& key, double defautValue) {
    if (hasObject(key)) return store().doubleForKey(key);
    store().setDouble(defautValue, key);
    return defautValue;
}

// An empty result means only that the key is missing, so the default is stored here without any
// alert. An out-of-range value has already been replaced and reported by then.
double MXUserDefaults::doubleForKey(const QString& key, double defautValue, MXNumberRange range, const QString& caption) {
    if (const std::optional<double> value = limitedValueForKey(key, range, defautValue, caption)) return *value;
    store().setDouble(defautValue, key);
    return defautValue;
}

// Three outcomes: none for a missing key, with nothing stored; the stored value when it is in
// range; otherwise the replacement, after it is stored and reported. A key that held a float keeps
// that kind, and the rounding this brings is within the slack of the range test.
std::optional<double> MXUserDefaults::limitedValueForKey(const QString& key, MXNumberRange range, double replacement,
                                                         const QString& caption) {
    const QVariant object = store().objectForKey(key);
    if (!object.isValid()) return std::nullopt;
    const double value = store().doubleForKey(key);
    // A value accepted through the slack is returned as the limit itself: with a maximum of 20, a
    // stored 20.00001 gives 20. The stored value is left as it is.
    if (MXNumberField::isWithin(value, range)) return std::clamp(value, range.minimum, range.maximum);
    // Stored in its place (in the kind the key held), so that it is named once.
    if (object.userType() == QMetaType::Float)
        store().setFloat(float(replacement), key);
    else
        store().setDouble(replacement, key);
    // With limits of 10 to 40, for example, a stored 500 reads "Small drill length (mm): 500,
    // outside 10 to 40; now 19".
    const QString line = QStringLiteral("%1: %2, outside %3 to %4; now %5").arg(caption, valueText(value), valueText(range.minimum),
                                                                            valueText(range.maximum), valueText(replacement));
    // The log line adds the key, which the alert leaves out.
    platform::logError(QStringLiteral("Preference \"%1\" replaced: %2").arg(key, line));
    tellReplaced(line);
    return replacement;
}

// The default comes as a double and is truncated before it is stored, so the first read and later
// ones agree: 2.9 stores and returns 2.
qint64 MXUserDefaults::integerForKey(const QString& key, double defautValue) {
    if (hasObject(key)) return store().integerForKey(key);
    const qint64 value = truncatedInteger(defautValue);
    store().setInteger(value, key);
    return value;
}

// Synchronizes the store at once, which the double and integer setters below do not do.
void MXUserDefaults::setBOOL(bool value, const QString& key) {
    store().setBool(value, key);
    store().synchronize();
}

// No limits are applied when writing; a number outside them is caught by the next read that has a
// range.
void MXUserDefaults::setDouble(double value, const QString& key) { store().setDouble(value, key); }

void MXUserDefaults::setInteger(qint64 value, const QString& key) { store().setInteger(value, key); }

bool MXUserDefaults::openSRViewAtPluginStart() { return BOOLForKey(kOpenSRViewAtPluginStart, false); }
bool MXUserDefaults::askForClipping() { return BOOLForKey(kAskForClipping, true); }
bool MXUserDefaults::askForClosingSRView() { return BOOLForKey(kAskForClosingSRView, true); }
bool MXUserDefaults::fix3DPointOffset() { return BOOLForKey(kFix3DPointOffset, false); }
bool MXUserDefaults::implantAutoDiameter() { return BOOLForKey(kImplantAutoDiameter, false); }
double MXUserDefaults::favoriteImplantDiameter() {
    return doubleForKey(kFavoriteImplantDiameter, 4.0, Limits::favoriteImplantDiameter, QStringLiteral("Implant diameter (mm)"));
}

double MXUserDefaults::drillSleeveNarrowInnerDiameter() {
    return doubleForKey(kNarrowInnerDiameter, kNarrowInnerDiameterDefault, Limits::drillSleeveInnerDiameter,
                        QStringLiteral("Narrow sleeve inner diameter (mm)"));
}
// Stores the default instead of removing the key, so the preference exists afterwards.
void MXUserDefaults::resetDrillSleeveNarrowInnerDiameter() {
    setDouble(kNarrowInnerDiameterDefault, kNarrowInnerDiameter);
}

double MXUserDefaults::drillSleeveWideInnerDiameter() {
    return doubleForKey(kWideInnerDiameter, kWideInnerDiameterDefault, Limits::drillSleeveInnerDiameter,
                        QStringLiteral("Wide sleeve inner diameter (mm)"));
}
void MXUserDefaults::resetDrillSleeveWideInnerDiameter() { setDouble(kWideInnerDiameterDefault, kWideInnerDiameter); }

double MXUserDefaults::drillSleeveSmallDrillLength() {
    return doubleForKey(kSmallDrillLength, kSmallDrillLengthDefault, Limits::drillSleeveDrillLength, QStringLiteral("Small drill length (mm)"));
}
void MXUserDefaults::resetDrillSleeveSmallDrillLength() { setDouble(kSmallDrillLengthDefault, kSmallDrillLength); }

double MXUserDefaults::drillSleeveMediumDrillLength() {
    return doubleForKey(kMediumDrillLength, kMediumDrillLengthDefault, Limits::drillSleeveDrillLength, QStringLiteral("Medium drill length (mm)"));
}
void MXUserDefaults::resetDrillSleeveMediumDrillLength() { setDouble(kMediumDrillLengthDefault, kMediumDrillLength); }

double MXUserDefaults::drillSleeveLongDrillLength() {
    return doubleForKey(kLongDrillLength, kLongDrillLengthDefault, Limits::drillSleeveDrillLength, QStringLiteral("Long drill length (mm)"));
}
void MXUserDefaults::resetDrillSleeveLongDrillLength() { setDouble(kLongDrillLengthDefault, kLongDrillLength); }

double MXUserDefaults::drillSleeveInnerFitFactor() {
    // The default is the single-precision 1.05 widened to double, about 1.04999995, and the
    // compile-time check above tests this same value. Writing 1.05 would give a slightly different
    // factor.
    return doubleForKey(kInnerFitFactor, static_cast<double>(1.05f), Limits::drillSleeveInnerFitFactor, QStringLiteral("Sleeve fit factor"));
}

// Starts at 0, which the first read stores; reading does not advance it.
qint64 MXUserDefaults::implantId() { return integerForKey(kImplantId, 0.0); }

}  // namespace mx
