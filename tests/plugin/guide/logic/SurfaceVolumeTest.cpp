// The guide's surface volume: the state machine driven step by step with a manual executor (a
// worker queue and a main queue whose tasks the test runs one at a time), and the worker's body on
// small meshes (growth in height, tilt by jaw, the actor's matrix, the bone surface's region).
#include <gtest/gtest.h>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCleanPolyData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <new>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "tests/support/plugin/BoxMeshes.h"
#include "tests/support/TestSupport.h"

namespace surfacevolume_test {

using mx::MXVolumeContext;
using mx::MXVolumeData;
using mx::guide::SurfaceSource;
using mx::guide::SurfaceVolume;

// A closed triangulated box, its faces joined at shared corners (one connected region).
vtkSmartPointer<vtkPolyData> box(double x0, double x1, double y0, double y1, double z0, double z1) {
    const double bounds[6] = {x0, x1, y0, y1, z0, z1};
    // Coincident corners become single points here, so the faces are connected to each other. The
    // tests that pick a region need that: faces with their own copies of the corners would share
    // no point and could count as separate regions.
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(mxtest::boundsMesh(bounds));
    clean->Update();
    // The smart pointer takes its own reference, so the mesh outlives the filter, which goes when
    // the function returns.
    vtkSmartPointer<vtkPolyData> out = clean->GetOutput();
    return out;
}

// Fixes the memory reading at 8000000000, so whether a grid is accepted does not hang on the
// machine running the tests. The context has no alert hook; the fixture adds its own.
MXVolumeContext smallMachine() {
    MXVolumeContext context;
    context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    return context;
}

// Runs what the machine hands to its worker and to the main thread, one task at a time.
struct ManualExecutor {
    // Both queues are first in, first out. Nothing runs until a test asks, so a test can look at
    // the state between the worker's part of a run and its completion.
    std::deque<SurfaceVolume::Task> worker, main;
    SurfaceVolume::Executor executor() {
        // The lambdas hold a pointer to this object, so it must stay at its address and outlive
        // every copy of the executor.
        return SurfaceVolume::Executor{[this](SurfaceVolume::Task task) { worker.push_back(std::move(task)); },
                                       [this](SurfaceVolume::Task task) { main.push_back(std::move(task)); }};
    }
    void runWorker() {
        // A failed ASSERT leaves this helper, not the test that called it, so the caller carries
        // on after the failure is recorded.
        ASSERT_FALSE(worker.empty()) << "no worker task";
        // The task leaves the queue before it runs, so the sizes a test checks count waiting tasks
        // and not the one being run.
        SurfaceVolume::Task task = std::move(worker.front());
        worker.pop_front();
        task();
    }
    void runMain() {
        ASSERT_FALSE(main.empty()) << "no main task";
        SurfaceVolume::Task task = std::move(main.front());
        main.pop_front();
        task();
    }
    // One whole run: its worker task, then its completion.
    void runOnce() {
        // The worker's task is what queues the completion, so the order cannot be swapped. A
        // restart queued by that completion stays in the worker queue until the next call.
        runWorker();
        runMain();
    }
};

// Drives one machine through hooks that read the fixture's members at the moment they are called.
// A test can therefore change the source or the context between two runs and the next run sees the
// change.
class SurfaceVolumeMachine : public ::testing::Test {
protected:
    // Declared before the machine, hence destroyed after it: the executor the machine was given
    // points into this object.
    ManualExecutor queues;
    int previews = 0;
    int sourcesTaken = 0;
    std::vector<std::string> alerts;
    std::vector<std::string> failures;  // what the failed hook was told
    SurfaceSource source;
    MXVolumeContext context = smallMachine();
    // The one lasting strong reference to the machine; letting go of it stands for closing the
    // view.
    std::shared_ptr<SurfaceVolume> machine;
    platform::LogCapture log;

    void SetUp() override {
        source.mesh = box(0, 10, 0, 8, 0, 6);
        // Title and message are joined so that a test can compare both in one string.
        context.alert = [this](const std::string& title, const std::string& message) {
            alerts.push_back(title + " / " + message);
        };
        SurfaceVolume::Hooks hooks;
        hooks.source = [this] {
            // The count tells a run that took the surface again from one that kept the volume it
            // had.
            ++sourcesTaken;
            return source;
        };
        hooks.previewReady = [this] { ++previews; };
        hooks.context = [this] { return context; };
        hooks.failed = [this](const std::string& reason) { failures.push_back(reason); };
        machine = SurfaceVolume::create(queues.executor(), hooks);
    }

