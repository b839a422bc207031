// With the articulator's jaw open (opening, protrusion or laterotrusion not 0), the antagonist's
// mesh, and what its model file and its STL export hold, stays its place with the jaw at rest:
// after a drag of the working model (the antagonist locked to it or not) or of the antagonist in
// actor mode, a flip, a matching run and an export. The view keeps showing the open jaw, and the
// window's sliders back at 0 bring the antagonist exactly to its rest; both jaws.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <string>

#include <vtkActor.h>
#include <vtkInteractorStyleTrackballActor.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkLandmarkTransform.h>
#include <vtkPoints.h>
#include <vtkSTLReader.h>
#include <vtkTransform.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/logic/MXModelRecord.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/services/MXCommands.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace open_jaw_test {

using mx::MXArticulator;
using mx::MXArticulatorWindowController;
using mx::SRViewMXArticulator;
using mx::SRViewMXModels;
using platform::Point3D;

// Millimetres: a mesh at rest is its rest within this.
constexpr double kAtRest = 1e-6;

// Millimetres: a mesh's points are single precision numbers (about 2e-6 mm apart at 35 mm); a
// stored mesh moved and shown again is where it was within this.
constexpr double kSinglePrecision = 1e-5;

// The opening slider's step (tenths of a millimetre) that opens the default jaw by about 10 degrees
// (2 asin(15.9 / 2 / 90.933) = 10.03 degrees).
constexpr int kTenDegrees = 159;

// The antagonist: a box whose corner (0, -35, 0) is the articulator's default Bonwill point, its
// incisal point.
vtkSmartPointer<vtkPolyData> antagonistMesh() { return mxtest::boxMesh(0, 10, -35, -27, 0, 6); }
// The working model: a box below it, apart from it.
vtkSmartPointer<vtkPolyData> workingModelMesh() { return mxtest::boxMesh(-12, 12, -40, -10, -14, -4); }

// Where a transform puts a point.
Point3D transformed(vtkLinearTransform* t, const Point3D& p) {
    double in[3] = {p.x, p.y, p.z}, out[3];
    t->TransformPoint(in, out);
    return Point3D::fromArray(out);
}
Point3D transformed(vtkMatrix4x4* m, const Point3D& p) {
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double out[4];
    m->MultiplyPoint(in, out);
    return {out[0], out[1], out[2]};
}
Point3D pointOf(vtkPolyData* mesh, vtkIdType id) { return Point3D::fromArray(mesh->GetPoint(id)); }
double distance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The mesh a model's actor holds (its placement without the actor's pose).
vtkPolyData* storedMesh(vtkActor* actor) { return vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput(); }

// The largest distance between corresponding points of two meshes of the same points.
double largestDistance(vtkPolyData* a, vtkPolyData* b) {
    EXPECT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints());
    double worst = 0.0;
    for (vtkIdType i = 0; i < std::min(a->GetNumberOfPoints(), b->GetNumberOfPoints()); ++i)
        worst = std::max(worst, distance(pointOf(a, i), pointOf(b, i)));
    return worst;
}

// VTK's trackball actor style, whose own turn of a prop the drags below use.
class TrackballTurn : public vtkInteractorStyleTrackballActor {
public:
    static TrackballTurn* New() { return new TrackballTurn; }
    using vtkInteractorStyleTrackballActor::Prop3DTransform;
};

