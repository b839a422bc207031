// Landmark matching: the landmark regions, which model each matching pair moves onto which target
// and what it locks, the followers of the working model, refusals that move nothing, and the
// matching window (counters, enabling, sliders, closing).
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVTKOpenGLNativeWidget.h>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkMatrix4x4.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <array>
#include <cmath>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/ModelsModes.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/ModelsAnnouncements.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/AnnouncementCount.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"

using namespace mx;
using mxtest::moved;
using mxtest::wavySurface;

namespace {

// The displacement the matching has to undo: a turn of 4 degrees about z and 2 about x, a shift of
// (1.5, -1, 3) mm.
vtkSmartPointer<vtkTransform> displacement() {
    auto t = vtkSmartPointer<vtkTransform>::New();
    t->PostMultiply();
    t->RotateZ(4.0);
    t->RotateX(2.0);
    t->Translate(1.5, -1.0, 3.0);
    return t;
}

std::array<double, 3> pointOf(vtkPolyData* mesh, vtkIdType id) {
    std::array<double, 3> p{};
    mesh->GetPoint(id, p.data());
    return p;
}

// The largest distance between corresponding points of two meshes of the same points.
double largestDistance(vtkPolyData* a, vtkPolyData* b) {
    EXPECT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints());
    double worst = 0.0;
    for (vtkIdType i = 0; i < std::min(a->GetNumberOfPoints(), b->GetNumberOfPoints()); ++i) {
        const auto p = pointOf(a, i), q = pointOf(b, i);
        worst = std::max(worst, std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2])));
    }
    return worst;
}

// The largest distance of a matched model's point from its true place (mm). The regions around the
// landmarks of the two sides are boxes along the world axes, so they do not cover quite the same
// part of the surface while the model is turned: a few hundredths of a millimetre remain.
constexpr double kMatched = 0.1;

// Grid points of the wavy surface used as landmarks (ids of the 41 x 31 grid).
vtkIdType gridId(int i, int j) { return vtkIdType(j) * 41 + i; }

class Matching : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        target = wavySurface();
        source = moved(target, displacement());
    }
    SRViewMXModels models() const { return SRViewMXModels(view); }
    SRViewMXMatching matching() const { return SRViewMXMatching(view); }
    // Picks points through the 3D view's landmark picking.
    void pick(vtkPolyData* mesh, const std::vector<vtkIdType>& ids) {
        for (vtkIdType id : ids) {
            const auto p = pointOf(mesh, id);
            SRViewMXMatching(view).pickLandmark(p.data());
        }
    }
    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    vtkSmartPointer<vtkPolyData> target, source;
};

// ---- Regions ---------------------------------------------------------------------------------------

TEST(MatchingRegions, BoxesKeepTheSurfaceAroundEachLandmarkAndOverlapTwice) {
    vtkSmartPointer<vtkPolyData> plane = wavySurface();
    // No landmark: an empty mesh (never null).
    vtkSmartPointer<vtkPolyData> none = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(plane, {});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetNumberOfCells(), 0);
    // One landmark: the part inside x, y +- 5 and z +- 4 around it, cut at the faces.
    const auto p = pointOf(plane, gridId(20, 15));
    vtkSmartPointer<vtkPolyData> one = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(plane, {p});
    ASSERT_GT(one->GetNumberOfPolys(), 100);
    double b[6];
    one->GetBounds(b);
    EXPECT_NEAR(b[0], p[0] - 5, 1e-6);
    EXPECT_NEAR(b[1], p[0] + 5, 1e-6);
    EXPECT_NEAR(b[2], p[1] - 5, 1e-6);
    EXPECT_NEAR(b[3], p[1] + 5, 1e-6);
    EXPECT_GE(b[4], p[2] - 4 - 1e-6);
    EXPECT_LE(b[5], p[2] + 4 + 1e-6);
    // Two landmarks 4 mm apart: the overlap is there twice (no point is shared or merged).
    const auto q = pointOf(plane, gridId(24, 15));
    vtkSmartPointer<vtkPolyData> other = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(plane, {q});
    vtkSmartPointer<vtkPolyData> both = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(plane, {p, q});
    EXPECT_EQ(both->GetNumberOfPolys(), one->GetNumberOfPolys() + other->GetNumberOfPolys());
    EXPECT_EQ(both->GetNumberOfPoints(), one->GetNumberOfPoints() + 3 * other->GetNumberOfPolys());
    // A landmark away from the surface adds nothing.
    vtkSmartPointer<vtkPolyData> far = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(plane, {p, {p[0], p[1], p[2] + 30}});
    EXPECT_EQ(far->GetNumberOfPolys(), one->GetNumberOfPolys());
}