    // Type 0 means no volume here. The pending preview is left out on purpose: an empty machine
    // can still hold one, as after a run that found no surface.
    void expectEmpty() {
        EXPECT_FALSE(machine->isComputing());
        EXPECT_EQ(machine->volume(), nullptr);
        EXPECT_EQ(machine->readyType(), 0);
        EXPECT_EQ(machine->computingType(), 0);
    }
};

TEST_F(SurfaceVolumeMachine, StartsComputesAndBecomesReady) {
    expectEmpty();
    machine->compute();
    EXPECT_TRUE(machine->isComputing());
    EXPECT_EQ(machine->computingType(), 1);
    EXPECT_EQ(machine->volume(), nullptr);
    // Starting queues the worker's task alone. The main queue stays empty because the completion
    // is put there when that task runs.
    ASSERT_EQ(queues.worker.size(), 1u);
    EXPECT_TRUE(queues.main.empty());
    EXPECT_TRUE(log.contains("Maxillon : Starting _computeSurfacesVolumeData"));

    // A second start while running does nothing.
    machine->compute();
    EXPECT_EQ(queues.worker.size(), 1u);

    queues.runWorker();
    EXPECT_TRUE(machine->isComputing()) << "the result is only stored on the main thread";
    EXPECT_EQ(machine->volume(), nullptr);
    queues.runMain();
    EXPECT_FALSE(machine->isComputing());
    EXPECT_EQ(machine->computingType(), 0);
    ASSERT_NE(machine->volume(), nullptr);
    EXPECT_EQ(machine->readyType(), 1);
    EXPECT_EQ(machine->volume()->drillGuideType(), 1);
    EXPECT_EQ(previews, 0) << "nobody asked for a preview";
    EXPECT_TRUE(queues.worker.empty());
    EXPECT_TRUE(log.contains("Maxillon : --- computing _drillGuideSurfaceVolumeData"));
    EXPECT_TRUE(log.contains("Maxillon : End _surfaceVolumeData computing"));
    EXPECT_EQ(sourcesTaken, 1);

    // Ready: a start passes through without taking the surface again and keeps the volume.
    std::shared_ptr<const MXVolumeData> kept = machine->volume();
    machine->compute();
    EXPECT_TRUE(machine->isComputing());
    // Even with a volume at hand the start goes through both queues and counts as computing until
    // its completion. The same pointer afterwards shows that nothing was rebuilt.
    queues.runOnce();
    EXPECT_EQ(machine->volume(), kept);
    EXPECT_EQ(sourcesTaken, 1);

    // ready -> empty.
    machine->discard();
    expectEmpty();
    EXPECT_TRUE(log.contains("Maxillon : *** Delete VolumeData"));
}

TEST_F(SurfaceVolumeMachine, PreviewAskedForWhileComputingRunsOnceWhenReady) {
    machine->compute();
    // The request sets a flag and queues nothing; the completion reads it once the volume is
    // stored.
    machine->requestPreviewAfter();
    EXPECT_TRUE(machine->previewAfterRequested());
    queues.runWorker();
    EXPECT_EQ(previews, 0);
    queues.runMain();
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(machine->previewAfterRequested());
    EXPECT_FALSE(machine->isComputing()) << "the preview finds the machine at rest";
    EXPECT_NE(machine->volume(), nullptr);
    EXPECT_TRUE(log.contains("Maxillon : _computeSurfacesVolumeDataBackgroundOperation run generateDrillGuideForPreview"));
}

TEST_F(SurfaceVolumeMachine, DeleteWhileComputingReleasesTheResultAndRunsNoPreview) {
    machine->compute();
    machine->requestPreviewAfter();
    // While a run is under way, discarding marks its result for release. The state goes back to
    // empty when the completion runs, so the machine still reports type 1 until then.
    machine->discard();
    EXPECT_TRUE(machine->isComputing()) << "a computation is never interrupted";
    EXPECT_EQ(machine->computingType(), 1);
    queues.runOnce();
    expectEmpty();
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(machine->previewAfterRequested());
    EXPECT_TRUE(queues.worker.empty()) << "no restart was asked for";
    EXPECT_TRUE(log.contains("Maxillon : *** Delete VolumeData"));
}

TEST_F(SurfaceVolumeMachine, DiscardAndRestartWithoutPreviewRequest) {
    machine->compute();
    machine->discard();
    machine->compute();  // computing, to discard -> computing, to discard and restart
    // The restart is remembered, not queued: two runs never overlap. The completion of the
    // discarded run is what puts the second task in the worker queue.
    EXPECT_EQ(queues.worker.size(), 1u);
    queues.runOnce();
    EXPECT_TRUE(machine->isComputing()) << "the restarted run";
    EXPECT_EQ(machine->volume(), nullptr);
    ASSERT_EQ(queues.worker.size(), 1u);
    queues.runOnce();
    EXPECT_FALSE(machine->isComputing());
    EXPECT_NE(machine->volume(), nullptr);
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(sourcesTaken, 2) << "the restarted run takes the surface again";
}

// A refresh while the volume computes: the volume is deleted (discard), then the preview finds no
// volume, asks to follow the computation and starts one (restart). The preview must follow the
// restarted run; dropping it with the discarded result would leave the old arch on screen.
TEST_F(SurfaceVolumeMachine, RefreshWhileComputingIsServedWhenTheRestartedRunEnds) {
    machine->compute();
    machine->discard();
    machine->requestPreviewAfter();
    machine->compute();

    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(previews, 0) << "the discarded run's volume is not shown";
    EXPECT_EQ(machine->volume(), nullptr);
    ASSERT_EQ(queues.worker.size(), 1u) << "the restarted run";
    EXPECT_TRUE(machine->isComputing());
    EXPECT_TRUE(machine->previewAfterRequested()) << "the request waits for the restarted run";

    queues.runWorker();
    queues.runMain();
    EXPECT_EQ(previews, 1);
    EXPECT_NE(machine->volume(), nullptr);
    EXPECT_FALSE(machine->previewAfterRequested());
    EXPECT_TRUE(queues.worker.empty());
}

TEST_F(SurfaceVolumeMachine, NoSurfaceLeavesItEmptyAndKeepsThePendingPreview) {
    // A missing mesh does not stop the start. The run goes through both queues and ends without a
    // volume, and unlike a grid too big it leaves the preview request standing.
    source.mesh = nullptr;
    machine->compute();
    machine->requestPreviewAfter();
    queues.runOnce();
    expectEmpty();
    EXPECT_TRUE(log.contains("Maxillon : *** Surface is nil"));
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(machine->previewAfterRequested());

    // The next run with a surface serves it.
    source.mesh = box(0, 10, 0, 8, 0, 6);
    machine->compute();
    queues.runOnce();
    EXPECT_EQ(previews, 1);
}

TEST_F(SurfaceVolumeMachine, GridTooBigDropsThePendingPreviewAfterTheAlert) {
    // The 10 x 8 x 6 box gains 3 mm on each side, which makes 16 x 14 x 12. At 0.5 mm that is 32 x
    // 28 x 24 = 21504 voxels.
    context.maxExtent = 1000;  // far below what a 16 x 14 x 12 mm grid needs at 0.5 mm
    machine->compute();
    machine->requestPreviewAfter();
    queues.runOnce();
    expectEmpty();
    EXPECT_FALSE(machine->previewAfterRequested());
    EXPECT_EQ(previews, 0);
    // The alert is the one message for this outcome. The request goes with it, since trying the
    // same surface again would meet the same limit.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Not Enough Memory / The Model Size is out of range.");
}

// A computation whose work throws ends all the same, without a volume: the pending preview goes (as
// for a grid too big), the failure is told once with what stopped it, and the next run computes.
TEST_F(SurfaceVolumeMachine, AComputationThatThrowsEndsWithoutAVolumeAndIsTold) {
    const struct {
        const char* name;
        std::function<uint64_t()> memory;
        const char* told;
    } cases[] = {
        {"out of memory", []() -> uint64_t { throw std::bad_alloc(); }, "not enough memory"},
        {"an error with a text", []() -> uint64_t { throw std::runtime_error("no memory reading"); }, "no memory reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        // The worker's body asks for the memory reading, so a hook that throws makes the
        // computation fail in the middle of its work.
        context.physicalMemory = c.memory;
        machine->compute();
        machine->requestPreviewAfter();
        // The exception must be caught inside the task. If it got out, it would pass through this
        // call and no completion would be queued, leaving the machine computing for good.
        queues.runWorker();
        EXPECT_TRUE(failures.empty()) << "told on the main thread only";
        ASSERT_EQ(queues.main.size(), 1u) << "the worker handed nothing over";
        queues.runMain();
        expectEmpty();
        EXPECT_FALSE(machine->previewAfterRequested());
        EXPECT_EQ(previews, 0);
        // Comparing whole vectors checks the text and also that it was told exactly once.
        EXPECT_EQ(failures, std::vector<std::string>{c.told});
        EXPECT_TRUE(alerts.empty()) << "one message: the failed hook's";
    }
    // Discarded while it ran: asked for no more, not told.
    failures.clear();
    // The context still holds the throwing memory hook of the last case, so this run fails too;
    // the discard is what keeps the failure quiet.
    machine->compute();
    machine->discard();
    queues.runOnce();
    expectEmpty();
    EXPECT_TRUE(failures.empty());

    // The machine computes again.
    context = smallMachine();
    machine->compute();
    machine->requestPreviewAfter();
    queues.runOnce();
    EXPECT_NE(machine->volume(), nullptr);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(SurfaceVolumeMachine, UndefinedGuideComputesLikeToothSupported) {
    source.type = 0;
    machine->compute();
    // Type 0 is turned into 1 when the run starts, before the worker has done anything.
    EXPECT_EQ(machine->computingType(), 1);
    queues.runOnce();
    ASSERT_NE(machine->volume(), nullptr);
    EXPECT_EQ(machine->readyType(), 1);
    EXPECT_EQ(machine->volume()->drillGuideType(), 1);
}

TEST_F(SurfaceVolumeMachine, BoneSupportedWithoutNodeHasNoSurface) {
    source.type = 2;
    // The mesh is still set. A bone surface is picked by its nodes, so without a node there is
    // none to pick and the run ends as if the mesh were missing.
    source.nodes.clear();
    machine->compute();
    EXPECT_EQ(machine->computingType(), 2);
    queues.runOnce();
    expectEmpty();
    EXPECT_TRUE(log.contains("Maxillon : *** drillGuide.guideCurvedPath.nodes.count == 0 "));
    EXPECT_TRUE(log.contains("Maxillon : *** Surface is nil"));
}

TEST_F(SurfaceVolumeMachine, ResetClearsEverythingAndIgnoresTheRunOnItsWay) {
    machine->compute();
    queues.runOnce();
    ASSERT_NE(machine->volume(), nullptr);
    // These calls load the machine with all it can hold at once: a run under way, a discard, a
    // restart and a preview request. The reset then has to clear the lot.
    machine->compute();
    machine->discard();
    machine->compute();
    machine->requestPreviewAfter();
    // The queued task cannot be called back. Its completion still arrives later and must be
    // recognised as belonging to the time before the reset, or it would store a volume or restart.
    machine->reset();
    expectEmpty();
    EXPECT_FALSE(machine->previewAfterRequested());

    queues.runOnce();  // the run started before the reset ends
    expectEmpty();
    EXPECT_TRUE(queues.worker.empty()) << "its restart request went with the reset";
    EXPECT_EQ(previews, 0);

    // No restart request survives the reset: a later discarded run ends the computing.
    machine->compute();
    machine->discard();
    queues.runOnce();
    expectEmpty();
    EXPECT_TRUE(queues.worker.empty());

    machine->compute();
    EXPECT_EQ(queues.worker.size(), 1u);
    queues.runOnce();
    EXPECT_NE(machine->volume(), nullptr);
}

TEST_F(SurfaceVolumeMachine, ClosedViewDropsTheCompletion) {
    machine->compute();
    machine->requestPreviewAfter();
    std::weak_ptr<SurfaceVolume> weak = machine;
    // This is the shared pointer's reset, which destroys the machine, not the machine's own
    // reset().
    machine.reset();
    EXPECT_TRUE(weak.expired()) << "the worker task does not keep the machine alive";
    // Both tasks still run after the machine has gone: the worker queues its completion, which
    // finds no machine and does nothing.
    queues.runOnce();
    EXPECT_EQ(previews, 0);
}

TEST_F(SurfaceVolumeMachine, ReaderKeepsTheVolumeThroughADeletion) {
    machine->compute();
    queues.runOnce();
    std::shared_ptr<const MXVolumeData> reader = machine->volume();
    ASSERT_NE(reader, nullptr);
    // Discarding drops the machine's reference and no more. The reader shares ownership, so the
    // data stays until it lets go.
    machine->discard();
    EXPECT_EQ(machine->volume(), nullptr);
    EXPECT_GT(reader->dataSize(), 0u);
    EXPECT_NE(reader->volumeData(), nullptr);
}

TEST(SurfaceVolumeQueues, WorkerComputesAndTheMainThreadStoresAndPreviews) {
    // Atomic because the hooks run under the real dispatcher, and which thread calls them is the
    // very thing being tested.
    std::atomic<int> previews{0};
    std::atomic<bool> previewOnMain{false}, sourceOnMain{false};
    SurfaceVolume::Hooks hooks;
    hooks.source = [&] {
        sourceOnMain = platform::Dispatch::isMainThread();
        SurfaceSource source;
        source.mesh = box(0, 10, 0, 8, 0, 6);
        return source;
    };
    hooks.previewReady = [&] {
        previewOnMain = platform::Dispatch::isMainThread();
        ++previews;
    };
    hooks.context = [] { return smallMachine(); };
    std::shared_ptr<SurfaceVolume> machine = SurfaceVolume::create(SurfaceVolume::dispatchExecutor(), hooks);
    machine->compute();
    // The request cannot come too late: the completion needs the main thread, which is busy here
    // until the clock is run below.
    machine->requestPreviewAfter();
    EXPECT_TRUE(sourceOnMain);
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return !machine->isComputing(); }));
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewOnMain);
    ASSERT_NE(machine->volume(), nullptr);
    EXPECT_EQ(machine->readyType(), 1);

    // A closed view: the run still on its way finds nobody and drops its result.
    machine->discard();
    machine->compute();
    machine->requestPreviewAfter();
    machine.reset();
    // Workers first, then the main queue. Drained the other way round, a completion queued late
    // would never run and the check below would prove nothing.
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_EQ(previews, 1);
}

