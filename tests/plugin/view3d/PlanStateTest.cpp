// The plug-in's state of a host 3D view: one per view, given back to every extension made on that
// view, gone with the view; the point tools' spheres in the view's renderer.
#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

#include <vtkActor.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "host/surface/SRWindowDelegate.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethChanges.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/Input.h"

using namespace mx;
using platform::Point3D;

namespace {

QVariantList points(std::initializer_list<Point3D> list) {
    QVariantList values;
    for (const Point3D& p : list) values << platform::boxed(p);
    return values;
}

int actorCount(SRView* view) { return view->aRenderer()->GetActors()->GetNumberOfItems(); }

QObject* stateHolder(SRView* view) { return view->findChild<QObject*>(QStringLiteral("MXSRViewPlanState"), Qt::FindDirectChildrenOnly); }

TEST(PlanState, OneStatePerViewGoneWithTheView) {
    auto first = mxtest::blockController();
    auto second = mxtest::blockController();
    SRView* a = first->view();
    SRView* b = second->view();

    EXPECT_EQ(MXSRViewPlanState::existingForView(a), nullptr);
    MXSRViewPlanState& stateA = MXSRViewPlanState::forView(a);
    EXPECT_EQ(&MXSRViewPlanState::forView(a), &stateA);
    EXPECT_EQ(MXSRViewPlanState::existingForView(a), &stateA);
    EXPECT_EQ(stateA.view, a);
    EXPECT_NE(&MXSRViewPlanState::forView(b), &stateA);
    EXPECT_EQ(a->findChildren<QObject*>(QStringLiteral("MXSRViewPlanState")).size(), 1);

    // What is set on one view stays with it.
    ASSERT_TRUE(mxtest::putModel(a, MXImportedActorWaxUp));
    models::Locks(a).lockWaxUp(true);
    models::Jaw(a).setIsMaxillary(true);
    EXPECT_TRUE(models::Locks(a).isWaxUpLocked());
    EXPECT_FALSE(models::Locks(b).isWaxUpLocked());
    EXPECT_TRUE(models::Jaw(a).getIsMaxillary());
    EXPECT_FALSE(models::Jaw(b).getIsMaxillary());

    QPointer<QObject> holder = stateHolder(b);
    ASSERT_TRUE(holder);
    second.reset();
    EXPECT_TRUE(holder.isNull());
}

// A view that goes before its controller (a view the plug-in moved out of the window): the
// controller forgets the window delegate kept with the view's state, which goes with it, and keeps
// a delegate that is not the state's.
TEST(PlanState, AViewGoneBeforeItsControllerTakesItsWindowDelegateAlong) {
    for (const bool statesDelegate : {true, false}) {
        SCOPED_TRACE(statesDelegate ? "the state's delegate" : "another delegate");
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
        state.windowDelegate = std::make_unique<SRWindowDelegate>();
        state.delegateController = controller.get();
        SRWindowDelegate other;
        controller->setWindowDelegate(statesDelegate ? state.windowDelegate.get() : &other);
        delete view;
        EXPECT_EQ(controller->view(), nullptr);
        EXPECT_EQ(controller->windowDelegate(), statesDelegate ? nullptr : &other);
        controller->setWindowDelegate(nullptr);
    }
}

TEST(PlanState, ExtensionsGiveBackWhatWasStored) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();

    auto guide = std::make_shared<MXDrillGuide>();
    guide->point3DPositionArray = points({{1, 2, 3}, {4, 5, 6}});
    SRViewMXDrillGuide(view).setDrillGuide(guide);
    auto teeth = std::make_shared<MX3DTeeth>();
    SRViewMXTooth(view).set3DTeeth(teeth);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist));
    models::Locks(view).lockStudyModel(true);
    models::Locks(view).lockAntagonist(true);
    models::Jaw(view).setIsMaxillaryUndefined(false);
    models::Jaw(view).setIsMaxillary(false);
    QVariantList markers = points({{7, 8, 9}});
    markers << QStringLiteral("not a point");
    SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(markers);

    // Fresh extensions on the same view read the same state.
    SRViewMXAdd add(view);
    SRViewMXModels models(view);
    SRViewMXDrillGuide guides(view);
    EXPECT_EQ(guides.getDrillGuide(), guide);
    EXPECT_TRUE(guide::Queries::hasGuide(view));
    EXPECT_FALSE(guides.isRenderedDrillGuide());
    guide->renderMode = 0;
    EXPECT_TRUE(guides.isRenderedDrillGuide());
    EXPECT_EQ(SRViewMXTooth(view).get3DTeeth(), teeth);
    EXPECT_TRUE(models::Locks(view).isStudyModelLocked());
    EXPECT_FALSE(models::Locks(view).isWaxUpLocked());
    EXPECT_TRUE(models::Locks(view).isAntagonistLocked());
    EXPECT_FALSE(models::Jaw(view).getIsMaxillaryUndefined());
    EXPECT_FALSE(models::Jaw(view).getIsMaxillary());
    EXPECT_EQ(SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray(), points({{7, 8, 9}}));
    EXPECT_FALSE(mx::teeth::ToothChanges(view).getAllToothPropsDictionary());

    // Removing the guide and the arch.
    guides.setDrillGuide(nullptr);
    SRViewMXTooth(view).set3DTeeth(nullptr);
    EXPECT_FALSE(guides.getDrillGuide());
    EXPECT_FALSE(guide::Queries::hasGuide(view));
    EXPECT_FALSE(guides.isRenderedDrillGuide());
    EXPECT_FALSE(SRViewMXTooth(view).get3DTeeth());

    // A guide of one node is not a guide for the queries; nor is any guide while the window closes.
    auto single = std::make_shared<MXDrillGuide>();
    single->point3DPositionArray = points({{1, 2, 3}});
    guides.setDrillGuide(single);
    EXPECT_FALSE(guide::Queries::hasGuide(view));
    // The guide removed above went with its nodes; it comes back with two.
    EXPECT_TRUE(guide->point3DPositionArray.isEmpty());
    guide->point3DPositionArray = points({{1, 2, 3}, {4, 5, 6}});
    guides.setDrillGuide(guide);
    add.mx_configure();
    EXPECT_TRUE(guide::Queries::hasGuide(view));
    add.mx_windowWillClose();
    EXPECT_FALSE(guide::Queries::hasGuide(view));
    // The end of the workspace releases the guide: the next workspace starts without one.
    add.mx_configure();
    EXPECT_FALSE(guides.getDrillGuide());
    EXPECT_FALSE(guide::Queries::hasGuide(view));
}

