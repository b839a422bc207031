/*
 * Cuts the iso-surfaces of a 3D view with a movable plane and puts the cut meshes on screen. A
 * request enters mx_clipIsoSurfaceForPreview, which copies meshes, matrices and flags on the main
 * thread and hands them to a worker; finishClip takes the result back, has showClip make the
 * actors, then starts a request that waited meanwhile. The class holds just the view pointer, so a
 * temporary object can be built in a callback, and what must last lives in MXClippingViewState. A
 * generation number there ties a result to the clipping that asked for it: cancelling or deleting
 * raises it. Opacities are saved before the clipping changes them and loaded back by a final clip
 * or a cancel.
 */
#include "plugin/models/SRViewMXClipping.h"

#include <QPointer>
#include <QVariantList>

#include <vtkActor.h>
#include <vtkLinearExtrusionFilter.h>
#include <vtkMatrix4x4.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/MXClippingViewState.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ClippingEditor.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/RunRecords.h"
#include "plugin/models/logic/MXPlaneClipper.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mx {

// What one clip computes on the worker: per host surface (first, second) the world mesh and its
// clipped part.
struct MXClipResult {
    // The vtkNew member cannot be copied, which is why a result is held by a shared pointer and
    // passed on by reference.
    struct Surface {
        // Stays false for a surface that was not chosen or has no mesh; the worker and showClip
        // both skip such an entry.
        bool wanted = false;
        vtkSmartPointer<vtkPolyData> mesh;  // the surface's own mesh (a copy)
        vtkNew<vtkMatrix4x4> matrix;        // its actor's full matrix
        // The same object as the copied mesh when the actor's matrix is the identity, otherwise a
        // new transformed mesh.
        vtkSmartPointer<vtkPolyData> world;
        vtkSmartPointer<vtkPolyData> clipped;
        vtkSmartPointer<vtkPolyData> capped;  // the clipped part closed by its cap, when asked for
    };
    // The index is the one used with the view's iso(): 0 for the first surface, 1 for the second.
    std::array<Surface, 2> surfaces;
    // The cutting plane's function.
    MXPlaneFunction function;
    // Copied from the view's flag as the clip starts, so switching the kept side during the
    // computation does not reach the worker. True keeps the part below the plane.
    bool insideOut = true;
    bool cap = false;
};

namespace {

constexpr double kPlaneHalfSize = 50.0;
constexpr double kPlaneThickness = 0.5;
constexpr double kPlaneEditingOpacity = 0.15;
constexpr double kPreviewColour[3] = {1.0, 1.0, 0.7};
// An outline box at most this tall (mm) holds one jaw: nothing to offer.
constexpr double kOfferMinimumHeight = 30.0;
// A list of another length, such as one that was cleared, counts as no saved pose.
constexpr int kSavedPoseCount = 8;

// The principal class's saved pose (null without a running planning).
QVariantList* savedPose() {
    // The pointer leads into the running records and is not owned, so callers ask again each time
    // instead of storing it.
    models::RunRecords* records = models::RunRecords::ofRunning();
    return records ? &records->clippingPlanePositionArray : nullptr;
}

void refreshMenu() {
    if (MXRunServices* run = MXRun::runningServices()) run->configureMenuItems();
}

// The slab: a 100 x 100 mm square in the world xy plane through `c`, extruded 0.5 mm along z.
vtkSmartPointer<vtkPolyData> slabMesh(const double c[3]) {
    vtkNew<vtkPlaneSource> square;
    // With a centre of (10, 20, 30) the corners span x from -40 to 60 and y from -30 to 70, all at
    // z = 30.
    square->SetOrigin(c[0] - kPlaneHalfSize, c[1] - kPlaneHalfSize, c[2]);
    square->SetPoint1(c[0] - kPlaneHalfSize, c[1] + kPlaneHalfSize, c[2]);
    square->SetPoint2(c[0] + kPlaneHalfSize, c[1] - kPlaneHalfSize, c[2]);
    vtkNew<vtkLinearExtrusionFilter> extrusion;
    extrusion->SetInputConnection(square->GetOutputPort());
    extrusion->SetExtrusionTypeToNormalExtrusion();
    extrusion->SetVector(0.0, 0.0, 1.0);
    // The plane source gives unit normals, so the scale factor is the thickness itself.
    extrusion->SetScaleFactor(kPlaneThickness);
    extrusion->Update();
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    // The copy detaches the slab from the two filters, which end with this function.
    mesh->DeepCopy(extrusion->GetOutput());
    return mesh;
}

// The plane's opacity; a hidden plane cannot be picked or dragged (in actor mode a drag of the
// invisible plane would clip again behind the user's back).
void setPlaneOpacity(vtkActor* plane, double opacity) {
    plane->GetProperty()->SetOpacity(opacity);
    plane->SetPickable(opacity > 0.0);
    plane->SetDragable(opacity > 0.0);
}

// The comparison is exact on purpose of speed alone: a matrix off by a rounding error counts as
// not the identity and takes the transform path, which costs time but gives the right mesh.
bool isIdentity(vtkMatrix4x4* matrix) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (matrix->GetElement(r, c) != (r == c ? 1.0 : 0.0)) return false;
    return true;
}

