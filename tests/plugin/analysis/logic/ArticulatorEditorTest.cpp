// The articulator's record edits the articulator window forwards: each value reaches its own field
// and no other, a value at the articulator's limits is taken and one just past them is refused with
// every value kept, and the values are read back by the same names.
#include <gtest/gtest.h>

#include <QVariantList>

#include <limits>

#include "plugin/analysis/logic/ArticulatorEditor.h"
#include "plugin/plan/MXArticulator.h"

namespace articulator_editor_test {

using mx::MXArticulator;
using mx::analysis::ArticulatorEditor;
using mx::analysis::ArticulatorValue;

const ArticulatorValue kAll[] = {ArticulatorValue::Opening,
                                 ArticulatorValue::Protrusion,
                                 ArticulatorValue::Laterotrusion,
                                 ArticulatorValue::IntercondylarDistance,
                                 ArticulatorValue::BonwillSideDistance,
                                 ArticulatorValue::CondylarAngle,
                                 ArticulatorValue::BalkwillAngle,
                                 ArticulatorValue::SideShift,
                                 ArticulatorValue::SagittalAngle};

TEST(ArticulatorEditor, EachValueReachesItsOwnFieldAndNoOther) {
    const struct {
        ArticulatorValue which;
        double value;
        double (MXArticulator::*field)() const;
    } cases[] = {
        {ArticulatorValue::Opening, 3.5, &MXArticulator::biteOpening},
        {ArticulatorValue::Protrusion, 1.25, &MXArticulator::biteProtrusion},
        {ArticulatorValue::Laterotrusion, -2.5, &MXArticulator::biteLaterotrusion},
        {ArticulatorValue::IntercondylarDistance, 110.0, &MXArticulator::interCondylarDistance},
        {ArticulatorValue::BonwillSideDistance, 98.0, &MXArticulator::bonwillSideDistance},
        {ArticulatorValue::CondylarAngle, 41.0, &MXArticulator::condylarAngle},
        {ArticulatorValue::BalkwillAngle, 18.0, &MXArticulator::balkwillAngle},
        {ArticulatorValue::SideShift, 2.5, &MXArticulator::sideShift},
        {ArticulatorValue::SagittalAngle, -12.0, &MXArticulator::angleZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.which));
        MXArticulator articulator;
        const MXArticulator before;
        EXPECT_TRUE(ArticulatorEditor(articulator).set(c.which, c.value));
        EXPECT_EQ((articulator.*c.field)(), c.value);
        EXPECT_EQ(ArticulatorEditor::value(articulator, c.which), c.value);
        for (const ArticulatorValue other : kAll)
            if (other != c.which) { EXPECT_EQ(ArticulatorEditor::value(articulator, other), ArticulatorEditor::value(before, other)) << int(other); }
    }
}

TEST(ArticulatorEditor, AValueAtALimitIsTakenAndOneJustPastItLeavesEverything) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A new articulator: both sides 105 mm, so the intercondylar distance stays below 210 mm, the
    // Bonwill side above 52.5 mm, the opening within twice the triangle's height (181.87 mm) and
    // the laterotrusion within 210 mm; movements and distances within 1000 mm, angles within 180
    // degrees.
    const struct {
        ArticulatorValue which;
        double taken;
        double refused;
    } cases[] = {
        {ArticulatorValue::Opening, 181.8, 181.9},
        {ArticulatorValue::Opening, -181.8, nan},
        {ArticulatorValue::Protrusion, 1000.0, 1000.5},
        {ArticulatorValue::Protrusion, -4.0, -std::numeric_limits<double>::infinity()},
        {ArticulatorValue::Laterotrusion, -210.0, 210.5},
        {ArticulatorValue::IntercondylarDistance, 209.5, 210.0},
        {ArticulatorValue::BonwillSideDistance, 52.6, 52.5},
        {ArticulatorValue::CondylarAngle, 180.0, 180.5},
        {ArticulatorValue::BalkwillAngle, -180.0, -180.5},
        {ArticulatorValue::SideShift, 0.0, -0.01},
        {ArticulatorValue::SagittalAngle, -90.0, 181.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.which));
        MXArticulator articulator;
        ASSERT_TRUE(ArticulatorEditor(articulator).set(c.which, c.taken));
        EXPECT_EQ(ArticulatorEditor::value(articulator, c.which), c.taken);
        const QVariantList kept = articulator.getArticulatorProperties();
        EXPECT_FALSE(ArticulatorEditor(articulator).set(c.which, c.refused));
        EXPECT_EQ(articulator.getArticulatorProperties(), kept);
        EXPECT_EQ(ArticulatorEditor::value(articulator, c.which), c.taken);
    }
}

}  // namespace articulator_editor_test
