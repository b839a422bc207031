// The articulator's movements kept aside while the antagonist is written at rest: reset and restore,
// a second reset keeping the first one's movements, and a restore without a reset.
#include <gtest/gtest.h>

#include "plugin/analysis/logic/ArticulatorRest.h"
#include "plugin/plan/MXArticulator.h"

namespace articulator_rest_test {

using mx::MXArticulator;
using mx::analysis::ArticulatorRest;

TEST(ArticulatorRest, KeepsTheMovementsOfTheFirstResetUntilTheRestore) {
    MXArticulator articulator;
    ASSERT_TRUE(articulator.setBiteOpening(2.0));
    ASSERT_TRUE(articulator.setBiteProtrusion(1.5));
    ASSERT_TRUE(articulator.setBiteLaterotrusion(-0.5));
    ArticulatorRest rest;
    EXPECT_FALSE(rest.restore(articulator));
    EXPECT_EQ(articulator.biteOpening(), 2.0);

    EXPECT_TRUE(rest.reset(articulator));
    EXPECT_TRUE(rest.isReset());
    EXPECT_EQ(articulator.biteOpening(), 0.0);
    EXPECT_EQ(articulator.biteProtrusion(), 0.0);
    EXPECT_EQ(articulator.biteLaterotrusion(), 0.0);
    // At rest already: the second reset keeps nothing new.
    EXPECT_FALSE(rest.reset(articulator));

    EXPECT_TRUE(rest.restore(articulator));
    EXPECT_FALSE(rest.isReset());
    EXPECT_EQ(articulator.biteOpening(), 2.0);
    EXPECT_EQ(articulator.biteProtrusion(), 1.5);
    EXPECT_EQ(articulator.biteLaterotrusion(), -0.5);
    EXPECT_FALSE(rest.restore(articulator));
    EXPECT_EQ(articulator.biteOpening(), 2.0);
}

}  // namespace articulator_rest_test