// Leaves the actor unchanged when its mapper is missing or is not a poly data mapper.
void setMapperInput(vtkActor* actor, vtkPolyData* mesh) {
    auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper());
    if (!mapper) return;
    mapper->SetInputData(mesh);
    // With scalars on, the mapper could colour the mesh from its data arrays and hide the colour
    // set on the actor's property.
    mapper->ScalarVisibilityOff();
    mapper->Update();
}

}  // namespace

// The view must not be null. The assertion is compiled out of release builds, and most methods use
// the pointer without a further check.
SRViewMXClipping::SRViewMXClipping(SRView* view) : view_(view) { Q_ASSERT(view); }

// Gives a reference, so callers have no null case to handle; queries that must accept a view
// without clipping state go through existingState.
MXClippingViewState& SRViewMXClipping::state() const { return MXSRViewPlanState::forView(view_).feature<MXClippingViewState>(); }

MXClippingViewState* SRViewMXClipping::existingState(const SRView* view) {
    MXSRViewPlanState* planState = view ? MXSRViewPlanState::existingForView(view) : nullptr;
    return planState ? planState->existingFeature<MXClippingViewState>() : nullptr;
}

// ---- Actors ------------------------------------------------------------------------------------------

vtkActor* SRViewMXClipping::clippingPlaneActor() const {
    // The state's smart pointer owns the actor. The raw pointer returned here is borrowed and must
    // not be kept across a call that deletes or replaces the actor.
    MXClippingViewState* s = existingState(view_);
    return s ? s->clippingPlaneActor.Get() : nullptr;
}

vtkActor* SRViewMXClipping::clippedIsoSurfaceActor() const {
    MXClippingViewState* s = existingState(view_);
    return s ? s->clippedIsoSurfaceActor.Get() : nullptr;
}

vtkActor* SRViewMXClipping::clippedIso0SurfaceActor() const {
    MXClippingViewState* s = existingState(view_);
    return s ? s->clippedIso0SurfaceActor.Get() : nullptr;
}

vtkActor* SRViewMXClipping::clippedIso1SurfaceActor() const {
    MXClippingViewState* s = existingState(view_);
    return s ? s->clippedIso1SurfaceActor.Get() : nullptr;
}

MXClipPlaneWindowController* SRViewMXClipping::clipPlaneWindowController() const {
    MXClippingViewState* s = existingState(view_);
    return s ? s->clipPlaneWindowController.get() : nullptr;
}

// ---- Opacities -----------------------------------------------------------------------------------------

void SRViewMXClipping::saveOpacitiesOnce() {
    MXClippingViewState& s = state();
    // A second save within the same clipping would record the opacities the clipping itself has
    // set, and the user's own would be lost.
    if (s.opacitiesSaved) return;
    MXSRViewProcessState& process = MXSRViewProcessState::shared();
    // The preset class saves into one process-wide slot. Its content is put aside here, the fresh
    // save is moved into this view's state, and the slot then gets its former content back.
    const MXSRViewProcessState::SavedOpacities others = process.previous;
    view3d::OpacityPresets(view_).saveCurrentActorsOpacity();
    s.savedOpacities = process.previous;
    s.opacitiesSaved = true;
    process.previous = others;
}

void SRViewMXClipping::restoreSavedOpacities() {
    MXClippingViewState& s = state();
    if (!s.opacitiesSaved) return;
    // Dropping the flag lets the next clipping save afresh, and makes a second restore do nothing.
    s.opacitiesSaved = false;
    MXSRViewProcessState& process = MXSRViewProcessState::shared();
    const MXSRViewProcessState::SavedOpacities others = process.previous;
    // The slot is lent out the other way round: it holds this view's copy just long enough for the
    // preset class to load it.
    process.previous = s.savedOpacities;
    view3d::OpacityPresets(view_).loadPreviousActorsOpacity();
    process.previous = others;
}

// ---- Starting ----------------------------------------------------------------------------------------------

