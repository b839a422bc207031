/*
 * Cuts implant and model meshes with a transverse plane and returns the outlines as flat point
 * lists. Implants are cut on request: the plane comes from the view's plan state and the section's
 * curved path, and the joined contour is then turned into section coordinates. Models in slots 0
 * to 3 are cut through MXSectionGeometry, either directly or ahead of time into a cache for each
 * slot. A cache is filled by a build that reports back through a callback; a deletion asked for
 * during the build is only noted, and that callback carries it out.
 */
#include "plugin/view3d/SectionCuts.h"

#include <QPointer>

#include <cmath>
#include <string>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCutter.h>
#include <vtkIdList.h>
#include <vtkPlane.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkStripper.h>
#include <vtkTransform.h>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/core/MXConstants.h"
#include "plugin/view3d/ModelOpacity.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSRModelSlots.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/PlanActors.h"

namespace mx::view3d {

namespace {

// Without a hub this gives a default geometry, not an error, and callers pass it on as it is.
MXSectionGeometry currentGeometry() {
    MXPluginHub* h = hub();
    if (!h) return MXSectionGeometry{};
    const CPRCurvedPath* cut = sectionCurvedPath(h);
    return MXSectionGeometry::from(cut, h->curvedPath());
}

}  // namespace

SectionCuts::SectionCuts(SRView* view) : view_(view) {}

// ---- Contours ------------------------------------------------------------------------------------------

SectionCuts::OutlinePointSet SectionCuts::arrayOfPointsArrayFromContourPolydata(vtkPolyData* contour, const double center[3],
                                                                                 double angle, int minimumPoints, bool logShort) {
    OutlinePointSet result;
    // A contour of three points or fewer in total gives an empty result, without a log line even
    // when logShort is set.
    if (!contour || contour->GetNumberOfPoints() <= 3) return result;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // The shift must act before the turn, so that the turn goes about the centre. With centre (10,
    // 20) and angle 90, the point (13, 20, 7) moves to (3, 0, 7), then to (0, 3, 7), and is stored
    // as u = 3, v = 7.
    transform->PostMultiply();
    transform->Translate(-center[0], -center[1], 0.0);
    transform->RotateZ(angle);
    vtkCellArray* lines = contour->GetLines();
    if (!lines) return result;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    // The traversal position is kept inside the cell array, so it must be reset first, and one
    // contour must not be walked by two callers at a time.
    lines->InitTraversal();
    while (lines->GetNextCell(ids)) {
        const vtkIdType n = ids->GetNumberOfIds();
        if (n < minimumPoints) {
            if (logShort) platform::logError(QStringLiteral("PointsArray from Contour : not enough points"));
            continue;
        }
        // Integer division makes this a rough thinning, not a cap: 599 ids keep step 1 and give
        // 598 points, while 650 ids get step 2 and give 325.
        const vtkIdType step = n > 300 ? n / 300 : 1;
        QList<QPointF> points;
        // A closed line from the stripper repeats its first id at the end, so stopping before the
        // last one avoids a doubled point. An open line loses its end point.
        for (vtkIdType i = 0; i < n - 1; i += step) {
            double p[3], q[3];
            contour->GetPoint(ids->GetId(i), p);
            transform->TransformPoint(p, q);
            points.append(QPointF(q[1], q[2]));
        }
        result.append(points);
    }
    return result;
}

std::optional<SectionCuts::OutlinePointSet> SectionCuts::intersectionWithActor(vtkActor* actor) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
    // The checks run from mesh to points to polygons, each with its own log line, so the log tells
    // which part was missing.
    if (!mesh) {
        platform::logError(QStringLiteral("implantPolydata is NULL!"));
        return std::nullopt;
    }
    if (!mesh->GetPoints()) {
        platform::logError(QStringLiteral("implantPolydata->GetPoints() == NULL!"));
        return std::nullopt;
    }
    if (mesh->GetNumberOfPoints() == 0) {
        platform::logError(QStringLiteral("implantPolydata->GetNumberOfPoints() == 0!"));
        return std::nullopt;
    }
    if (!mesh->GetPolys()) {
        platform::logError(QStringLiteral("implantPolydata->GetPolys() == NULL!"));
        return std::nullopt;
    }
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    MXPluginHub* h = hub();
    const CPRCurvedPath* curve = sectionCurvedPath(h);
    // Without a curve the normal is zero. The plane function is then 0 everywhere, never reaches
    // the contour value of -0.1, and the method ends at the "no intersection" return.
    const N3Vector n = curve ? curve->bezierPath().tangentAtRelativePosition(double(s.currentTsp)) : N3Vector{0.0, 0.0, 0.0};
    auto plane = vtkSmartPointer<vtkPlane>::New();
    plane->SetOrigin(s.tspCenter.data());
    plane->SetNormal(n.x, n.y, n.z);
    auto cutter = vtkSmartPointer<vtkCutter>::New();
    cutter->SetCutFunction(plane);
    cutter->SetInputData(mesh);
    // One contour value over -0.1 .. 0.1: the toolkit takes the start of the range.
    cutter->GenerateValues(1, -0.1, 0.1);
    // The cutter yields loose segments, one for each triangle crossed. Unless they are joined into
    // lines, each would have two points and fall below the minimum of 4 passed at the end.
    auto stripper = vtkSmartPointer<vtkStripper>::New();
    stripper->SetInputConnection(cutter->GetOutputPort());
    stripper->Update();
    vtkPolyData* contour = stripper->GetOutput();
    if (!contour || !contour->GetLines() || contour->GetLines()->GetNumberOfCells() == 0) {
        platform::logError(QStringLiteral("_intersectionWithActor : no intersection!!"));
        return std::nullopt;
    }
    const double angle = view3d::PlanActors::angleBetweenTspPlaneAndYAxisAtTsp(h ? h->curvedPath() : nullptr, s.currentTsp);
    return arrayOfPointsArrayFromContourPolydata(contour, s.tspCenter.data(), angle, 4, true);
}

