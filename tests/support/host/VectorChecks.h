#pragma once
// 3D vectors in the geometry tests: a short constructor, and non-fatal checks component by component.
#include <gtest/gtest.h>

#include <string>

#include "host/imaging/N3Geometry.h"

namespace hostfx {

inline N3Vector v(double x, double y, double z) { return N3VectorMake(x, y, z); }

inline void expectVector(N3Vector actual, N3Vector expected, double tolerance, const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace hostfx