void SRViewMXClipping::mx_checkClippedIsoSurface() {
    // The zeros stand when the view has no outline box; the height is then 0 and no offer is made.
    double bounds[6] = {0, 0, 0, 0, 0, 0};
    if (vtkActor* outline = view_->outlineRect()) outline->GetBounds(bounds);
    platform::log(QStringLiteral("mx_checkClippedIsoSurface : Patient area bounds : %1 %2 %3 %4 %5 %6")
                      .arg(bounds[0], 0, 'f', 6)
                      .arg(bounds[1], 0, 'f', 6)
                      .arg(bounds[2], 0, 'f', 6)
                      .arg(bounds[3], 0, 'f', 6)
                      .arg(bounds[4], 0, 'f', 6)
                      .arg(bounds[5], 0, 'f', 6));
    // The height must exceed the limit: a box from z = -20 to 45 is 65 mm tall and goes on, one
    // from 0 to 30 is exactly 30 mm and stops here. Surfaces already clipped stop it too.
    if (!(bounds[5] - bounds[4] > kOfferMinimumHeight) || clippedIso0SurfaceActor() || clippedIso1SurfaceActor()) return;
    // A saved pose takes precedence, and this branch returns whatever the answer, so the user
    // meets one question at most. Refusing empties the pose, so the next check goes to the general
    // offer below.
    if (QVariantList* pose = savedPose(); pose && pose->size() == kSavedPoseCount) {
        if (models::Alerts::restoreClippedIsoSurface())
            startClippingPlaneAndClip(true);
        else
            pose->clear();
        return;
    }
    // The preference is tested first, so that with it off the alert does not appear.
    if (MXUserDefaults::askForClipping() && models::Alerts::noClippedIsoSurface()) startClippingPlaneAndClip(false);
}

void SRViewMXClipping::startClippingPlaneAndClip(bool restore) {
    // Must come before the opacity changes further down, which would otherwise be saved as the
    // user's own.
    saveOpacitiesOnce();
    view3d::PlanActors(view_).removeTspPlaneActor();
    MXClippingViewState& s = state();
    // Keep the part below the plane for a mandible, above it for a maxilla (the stored jaw, not asked).
    models::ClippingEditor(view_).setKeepBelow(!MXSRViewPlanState::forView(view_).feature<MXModelsViewState>().isMaxillary);
    if (!restore) {
        // The controller is made once and reused by later starts until closeClipPlaneWindow
        // releases it.
        if (!s.clipPlaneWindowController) s.clipPlaneWindowController = std::make_unique<MXClipPlaneWindowController>(view_);
        s.clipPlaneWindowController->showWindow();
    }
    double c[3];
    view3d::Camera(view_).patientCenter(c);
    vtkSmartPointer<vtkPolyData> slab = slabMesh(c);
    // A plane left hidden by an earlier final clip is reused: it gets a fresh slab below but no
    // second actor.
    if (!s.clippingPlaneActor) {
        vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!actor) return;
        actor->GetProperty()->SetColor(1.0, 1.0, 0.0);
        actor->GetProperty()->SetAmbient(0.9);
        // The origin is the point the actor turns about. Without it a tilt would swing the slab
        // around the world origin, away from the patient.
        actor->SetOrigin(c);
        s.clippingPlaneActor = actor;
    }
    vtkActor* plane = s.clippingPlaneActor;
    setPlaneOpacity(plane, restore ? 0.0 : kPlaneEditingOpacity);
    setMapperInput(plane, slab);
    const QVariantList* pose = savedPose();
    if (pose && pose->size() == kSavedPoseCount) {
        // The orientation first; then the position that gives the full matrix the saved translation.
        plane->SetPosition(0.0, 0.0, 0.0);
        // At position 0 the matrix still carries a translation, because the actor turns about its
        // origin and not about the world's. That part is subtracted from the saved one below. With
        // the origin at (0, 0, 10) and a 90 degree turn about x it is (0, 10, 10), so a saved
        // translation of (0, 10, 15) gives the position (0, 0, 5).
        plane->SetOrientation(pose->at(3).toDouble(), pose->at(4).toDouble(), pose->at(5).toDouble());
        vtkMatrix4x4* matrix = plane->GetMatrix();
        plane->SetPosition(pose->at(0).toDouble() - matrix->GetElement(0, 3), pose->at(1).toDouble() - matrix->GetElement(1, 3),
                           pose->at(2).toDouble() - matrix->GetElement(2, 3));
        models::ClippingEditor editor(view_);
        // The saved side replaces the one derived from the jaw at the start of this method, so
        // this must run after that default.
        editor.setKeepBelow(pose->at(6).toBool());
        editor.setCap(pose->at(7).toBool());
    } else {
        // Not a reason to stop: the plane keeps the pose it has and the clip goes ahead.
        platform::logError("No Clipping Plane Position saved");
    }
    // The clipping opacity preset is not applied here but in showClip, once, when the first
    // clipped mesh has its actor. Until then the surfaces set to full opacity below remain to be
    // seen.
    s.setIsoOpacityToZero = true;
    view3d::SurfaceOpacity(view_).setISOSurfaceOpacity(1.0);
    view3d::SurfaceOpacity(view_).setISO1SurfaceOpacity(1.0);
    if (restore) {
        mx_clipIsoSurfaceForPreview(false);
    } else {
        mx_clipIsoSurfaceForPreview(true);
        view_->setNeedsDisplay(true);
    }
}

// ---- Clipping ----------------------------------------------------------------------------------------------

