// SRViewMXMatching: landmarks, landmark regions and the matching run.
#include "plugin/models/SRViewMXMatching.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include <vtkActor.h>
#include <vtkProperty.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkLandmarkTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkRenderer.h>
#include <vtkStaticCellLocator.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include "host/surface/SRView.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/logic/MXIterativeClosestPointTransform.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"  // the state owns the window (its destructor)
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsJawMovement.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/ModelsSelection.h"
#include "plugin/view3d/MXSRPickTargets.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/models/ModelsAlerts.h"
#include "plugin/models/MatchingEditor.h"
#include "plugin/models/ModelsModes.h"
#include "plugin/view3d/SectionCuts.h"
#include "plugin/view3d/Picking.h"

namespace mx {

namespace {

// The 3D view's picking hands the matching landmarks to the models.
const bool landmarkReceiverRegistered = (MXSRPickTargets::setLandmarkReceiver([](SRView* view, const double point[3], bool onSource,
                                                                                 vtkActor* marker) {
                                             // Registering is a side effect of initialising the
                                             // constant, whose own value is simply true. A call
                                             // without a view is dropped, because SRViewMXMatching
                                             // asserts a view and looks up its state through it.
                                             if (view) SRViewMXMatching(view).addLandmark(point, onSource, marker);
                                         }),
                                         true);
// The host tool's points in the matching mode are landmarks.
const bool hostPointReceiverRegistered = (MXSRPickTargets::setHostPointReceiver(MXSRModeICP, [](SRView* view, const double point[3]) {
                                              // This goes through pickLandmark, which decides
                                              // which mesh was hit, makes the marker and then
                                              // calls the landmark receiver registered above. A
                                              // host point therefore ends in addLandmark as well.
                                              if (view) SRViewMXMatching(view).pickLandmark(point);
                                          }),
                                          true);

QString L(const QString& english) { return MXLocalization::localizedString(english); }

// The result is a deep copy, so it stays valid after the local filter is gone and shares no arrays
// with `mesh`, which is left unchanged.
vtkSmartPointer<vtkPolyData> transformed(vtkPolyData* mesh, vtkLinearTransform* transform) {
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(transform);
    filter->Update();
    auto out = vtkSmartPointer<vtkPolyData>::New();
    out->DeepCopy(filter->GetOutput());
    return out;
}

// The first landmark (1-based) whose region of `mesh` holds no surface; 0 when each holds some.
int firstEmptyRegion(vtkPolyData* mesh, const MXLandmarkPositions& positions, double margin) {
    // Each box is cut and tested by itself, because in the joined mesh of
    // clipPolyDataFrom3DPointsForActor an empty region would go unnoticed among the filled ones.
    for (qsizetype i = 0; i < positions.size(); ++i) {
        vtkSmartPointer<vtkPolyData> piece = SRViewMXMatching::clipPolyDataAroundPoint(mesh, positions[i], margin);
        // Counting from 1 leaves 0 free for "none", so callers can use the result as a condition
        // and put it straight into the alert: an empty third box (i = 2) gives 3, shown as
        // "Landmark 3".
        if (piece->GetNumberOfPolys() == 0) return int(i) + 1;
    }
    return 0;
}

}  // namespace

// ---- State ----------------------------------------------------------------------------------------

MXMatchingViewState::MXMatchingViewState(SRView* view) : view_(view) { (void)landmarkReceiverRegistered; }

MXMatchingViewState::~MXMatchingViewState() = default;

// The view is not owned and the pointer is not watched. An object kept across anything that may
// delete the view needs its own guard, as runICPWithNewClipFeature has.
SRViewMXMatching::SRViewMXMatching(SRView* view) : view_(view) { Q_ASSERT(view); }

// Gives a reference, so callers need no null test. The counts, the placement getters and
// windowController go through existingState() instead, so that merely asking does not make a
// state.
MXMatchingViewState& SRViewMXMatching::state() const { return MXSRViewPlanState::forView(view_).feature<MXMatchingViewState>(); }

void SRViewMXMatching::translateImportedActorWithX(double x, double y, double z) {
    models::MatchingEditor(view_).setShift({x, y, z});
    // The values are absolute: slider positions 3 and then 5 leave the model at 5, not at 8.
    // Passing the mover as a member pointer lets shift and turn share the same choice of models.
    moveImportedActors({x, y, z}, &models::Meshes::placeAt);
}

void SRViewMXMatching::rotateImportedActorWithX(double x, double y, double z) {
    models::MatchingEditor(view_).setTurn({x, y, z});
    moveImportedActors({x, y, z}, &models::Meshes::turnTo);
}

// The matching model goes to `to`, and in matching pair 0 its locked followers with it. Without a
// matching model both sliders log the same line.
void SRViewMXMatching::moveImportedActors(const std::array<double, 3>& to, Move move) {
    vtkActor* actor = view3d::Queries(view_).importedActorForICP();
    if (!actor) {
        platform::logError(QStringLiteral(" translateXImportedActor: actor is nil"));
        return;
    }
    SRViewMXModels models(view_);
    models::Meshes meshes(view_);
    (meshes.*move)(models.indexOfImportedActor(actor), to[0], to[1], to[2]);
    // The followers get the same absolute values as the working model, not the difference from its
    // last pose.
    if (models.icpMode() == 0) {
        models::Locks locks(view_);
        if (locks.isWaxUpLocked()) (meshes.*move)(MXImportedActorWaxUp, to[0], to[1], to[2]);
        if (locks.isAntagonistLocked()) (meshes.*move)(MXImportedActorAntagonist, to[0], to[1], to[2]);
    }
    view_->setNeedsDisplay(true);
}

void SRViewMXMatching::restartPlacement() { models::MatchingEditor(view_).restartPlacement(); }

std::array<double, 3> SRViewMXMatching::placementShift() const {
    // Without a state the value-initialised array gives three zeros, the same as a placement that
    // has just been restarted.
    const MXMatchingViewState* s = existingState();
    return s ? s->placementShift : std::array<double, 3>{};
}

std::array<double, 3> SRViewMXMatching::placementTurn() const {
    const MXMatchingViewState* s = existingState();
    return s ? s->placementTurn : std::array<double, 3>{};
}

void SRViewMXMatching::pickLandmark(const double p[3]) {
    SRViewMXModels models(view_);
    const long icpMode = models.icpMode();
    // Pair 0's target is a mesh kept in the models' state and not a slot, so it is checked here,
    // before any mesh is chosen. The other pairs do not need it.
    if (icpMode == 0 && !models.state().icpIsoTarget) {
        platform::logError(QStringLiteral("icpTarget is nil"));
        return;
    }
    const int g = models::Modes::guideModelSlot(view_);
    // A model the user hid (hidden, or made fully transparent in the display panel) takes no
    // landmark: a click that reaches the surface under it is not a point of it.
    auto shownMesh = [this, &models](int slot) -> vtkSmartPointer<vtkPolyData> {
        vtkActor* actor = models.importedActorAtIndex(slot);
        // An actor without a property counts as shown, and so does a nearly transparent one:
        // opacity 0.01 still takes landmarks, 0.0 does not.
        const bool shown = actor && actor->GetVisibility() && (!actor->GetProperty() || actor->GetProperty()->GetOpacity() > 0.0);
        return shown ? view3d::Picking(view_).polyDataFromImportedActor(slot) : nullptr;
    };
    vtkSmartPointer<vtkPolyData> source, target;
    // Pair 0 takes landmarks only while the guide's slot is the working model. With another slot
    // there, control falls through to the last branch, which logs and drops the point.
    if (icpMode == 0 && g == MXImportedActorStudyModel) {
        source = shownMesh(MXImportedActorStudyModel);
        target = models.state().icpIsoTarget;
    } else if (icpMode == 1) {
        source = shownMesh(MXImportedActorWaxUp);
        target = shownMesh(MXImportedActorStudyModel);
    } else if (icpMode == 2) {
        source = shownMesh(MXImportedActorBite);
        target = shownMesh(g);
    } else if (icpMode == 3) {
        source = shownMesh(MXImportedActorAntagonist);
        target = shownMesh(MXImportedActorBite);
    } else {
        platform::logError(QStringLiteral("icpMode is undefined!"));
        return;
    }
    // The moved model is tested first: a point on both meshes is a source landmark.
    const bool onSource = view3d::Picking::mx_pointOnPolyData(p, source);
    // A point on neither mesh ends here, before a sphere is made, so a stray click leaves nothing
    // in the renderer. The target is tested only when the source was missed.
    if (!onSource && !view3d::Picking::mx_pointOnPolyData(p, target)) return;
    MXActorArray markers;
    view3d::Picking(view_).mx_add3DPoint(p[0], p[1], p[2], view_->point3DDefaultRadius(), 0.0f, 0.4f, 1.0f, 1.0, markers);
    // Without a sphere the point is not handed on, so no landmark is recorded that the user could
    // not see.
    if (markers.isEmpty()) return;
    // The receiver is the one registered at the top, so the call comes back through addLandmark.
    // The marker is already in the view by now; from here on the landmark lists are what lets it
    // be removed again.
    if (const MXSRPickTargets::LandmarkReceiver& receiver = MXSRPickTargets::landmarkReceiver())
        receiver(view_, p, onSource, markers.first());
}

// Null in two cases: the view has no plan state at all, or its plan state holds no matching
// feature yet. Neither lookup's result may be used untested.
MXMatchingViewState* SRViewMXMatching::existingState() const {
    MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view_);
    return planState ? planState->existingFeature<MXMatchingViewState>() : nullptr;
}

