#include "plugin/plan/MXDrillSleeve.h"

#include <cmath>
#include <type_traits>

#include "platform/UserDefaults.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

namespace {

const platform::RecordClassRegistration<MXDrillSleeve> registration(MXDrillSleeve::archiveName());

namespace keys {
const QString innerRadius = QStringLiteral("innerRadius");
const QString distanceFromCollar = QStringLiteral("distanceFromCollar");
const QString drillLength = QStringLiteral("drillLength");
const QString thickness = QStringLiteral("thickness");
const QString drillLengthLocked = QStringLiteral("drillLengthLockedKey");
const QString isBoneScrewSleeve = QStringLiteral("isBoneScrewSleeve");
const QString isAnchorPinSleeve = QStringLiteral("isAnchorPinSleeve");
const QString fitFactor = QStringLiteral("fitFactor");
const QString length = QStringLiteral("length");
}  // namespace keys

constexpr double kDefaultDistanceFromCollar = 1.0;
constexpr double kDefaultThickness = 3.0;
constexpr double kDefaultDrillLength = 17.0;
// What a stored sleeve can be (mm): radii and wall thicknesses up to 10 mm, lengths up to 100 mm,
// a fit factor up to 10; every size positive (the distance from the collar may be 0).
constexpr double kMaxStoredSize = 10.0;
constexpr double kMaxStoredLength = 100.0;
constexpr double kMaxStoredFitFactor = 10.0;

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

// The preferred inner radius: half the stored inner diameter, else the smallest ordinary radius.
double preferredInnerRadius() {
    if (store().objectForKey(MXDrillSleeve::kDefaultInnerDiameterKey).isValid())
        return static_cast<double>(store().floatForKey(MXDrillSleeve::kDefaultInnerDiameterKey) / 2.0f);
    return static_cast<double>(MXDrillSleeveMinInnerRadius);
}

// The preferred fit factor, else the built-in one.
float preferredFitFactor() {
    if (store().objectForKey(MXDrillSleeve::kInnerFitFactorKey).isValid())
        return store().floatForKey(MXDrillSleeve::kInnerFitFactorKey);
    return MXDefaultDrillSleeveInnerFitFactor;
}

}  // namespace

const QString MXDrillSleeve::kDefaultInnerDiameterKey = QStringLiteral("MPRDrillSleeveDefaultInnerDiameter");
const QString MXDrillSleeve::kInnerFitFactorKey = QStringLiteral("MPRDrillSleeveInnerFitFactorKey");

MXDrillSleeve::MXDrillSleeve() = default;

MXDrillSleeve::MXDrillSleeve(float implantLengthInMm)
    : fitFactor_(preferredFitFactor()),
      innerRadius_(preferredInnerRadius()),
      distanceFromCollar_(kDefaultDistanceFromCollar),
      drillLength_(kDefaultDrillLength),
      implantLength_(static_cast<double>(implantLengthInMm)),
      thickness_(kDefaultThickness) {
    configure();
}

MXDrillSleeve::~MXDrillSleeve() = default;

MXDrillSleevePtr MXDrillSleeve::copy() const {
    // The fields as they are: going through the setters would apply the limits again (a sleeve
    // read from an archive may lie outside them) and would rewrite the user's preferred inner
    // diameter and fit factor with this sleeve's values at every record copy and undo snapshot.
    MXDrillSleevePtr sleeve(new MXDrillSleeve(*this));
    sleeve->repairedValues_.clear();
    return sleeve;
}

// ---- limits ----

float MXDrillSleeve::maxInnerRadius() const { return 4.0f; }

float MXDrillSleeve::_minInnerRadius() const { return isBoneScrewSleeve_ ? 0.04f : MXDrillSleeveMinInnerRadius; }

float MXDrillSleeve::minDrillLength() const { return static_cast<float>(implantLength_ + 1.0 + 4.0); }

float MXDrillSleeve::maxDrillLength() const { return 30.0f; }

float MXDrillSleeve::minDistanceFromCollar() const { return (isBoneScrewSleeve_ || isAnchorPinSleeve_) ? 0.0f : 1.0f; }

float MXDrillSleeve::maxDistanceFromCollar() const { return static_cast<float>(drillLength_ - implantLength_ - 4.0); }

float MXDrillSleeve::minThickness() const { return 2.0f; }

float MXDrillSleeve::maxThickness() const { return 4.0f; }

// ---- setters ----