bool SRViewMXClipping::isClipping() const {
    // Tells whether a clip is awaited, not whether a worker is busy: after a cancel it is false
    // even if the dropped computation is still going on.
    MXClippingViewState* s = existingState(view_);
    return s && s->clipIsoSurfaceBackgroundOperation;
}

vtkSmartPointer<vtkPlane> SRViewMXClipping::cuttingPlane() const {
    vtkActor* actor = clippingPlaneActor();
    if (!actor) return nullptr;
    double c[3];
    view3d::Camera(view_).patientCenter(c);
    auto plane = vtkSmartPointer<vtkPlane>::New();
    plane->SetOrigin(c);
    plane->SetNormal(0.0, 0.0, 1.0);
    vtkNew<vtkTransform> follow;
    // An implicit function's transform takes world points into the function's own space, hence the
    // inverse of the actor's matrix. With the centre at z = 10 and the actor moved up by 5, a
    // world point at z = 15 is taken back to 10 and lies on the plane. The matrix is copied, so
    // later moves of the actor do not change a plane already handed out.
    follow->SetMatrix(actor->GetMatrix());
    follow->Inverse();
    plane->SetTransform(follow);
    return plane;
}

vtkSmartPointer<vtkPolyData> SRViewMXClipping::capClippedPolydata(vtkPolyData* clipped, vtkPolyData* unclipped, vtkPlane* plane) const {
    MXClippingViewState* s = existingState(view_);
    // The kept side is read at the time of the call, so the clipped mesh must come from the same
    // plane and the same side. A view without clipping state counts as keeping the part below.
    return MXPlaneClipper::cappedClip(clipped, unclipped, MXPlaneClipper::functionOfPlane(plane), s ? s->clipIsoSurfaceBelow : true);
}

void SRViewMXClipping::mx_clipIsoSurfaceForPreview(bool preview) {
    MXClippingViewState& s = state();
    const bool iso0 = mx_isIso0(), iso1 = mx_isIso1();
    // Nothing is left to cut, so the whole clipping ends, including the plane, the preview and the
    // window. The state reference stays valid, since cancelling changes the state but does not
    // destroy it.
    if (!iso0 && !iso1) {
        view3d::Alerts::alertNoIso();
        mx_cancelClippingPlane();
        if (s.clipPlaneWindowController) s.clipPlaneWindowController->close();
        return;
    }
    // With a single surface present the choice is moved to it; a preview of the absent one would
    // select nothing below.
    if (!iso0) models::ClippingEditor(view_).setClipFirstSurface(false);
    if (!iso1) models::ClippingEditor(view_).setClipFirstSurface(true);
    // Waiting requests are flags and not a queue: ten drags during one clip lead to a single new
    // preview. It reads the plane when it starts, so it shows the latest pose.
    if (s.clipIsoSurfaceBackgroundOperation) {
        // Served when the running clip ends; a final clip asked for meanwhile stays a final clip.
        if (preview)
            s.recallAfterClipIsoSurfaceOperationDidFinish = true;
        else
            s.finalClipAfterClipIsoSurfaceOperationDidFinish = true;
        return;
    }
    if (!s.clippingPlaneActor) {
        platform::logError("No clipping plane actor !!");
        return;
    }
    // Set before the work is handed over, so that a further request waits. It is cleared by
    // finishClip, by a cancel or by deleting the clipping actors.
    s.clipIsoSurfaceBackgroundOperation = true;
    auto job = std::make_shared<MXClipResult>();
    // The plane is turned into a plain function here because the actor belongs to the main thread
    // and the user may move it while the worker runs.
    job->function = MXPlaneClipper::functionOfPlane(cuttingPlane());
    job->insideOut = s.clipIsoSurfaceBelow;
    // The cap is built with the clip when it is wanted as the clip starts (not while a mouse button
    // is down), so that the main thread does not wait for it.
    job->cap = MXSRViewPlanState::forView(view_).showCapDuringPreview && s.capClippedSurfaces;
    for (int index = 0; index < 2; ++index) {
        vtkActor* iso = view_->iso(index);
        // In a preview, index 0 passes when the first surface is chosen and index 1 when it is
        // not; a final clip takes both.
        const bool chosen = preview ? (index == 0) == s.clipFirstIsoSurface : true;
        auto* mapper = iso ? vtkPolyDataMapper::SafeDownCast(iso->GetMapper()) : nullptr;
        // A surface without a mesh is passed over without an error. If none qualifies, the job
        // still runs and comes back, so the busy flag is cleared in the usual way.
        if (!chosen || !mapper || !mapper->GetInput()) continue;
        MXClipResult::Surface& surface = job->surfaces[size_t(index)];
        surface.wanted = true;
        surface.mesh = vtkSmartPointer<vtkPolyData>::New();
        // The host may replace or change its mesh while the worker reads, and VTK data is not
        // meant for unguarded use from two threads, so the worker gets its own copy.
        surface.mesh->DeepCopy(mapper->GetInput());
        surface.matrix->DeepCopy(iso->GetMatrix());
    }
    // Captured by value, to be compared with the state's number when the result arrives.
    const unsigned generation = s.clipGeneration;
    const std::function<void(int)> step = s.workerStep;
    // Becomes null when the view is destroyed. The view is a main thread object, so the pointer is
    // tested in the main queue block and not in the worker.
    QPointer<SRView> view(view_);
    platform::Dispatch::globalAsync([job, view, generation, preview, step] {
        const MXPlaneFunction f = job->function;
        // A clip whose work throws ends all the same, without a result: what stopped it goes back.
        const std::string error = platform::runCatching([&] {
            for (size_t index = 0; index < job->surfaces.size(); ++index) {
                MXClipResult::Surface& surface = job->surfaces[index];
                if (!surface.wanted) continue;
                // A hook called on the worker before each wanted surface. An exception thrown in
                // it ends the clip like one from the clipping itself.
                if (step) step(int(index));
                if (isIdentity(surface.matrix)) {
                    // The host's surfaces are usually where their meshes say: the copy is the world mesh.
                    surface.world = surface.mesh;
                } else {
                    vtkNew<vtkTransform> transform;
                    transform->SetMatrix(surface.matrix);
                    vtkNew<vtkTransformPolyDataFilter> world;
                    world->SetInputData(surface.mesh);
                    world->SetTransform(transform);
                    world->Update();
                    surface.world = world->GetOutput();
                }
                // Gives up this reference before the clip needs memory. After a transform it frees
                // the untransformed copy; in the identity case the world pointer keeps the mesh
                // alive.
                surface.mesh = nullptr;
                surface.clipped = MXPlaneClipper::clip(surface.world, f, job->insideOut);
                // The cap needs the uncut world mesh as well as the clipped one, since the cut's
                // outline is taken with the same function and side.
                if (job->cap) surface.capped = MXPlaneClipper::cappedClip(surface.clipped, surface.world, f, job->insideOut);
            }
        });
        if (!error.empty()) platform::logError(QStringLiteral("3D Surface not clipped : %1").arg(QString::fromStdString(error)));
        // Posted after a failure too; otherwise the busy flag would stay set and later requests
        // would wait for good.
        platform::Dispatch::mainAsync([job, view, generation, preview, error] {
            if (view) SRViewMXClipping(view).finishClip(preview, generation, *job, error);
        });
    });
}

