// Attaching a guide to the 3D view (from the plan or an undo step): its curve, elements and markers
// rebuilt in the stored order, a tooth-supported guide without its model, the guide it replaces,
// the view's palatal flag, the built guide's deletion question and the markers' radius.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <memory>
#include <vector>

#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/host/SurfaceFixtures.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"

namespace guideattach_test {

using mx::MXDrillGuide;

QVariant point(double x, double y, double z) { return platform::boxed(platform::Point3D(x, y, z)); }

class GuideAttach : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        mx::models::Jaw(view).setIsMaxillaryUndefined(false);
    }
    void restart() {
        stop();
        start();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        mx::models::Jaw(view).setIsMaxillaryUndefined(false);
    }
    mx::SRViewMXDrillGuide guides() const { return mx::SRViewMXDrillGuide(view); }
    mx::MXActorArray& markers() const { return mx::SRViewMXAdd(view).state().actors.get()->part<mx::guide::ActorSet>().nodeActors; }
    void pickWithTool(const double p[3]) {
        mx::view3d::Tools::find(mx::MXSRToolDrillGuide)->pick(view, mx::MXSRModeToothSupportedDrillGuide, p);
    }
    static std::shared_ptr<MXDrillGuide> guideWith(qint64 type, const QVariantList& positions) {
        auto guide = std::make_shared<MXDrillGuide>();
        guide->setType(type);
        guide->point3DPositionArray = positions;
        for (qsizetype i = 0; i < positions.size(); ++i)
            guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(10.0f + float(i), float(i), 2.0f));
        return guide;
    }
    // Curve nodes, elements, positions and markers agree, node by node.
    void expectInStep(const MXDrillGuide& guide, int nodes) const {
        ASSERT_EQ(guide.nodeCount(), nodes);
        ASSERT_EQ(guide.drillGuideElements.size(), nodes);
        ASSERT_EQ(guide.point3DPositionArray.size(), nodes);
        ASSERT_EQ(markers().size(), nodes);
        for (int i = 0; i < nodes; ++i) {
            const platform::Point3D p = guide.point3DPositionArray[i].value<platform::Point3D>();
            const N3Vector& node = guide.guideCurvedPath().nodes()[size_t(i)];
            EXPECT_EQ(node.x, p.x);
            EXPECT_EQ(node.y, p.y);
            EXPECT_EQ(node.z, p.z);
            double centre[3];
            surfacefx::meshOf(markers()[i])->GetCenter(centre);
            EXPECT_NEAR(centre[0], p.x, 1e-6);
            EXPECT_NEAR(centre[1], p.y, 1e-6);
            EXPECT_NEAR(centre[2], p.z, 1e-6);
        }
    }

    SRView* view = nullptr;
};

}  // namespace guideattach_test

using namespace guideattach_test;

// A plan whose working model's file is gone: the tooth-supported guide comes back without its
// model (logged, no preview) yet with its curve and markers, and not left marked as being
// attached; a node picked once a model is there is stored with its position, and the plan written
// then holds as many positions as elements.
TEST_F(GuideAttach, AGuideRestoredWithoutItsModelTakesNewNodesWithTheirPositions) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));  // no model file
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guides().setDrillGuide(guide);
    for (const double x : {1.0, 9.0, 5.0}) {
        const double top[3] = {x, 4, 6};
        pickWithTool(top);
    }
    expectInStep(*guide, 3);

    platform::LogCapture log(false);
    restart();
    EXPECT_TRUE(log.contains("Maxillon : *** Error in setDrillGuide : no model"));
    EXPECT_FALSE(log.contains("DrillGuide unarchived"));
    std::shared_ptr<MXDrillGuide> restored = guides().getDrillGuide();
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, guide);
    EXPECT_FALSE(restored->isUnarchiving);
    expectInStep(*restored, 3);

    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));
    const double added[3] = {3, 2, 6};
    pickWithTool(added);
    expectInStep(*restored, 4);
    stop();

    const QVariantMap objects =
        platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    const std::shared_ptr<MXDrillGuide> written = platform::recordCast<MXDrillGuide>(objects.value(QStringLiteral("MXDrillGuideKey")));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->point3DPositionArray.size(), 4);
    EXPECT_EQ(written->drillGuideElements.size(), 4);
}

