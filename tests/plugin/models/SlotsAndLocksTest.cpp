// Slots, locks and placement: which models a new model locks, the one-shot lock message, the
// selection colours, half turns that give the coordinates back, and the models that follow a turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>

#include <vtkActor.h>
#include <vtkCommand.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkLandmarkTransform.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include <utility>
#include <vector>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "platform/Log.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/ModelsPlacement.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/SRViewMXPolydata.h"

using namespace mx;

namespace {

void expectColour(vtkActor* actor, double r, double g, double b, const char* what) {
    ASSERT_NE(actor, nullptr) << what;
    double rgb[3];
    actor->GetProperty()->GetColor(rgb);
    EXPECT_NEAR(rgb[0], r, 1e-9) << what;
    EXPECT_NEAR(rgb[1], g, 1e-9) << what;
    EXPECT_NEAR(rgb[2], b, 1e-9) << what;
}

// The world-space points of a slot's model.
std::vector<std::array<double, 3>> worldPoints(SRView* view, int slot) {
    std::vector<std::array<double, 3>> points;
    vtkSmartPointer<vtkPolyData> mesh = SRViewMXModels(view).worldMeshAtIndex(slot);
    for (vtkIdType i = 0; mesh && i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        points.push_back({p[0], p[1], p[2]});
    }
    return points;
}

void expectSamePoints(const std::vector<std::array<double, 3>>& a, const std::vector<std::array<double, 3>>& b, double tolerance,
                      const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][size_t(k)], b[i][size_t(k)], tolerance) << what << " point " << i;
}

TEST(ModelSlots, EmptySlots) {
    auto controller = mxtest::blockController();
    SRViewMXModels models(controller->view());
    for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(models.importedActorAtIndex(slot), nullptr);
    EXPECT_EQ(models.importedActorAtIndex(7), nullptr);
    EXPECT_EQ(models.importedActorAtIndex(-1), nullptr);
    EXPECT_EQ(SRViewMXModels::polyDataFromImportedActor(0), nullptr);
    // Deleting an empty slot answers yes without a question, also when the user asked.
    EXPECT_TRUE(models::Import(controller->view()).deleteImportedActorAtIndex(MXImportedActorStudyModel, true));
    // Locks of empty slots have no lasting effect.
    models::Locks(controller->view()).lockAntagonist(true);
    EXPECT_FALSE(models::Locks(controller->view()).isAntagonistLocked());
}

TEST(ModelSlots, NewModelsSetTheLocks) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    // A bite locks nothing and stays draggable.
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorBite));
    EXPECT_TRUE(models.importedActorAtIndex(MXImportedActorBite)->GetDragable());
    // A wax-up and an antagonist without a working model: the wax-up is the guide's model, both lock.
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist));
    EXPECT_TRUE(models::Locks(view).isWaxUpLocked());
    EXPECT_TRUE(models::Locks(view).isAntagonistLocked());
    models::Locks(view).lockWaxUp(false);
    models::Locks(view).lockAntagonist(false);
    // A new working model stays draggable and locks the wax-up and the antagonist present.
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    EXPECT_FALSE(models::Locks(view).isStudyModelLocked());
    EXPECT_TRUE(models::Locks(view).isWaxUpLocked());
    EXPECT_TRUE(models::Locks(view).isAntagonistLocked());
    EXPECT_EQ(models.indexOfImportedActor(models.importedActorAtIndex(MXImportedActorAntagonist)), MXImportedActorAntagonist);
    EXPECT_EQ(models.indexOfImportedActorForDrillGuide(), MXImportedActorStudyModel);
    // Each slot shows its model colour.
    mxtest::clock().drain();
    expectColour(models.importedActorAtIndex(0), 1.0, 0.7, 0.7, "working model");
    expectColour(models.importedActorAtIndex(1), 0.7, 0.85, 1.0, "wax-up");
    expectColour(models.importedActorAtIndex(2), 0.8, 0.7, 0.7, "antagonist");
    expectColour(models.importedActorAtIndex(3), 1.0, 1.0, 1.0, "bite");
}