// ---- The worker's body ----

// Points of a mesh turned about x by `degrees` about (cy, cz), right-handed.
void turnedBounds(vtkPolyData* mesh, double degrees, double bounds[6]) {
    // The mean of the points is the pivot. Turning each point, not the corners of the mesh's box,
    // gives the exact bounds; a turned box would come out too large.
    double c[3] = {0, 0, 0};
    const vtkIdType n = mesh->GetNumberOfPoints();
    for (vtkIdType i = 0; i < n; ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        for (int a = 0; a < 3; ++a) c[a] += p[a] / double(n);
    }
    const double r = degrees * M_PI / 180.0;
    // The bounds start inside out, so the first point sets all six.
    bounds[0] = bounds[2] = bounds[4] = 1e300;
    bounds[1] = bounds[3] = bounds[5] = -1e300;
    for (vtkIdType i = 0; i < n; ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        const double y = p[1] - c[1], z = p[2] - c[2];
        // At 90 degrees an offset of (1, 0) in y and z becomes (0, 1): y turns towards z.
        const double q[3] = {p[0], c[1] + y * std::cos(r) - z * std::sin(r), c[2] + y * std::sin(r) + z * std::cos(r)};
        for (int a = 0; a < 3; ++a) {
            bounds[2 * a] = std::min(bounds[2 * a], q[a]);
            bounds[2 * a + 1] = std::max(bounds[2 * a + 1], q[a]);
        }
    }
}