TEST(MatchingRegions, AppendAddsEachPolygonAsItsOwnTriangle) {
    // A quad and a triangle appended to a mesh of one triangle.
    auto a = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const auto& p : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) points->InsertNextPoint(p.data());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType quad[4] = {0, 1, 2, 3}, tri[3] = {3, 2, 0};
    polys->InsertNextCell(4, quad);
    polys->InsertNextCell(3, tri);
    a->SetPoints(points);
    a->SetPolys(polys);
    vtkSmartPointer<vtkPolyData> b = mxtest::boxMesh(5, 6, 5, 6, 5, 6);
    const vtkIdType pointsBefore = b->GetNumberOfPoints(), cellsBefore = b->GetNumberOfPolys();
    SRViewMXMatching::appendPolyData(a, b);
    ASSERT_EQ(b->GetNumberOfPolys(), cellsBefore + 2);
    ASSERT_EQ(b->GetNumberOfPoints(), pointsBefore + 6);
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    b->GetPolys()->GetCellAtId(cellsBefore, count, ids);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(ids[0], pointsBefore);
    EXPECT_EQ(ids[2], pointsBefore + 2);
    EXPECT_EQ(pointOf(b, pointsBefore + 2), (std::array<double, 3>{1, 1, 0}));
    b->GetPolys()->GetCellAtId(cellsBefore + 1, count, ids);
    EXPECT_EQ(pointOf(b, ids[0]), (std::array<double, 3>{0, 1, 0}));
}

// ---- Pairs -----------------------------------------------------------------------------------------