// A borrowed pointer: the state keeps ownership, so the caller must not delete the window or keep
// the pointer longer than the state lives.
MXSRICPWindowController* SRViewMXMatching::windowController() const {
    MXMatchingViewState* s = existingState();
    return s ? s->icpWindowController.get() : nullptr;
}

// ---- The pair's models ---------------------------------------------------------------------------

int SRViewMXMatching::sourceSlot() const {
    switch (SRViewMXModels(view_).icpMode()) {
    case 0: return SRViewMXModels(view_).indexOfImportedActorForDrillGuide();
    case 1: return MXImportedActorWaxUp;
    case 2: return MXImportedActorBite;
    case 3: return MXImportedActorAntagonist;
    default: return -1;
    }
}

// Pair 0 gives -1 because the CT surface occupies no model slot. The run handles pair 0 before it
// asks for this slot, so there a -1 means an unknown pair.
int SRViewMXMatching::targetSlot() const {
    switch (SRViewMXModels(view_).icpMode()) {
    case 1: return MXImportedActorStudyModel;
    case 2: return SRViewMXModels(view_).indexOfImportedActorForDrillGuide();
    case 3: return MXImportedActorBite;
    default: return -1;
    }
}

vtkActor* SRViewMXMatching::importedActorForICP() const {
    const int slot = sourceSlot();
    return slot >= 0 ? SRViewMXModels(view_).importedActorAtIndex(slot) : nullptr;
}