// A wedge (triangular prism): its bounds change differently when turned either way about x.
vtkSmartPointer<vtkPolyData> wedge() {
    auto points = vtkSmartPointer<vtkPoints>::New();
    // Corners 0 to 2 are a right triangle at x 0, and 3 to 5 are the same triangle at x 10.
    const double corners[6][3] = {{0, 0, 0}, {0, 20, 0}, {0, 0, 8}, {10, 0, 0}, {10, 20, 0}, {10, 0, 8}};
    for (const auto& c : corners) points->InsertNextPoint(c);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    // Two end triangles and three sides of two triangles each close the shape. Each is wound so
    // that its normal points outwards.
    const vtkIdType triangles[8][3] = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {0, 3, 5}, {0, 5, 2}, {1, 2, 5}, {1, 5, 4}};
    for (const auto& t : triangles) cells->InsertNextCell(3, t);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(cells);
    return mesh;
}

// The grid reaches 3 mm past the mesh on each side, so a mesh from 0 to 10 gives -3 to 13. The
// tight tolerance also rules out bounds rounded to whole 0.5 mm voxels.
void expectVolumeBounds(const std::shared_ptr<MXVolumeData>& volume, const double meshBounds[6], const char* what) {
    ASSERT_NE(volume, nullptr) << what;
    double b[6];
    volume->getBounds(b);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(b[2 * a], meshBounds[2 * a] - 3.0, 1e-6) << what << " axis " << a;
        EXPECT_NEAR(b[2 * a + 1], meshBounds[2 * a + 1] + 3.0, 1e-6) << what << " axis " << a;
    }
}