// The generation is compared before the state is touched, because the flags may already belong to
// a newer clipping. Say a clip starts at generation 3, a cancel raises it to 4 and a new clip
// starts: the late result carrying 3 must not clear the busy flag of the clip running under 4.
void SRViewMXClipping::finishClip(bool preview, unsigned generation, MXClipResult& result, const std::string& error) {
    MXClippingViewState& s = state();
    // Cancelled (or deleted) while it computed: the result is dropped (an error only logged).
    if (generation != s.clipGeneration) return;
    // A clip that failed leaves the surfaces, the preview and the plane as they were.
    if (error.empty()) showClip(preview, result);
    // Cleared before a waiting request is served, or mx_clipIsoSurfaceForPreview would see a clip
    // running and merely set the flag again.
    s.clipIsoSurfaceBackgroundOperation = false;
    if (s.finalClipAfterClipIsoSurfaceOperationDidFinish) {
        s.finalClipAfterClipIsoSurfaceOperationDidFinish = false;
        // The final clip covers the waiting preview, which would put a preview actor over the
        // finished surfaces.
        s.recallAfterClipIsoSurfaceOperationDidFinish = false;
        mx_clipIsoSurfaceForPreview(false);
    } else if (s.recallAfterClipIsoSurfaceOperationDidFinish) {
        s.recallAfterClipIsoSurfaceOperationDidFinish = false;
        mx_clipIsoSurfaceForPreview(true);
    }
    // Told last, once the clipping's state is settled (the alert runs a modal loop).
    if (!error.empty()) models::Alerts::clipNotComputed(QString::fromStdString(error));
}