TEST_F(Matching, EachPairMovesItsModelOntoItsTargetAndLocksAsItSays) {
    struct Case {
        const char* what;
        long icpMode;
        std::vector<int> present;  // models present (the moved one gets the source mesh)
        int movedSlot;
        int targetSlot;          // -1: the CT surface
        bool lockedAfter;        // the moved model
        std::vector<vtkIdType> sourceIds, targetIds;
        // Largest distance of a moved point from its true place (mm): unequal regions on the two
        // sides (overlaps counted twice, a side with more regions) pull the fit off a little.
        double tolerance = kMatched;
    };
    const std::vector<Case> cases = {
        {"working model on the CT, 3 + 3 landmarks", 0, {0}, 0, -1, true, {gridId(8, 8), gridId(30, 10), gridId(20, 24)},
         {gridId(8, 8), gridId(30, 10), gridId(20, 24)}},
        {"wax-up on working model, 3 source and 4 target landmarks", 1, {0, 1}, 1, 0, true, {gridId(8, 8), gridId(30, 10), gridId(20, 24)},
         {gridId(8, 8), gridId(30, 10), gridId(20, 24), gridId(18, 15)}, 0.5},
        {"bite on the working model, overlapping boxes", 2, {0, 3}, 3, 0, false, {gridId(10, 12), gridId(13, 12), gridId(28, 20)},
         {gridId(10, 12), gridId(13, 12), gridId(28, 20)}, 0.5},
        {"bite on the wax-up without working model", 2, {1, 3}, 3, 1, false, {gridId(8, 8), gridId(30, 10), gridId(20, 24)},
         {gridId(8, 8), gridId(30, 10), gridId(20, 24)}},
        {"antagonist on the bite", 3, {0, 2, 3}, 2, 3, true, {gridId(8, 8), gridId(30, 10), gridId(20, 24)},
         {gridId(8, 8), gridId(30, 10), gridId(20, 24)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (int slot : c.present) ASSERT_TRUE(mxtest::putModel(view, slot, slot == c.movedSlot ? source.Get() : target.Get()));
        for (int slot = 0; slot < 3; ++slot) mx::models::Locks(view).lockModelAtIndex(slot, false);
        models().setICPMode(c.icpMode);
        if (c.targetSlot < 0) models().state().icpIsoTarget = target;
        EXPECT_EQ(matching().sourceSlot(), c.movedSlot);
        pick(source, c.sourceIds);
        pick(target, c.targetIds);
        ASSERT_EQ(matching().sourceLandmarkCount(), int(c.sourceIds.size()));
        ASSERT_EQ(matching().targetLandmarkCount(), int(c.targetIds.size()));
        vtkActor* marker = matching().state().icpTarget3DPointsArray.first();
        EXPECT_TRUE(view->aRenderer()->HasViewProp(marker));

        platform::LogCapture log;
        matching().runICPWithNewClipFeature(true);
        mxtest::clock().drain();
        EXPECT_TRUE(log.contains("Start ICP"));
        EXPECT_TRUE(log.contains("End ICP"));
        // The moved model lies on its target, its pose is baked in.
        vtkSmartPointer<vtkPolyData> after = models().worldMeshAtIndex(c.movedSlot);
        EXPECT_LT(largestDistance(after, target), c.tolerance);
        vtkMatrix4x4* pose = models().importedActorAtIndex(c.movedSlot)->GetMatrix();
        for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(pose->GetElement(k / 4, k % 4), k % 5 == 0 ? 1.0 : 0.0);
        EXPECT_EQ(mx::models::Locks(view).isLockedModelAtIndex(c.movedSlot), c.lockedAfter);
        // The other models stay.
        for (int slot : c.present) {
            if (slot != c.movedSlot) {
                EXPECT_LT(largestDistance(models().worldMeshAtIndex(slot), target), 1e-9) << slot;
            }
        }
        // The landmarks are gone, markers included.
        EXPECT_EQ(matching().sourceLandmarkCount(), 0);
        EXPECT_EQ(matching().targetLandmarkCount(), 0);
        EXPECT_FALSE(view->aRenderer()->HasViewProp(marker));
    }
}

// A model the user hid takes no landmark: with the working model lying on the CT's surface, clicks on
// that surface are the CT's (target) landmarks while the model is hidden or fully transparent, the
// model's (source) landmarks while it shows; in the other pairs the same for a hidden target model.
TEST_F(Matching, AHiddenModelTakesNoLandmark) {
    enum class Hide { Shown, Invisible, Transparent };
    struct Case {
        const char* what;
        long icpMode;
        int hiddenSlot;
        Hide hide;
        int sources, targets;  // landmarks after three clicks on the surface both meshes share
    };
    const std::vector<Case> cases = {
        {"working model on the CT, shown", 0, MXImportedActorStudyModel, Hide::Shown, 3, 0},
        {"working model on the CT, hidden", 0, MXImportedActorStudyModel, Hide::Invisible, 0, 3},
        {"working model on the CT, transparent", 0, MXImportedActorStudyModel, Hide::Transparent, 0, 3},
        {"wax-up hidden on the working model", 1, MXImportedActorWaxUp, Hide::Transparent, 0, 3},
        {"working model hidden under the wax-up", 1, MXImportedActorStudyModel, Hide::Invisible, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, target.Get()));
        if (c.icpMode == 1) ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, target.Get()));
        for (int slot = 0; slot < 3; ++slot) mx::models::Locks(view).lockModelAtIndex(slot, false);
        models().setICPMode(c.icpMode);
        if (c.icpMode == 0) models().state().icpIsoTarget = target;
        vtkActor* hidden = models().importedActorAtIndex(c.hiddenSlot);
        ASSERT_NE(hidden, nullptr);
        if (c.hide == Hide::Invisible) hidden->SetVisibility(false);
        if (c.hide == Hide::Transparent) hidden->GetProperty()->SetOpacity(0.0);
        pick(target, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
        EXPECT_EQ(matching().sourceLandmarkCount(), c.sources);
        EXPECT_EQ(matching().targetLandmarkCount(), c.targets);
    }
}

TEST_F(Matching, LockedFollowersOfTheWorkingModelMoveWithItOnTheCT) {
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked followers" : "unlocked followers");
        SetUp();
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, source));
        // The followers sit where the working model sits (a wax-up and an antagonist of its scan).
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, source));
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, source));
        mx::models::Locks(view).lockStudyModel(false);
        mx::models::Locks(view).lockWaxUp(locked);
        mx::models::Locks(view).lockAntagonist(locked);
        models().setICPMode(0);
        models().state().icpIsoTarget = target;
        pick(source, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
        pick(target, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
        matching().runICPWithNewClipFeature(true);
        mxtest::clock().drain();
        EXPECT_LT(largestDistance(models().worldMeshAtIndex(MXImportedActorStudyModel), target), kMatched);
        EXPECT_TRUE(mx::models::Locks(view).isStudyModelLocked());
        for (int slot : {MXImportedActorWaxUp, MXImportedActorAntagonist}) {
            if (locked) {
                EXPECT_LT(largestDistance(models().worldMeshAtIndex(slot), target), kMatched) << slot;
            } else {
                EXPECT_LT(largestDistance(models().worldMeshAtIndex(slot), source), 1e-9) << slot;
            }
        }
    }
}