TEST(SurfaceVolumeBody, TopThicknessStretchesOnlyTheHeightAboutTheCentreOfMass) {
    MXVolumeContext context = smallMachine();
    struct Row {
        float topThickness;
        double height;  // of the 10 x 8 x 6 box centred at z 3
    };
    // The factor is 1 + 0.1666 x thickness. Thickness 10 gives 6 x 2.666 = 15.996, so z runs from
    // -4.998 to 10.998 about the centre at 3; thickness 5 gives 10.998, from -2.499 to 8.499.
    for (Row row : {Row{0.0f, 6.0}, Row{10.0f, 6.0 * 2.666}, Row{5.0f, 6.0 * 1.833}}) {
        SurfaceSource source;
        source.mesh = box(0, 10, 0, 8, 0, 6);
        source.topThickness = row.topThickness;
        SurfaceVolume::Outcome outcome{};
        std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(source, context, &outcome);
        EXPECT_EQ(outcome, SurfaceVolume::Outcome::Made);
        const double expected[6] = {0, 10, 0, 8, 3 - row.height / 2, 3 + row.height / 2};
        expectVolumeBounds(volume, expected, "top thickness");
    }
}

TEST(SurfaceVolumeBody, AngleXTiltsTheMaxillaOneWayAndTheMandibleTheOther) {
    MXVolumeContext context = smallMachine();
    vtkSmartPointer<vtkPolyData> mesh = wedge();
    struct Row {
        bool maxillary;
        float angleX;
        double turn;  // degrees about x, right-handed
    };
    // The maxilla turns by the angle as given and the mandible by its opposite. The negative and
    // zero rows show that the sign is carried through and that no angle means no turn.
    for (Row row : {Row{true, 3.0f, 3.0}, Row{false, 3.0f, -3.0}, Row{true, -5.0f, -5.0}, Row{false, 0.0f, 0.0}}) {
        SurfaceSource source;
        source.mesh = mesh;
        source.maxillary = row.maxillary;
        source.angleX = row.angleX;
        double expected[6];
        turnedBounds(mesh, row.turn, expected);
        std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(source, context, nullptr);
        expectVolumeBounds(volume, expected, row.maxillary ? "maxilla" : "mandible");
    }
    // The two directions really differ for this shape.
    double up[6], down[6];
    turnedBounds(mesh, 3.0, up);
    turnedBounds(mesh, -3.0, down);
    // Without this a shape with equal bounds both ways would pass with the wrong sign. Here the
    // top lies at about z 7.64 one way and 8.34 the other.
    EXPECT_GT(std::abs(up[5] - down[5]) + std::abs(up[2] - down[2]), 0.1);
}

