// The orthodontic rulers in a planning run's 3D view: every orthodontic redraw lays both arches
// (aligned contact points, arch-curve tube) and runs the Bolton analysis of rulers 1 and 2 with the
// reference tooth of the current ruler; a point fewer on one arch drops the Bolton results.
#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <vector>

#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace orthodontic_ruler_view_test {

using namespace mx;

class OrthodonticRulerView : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
    }

    SRViewMXRuler rulers() const { return SRViewMXRuler(view); }
    MXRulerActorLists& actorsOf(int index) const {
        return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>().rulerActors[size_t(index)];
    }

    SRView* view = nullptr;
};

// Two contacts per tooth round a shallow bend, 0.5 mm between neighbouring teeth.
QVariantList teethPoints(const std::vector<double>& widths, double z) {
    QVariantList points;
    double x = -35.0;
    for (size_t t = 0; t < widths.size(); ++t) {
        const double y = 0.02 * (x * x);
        points << platform::boxed(platform::Point3D(x, y, z));
        x += widths[t];
        points << platform::boxed(platform::Point3D(x, 0.02 * (x * x), z));
        x += 0.5;
    }
    return points;
}

double width(const QVariantList& points, int tooth) {
    const auto a = points.at(2 * tooth).value<platform::Point3D>(), b = points.at(2 * tooth + 1).value<platform::Point3D>();
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST_F(OrthodonticRulerView, RedrawLaysBothArchesAndAnalysesThem) {
    const QVariantList lower = teethPoints({10, 7, 7, 6, 5, 5, 5.5, 6, 7, 7.5, 7, 11}, -8);
    const QVariantList upper = teethPoints({10, 6.5, 7, 8, 6.5, 8.5, 8, 7, 8.5, 7, 6.5, 10.5}, 8);
    // The plan's points, then the orthodontic tool: its redraw measures every tooth.
    mx::analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(lower, 1);
    mx::analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(upper, 2);
    rulers().getRuler1()->isCurveEnabled = true;
    mx::analysis::RulerSet(view).setIndexOfReferenceTooth(0);
    mx::analysis::RulerWindows(view).openOrthoRulerController();

    MXRuler* mandibular = rulers().getRuler1();
    MXRuler* maxillary = rulers().getRuler2();
    // Both arches are laid: twelve teeth, thirteen aligned points, the midline the seventh.
    for (MXRuler* ruler : {mandibular, maxillary}) {
        EXPECT_TRUE(ruler->hasCurve());
        EXPECT_EQ(ruler->alignCurvePoint3DPositionArray.size(), 13);
        EXPECT_EQ(ruler->indexOfMidlineAlignPoint, 6);
    }
    // The mandibular ruler shows its arch: thirteen aligned markers, twelve alignment lines, the tube.
    EXPECT_EQ(actorsOf(1).measureAlignPoint3DActorArray.size(), 13);
    EXPECT_EQ(actorsOf(1).rulerLineAlignActors.size(), 12);
    EXPECT_TRUE(MXSRViewPlanState::forView(view).actors->actorDictionary.contains(QStringLiteral("MXSRRulerCurvedPathActor")));

    // Bolton on the mandibular ruler, canine to canine (teeth 3 to 8), scaled by row 0.
    double mandAnterior = 0, maxAnterior = 0;
    for (int t = 3; t <= 8; ++t) {
        mandAnterior += width(lower, t);
        maxAnterior += width(upper, t);
    }
    EXPECT_NEAR(mandibular->bolton3, mandAnterior / maxAnterior, 1e-9);
    double mandAll = 0, maxAll = 0;
    for (int t = 0; t < 12; ++t) {
        mandAll += width(lower, t);
        maxAll += width(upper, t);
    }
    EXPECT_NEAR(mandibular->bolton6, mandAll / maxAll, 1e-9);
    ASSERT_EQ(mandibular->boltonNormalizedWidths.size(), 24u);
    EXPECT_NEAR(mandibular->boltonNormalizedWidths[0], width(lower, 0), 1e-9);
    EXPECT_EQ(maxillary->bolton3, 0.0);

    // The reference tooth is the current ruler's: without one on ruler 2, the maxillary right
    // central incisor scales the table.
    mx::analysis::RulerSet(view).makeRuler2Current();
    maxillary->indexOfReferenceTooth = -1;
    rulers().displayMeasure();
    ASSERT_EQ(mandibular->boltonNormalizedWidths.size(), 24u);
    EXPECT_NEAR(mandibular->boltonNormalizedWidths[17], width(upper, 5), 1e-9);  // 8.44 x w11 / 8.44

    // A maxillary tooth fewer: the arches differ, no Bolton results.
    filter->undoManager()->clearRegistrations();
    mx::analysis::RulerEditing(view).deleteLastMeasure();
    EXPECT_EQ(maxillary->pointCount(), 22);
    EXPECT_EQ(mandibular->bolton3, 0.0);
    EXPECT_TRUE(mandibular->boltonNormalizedWidths.empty());
    EXPECT_EQ(maxillary->alignCurvePoint3DPositionArray.size(), 12);
}

}  // namespace orthodontic_ruler_view_test