TEST_F(Matching, RefusalsMoveAndLockNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;  // models, pair and landmarks
        const char* alert;              // message of the alert, none: only a log line
        const char* informative;
        const char* logLine;
        bool cleanedUp;                 // the landmarks removed afterwards
    };
    auto three = [this](long pair, int movedSlot, int targetSlot) {
        // Matching needs a working model or a wax-up in every pair.
        if (movedSlot > 1 && targetSlot != 0) {
            ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
        }
        ASSERT_TRUE(mxtest::putModel(view, movedSlot, source));
        if (targetSlot >= 0) {
            ASSERT_TRUE(mxtest::putModel(view, targetSlot, target));
        }
        for (int slot = 0; slot < 3; ++slot) mx::models::Locks(view).lockModelAtIndex(slot, false);
        models().setICPMode(pair);
        if (targetSlot < 0) models().state().icpIsoTarget = target;
        pick(source, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
        pick(target, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
    };
    const std::vector<Case> cases = {
        {"a target landmark whose box holds no surface",
         [&] {
             three(1, MXImportedActorWaxUp, MXImportedActorStudyModel);
             const double off[3] = {0, 0, 40};
             matching().addLandmark(off, false, nullptr);
         },
         "Matching Not Possible", "Landmark 4 of the target holds no surface. Please place the landmarks on the target again.", nullptr, true},
        {"a source landmark whose box holds no surface",
         [&] {
             three(0, MXImportedActorStudyModel, -1);
             const double off[3] = {100, 0, 0};
             matching().addLandmark(off, true, nullptr);
         },
         "Matching Not Possible", "Landmark 4 of the moved model holds no surface. Please place the landmarks on the model again.", nullptr, true},
        {"the target model went while the window was open",
         [&] {
             three(3, MXImportedActorAntagonist, MXImportedActorBite);
             mx::models::Import(view).deleteImportedActorAtIndex(MXImportedActorBite, false);
         },
         nullptr, nullptr, "ICP target is nil", true},
        {"the CT surface went",
         [&] {
             three(0, MXImportedActorStudyModel, -1);
             matching().deleteICPTarget();
         },
         nullptr, nullptr, "icpTarget is nil", true},
        {"the CT surface with a wax-up only",
         [&] {
             three(0, MXImportedActorWaxUp, -1);
         },
         "Working Model Not Found", "This feature requires a Working Model. Please import a Working Model.", nullptr, false},
        {"the wax-up pair without working model",
         [&] {
             ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, source));
             mx::models::Locks(view).lockWaxUp(false);
             models().setICPMode(1);
         },
         "Working Model Not Found", nullptr, nullptr, false},
        {"no model at all", [&] { models().setICPMode(2); }, "Model Not Found", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        std::array<vtkSmartPointer<vtkPolyData>, 4> before;
        std::array<bool, 4> lockedBefore{};
        for (int slot = 0; slot < 4; ++slot) {
            before[size_t(slot)] = models().worldMeshAtIndex(slot);
            lockedBefore[size_t(slot)] = mx::models::Locks(view).isLockedModelAtIndex(slot);
        }
        const int landmarks = matching().sourceLandmarkCount();
        if (c.alert) {
            auto& alert = mxtest::expectAlert().message(QString::fromLatin1(c.alert));
            if (c.informative) alert.informative(QString::fromLatin1(c.informative));
        }
        platform::LogCapture log;
        matching().runICPWithNewClipFeature(true);
        mxtest::clock().drain();
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
        for (int slot = 0; slot < 4; ++slot) {
            if (!before[size_t(slot)]) continue;
            EXPECT_LT(largestDistance(models().worldMeshAtIndex(slot), before[size_t(slot)]), 1e-12) << slot;
            EXPECT_EQ(mx::models::Locks(view).isLockedModelAtIndex(slot), lockedBefore[size_t(slot)]) << slot;
        }
        EXPECT_EQ(matching().sourceLandmarkCount(), c.cleanedUp ? 0 : landmarks);
    }
}