TEST(SurfaceVolumeBody, ActorMatrixAndSourceMeshLeftAsTheyWere) {
    MXVolumeContext context = smallMachine();
    SurfaceSource source;
    source.mesh = box(0, 10, 0, 8, 0, 6);
    source.matrix[3] = 20.0;   // x translation (row-major)
    source.matrix[11] = -5.0;  // z translation
    std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(source, context, nullptr);
    // x moves from 0..10 to 20..30 and z from 0..6 to -5..1; y has no translation and stays.
    const double expected[6] = {20, 30, 0, 8, -5, 1};
    expectVolumeBounds(volume, expected, "moved");
    double b[6];
    source.mesh->GetBounds(b);
    EXPECT_DOUBLE_EQ(b[0], 0.0) << "the worker works on its own copies";
    EXPECT_DOUBLE_EQ(b[5], 6.0);
}

TEST(SurfaceVolumeBody, GuideModelIsItsLargestRegion) {
    MXVolumeContext context = smallMachine();
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    append->AddInputData(box(0, 10, 0, 8, 0, 6));
    append->AddInputData(box(30, 31, 0, 1, 0, 1));  // a crumb beside the model
    append->Update();
    SurfaceSource source;
    source.mesh = append->GetOutput();
    std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(source, context, nullptr);
    // Had the crumb been kept, x would end at 31 instead of 10.
    const double expected[6] = {0, 10, 0, 8, 0, 6};
    expectVolumeBounds(volume, expected, "largest region");
}

