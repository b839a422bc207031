// The sleeve rings of the guide's preview against the plan, in both jaws of the phantom: implants
// placed with the mouse at the phantom's gaps and along the arch (straight and tilted), rendered in
// the 3D view (their sleeves follow them), then one preview. A cylinder fitted to each ring's inner
// wall must lie on its implant's planned axis (0.01 mm, 0.1 degrees) with the sleeve's inner
// diameter (the inner radius times the fit factor, 0.01 mm).
#include <gtest/gtest.h>

#include <cmath>

#include <vtkActor.h>
#include <vtkMath.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkTriangleFilter.h>

#include "tests/support/plugin/CylinderFit.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "host/surface/SRView.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace sleeveringaccuracy_test {

using namespace mx;
using implantfx::toN3;

class SleeveRingAccuracy : public implantfx::JawRunTest {
protected:
    // Places an implant with the mouse on the section through `crest`, drawn towards `apex`.
    QString placeAlong(N3Vector crest, N3Vector apex) {
        moveSectionThrough(crest);
        drawAxis(crest, apex);
        EXPECT_TRUE(current() && current()->containsImplant());
        return filter->implantRecords().ftspKey;
    }
};

TEST_F(SleeveRingAccuracy, EveryRingStandsOnItsImplantsPlannedAxisWithTheSleevesBore) {
    for (const phantom::Jaw jawKind : {phantom::Jaw::Mandible, phantom::Jaw::Maxilla}) {
        SCOPED_TRACE(phantom::jawName(jawKind));
        startOn(implantfx::makePhantom(jawKind));
        const auto& g = jaw->volume.geometry;
        QStringList keys;
        for (const phantom::Tooth& tooth : g.teeth)
            if (!tooth.present) keys << placeAlong(toN3(tooth.crest), toN3(tooth.rootTip));
        // Tilted towards the cheek and towards the tongue, away from the gaps.
        const double positions[] = {-0.55, 0.2};
        const double tilts[] = {14.0, -20.0};
        for (int i = 0; i < 2; ++i) {
            const phantom::Point3 crest = g.archPoint(positions[i] * g.halfLength, 0.0, g.crestZ);
            const phantom::Point3 buccal = g.archBuccal(positions[i] * g.halfLength);
            const double t = vtkMath::RadiansFromDegrees(tilts[i]);
            const N3Vector direction =
                N3VectorMake(std::sin(t) * buccal.x, std::sin(t) * buccal.y, -std::cos(t) * g.toothDirection);
            keys << placeAlong(toN3(crest), N3VectorAdd(toN3(crest), N3VectorScalarMultiply(N3VectorNormalize(direction), 12.0)));
        }
        ASSERT_GE(keys.size(), 3);

        filter->view3DWindow().openSRViewer();
        SRView* view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        view3d::PlanActors(view).renderAllImplants();
        // A bone-supported guide without nodes draws the rings without a surface volume.
        std::shared_ptr<MXDrillGuide> guide = MXGuideServices::shared()->getDrillGuide(view);
        ASSERT_NE(guide, nullptr);
        guide->setType(MXDrillGuideTypeBoneSupported);
        MXSRViewPlanState::forView(view).mode = MXSRModeBoneSupportedDrillGuide;
        guide::Preview(view).generate(true);

        const MXActorDictionary& rings = MXSRViewPlanState::forView(view).actors->part<guide::ActorSet>().sleeveActors;
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            vtkActor* actor = rings.value(key).Get();
            ASSERT_NE(actor, nullptr);
            vtkPolyData* shown = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput();
            ASSERT_NE(shown, nullptr);
            // Its faces as triangles (the extrusion's walls come as strips).
            vtkNew<vtkTriangleFilter> triangles;
            triangles->SetInputData(shown);
            triangles->Update();
            vtkPolyData* ring = triangles->GetOutput();
            double p0[3], p1[3];
            ASSERT_TRUE(MXImplantDisplay(*filter).computeP0(p0, p1, key));
            double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            vtkMath::Normalize(u);
            const MXDrillSleevePtr& sleeve = filter->implantRecords().transverseViewDataDic.value(key)->drillSleeve();
            const double inner = sleeve->innerRadius() * double(sleeve->fitFactor());
            const double middle = (inner + sleeve->outerRadius()) / 2.0;
            // The inner wall: faces along the planned axis, nearer to it than the wall's middle.
            const mxtest::CylinderFit fit = mxtest::fitCylinder(ring, [&](const double normal[3], const double centre[3]) {
                return std::abs(vtkMath::Dot(normal, u)) < 0.1 && mxtest::distanceToLine(centre, p0, u) < middle;
            });
            ASSERT_GE(fit.faces, 30);
            EXPECT_LT(mxtest::lineAngleDegrees(fit.axis, u), 0.1);
            EXPECT_LT(mxtest::distanceToLine(fit.point, p0, u), 0.01);
            EXPECT_NEAR(2.0 * fit.radius, 2.0 * inner, 0.01);
            EXPECT_LT(fit.spread, 0.005);
        }
        guide::Actors(view).deleteAll();
        stop();
    }
}

}  // namespace sleeveringaccuracy_test