TEST_F(Matching, AFitFartherFromTheTargetThanThePresentPositionLeavesTheModel) {
    // The wax-up lies on the working model already; the landmarks of the target are on parts that
    // do not correspond to the wax-up's (one of them does): the fit would pull the wax-up away.
    struct Case {
        const char* what;
        std::vector<vtkIdType> targetIds;
        bool moved;  // the fit is applied (no worse than the present position, within a tenth of a mm)
    };
    const std::vector<Case> cases = {
        {"two other places beside the right one", {gridId(8, 8), gridId(30, 24), gridId(30, 5)}, false},
        {"one other place beside the right one: a little worse, within the tolerance", {gridId(8, 8), gridId(30, 24)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, target));
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, target));
        mx::models::Locks(view).lockWaxUp(false);
        models().setICPMode(1);
        // The two surfaces coincide, so a pick would always land on the moved model: the landmarks
        // are handed over as the picking does.
        matching().addLandmark(pointOf(target, gridId(8, 8)).data(), true, nullptr);
        for (vtkIdType id : c.targetIds) matching().addLandmark(pointOf(target, id).data(), false, nullptr);
        ASSERT_EQ(matching().sourceLandmarkCount(), 1);
        ASSERT_EQ(matching().targetLandmarkCount(), int(c.targetIds.size()));
        if (!c.moved) mxtest::expectAlert().message(QStringLiteral("Matching Not Possible"));
        platform::LogCapture log;
        matching().runICPWithNewClipFeature(true);
        mxtest::clock().drain();
        EXPECT_TRUE(log.contains("ICP mean distance before:0.0000"));
        const double offPlace = largestDistance(models().worldMeshAtIndex(MXImportedActorWaxUp), target);
        if (c.moved) {
            EXPECT_GT(offPlace, 1e-3);
            EXPECT_TRUE(mx::models::Locks(view).isWaxUpLocked());
        } else {
            EXPECT_LT(offPlace, 1e-12);
            EXPECT_FALSE(mx::models::Locks(view).isWaxUpLocked());
            ASSERT_FALSE(mxtest::responder().shown().empty());
            const QString said = mxtest::responder().shown().back().request.alert.informativeText;
            EXPECT_TRUE(said.startsWith(QStringLiteral("The match would place the model farther from its target than it is now (mean distance ")))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral(" mm instead of 0.00 mm). The model stays where it is."))) << said.toStdString();
        }
        EXPECT_EQ(matching().sourceLandmarkCount(), 0);
    }
}

// ---- The window ------------------------------------------------------------------------------------

class MatchingWindow : public Matching {
protected:
    // Matching of the wax-up on the working model, entered through the 3D view's mode switch.
    MXSRICPWindowController* open() {
        if (!models().hasStudyModelActor()) {
            EXPECT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, target));
        }
        if (!models().hasWaxUpModelActor()) {
            EXPECT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, source));
        }
        models().setICPMode(1);
        SRViewMXAdd(view).mx_setMode(MXSRModeICP);
        mxtest::clock().drain();
        MXSRICPWindowController* window = matching().windowController();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window && window->isVisible());
        EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeICP);
        return window;
    }
    static std::vector<QSlider*> sliders(MXSRICPWindowController* w) {
        return {w->translateXSlider(), w->translateYSlider(), w->translateZSlider(), w->rotateXSlider(), w->rotateYSlider(), w->rotateZSlider()};
    }
    static void doubleClick(QSlider* slider) {
        const QPoint centre = slider->rect().center();
        QMouseEvent press(QEvent::MouseButtonDblClick, centre, slider->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &press);
    }
    void expectOrientation(double x, double y, double z) {
        auto expected = vtkSmartPointer<vtkActor>::New();
        expected->SetOrientation(x, y, z);
        vtkActor* waxUp = models().importedActorAtIndex(MXImportedActorWaxUp);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(waxUp->GetMatrix()->GetElement(i, j), expected->GetMatrix()->GetElement(i, j), 1e-9);
    }
};

