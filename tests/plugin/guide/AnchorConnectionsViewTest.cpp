// The anchor-pin connectors of a planning run's 3D view: one actor per section whose implant has a
// valid anchor-pin sleeve and is not left out, made again at every call, none when the tooth arch
// wants none or is missing; connectors of keys that are no longer sections stay; the gum bar's
// drawing brings them; the wax-up reads them in world coordinates.
#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "plugin/guide/logic/AnchorConnectors.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/plugin/GuideBoxFixture.h"

namespace anchorconnections_test {

using namespace mx;

class AnchorConnectionsView : public pluginfx::GuideOnBoxTest {
protected:
    void SetUp() override {
        GuideOnBoxTest::SetUp();
        if (HasFatalFailure()) return;
        freshArch();
    }
    // A new arch record wanting connectors, its side curves straight along x on the box's top,
    // and a plan without sections.
    void freshArch() {
        filter->implantRecords().transverseViewDataDic.clear();
        teeth = std::make_shared<MX3DTeeth>();
        teeth->isMaxillary = false;
        teeth->hasAnchorPinConnectors = true;
        for (auto [curve, y] : {std::pair{&teeth->gumCurvedPath2, -2.0}, std::pair{&teeth->gumCurvedPath3, 2.0}}) {
            *curve = std::make_unique<CPRCurvedPath>();
            for (const double x : {-20.0, 0.0, 20.0}) (*curve)->addPatientNode(N3VectorMake(x, y, kTop));
        }
        SRViewMXTooth(view).set3DTeeth(teeth);
    }
    void TearDown() override {
        if (view) SRViewMXTooth(view).set3DTeeth(nullptr);
        GuideOnBoxTest::TearDown();
    }

    static QString keyAt(float position) { return MXPluginHub::ftspKeyWithFtsp(position); }
    // A section at `position` with an implant whose sleeve (an anchor pin unless told) stands at x,
    // leaning slightly towards -y; `edit` changes the record before it enters the plan.
    TransverseViewDataPtr addSection(float position, double x, bool anchorPin = true,
                                     const std::function<void(TransverseViewData&)>& edit = {}) {
        TransverseViewDataPtr record = implantRecord(position, 16);
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        sleeve->setIsAnchorPinSleeve(anchorPin);
        if (anchorPin) sleeve->setLength(4.0);
        const double collar[3] = {x, 0.5, kTop + 8.0}, axis[3] = {0.01, -0.2, 1.0};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(axis);
        record->setDrillSleeve(sleeve);
        if (edit) edit(*record);
        filter->implantRecords().transverseViewDataDic.insert(keyAt(position), record);
        return record;
    }
    MXActorDictionary& connectors() const { return state().actors->anchorConnectorsActorDic; }
    bool inRenderer(vtkActor* actor) const { return actor && view->aRenderer()->HasViewProp(actor); }
    static vtkPolyData* meshOf(vtkActor* actor) {
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }
    void render() { MXGuideServices::shared()->renderAnchorConnections(view); }
    QSet<QString> connectorKeys() const {
        const QStringList keys = connectors().keys();
        return QSet<QString>(keys.begin(), keys.end());
    }

    std::shared_ptr<MX3DTeeth> teeth;
};

// The teeth's services hand out the view's arch record.
TEST_F(AnchorConnectionsView, TheTeethServicesGiveTheViewsArch) {
    EXPECT_EQ(MXTeethServices::shared()->get3DTeeth(view), teeth.get());
    SRViewMXTooth(view).set3DTeeth(nullptr);
    EXPECT_EQ(MXTeethServices::shared()->get3DTeeth(view), nullptr);
}

// Only the anchor pins that qualify get a connector: pink, at the gum bar's opacity, in the
// renderer, its mesh the box chain of the connector's points on this (mandibular) view.
TEST_F(AnchorConnectionsView, OneConnectorPerQualifyingAnchorPin) {
    const TransverseViewDataPtr first = addSection(0.2f, -6.0);
    addSection(0.3f, 6.0);
    addSection(0.4f, 0.0, false);  // an ordinary sleeve
    addSection(0.5f, 2.0, true, [](TransverseViewData& r) { r.setDiscardFromDrillguide(true); });
    addSection(0.6f, 4.0, true, [](TransverseViewData& r) { r.setApcDiscard(true); });
    addSection(0.7f, 8.0, true, [](TransverseViewData& r) { r.parentROIRelativePoints().clear(); });
    addSection(0.8f, 10.0, true, [](TransverseViewData& r) {
        const double none[3] = {0.0, 0.0, 0.0};
        r.drillSleeve()->setTangent(none);
    });
    addSection(0.9f, 12.0, true, [](TransverseViewData& r) { r.setDrillSleeve(nullptr); });
    view3d::Opacity::set(view, QStringLiteral("gum"), 0.4);

    render();

    EXPECT_EQ(connectorKeys(), (QSet<QString>{keyAt(0.2f), keyAt(0.3f)}));
    for (const QString& key : connectorKeys()) {
        SCOPED_TRACE(key.toStdString());
        vtkActor* actor = connectors().value(key);
        ASSERT_TRUE(inRenderer(actor));
        double color[3];
        actor->GetProperty()->GetColor(color);
        EXPECT_NEAR(color[0], 240.0 / 255.0, 1e-12);
        EXPECT_NEAR(color[1], 168.0 / 255.0, 1e-12);
        EXPECT_NEAR(color[2], 204.0 / 255.0, 1e-12);
        EXPECT_DOUBLE_EQ(actor->GetProperty()->GetOpacity(), 0.4);
    }
    const std::optional<guide::AnchorConnectorPoints> points =
        guide::AnchorConnectors::points(*first->drillSleeve(), {}, *teeth, false);
    ASSERT_TRUE(points);
    const vtkSmartPointer<vtkPolyData> expected = guide::AnchorConnectors::mesh(*points);
    vtkPolyData* shown = meshOf(connectors().value(keyAt(0.2f)));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->GetNumberOfPoints(), expected->GetNumberOfPoints());
    for (vtkIdType i = 0; i < shown->GetNumberOfPoints(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(shown->GetPoint(i)[c], expected->GetPoint(i)[c]);
    // The wax-up takes the connector in world coordinates: the same mesh.
    const vtkSmartPointer<vtkPolyData> world = SRViewMXPolydata::polyDataFromActor(connectors().value(keyAt(0.2f)));
    double a[6], b[6];
    world->GetBounds(a);
    expected->GetBounds(b);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], 1e-9);
}