TEST(SurfaceVolumeBody, BoneSurfaceIsTheRegionAtTheNodes) {
    MXVolumeContext context = smallMachine();
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    append->AddInputData(box(0, 20, 0, 20, 0, 10));  // the larger region
    append->AddInputData(box(40, 46, 0, 4, 0, 4));
    append->Update();
    SurfaceSource source;
    source.type = 2;
    source.mesh = append->GetOutput();
    // The node lies 1 mm outside the small box's face at x 46 and 27 mm from the large box. The
    // region is thus found by nearness, not by containing the node, and size does not decide.
    source.nodes = {{47, 2, 2}};
    source.spacing[0] = source.spacing[1] = source.spacing[2] = 0.6;
    source.topThickness = 10.0f;  // not used for the bone surface
    SurfaceVolume::Outcome outcome{};
    std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(source, context, &outcome);
    EXPECT_EQ(outcome, SurfaceVolume::Outcome::Made);
    // The height stays 4. Had the thickness of 10 been applied, it would be 4 x 2.666 = 10.664.
    const double expected[6] = {40, 46, 0, 4, 0, 4};
    expectVolumeBounds(volume, expected, "the region at the node");
    EXPECT_EQ(volume->drillGuideType(), 2);

    platform::LogCapture log;
    // The nodes are still set, so this is the other way to have no bone surface. The outcome still
    // says Made from the call above, so the new call has to overwrite it.
    source.mesh = nullptr;
    EXPECT_EQ(SurfaceVolume::computeVolume(source, context, &outcome), nullptr);
    EXPECT_EQ(outcome, SurfaceVolume::Outcome::NoSurface);
    EXPECT_TRUE(log.contains("Maxillon : *** iso[0] is nil!! "));
    EXPECT_TRUE(log.contains("Maxillon : *** Surface is nil"));
}

TEST(SurfaceVolumeBody, ShellAroundTheSurfaceNotItsInterior) {
    MXVolumeContext context = smallMachine();
    SurfaceSource source;
    // A box with vertices every 0.25 mm on its faces would be the real thing; the corners of a
    // large box suffice to show the grid holds marks near vertices and nothing in the middle.
    source.mesh = box(0, 20, 0, 20, 0, 20);
    std::shared_ptr<MXVolumeData> volume = SurfaceVolume::computeVolume(source, context, nullptr);
    ASSERT_NE(volume, nullptr);
    double b[6];
    volume->getBounds(b);
    // The box with its margin runs from -3 to 23, which is 26 / 0.5 = 52 voxels along x and y.
    const int nx = int(std::ceil((b[1] - b[0]) / 0.5)), ny = int(std::ceil((b[3] - b[2]) / 0.5));
    auto at = [&](double x, double y, double z) {
        // Truncation picks the right voxel as long as the point is not below the lower bounds. For
        // 0.1 it gives 3.1 / 0.5 = 6.2, so 6, the voxel from 0 to 0.5 that also holds the corner
        // at 0.
        const int i = int((x - b[0]) / 0.5), j = int((y - b[2]) / 0.5), k = int((z - b[4]) / 0.5);
        // x runs fastest, then y, then z. Voxel (6, 6, 6) is at (6 x 52 + 6) x 52 + 6 = 16542.
        return volume->volumeData()[(int64_t(k) * ny + j) * nx + i];
    };
    EXPECT_EQ(at(0.1, 0.1, 0.1), 2000.0f);
    // The middle is 10 mm from the nearest face, so a mark here would mean the interior had been
    // filled.
    EXPECT_EQ(at(10, 10, 10), 0.0f);
}

}  // namespace surfacevolume_test
