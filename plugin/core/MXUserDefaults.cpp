#include "plugin/core/MXUserDefaults.h"

#include <cmath>

#include "platform/UserDefaults.h"

namespace mx {

namespace {

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

bool hasObject(const QString& key) { return store().objectForKey(key).isValid(); }

// The double truncated toward zero; 0 for a value that no 64-bit integer holds.
qint64 truncatedInteger(double value) {
    const double t = std::trunc(value);
    // 2^63 is exactly representable; every whole double in [-2^63, 2^63) fits.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(t >= -kLimit && t < kLimit)) return 0;
    return static_cast<qint64>(t);
}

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

constexpr double kNarrowInnerDiameterDefault = 5.0;
constexpr double kWideInnerDiameterDefault = 5.4;
constexpr double kSmallDrillLengthDefault = 19.0;
constexpr double kMediumDrillLengthDefault = 22.0;
constexpr double kLongDrillLengthDefault = 25.0;

}  // namespace

bool MXUserDefaults::BOOLForKey(const QString& key, bool defaultValue) {
    if (hasObject(key)) return store().boolForKey(key);
    store().setBool(defaultValue, key);
    return defaultValue;
}

double MXUserDefaults::doubleForKey(const QString& key, double defautValue) {
    if (hasObject(key)) return store().doubleForKey(key);
    store().setDouble(defautValue, key);
    return defautValue;
}

qint64 MXUserDefaults::integerForKey(const QString& key, double defautValue) {
    if (hasObject(key)) return store().integerForKey(key);
    const qint64 value = truncatedInteger(defautValue);
    store().setInteger(value, key);
    return value;
}

void MXUserDefaults::setBOOL(bool value, const QString& key) {
    store().setBool(value, key);
    store().synchronize();
}

void MXUserDefaults::setDouble(double value, const QString& key) { store().setDouble(value, key); }

void MXUserDefaults::setInteger(qint64 value, const QString& key) { store().setInteger(value, key); }

bool MXUserDefaults::openSRViewAtPluginStart() { return BOOLForKey(kOpenSRViewAtPluginStart, false); }
bool MXUserDefaults::askForClipping() { return BOOLForKey(kAskForClipping, true); }
bool MXUserDefaults::askForClosingSRView() { return BOOLForKey(kAskForClosingSRView, true); }
bool MXUserDefaults::fix3DPointOffset() { return BOOLForKey(kFix3DPointOffset, false); }
bool MXUserDefaults::implantAutoDiameter() { return BOOLForKey(kImplantAutoDiameter, false); }
double MXUserDefaults::favoriteImplantDiameter() { return doubleForKey(kFavoriteImplantDiameter, 4.0); }

double MXUserDefaults::drillSleeveNarrowInnerDiameter() {
    return doubleForKey(kNarrowInnerDiameter, kNarrowInnerDiameterDefault);
}
void MXUserDefaults::resetDrillSleeveNarrowInnerDiameter() {
    setDouble(kNarrowInnerDiameterDefault, kNarrowInnerDiameter);
}

double MXUserDefaults::drillSleeveWideInnerDiameter() {
    return doubleForKey(kWideInnerDiameter, kWideInnerDiameterDefault);
}
void MXUserDefaults::resetDrillSleeveWideInnerDiameter() { setDouble(kWideInnerDiameterDefault, kWideInnerDiameter); }

double MXUserDefaults::drillSleeveSmallDrillLength() {
    return doubleForKey(kSmallDrillLength, kSmallDrillLengthDefault);
}
void MXUserDefaults::resetDrillSleeveSmallDrillLength() { setDouble(kSmallDrillLengthDefault, kSmallDrillLength); }

double MXUserDefaults::drillSleeveMediumDrillLength() {
    return doubleForKey(kMediumDrillLength, kMediumDrillLengthDefault);
}
void MXUserDefaults::resetDrillSleeveMediumDrillLength() { setDouble(kMediumDrillLengthDefault, kMediumDrillLength); }

double MXUserDefaults::drillSleeveLongDrillLength() { return doubleForKey(kLongDrillLength, kLongDrillLengthDefault); }
void MXUserDefaults::resetDrillSleeveLongDrillLength() { setDouble(kLongDrillLengthDefault, kLongDrillLength); }

double MXUserDefaults::drillSleeveInnerFitFactor() {
    return doubleForKey(kInnerFitFactor, static_cast<double>(1.05f));
}

qint64 MXUserDefaults::implantId() { return integerForKey(kImplantId, 0.0); }

}  // namespace mx