TEST_F(MatchingWindow, MatchNeedsALandmarkOnEachSideAndSlidersOnlyBeforeTheFirstSourceLandmark) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    struct Row {
        int sourcePicks, targetPicks;
        bool match, sliders;
    };
    const Row rows[] = {{0, 0, false, true}, {0, 1, false, true}, {1, 0, false, false}, {1, 1, true, false}, {3, 1, true, false}, {1, 2, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.sourcePicks << " source, " << row.targetPicks << " target");
        w->reset();
        mxtest::clock().drain();
        EXPECT_EQ(w->importedObjectCounter()->text(), QStringLiteral("0"));
        const vtkIdType ids[] = {gridId(8, 8), gridId(30, 10), gridId(20, 24)};
        for (int i = 0; i < row.sourcePicks; ++i) pick(source, {ids[i]});
        for (int i = 0; i < row.targetPicks; ++i) pick(target, {ids[i]});
        // The window shows the landmarks once the matching's announcement is delivered.
        mxtest::clock().drain();
        EXPECT_EQ(w->importedObjectCounter()->text(), QString::number(row.sourcePicks));
        EXPECT_EQ(w->isoSurfaceCounter()->text(), QString::number(row.targetPicks));
        EXPECT_EQ(w->matchButton2()->isEnabled(), row.match);
        for (QSlider* s : sliders(w)) EXPECT_EQ(s->isEnabled(), row.sliders) << s->objectName().toStdString();
    }
    // Reset removes the landmarks and their markers: one announcement, and the window shows it.
    EXPECT_EQ(announcefx::announcementsDuring(MXModelsDidChangeNotification, view, [&] { QTest::keyClick(w->resetButton(), Qt::Key_Space); }), 1);
    EXPECT_EQ(matching().sourceLandmarkCount(), 0);
    EXPECT_EQ(matching().targetLandmarkCount(), 0);
    EXPECT_FALSE(w->matchButton2()->isEnabled());
    EXPECT_EQ(w->importedObjectCounter()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->isoSurfaceCounter()->text(), QStringLiteral("0"));
}

// The landmarks are the matching's: picked ones and cleared ones reach the window by the
// matching's announcement, whoever cleared them; the window's refresh takes no undo step and
// announces nothing.
TEST_F(MatchingWindow, ShowsTheMatchingsLandmarksOnceAnnouncedAndItsRefreshOnlyShows) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    w->translateYSlider()->setValue(-15);
    mxtest::clock().drain();
    pick(source, {gridId(8, 8), gridId(30, 10)});
    pick(target, {gridId(8, 8)});
    mxtest::clock().drain();
    EXPECT_EQ(w->importedObjectCounter()->text(), QStringLiteral("2"));
    EXPECT_EQ(w->isoSurfaceCounter()->text(), QStringLiteral("1"));
    EXPECT_TRUE(w->matchButton2()->isEnabled());
    // The two counts stand one above the other, right of their titles.
    EXPECT_EQ(w->importedObjectCounter()->geometry().left(), w->isoSurfaceCounter()->geometry().left());
    EXPECT_GT(w->importedObjectCounter()->geometry().top(), w->isoSurfaceCounter()->geometry().bottom());
    // Each landmark is shown by a blue marker.
    for (const MXLandmarkMarkers* markers : {&matching().state().icpSource3DPointsArray, &matching().state().icpTarget3DPointsArray}) {
        ASSERT_FALSE(markers->isEmpty());
        double colour[3];
        markers->first()->GetProperty()->GetColor(colour);
        EXPECT_DOUBLE_EQ(colour[0], 0.0);
        EXPECT_NEAR(colour[1], 0.4, 1e-6);
        EXPECT_NEAR(colour[2], 1.0, 1e-6);
    }
    EXPECT_TRUE(refreshfx::refreshOnlyShows(nullptr, [&] { w->configure(); }));
    // The refresh moved nothing and kept what the sliders show.
    EXPECT_EQ(w->translateYSlider()->value(), -15);
    double position[3];
    models().importedActorAtIndex(MXImportedActorWaxUp)->GetPosition(position);
    EXPECT_DOUBLE_EQ(position[1], -1.5);
    // A marker asked for past the end of its list is logged and nothing goes.
    {
        platform::LogCapture log;
        matching().removeICPPointFromArray(matching().state().icpTarget3DPointsArray, 1);
        EXPECT_TRUE(log.contains("_removeICPPointAtIndex : actor is nil"));
        EXPECT_EQ(matching().state().icpTarget3DPointsArray.size(), 1);
        matching().removeICPPointFromArray(matching().state().icpTarget3DPointsArray, -1);
        EXPECT_EQ(matching().state().icpTarget3DPointsArray.size(), 1);
    }
    // The landmarks cleared by the 3D view (not by the window).
    matching().removeAllICP3DPoints();
    mxtest::clock().drain();
    EXPECT_EQ(w->importedObjectCounter()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->isoSurfaceCounter()->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->matchButton2()->isEnabled());
    for (QSlider* s : sliders(w)) EXPECT_TRUE(s->isEnabled());
    EXPECT_TRUE(refreshfx::refreshOnlyShows(nullptr, [&] { w->configure(); }));
}

