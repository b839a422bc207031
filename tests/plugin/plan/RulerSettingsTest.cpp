// The ruler's settings and points set through its setters: a number that is not finite, a
// midline position outside 0..1 or a point beyond the 3D view changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/BoxedValues.h"
#include "plugin/plan/MXRuler.h"

using mx::MXRuler;

namespace {

// The tests use the address of this constant and never its value, so one object serves every ruler
// built here.
const int kRulerView = 0;

TEST(RulerSettings, NumbersThatAreNotFiniteChangeNothing) {
    using Setter = void (MXRuler::*)(double);
    using Getter = double (MXRuler::*)() const;
    // Pairing each setter with its getter lets one loop put all seven settings through the same
    // steps.
    const struct {
        const char* name;
        Setter set;
        Getter get;
        double value;
    } rows[] = {
        {"aligning", &MXRuler::setAligning, &MXRuler::aligning, 2.5},
        {"leveling", &MXRuler::setLeveling, &MXRuler::leveling, 3.5},
        {"stripping", &MXRuler::setStripping, &MXRuler::stripping, 4.0},
        {"stripping right", &MXRuler::setStrippingRight, &MXRuler::strippingRight, 6.0},
        {"expansion x", &MXRuler::setExpansionX, &MXRuler::expansionX, -2.0},
        {"expansion y", &MXRuler::setExpansionY, &MXRuler::expansionY, 1.5},
        {"midline", &MXRuler::setPositionOfMidline, &MXRuler::positionOfMidline, 0.25},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const auto& row : rows) {
        // Every row gets a new ruler, so a value left by one setter cannot hide a fault in the
        // next.
        MXRuler ruler(&kRulerView);
        (ruler.*row.set)(row.value);
        EXPECT_EQ((ruler.*row.get)(), row.value) << row.name;
        // The good value is stored first, so a refused call has to leave exactly that value, not a
        // default.
        for (const double bad : {nan, inf, -inf}) {
            (ruler.*row.set)(bad);
            EXPECT_EQ((ruler.*row.get)(), row.value) << row.name << " " << bad;
        }
    }
    MXRuler ruler(&kRulerView);
    // Both ends of the range are accepted. The loop ends on 1.0, which the checks below rely on.
    for (const double edge : {0.0, 1.0}) {
        ruler.setPositionOfMidline(edge);
        EXPECT_EQ(ruler.positionOfMidline(), edge);
    }
    // A setter that clamped would leave 0.0 after the second call, so a final 1.0 shows that both
    // values were refused.
    ruler.setPositionOfMidline(1.0001);
    ruler.setPositionOfMidline(-0.0001);
    EXPECT_EQ(ruler.positionOfMidline(), 1.0);
}

TEST(RulerSettings, PointsBeyondTheViewAreNotInserted) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const auto mode : {MXRuler::Paired, MXRuler::Continuous}) {
        MXRuler ruler(&kRulerView);
        ruler.mode = mode;
        // The limit itself is still a valid coordinate: 10000 and -10000 are kept, while 10000.001
        // further down is refused.
        ruler.insertMeasurePointAtPosition(10000.0, -10000.0, 0.0);
        ruler.insertMeasurePointAtPosition(nan, 0.0, 0.0);
        ruler.insertMeasurePointAtPosition(0.0, -inf, 0.0);
        ruler.insertMeasurePointAtPosition(0.0, 0.0, 1e5);
        ruler.insertMeasurePointAtPosition(10000.001, 0.0, 0.0);
        ruler.insertMeasurePointAtPosition(1.0, 2.0, 3.0);
        // The assertion stops the test here on a wrong count, before the array is indexed. Of six
        // insertions, the first and the last remain.
        ASSERT_EQ(ruler.pointCount(), 2);
        EXPECT_EQ(ruler.point3DPositionArray().at(0).value<platform::Point3D>(), platform::Point3D(10000.0, -10000.0, 0.0));
        EXPECT_EQ(ruler.point3DPositionArray().at(1).value<platform::Point3D>(), platform::Point3D(1.0, 2.0, 3.0));
        EXPECT_TRUE(std::isfinite(ruler.totalLength()));
        EXPECT_EQ(ruler.endMeasure, 0);  // two points, one measure: the refused points counted nothing
    }
}

}  // namespace