// Turns a result into actors on the main thread. Both kinds of clip share the loop; the steps that
// end a clipping follow it and run for a final clip whose actors were all made.
void SRViewMXClipping::showClip(bool preview, MXClipResult& result) {
    MXClippingViewState& s = state();
    SRViewMXAdd add(view_);
    SRViewMXPolydata toolbox(view_);
    bool failed = false;
    for (int index = 0; index < 2 && !failed; ++index) {
        MXClipResult::Surface& surface = result.surfaces[size_t(index)];
        if (!surface.wanted) continue;
        // A new preview replaces the old one, and a final clip removes it. In the second round of
        // a final clip nothing is left to delete.
        mx_deleteClippedIsoSurfaceActor();
        vtkSmartPointer<vtkActor> actor;
        if (preview) {
            actor = toolbox.actorFromOsiriX();
            if (actor) {
                actor->GetProperty()->SetColor(kPreviewColour[0], kPreviewColour[1], kPreviewColour[2]);
                s.clippedIsoSurfaceActor = actor;
            }
        } else {
            if (index == 0)
                mx_deleteClippedIso0SurfaceActor();
            else
                mx_deleteClippedIso1SurfaceActor();
            actor = toolbox.actorFromOsiriX();
            if (actor) {
                double colour[3] = {1.0, 1.0, 1.0};
                // The clipped surface takes the host surface's colour, or white if that surface
                // has gone since the clip started.
                if (vtkActor* iso = view_->iso(index)) iso->GetProperty()->GetColor(colour);
                actor->GetProperty()->SetColor(colour);
                (index == 0 ? s.clippedIso0SurfaceActor : s.clippedIso1SurfaceActor) = actor;
            }
        }
        if (!actor) {
            // Skips the ending steps below, so after a failed final clip the plane stays visible
            // and the saved opacities stay in the state.
            failed = true;
            break;
        }
        // The capped mesh exists when the clip was asked for one; otherwise the open mesh is
        // shown.
        setMapperInput(actor, surface.capped ? surface.capped : surface.clipped);
        // Applied once per start, when there is a clipped mesh to look at; later previews leave
        // the opacities as they are.
        if (s.setIsoOpacityToZero) {
            view3d::OpacityPresets(view_).setOpacityPresetClippingPlane();
            s.setIsoOpacityToZero = false;
        }
        if (!preview) {
            if (index == 0)
                view3d::SurfaceOpacity(view_).setClippedISOSurfaceOpacity(1.0);
            else
                view3d::SurfaceOpacity(view_).setClippedISO1SurfaceOpacity(1.0);
        }
    }
    // A drag can also move the slab sideways; x and y go back to 0 and the height stays, so (3,
    // -2, 5) becomes (0, 0, 5). This comes before the pose is saved, so the saved translation is
    // that of the moved plane.
    if (vtkActor* plane = s.clippingPlaneActor) plane->SetPosition(0.0, 0.0, plane->GetPosition()[2]);
    if (!preview && !failed) {
        s.recallAfterClipIsoSurfaceOperationDidFinish = false;
        saveClippingPlanePosition();
        // The plane is hidden and not deleted: mx_didApplySettings needs it to cut the surfaces
        // again at the same pose.
        setClippingPlaneActorOpacity(0.0);
        // The order matters: loading the saved opacities may make the host surfaces visible again,
        // so they are set to 0 after it, and the clipped ones are examined last.
        restoreSavedOpacities();
        view3d::SurfaceOpacity surfaces(view_);
        surfaces.setISOSurfaceOpacity(0.0);
        surfaces.setISO1SurfaceOpacity(0.0);
        // With the host surfaces hidden and both clipped ones at 0 there would be nothing to see,
        // so one of them is made opaque.
        if (surfaces.getClippedIso0SurfaceOpacity() == 0.0 && surfaces.getClippedIso1SurfaceOpacity() == 0.0) {
            MXGuideServices* guides = MXGuideServices::shared();
            std::shared_ptr<MXDrillGuide> guide = guides ? guides->getDrillGuide(view_) : nullptr;
            // A guide resting on the bone shows the first surface, the bone, when there is one; any
            // other guide (or none) the second surface, the first only when there is no second.
            bool first = s.clippedIso1SurfaceActor == nullptr;
            // Both cases fall back on the surface that exists: with only the second clipped, a
            // guide on bone still shows the second; with only the first clipped, the other case
            // shows the first. The value set above serves for a support that neither case names.
            switch (drillGuideSupport(guide ? guide->type() : MXDrillGuideTypeUndefined, MXDrillGuideSupport::Model)) {
            case MXDrillGuideSupport::Bone:
                first = s.clippedIso0SurfaceActor != nullptr;
                break;
            case MXDrillGuideSupport::Model:
                first = s.clippedIso1SurfaceActor == nullptr;
                break;
            }
            if (first)
                surfaces.setClippedISOSurfaceOpacity(1.0);
            else
                surfaces.setClippedISO1SurfaceOpacity(1.0);
        }
        // A finished clip can change which menu items apply; previews do not come here.
        refreshMenu();
    }
    view_->setNeedsDisplay(true);
    add.shouldUpdateDisplayWindowController();
}

void SRViewMXClipping::saveClippingPlanePosition() {
    QVariantList* pose = savedPose();
    vtkActor* plane = clippingPlaneActor();
    if (!pose || !plane) return;
    vtkNew<vtkTransform> transform;
    // The full matrix is stored, not the actor's position, so the translation includes the shift
    // caused by turning about the origin. startClippingPlaneAndClip takes that shift out again.
    transform->SetMatrix(plane->GetMatrix());
    double orientation[3], position[3];
    transform->GetOrientation(orientation);
    transform->GetPosition(position);
    const MXClippingViewState& s = state();
    // The list is reused, and without emptying it a second save would make it sixteen long and no
    // longer readable as a pose. Indexes 0 to 2 hold the translation, 3 to 5 the angles, 6 the
    // side and 7 the cap, the order in which startClippingPlaneAndClip reads them.
    pose->clear();
    for (double value : position) pose->append(value);
    for (double value : orientation) pose->append(value);
    pose->append(s.clipIsoSurfaceBelow);
    pose->append(s.capClippedSurfaces);
}

