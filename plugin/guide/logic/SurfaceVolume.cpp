#include "plugin/guide/logic/SurfaceVolume.h"

#include <vtkCleanPolyData.h>
#include <vtkMatrix4x4.h>
#include <vtkPoints.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <utility>

#include "platform/Exceptions.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

// The record and the volume toolkit name the finest tooth-supported spacing each on their own.
static_assert(MXDrillGuide::kTSMaxResolution == MXTSDrillGuideMaxResolution);

namespace {

// Vertical growth of the guide model at the largest top thickness (10): 1 + 1.666.
constexpr double kTopThicknessGrowth = 1.666;
constexpr double kTopThicknessMax = 10.0;

// The mesh in world coordinates: its points through the actor's matrix.
vtkSmartPointer<vtkPolyData> worldMesh(vtkPolyData* mesh, const double matrix[16]) {
    auto m = vtkSmartPointer<vtkMatrix4x4>::New();
    m->DeepCopy(matrix);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(m);
    return MXMeshUtilities::transformed(mesh, transform);
}

// Scaled per axis, then turned about x, both about the mesh's centre of mass.
vtkSmartPointer<vtkPolyData> scaledAndTurned(vtkPolyData* mesh, double scaleZ, double angleX) {
    double c[3];
    MXGeometry::centerOfMass(c, mesh);
    auto scale = vtkSmartPointer<vtkTransform>::New();
    scale->PostMultiply();
    scale->Translate(-c[0], -c[1], -c[2]);
    scale->Scale(1.0, 1.0, scaleZ);
    scale->Translate(c[0], c[1], c[2]);
    vtkSmartPointer<vtkPolyData> scaled = MXMeshUtilities::transformed(mesh, scale);

    MXGeometry::centerOfMass(c, scaled);
    auto turn = vtkSmartPointer<vtkTransform>::New();
    turn->PostMultiply();
    turn->Translate(-c[0], -c[1], -c[2]);
    turn->RotateX(angleX);
    turn->Translate(c[0], c[1], c[2]);
    return MXMeshUtilities::transformed(scaled, turn);
}

// The region without the points of the other regions: the connectivity filter passes every point
// on, and the surface volume marks the voxel of every point, used or not.
vtkSmartPointer<vtkPolyData> withoutUnusedPoints(vtkPolyData* mesh) {
    if (!mesh) return nullptr;
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(mesh);
    clean->PointMergingOff();
    clean->ConvertLinesToPointsOff();
    clean->ConvertPolysToLinesOff();
    clean->ConvertStripsToPolysOff();
    clean->Update();
    vtkSmartPointer<vtkPolyData> out = clean->GetOutput();
    return out;
}

bool hasPoints(vtkPolyData* mesh) { return mesh && mesh->GetPoints() && mesh->GetNumberOfPoints() > 0; }

}  // namespace

SurfaceVolume::Executor SurfaceVolume::dispatchExecutor() {
    return Executor{[](Task task) { platform::Dispatch::globalAsync(std::move(task), platform::QueuePriority::High); },
                    [](Task task) { platform::Dispatch::mainAsync(std::move(task)); }};
}

SurfaceVolume::SurfaceVolume(Executor executor, Hooks hooks) : executor_(std::move(executor)), hooks_(std::move(hooks)) {}

std::shared_ptr<SurfaceVolume> SurfaceVolume::create(Executor executor, Hooks hooks) {
    return std::shared_ptr<SurfaceVolume>(new SurfaceVolume(std::move(executor), std::move(hooks)));
}

void SurfaceVolume::compute() {
    if (computing_) {
        // One computation at a time: after a discard request, one restart is scheduled.
        if (discardRequested_) relaunchRequested_ = true;
        return;
    }
    platform::log("---");
    platform::log("Starting _computeSurfacesVolumeData");
    platform::log("---");
    computing_ = true;

    // A volume that already exists is kept: the run only passes through its end.
    const bool skip = volume_ != nullptr;
    SurfaceSource source;
    MXVolumeContext context;
    if (!skip) {
        if (hooks_.source) source = hooks_.source();
        if (hooks_.context) context = hooks_.context();
        computingType_ = drillGuideLimitsRow(source.type).type;
    } else {
        computingType_ = readyType_;
    }

    const std::weak_ptr<SurfaceVolume> weak = weak_from_this();
    const int generation = generation_;
    std::function<void(Task)> main = executor_.main;
    executor_.worker([weak, generation, main, skip, source = std::move(source), context = std::move(context)]() mutable {
        Outcome outcome = Outcome::NoSurface;
        std::shared_ptr<MXVolumeData> made;
        std::string error;
        try {
            if (!skip) made = computeVolume(source, context, &outcome);
        } catch (...) {
            // The run ends all the same, without a volume.
            made.reset();
            outcome = Outcome::Failed;
            error = platform::describeException(std::current_exception());
            platform::logError("Surface volume not computed: " + error);
        }
        // The worker's copies go here; the result travels to the main thread.
        source = SurfaceSource{};
        main([weak, generation, skip, outcome, made = std::move(made), error]() mutable {
            std::shared_ptr<SurfaceVolume> self = weak.lock();
            if (!self) return;  // the view closed meanwhile: the result is dropped here
            self->finish(generation, skip, outcome, std::move(made), error);
        });
    });
}