// The actor mode ending in matching: the model stays where the user dragged it and the sliders
// start again from 0 there, shown once announced.
TEST_F(MatchingWindow, TheActorModeEndingSetsTheSlidersToZeroAndMovesNothing) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    vtkActor* waxUp = models().importedActorAtIndex(MXImportedActorWaxUp);
    w->translateXSlider()->setValue(25);
    w->rotateZSlider()->setValue(-50);
    vtkNew<vtkMatrix4x4> pose;
    pose->DeepCopy(waxUp->GetMatrix());
    view->setCurrentTool(SRToolMove);
    // The "a" key held down and let go on the 3D view (its keys go to the plug-in's input).
    SRControllerMXAdd(controller.get()).aspectHookMouseEvents();
    MXSRViewProcessState::shared().selfForBlock = view;  // the open 3D view
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view->vtkWidget(), &press);
    ASSERT_TRUE(MXSRViewPlanState::forView(view).isTrackballInteractorStyleActor);
    // Another key let go keeps the actor mode.
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(view->vtkWidget(), &other);
    ASSERT_TRUE(MXSRViewPlanState::forView(view).isTrackballInteractorStyleActor);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view->vtkWidget(), &release);
    ASSERT_FALSE(MXSRViewPlanState::forView(view).isTrackballInteractorStyleActor);
    mxtest::clock().drain();
    for (QSlider* s : sliders(w)) EXPECT_EQ(s->value(), 0) << s->objectName().toStdString();
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(waxUp->GetMatrix()->GetElement(k / 4, k % 4), pose->GetElement(k / 4, k % 4));
    // A slider moved afterwards places the model from its own value, the others at 0.
    w->translateYSlider()->setValue(10);
    double position[3];
    waxUp->GetPosition(position);
    EXPECT_DOUBLE_EQ(position[0], 0.0);
    EXPECT_DOUBLE_EQ(position[1], 1.0);
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeICP);
    MXSRViewProcessState::shared().selfForBlock = nullptr;
}

TEST_F(MatchingWindow, SlidersPlaceTheModelAndADoubleClickSetsOneAxisBack) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    vtkActor* waxUp = models().importedActorAtIndex(MXImportedActorWaxUp);
    w->translateXSlider()->setValue(25);  // 2.5 mm
    w->translateZSlider()->setValue(-40);
    double position[3];
    waxUp->GetPosition(position);
    EXPECT_DOUBLE_EQ(position[0], 2.5);
    EXPECT_DOUBLE_EQ(position[1], 0.0);
    EXPECT_DOUBLE_EQ(position[2], -4.0);
    w->rotateXSlider()->setValue(100);
    w->rotateYSlider()->setValue(200);
    w->rotateZSlider()->setValue(50);
    expectOrientation(10, 20, 5);
    // A double-click on the rotate-Y slider: that slider to 0, the model turned back about y only.
    doubleClick(w->rotateYSlider());
    EXPECT_EQ(w->rotateYSlider()->value(), 0);
    EXPECT_EQ(w->rotateXSlider()->value(), 100);
    EXPECT_EQ(w->rotateZSlider()->value(), 50);
    expectOrientation(10, 0, 5);
    // And on a translate slider.
    doubleClick(w->translateXSlider());
    waxUp->GetPosition(position);
    EXPECT_DOUBLE_EQ(position[0], 0.0);
    EXPECT_DOUBLE_EQ(position[2], -4.0);
    // Reset Position: the model back to no shift and no turn, the sliders to 0.
    w->resetSlidersButton()->click();
    mxtest::clock().drain();
    waxUp->GetPosition(position);
    EXPECT_DOUBLE_EQ(position[2], 0.0);
    expectOrientation(0, 0, 0);
    for (QSlider* s : sliders(w)) EXPECT_EQ(s->value(), 0);
}