// A mesh handed to a slot by code whose coordinates are not all numbers is refused, with a log
// line and without a question: the slot keeps what it held.
TEST(ModelSlots, MeshesWithCoordinatesThatAreNotNumbersAreRefused) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    vtkActor* study = models.importedActorAtIndex(MXImportedActorStudyModel);
    vtkPolyData* kept = vtkPolyDataMapper::SafeDownCast(study->GetMapper())->GetInput();
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        for (int axis = 0; axis < 3; ++axis) {
            vtkSmartPointer<vtkPolyData> mesh = mxtest::boxMesh();
            double p[3];
            mesh->GetPoint(5, p);
            p[axis] = value;
            mesh->GetPoints()->SetPoint(5, p);
            platform::LogCapture log;
            for (int slot : {int(MXImportedActorStudyModel), int(MXImportedActorBite)})
                EXPECT_FALSE(models::Import(view).addImportedActorAtIndex(slot, mesh, false, QString())) << value << " axis " << axis;
            EXPECT_EQ(models.importedActorAtIndex(MXImportedActorStudyModel), study);
            EXPECT_EQ(models.importedActorAtIndex(MXImportedActorBite), nullptr);
            models::Meshes(view).setPolyData(mesh, MXImportedActorStudyModel);
            EXPECT_EQ(vtkPolyDataMapper::SafeDownCast(study->GetMapper())->GetInput(), kept);
            EXPECT_TRUE(log.contains("not a finite number")) << value;
        }
    }
    // A finite mesh still goes in, by either way.
    vtkSmartPointer<vtkPolyData> good = mxtest::boxMesh(0, 12);
    models::Meshes(view).setPolyData(good, MXImportedActorStudyModel);
    EXPECT_EQ(vtkPolyDataMapper::SafeDownCast(study->GetMapper())->GetInput(), good.Get());
    EXPECT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorBite, mxtest::boxMesh(), false, QString()));
}

void expectBounds(vtkPolyData* mesh, const std::array<double, 6>& expected, const char* what) {
    ASSERT_NE(mesh, nullptr) << what;
    double b[6];
    mesh->GetBounds(b);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], expected[size_t(k)], 1e-9) << what << " bound " << k;
}

std::array<double, 6> boundsOf(vtkPolyData* mesh) {
    std::array<double, 6> b{};
    if (mesh) mesh->GetBounds(b.data());
    return b;
}

// The slot's record holds the pose its actor shows (the same matrix, to the last bit) and its
// model file holds the model where the view shows it.
void expectRecordShown(SRView* view, int slot, const std::string& what) {
    SCOPED_TRACE(what + ", slot " + std::to_string(slot));
    SRViewMXModels models(view);
    const MXModelRecord& record = models.state().slotRecords[size_t(slot)];
    vtkActor* actor = models.importedActorAtIndex(slot);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(record.pose, nullptr);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(record.pose->GetElement(k / 4, k % 4), actor->GetMatrix()->GetElement(k / 4, k % 4)) << k;
    EXPECT_EQ(vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput(), record.mesh.Get());
    const MXModelFileSnapshot snapshot = models::Files(view).modelFileSnapshot(slot);
    expectBounds(MXModelFiles::worldMesh(snapshot), boundsOf(models.worldMeshAtIndex(slot)), "file");
}