class OpenJaw : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
    }
    void TearDown() override {
        if (view) articulator().closeArticulatorWindow();
        mxtest::clock().drain();
    }
    SRViewMXModels models() const { return SRViewMXModels(view); }
    SRViewMXArticulator articulator() const { return SRViewMXArticulator(view); }
    MXArticulator* model() const { return articulator().getArticulator(); }
    vtkActor* actor(int slot) const { return models().importedActorAtIndex(slot); }
    vtkActor* antagonist() const { return actor(mx::MXImportedActorAntagonist); }

    // The working model and the antagonist in their slots, both draggable unless locked.
    void putModels(bool antagonistLocked, vtkPolyData* working = nullptr, vtkPolyData* opposite = nullptr) {
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, working ? working : workingModelMesh().Get()));
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorAntagonist, opposite ? opposite : antagonistMesh().Get()));
        mx::models::Locks(view).lockStudyModel(false);
        mx::models::Locks(view).lockAntagonist(antagonistLocked);
        rest = vtkSmartPointer<vtkPolyData>::New();
        rest->DeepCopy(storedMesh(antagonist()));
    }
    // The jaw of the working model, the articulator started from the menu and its sliders at these
    // steps (tenths of a millimetre).
    MXArticulatorWindowController* moveJaw(bool maxillary, int opening, int protrusion = 0, int laterotrusion = 0) {
        mx::models::Jaw(view).setIsMaxillary(maxillary);
        articulator().loadMXArticulator();
        articulator().startMXArticulator();
        mxtest::clock().drain();
        MXArticulatorWindowController* window = articulator().articulatorWindowController();
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        window->openingSlider()->setValue(opening);
        window->protrusionSlider()->setValue(protrusion);
        window->laterotrusionSlider()->setValue(laterotrusion);
        mxtest::clock().drain();
        EXPECT_EQ(model()->isMaxillary(), maxillary);
        return window;
    }
    void closeJaw(MXArticulatorWindowController* window) {
        window->openingSlider()->setValue(0);
        window->protrusionSlider()->setValue(0);
        window->laterotrusionSlider()->setValue(0);
        mxtest::clock().drain();
    }
    // A drag in actor mode as the trackball style makes it: the button goes down on the model, the
    // style turns it about its centre and shifts it, the button comes up. The move the drag made
    // (in world space, from the pose at the press to the pose at the release).
    vtkSmartPointer<vtkTransform> drag(vtkActor* moved, double angle, const Point3D& axis, const Point3D& shift) {
        vtkNew<vtkMatrix4x4> atPress;
        atPress->DeepCopy(moved->GetMatrix());
        mx::view3d::ActorHandlers::mouseDown(view, moved);
        vtkNew<TrackballTurn> style;
        double centre[3];
        std::copy_n(moved->GetCenter(), 3, centre);
        double turn[4] = {angle, axis.x, axis.y, axis.z};
        double* rotations[1] = {turn};
        double scale[3] = {1.0, 1.0, 1.0};
        style->Prop3DTransform(moved, centre, 1, rotations, scale);
        mx::view3d::ActorHandlers::dragged(view, moved);
        moved->AddPosition(shift.x, shift.y, shift.z);
        mx::view3d::ActorHandlers::dragged(view, moved);
        auto move = vtkSmartPointer<vtkTransform>::New();
        move->PostMultiply();
        vtkNew<vtkMatrix4x4> undo;
        vtkMatrix4x4::Invert(atPress, undo);
        move->Concatenate(undo);
        move->Concatenate(moved->GetMatrix());
        move->Update();
        mx::view3d::ActorHandlers::released(view, moved);
        mxtest::clock().drain();
        return move;
    }
    // The antagonist's record (its mesh at its pose, before the file is written: the opening
    // never entered it), its stored mesh and the mesh a model file of it would hold are `expected`.
    void expectStoredAtRest(vtkPolyData* expected, const std::string& what) {
        const mx::MXModelRecord& record = models().state().slotRecords[size_t(mx::MXImportedActorAntagonist)];
        ASSERT_TRUE(record.mesh && record.pose) << what;
        auto pose = vtkSmartPointer<vtkTransform>::New();
        pose->SetMatrix(record.pose);
        EXPECT_LT(largestDistance(mxtest::moved(record.mesh, pose), expected), kAtRest) << what << ": record";
        EXPECT_LT(largestDistance(storedMesh(antagonist()), expected), kAtRest) << what << ": stored mesh";
        const mx::MXModelFileSnapshot snapshot = mx::models::Files(view).modelFileSnapshot(mx::MXImportedActorAntagonist);
        ASSERT_TRUE(snapshot.mesh) << what;
        EXPECT_LT(largestDistance(mx::MXModelFiles::worldMesh(snapshot), expected), kAtRest) << what << ": model file";
    }
    // The view shows the antagonist where the articulator's movement puts its rest: the condyles on
    // the moved condyles, the Bonwill point on the moved Bonwill point.
    void expectShownOpen(const std::string& what) {
        vtkMatrix4x4* pose = antagonist()->GetMatrix();
        EXPECT_LT(distance(transformed(pose, model()->bonwillPoint()), model()->dynBonwillPoint()), kAtRest) << what;
        EXPECT_LT(distance(transformed(pose, model()->leftCondylarPoint()), model()->dynLeft()), kAtRest) << what;
        EXPECT_LT(distance(transformed(pose, model()->rightCondylarPoint()), model()->dynRight()), kAtRest) << what;
    }
    // Where the view shows the antagonist's stored point `id`.
    Point3D shownPoint(vtkIdType id) const { return transformed(antagonist()->GetMatrix(), pointOf(storedMesh(antagonist()), id)); }
    // The jaw closed: the antagonist exactly at its stored rest, the pose its record holds.
    void expectClosedAtRest(vtkPolyData* expected, const std::string& what) {
        vtkMatrix4x4* pose = antagonist()->GetMatrix();
        vtkMatrix4x4* recorded = models().state().slotRecords[size_t(mx::MXImportedActorAntagonist)].pose;
        ASSERT_NE(recorded, nullptr) << what;
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(pose->GetElement(k / 4, k % 4), k % 5 == 0 ? 1.0 : 0.0, 1e-12) << what << " " << k;
        for (int k = 0; k < 16; ++k) EXPECT_EQ(recorded->GetElement(k / 4, k % 4), pose->GetElement(k / 4, k % 4)) << what << " record " << k;
        EXPECT_LT(largestDistance(models().worldMeshAtIndex(mx::MXImportedActorAntagonist), expected), kAtRest) << what;
    }

    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
    vtkSmartPointer<vtkPolyData> rest;
};