// Differs from sourceSlot() in pair 1, where it gives the working model, the target, and not the
// wax-up that moves. Do not use it to find the slot of importedActorForICP().
int SRViewMXMatching::indexOfImportedActorForICP() const {
    switch (SRViewMXModels(view_).icpMode()) {
    case 0: return SRViewMXModels(view_).indexOfImportedActorForDrillGuide();
    case 1: return MXImportedActorStudyModel;
    case 2: return MXImportedActorBite;
    case 3: return MXImportedActorAntagonist;
    default: return -1;
    }
}

// ---- Landmarks -----------------------------------------------------------------------------------

void SRViewMXMatching::addLandmark(const double point[3], bool onSource, vtkActor* marker) {
    models::MatchingEditor(view_).addLandmark(point, onSource, marker);
}

int SRViewMXMatching::sourceLandmarkCount() const {
    // Counts the positions, which are what the run cuts its regions from, not the marker spheres.
    const MXMatchingViewState* s = existingState();
    return s ? int(s->icpSource3DPointPositionsArray.size()) : 0;
}

int SRViewMXMatching::targetLandmarkCount() const {
    const MXMatchingViewState* s = existingState();
    return s ? int(s->icpTarget3DPointPositionsArray.size()) : 0;
}

void SRViewMXMatching::removeICPPointFromArray(MXLandmarkMarkers& markers, int index) {
    // An index out of range and an entry holding a null actor are treated alike: logged, with the
    // list left as it was.
    vtkActor* actor = index >= 0 && index < markers.size() ? markers[index].Get() : nullptr;
    if (!actor) {
        platform::logError(QStringLiteral("_removeICPPointAtIndex : actor is nil"));
        return;
    }
    if (vtkRenderer* renderer = view_->aRenderer()) renderer->RemoveActor(actor);
    // Later entries move down by one, so an index taken earlier is stale after this call. Only the
    // marker list changes; the matching position stays until the caller clears it.
    markers.removeAt(index);
}