// Each slot's record holds the mesh its actor shows and its model file is written from: a new
// model, a pose baked into the mesh, a mesh handed in by code, the slot emptied. The file's world
// mesh is where the model is seen, before and after the pose is baked.
TEST(ModelSlots, TheRecordIsWhatTheActorShowsAndTheFileHolds) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    for (int slot : {int(MXImportedActorStudyModel), int(MXImportedActorBite)}) {
        SCOPED_TRACE(slot);
        vtkSmartPointer<vtkPolyData> box = mxtest::boxMesh();
        ASSERT_TRUE(mxtest::putModel(view, slot, box));
        const MXModelRecord& record = models.state().slotRecords[size_t(slot)];
        vtkActor* actor = models.importedActorAtIndex(slot);
        auto mapperInput = [actor] { return vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput(); };
        EXPECT_EQ(record.mesh.Get(), box.Get());
        EXPECT_EQ(mapperInput(), box.Get());
        double b[6];
        box->GetBounds(b);
        const std::array<double, 6> moved{b[0] + 7, b[1] + 7, b[2], b[3], b[4] - 3, b[5] - 3};
        // Moved by hand: the record holds the pose the actor shows, the file the moved model.
        models::Meshes(view).placeAt(slot, 7.0, 0.0, -3.0);
        expectRecordShown(view, slot, "moved");
        expectBounds(MXModelFiles::worldMesh(models::Files(view).modelFileSnapshot(slot)), moved, "moved, file");
        // The pose baked into the mesh: the record holds the moved mesh, the actor shows it at
        // an identity pose, and the file still holds the model where it is seen.
        models::Meshes(view).consolidateModels();
        expectBounds(record.mesh, moved, "baked, record");
        EXPECT_EQ(mapperInput(), record.mesh.Get());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(actor->GetMatrix()->GetElement(i, j), i == j ? 1.0 : 0.0, 1e-12);
        expectBounds(MXModelFiles::worldMesh(models::Files(view).modelFileSnapshot(slot)), moved, "baked, file");
        // A mesh handed in by code.
        vtkSmartPointer<vtkPolyData> other = mxtest::boxMesh(0, 12);
        models::Meshes(view).setPolyData(other, slot);
        EXPECT_EQ(record.mesh.Get(), other.Get());
        EXPECT_EQ(mapperInput(), other.Get());
        other->GetBounds(b);
        expectBounds(MXModelFiles::worldMesh(models::Files(view).modelFileSnapshot(slot)), {b[0], b[1], b[2], b[3], b[4], b[5]},
                     "handed in, file");
        expectRecordShown(view, slot, "handed in");
        // The slot emptied: no record, no file contents.
        ASSERT_TRUE(models::Import(view).deleteImportedActorAtIndex(slot, false));
        EXPECT_EQ(record.mesh.Get(), nullptr);
        EXPECT_EQ(record.pose.Get(), nullptr);
        EXPECT_EQ(models::Files(view).modelFileSnapshot(slot).mesh.Get(), nullptr);
    }
}