// Positions whose insertion rule would reorder them (B lies between A and C, stored A, C, B) come
// back in their stored order, each element with its node.
TEST_F(GuideAttach, TheCurveKeepsTheStoredOrderOfTheNodes) {
    auto guide = guideWith(mx::MXDrillGuideTypeUndefined, {point(0, 0, 0), point(20, 0, 0), point(10, 1, 0)});
    std::vector<mx::MXDrillGuideElementPtr> elements(guide->drillGuideElements.begin(), guide->drillGuideElements.end());
    guides().setDrillGuide(guide);
    expectInStep(*guide, 3);
    EXPECT_EQ(guide->guideCurvedPath().nodes()[1].x, 20.0);
    EXPECT_EQ(guide->guideCurvedPath().nodes()[2].x, 10.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guide->drillGuideElements[i], elements[size_t(i)]);
}

// A guide of a plan written before the nodes had elements gets one per node (the guide's width and
// thickness, no offsets); elements beyond the nodes go.
TEST_F(GuideAttach, EveryNodeGetsExactlyOneElement) {
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeBoneSupported);
    guide->point3DPositionArray = {point(0, 0, 0), point(10, 0, 0)};
    guides().setDrillGuide(guide);
    expectInStep(*guide, 2);
    for (const mx::MXDrillGuideElementPtr& element : guide->drillGuideElements) {
        EXPECT_EQ(element->width, guide->width());
        EXPECT_EQ(element->thickness, guide->thickness());
        EXPECT_EQ(element->axialOffset, 0.0f);
    }

    auto extra = guideWith(mx::MXDrillGuideTypeBoneSupported, {point(0, 0, 0), point(10, 0, 0), point(20, 0, 0)});
    const mx::MXDrillGuideElementPtr first = extra->drillGuideElements[0];
    extra->point3DPositionArray.removeLast();
    extra->point3DPositionArray.removeLast();
    guides().setDrillGuide(extra);
    expectInStep(*extra, 1);
    EXPECT_EQ(extra->drillGuideElements[0], first);
}

// With only the wax-up a tooth-supported guide is attached and drawn and its preview asked for.
TEST_F(GuideAttach, TheWaxUpAloneCarriesAToothSupportedGuide) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorWaxUp));
    auto guide = guideWith(mx::MXDrillGuideTypeToothSupported, {point(1, 4, 6), point(9, 4, 6)});
    platform::LogCapture log;
    guides().setDrillGuide(guide);
    EXPECT_FALSE(log.contains("no model"));
    EXPECT_TRUE(log.contains("Maxillon : DrillGuide unarchived"));
    EXPECT_FALSE(guide->isUnarchiving);
    expectInStep(*guide, 2);
}

// Attaching another guide removes the markers of the one before (and its nodes); attaching the same
// guide again keeps its nodes and draws each marker once; null removes the guide.
TEST_F(GuideAttach, ReplacingAGuideRemovesTheMarkersOfTheOneBefore) {
    auto first = guideWith(mx::MXDrillGuideTypeUndefined, {point(0, 0, 0), point(10, 0, 0)});
    guides().setDrillGuide(first);
    ASSERT_EQ(markers().size(), 2);
    const std::vector<vtkSmartPointer<vtkActor>> old{markers()[0], markers()[1]};
    auto second = guideWith(mx::MXDrillGuideTypeUndefined, {point(0, 5, 0), point(10, 5, 0), point(20, 5, 0)});
    guides().setDrillGuide(second);
    expectInStep(*second, 3);
    EXPECT_TRUE(first->point3DPositionArray.isEmpty());
    for (const auto& actor : old) EXPECT_FALSE(view->aRenderer()->HasViewProp(actor));

    guides().setDrillGuide(second);
    expectInStep(*second, 3);

    guides().setDrillGuide(nullptr);
    EXPECT_EQ(guides().getDrillGuide(), nullptr);
    EXPECT_TRUE(markers().isEmpty());
}