void SRViewMXMatching::removeAllICP3DPoints() {
    MXMatchingViewState& s = state();
    for (MXLandmarkMarkers* markers : {&s.icpSource3DPointsArray, &s.icpTarget3DPointsArray}) {
        while (!markers->isEmpty()) {
            const qsizetype before = markers->size();
            // Index 0 every time, since each removal brings the next marker to the front.
            // Comparing the size before and after shows whether the call removed anything; without
            // that test a null entry would keep the loop running forever.
            removeICPPointFromArray(*markers, 0);
            // An entry without actor stays where it is: it is dropped here so that the lists end
            // empty all the same.
            if (markers->size() == before) markers->removeAt(0);
        }
    }
    // Comes after the loop because the marker lists are what the spheres are found by: emptied
    // first, they would leave spheres in the renderer.
    models::MatchingEditor(view_).clearLandmarks();
    view_->setNeedsDisplay(true);
}

// Until a new surface is set, pair 0 takes no landmarks and its run stops with a log line.
void SRViewMXMatching::deleteICPTarget() { SRViewMXModels(view_).state().icpIsoTarget = nullptr; }

// ---- Regions -------------------------------------------------------------------------------------

vtkSmartPointer<vtkPolyData> SRViewMXMatching::clipPolyDataAroundPoint(vtkPolyData* polyData, const std::array<double, 3>& p,
                                                                       double margin) {
    // An empty mesh in place of null lets callers such as firstEmptyRegion count polygons without
    // a null test.
    if (!polyData) return vtkSmartPointer<vtkPolyData>::New();
    // The landmark's box, widened by the margin on every side.
    const double box[6] = {p[0] - MXICPLandmarkHalfSize[0], p[0] + MXICPLandmarkHalfSize[0], p[1] - MXICPLandmarkHalfSize[1],
                           p[1] + MXICPLandmarkHalfSize[1], p[2] - MXICPLandmarkHalfSize[2], p[2] + MXICPLandmarkHalfSize[2]};
    // A landmark at (20, 30, 40) gives the box 15 to 25, 25 to 35 and 36 to 44. With the target's
    // margin of 2 it becomes 13 to 27, 23 to 37 and 34 to 46.
    return MXMeshUtilities::polyDataCropPolyDataWithExtension(polyData, box, margin);
}

vtkSmartPointer<vtkPolyData> SRViewMXMatching::clipPolyDataFrom3DPointsForActor(vtkPolyData* polyData, const MXLandmarkPositions& positions,
                                                                                 double margin) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (!polyData) return result;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        vtkSmartPointer<vtkPolyData> piece = clipPolyDataAroundPoint(polyData, positions[i], margin);
        // The first piece is copied with its points as they are; each later one goes through
        // appendPolyData, which gives every triangle three points of its own.
        if (i == 0)
            result->DeepCopy(piece);
        else
            appendPolyData(piece, result);
    }
    return result;
}

void SRViewMXMatching::appendPolyData(vtkPolyData* a, vtkPolyData* b) {
    if (!a || !b) return;
    vtkPoints* points = b->GetPoints();
    // A newly made mesh has no points object, so one is attached before anything is inserted.
    if (!points) {
        auto made = vtkSmartPointer<vtkPoints>::New();
        b->SetPoints(made);
        points = made;
    }
    vtkCellArray* polys = b->GetPolys();
    // When A and B share one cell array, inserting into it would change A and lengthen the very
    // list being walked below. B gets its own copy first.
    if (!polys || polys == a->GetPolys()) {
        auto made = vtkSmartPointer<vtkCellArray>::New();
        if (polys) made->DeepCopy(polys);
        b->SetPolys(made);
        polys = made;
    }
    // The id of the first point to be added, read before any insertion. If B holds 6 points, the
    // first new triangle uses 6, 7, 8 and the next 9, 10, 11.
    vtkIdType n = points->GetNumberOfPoints();
    vtkCellArray* source = a->GetPolys();
    if (!source) return;
    // NewIterator returns an object the caller must release; TakeSmartPointer takes over that
    // reference without adding another, which would leak the iterator.
    auto iterator = vtk::TakeSmartPointer(source->NewIterator());
    for (iterator->GoToFirstCell(); !iterator->IsDoneWithTraversal(); iterator->GoToNextCell()) {
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        iterator->GetCurrentCell(count, ids);
        // Skipped before any point is inserted, so `n` still equals B's point count for the next
        // triangle.
        if (count < 3) continue;
        // A polygon 10, 11, 12, 13 arrives as the triangle 10, 11, 12 and its fourth corner is
        // lost, so meshes with larger polygons should be triangulated beforehand.
        for (int k = 0; k < 3; ++k) points->InsertNextPoint(a->GetPoint(ids[k]));
        const vtkIdType triangle[3] = {n, n + 1, n + 2};
        polys->InsertNextCell(3, triangle);
        n += 3;
    }
    // Inserting points and cells does not raise their modification times. Without these calls,
    // filters and cached bounds could go on using the old content.
    points->Modified();
    polys->Modified();
    b->Modified();
}