// Every way a model's pose changes reaches its record, and the file is written from it: matching's
// manual placement (the locked followers of the working model with it, or the matched model
// alone), a drag in actor mode (the record takes the pose at the release, not before; the locked
// followers follow), for the working model and the antagonist, upper and lower.
TEST(ModelSlots, EachPoseEditReachesTheRecordAndTheFile) {
    const struct {
        const char* name;
        long icpMode;          // the matching pair whose model the sliders move
        bool followersLocked;  // the wax-up and the antagonist locked to the working model
        std::vector<int> moved;
    } placements[] = {
        {"pair 0, followers locked", 0, true, {MXImportedActorStudyModel, MXImportedActorWaxUp, MXImportedActorAntagonist}},
        {"pair 0, followers free", 0, false, {MXImportedActorStudyModel}},
        {"pair 1, the wax-up alone", 1, true, {MXImportedActorWaxUp}},
        {"pair 3, the antagonist alone", 3, true, {MXImportedActorAntagonist}},
    };
    for (bool maxillary : {false, true}) {
        for (const auto& c : placements) {
            SCOPED_TRACE(std::string(c.name) + (maxillary ? ", maxilla" : ", mandible"));
            auto controller = mxtest::blockController();
            SRView* view = controller->view();
            SRViewMXModels models(view);
            models::Jaw(view).setIsMaxillary(maxillary);
            ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10)));
            ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(2, 8)));
            ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(1, 9)));
            ASSERT_TRUE(mxtest::putModel(view, MXImportedActorBite, mxtest::boxMesh(3, 5)));
            models::Locks(view).lockWaxUp(c.followersLocked);
            models::Locks(view).lockAntagonist(c.followersLocked);
            models.setICPMode(c.icpMode);
            std::array<std::array<double, 6>, 4> before{};
            std::array<vtkSmartPointer<vtkPolyData>, 4> meshesBefore{};
            for (int slot = 0; slot < 4; ++slot) {
                before[size_t(slot)] = boundsOf(models.worldMeshAtIndex(slot));
                meshesBefore[size_t(slot)] = models.worldMeshAtIndex(slot);
            }
            SRViewMXMatching(view).translateImportedActorWithX(4.0, -2.0, 1.5);
            SRViewMXMatching(view).rotateImportedActorWithX(0.0, 0.0, 25.0);
            for (int slot = 0; slot < 4; ++slot) {
                const bool moved = std::find(c.moved.begin(), c.moved.end(), slot) != c.moved.end();
                const std::array<double, 6> now = boundsOf(models.worldMeshAtIndex(slot));
                EXPECT_EQ(now != before[size_t(slot)], moved) << "slot " << slot;
                expectRecordShown(view, slot, "placed");
            }
            // The moved models went as one: each stands where the first one's move (its turn about
            // its own centre, then its shift) takes it from where it stood, not merely elsewhere.
            const int leader = c.moved.front();
            vtkSmartPointer<vtkPolyData> leaderNow = models.worldMeshAtIndex(leader);
            auto fit = vtkSmartPointer<vtkLandmarkTransform>::New();
            fit->SetSourceLandmarks(meshesBefore[size_t(leader)]->GetPoints());
            fit->SetTargetLandmarks(leaderNow->GetPoints());
            fit->SetModeToRigidBody();
            fit->Update();
            for (int slot : c.moved) {
                vtkSmartPointer<vtkPolyData> now = models.worldMeshAtIndex(slot);
                vtkPolyData* was = meshesBefore[size_t(slot)];
                ASSERT_EQ(now->GetNumberOfPoints(), was->GetNumberOfPoints());
                double largest = 0.0;
                for (vtkIdType i = 0; i < was->GetNumberOfPoints(); ++i) {
                    double expected[3], at[3];
                    fit->TransformPoint(was->GetPoint(i), expected);
                    now->GetPoint(i, at);
                    largest = std::max(largest, std::sqrt(vtkMath::Distance2BetweenPoints(expected, at)));
                }
                EXPECT_LT(largest, 1e-6) << "slot " << slot << " does not stand where the matched model's move takes it";
            }
        }
    }
    // A drag in actor mode, for the working model (its locked followers follow at the release)
    // and for the antagonist.
    for (int dragged : {int(MXImportedActorStudyModel), int(MXImportedActorAntagonist)}) {
        SCOPED_TRACE(dragged);
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        SRViewMXModels models(view);
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10)));
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(2, 8)));
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(1, 9)));
        models::Locks(view).lockWaxUp(true);
        models::Locks(view).lockAntagonist(dragged == MXImportedActorStudyModel);
        vtkActor* actor = models.importedActorAtIndex(dragged);
        const std::array<double, 6> atPress = boundsOf(models.worldMeshAtIndex(dragged));
        SRViewMXAdd add(view);
        add.setOpacity(0.7, MXImportedActorAntagonist);
        view3d::ActorHandlers::mouseDown(view, actor);
        // The locked followers of the working model hide while it is dragged.
        EXPECT_EQ(add.getOpacityForImportedActorAtIndex(MXImportedActorAntagonist), dragged == MXImportedActorStudyModel ? 0.0 : 0.7);
        // The interactor moves the actor while the button is down: the record and the file keep
        // the model where it was until the release.
        actor->AddPosition(6.0, 0.0, -2.0);
        view3d::ActorHandlers::dragged(view, actor);
        expectBounds(MXModelFiles::worldMesh(models::Files(view).modelFileSnapshot(dragged)), atPress, "during the drag");
        const std::array<double, 6> dropped = boundsOf(models.worldMeshAtIndex(dragged));
        view3d::ActorHandlers::released(view, actor);
        mxtest::clock().drain();
        EXPECT_EQ(add.getOpacityForImportedActorAtIndex(MXImportedActorAntagonist), 0.7);
        expectBounds(models.worldMeshAtIndex(dragged), dropped, "dropped");
        for (int slot = 0; slot < 3; ++slot) expectRecordShown(view, slot, "released");
        if (dragged == MXImportedActorStudyModel) {
            // The locked followers went along: the antagonist's box (1..9) is 6 mm on.
            expectBounds(models.worldMeshAtIndex(MXImportedActorAntagonist), {7, 15, 0, 8, -2, 4}, "follower");
        }
    }
}