void SurfaceVolume::finish(int generation, bool skipped, Outcome outcome, std::shared_ptr<MXVolumeData> made,
                           const std::string& error) {
    // A run started before the view was configured again belongs to nothing any more.
    if (generation != generation_) return;

    bool serve = false;
    if (!skipped) {
        if (made) {
            volume_ = std::move(made);
            readyType_ = volume_->drillGuideType();
        }
        const bool discarded = discardRequested_;
        if (discarded || !volume_) {
            // A preview asked for during a discarded run that restarts belongs to the restarted
            // run (a refresh while computing); one asked for while no surface existed waits for
            // the next run. Otherwise it goes with the dropped result.
            const bool keep = (discarded && relaunchRequested_) || (!discarded && outcome == Outcome::NoSurface);
            if (!keep) previewAfter_ = false;
        } else {
            serve = previewAfter_.exchange(false);
        }
    }

    computing_ = false;
    computingType_ = 0;
    // A run discarded meanwhile was asked for no more: its error is only logged.
    const bool tell = outcome == Outcome::Failed && !discardRequested_;
    if (discardRequested_) {
        discardRequested_ = false;
        discard();
        if (relaunchRequested_.exchange(false)) compute();
    }
    if (serve) {
        platform::log("_computeSurfacesVolumeDataBackgroundOperation run generateDrillGuideForPreview");
        platform::log("---");
        if (hooks_.previewReady) hooks_.previewReady();
    }
    // Told last, once the machine's state is settled (the alert may run a modal loop).
    if (tell && hooks_.failed) hooks_.failed(error);
}

void SurfaceVolume::discard() {
    if (computing_) {
        discardRequested_ = true;
        return;
    }
    if (volume_) {
        platform::logError("Delete VolumeData");
        volume_.reset();
    }
    readyType_ = 0;
}

void SurfaceVolume::reset() {
    ++generation_;
    computing_ = false;
    computingType_ = 0;
    discardRequested_ = false;
    relaunchRequested_ = false;
    previewAfter_ = false;
    volume_.reset();
    readyType_ = 0;
}

std::shared_ptr<const MXVolumeData> SurfaceVolume::volume() const { return volume_; }

long SurfaceVolume::readyType() const { return readyType_; }

long SurfaceVolume::computingType() const { return computingType_; }

bool SurfaceVolume::isComputing() const { return computing_; }

void SurfaceVolume::requestPreviewAfter() { previewAfter_ = true; }

bool SurfaceVolume::previewAfterRequested() const { return previewAfter_; }

vtkSmartPointer<vtkPolyData> SurfaceVolume::guideSurface(const SurfaceSource& source) {
    vtkSmartPointer<vtkPolyData> mesh;
    switch (drillGuideLimitsRow(source.type).support) {
    case MXDrillGuideSupport::Bone:
        // The bone surface: the first iso-surface, its region the guide nodes rest on.
        if (source.nodes.empty()) {
            platform::logError("drillGuide.guideCurvedPath.nodes.count == 0 ");
        } else if (!hasPoints(source.mesh)) {
            platform::logError("iso[0] is nil!! ");
        } else {
            mesh = BoneRegion::under(worldMesh(source.mesh, source.matrix), source.nodes, false);
        }
        break;
    case MXDrillGuideSupport::Model:
        if (!hasPoints(source.mesh)) break;
        // The guide model, grown in height by the top thickness and tilted by the X angle (the
        // other way for the mandible), then its largest region.
        const double scaleZ = 1.0 + double(source.topThickness) / kTopThicknessMax * kTopThicknessGrowth;
        const double angle = source.maxillary ? double(source.angleX) : -double(source.angleX);
        vtkSmartPointer<vtkPolyData> turned = scaledAndTurned(worldMesh(source.mesh, source.matrix), scaleZ, angle);
        if (hasPoints(turned))
            mesh = withoutUnusedPoints(MXMeshUtilities::polydataLargestRegionFromPolydata(turned));
        break;
    }
    return hasPoints(mesh) ? mesh : nullptr;
}

std::shared_ptr<MXVolumeData> SurfaceVolume::computeVolume(const SurfaceSource& source, MXVolumeContext& context,
                                                           Outcome* outcome) {
    if (outcome) *outcome = Outcome::NoSurface;
    const int64_t tag = drillGuideLimitsRow(source.type).type;

    vtkSmartPointer<vtkPolyData> mesh = guideSurface(source);
    if (!hasPoints(mesh)) {
        platform::logError("Surface is nil");
        return nullptr;
    }

    double spacing[3] = {source.spacing[0], source.spacing[1], source.spacing[2]};
    platform::log("--- computing _drillGuideSurfaceVolumeData");
    // The surface volume always completes: the guide build's cancel flags do not reach it.
    MXVolumeContext quiet = context.withoutCancelFlags();
    bool tooBig = false;
    std::shared_ptr<MXVolumeData> volume =
        MXMeshUtilities::computeSurfaceVolumeDataFromModel2(mesh, spacing, quiet, &tooBig);
    platform::log("---");
    platform::log("End _surfaceVolumeData computing");
    if (!volume) {
        if (tooBig) {
            if (outcome) *outcome = Outcome::TooBig;
            if (context.alert) context.alert("Not Enough Memory", "The Model Size is out of range.");
        }
        return nullptr;
    }
    volume->setDrillGuideType(tag);
    if (outcome) *outcome = Outcome::Made;
    return volume;
}

}  // namespace mx::guide