// The incisal point is the antagonist's corner at the Bonwill point.
vtkIdType incisalPoint(vtkPolyData* mesh) {
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i)
        if (distance(pointOf(mesh, i), Point3D(0, -35, 0)) < 1e-9) return i;
    ADD_FAILURE() << "no incisal point";
    return 0;
}

// The working model dragged with the jaw open: an unlocked antagonist keeps its rest, a locked one
// follows the drag at rest; the view shows the open jaw on the new rest; the sliders back at 0 put
// it exactly at rest. The jaw at rest (and just open) on either side of the boundary.
TEST_F(OpenJaw, DraggingTheWorkingModelLeavesTheAntagonistAtRest) {
    const struct {
        const char* name;
        bool maxillary;
        bool locked;
        int opening, protrusion, laterotrusion;  // slider steps
    } cases[] = {
        {"mandible, 10 degrees open, antagonist free", false, false, kTenDegrees, 0, 0},
        {"maxilla, 10 degrees open, antagonist free", true, false, kTenDegrees, 0, 0},
        {"mandible, 10 degrees open, antagonist locked", false, true, kTenDegrees, 0, 0},
        {"maxilla, 10 degrees open, antagonist locked", true, true, kTenDegrees, 0, 0},
        {"mandible, protrusion only", false, false, 0, 25, 0},
        {"maxilla, laterotrusion only, locked", true, true, 0, 0, -40},
        {"mandible, all three, locked", false, true, 120, 15, 30},
        {"mandible, opened one step", false, false, 1, 0, 0},
        {"maxilla, at rest, locked", true, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        putModels(c.locked);
        MXArticulatorWindowController* window = moveJaw(c.maxillary, c.opening, c.protrusion, c.laterotrusion);
        ASSERT_NE(window, nullptr);
        expectShownOpen("opened");
        if (c.opening == kTenDegrees) { EXPECT_NEAR(std::fabs(model()->getOrientation().x), 10.03, 0.01); }

        vtkSmartPointer<vtkTransform> move = drag(actor(mx::MXImportedActorStudyModel), 7.0, {0.2, 0.3, 1.0}, {2.5, -1.5, 0.75});
        // A locked antagonist went along with the working model from its rest; a free one stayed.
        vtkSmartPointer<vtkPolyData> expected = c.locked ? mxtest::moved(rest, move) : rest;
        EXPECT_LT(largestDistance(models().worldMeshAtIndex(mx::MXImportedActorStudyModel), mxtest::moved(workingModelMesh(), move)), kAtRest);
        // Shown open, as the view showed it before (read before anything writes the model).
        expectShownOpen("after the drag");
        if (!c.locked) {
            // The incisal point is shown on the moved Bonwill point.
            EXPECT_LT(distance(shownPoint(incisalPoint(rest)), model()->dynBonwillPoint()), kAtRest);
        }
        expectStoredAtRest(expected, "after the drag");
        closeJaw(window);
        expectClosedAtRest(expected, "closed");
        TearDown();
    }
}

// The antagonist itself dragged with the jaw open: the view keeps it where it was dropped, its mesh
// takes the drag seen from the jaw at rest, and the sliders back at 0 show exactly that rest.
TEST_F(OpenJaw, DraggingTheAntagonistKeepsItsMeshAtRest) {
    for (bool maxillary : {false, true}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        SetUp();
        putModels(false);
        MXArticulatorWindowController* window = moveJaw(maxillary, kTenDegrees, 10, -20);
        ASSERT_NE(window, nullptr);
        vtkNew<vtkMatrix4x4> jaw;
        jaw->DeepCopy(antagonist()->GetMatrix());
        vtkSmartPointer<vtkTransform> move = drag(antagonist(), -5.0, {1.0, 0.0, 0.4}, {-1.0, 3.0, 2.0});
        // Shown as dropped: the open jaw's pose moved by the drag.
        auto shown = vtkSmartPointer<vtkTransform>::New();
        shown->PostMultiply();
        shown->Concatenate(jaw);
        shown->Concatenate(move);
        for (vtkIdType i = 0; i < rest->GetNumberOfPoints(); ++i)
            EXPECT_LT(distance(shownPoint(i), transformed(shown, pointOf(rest, i))), kSinglePrecision) << i;
        expectShownOpen("after the drag");
        // At rest: the jaw taken off what is shown.
        vtkNew<vtkMatrix4x4> open;
        vtkMatrix4x4::Invert(jaw, open);
        shown->Concatenate(open);
        vtkSmartPointer<vtkPolyData> expected = mxtest::moved(rest, shown);
        expectStoredAtRest(expected, "after the drag");
        closeJaw(window);
        expectClosedAtRest(expected, "closed");
        // Opened again, it opens from that rest once, not on top of an opening.
        window->openingSlider()->setValue(kTenDegrees);
        mxtest::clock().drain();
        expectShownOpen("opened again");
        expectStoredAtRest(expected, "opened again");
        TearDown();
    }
}

// With the articulator, its jaw is the antagonist's pose: placed by matching's sliders with the
// jaw closed, the record takes the placement; the jaw opened, the record keeps the closed pose it
// had (the opening is shown only); its model file is written with the jaw closed, where the
// articulator's rest puts it, and the record takes that rest; the jaw closed again, the view
// shows it there. Both jaws.
TEST_F(OpenJaw, TheArticulatorsJawIsTheAntagonistsPose) {
    for (bool maxillary : {false, true}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        SetUp();
        putModels(false);
        MXArticulatorWindowController* window = moveJaw(maxillary, 0);
        ASSERT_NE(window, nullptr);
        const mx::MXModelRecord& record = models().state().slotRecords[size_t(mx::MXImportedActorAntagonist)];
        models().setICPMode(3);
        mx::SRViewMXMatching(view).translateImportedActorWithX(4.0, 0.0, -1.0);
        vtkNew<vtkMatrix4x4> placed;
        placed->DeepCopy(antagonist()->GetMatrix());
        EXPECT_EQ(placed->GetElement(0, 3), 4.0);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(record.pose->GetElement(k / 4, k % 4), placed->GetElement(k / 4, k % 4)) << "placed " << k;
        window->openingSlider()->setValue(kTenDegrees);
        mxtest::clock().drain();
        expectShownOpen("opened");
        for (int k = 0; k < 16; ++k) EXPECT_EQ(record.pose->GetElement(k / 4, k % 4), placed->GetElement(k / 4, k % 4)) << "opened " << k;
        const mx::MXModelFileSnapshot snapshot = mx::models::Files(view).modelFileSnapshot(mx::MXImportedActorAntagonist);
        ASSERT_TRUE(snapshot.mesh);
        EXPECT_LT(largestDistance(mx::MXModelFiles::worldMesh(snapshot), rest), kAtRest) << "model file";
        expectStoredAtRest(rest, "written");
        expectShownOpen("written");
        closeJaw(window);
        expectClosedAtRest(rest, "closed");
        expectStoredAtRest(rest, "closed");
        // Placed again, then a mesh handed in by code with the jaw open: the mesh is the antagonist
        // at rest, its record's pose the identity (not the placement).
        mx::SRViewMXMatching(view).translateImportedActorWithX(4.0, 0.0, -1.0);
        EXPECT_EQ(record.pose->GetElement(0, 3), 4.0);
        window->openingSlider()->setValue(kTenDegrees);
        mxtest::clock().drain();
        vtkSmartPointer<vtkPolyData> other = mxtest::boxMesh(0, 10, -36, -28, 0, 6);
        mx::models::Meshes(view).setPolyData(other, mx::MXImportedActorAntagonist);
        EXPECT_EQ(record.mesh.Get(), other.Get());
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(record.pose->GetElement(k / 4, k % 4), k % 5 == 0 ? 1.0 : 0.0, 1e-12) << "handed in " << k;
        TearDown();
    }
}

// The menu's flips with the jaw open turn the antagonist's rest about the centre of mass of the
// turned model at rest: the antagonist's own flips, and the working model's with the antagonist
// locked to it.
TEST_F(OpenJaw, FlipsTurnTheAntagonistAtRest) {
    const struct {
        const char* name;
        const char* action;
        int turned;       // the slot whose centre the turn is about
        bool locked;      // the antagonist locked to the working model
        double y, z;      // degrees
    } cases[] = {
        {"antagonist flipped vertically", "_rotateYImportedObject2", mx::MXImportedActorAntagonist, false, 180, 0},
        {"antagonist flipped horizontally", "_rotateZImportedObject2", mx::MXImportedActorAntagonist, true, 0, 180},
        {"working model flipped horizontally, antagonist locked", "_rotateZImportedObject0", mx::MXImportedActorStudyModel, true, 0, 180},
    };
    for (bool maxillary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (maxillary ? ", maxilla" : ", mandible"));
            SetUp();
            putModels(c.locked);
            MXArticulatorWindowController* window = moveJaw(maxillary, kTenDegrees);
            ASSERT_NE(window, nullptr);
            vtkSmartPointer<vtkPolyData> turnedAtRest = c.turned == mx::MXImportedActorAntagonist ? rest : workingModelMesh();
            double centre[3];
            mx::SRViewMXPolydata::centerOfMass(centre, turnedAtRest);
            auto turn = vtkSmartPointer<vtkTransform>::New();
            turn->PostMultiply();
            turn->Translate(-centre[0], -centre[1], -centre[2]);
            turn->RotateY(c.y);
            turn->RotateZ(c.z);
            turn->Translate(centre);
            const mx::services::Command* command = mx::services::Commands::find(QString::fromLatin1(c.action));
            ASSERT_NE(command, nullptr);
            mx::services::CommandContext context;
            context.controller = controller.get();
            context.view = view;
            command->run(context);
            mxtest::clock().drain();
            vtkSmartPointer<vtkPolyData> expected = mxtest::moved(rest, turn);
            expectShownOpen("after the flip");
            expectStoredAtRest(expected, "after the flip");
            closeJaw(window);
            expectClosedAtRest(expected, "closed");
            TearDown();
        }
    }
}

