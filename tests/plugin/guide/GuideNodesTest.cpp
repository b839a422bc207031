// Removing guide nodes in the 3D view keeps the guide's curve nodes, elements, positions and the
// node markers in step; deleting the guide's actors starts its information afresh; the node
// selection checks the outlines against the elements.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include <memory>
#include <vector>

#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/host/SurfaceFixtures.h"
#include "tests/support/plugin/PluginFixture.h"

namespace guidenodes_test {

using mx::MXDrillGuide;

class GuideNodes : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        guide = std::make_shared<MXDrillGuide>();
        guide->setType(mx::MXDrillGuideTypeBoneSupported);
        for (const double x : xs) {
            guide->point3DPositionArray.append(platform::boxed(platform::Point3D(x, 0, 0)));
            guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(float(x), 0.0f, 3.0f));
        }
        mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
    }
    mx::guide::ActorSet& actors() const { return mx::SRViewMXAdd(view).state().actors.get()->part<mx::guide::ActorSet>(); }
    // The node xs left, read from each of the four lists, which must agree.
    std::vector<double> nodesInStep() const {
        std::vector<double> left;
        const int n = guide->nodeCount();
        EXPECT_EQ(guide->drillGuideElements.size(), n);
        EXPECT_EQ(guide->point3DPositionArray.size(), n);
        EXPECT_EQ(actors().nodeActors.size(), n);
        EXPECT_EQ(actors().nodeOutlineActors.size(), n);
        if (guide->drillGuideElements.size() != n || guide->point3DPositionArray.size() != n || actors().nodeActors.size() != n)
            return {};
        for (int i = 0; i < n; ++i) {
            const double x = guide->guideCurvedPath().nodes()[size_t(i)].x;
            EXPECT_EQ(guide->point3DPositionArray[i].value<platform::Point3D>().x, x);
            EXPECT_EQ(guide->drillGuideElements[i]->width, float(x));  // each element stays with its node
            double centre[3];
            surfacefx::meshOf(actors().nodeActors[i])->GetCenter(centre);
            EXPECT_NEAR(centre[0], x, 1e-6);
            left.push_back(x);
        }
        return left;
    }

    const std::vector<double> xs{1, 5, 9, 13};
    SRView* view = nullptr;
    std::shared_ptr<MXDrillGuide> guide;
};

}  // namespace guidenodes_test

using namespace guidenodes_test;

// One node removed: its curve node, element, position, marker and outline go together; an index
// outside the nodes changes nothing; a node whose marker is missing is not removed at all.
TEST_F(GuideNodes, RemovingANodeRemovesItFromEveryList) {
    ASSERT_EQ(nodesInStep(), xs);
    mx::guide::Actors(view).removeNodeAndRefresh(1);
    EXPECT_EQ(nodesInStep(), (std::vector<double>{1, 9, 13}));
    for (const int outside : {-1, 3}) mx::guide::Actors(view).removeNodeAndRefresh(outside);
    EXPECT_EQ(nodesInStep(), (std::vector<double>{1, 9, 13}));
    mx::guide::Actors(view).removeNodeAndRefresh(2);
    EXPECT_EQ(nodesInStep(), (std::vector<double>{1, 9}));

    actors().nodeActors[0] = nullptr;
    platform::LogCapture log;
    mx::guide::Actors(view).removeNodeAndRefresh(0);
    EXPECT_TRUE(log.contains("actor is nil"));
    EXPECT_EQ(guide->nodeCount(), 2);
    EXPECT_EQ(guide->drillGuideElements.size(), 2);
    EXPECT_EQ(guide->point3DPositionArray.size(), 2);
}

// Removing all nodes empties the curve and the elements with the positions and markers.
TEST_F(GuideNodes, RemovingAllNodesEmptiesEveryList) {
    mx::guide::Actors(view).removeAllNodes();
    EXPECT_EQ(guide->nodeCount(), 0);
    EXPECT_TRUE(guide->drillGuideElements.isEmpty());
    EXPECT_TRUE(guide->point3DPositionArray.isEmpty());
    EXPECT_TRUE(actors().nodeActors.isEmpty());
    EXPECT_TRUE(actors().nodeOutlineActors.isEmpty());
}

// Deleting the guide's actors ends with the guide's resetInfos: estimates 0, selection indexes 0,
// the resolution back to its type's default, the transient settings cleared.
TEST_F(GuideNodes, DeletingTheGuidesActorsStartsItsInformationAfresh) {
    guide->memoryUsage = 512.0;
    guide->buildDuration = 30.0;
    guide->indexOfSelectedDrillSleeve = 2;
    guide->indexOfSelectedNode = 3;
    guide->resolution = 0.09;
    guide->showScalarDistance = true;
    guide->setTopThickness(4.0f);
    mx::guide::Actors(view).deleteAll();
    EXPECT_EQ(guide->memoryUsage, 0.0);
    EXPECT_EQ(guide->buildDuration, 0.0);
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 0);
    EXPECT_EQ(guide->indexOfSelectedNode, 0);
    EXPECT_EQ(guide->resolution, mx::MXBSDrillGuideDefaultResolution);
    EXPECT_FALSE(guide->showScalarDistance);
    EXPECT_EQ(guide->topThickness(), 0.0f);
    EXPECT_EQ(guide->nodeCount(), 0);
    EXPECT_TRUE(guide->drillGuideElements.isEmpty());
}

// The selection shows the selected node's outline when the outlines and the elements agree, and
// logs "Error 2" (showing nothing new) when they do not.
// An outline is drawn only for a node marker that exists.
TEST_F(GuideNodes, NoOutlineWithoutANodeMarker) {
    const qsizetype outlines = actors().nodeOutlineActors.size();
    mx::guide::Actors(view).renderNodeOutline(nullptr);
    EXPECT_EQ(actors().nodeOutlineActors.size(), outlines);
}

TEST_F(GuideNodes, TheSelectionChecksTheOutlinesAgainstTheElements) {
    guide->indexOfSelectedNode = 2;
    mx::guide::Actors(view).selectNode();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(actors().nodeOutlineActors[i]->GetProperty()->GetOpacity(), i == 2 ? 1.0 : 0.0) << i;

    // A position more than elements and outlines does not matter; an element fewer does.
    guide->point3DPositionArray.append(platform::boxed(platform::Point3D(20, 0, 0)));
    guide->indexOfSelectedNode = 1;
    mx::guide::Actors(view).selectNode();
    EXPECT_EQ(actors().nodeOutlineActors[1]->GetProperty()->GetOpacity(), 1.0);
    guide->drillGuideElements.removeLast();
    guide->indexOfSelectedNode = 0;
    platform::LogCapture log;
    mx::guide::Actors(view).selectNode();
    EXPECT_TRUE(log.contains("Error 2 in mx_selectDrillGuideNode"));
    EXPECT_EQ(actors().nodeOutlineActors[0]->GetProperty()->GetOpacity(), 0.0);
    EXPECT_EQ(actors().nodeOutlineActors[1]->GetProperty()->GetOpacity(), 1.0);
}