// A drag in actor mode with the middle button (VTK's pan), by the interactor's own mouse events on
// the rendered model: no left release follows, and the record still takes the pose the view shows,
// so that the file holds the model where it is seen. The right button (VTK's scale) neither moves
// nor resizes the model.
TEST(ModelSlots, MiddleDragsReachTheRecordAndRightDragsChangeNothing) {
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right button" : "middle button");
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        SRViewMXModels models(view);
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10)));
        vtkActor* actor = models.importedActorAtIndex(MXImportedActorStudyModel);
        controller->showWindow();
        ASSERT_TRUE(mxtest::clock().runUntil([&] {
            QApplication::processEvents();
            return view->renderWindow()->GetSize()[1] > 0;
        }));
        view->aRenderer()->ResetCamera(actor->GetBounds());
        view->aRenderer()->ResetCameraClippingRange();
        view->display();
        view->renderWindow()->Render();
        // The open 3D view, to which the actor style hands the moved prop.
        MXSRViewProcessState::shared().selfForBlock = view;
        view3d::Input(view).setInteractorStyleTrackballActor();
        // The block's surfaces stand in front of the box: only the model can be picked.
        vtkPropCollection* props = view->aRenderer()->GetViewProps();
        props->InitTraversal();
        while (vtkProp* prop = props->GetNextProp())
            if (prop != actor) prop->PickableOff();
        const std::array<double, 6> before = boundsOf(models.worldMeshAtIndex(MXImportedActorStudyModel));
        // The box's centre on the screen, and a drag from there.
        vtkRenderer* renderer = view->aRenderer();
        renderer->SetWorldPoint(5.0, 4.0, 3.0, 1.0);
        renderer->WorldToDisplay();
        double d[3];
        renderer->GetDisplayPoint(d);
        vtkRenderWindowInteractor* interactor = view->getInteractor();
        auto send = [&](unsigned long event, int x, int y) {
            interactor->SetEventInformation(x, y, 0, 0);
            interactor->InvokeEvent(event);
        };
        const int x = int(d[0]), y = int(d[1]);
        send(right ? vtkCommand::RightButtonPressEvent : vtkCommand::MiddleButtonPressEvent, x, y);
        send(vtkCommand::MouseMoveEvent, x + 15, y + 20);
        send(vtkCommand::MouseMoveEvent, x + 30, y + 40);
        send(right ? vtkCommand::RightButtonReleaseEvent : vtkCommand::MiddleButtonReleaseEvent, x + 30, y + 40);
        const std::array<double, 6> after = boundsOf(models.worldMeshAtIndex(MXImportedActorStudyModel));
        if (right)
            EXPECT_EQ(after, before) << "the right button moved or resized the model";
        else
            EXPECT_NE(after, before) << "the drag moved nothing";
        // Moved, never resized (the moved mesh is stored in single precision).
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[size_t(2 * k + 1)] - after[size_t(2 * k)], before[size_t(2 * k + 1)] - before[size_t(2 * k)], 1e-5);
        expectRecordShown(view, MXImportedActorStudyModel, "dragged");
        view3d::Input(view).setInteractorStyleTrackballCamera();
        MXSRViewProcessState::shared().selfForBlock = nullptr;
    }
}