vtkSmartPointer<vtkLinearTransform> SRViewMXMatching::fitRegions(vtkPolyData* source, vtkPolyData* target) {
    if (!source || !target || source->GetNumberOfPoints() == 0 || target->GetNumberOfPoints() == 0) return nullptr;
    auto icp = vtkSmartPointer<MXIterativeClosestPointTransform>::New();
    icp->SetSource(source);
    icp->SetTarget(target);
    // Rotation and translation only: the fit may not scale, because the model's size is a measured
    // quantity.
    icp->GetLandmarkTransform()->SetModeToRigidBody();
    icp->SetMaximumNumberOfIterations(MXICPIterations);
    icp->SetMeanDistanceModeToAbsoluteValue();
    icp->SetMaximumNumberOfLandmarks(MXICPMaximumLandmarks);
    // The first step lays the centroids of the two meshes over each other, so the result depends
    // on which parts are passed in. Regions around corresponding landmarks start near their goal;
    // meshes of very different extent may start well off it.
    icp->StartByMatchingCentroidsOn();
    icp->Modified();
    icp->Update();
    // The matrix is copied into a plain transform, so the result no longer depends on the
    // iterative object, its meshes or a later update.
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(icp->GetMatrix());
    return transform;
}

double SRViewMXMatching::meanDistance(vtkPolyData* source, vtkPolyData* target, vtkLinearTransform* transform) {
    // 0 therefore stands for "nothing measured" as well as for perfect contact. A caller that
    // compares distances has to rule out empty meshes first, as the run does before fitting.
    if (!source || !target || source->GetNumberOfPoints() == 0 || target->GetNumberOfCells() == 0) return 0.0;
    auto locator = vtkSmartPointer<vtkStaticCellLocator>::New();
    locator->SetDataSet(target);
    locator->BuildLocator();
    const vtkIdType count = source->GetNumberOfPoints();
    // The integer division sets the sample: 1500 points give 0, raised to 1, so all are used;
    // 10000 give 5, so 2000 are used. Just below 4000 the step is still 1, so the sample can reach
    // nearly twice 2000.
    const vtkIdType step = std::max<vtkIdType>(1, count / 2000);
    double sum = 0.0;
    vtkIdType measured = 0;
    for (vtkIdType i = 0; i < count; i += step) {
        double p[3], closest[3], distance2 = 0.0;
        source->GetPoint(i, p);
        // Moves the local copy of the point; the source mesh keeps its coordinates, so the same
        // mesh can be measured with and without the fit.
        if (transform) transform->TransformPoint(p, p);
        vtkIdType cell = -1;
        int sub = 0;
        locator->FindClosestPoint(p, closest, cell, sub, distance2);
        // The id stays -1 when no closest cell was found. Such a point is left out of the divisor
        // too, so it does not pull the mean down.
        if (cell < 0) continue;
        // The locator gives squared distances. The root is taken for each point, so distances 1
        // and 3 average to 2, where the root of the mean square would give about 2.24.
        sum += std::sqrt(distance2);
        ++measured;
    }
    return measured ? sum / double(measured) : 0.0;
}

// ---- The run -------------------------------------------------------------------------------------