// The view's palatal flag is the view's: attaching a guide with another flag leaves it; the
// setter also sets the attached guide's.
TEST_F(GuideAttach, ThePalatalFlagFollowsTheView) {
    mx::SRViewMXDrillGuide g = guides();
    g.setPalatalMucosaSupported(true);
    EXPECT_TRUE(g.getPalatalMucosaSupported());
    EXPECT_TRUE(mx::SRViewMXDrillGuide(view).getPalatalMucosaSupported());
    auto guide = guideWith(mx::MXDrillGuideTypeUndefined, {});
    guide->palatalMucosaSupported = false;
    g.setDrillGuide(guide);
    EXPECT_TRUE(g.getPalatalMucosaSupported());
    EXPECT_FALSE(guide->palatalMucosaSupported);
    g.setPalatalMucosaSupported(false);
    EXPECT_FALSE(g.getPalatalMucosaSupported());
    EXPECT_FALSE(guide->palatalMucosaSupported);
    g.setPalatalMucosaSupported(true);
    EXPECT_TRUE(guide->palatalMucosaSupported);
}

// Only a built guide on screen asks before its deletion; the answer decides.
TEST_F(GuideAttach, OnlyABuiltGuideAsksBeforeItsDeletion) {
    EXPECT_TRUE(guides().allowsBuiltDrillGuideDeletion());  // no guide
    auto guide = guideWith(mx::MXDrillGuideTypeUndefined, {});
    guides().setDrillGuide(guide);
    EXPECT_TRUE(guides().allowsBuiltDrillGuideDeletion());  // the preview
    guide->renderMode = 0;
    for (const bool yes : {false, true}) {
        mxtest::expectAlert()
            .message(QStringLiteral("Built Drill Guide found"))
            .informative(QStringLiteral("This will turn the current Drill Guide into Preview Mode. Continue?"))
            .press(yes ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_EQ(guides().allowsBuiltDrillGuideDeletion(), yes);
    }
}

// The radiographic markers' radius is 2 mm once the workspace has loaded them.
TEST_F(GuideAttach, TheMarkersRadiusIsTwoMillimetres) {
    EXPECT_EQ(mx::MXGuideServices::shared()->getGlassBallRadius(view), 2.0);
}

// Undoing a picked node puts back the guide as it was before the pick, attached afresh (curve,
// elements, positions and markers in step, the view's palatal flag kept); redo brings the node back.
TEST_F(GuideAttach, UndoAndRedoOfAPickedNodeAttachTheSavedGuide) {
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guides().setDrillGuide(guide);
    guides().setPalatalMucosaSupported(true);
    const double first[3] = {2, 4, 6}, second[3] = {8, 4, 6};
    pickWithTool(first);
    mxtest::clock().drain();
    pickWithTool(second);
    mxtest::clock().drain();
    expectInStep(*guide, 2);
    guide->palatalMucosaSupported = false;

    filter->menu().undo();
    mxtest::clock().drain();
    std::shared_ptr<MXDrillGuide> back = guides().getDrillGuide();
    ASSERT_NE(back, nullptr);
    expectInStep(*back, 1);
    EXPECT_EQ(back->point3DPositionArray[0].value<platform::Point3D>().x, 2.0);
    EXPECT_FALSE(back->isUnarchiving);
    EXPECT_TRUE(guides().getPalatalMucosaSupported());

    filter->menu().redo();
    mxtest::clock().drain();
    ASSERT_NE(guides().getDrillGuide(), nullptr);
    expectInStep(*guides().getDrillGuide(), 2);
}