QMap<QString, SectionCuts::OutlinePointSet> SectionCuts::contoursForImplantsAtCurrentTsp() {
    QMap<QString, OutlinePointSet> result;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return result;
    const MXActorDictionary implants = s.actors->implantActorDic;
    // Two cases are left out here: nullopt, when the mesh could not be cut, and an empty set, when
    // every contour was too short.
    for (auto it = implants.cbegin(); it != implants.cend(); ++it)
        if (std::optional<OutlinePointSet> contours = intersectionWithActor(it.value()); contours && !contours->isEmpty())
            result.insert(it.key(), *contours);
    return result;
}

SectionCuts::OutlinePointSet SectionCuts::contoursArraysForImplantsAtCurrentTsp() {
    OutlinePointSet result;
    // Contours are joined in the map's key order, and the link to the implant is lost; use
    // contoursForImplantsAtCurrentTsp where it matters.
    for (const OutlinePointSet& contours : contoursForImplantsAtCurrentTsp()) result.append(contours);
    return result;
}

// ---- Models ------------------------------------------------------------------------------------------

std::optional<SectionCuts::OutlinePointSet> SectionCuts::outlinePointsAtTsp(float tsp, int slot) {
    // The slot is checked before it is used, and a hidden model returns before its mesh is
    // fetched.
    if (slot < 0 || slot > 3 || ModelOpacity(view_).getOpacityForImportedActorAtIndex(slot) == 0.0) return std::nullopt;
    vtkSmartPointer<vtkPolyData> mesh = view3d::Picking(view_).polyDataFromImportedActor(slot);
    if (!mesh) return std::nullopt;
    return currentGeometry().cut(mesh, tsp, 5);
}

// Only reads the cache and never starts a build, so it gives nullopt until
// loadOutlineForModelAtIndex has filled the slot.
std::optional<SectionCuts::OutlinePointSet> SectionCuts::cachedOutlinePointsAtTsp(float tsp, int slot) {
    if (slot < 0 || slot > 3 || ModelOpacity(view_).getOpacityForImportedActorAtIndex(slot) == 0.0) return std::nullopt;
    const std::shared_ptr<MXModelOutlineCache>& cache = MXSRViewPlanState::forView(view_).modelOutlineCaches[size_t(slot)];
    if (!cache || cache->isEmpty()) return std::nullopt;
    // The lookup goes by the hub's key for tsp, not by the float itself.
    return cache->entry(MXPluginHub::ftspKeyWithFtsp(tsp));
}

