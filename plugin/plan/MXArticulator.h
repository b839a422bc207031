#pragma once
// The virtual articulator: from the incisal (Bonwill) point, two posterior occlusal points picked
// on the working model and a few anatomical settings it places the condyles of a Bonwill triangle,
// and from the three jaw movements (opening, protrusion, laterotrusion; millimetres of incisal
// travel) it computes where the antagonist goes: a translation and three orientation angles.
// Points are in patient millimetres (x to the patient's left, y posterior, z superior), angles of
// the settings in degrees. The 3D view keeps one per 3D window (SRViewMXArticulator) and the
// principal class keeps a reference to it for the planning archive.
//
// Every setter recomputes all derived points at once. A value for which the triangle or a movement
// has no real geometry is refused (the setter answers false and nothing changes):
//   - a value that is not finite, an angle beyond kMaxAngle either way, a distance, a movement or
//     the side shift beyond kMaxDistance, a negative side shift, an occlusal point that is no point
//     of the 3D view (planvalues::isCoordinate), two of the three points farther apart than
//     kMaxPointSpread (points of one jaw: the view's range alone would let them lie metres apart);
//   - interCondylarDistance not above 0, or not below twice bonwillSideDistance (no triangle);
//   - |biteOpening| above twice the triangle height, |biteLaterotrusion| above twice
//     bonwillSideDistance (no opening or laterotrusion angle); a setting that would leave the
//     current movements without an angle is refused as well;
//   - three occlusal points on one line (no occlusal plane).
// So no derived value is ever NaN.
//
// A stored list (setArticulatorPropertiesWithArray) is refused as well when a setting or movement
// lies outside MXArticulatorLimits, what the articulator window takes.
//
// Stored form (getArticulatorProperties / setArticulatorPropertiesWithArray), a list of exactly 19
// numbers:
//
//     0 interCondylarDistance (105)   1 bonwillSideDistance (105)   2 condylarAngle (35)
//     3 balkwillAngle (22)            4 sideShift (5)               5 angleZ (0)
//     6 biteOpening (0)               7 biteProtrusion (0)          8 biteLaterotrusion (0)
//     9-11 bonwillPoint (0, -35, 0)
//     12-14 occPoint1 (-20, 10, 45 / tan 80 degrees)   15-17 occPoint2 (20, 10, 45 / tan 80 degrees)
//     18 isMaxillary (a boolean; false)
//
// (in brackets: the values of a new articulator). A list of another length, one with an entry
// that is not a number, or one whose values are refused as above changes nothing.
//
// Main thread only.
#include <QVariantList>

#include "platform/BoxedValues.h"
#include "plugin/core/MXNumberField.h"

namespace mx {

// What the articulator window accepts for each value it edits (its sliders, steppers and typed
// fields take these ranges), and so what a stored articulator can hold: a stored list with a value
// outside them is refused as a whole, as one the articulator has no geometry for. Millimetres and
// degrees, both limits included.
struct MXArticulatorLimits {
    static constexpr MXNumberRange opening{0.0, 40.0};
    static constexpr MXNumberRange protrusion{0.0, 10.0};
    static constexpr MXNumberRange laterotrusion{-10.0, 10.0};
    static constexpr MXNumberRange interCondylarDistance{10.0, 300.0};
    static constexpr MXNumberRange bonwillSideDistance{10.0, 300.0};
    static constexpr MXNumberRange angle{-90.0, 90.0};  // condylar, Balkwill and sagittal angles
    static constexpr MXNumberRange sideShift{0.0, 20.0};
};

class MXArticulator {
public:
    static constexpr int kNumberOfProperties = 19;
    // What a jaw can be: distances and movements (mm), angles (degrees).
    static constexpr double kMaxDistance = 1000.0;
    static constexpr double kMaxAngle = 180.0;
    // The farthest apart (mm) the Bonwill point and the two occlusal points lie: the longest
    // Bonwill side the window takes, far more than any jaw's span.
    static constexpr double kMaxPointSpread = MXArticulatorLimits::bonwillSideDistance.maximum;

    MXArticulator();

    QVariantList getArticulatorProperties() const;
    // Applies a stored list (settings, points by setOcclusalPoint1, then the movements); false, and
    // nothing changed, unless it holds exactly 19 numbers the articulator accepts.
    bool setArticulatorPropertiesWithArray(const QVariantList& properties);

    // The most anterior of the three points (smallest y; the earliest of equal ones) becomes the
    // Bonwill point, the other two the occlusal points in their order.
    bool setOcclusalPoint1(const platform::Point3D& a, const platform::Point3D& b, const platform::Point3D& c);

    // ---- Settings ----
    bool setInterCondylarDistance(double value);
    bool setBonwillSideDistance(double value);
    bool setCondylarAngle(double degrees);
    bool setBalkwillAngle(double degrees);
    bool setSideShift(double value);
    bool setAngleZ(double degrees);
    void setIsMaxillary(bool maxillary);