TEST_F(MatchingWindow, ClosingLeavesTheModelWhereItIsAndLeavesMatching) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    vtkActor* waxUp = models().importedActorAtIndex(MXImportedActorWaxUp);
    w->translateYSlider()->setValue(30);
    w->rotateZSlider()->setValue(-150);
    vtkNew<vtkMatrix4x4> pose;
    pose->DeepCopy(waxUp->GetMatrix());
    pick(target, {gridId(8, 8)});
    w->window()->close();  // the close box
    mxtest::clock().drain();
    EXPECT_FALSE(w->isVisible());
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(waxUp->GetMatrix()->GetElement(k / 4, k % 4), pose->GetElement(k / 4, k % 4));
    for (QSlider* s : sliders(w)) EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeNone);
    EXPECT_EQ(matching().targetLandmarkCount(), 0);
    EXPECT_EQ(w->isoSurfaceCounter()->text(), QStringLiteral("0"));

    // Cancel does the same; a forced closing keeps the mode the view chose.
    open();
    w->cancelButton()->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeNone);
    open();
    models::Modes::forceCloseMatchingWindow(view);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeICP);
    EXPECT_FALSE(w->forcedCloseFlag());
    // The end of the run closes it.
    SRViewMXAdd(view).mx_setMode(MXSRModeNone);
    open();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXPluginOffNotification));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeNone);
}

TEST_F(MatchingWindow, AfterMatchTheCountersReadZeroAndTheSlidersComeBack) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    mx::models::Locks(view).lockWaxUp(false);
    // The model placed a little by hand first: half a millimetre along x, a degree about z.
    w->translateXSlider()->setValue(5);
    w->rotateZSlider()->setValue(10);
    pick(source, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
    pick(target, {gridId(8, 8), gridId(30, 10), gridId(20, 24)});
    mxtest::clock().drain();
    ASSERT_TRUE(w->matchButton2()->isEnabled());
    w->matchButton2()->click();
    mxtest::clock().drain();
    EXPECT_LT(largestDistance(models().worldMeshAtIndex(MXImportedActorWaxUp), target), kMatched);
    EXPECT_TRUE(mx::models::Locks(view).isWaxUpLocked());
    EXPECT_EQ(w->importedObjectCounter()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->isoSurfaceCounter()->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->matchButton2()->isEnabled());
    for (QSlider* s : sliders(w)) EXPECT_TRUE(s->isEnabled());
    // The matched model is the sliders' new start.
    for (QSlider* s : sliders(w)) EXPECT_EQ(s->value(), 0) << s->objectName().toStdString();
    // Still in matching: a second run needs new landmarks on both sides.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(SRViewMXAdd(view).mx_getMode(), MXSRModeICP);
}

TEST_F(MatchingWindow, AMatchRefusedBeforeItStartsKeepsTheLandmarksAndTheirCounts) {
    MXSRICPWindowController* w = open();
    ASSERT_NE(w, nullptr);
    pick(source, {gridId(8, 8), gridId(30, 10)});
    pick(target, {gridId(8, 8)});
    mxtest::clock().drain();
    // The working model goes while the window is open.
    mx::models::Import(view).deleteImportedActorAtIndex(MXImportedActorStudyModel, false);
    vtkSmartPointer<vtkPolyData> before = models().worldMeshAtIndex(MXImportedActorWaxUp);
    mxtest::expectAlert().message(QStringLiteral("Working Model Not Found"));
    w->matchButton2()->click();
    mxtest::clock().drain();
    EXPECT_LT(largestDistance(models().worldMeshAtIndex(MXImportedActorWaxUp), before), 1e-12);
    EXPECT_EQ(matching().sourceLandmarkCount(), 2);
    EXPECT_EQ(w->importedObjectCounter()->text(), QStringLiteral("2"));
    EXPECT_EQ(w->isoSurfaceCounter()->text(), QStringLiteral("1"));
    for (QSlider* s : sliders(w)) EXPECT_FALSE(s->isEnabled());
}

}  // namespace
