// The guide's preview end to end in a planning run's 3D view, on a box as the working model, in
// both jaws: guide nodes along the box's teeth side and one implant whose sleeve ends on that side;
// the surface volume computed on the platform's worker. The arch is there, lies inside the clip
// boxes along the nodes (within a voxel or two of smoothing) and on the box's surface, and leaves
// the hole of the sleeve's top tube open, with arch all round it.
#include <gtest/gtest.h>

#include <cmath>

#include <vtkActor.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkSelectEnclosedPoints.h>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "tests/support/TestSupport.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace guidepreviewbox_test {

using namespace mx;

class GuidePreviewBox : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
    }
    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    vtkPolyData* arch() const {
        vtkActor* actor = state().actors ? state().actors->actorDictionary.value(QString::fromLatin1(MXSRDrillArchActor)).Get() : nullptr;
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }
    // Waits (serving the main queue) until the surface volume has ended and the preview after it ran
    // (false as soon as no work is left that could bring them).
    bool waitForPreview() {
        return mxtest::clock().runWhileWorking([this] {
            const auto& volume = state().feature<MXGuideViewState>().surfaceVolume;
            return volume && !volume->isComputing() && volume->volume() && arch();
        });
    }

    SRView* view = nullptr;
};

TEST_F(GuidePreviewBox, TheArchFollowsTheBoxInsideItsClipBoxesWithTheSleeveHoleOpen) {
    constexpr double kBottom = 0.0, kTop = 10.0;
    const struct {
        bool maxillary;
        double face;     // the teeth side of the box, where the nodes lie
        double tangent;  // z of the implant's axis, into the jaw
    } cases[] = {{false, kTop, -1.0}, {true, kBottom, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxillary ? "maxilla" : "mandible");
        SRViewMXModels models(view);
        if (models.importedActorAtIndex(MXImportedActorStudyModel)) models::Import(view).deleteImportedActorAtIndex(MXImportedActorStudyModel, false);
        ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel, mxtest::denseBoxMesh(-20, 20, -8, 8, kBottom, kTop), false, QString()));
        MXModelServices::shared()->setIsMaxillary(view, c.maxillary);
        MXGuideServices::shared()->deleteSurfacesVolumeData(view);

        // The sleeve's far end on the teeth side at x = 0.
        filter->implantRecords().transverseViewDataDic.clear();
        auto record = implantRecord(0.5f, 16);
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        const double origin[3] = {0, 0, 0}, tangent[3] = {0, 0, c.tangent};
        sleeve->setCollarPoint(origin);
        sleeve->setTangent(tangent);
        double start[3], end[3];
        sleeve->axisSegment(start, end);
        const double collar[3] = {0, 0, c.face - end[2]};
        sleeve->setCollarPoint(collar);
        record->setDrillSleeve(sleeve);
        filter->implantRecords().transverseViewDataDic.insert(MXPluginHub::ftspKeyWithFtsp(0.5f), record);

        std::shared_ptr<MXDrillGuide> g = SRViewMXDrillGuide(view).createDrillGuide();
        g->setType(MXDrillGuideTypeToothSupported);
        state().mode = MXSRModeToothSupportedDrillGuide;
        for (double x : {-15.0, -5.0, 5.0, 15.0}) {
            const double p[3] = {x, 0.0, c.face};
            g->insertDrillGuideNodeAtPosition(p);
        }
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitForPreview());
        vtkPolyData* mesh = arch();
        ASSERT_GT(mesh->GetNumberOfPoints(), 500);

        // Inside the clip boxes along the nodes, on the box's teeth side.
        vtkSmartPointer<vtkPolyData> boxes = guide::NodeSolids::clipBoxes(g.get(), c.maxillary);
        ASSERT_NE(boxes, nullptr);
        vtkNew<vtkSelectEnclosedPoints> enclosed;
        enclosed->Initialize(boxes);
        vtkNew<vtkImplicitPolyDataDistance> distance;
        distance->SetInput(boxes);
        double worstOutside = 0.0, farthestFromFace = 0.0;
        for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
            double p[3];
            mesh->GetPoint(i, p);
            if (!enclosed->IsInsideSurface(p)) worstOutside = std::max(worstOutside, std::abs(distance->EvaluateFunction(p)));
            farthestFromFace = std::max(farthestFromFace, std::abs(p[2] - c.face));
        }
        enclosed->Complete();
        EXPECT_LT(worstOutside, 1.0);
        EXPECT_LT(farthestFromFace, 4.0);

        // The top tube's hole: no arch within its radius (less a voxel) along its span, arch round it.
        const double radius = sleeve->outerRadius() + 0.44 * double(g->thickness()) - 1.0;
        const double u = -c.tangent;  // away from the jaw
        const double near = c.face - u * double(g->thickness()) / 2.0, far = c.face + u * 15.0;
        int inHole = 0, round = 0;
        for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
            double p[3];
            mesh->GetPoint(i, p);
            const double r = std::hypot(p[0], p[1]);
            const double along = (p[2] - near) * u;
            if (along > 0.5 && along < (far - near) * u - 0.5 && r < radius - 0.5) ++inHole;
            if (r < radius + 2.0) ++round;
        }
        EXPECT_EQ(inHole, 0);
        EXPECT_GT(round, 20);
        // And its ring.
        EXPECT_TRUE(state().actors->part<guide::ActorSet>().sleeveActors.contains(MXPluginHub::ftspKeyWithFtsp(0.5f)));
        guide::Actors(view).deleteAll();
    }
}

}  // namespace guidepreviewbox_test