void SRViewMXMatching::runICPWithNewClipFeature(bool clip) {
    SRViewMXModels models(view_);
    const long icpMode = models.icpMode();
    // 1. Missing models: an alert and no change.
    if (!models.hasStudyModelActor() && !models.hasWaxUpModelActor()) {
        // Applies to every pair, including those that move the bite or the antagonist. In pairs 2
        // and 3 a missing source or target is found later by _runICPWithNewClipFeature, which logs
        // it and returns an empty text, so the clean-up still follows.
        models::Alerts::noImportedObject();
        return;
    }
    if (icpMode == 1 && !models.hasStudyModelActor()) {
        models::Alerts::noImportedObject(MXImportedActorStudyModel);
        return;
    }
    if (icpMode == 1 && !models.hasWaxUpModelActor()) {
        models::Alerts::noImportedObject(MXImportedActorWaxUp);
        return;
    }
    // The CT surface is matched by the working model only (as the mode switch requires).
    if (icpMode == 0 && !models.hasStudyModelActor()) {
        models::Alerts::noImportedObject(MXImportedActorStudyModel);
        return;
    }
    // 2, 3.
    platform::log(QStringLiteral("Start ICP"));
    WaitRendering wait(L(QStringLiteral("Matching 3D Objects...")));
    wait.showWindow(view_->window());
    // Events handled while the wait window or the alert is up may delete the view, and `view_`
    // would then dangle. The guarded pointer turns null in that case, so it is tested after both
    // before `view_` is used again.
    const QPointer<SRView> view(view_);
    const QString refusal = _runICPWithNewClipFeature(clip);
    if (!view) return;
    // 13. The model's pose is its new start: the sliders' placement begins again from 0.
    restartPlacement();
    // Closed before the alert opens, so that the wait window does not stand beside a dialog that
    // waits for the user.
    wait.close();
    if (!refusal.isEmpty()) {
        platform::AlertSpec spec;
        spec.messageText = L(QStringLiteral("Matching Not Possible"));
        spec.informativeText = refusal;
        platform::Alert::runModal(spec);
        if (!view) return;
    }
    removeAllICP3DPoints();
    view_->setNeedsDisplay(true);
    platform::log(QStringLiteral("End ICP"));
}