TEST(PlanState, PointListsRestoreWithTheirSpheres) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    const int before = actorCount(view);

    MX3DPointTool* path = SRViewMXToothPath(view).teethPathPointTool();
    ASSERT_TRUE(path);
    int restored = 0;
    path->setRestoreCallback([&restored, path](MX3DPointTool* tool) {
        EXPECT_EQ(tool, path);
        ++restored;
    });

    QVariantList stored = points({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    stored.insert(1, 42);
    SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(stored);
    EXPECT_EQ(SRViewMXToothPath(view).getTeethPathPoint3DPositionArray(), points({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(actorCount(view), before + 3);
    ASSERT_EQ(path->point3DActorArray().size(), 3);
    double bounds[6];
    path->point3DActorArray()[1]->GetBounds(bounds);
    EXPECT_NEAR((bounds[0] + bounds[1]) / 2, 2.0, 1e-6);
    EXPECT_NEAR(bounds[1] - bounds[0], 0.8, 0.05);  // radius 0.4

    // A second restore replaces the spheres; the smile line has a list of its own (two spheres and
    // the two actors of its band).
    SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(points({{5, 5, 5}}));
    SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(points({{6, 6, 6}, {7, 7, 7}}));
    EXPECT_EQ(restored, 2);
    EXPECT_EQ(actorCount(view), before + 5);
    EXPECT_EQ(SRViewMXToothPath(view).getTeethPathPoint3DPositionArray()->size(), 1);
    EXPECT_EQ(SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray(), points({{6, 6, 6}, {7, 7, 7}}));

    // Deleting the plan's actors removes the spheres and the band; the smile line's points go with
    // them.
    platform::LogCapture capture;
    view3d::PlanActors(view).mx_deleteAllActors();
    EXPECT_TRUE(capture.contains("Maxillon : Delete all actors"));
    EXPECT_EQ(actorCount(view), before);
    EXPECT_TRUE(SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray()->isEmpty());
}

TEST(PlanState, RemoveAll3DPointsEmptiesTheHostPoints) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    const int before = actorCount(view);
    view->add3DPoint(0, 0, 3);
    view->add3DPoint(1, 0, 3);
    view->add3DPoint(2, 0, 3);
    view->select3DPointAtIndex(2);
    ASSERT_EQ(actorCount(view), before + 3);
    view3d::Input(view).removeAll3DPoints();
    EXPECT_TRUE(view->point3DActorArray().isEmpty());
    EXPECT_TRUE(view->point3DPositionsArray().isEmpty());
    EXPECT_EQ(view->selected3DPointIndex(), -1);
    EXPECT_EQ(actorCount(view), before);
}

TEST(PlanState, WorkspaceStartAndEndAreAnnounced) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    QStringList names;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto open = center.addObserver(QString::fromLatin1(MXSRViewDidOpenNotification), static_cast<const void*>(view),
                                         this, [&names](const platform::Notification& n) { names << n.name; });
    const auto close = center.addObserver(QString::fromLatin1(MXSRViewDidCloseNotification), static_cast<const void*>(view),
                                          this, [&names](const platform::Notification& n) { names << n.name; });
    SRViewMXAdd add(view);
    SRViewMXModels models(view);
    SRViewMXDrillGuide guides(view);
    add.mx_configure();
    names.clear();
    // Without a model the guide design mode is refused and the view stays in its mode.
    mxtest::expectAlert().message(QStringLiteral("Working Model Not Found"));
    add.mx_setMode(MXSRModeToothSupportedDrillGuide);
    EXPECT_EQ(add.mx_getMode(), MXSRModeNone);
    MXSRViewPlanState::forView(view).mode = MXSRModeBoneSupportedDrillGuide;
    models.setICPMode(2);
    add.mx_configure();
    EXPECT_EQ(add.mx_getMode(), MXSRModeNone);
    EXPECT_EQ(models.icpMode(), 0);
    add.mx_windowWillClose();
    EXPECT_EQ(names, (QStringList{QStringLiteral("SRViewDidOpenNotification"), QStringLiteral("SRViewDidCloseNotification")}));
    center.removeObserver(open);
    center.removeObserver(close);
}

}  // namespace