// The antagonist's STL export with the jaw open holds it at rest; the view stays open.
TEST_F(OpenJaw, ExportHoldsTheAntagonistAtRest) {
    for (bool maxillary : {false, true}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        SetUp();
        putModels(false);
        ASSERT_NE(moveJaw(maxillary, kTenDegrees, 20, 30), nullptr);
        const QString path = QDir(mxtest::homeDir()).filePath(maxillary ? QStringLiteral("upper.stl") : QStringLiteral("lower.stl"));
        mxtest::expectSavePanel().choose(path);
        const mx::services::Command* command = mx::services::Commands::find(QStringLiteral("_exportAntagonistModel"));
        ASSERT_NE(command, nullptr);
        mx::services::CommandContext context;
        context.controller = controller.get();
        context.view = view;
        command->run(context);
        mxtest::clock().drain();
        vtkNew<vtkSTLReader> reader;
        reader->SetFileName(QFile::encodeName(path).constData());
        reader->Update();
        ASSERT_GT(reader->GetOutput()->GetNumberOfPoints(), 0);
        double written[6], atRest[6];
        reader->GetOutput()->GetBounds(written);
        rest->GetBounds(atRest);
        // The file's numbers have six significant digits.
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(written[k], atRest[k], 1e-4) << k;
        expectShownOpen("after the export");
        expectStoredAtRest(rest, "after the export");
        TearDown();
    }
}