QString SRViewMXMatching::_runICPWithNewClipFeature(bool clip) {
    SRViewMXModels models(view_);
    MXMatchingViewState& s = state();
    const long icpMode = models.icpMode();
    // 4, 5.
    const int source = sourceSlot();
    // The regions are cut from this mesh at the picked positions, and the fit is measured between
    // it and the target, so landmarks, source and target must all share one coordinate system.
    vtkSmartPointer<vtkPolyData> sourceMesh = source >= 0 ? models.worldMeshAtIndex(source) : nullptr;
    if (!sourceMesh) {
        platform::logError(QStringLiteral("* ICP source is nil"));
        // An empty text means no alert: the caller carries on with the clean-up just as after a
        // successful match.
        return {};
    }
    // 6.
    const bool clipSource = clip && !s.icpSource3DPointPositionsArray.isEmpty();
    // Each side decides for itself. With landmarks on the target only, the whole source mesh is
    // fitted to the target's regions, and the other way round.
    if (clipSource) {
        if (const int empty = firstEmptyRegion(sourceMesh, s.icpSource3DPointPositionsArray, 0.0))
            return L(QStringLiteral("Landmark %1 of the moved model holds no surface. Please place the landmarks on the model again.")).arg(empty);
    }
    vtkSmartPointer<vtkPolyData> icpSource =
        clipSource ? clipPolyDataFrom3DPointsForActor(sourceMesh, s.icpSource3DPointPositionsArray) : sourceMesh;
    // 7. The target mesh.
    vtkSmartPointer<vtkPolyData> targetMesh;
    vtkPolyData* isoTarget = models.state().icpIsoTarget;
    if (icpMode == 0) {
        if (!isoTarget) {
            platform::logError(QStringLiteral("icpTarget is nil"));
            return {};
        }
        targetMesh = vtkSmartPointer<vtkPolyData>::New();
        // This does not depend on `clip`: without clipping, the connected part is what the model
        // is fitted to. With clipping, the regions are cut from the full iso-surface further down,
        // and this mesh serves only for the logged point count.
        if (!s.icpTarget3DPointPositionsArray.isEmpty()) {
            // The part of the CT surface connected to the surface point nearest the first landmark.
            const std::array<double, 3>& first = s.icpTarget3DPointPositionsArray.first();
            auto connectivity = vtkSmartPointer<vtkPolyDataConnectivityFilter>::New();
            connectivity->SetInputData(isoTarget);
            connectivity->SetExtractionModeToClosestPointRegion();
            connectivity->SetClosestPoint(first[0], first[1], first[2]);
            connectivity->Update();
            targetMesh->DeepCopy(connectivity->GetOutput());
        } else {
            targetMesh->DeepCopy(isoTarget);
        }
    } else {
        const int target = targetSlot();
        vtkSmartPointer<vtkPolyData> world = target >= 0 ? models.worldMeshAtIndex(target) : nullptr;
        if (!world) {
            // The target model went while the window was open.
            platform::logError(QStringLiteral("ICP target is nil"));
            return {};
        }
        targetMesh = vtkSmartPointer<vtkPolyData>::New();
        targetMesh->DeepCopy(world);
    }
    // 8.
    vtkSmartPointer<vtkPolyData> icpTarget = targetMesh;
    if (clip && !s.icpTarget3DPointPositionsArray.isEmpty()) {
        vtkSmartPointer<vtkPolyData> clipInput = targetMesh;
        if (icpMode == 0) {
            // Polygons with more than three corners are split here; passed on as they are, they
            // could lose area in appendPolyData, which keeps the first three corners.
            auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
            triangles->SetInputData(isoTarget);
            triangles->Update();
            // The smart pointer holds the output beyond this block, where the filter itself is
            // released.
            clipInput = triangles->GetOutput();
        }
        // The margin must be the one used for the clipping below; otherwise the regions tested
        // would not be those that are fitted.
        if (const int empty = firstEmptyRegion(clipInput, s.icpTarget3DPointPositionsArray, MXICPTargetRegionMargin))
            return L(QStringLiteral("Landmark %1 of the target holds no surface. Please place the landmarks on the target again.")).arg(empty);
        icpTarget = clipPolyDataFrom3DPointsForActor(clipInput, s.icpTarget3DPointPositionsArray, MXICPTargetRegionMargin);
        platform::log(QStringLiteral("target numberOfPoints:%1").arg(qlonglong(targetMesh->GetNumberOfPoints())));
        platform::log(QStringLiteral("clipTarget numberOfPoints:%1").arg(qlonglong(icpTarget->GetNumberOfPoints())));
    }
    // A whole mesh without surface (no landmarks) cannot be fitted either.
    if (icpSource->GetNumberOfPolys() == 0 || icpTarget->GetNumberOfPoints() == 0)
        return L(QStringLiteral("The surfaces to match are empty."));
    // 9, 10.
    vtkSmartPointer<vtkLinearTransform> fit = fitRegions(icpSource, icpTarget);
    // Null comes only from a mesh without points, which the test above has turned away already.
    // The check keeps a null transform from reaching the distance and the move.
    if (!fit) return L(QStringLiteral("The surfaces to match are empty."));
    // A fit that leaves the regions farther apart than they are (unrelated surfaces, landmarks on
    // parts that do not correspond) would move the model away and lock it there: it stays.
    const double before = meanDistance(icpSource, icpTarget);
    // Measured over the same source points as `before`, so the two means can be compared directly.
    // With 0.40 before, a fit of 0.45 is applied and one of 0.55 refused, the limit being 0.50.
    const double after = meanDistance(icpSource, icpTarget, fit);
    platform::log(QStringLiteral("ICP mean distance before:%1 after:%2").arg(before, 0, 'f', 4).arg(after, 0, 'f', 4));
    if (after > before + MXICPWorseFitTolerance)
        return L(QStringLiteral("The match would place the model farther from its target than it is now (mean distance %1 mm instead of %2 mm). "
                                "The model stays where it is. Please place the landmarks on corresponding parts of both surfaces."))
            .arg(after, 0, 'f', 2)
            .arg(before, 0, 'f', 2);
    // The fit comes from the regions but is applied to the whole source mesh. Every return above
    // this point leaves the models as they were; from here on they change.
    vtkSmartPointer<vtkPolyData> moved = transformed(sourceMesh, fit);
    // 11.
    QList<int> matched;
    // An unknown pair does not get this far: its source slot is -1, so the run has already stopped
    // for lack of a source mesh.
    switch (icpMode) {
    case 0: {
        // The antagonist's mesh is its rest (its pose is the articulator's jaw movement): it follows
        // from there as the sliders place the followers (the working model's position and
        // orientation about its own origin), then by the fit. Read before the working model's pose
        // goes.
        vtkActor* antagonist = models.importedActorAtIndex(MXImportedActorAntagonist);
        vtkPolyData* antagonistAtRest = antagonist ? models.state().slotRecords[size_t(MXImportedActorAntagonist)].mesh.Get() : nullptr;
        vtkSmartPointer<vtkTransform> antagonistMove;
        if (antagonistAtRest && models::Locks(view_).isAntagonistLocked()) {
            vtkActor* study = models.importedActorAtIndex(MXImportedActorStudyModel);
            // A scratch actor, not added to any renderer. It lets VTK compose the matrix exactly
            // as for a displayed actor: origin and scale from the antagonist, position and
            // orientation from the working model.
            vtkNew<vtkActor> slid;
            slid->SetOrigin(antagonist->GetOrigin());
            slid->SetScale(antagonist->GetScale());
            slid->SetPosition(study->GetPosition());
            slid->SetOrientation(study->GetOrientation());
            antagonistMove = vtkSmartPointer<vtkTransform>::New();
            // Has to be set before Concatenate, so that the fit is applied after the slid pose and
            // not before it.
            antagonistMove->PostMultiply();
            antagonistMove->SetMatrix(slid->GetMatrix());
            // With a slid shift of 5 along x and a fit turning 90 degrees about z, the point (0,
            // 0, 0) goes to (5, 0, 0) and then to (0, 5, 0). In the opposite order it would end at
            // (5, 0, 0).
            antagonistMove->Concatenate(fit);
        }
        models::Meshes(view_).setPolyData(moved, MXImportedActorStudyModel);
        models::Selection(view_).unselectImportedActorAtIndex(MXImportedActorStudyModel);
        matched.append(MXImportedActorStudyModel);
        if (models.hasWaxUpModelActor() && models::Locks(view_).isWaxUpLocked()) {
            // The wax-up's own mesh takes the same fit as the working model, so the two keep their
            // position relative to each other. It is not fitted separately.
            models::Meshes(view_).setPolyData(transformed(models.worldMeshAtIndex(MXImportedActorWaxUp), fit), MXImportedActorWaxUp);
            models::Selection(view_).unselectImportedActorAtIndex(MXImportedActorWaxUp);
            matched.append(MXImportedActorWaxUp);
        }
        if (antagonistMove) {
            // Starts from the mesh at rest and not from the displayed pose, so the jaw movement is
            // not baked into the stored mesh and then applied a second time.
            models::Meshes(view_).setPolyData(transformed(antagonistAtRest, antagonistMove), MXImportedActorAntagonist);
            matched.append(MXImportedActorAntagonist);
            // The view shows it with the jaw where the articulator has it.
            models::JawMovement(view_).applyJawMovements();
        }
        models::Locks(view_).lockStudyModel(true);
        break;
    }
    case 1:
        models::Meshes(view_).setPolyData(moved, MXImportedActorWaxUp);
        models::Selection(view_).unselectImportedActorAtIndex(MXImportedActorWaxUp);
        models::Locks(view_).lockWaxUp(true);
        matched.append(MXImportedActorWaxUp);
        break;
    case 2:
        // The bite is the one source that is neither locked nor unselected after its match.
        models::Meshes(view_).setPolyData(moved, MXImportedActorBite);
        matched.append(MXImportedActorBite);
        break;
    case 3:
        // Matched onto the occlusion, the antagonist is where it rests with the jaw closed; the
        // view shows it moved by the articulator's jaw movement from there.
        models::Meshes(view_).setPolyData(moved, MXImportedActorAntagonist);
        models::Locks(view_).lockAntagonist(true);
        matched.append(MXImportedActorAntagonist);
        models::JawMovement(view_).applyJawMovements();
        break;
    default: break;
    }
    // The matched models are stored at once, together.
    models::Files(view_).storeMovedModels(matched);
    // 12.
    view3d::SectionCuts(view_).deleteOutlineForModelAtIndex(source);
    return {};
}

}  // namespace mx