TEST(ModelLocks, LockMessageOncePerLockChange) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    vtkActor* study = models.importedActorAtIndex(MXImportedActorStudyModel);
    models::Locks(view).lockStudyModel(true);
    EXPECT_TRUE(models::Locks(view).isStudyModelLocked());
    mxtest::expectAlert().message(QStringLiteral("Model Locked")).informative(QStringLiteral("This Model is locked. Unlock it in the model menu to move it."));
    models::Locks(view).checkAndAlertIsLockedImportedActor(study);
    EXPECT_FALSE(study->GetPickable());
    models::Locks(view).checkAndAlertIsLockedImportedActor(study);  // silent (a second alert would fail the test)
    models::Locks(view).lockStudyModel(false);
    EXPECT_TRUE(study->GetPickable());
    EXPECT_TRUE(study->GetDragable());
    models::Locks(view).lockStudyModel(true);
    mxtest::expectAlert().message(QStringLiteral("Model Locked"));
    models::Locks(view).checkAndAlertIsLockedImportedActor(study);
    // A prop that is no model is ignored.
    models::Locks(view).checkAndAlertIsLockedImportedActor(nullptr);
}

TEST(ModelLocks, ActorModeColoursOnlyDraggableModels) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist));
    mxtest::clock().drain();
    models::Locks(view).lockWaxUp(true);
    models::Locks(view).lockAntagonist(false);
    for (int slot = 0; slot < 3; ++slot) models::Selection(view).selectImportedActorAtIndex(slot);
    expectColour(models.importedActorAtIndex(0), 1.0, 0.4, 0.4, "working model");
    expectColour(models.importedActorAtIndex(1), 0.7, 0.85, 1.0, "locked wax-up");
    expectColour(models.importedActorAtIndex(2), 0.8, 0.8, 0.8, "antagonist");
    for (int slot = 0; slot < 3; ++slot) models::Selection(view).unselectImportedActorAtIndex(slot);
    mxtest::clock().drain();
    expectColour(models.importedActorAtIndex(0), 1.0, 0.7, 0.7, "working model again");
}

// The articulator's side of the jaw movement, recording which actors it is asked to move.
class JawMovementRecorder : public MXAnalysisServices {
public:
    JawMovementRecorder() : previous_(MXAnalysisServices::shared()) { MXAnalysisServices::setShared(this); }
    ~JawMovementRecorder() override { MXAnalysisServices::setShared(previous_); }
    JawMovementRecorder(const JawMovementRecorder&) = delete;
    JawMovementRecorder& operator=(const JawMovementRecorder&) = delete;
    void applyJawMovementsToActor(SRView* view, vtkActor* actor) override { calls.push_back({view, actor}); }
    std::vector<std::pair<SRView*, vtkActor*>> calls;

private:
    MXAnalysisServices* previous_;
};

// The jaw movement goes to the antagonist (slot 2) only, once per request, also when asked
// through the models' services (as the articulator asks); without an antagonist nothing is moved,
// whatever the other slots hold.
TEST(ModelLocks, JawMovementsMoveTheAntagonistOnly) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    JawMovementRecorder articulator;
    models::JawMovement(view).applyJawMovements();
    EXPECT_TRUE(articulator.calls.empty());
    for (int slot : {MXImportedActorStudyModel, MXImportedActorWaxUp, MXImportedActorBite, 4, 5})
        ASSERT_TRUE(mxtest::putModel(view, slot));
    models::JawMovement(view).applyJawMovements();
    ASSERT_NE(MXModelServices::shared(), nullptr);
    MXModelServices::shared()->applyJawMovements(view);
    EXPECT_TRUE(articulator.calls.empty()) << "moved a model that is no antagonist";
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist));
    vtkActor* antagonist = models.importedActorAtIndex(MXImportedActorAntagonist);
    models::JawMovement(view).applyJawMovements();
    ASSERT_EQ(articulator.calls.size(), 1u);
    EXPECT_EQ(articulator.calls[0], std::make_pair(view, antagonist));
    MXModelServices::shared()->applyJawMovements(view);
    ASSERT_EQ(articulator.calls.size(), 2u);
    EXPECT_EQ(articulator.calls[1], std::make_pair(view, antagonist));
    // The antagonist deleted: nothing again.
    models::Import(view).deleteImportedActorAtIndex(MXImportedActorAntagonist, false);
    models::JawMovement(view).applyJawMovements();
    EXPECT_EQ(articulator.calls.size(), 2u);
}