// A maxillary view bends the connector the other way: the jaw is the view's, not the arch's.
TEST_F(AnchorConnectionsView, TheViewsJawSetsTheBend) {
    const TransverseViewDataPtr record = addSection(0.2f, -6.0);
    for (const bool maxillary : {false, true}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        MXModelServices::shared()->setIsMaxillary(view, maxillary);
        render();
        const std::optional<guide::AnchorConnectorPoints> points =
            guide::AnchorConnectors::points(*record->drillSleeve(), {}, *teeth, maxillary);
        ASSERT_TRUE(points);
        double shown[6], expected[6];
        meshOf(connectors().value(keyAt(0.2f)))->GetBounds(shown);
        guide::AnchorConnectors::mesh(*points)->GetBounds(expected);
        for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(shown[i], expected[i]);
    }
}

// Every call drops the old connector and makes a new one from the current settings.
TEST_F(AnchorConnectionsView, EachCallRebuildsTheConnectors) {
    const TransverseViewDataPtr record = addSection(0.2f, -6.0);
    render();
    vtkSmartPointer<vtkActor> before = connectors().value(keyAt(0.2f));
    ASSERT_TRUE(inRenderer(before));
    double low[6];
    meshOf(before)->GetBounds(low);

    record->setApcGumVerticalOffset(-3.0);
    render();
    vtkActor* after = connectors().value(keyAt(0.2f));
    ASSERT_TRUE(inRenderer(after));
    EXPECT_NE(after, before.Get());
    EXPECT_FALSE(inRenderer(before));
    EXPECT_EQ(connectors().size(), 1);
    double moved[6];
    meshOf(after)->GetBounds(moved);
    EXPECT_LT(moved[4], low[4] - 1.0);

    // The connector goes with its anchor pin's qualification.
    record->setApcDiscard(true);
    render();
    EXPECT_FALSE(connectors().contains(keyAt(0.2f)));
    EXPECT_FALSE(inRenderer(after));
}

// Without connectors wanted, or without a tooth arch, the sections' connectors go; a connector
// under a key that is no longer a section is not this operation's to remove.
TEST_F(AnchorConnectionsView, NoneWithoutTheArchsConnectorsButStrayKeysStay) {
    const struct {
        const char* name;
        std::function<void()> off;
    } cases[] = {
        {"connectors off", [this] { teeth->hasAnchorPinConnectors = false; }},
        {"no tooth arch", [this] { SRViewMXTooth(view).set3DTeeth(nullptr); }},
        {"no gum curves", [this] { teeth->gumCurvedPath2.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshArch();
        addSection(0.2f, -6.0);
        addSection(0.3f, 6.0);
        vtkSmartPointer<vtkActor> stray = SRViewMXPolydata(view).actorFromOsiriX();
        ASSERT_TRUE(stray);
        connectors().insert(QStringLiteral("0.950000"), stray);
        render();
        ASSERT_EQ(connectors().size(), 3);
        vtkSmartPointer<vtkActor> old = connectors().value(keyAt(0.2f));

        c.off();
        render();
        EXPECT_EQ(connectorKeys(), QSet<QString>{QStringLiteral("0.950000")});
        EXPECT_TRUE(inRenderer(stray));
        EXPECT_FALSE(inRenderer(old));
        SRViewMXPolydata(view).mx_deleteActor(stray);
        connectors().clear();
    }
}

// Drawing the gum bar of a laid-out arch brings the connectors along its new side curves.
TEST_F(AnchorConnectionsView, TheGumBarBringsTheConnectors) {
    const TransverseViewDataPtr record = addSection(0.2f, -6.0);
    teeth->gumCurvedPath2.reset();
    teeth->gumCurvedPath3.reset();
    teeth->showGum = true;
    teeth->curvedPath = std::make_unique<CPRCurvedPath>();
    for (int k = 0; k < 15; ++k) {
        const double x = -35.0 + 5.0 * k;
        teeth->curvedPath->addPatientNode(N3VectorMake(x, 0.03 * x * x, kTop));
    }
    mx::teeth::Arch(view).addTeeth(14, false);
    ASSERT_TRUE(teeth->gumCurvedPath2 && teeth->gumCurvedPath2->nodeCount() > 2);

    ASSERT_TRUE(connectors().contains(keyAt(0.2f)));
    const std::optional<guide::AnchorConnectorPoints> points =
        guide::AnchorConnectors::points(*record->drillSleeve(), {}, *teeth, false);
    ASSERT_TRUE(points);
    double shown[6], expected[6];
    meshOf(connectors().value(keyAt(0.2f)))->GetBounds(shown);
    guide::AnchorConnectors::mesh(*points)->GetBounds(expected);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(shown[i], expected[i]);
}

}  // namespace anchorconnections_test
