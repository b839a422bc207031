#include "plugin/plan/MXArticulator.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <numbers>

#include "plugin/plan/MXPlanValues.h"

namespace mx {

namespace {

using platform::Point3D;

constexpr double kDegree = std::numbers::pi / 180.0;

Point3D operator+(const Point3D& a, const Point3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3D operator-(const Point3D& a, const Point3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3D operator*(const Point3D& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
Point3D operator-(const Point3D& a) { return {-a.x, -a.y, -a.z}; }
double dot(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3D cross(const Point3D& a, const Point3D& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(const Point3D& a) { return std::sqrt(dot(a, a)); }
Point3D unit(const Point3D& a) { return a * (1.0 / length(a)); }
Point3D midpoint(const Point3D& a, const Point3D& b) { return (a + b) * 0.5; }
bool isFinite(const Point3D& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The right-handed rotation of p by `angle` about the unit axis u through the origin.
Point3D rotated(const Point3D& p, const Point3D& u, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return p * c + cross(u, p) * s + u * (dot(u, p) * (1.0 - c));
}

// The same about the axis u through `centre`.
Point3D rotatedAbout(const Point3D& p, const Point3D& centre, const Point3D& u, double angle) {
    return rotated(p - centre, u, angle) + centre;
}

// The unit normal of the plane through o, p1, p2, turned so that its z is not negative.
Point3D upwardPlaneNormal(const Point3D& o, const Point3D& p1, const Point3D& p2) {
    Point3D n = unit(cross(p1 - o, p2 - o));
    if (n.z < 0.0) n = -n;
    return n;
}

// Three points span a plane when the cross product of two sides is not negligible against the
// sides' own lengths.
bool spanPlane(const Point3D& a, const Point3D& b, const Point3D& c) {
    const Point3D u = b - a, v = c - a;
    const double area = length(cross(u, v));
    return area > 1e-9 * length(u) * length(v) && area > 0.0;
}

// The list holds numbers, and the jaw's flag as a number or a flag.
bool isNumber(const QVariant& value) {
    return value.userType() == QMetaType::Bool || planvalues::number(value).has_value();
}

}  // namespace

MXArticulator::MXArticulator() {
    // The posterior occlusal points of a new articulator: 20 mm to each side of the incisal point,
    // 45 mm behind it, on an occlusal plane tilted by 10 degrees.
    const double rise = 45.0 / std::tan(std::numbers::pi / 2.0 - 0.17453292519943295);
    occPoint1_ = bonwillPoint_ + Point3D(-20.0, 45.0, rise);
    occPoint2_ = bonwillPoint_ + Point3D(20.0, 45.0, rise);
    recompute();
}

template <class Change>
bool MXArticulator::tryChange(Change change) {
    MXArticulator candidate = *this;
    change(candidate);
    if (!candidate.isInDomain()) return false;
    *this = candidate;
    return true;
}

bool MXArticulator::isInDomain() const {
    for (double value : {interCondylarDistance_, bonwillSideDistance_, condylarAngle_, balkwillAngle_, sideShift_, angleZ_,
                         biteOpening_, biteProtrusion_, biteLaterotrusion_})
        if (!std::isfinite(value)) return false;
    if (!isFinite(bonwillPoint_) || !isFinite(occPoint1_) || !isFinite(occPoint2_)) return false;
    // What a jaw can be: distances and movements within kMaxDistance, angles within half a turn,
    // the occlusal points within a point's range of the 3D view.
    for (const Point3D& p : {bonwillPoint_, occPoint1_, occPoint2_})
        if (!planvalues::isCoordinate(p.x) || !planvalues::isCoordinate(p.y) || !planvalues::isCoordinate(p.z)) return false;
    // The three points lie on one jaw, wherever the scanner's origin puts it.
    if (length(occPoint1_ - bonwillPoint_) > kMaxPointSpread || length(occPoint2_ - bonwillPoint_) > kMaxPointSpread ||
        length(occPoint2_ - occPoint1_) > kMaxPointSpread)
        return false;
    for (double angle : {condylarAngle_, balkwillAngle_, angleZ_})
        if (std::abs(angle) > kMaxAngle) return false;
    if (interCondylarDistance_ > kMaxDistance || bonwillSideDistance_ > kMaxDistance) return false;
    if (!(sideShift_ >= 0.0) || sideShift_ > kMaxDistance) return false;
    for (double movement : {biteOpening_, biteProtrusion_, biteLaterotrusion_})
        if (std::abs(movement) > kMaxDistance) return false;
    if (!spanPlane(bonwillPoint_, occPoint1_, occPoint2_)) return false;
    // A triangle of positive height with the condyles apart.
    if (!(interCondylarDistance_ > 0.0) || !(interCondylarDistance_ < 2.0 * bonwillSideDistance_)) return false;
    const double height = std::sqrt(bonwillSideDistance_ * bonwillSideDistance_ - interCondylarDistance_ * interCondylarDistance_ / 4.0);
    if (!(height > 0.0)) return false;
    // Movements with an angle.
    if (std::abs(biteOpening_) > 2.0 * height) return false;
    if (std::abs(biteLaterotrusion_) > 2.0 * bonwillSideDistance_) return false;
    // Whatever slipped through the checks above still has to give finite points.
    for (const Point3D& p : {occNormal_, protrusionVector_, protrusionNormal_, bonwillTriangleVector_, dynBonwillTriangleVector_, occP1_,
                             occP2_, occP3_, occP4_, leftCondylar_, rightCondylar_, rotationCenter_, dynRotationCenter_, dynLeft_,
                             dynRight_, dynBonwillPoint_, jawRotation_[0], jawRotation_[1], jawRotation_[2]})
        if (!isFinite(p)) return false;
    return std::isfinite(bonwillTriangleHeight_) && std::isfinite(biteOpeningAngleInRad_) &&
           std::isfinite(biteLaterotrusionAngleInRad_);
}

void MXArticulator::recompute() {
    const Point3D& B = bonwillPoint_;
    occNormal_ = upwardPlaneNormal(B, occPoint1_, occPoint2_);
    // Tilt of the occlusal plane, then the Bonwill triangle's inclination below the horizontal.
    const double theta = std::numbers::pi / 2.0 - std::atan2(std::abs(occNormal_.z), std::abs(occNormal_.y));
    const double phi = theta + balkwillAngle_ * kDegree;
    const double halfDistance = interCondylarDistance_ / 2.0;
    bonwillTriangleHeight_ = std::sqrt(bonwillSideDistance_ * bonwillSideDistance_ - halfDistance * halfDistance);
    const double H = bonwillTriangleHeight_;
    const double a = H * std::sin(std::numbers::pi / 2.0 - phi);
    const double b = std::sqrt(std::max(0.0, H * H - a * a));
    const double zeta = angleZ_ * kDegree;
    const double c = a * std::cos(std::numbers::pi / 2.0 - zeta);
    const double d = a * std::sin(std::numbers::pi / 2.0 - zeta);
    const double e = halfDistance * std::cos(std::numbers::pi / 2.0 - zeta);
    const double f = halfDistance * std::sin(std::numbers::pi / 2.0 - zeta);
    leftCondylar_ = B + Point3D(c + f, d - e, b);
    rightCondylar_ = B + Point3D(c - f, d + e, b);
    rotationCenter_ = {(leftCondylar_.x + rightCondylar_.x) / 2.0, (leftCondylar_.y + rightCondylar_.y) / 2.0, rightCondylar_.z};
    bonwillTriangleVector_ = unit(B - rotationCenter_);
    protrusionVector_ = rotated(bonwillTriangleVector_, unit(leftCondylar_ - rightCondylar_), condylarAngle_ * kDegree - phi);
    protrusionNormal_ = upwardPlaneNormal(leftCondylar_, rightCondylar_, rotationCenter_ + protrusionVector_ * 30.0);
    // The occlusal plane shown in the view.
    const Point3D M = midpoint(occPoint1_, occPoint2_);
    const Point3D u = occPoint2_.x > occPoint1_.x ? unit(occPoint1_ - occPoint2_) : unit(occPoint2_ - occPoint1_);
    const Point3D w = unit(M - B);
    occP1_ = M + u * 30.0 + w * 10.0;
    occP4_ = M - u * 30.0 + w * 10.0;
    occP2_ = B + u * 21.0;
    occP3_ = B - u * 21.0;
    updateOpeningAngle();
    updateLaterotrusionAngle();
    updateDynRotationCenter();
}

void MXArticulator::updateOpeningAngle() { biteOpeningAngleInRad_ = 2.0 * std::asin(biteOpening_ / 2.0 / bonwillTriangleHeight_); }

void MXArticulator::updateLaterotrusionAngle() {
    biteLaterotrusionAngleInRad_ = 2.0 * std::asin(biteLaterotrusion_ / 2.0 / bonwillSideDistance_);
}

void MXArticulator::updateDynRotationCenter() {
    // Protrusion along the condylar path.
    Point3D t = protrusionVector_ * biteProtrusion_;
    if (!isMaxillary_) t = -t;
    dynLeft_ = leftCondylar_ + t;
    dynRight_ = rightCondylar_ + t;
    dynBonwillPoint_ = bonwillPoint_ + t;
    // Side shift towards the working side, at most sideShift.
    const bool toTheRight = biteLaterotrusion_ < 0.0;
    Point3D s = unit(leftCondylar_ - rightCondylar_);
    if (toTheRight) s = -s;
    const double angleInDegrees = std::abs(biteLaterotrusionAngleInRad_ / kDegree);
    const double shift = angleInDegrees < sideShift_ ? angleInDegrees : sideShift_;
    Point3D shiftVector = s * shift;
    if (isMaxillary_) shiftVector = -shiftVector;
    dynLeft_ = dynLeft_ + shiftVector;
    dynRight_ = dynRight_ + shiftVector;
    dynBonwillPoint_ = dynBonwillPoint_ + shiftVector;
    // Laterotrusion about the working condyle.
    const double lateroAngle = isMaxillary_ ? -biteLaterotrusionAngleInRad_ : biteLaterotrusionAngleInRad_;
    if (toTheRight) {
        dynLeft_ = rotatedAbout(dynLeft_, dynRight_, protrusionNormal_, lateroAngle);
        dynBonwillPoint_ = rotatedAbout(dynBonwillPoint_, dynRight_, protrusionNormal_, lateroAngle);
    } else {
        dynRight_ = rotatedAbout(dynRight_, dynLeft_, protrusionNormal_, lateroAngle);
        dynBonwillPoint_ = rotatedAbout(dynBonwillPoint_, dynLeft_, protrusionNormal_, lateroAngle);
    }
    dynRotationCenter_ = midpoint(dynLeft_, dynRight_);
    // Opening about the hinge through both condyles where they are now: after a laterotrusion the
    // condyles' axis has turned with the jaw, and a hinge beside them would bend the jaw.
    double openingAngle = biteOpeningAngleInRad_;
    if (toTheRight) openingAngle = -openingAngle;
    if (!isMaxillary_) openingAngle = -openingAngle;
    const Point3D hinge = toTheRight ? unit(dynRight_ - dynLeft_) : unit(dynLeft_ - dynRight_);
    dynBonwillPoint_ = rotatedAbout(dynBonwillPoint_, dynRotationCenter_, hinge, openingAngle);
    dynBonwillTriangleVector_ = unit(dynBonwillPoint_ - dynRotationCenter_);
    // The jaw's turn as a whole: the hinge at rest is s, turned by the laterotrusion; so the
    // opening about s, then the laterotrusion. Its columns are the turned axes x, y, z.
    const Point3D axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int i = 0; i < 3; ++i) jawRotation_[i] = rotated(rotated(axes[i], s, openingAngle), protrusionNormal_, lateroAngle);
}

bool MXArticulator::setOcclusalPoint1(const Point3D& a, const Point3D& b, const Point3D& c) {
    return tryChange([&](MXArticulator& m) {
        // The most anterior point; of equal ones the earliest, never a more posterior one.
        if (a.y <= b.y && a.y <= c.y) {
            m.bonwillPoint_ = a;
            m.occPoint1_ = b;
            m.occPoint2_ = c;
        } else if (b.y <= c.y) {
            m.bonwillPoint_ = b;
            m.occPoint1_ = a;
            m.occPoint2_ = c;
        } else {
            m.bonwillPoint_ = c;
            m.occPoint1_ = a;
            m.occPoint2_ = b;
        }
        m.recompute();
    });
}

bool MXArticulator::setInterCondylarDistance(double value) {
    return tryChange([value](MXArticulator& m) { m.interCondylarDistance_ = value; m.recompute(); });
}
bool MXArticulator::setBonwillSideDistance(double value) {
    return tryChange([value](MXArticulator& m) { m.bonwillSideDistance_ = value; m.recompute(); });
}
bool MXArticulator::setCondylarAngle(double degrees) {
    return tryChange([degrees](MXArticulator& m) { m.condylarAngle_ = degrees; m.recompute(); });
}
bool MXArticulator::setBalkwillAngle(double degrees) {
    return tryChange([degrees](MXArticulator& m) { m.balkwillAngle_ = degrees; m.recompute(); });
}
bool MXArticulator::setSideShift(double value) {
    return tryChange([value](MXArticulator& m) { m.sideShift_ = value; m.recompute(); });
}
bool MXArticulator::setAngleZ(double degrees) {
    return tryChange([degrees](MXArticulator& m) { m.angleZ_ = degrees; m.recompute(); });
}
void MXArticulator::setIsMaxillary(bool maxillary) {
    isMaxillary_ = maxillary;
    recompute();
}

bool MXArticulator::setBiteOpening(double value) {
    return tryChange([value](MXArticulator& m) {
        m.biteOpening_ = value;
        m.updateOpeningAngle();
        m.updateDynRotationCenter();
    });
}
bool MXArticulator::setBiteProtrusion(double value) {
    return tryChange([value](MXArticulator& m) {
        m.biteProtrusion_ = value;
        m.updateDynRotationCenter();
    });
}
bool MXArticulator::setBiteLaterotrusion(double value) {
    return tryChange([value](MXArticulator& m) {
        m.biteLaterotrusion_ = value;
        m.updateLaterotrusionAngle();
        m.updateDynRotationCenter();
    });
}

void MXArticulator::getOcclusalP1(Point3D& p1, Point3D& p2, Point3D& p3, Point3D& p4) const {
    p1 = occP1_;
    p2 = occP2_;
    p3 = occP3_;
    p4 = occP4_;
}

Point3D MXArticulator::getTranslationVector() const { return dynBonwillPoint_ - bonwillPoint_; }

Point3D MXArticulator::getOrientation() const {
    // R = Rz(z) Rx(x) Ry(y): R[2][1] = sin x, R[2][0] = -cos x sin y, R[2][2] = cos x cos y,
    // R[0][1] = -sin z cos x, R[1][1] = cos z cos x. Column c of R is jawRotation_[c].
    const Point3D& cx = jawRotation_[0];
    const Point3D& cy = jawRotation_[1];
    const Point3D& cz = jawRotation_[2];
    const double x = std::atan2(cy.z, std::hypot(cx.z, cz.z));
    const double y = std::atan2(-cx.z, cz.z);
    const double z = std::atan2(-cy.x, cy.y);
    return {x / kDegree, y / kDegree, z / kDegree};
}

QVariantList MXArticulator::getArticulatorProperties() const {
    return {interCondylarDistance_, bonwillSideDistance_, condylarAngle_, balkwillAngle_, sideShift_, angleZ_,
            biteOpening_,           biteProtrusion_,      biteLaterotrusion_, bonwillPoint_.x, bonwillPoint_.y,
            bonwillPoint_.z,        occPoint1_.x,         occPoint1_.y,    occPoint1_.z,     occPoint2_.x,
            occPoint2_.y,           occPoint2_.z,         QVariant(isMaxillary_)};
}

bool MXArticulator::setArticulatorPropertiesWithArray(const QVariantList& properties) {
    if (properties.size() != kNumberOfProperties) return false;
    for (const QVariant& value : properties)
        if (!isNumber(value)) return false;
    auto at = [&properties](int index) { return properties.at(index).toDouble(); };
    // Every step on a copy: the list is taken whole or not at all.
    MXArticulator m = *this;
    m.interCondylarDistance_ = at(0);
    m.bonwillSideDistance_ = at(1);
    m.condylarAngle_ = at(2);
    m.balkwillAngle_ = at(3);
    m.sideShift_ = at(4);
    m.angleZ_ = at(5);
    m.isMaxillary_ = at(18) != 0.0;
    // The movements come after the points: at rest meanwhile.
    m.biteOpening_ = m.biteProtrusion_ = m.biteLaterotrusion_ = 0.0;
    m.recompute();
    if (!m.isInDomain()) return false;
    if (!m.setOcclusalPoint1({at(9), at(10), at(11)}, {at(12), at(13), at(14)}, {at(15), at(16), at(17)})) return false;
    m.biteOpening_ = at(6);
    m.updateOpeningAngle();
    m.biteProtrusion_ = at(7);
    m.biteLaterotrusion_ = at(8);
    m.updateLaterotrusionAngle();
    m.updateDynRotationCenter();
    if (!m.isInDomain() || !m.isWithinTheWindowsLimits()) return false;
    *this = m;
    return true;
}

bool MXArticulator::isWithinTheWindowsLimits() const {
    using L = MXArticulatorLimits;
    const std::pair<double, MXNumberRange> values[] = {
        {biteOpening_, L::opening},
        {biteProtrusion_, L::protrusion},
        {biteLaterotrusion_, L::laterotrusion},
        {interCondylarDistance_, L::interCondylarDistance},
        {bonwillSideDistance_, L::bonwillSideDistance},
        {condylarAngle_, L::angle},
        {balkwillAngle_, L::angle},
        {angleZ_, L::angle},
        {sideShift_, L::sideShift},
    };
    return std::all_of(std::begin(values), std::end(values), [](const auto& v) { return MXNumberField::isWithin(v.first, v.second); });
}

}  // namespace mx