TEST(ModelPlacement, TwoHalfTurnsGiveTheCoordinatesBack) {
    const struct {
        double x, y, z;
    } turns[] = {{180, 0, 0}, {0, 180, 0}, {0, 0, 180}, {90, 0, 0}};
    for (const auto& turn : turns) {
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        SRViewMXModels models(view);
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorBite, mxtest::boxMesh(3, 17, -4, 9, 1, 12)));
        const auto before = worldPoints(view, MXImportedActorBite);
        models::Placement(view).rotateImportedActorAtIndex(MXImportedActorBite, turn.x, turn.y, turn.z);
        const auto once = worldPoints(view, MXImportedActorBite);
        const int repeats = turn.x == 90 ? 3 : 1;
        for (int i = 0; i < repeats; ++i) models::Placement(view).rotateImportedActorAtIndex(MXImportedActorBite, turn.x, turn.y, turn.z);
        expectSamePoints(worldPoints(view, MXImportedActorBite), before, 1e-9, "full turn");
        // The single turn moved the corners, about the centre of mass (which stays).
        EXPECT_NE(once, before);
        double c0[3], c1[3];
        SRViewMXPolydata::centerOfMass(c0, mxtest::boxMesh(3, 17, -4, 9, 1, 12));
        models::Placement(view).rotateImportedActorAtIndex(MXImportedActorBite, turn.x, turn.y, turn.z);
        SRViewMXPolydata::centerOfMass(c1, models.worldMeshAtIndex(MXImportedActorBite));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c0[k], c1[k], 1e-9);
        // The actor's own pose stays identity: the turn lives in the mesh.
        vtkActor* actor = models.importedActorAtIndex(MXImportedActorBite);
        EXPECT_DOUBLE_EQ(actor->GetOrientation()[0] + actor->GetOrientation()[1] + actor->GetOrientation()[2], 0.0);
    }
}

TEST(ModelPlacement, FollowersOfATurn) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10, 0, 10, 0, 5)));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(20, 30, 0, 10, 0, 5)));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(0, 10, 0, 10, 10, 15)));
    ASSERT_TRUE(models::Locks(view).isAntagonistLocked());
    models::Locks(view).lockWaxUp(false);
    const auto study = worldPoints(view, 0), waxUp = worldPoints(view, 1), antagonist = worldPoints(view, 2);

    // An unlocked wax-up turns alone: the antagonist locked to the working model stays.
    models::Placement(view).rotateImportedActorAtIndex(MXImportedActorWaxUp, 0, 0, 180);
    EXPECT_NE(worldPoints(view, 1), waxUp);
    expectSamePoints(worldPoints(view, 0), study, 1e-12, "working model");
    expectSamePoints(worldPoints(view, 2), antagonist, 1e-12, "antagonist");
    models::Placement(view).rotateImportedActorAtIndex(MXImportedActorWaxUp, 0, 0, 180);

    // A locked wax-up carries the working model and the locked antagonist, about its own centre.
    models::Locks(view).lockWaxUp(true);
    models::Placement(view).rotateImportedActorAtIndex(MXImportedActorWaxUp, 0, 0, 180);
    double c[3];
    SRViewMXPolydata::centerOfMass(c, mxtest::boxMesh(20, 30, 0, 10, 0, 5));  // (25, 5, 2.5)
    double bounds[6];
    models.worldMeshAtIndex(MXImportedActorStudyModel)->GetBounds(bounds);
    EXPECT_NEAR(bounds[0], 40.0, 1e-9);  // x 0..10 turned about x = 25
    EXPECT_NEAR(bounds[1], 50.0, 1e-9);
    models.worldMeshAtIndex(MXImportedActorAntagonist)->GetBounds(bounds);
    EXPECT_NEAR(bounds[0], 40.0, 1e-9);
    EXPECT_NEAR(bounds[4], 10.0, 1e-9);
}