// ---- The plane ----------------------------------------------------------------------------------------------

void SRViewMXClipping::mx_cancelClippingPlane() {
    MXClippingViewState& s = state();
    s.clipIsoSurfaceBackgroundOperation = false;
    s.recallAfterClipIsoSurfaceOperationDidFinish = false;
    s.finalClipAfterClipIsoSurfaceOperationDidFinish = false;
    // A running worker cannot be stopped, so its result is made stale instead. With the busy flag
    // cleared too, a new clip may start at once while the old one is still computing.
    ++s.clipGeneration;
    mx_deleteClippingPlaneActor();
    mx_deleteClippedIsoSurfaceActor();
    // Does nothing after a completed final clip, which has already used up the saved copy.
    restoreSavedOpacities();
    view_->setNeedsDisplay(true);
}

void SRViewMXClipping::mx_resetClippingPlane() {
    vtkActor* plane = clippingPlaneActor();
    if (!plane) {
        platform::logError(" translateClippingPlaneWithZ: actor is nil");
        return;
    }
    plane->SetPosition(0.0, 0.0, 0.0);
    // The origin stays at the patient centre, so the slab is level there again. The pose in the
    // run's records changes only with the next final clip.
    plane->SetOrientation(0.0, 0.0, 0.0);
    mx_clipIsoSurfaceForPreview(true);
}

void SRViewMXClipping::translateClippingPlaneWithZ(double dz) {
    vtkActor* plane = clippingPlaneActor();
    if (!plane) {
        platform::logError(" translateClippingPlaneWithZ: actor is nil");
        return;
    }
    // Moves the slab without cutting; the caller asks for a preview when it wants one, which keeps
    // a continuous movement cheap.
    plane->AddPosition(0.0, 0.0, dz);
    view_->setNeedsDisplay(true);
}

void SRViewMXClipping::rotateClippingPlaneWithX(double ax, double ay) {
    vtkActor* plane = clippingPlaneActor();
    if (!plane) {
        platform::logError(" rotateClippingPlaneWithX: actor is nil");
        return;
    }
    // Both turns add to the present orientation and go about the actor's own axes, so the second
    // uses the y axis as already tilted by the first. Swapping the two lines would give a
    // different pose.
    plane->RotateX(ax);
    plane->RotateY(ay);
    view_->setNeedsDisplay(true);
}

void SRViewMXClipping::setClippingPlaneActorOpacity(double opacity) {
    vtkActor* plane = clippingPlaneActor();
    if (!plane) return;
    setPlaneOpacity(plane, opacity);
    view_->setNeedsDisplay(true);
}

// ---- Flags ----------------------------------------------------------------------------------------------------

void SRViewMXClipping::mx_toggleClipIsoSurfaceBelow() {
    models::ClippingEditor(view_).toggleKeptSide();
    // If a clip is running, this preview waits and then reads the side just set.
    mx_clipIsoSurfaceForPreview(true);
}

bool SRViewMXClipping::getClipIsoSurfaceBelow() const { return state().clipIsoSurfaceBelow; }
// Choosing a surface does not clip by itself; the choice counts from the next preview, and a final
// clip ignores it.
void SRViewMXClipping::mx_clipFirstIsoSurface() { models::ClippingEditor(view_).setClipFirstSurface(true); }
void SRViewMXClipping::mx_clipSecondIsoSurface() { models::ClippingEditor(view_).setClipFirstSurface(false); }
bool SRViewMXClipping::getClipFirstIsoSurface() const { return state().clipFirstIsoSurface; }
bool SRViewMXClipping::getCapClippedSurfaces() const { return state().capClippedSurfaces; }
void SRViewMXClipping::setCapClippedSurfaces(bool cap) { models::ClippingEditor(view_).setCap(cap); }
// Kept in the view's plan state and not in the clipping state, so it does not depend on a clipping
// having begun.
bool SRViewMXClipping::getShowCapDuringPreview() const { return MXSRViewPlanState::forView(view_).showCapDuringPreview; }
void SRViewMXClipping::setShowCapDuringPreview(bool show) { MXSRViewPlanState::forView(view_).showCapDuringPreview = show; }
bool SRViewMXClipping::mx_isIso0() const { return view_->iso(0) != nullptr; }
bool SRViewMXClipping::mx_isIso1() const { return view_->iso(1) != nullptr; }

// ---- Deleting --------------------------------------------------------------------------------------------------

