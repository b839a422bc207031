#pragma once
// The check of a built guide's drill hole against its sleeve: the largest cylinder about the planned
// axis (from the implant's apex to 2 mm above the sleeve) that holds no guide material is never
// narrower than the bore (inner radius × fit factor, doubled) and at most 0.05 mm wider, and the
// hole's wall lies on the axis within 0.05 mm and 0.5 degrees.
#include <gtest/gtest.h>

#include <vtkPolyData.h>

#include "plugin/plan/MXDrillSleeve.h"
#include "tests/support/plugin/HoleBore.h"

namespace mxtest {

inline void expectHoleIsItsBoreOnItsAxis(const mx::MXDrillSleeve& sleeve, vtkPolyData* guide) {
    double c[3], t[3], start[3], end[3];
    sleeve.getCollarPoint(c);
    sleeve.getTangent(t);
    const double top = sleeve.distanceFromCollar() + sleeve.length() + 2.0;
    for (int i = 0; i < 3; ++i) start[i] = c[i] + sleeve.implantLength() * t[i], end[i] = c[i] - top * t[i];
    const double bore = 2 * sleeve.innerRadius() * sleeve.fitFactor();
    const HoleBore hole = measureHole(guide, start, end, bore / 2);
    SCOPED_TRACE(testing::Message() << "hole of " << bore << " at " << c[0] << " " << c[1] << ": " << hole.diameter
                                    << " mm wide, axis " << hole.angle << " deg, " << hole.offset << " mm off");
    EXPECT_GE(hole.diameter, bore);
    EXPECT_LE(hole.diameter, bore + 0.05);
    ASSERT_GT(hole.wallFaces, 20);
    EXPECT_LT(hole.angle, 0.5);
    EXPECT_LT(hole.offset, 0.05);
}

}  // namespace mxtest