// A flipped working model carries the models locked to it, about its own centre of mass; unlocked
// models stay where they are.
TEST(ModelPlacement, AFlippedWorkingModelCarriesItsLockedModels) {
    const struct {
        bool waxUpLocked, antagonistLocked;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wax-up locked " << c.waxUpLocked << ", antagonist locked " << c.antagonistLocked);
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        SRViewMXModels models(view);
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10, 0, 10, 0, 5)));  // centre (5, 5, 2.5)
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(20, 30, 0, 10, 0, 5)));
        ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(0, 10, 0, 10, 10, 15)));
        models::Locks(view).lockWaxUp(c.waxUpLocked);
        models::Locks(view).lockAntagonist(c.antagonistLocked);
        const auto waxUp = worldPoints(view, MXImportedActorWaxUp), antagonist = worldPoints(view, MXImportedActorAntagonist);
        // "Flip Vertically Working Model": half a turn about Y through (5, 5, 2.5).
        models::Placement(view).rotateImportedActorAtIndex(MXImportedActorStudyModel, 180.0, 0.0);
        double bounds[6];
        models.worldMeshAtIndex(MXImportedActorWaxUp)->GetBounds(bounds);
        if (c.waxUpLocked) {
            EXPECT_NEAR(bounds[0], -20.0, 1e-9);  // x 20..30 turned about x = 5
            EXPECT_NEAR(bounds[1], -10.0, 1e-9);
            EXPECT_NEAR(bounds[4], 0.0, 1e-9);   // z 0..5 turned about z = 2.5
        } else {
            expectSamePoints(worldPoints(view, MXImportedActorWaxUp), waxUp, 1e-12, "wax-up");
        }
        models.worldMeshAtIndex(MXImportedActorAntagonist)->GetBounds(bounds);
        if (c.antagonistLocked) {
            EXPECT_NEAR(bounds[0], 0.0, 1e-9);
            EXPECT_NEAR(bounds[4], -10.0, 1e-9);  // z 10..15 turned about z = 2.5
            EXPECT_NEAR(bounds[5], -5.0, 1e-9);
        } else {
            expectSamePoints(worldPoints(view, MXImportedActorAntagonist), antagonist, 1e-12, "antagonist");
        }
    }
}

TEST(ModelPlacement, FlipsAndTheJaw) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    models::Jaw(view).setIsMaxillary(true);
    models::Placement(view).rotateImportedActorAtIndex(MXImportedActorStudyModel, 0, 180);  // horizontal flip: z only
    EXPECT_FALSE(models::Jaw(view).getIsMaxillaryUndefined());
    models::Placement(view).rotateImportedActorAtIndex(MXImportedActorStudyModel, 180, 0);  // vertical flip: y
    EXPECT_TRUE(models::Jaw(view).getIsMaxillaryUndefined());
    // An empty slot: its "not found" message.
    mxtest::expectAlert().message(QStringLiteral("Antagonist Not Found"));
    models::Placement(view).rotateImportedActorAtIndex(MXImportedActorAntagonist, 0, 180);
}

TEST(ModelPlacement, OpenBorderAboveOrBelow) {
    bool error = false;
    EXPECT_TRUE(mx::MXMeshUtilities::isBoundaryUp(mxtest::boxMesh(), &error));
    EXPECT_TRUE(error);  // closed: no border
    // A box without its top face: the border is at the top.
    vtkSmartPointer<vtkPolyData> box = mxtest::boxMesh(0, 10, 0, 10, 0, 10);
    auto open = vtkSmartPointer<vtkPolyData>::New();
    open->SetPoints(box->GetPoints());
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (vtkIdType cell = 0; cell < box->GetNumberOfCells(); ++cell) {
        double b[6];
        box->GetCell(cell)->GetBounds(b);
        if (b[4] == 10.0 && b[5] == 10.0) continue;
        polys->InsertNextCell(box->GetCell(cell));
    }
    open->SetPolys(polys);
    EXPECT_TRUE(mx::MXMeshUtilities::isBoundaryUp(open, &error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(mx::MXMeshUtilities::isBoundaryUp(SRViewMXPolydata::flipYPolyData(open), &error));
}

}  // namespace