void SectionCuts::loadOutlineForModelAtIndex(int slot) {
    if (slot < 0 || slot > 3) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // Held by value, so the cache stays alive through this method even if the slot is given
    // another one meanwhile.
    std::shared_ptr<MXModelOutlineCache> cache = s.modelOutlineCaches[size_t(slot)];
    MXModelServices* m = models();
    // A slot that is building or already filled returns here, so repeated calls are harmless. To
    // rebuild after a model has changed, delete the outline first.
    if (!cache || cache->isBuilding() || !m || !m->importedActorAtIndex(view_, slot) || !cache->isEmpty()) return;
    MXPluginHub* h = hub();
    if (h) MXCprServices::shared()->displayTransverseViewUniqueOutlineForModelAtIndex(*h, slot);
    vtkSmartPointer<vtkPolyData> snapshot = view3d::Picking(view_).polyDataFromImportedActor(slot);
    if (!snapshot) return;
    // The callback can run after the view or the cache has gone. Neither reference keeps its
    // target alive, and if either is gone the callback does nothing.
    QPointer<SRView> view(view_);
    std::weak_ptr<MXModelOutlineCache> weak = cache;
    cache->startBuild(snapshot, currentGeometry(), [view, weak, slot](const std::string& error) {
        const std::shared_ptr<MXModelOutlineCache> built = weak.lock();
        if (!view || !built) return;
        // Read into a local because the request is cleared just below, while the error branch
        // still needs the answer.
        const bool deleted = built->deletionRequested();
        if (deleted) {
            built->clearDeletionRequest();
            // This clears the cache only if isBuilding() is already false when the callback runs;
            // otherwise the call would just file the request again.
            SectionCuts(view).deleteOutlineForModelAtIndex(slot);
        } else if (MXRunServices* run = MXRun::runningServices()) {
            run->configureMenuItems();
        }
        // Told on the main queue, so that the build's worker does not wait for the modal alert; a
        // deletion asked for meanwhile wanted no outline.
        if (!error.empty() && !deleted) {
            // Copied into a string the lambda owns, since the error reference need not outlive
            // this callback.
            const QString reason = QString::fromStdString(error);
            platform::Dispatch::mainAsync([reason] { Alerts::modelOutlinesNotComputed(reason); });
        }
    });
}

void SectionCuts::loadOutlineAfterDelayForModelAtIndex(int slot) {
    QPointer<SRView> view(view_);
    // The lambda captures the view and makes a new SectionCuts, because this object is usually a
    // temporary that is gone by the time the delay ends.
    platform::Dispatch::after(0.2, [view, slot] {
        if (view) SectionCuts(view).loadOutlineForModelAtIndex(slot);
    });
}

void SectionCuts::deleteOutlineForModelAtIndex(int slot) {
    if (slot < 0 || slot > 3) return;
    const std::shared_ptr<MXModelOutlineCache>& cache = MXSRViewPlanState::forView(view_).modelOutlineCaches[size_t(slot)];
    if (!cache) return;
    // A running build is not interrupted. The request is noted, and the build's callback calls
    // this method again when it ends.
    if (cache->isBuilding()) {
        cache->requestDeletion();
        return;
    }
    // Cleared before the transverse view and the menu items are refreshed, so that both see the
    // empty cache.
    cache->clear();
    if (MXPluginHub* h = hub()) {
        MXCprServices::shared()->displayTransverseViewOutlineForModelAtIndex(*h, slot);
        MXRunServices::of(*h).configureMenuItems();
    }
}

void SectionCuts::displayTransverseViewICPOutline() {
    // The model slot that matching moves, -1 for none.
    const int slot = view3d::ModelSlots::movedByMatching(view_);
    if (slot >= 0) loadOutlineForModelAtIndex(slot);
    // Runs even when no slot is moved by matching; only the cache build depends on the slot.
    if (MXPluginHub* h = hub()) MXCprServices::shared()->displayTransverseViewICPModelUniqueOutline(*h);
}

void SectionCuts::deleteTransverseViewICPOutline() {
    // The slot is looked up again here, so if matching now moves another model, that model's
    // outline is dropped and not the one built earlier.
    const int slot = view3d::ModelSlots::movedByMatching(view_);
    if (slot >= 0) deleteOutlineForModelAtIndex(slot);
}

}  // namespace mx::view3d
