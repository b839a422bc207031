#pragma once
// The virtual articulator's settings: the anatomical settings of the Bonwill triangle, the three
// jaw movements and the three occlusal points picked on the working model (patient millimetres,
// angles in degrees). The 3D view keeps one per 3D window (SRViewMXArticulator) and the principal
// class keeps a reference to it for the planning archive.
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
// (in brackets: the values of a new articulator). A list of another length, or one with an entry
// that is not a number, changes nothing.
//
// Main thread only.
#include <QVariantList>

#include "platform/BoxedValues.h"

namespace mx {

class MXArticulator {
public:
    static constexpr int kNumberOfProperties = 19;

    MXArticulator();

    QVariantList getArticulatorProperties() const;
    // Applies a stored list; ignored unless it holds exactly 19 numbers.
    void setArticulatorPropertiesWithArray(const QVariantList& properties);

    double interCondylarDistance = 105.0;
    double bonwillSideDistance = 105.0;
    double condylarAngle = 35.0;
    double balkwillAngle = 22.0;
    double sideShift = 5.0;
    double angleZ = 0.0;
    double biteOpening = 0.0;
    double biteProtrusion = 0.0;
    double biteLaterotrusion = 0.0;
    platform::Point3D bonwillPoint{0.0, -35.0, 0.0};
    platform::Point3D occPoint1;
    platform::Point3D occPoint2;
    bool isMaxillary = false;
};

}  // namespace mx