void MXDrillSleeve::setInnerRadius(double innerRadius) {
    if (!std::isfinite(innerRadius)) return;
    double radius = innerRadius;
    const double upper = static_cast<double>(maxInnerRadius());
    const double lower = static_cast<double>(_minInnerRadius());
    if (radius > upper) radius = upper;
    if (radius < lower) radius = lower;
    innerRadius_ = radius;
    // The diameter the sleeve took becomes the default of later sleeves: a request beyond the
    // limits must not make later sleeves start outside them.
    if (!isBoneScrewSleeve_) store().setFloat(static_cast<float>(2.0 * radius), kDefaultInnerDiameterKey);
    configure();
}

void MXDrillSleeve::setDrillLength(double drillLength) {
    if (!std::isfinite(drillLength)) return;
    if (isBoneScrewSleeve_ || isAnchorPinSleeve_) {
        drillLength_ = drillLength;
    } else {
        double value = drillLength;
        const double lower = static_cast<double>(minDrillLength());
        const double upper = static_cast<double>(maxDrillLength());
        if (value < lower) value = lower;
        if (value > upper) value = upper;
        drillLength_ = value;
    }
    configure();
}

void MXDrillSleeve::setImplantLength(double implantLength) {
    if (!std::isfinite(implantLength)) return;
    implantLength_ = implantLength;
    setDrillLength(drillLength_);
    configure();
}

void MXDrillSleeve::setDistanceFromCollar(double distanceFromCollar) {
    if (!std::isfinite(distanceFromCollar)) return;
    double value = distanceFromCollar;
    const double upper = static_cast<double>(maxDistanceFromCollar());
    const double lower = static_cast<double>(minDistanceFromCollar());
    if (value > upper) value = upper;
    if (value < lower) value = lower;
    distanceFromCollar_ = value;
    configure();
}

void MXDrillSleeve::setThickness(double thickness) {
    if (!std::isfinite(thickness)) return;
    double value = thickness;
    const double lower = static_cast<double>(minThickness());
    const double upper = static_cast<double>(maxThickness());
    if (value < lower) value = lower;
    if (value > upper) value = upper;
    thickness_ = value;
    configure();
}

void MXDrillSleeve::setFitFactor(float fitFactor) {
    if (!std::isfinite(fitFactor)) return;
    fitFactor_ = fitFactor;
    configure();
    store().setFloat(fitFactor, kInnerFitFactorKey);
}

void MXDrillSleeve::setLength(double length) {
    if (!std::isfinite(length)) return;
    if (!isBoneScrewSleeve_ && !isAnchorPinSleeve_) return;
    const double upper = 0.75 * implantLength_;
    length_ = length < upper ? length : upper;
}

// A sleeve that becomes a bone screw or an anchor pin stands at the collar; one that becomes an
// ordinary sleeve goes back to the default distance. The 3D view sets both flags at every draw, so
// a flag set again to what the sleeve already is keeps the user's distance.
void MXDrillSleeve::setIsBoneScrewSleeve(bool isBoneScrewSleeve) {
    const bool wasAtCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    isBoneScrewSleeve_ = isBoneScrewSleeve;
    kindChanged(wasAtCollar);
}

void MXDrillSleeve::setIsAnchorPinSleeve(bool isAnchorPinSleeve) {
    const bool wasAtCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    isAnchorPinSleeve_ = isAnchorPinSleeve;
    kindChanged(wasAtCollar);
}

void MXDrillSleeve::kindChanged(bool wasAtCollar) {
    const bool atCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    if (atCollar != wasAtCollar) distanceFromCollar_ = atCollar ? 0.0 : kDefaultDistanceFromCollar;
}

void MXDrillSleeve::setCollarPoint(const double collarPoint[3]) {
    for (int i = 0; i < 3; ++i) collarPoint_[i] = collarPoint[i];
}

void MXDrillSleeve::getCollarPoint(double collarPoint[3]) const {
    for (int i = 0; i < 3; ++i) collarPoint[i] = collarPoint_[i];
}

void MXDrillSleeve::setTangent(const double tangent[3]) {
    for (int i = 0; i < 3; ++i) tangent_[i] = tangent[i];
}

void MXDrillSleeve::getTangent(double tangent[3]) const {
    for (int i = 0; i < 3; ++i) tangent[i] = tangent_[i];
}

void MXDrillSleeve::configure() {
    if (!isBoneScrewSleeve_ && !isAnchorPinSleeve_) length_ = drillLength_ - implantLength_ - distanceFromCollar_;
    outerRadius_ = innerRadius_ * static_cast<double>(fitFactor_) + thickness_;
}

// ---- presets ----

double MXDrillSleeve::smallDrillLength() { return MXUserDefaults::drillSleeveSmallDrillLength(); }
double MXDrillSleeve::mediumDrillLength() { return MXUserDefaults::drillSleeveMediumDrillLength(); }
double MXDrillSleeve::longDrillLength() { return MXUserDefaults::drillSleeveLongDrillLength(); }
double MXDrillSleeve::narrowInnerDiameter() { return MXUserDefaults::drillSleeveNarrowInnerDiameter(); }
double MXDrillSleeve::wideInnerDiameter() { return MXUserDefaults::drillSleeveWideInnerDiameter(); }