    // ---- Movements ----
    bool setBiteOpening(double value);
    bool setBiteProtrusion(double value);
    bool setBiteLaterotrusion(double value);

    double interCondylarDistance() const { return interCondylarDistance_; }
    double bonwillSideDistance() const { return bonwillSideDistance_; }
    double condylarAngle() const { return condylarAngle_; }
    double balkwillAngle() const { return balkwillAngle_; }
    double sideShift() const { return sideShift_; }
    double angleZ() const { return angleZ_; }
    bool isMaxillary() const { return isMaxillary_; }
    double biteOpening() const { return biteOpening_; }
    double biteProtrusion() const { return biteProtrusion_; }
    double biteLaterotrusion() const { return biteLaterotrusion_; }
    double biteOpeningAngleInRad() const { return biteOpeningAngleInRad_; }
    double biteLaterotrusionAngleInRad() const { return biteLaterotrusionAngleInRad_; }
    double bonwillTriangleHeight() const { return bonwillTriangleHeight_; }

    // ---- Points ----
    platform::Point3D bonwillPoint() const { return bonwillPoint_; }
    platform::Point3D occlusalPoint1() const { return occPoint1_; }
    platform::Point3D occlusalPoint2() const { return occPoint2_; }
    platform::Point3D leftCondylarPoint() const { return leftCondylar_; }
    platform::Point3D rightCondylarPoint() const { return rightCondylar_; }
    platform::Point3D rotationPoint() const { return rotationCenter_; }
    platform::Point3D dynLeft() const { return dynLeft_; }
    platform::Point3D dynRight() const { return dynRight_; }
    platform::Point3D dynRotationPoint() const { return dynRotationCenter_; }
    platform::Point3D dynBonwillPoint() const { return dynBonwillPoint_; }
    platform::Point3D occNormal() const { return occNormal_; }
    platform::Point3D protrusionVector() const { return protrusionVector_; }
    platform::Point3D protrusionNormal() const { return protrusionNormal_; }
    platform::Point3D bonwillTriangleVector() const { return bonwillTriangleVector_; }
    // The corners of the occlusal plane shown in the view.
    void getOcclusalP1(platform::Point3D& p1, platform::Point3D& p2, platform::Point3D& p3, platform::Point3D& p4) const;

    // dynBonwillPoint - bonwillPoint.
    platform::Point3D getTranslationVector() const;
    // The jaw's turn for the current movements as angles in degrees about x, y and z in the 3D
    // toolkit's convention (turned about y first, then x, then z: R = Rz Rx Ry). The moved jaw is
    // the jaw at rest turned by R and carried so that the Bonwill point lands on the moved one:
    // p -> dynBonwillPoint + R (p - bonwillPoint); the condyles land on dynLeft and dynRight.
    platform::Point3D getOrientation() const;

private:
    // Everything derived from the settings and points, then the movement.
    void recompute();
    void updateOpeningAngle();
    void updateLaterotrusionAngle();
    void updateDynRotationCenter();
    // Whether the settings, points and movements have a real geometry.
    bool isInDomain() const;
    // Every setting and movement within MXArticulatorLimits (what the articulator window takes).
    bool isWithinTheWindowsLimits() const;
    // Applies `change` to a copy; takes the copy when it is in the domain.
    template <class Change>
    bool tryChange(Change change);

    platform::Point3D occNormal_;
    platform::Point3D protrusionVector_;
    platform::Point3D protrusionNormal_;
    double bonwillTriangleHeight_ = 0.0;
    platform::Point3D bonwillTriangleVector_;
    platform::Point3D dynBonwillTriangleVector_;
    platform::Point3D occP1_, occP2_, occP3_, occP4_;
    platform::Point3D leftCondylar_, rightCondylar_;
    platform::Point3D rotationCenter_;
    platform::Point3D dynRotationCenter_, dynLeft_, dynRight_, dynBonwillPoint_;
    // The jaw's turn: the images of the axes x, y and z (the columns of its matrix).
    platform::Point3D jawRotation_[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    platform::Point3D bonwillPoint_{0.0, -35.0, 0.0};
    platform::Point3D occPoint1_;
    platform::Point3D occPoint2_;
    bool isMaxillary_ = false;
    double interCondylarDistance_ = 105.0;
    double bonwillSideDistance_ = 105.0;
    double condylarAngle_ = 35.0;
    double balkwillAngle_ = 22.0;
    double sideShift_ = 5.0;
    double angleZ_ = 0.0;
    double biteOpening_ = 0.0;
    double biteProtrusion_ = 0.0;
    double biteLaterotrusion_ = 0.0;
    double biteOpeningAngleInRad_ = 0.0;
    double biteLaterotrusionAngleInRad_ = 0.0;
};

}  // namespace mx