// Matching with the jaw open. The working model on the CT: a locked antagonist follows it from its
// rest by the same move. The antagonist on the occlusion: matched there, that is its rest (the
// occlusion is taken with the jaw closed), and the view opens it from there.
TEST_F(OpenJaw, MatchingMovesTheAntagonistAtRest) {
    auto displacement = vtkSmartPointer<vtkTransform>::New();
    displacement->PostMultiply();
    displacement->RotateZ(4.0);
    displacement->RotateX(2.0);
    displacement->Translate(1.5, -1.0, 3.0);
    vtkSmartPointer<vtkPolyData> target = mxtest::wavySurface();
    vtkSmartPointer<vtkPolyData> source = mxtest::moved(target, displacement);
    // The antagonist's scan, off the occlusion on the side its jaw opens to (below the upper
    // working model, above the lower one), so that its landmarks are not on the occlusion.
    auto antagonistScan = [&](bool maxillary) {
        auto apart = vtkSmartPointer<vtkTransform>::New();
        apart->PostMultiply();
        apart->Concatenate(displacement);
        apart->Translate(0.0, 0.0, maxillary ? -5.0 : 5.0);
        return mxtest::moved(target, apart);
    };
    // Grid points of the wavy surface (41 x 31) used as landmarks.
    const vtkIdType landmarks[] = {8 * 41 + 8, 10 * 41 + 30, 24 * 41 + 20};
    auto pick = [&](vtkPolyData* mesh) {
        for (vtkIdType id : landmarks) {
            double p[3];
            mesh->GetPoint(id, p);
            mx::SRViewMXMatching(view).pickLandmark(p);
        }
    };
    for (bool maxillary : {false, true}) {
        // The working model on the CT, the antagonist (its own scan, above) locked to it; the
        // matching window's sliders moved first or not (the locked antagonist goes along).
        for (bool slid : {false, true}) {
            SCOPED_TRACE(std::string(maxillary ? "working model on the CT, maxilla" : "working model on the CT, mandible") +
                         (slid ? ", sliders moved" : ""));
            SetUp();
            putModels(true, source, antagonistMesh());
            MXArticulatorWindowController* window = moveJaw(maxillary, kTenDegrees);
            ASSERT_NE(window, nullptr);
            models().setICPMode(0);
            models().state().icpIsoTarget = target;
            if (slid) {
                mx::SRViewMXAdd(view).mx_setMode(mx::MXSRModeICP);
                mxtest::clock().drain();
                mx::MXSRICPWindowController* icp = mx::SRViewMXMatching(view).windowController();
                ASSERT_NE(icp, nullptr);
                icp->translateXSlider()->setValue(8);  // 0.8 mm
                icp->translateZSlider()->setValue(-5);
                icp->rotateZSlider()->setValue(15);  // 1.5 degrees
                mxtest::clock().drain();
            }
            pick(models().worldMeshAtIndex(mx::MXImportedActorStudyModel));
            pick(target);
            mx::SRViewMXMatching(view).runICPWithNewClipFeature(true);
            mxtest::clock().drain();
            vtkPolyData* matched = storedMesh(actor(mx::MXImportedActorStudyModel));
            // The slid model is fitted from farther off: it moved, whether or not onto the surface.
            if (!slid) ASSERT_LT(largestDistance(matched, target), 0.1);
            else ASSERT_GT(largestDistance(matched, source), 0.1);
            // The working model's move, from its points before and after.
            vtkNew<vtkLandmarkTransform> fit;
            fit->SetSourceLandmarks(source->GetPoints());
            fit->SetTargetLandmarks(matched->GetPoints());
            fit->SetModeToRigidBody();
            fit->Update();
            auto move = vtkSmartPointer<vtkTransform>::New();
            move->SetMatrix(fit->GetMatrix());
            vtkSmartPointer<vtkPolyData> expected = mxtest::moved(rest, move);
            expectShownOpen("after the match");
            expectStoredAtRest(expected, "after the match");
            closeJaw(window);
            expectClosedAtRest(expected, "closed");
            TearDown();
        }
        // The antagonist on the occlusion, its landmarks picked where the view shows it.
        {
            SCOPED_TRACE(maxillary ? "antagonist on the occlusion, maxilla" : "antagonist on the occlusion, mandible");
            SetUp();
            putModels(false, mxtest::boxMesh(-30, 30, -30, 30, -20, -12), antagonistScan(maxillary));
            ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorBite, target));
            MXArticulatorWindowController* window = moveJaw(maxillary, kTenDegrees);
            ASSERT_NE(window, nullptr);
            models().setICPMode(3);
            pick(models().worldMeshAtIndex(mx::MXImportedActorAntagonist));
            pick(target);
            ASSERT_EQ(mx::SRViewMXMatching(view).sourceLandmarkCount(), 3);
            mx::SRViewMXMatching(view).runICPWithNewClipFeature(true);
            mxtest::clock().drain();
            EXPECT_TRUE(mx::models::Locks(view).isAntagonistLocked());
            EXPECT_LT(largestDistance(storedMesh(antagonist()), target), 0.1);
            expectShownOpen("after the match");
            vtkNew<vtkPolyData> matched;
            matched->DeepCopy(storedMesh(antagonist()));
            closeJaw(window);
            expectClosedAtRest(matched, "closed");
            TearDown();
        }
    }
}

}  // namespace open_jaw_test
