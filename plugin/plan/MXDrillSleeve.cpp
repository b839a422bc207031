#include "plugin/plan/MXDrillSleeve.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "platform/UserDefaults.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/plan/RecordFields.h"

namespace mx {

namespace {

const platform::RecordClassRegistration<MXDrillSleeve> registration(MXDrillSleeve::archiveName());

constexpr double kDefaultDistanceFromCollar = 1.0;
constexpr double kDefaultThickness = 3.0;
constexpr double kDefaultDrillLength = 17.0;
using Limits = MXDrillSleeveLimits;
static_assert(kDefaultThickness >= Limits::thickness.minimum && kDefaultThickness <= Limits::thickness.maximum);
static_assert(kDefaultDrillLength >= Limits::storedDrillLength.minimum && kDefaultDrillLength <= Limits::storedDrillLength.maximum);
static_assert(MXDefaultDrillSleeveInnerFitFactor >= Limits::fitFactor.minimum && MXDefaultDrillSleeveInnerFitFactor <= Limits::fitFactor.maximum);
// The preferences the guide window's presets and fit come from hold what a sleeve takes.
using Preferences = MXUserDefaultsLimits;
static_assert(Preferences::drillSleeveInnerFitFactor.minimum == Limits::fitFactor.minimum &&
              Preferences::drillSleeveInnerFitFactor.maximum == Limits::fitFactor.maximum);
static_assert(Preferences::drillSleeveDrillLength.minimum == Limits::kDrillLengthBeyondImplant &&
              Preferences::drillSleeveDrillLength.maximum == Limits::kMaxDrillLength);
static_assert(Preferences::drillSleeveInnerDiameter.minimum >= 2.0 * Limits::innerRadius.minimum &&
              Preferences::drillSleeveInnerDiameter.maximum <= 2.0 * Limits::innerRadius.maximum);

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

// What a stored default inner diameter can be: twice an ordinary sleeve's inner radius (a bone
// screw's sleeve writes none).
constexpr MXNumberRange kPreferredDiameter{2.0 * Limits::innerRadius.minimum, 2.0 * Limits::innerRadius.maximum};

// The preferred inner radius: half the stored inner diameter, else the smallest ordinary radius. A
// stored diameter no ordinary sleeve can have is replaced by that default (and named).
double preferredInnerRadius() {
    const std::optional<double> diameter =
        MXUserDefaults::limitedValueForKey(MXDrillSleeve::kDefaultInnerDiameterKey, kPreferredDiameter, 2.0 * double(MXDrillSleeveMinInnerRadius),
                                           QStringLiteral("Inner diameter of new drill sleeves (mm)"));
    return diameter ? static_cast<double>(float(*diameter) / 2.0f) : static_cast<double>(MXDrillSleeveMinInnerRadius);
}

// The preferred fit factor, else the built-in one; a stored factor outside the sleeve's limits is
// replaced by the built-in one (and named).
float preferredFitFactor() {
    if (!store().objectForKey(MXDrillSleeve::kInnerFitFactorKey).isValid()) return MXDefaultDrillSleeveInnerFitFactor;
    return static_cast<float>(MXUserDefaults::drillSleeveInnerFitFactor());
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

// The sleeve's limits, from the one table of MXDrillSleeveLimits.

float MXDrillSleeve::maxInnerRadius() const { return float(Limits::innerRadius.maximum); }

float MXDrillSleeve::_minInnerRadius() const {
    return float(isBoneScrewSleeve_ ? Limits::boneScrewInnerRadius.minimum : Limits::innerRadius.minimum);
}

float MXDrillSleeve::minDrillLength() const { return static_cast<float>(implantLength_ + Limits::kDrillLengthBeyondImplant); }

float MXDrillSleeve::maxDrillLength() const { return float(Limits::kMaxDrillLength); }

float MXDrillSleeve::minDistanceFromCollar() const {
    return (isBoneScrewSleeve_ || isAnchorPinSleeve_) ? 0.0f : float(Limits::kMinDistanceFromCollar);
}

float MXDrillSleeve::maxDistanceFromCollar() const { return static_cast<float>(drillLength_ - implantLength_ - Limits::kShortestSleeve); }

float MXDrillSleeve::minThickness() const { return float(Limits::thickness.minimum); }

float MXDrillSleeve::maxThickness() const { return float(Limits::thickness.maximum); }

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
    const double upper = Limits::kSetLengthShare * implantLength_;
    length_ = length < upper ? length : upper;
}

// A sleeve that becomes a bone screw or an anchor pin stands at the collar; one that becomes an
// ordinary sleeve goes back to the default distance. The 3D view sets both flags at every draw, so
// a flag set again to what the sleeve already is keeps the user's distance.
void MXDrillSleeve::setIsBoneScrewSleeve(bool isBoneScrewSleeve) {
    const bool wasAtCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    const bool wasBoneScrew = isBoneScrewSleeve_;
    isBoneScrewSleeve_ = isBoneScrewSleeve;
    kindChanged(wasAtCollar, wasBoneScrew);
}

void MXDrillSleeve::setIsAnchorPinSleeve(bool isAnchorPinSleeve) {
    const bool wasAtCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    isAnchorPinSleeve_ = isAnchorPinSleeve;
    kindChanged(wasAtCollar, isBoneScrewSleeve_);
}

// A sleeve whose kind changed takes its new kind's limits: a bone screw's bore that becomes an
// ordinary sleeve's, a pin's drill length (its implant's length) that becomes an ordinary
// drill length, an ordinary sleeve's derived length that becomes a pin's set length. Left as they
// were, they would lie outside the limits the next read of the plan applies.
void MXDrillSleeve::kindChanged(bool wasAtCollar, bool wasBoneScrew) {
    const bool atCollar = isBoneScrewSleeve_ || isAnchorPinSleeve_;
    if (atCollar == wasAtCollar && isBoneScrewSleeve_ == wasBoneScrew) return;
    if (atCollar != wasAtCollar) distanceFromCollar_ = atCollar ? 0.0 : kDefaultDistanceFromCollar;
    innerRadius_ = std::clamp(innerRadius_, double(_minInnerRadius()), std::max(double(_minInnerRadius()), double(maxInnerRadius())));
    if (atCollar) {
        length_ = std::clamp(length_, 0.0, std::max(0.0, Limits::kSetLengthShare * implantLength_));
    } else {
        drillLength_ = std::min(std::max(drillLength_, double(minDrillLength())), double(maxDrillLength()));
        distanceFromCollar_ = std::max(std::min(distanceFromCollar_, double(maxDistanceFromCollar())), double(minDistanceFromCollar()));
    }
    configure();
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

namespace {

// A stored value outside its range comes from a damaged or foreign file: it takes the value of a
// new sleeve, brought within the range, and is noted.
template <class V>
void keepWithin(V& value, MXNumberRange range, const char* what, double repaired, QStringList& notes) {
    if (MXNumberField::isWithin(double(value), range)) return;
    repaired = std::clamp(repaired, range.minimum, range.maximum);
    value = static_cast<V>(repaired);
    notes << planvalues::replaced(QLatin1String(what), repaired);
}

}  // namespace

// The rows in the order of the limit check (the archive sorts the keys it writes). Archives
// written before a value existed hold 0 for it: the inner radius, fit factor, thickness and drill
// length read as a new sleeve's then. The kind flags choose the limits.
const RecordFields<MXDrillSleeve>& MXDrillSleeve::fields() {
    using S = MXDrillSleeve;
    using Unarchiver = platform::KeyedUnarchiver;
    static const RecordField<S> rows[] = {
        field<&S::innerRadius_>("innerRadius")
            .readBy([](S& s, const Unarchiver& u, const QString& key) {
                s.innerRadius_ = u.decodeDoubleForKey(key);
                if (s.innerRadius_ == 0.0) s.innerRadius_ = preferredInnerRadius();
            })
            .checkedBy([](S& s, const RecordField<S>&, QStringList& notes) {
                keepWithin(s.innerRadius_, s.isBoneScrewSleeve_ ? Limits::boneScrewInnerRadius : Limits::innerRadius, "the inner radius",
                           preferredInnerRadius(), notes);
            }),
        field<&S::fitFactor_>("fitFactor")
            .readBy([](S& s, const Unarchiver& u, const QString& key) {
                s.fitFactor_ = u.decodeFloatForKey(key);
                if (s.fitFactor_ == 0.0f) s.fitFactor_ = preferredFitFactor();
            })
            .checkedBy([](S& s, const RecordField<S>&, QStringList& notes) {
                keepWithin(s.fitFactor_, Limits::fitFactor, "the fit factor", double(preferredFitFactor()), notes);
            }),
        field<&S::thickness_>("thickness")
            .readBy([](S& s, const Unarchiver& u, const QString& key) {
                s.thickness_ = u.decodeDoubleForKey(key);
                if (s.thickness_ == 0.0) s.thickness_ = kDefaultThickness;
            })
            .checkedBy([](S& s, const RecordField<S>&, QStringList& notes) {
                keepWithin(s.thickness_, Limits::thickness, "the thickness", kDefaultThickness, notes);
            }),
        field<&S::drillLength_>("drillLength")
            .readBy([](S& s, const Unarchiver& u, const QString& key) {
                s.drillLength_ = u.decodeDoubleForKey(key);
                if (s.drillLength_ == 0.0) s.drillLength_ = kDefaultDrillLength;
            })
            .checkedBy([](S& s, const RecordField<S>&, QStringList& notes) {
                keepWithin(s.drillLength_, s.isAtCollar() ? Limits::atCollarDrillLength : Limits::storedDrillLength, "the drill length",
                           kDefaultDrillLength, notes);
            }),
        // Archives written before the distance existed hold 0 for it, taken as it is.
        field<&S::distanceFromCollar_>("distanceFromCollar").checkedBy([](S& s, const RecordField<S>&, QStringList& notes) {
            if (s.distanceFromCollar_ != 0.0)
                keepWithin(s.distanceFromCollar_, Limits::storedDistanceFromCollar(s.isAtCollar()), "the distance from the collar",
                           s.isAtCollar() ? 0.0 : kDefaultDistanceFromCollar, notes);
        }),
        // An ordinary sleeve's length is derived from the others (configure).
        field<&S::length_>("length").checkedBy([](S& s, const RecordField<S>&, QStringList& notes) {
            if (s.isAtCollar()) keepWithin(s.length_, Limits::storedSetLength, "the length", 0.0, notes);
        }),
        field<&S::drillLengthLocked_>("drillLengthLockedKey"),
        field<&S::isBoneScrewSleeve_>("isBoneScrewSleeve"),
        field<&S::isAnchorPinSleeve_>("isAnchorPinSleeve"),
    };
    static const RecordFields<S> table(rows);
    return table;
}

void MXDrillSleeve::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void MXDrillSleeve::decode(const platform::KeyedUnarchiver& unarchiver) {
    fields().decode(*this, unarchiver);
    implantLength_ = 0.0;
    outerRadius_ = 0.0;
    // A value outside the sleeve's limits comes from a damaged or foreign file: it takes the value
    // of a new sleeve, brought within the limits.
    repairedValues_.clear();
    fields().check(*this, repairedValues_);
    for (int i = 0; i < 3; ++i) {
        collarPoint_[i] = 0.0;
        tangent_[i] = 0.0;
    }
    configure();
}

void MXDrillSleeve::noteChanges(const std::function<void()>& change) {
    const double radius = innerRadius_, drill = drillLength_, distance = distanceFromCollar_, length = length_;
    change();
    auto note = [this](double before, double after, const char* what) {
        if (before != after) repairedValues_ << planvalues::replaced(QLatin1String(what), after);
    };
    note(radius, innerRadius_, "the inner radius");
    note(drill, drillLength_, "the drill length");
    note(distance, distanceFromCollar_, "the distance from the collar");
    // An ordinary sleeve's length is derived from the others; a screw's or pin's is its own.
    if (isBoneScrewSleeve_ || isAnchorPinSleeve_) note(length, length_, "the length");
}

void MXDrillSleeve::takeKind(bool isBoneScrewSleeve, bool isAnchorPinSleeve) {
    if (isBoneScrewSleeve == isBoneScrewSleeve_ && isAnchorPinSleeve == isAnchorPinSleeve_) return;
    repairedValues_ << QStringLiteral("the kind (now %1: its implant's system makes it so)")
                           .arg(isBoneScrewSleeve   ? QStringLiteral("a bone screw's sleeve")
                                : isAnchorPinSleeve ? QStringLiteral("an anchor pin's sleeve")
                                                    : QStringLiteral("an ordinary sleeve"));
    noteChanges([&] {
        setIsBoneScrewSleeve(isBoneScrewSleeve);
        setIsAnchorPinSleeve(isAnchorPinSleeve);
    });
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