namespace {

// Takes the state's own smart pointer by reference, so that the getters report null afterwards.
// The actor is handed to the toolbox while that pointer still holds it; an empty pointer is left
// alone.
void deleteActor(SRView* view, vtkSmartPointer<vtkActor>& actor) {
    if (!actor) return;
    SRViewMXPolydata(view).mx_deleteActor(actor);
    actor = nullptr;
}

}  // namespace

void SRViewMXClipping::mx_deleteClippedIsoSurfaceActor() {
    if (MXClippingViewState* s = existingState(view_)) deleteActor(view_, s->clippedIsoSurfaceActor);
}

void SRViewMXClipping::mx_deleteClippedIso0SurfaceActor() {
    if (MXClippingViewState* s = existingState(view_)) deleteActor(view_, s->clippedIso0SurfaceActor);
}

void SRViewMXClipping::mx_deleteClippedIso1SurfaceActor() {
    if (MXClippingViewState* s = existingState(view_)) deleteActor(view_, s->clippedIso1SurfaceActor);
}

void SRViewMXClipping::mx_deleteClippingPlaneActor() {
    if (MXClippingViewState* s = existingState(view_)) deleteActor(view_, s->clippingPlaneActor);
}

// Unlike a cancel, this also removes the final clipped surfaces and leaves the saved opacities
// unloaded.
void SRViewMXClipping::deleteClippingActors() {
    if (MXClippingViewState* s = existingState(view_)) {
        // A clip still computing has nothing left to show.
        ++s->clipGeneration;
        s->clipIsoSurfaceBackgroundOperation = false;
        s->recallAfterClipIsoSurfaceOperationDidFinish = false;
        s->finalClipAfterClipIsoSurfaceOperationDidFinish = false;
    }
    mx_deleteClippedIsoSurfaceActor();
    mx_deleteClippedIso0SurfaceActor();
    mx_deleteClippedIso1SurfaceActor();
    mx_deleteClippingPlaneActor();
    SRViewMXAdd(view_).shouldUpdateDisplayWindowController();
    refreshMenu();
}

void SRViewMXClipping::mx_deleteClippedIsoSurfaceActors() {
    const bool clipped0 = clippedIso0SurfaceActor() != nullptr, clipped1 = clippedIso1SurfaceActor() != nullptr;
    view3d::SurfaceOpacity surfaces(view_);
    // Read before the deletion, while the clipped actors these opacities belong to still exist.
    const double opacity0 = surfaces.getClippedIso0SurfaceOpacity(), opacity1 = surfaces.getClippedIso1SurfaceOpacity();
    if (MXClipPlaneWindowController* window = clipPlaneWindowController()) window->close();
    deleteClippingActors();
    // Without this the next opening would offer to restore a clip the user has just undone.
    if (QVariantList* pose = savedPose()) pose->clear();
    // A surface that was not clipped keeps its own opacity.
    if (clipped0) surfaces.setISOSurfaceOpacity(opacity0);
    // For example, if only the first surface was clipped and stood at 0.4, the first host surface
    // gets 0.4 and the second is not touched.
    if (clipped1) surfaces.setISO1SurfaceOpacity(opacity1);
    view_->setNeedsDisplay(true);
}

void SRViewMXClipping::closeClipPlaneWindow() {
    MXClippingViewState* s = existingState(view_);
    if (!s || !s->clipPlaneWindowController) return;
    s->clipPlaneWindowController->close();
    s->clipPlaneWindowController.reset();
}

void SRViewMXClipping::mx_didApplySettings() {
    SRViewMXAdd add(view_);
    // Noted before the deletions below. If the only clipped surface belonged to a host surface now
    // gone, the remaining one is still clipped.
    const bool clipped = clippedIso0SurfaceActor() || clippedIso1SurfaceActor();
    if (!mx_isIso0()) {
        mx_deleteClippedIso0SurfaceActor();
        if (MXGuideServices* g = MXGuideServices::shared(); g && g->isBoneSupportedDesignMode(view_)) {
            // The guide window closes.
            if (g->isDrillGuideWindowVisible(view_)) g->forcedCloseDrillGuideWindow(view_);
            add.mx_setMode(MXSRModeNone);
        }
    }
    if (!mx_isIso1()) mx_deleteClippedIso1SurfaceActor();
    bool visible = false;
    if (MXClipPlaneWindowController* window = clipPlaneWindowController()) {
        models::ClippingEditor(view_).surfacesChanged();
        visible = window->isVisible();
    }
    if (clipped) {
        platform::log("Clipped surfaces updating");
        // A completed final clip has used up the saved copy, so the present opacities are saved
        // for the coming one to load at its end. Without a plane the clip would stop before that
        // and the copy would linger.
        if (clippingPlaneActor()) saveOpacitiesOnce();
        // If both host surfaces are gone, this call raises the alert and cancels the clipping
        // instead of cutting.
        mx_clipIsoSurfaceForPreview(visible);
    }
    add.shouldUpdateDisplayWindowController();
}

}  // namespace mx