// ---- keyed archiving ----

void MXDrillSleeve::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeDouble(innerRadius_, keys::innerRadius);
    archiver.encodeDouble(distanceFromCollar_, keys::distanceFromCollar);
    archiver.encodeDouble(drillLength_, keys::drillLength);
    archiver.encodeDouble(thickness_, keys::thickness);
    archiver.encodeBool(drillLengthLocked_, keys::drillLengthLocked);
    archiver.encodeBool(isBoneScrewSleeve_, keys::isBoneScrewSleeve);
    archiver.encodeBool(isAnchorPinSleeve_, keys::isAnchorPinSleeve);
    archiver.encodeFloat(fitFactor_, keys::fitFactor);
    archiver.encodeDouble(length_, keys::length);
}

void MXDrillSleeve::decode(const platform::KeyedUnarchiver& unarchiver) {
    innerRadius_ = unarchiver.decodeDoubleForKey(keys::innerRadius);
    distanceFromCollar_ = unarchiver.decodeDoubleForKey(keys::distanceFromCollar);
    drillLength_ = unarchiver.decodeDoubleForKey(keys::drillLength);
    thickness_ = unarchiver.decodeDoubleForKey(keys::thickness);
    drillLengthLocked_ = unarchiver.decodeBoolForKey(keys::drillLengthLocked);
    isBoneScrewSleeve_ = unarchiver.decodeBoolForKey(keys::isBoneScrewSleeve);
    isAnchorPinSleeve_ = unarchiver.decodeBoolForKey(keys::isAnchorPinSleeve);
    fitFactor_ = unarchiver.decodeFloatForKey(keys::fitFactor);
    length_ = unarchiver.decodeDoubleForKey(keys::length);
    implantLength_ = 0.0;
    outerRadius_ = 0.0;

    // Archives written before a value existed hold 0 for it.
    if (innerRadius_ == 0.0) innerRadius_ = preferredInnerRadius();
    if (fitFactor_ == 0.0f) fitFactor_ = preferredFitFactor();
    if (thickness_ == 0.0) thickness_ = kDefaultThickness;
    if (drillLength_ == 0.0) drillLength_ = kDefaultDrillLength;
    // A size no sleeve can have comes from a damaged file: it takes the value of a new sleeve.
    repairedValues_.clear();
    const bool atCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    // Sizes above `low` (or from `low` on, for the distance and the length) up to `high`.
    auto check = [this](auto& value, double low, bool lowIncluded, double high, const char* what, double repaired) {
        if ((value > low || (lowIncluded && value == low)) && value <= high) return;
        value = static_cast<std::remove_reference_t<decltype(value)>>(repaired);
        repairedValues_ << planvalues::replaced(QLatin1String(what), repaired);
    };
    check(innerRadius_, 0.0, false, kMaxStoredSize, "the inner radius", preferredInnerRadius());
    check(fitFactor_, 0.0, false, kMaxStoredFitFactor, "the fit factor", double(preferredFitFactor()));
    check(thickness_, 0.0, false, kMaxStoredSize, "the thickness", kDefaultThickness);
    check(drillLength_, 0.0, false, kMaxStoredLength, "the drill length", kDefaultDrillLength);
    check(distanceFromCollar_, 0.0, true, kMaxStoredLength, "the distance from the collar", atCollar ? 0.0 : kDefaultDistanceFromCollar);
    check(length_, -kMaxStoredLength, true, kMaxStoredLength, "the length", 0.0);

    for (int i = 0; i < 3; ++i) {
        collarPoint_[i] = 0.0;
        tangent_[i] = 0.0;
    }
    configure();
}

void MXDrillSleeve::axisSegment(double start[3], double end[3], double extraLength) const {
    const double d = distanceFromCollar_, L = length_, e = extraLength;
    const bool pinOrScrew = isAnchorPinSleeve_ || isBoneScrewSleeve_;
    const double a = pinOrScrew ? e - d : -d;
    const double b = pinOrScrew ? -(d + L) : -(d + L + e);
    pointsAlong(start, end, a, b, collarPoint_, tangent_);
}

void MXDrillSleeve::pointsAlong(double start[3], double end[3], double a, double b, const double point[3],
                                const double unitVector[3]) {
    for (int i = 0; i < 3; ++i) {
        start[i] = point[i] + a * unitVector[i];
        end[i] = point[i] + b * unitVector[i];
    }
}

}  // namespace mx
