// The articulator read back from a plan in a real run: a list it accepts is applied and moves the
// antagonist at once (the open window shows it); a list it refuses leaves articulator, window and
// antagonist as they were.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVariantMap>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>

#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/services/MXPlanArchiveEntries.h"

namespace articulator_plan_test {

using mx::MXArticulator;
using platform::Point3D;

class ArticulatorPlan : public pluginfx::PluginRunTest {};

// The 19 values of a stored articulator in the order the reader takes them; the opening is the
// seventh. The triple 0, -35, 0 is the point the test expects back from bonwillPoint().
QVariantList storedList(double opening) {
    return {105.0, 105.0, 35.0, 22.0, 5.0, 0.0, opening, 0.0, 0.0, 20.0, 10.0, 7.9, 0.0, -35.0, 0.0, -20.0, 10.0, 7.9, false};
}

TEST_F(ArticulatorPlan, StoredValuesMoveTheAntagonistOrChangeNothing) {
    startWith3DView();
    SRView* view = filter->getSRView();
    mx::models::Jaw(view).setIsMaxillary(false);
    ASSERT_TRUE(mxtest::putModel(view, 2));
    mx::SRViewMXArticulator articulator(view);
    // The articulator of the run and that of the view have to be one object, or the test would
    // examine a different one from the one the plan changes.
    ASSERT_EQ(mx::SRViewMXArticulator::runArticulator(), articulator.getArticulator());
    articulator.startMXArticulator();
    mxtest::clock().drain();
    mx::MXArticulatorWindowController* window = articulator.articulatorWindowController();
    ASSERT_NE(window, nullptr);
    const mx::ArchiveEntry* entry = mx::PlanArchiveEntries::find(QStringLiteral("MXArticulatorKey"));
    // The read function is called directly below, so a missing entry or reader has to end the test
    // here.
    ASSERT_TRUE(entry && entry->read);
    vtkActor* antagonist = mx::SRViewMXModels(view).importedActorAtIndex(2);
    auto position = [antagonist] { return Point3D::fromArray(antagonist->GetPosition()); };

    const auto read = [&](const QVariantList& list) {
        // Goes through the plan's own entry for the key, then drains so that updates still queued
        // reach the actor and the window before the checks.
        entry->read(view, mx::ArchiveReader(QVariantMap{{QStringLiteral("MXArticulatorKey"), list}}, QStringLiteral("objects")));
        mxtest::clock().drain();
    };
    read(storedList(10));
    MXArticulator* m = articulator.getArticulator();
    EXPECT_DOUBLE_EQ(m->biteOpening(), 10.0);
    // The most anterior stored point is the Bonwill point again.
    EXPECT_EQ(m->bonwillPoint(), Point3D(0, -35, 0));
    // Position after the accepted list, which the refused lists have to leave untouched.
    const Point3D moved = position();
    // The antagonist turns about the condyles: they stay, the incisal point is opened by 10.
    const auto placed = [antagonist](const Point3D& p) {
        // The fourth coordinate is 1 so that the translation in the actor's matrix applies as well
        // as the rotation.
        const double rest[4] = {p.x, p.y, p.z, 1.0};
        double at[4];
        antagonist->GetMatrix()->MultiplyPoint(rest, at);
        return Point3D(at[0], at[1], at[2]);
    };
    // Ties the actor's matrix to the articulator's own points: the rest position sent through the
    // matrix has to land on the expected one.
    const struct {
        const char* name;
        Point3D rest, expected;
    } points[] = {{"incisal point", m->bonwillPoint(), m->dynBonwillPoint()},
                  {"left condyle", m->leftCondylarPoint(), m->leftCondylarPoint()},
                  {"right condyle", m->rightCondylarPoint(), m->rightCondylarPoint()}};
    for (const auto& p : points) {
        const Point3D at = placed(p.rest);
        EXPECT_NEAR(at.x, p.expected.x, 1e-6) << p.name;
        EXPECT_NEAR(at.y, p.expected.y, 1e-6) << p.name;
        EXPECT_NEAR(at.z, p.expected.z, 1e-6) << p.name;
    }
    // A fixed number, about -39.825, because the loop above would also pass if neither the actor
    // nor dynBonwillPoint() had moved.
    EXPECT_NEAR(placed(m->bonwillPoint()).y, -35 - 4.825, 1e-2);
    EXPECT_EQ(window->field("openingTextField")->text(), QStringLiteral("10"));

    // The opening of 4 differs from the current 10, so a list applied despite its extra twentieth
    // value would be noticed.
    QVariantList twenty = storedList(4);
    twenty.append(1.0);
    // An opening out of range, a list of the wrong length and a NaN, which a plain "less than" or
    // "greater than" test would not catch.
    for (const QVariantList& refused : {storedList(500), twenty, storedList(std::numeric_limits<double>::quiet_NaN())}) {
        read(refused);
        EXPECT_DOUBLE_EQ(m->biteOpening(), 10.0);
        EXPECT_EQ(position(), moved);
        EXPECT_EQ(window->field("openingTextField")->text(), QStringLiteral("10"));
    }
    window->close();
}

}  // namespace articulator_plan_test
