/*
 * Keeps a view's articulator, draws it as actors, sets it from three picked points and moves the
 * antagonist with it. Picked points collect in the point tool until there are three, then go
 * through ArticulatorEditor into the model, from which displayArticulatorActors draws. Jaw
 * movements take another path: applyJawMovements asks the model services, and
 * applyJawMovementsToActor turns the articulator's values into an actor pose. The model lives in
 * MXAnalysisViewState; the window, point tool, actors and kept movements live in
 * MXArticulatorViewState.
 */
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/SRViewMXArticulator.h"

#include <QPointer>

#include <memory>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/analysis/logic/ArticulatorEditor.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/MXArticulatorViewState.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }
MXArticulatorViewState& articulatorStateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXArticulatorViewState>(); }

// The run's articulator: the one the last 3D view to load its articulator made (null once that view
// went).
MXArticulator* gRunArticulator = nullptr;

constexpr double kCyan[3] = {0.0, 1.0, 1.0};
constexpr double kYellow[3] = {1.0, 1.0, 0.0};

}  // namespace

SRViewMXArticulator::SRViewMXArticulator(SRView* view) : view_(view) { Q_ASSERT(view); }

MXArticulator* SRViewMXArticulator::getArticulator() const { return stateOf(view_).articulator.get(); }

MXArticulator* SRViewMXArticulator::runArticulator() { return gRunArticulator; }

// Comparing pointers protects a newer view: if view A loaded first and view B second, the end of
// A's articulator leaves B's as the run's, while the end of B's sets it to null.
void SRViewMXArticulator::viewArticulatorWillEnd(const MXArticulator* articulator) {
    if (gRunArticulator == articulator) gRunArticulator = nullptr;
}

MX3DPointTool* SRViewMXArticulator::occlusalPointTool() const { return articulatorStateOf(view_).pointTool.get(); }

const MXActorArray& SRViewMXArticulator::articulatorActors() const { return articulatorStateOf(view_).actors; }

MXArticulatorWindowController* SRViewMXArticulator::articulatorWindowController() const { return articulatorStateOf(view_).window.get(); }

bool SRViewMXArticulator::isAddingOcclusalPoints() const { return articulatorStateOf(view_).isAddingOcclusalPoint; }

void SRViewMXArticulator::loadMXArticulator() {
    MXAnalysisViewState& s = stateOf(view_);
    // A repeated load keeps the same object and its values, so pointers already handed out stay
    // valid; it still becomes the run's articulator again.
    if (!s.articulator) s.articulator = std::make_unique<MXArticulator>();
    gRunArticulator = s.articulator.get();
    s.isRunArticulator = true;
    MXArticulatorViewState& a = articulatorStateOf(view_);
    a.actors.clear();
    a.isAddingOcclusalPoint = false;
}

void SRViewMXArticulator::startMXArticulator() {
    if (!getArticulator()) loadMXArticulator();
    MXArticulatorViewState& a = articulatorStateOf(view_);
    a.pointTool->start();
    // The jaw is set before the window is first made, so a new window starts from an articulator
    // that already has it. Without model services the jaw stays as it was.
    if (MXModelServices* models = MXModelServices::shared())
        analysis::ArticulatorEditor(*getArticulator(), view_).setMaxillary(models->getIsMaxillary(view_));
    if (!a.window) a.window = std::make_unique<MXArticulatorWindowController>(view_, getArticulator());
    a.window->showWindow();
    displayArticulatorActors();
}

void SRViewMXArticulator::endMXArticulator() {
    articulatorStateOf(view_).pointTool->end();
    deleteArticulatorActors();
}

void SRViewMXArticulator::closeArticulatorWindow() {
    // These lookups may give null, so closing a view that has no plan state, no articulator state
    // or no window ends quietly at the check below.
    MXSRViewPlanState* plan = MXSRViewPlanState::existingForView(view_);
    MXArticulatorViewState* a = plan ? plan->existingFeature<MXArticulatorViewState>() : nullptr;
    if (!a || !a->window) return;
    a->window->close();
    a->window->detach();
}

void SRViewMXArticulator::addOcclusalPoint(const double point[3]) {
    MXArticulatorViewState& a = articulatorStateOf(view_);
    a.pointTool->add3DPoint(point);
    // The count is read back from the tool instead of being kept here, so a point the tool does
    // not take is not counted. With one or two points in the list, picking simply goes on.
    const QVariantList points = a.pointTool->point3DPositionArray();
    if (points.size() < 3) return;
    // Picking must end before the drawing below, because displayArticulatorActors returns at once
    // while isAddingOcclusalPoint is set.
    endAddingPoints();
    // The first three points in the order picked; later ones (brought back by an undo) are unused.
    const platform::Point3D p1 = points.at(0).value<platform::Point3D>();
    const platform::Point3D p2 = points.at(1).value<platform::Point3D>();
    const platform::Point3D p3 = points.at(2).value<platform::Point3D>();
    // Refused points are logged and then cleared just like accepted ones, so the next pick starts
    // from an empty list. The actors are drawn in both cases, since startAddingPoints removed
    // them.
    if (!analysis::ArticulatorEditor(*getArticulator(), view_).setOcclusalPoints(p1, p2, p3))
        platform::log(QStringLiteral("articulator : occlusal points refused (on one line, or farther apart than one jaw)"));
    a.pointTool->deleteAllPoints();
    displayArticulatorActors();
}

void SRViewMXArticulator::deleteAllOcclusalPoints() {
    MXArticulatorViewState& a = articulatorStateOf(view_);
    a.pointTool->deleteAllPoints();
    // A new articulator at its start values, in place: the principal class and the window keep
    // their reference.
    MXAnalysisViewState& s = stateOf(view_);
    if (!s.articulator) loadMXArticulator();
    analysis::ArticulatorEditor(*s.articulator, view_).reset();
    displayArticulatorActors();
    // The antagonist goes back to rest with the articulator, as the window now shows it.
    applyJawMovements();
    view_->setNeedsDisplay(true);
}

void SRViewMXArticulator::startAddingPoints() {
    MXArticulatorViewState& a = articulatorStateOf(view_);
    a.isAddingOcclusalPoint = true;
    if (SRController* controller = view_->controller()) {
        SRControllerMXAdd add(controller);
        // The current tool must be read before the next line selects the occlusal-point tool, or
        // endAddingPoints would bring back the picking tool itself. Without a controller the flag
        // is still set, but no tool changes.
        a.previousToolMode = add.mx_getMXCurrentTool();
        add.mx_selectToolsMatrixCellWithTag(int(MXSRToolOcclusalPoint));
    }
    deleteArticulatorActors();
}

void SRViewMXArticulator::endAddingPoints() {
    MXArticulatorViewState& a = articulatorStateOf(view_);
    a.isAddingOcclusalPoint = false;
    if (SRController* controller = view_->controller())
        SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(a.previousToolMode));
}

void SRViewMXArticulator::deleteArticulatorActors() {
    MXArticulatorViewState& a = articulatorStateOf(view_);
    SRViewMXPolydata polydata(view_);
    for (const MXActorPtr& actor : a.actors) polydata.mx_deleteActor(actor);
    a.actors.clear();
    view_->setNeedsDisplay(true);
}

void SRViewMXArticulator::displayArticulatorActors() {
    MXArticulatorViewState& a = articulatorStateOf(view_);
    if (a.isAddingOcclusalPoint) return;
    // The old actors go first, so repeated calls do not pile up copies in the scene or in the
    // list.
    deleteArticulatorActors();
    const MXArticulator* m = getArticulator();
    if (!m) return;
    SRViewMXPolydata polydata(view_);
    double B[3], L[3], R[3], O1[3], O2[3], DL[3], DR[3], DB[3], C[3];
    m->bonwillPoint().toArray(B);
    m->leftCondylarPoint().toArray(L);
    m->rightCondylarPoint().toArray(R);
    m->occlusalPoint1().toArray(O1);
    m->occlusalPoint2().toArray(O2);
    m->dynLeft().toArray(DL);
    m->dynRight().toArray(DR);
    m->dynBonwillPoint().toArray(DB);
    m->rotationPoint().toArray(C);
    // Storing the actor in the state's list is what lets deleteArticulatorActors find it later. A
    // null actor is not stored and comes back as null, which wireTriangle checks before it sets
    // the wireframe style.
    auto keep = [&a](vtkSmartPointer<vtkActor> actor) {
        if (actor) a.actors.append(actor);
        return actor.Get();
    };
    auto sphere = [&](const double* p, double radius, const double* colour) {
        keep(polydata.point3DActorAtPosition(p, radius, colour[0], colour[1], colour[2], 1.0));
    };
    // Cyan marks the articulator's own points and yellow the points moved by the jaw.
    sphere(B, 1.0, kCyan);
    sphere(L, 1.5, kCyan);
    sphere(R, 1.5, kCyan);
    sphere(O1, 1.0, kCyan);
    sphere(O2, 1.0, kCyan);
    sphere(DL, 1.0, kYellow);
    sphere(DR, 1.0, kYellow);
    sphere(DB, 1.0, kYellow);
    auto wireTriangle = [&](const double* p1, const double* p2, const double* p3, const double* colour) {
        if (vtkActor* actor = keep(polydata.triangleActorFromPoint1(p1, p2, p3, colour[0], colour[1], colour[2], 1.0)))
            actor->GetProperty()->SetRepresentationToWireframe();
    };
    wireTriangle(L, R, B, kCyan);
    wireTriangle(DL, DR, DB, kYellow);
    // The upright rectangle with the rotation centre and the Bonwill point on one diagonal.
    const double BC[3] = {B[0], B[1], C[2]};
    const double CB[3] = {C[0], C[1], B[2]};
    keep(polydata.polygonActorFromPoint1(C, BC, B, CB, kCyan[0], kCyan[1], kCyan[2], 0.5));
    platform::Point3D p1, p2, p3, p4;
    m->getOcclusalP1(p1, p2, p3, p4);
    double P1[3], P2[3], P3[3], P4[3];
    p1.toArray(P1);
    p2.toArray(P2);
    p3.toArray(P3);
    p4.toArray(P4);
    keep(polydata.polygonActorFromPoint1(P1, P2, P3, P4, kCyan[0], kCyan[1], kCyan[2], 0.5));
    view_->setNeedsDisplay(true);
}

void SRViewMXArticulator::applyJawMovementsToActor(vtkActor* actor) {
    const MXArticulator* m = getArticulator();
    if (!actor || !m) return;
    if (!platform::Dispatch::isMainThread()) {
        platform::logError(QStringLiteral("articulator : the antagonist is moved on the main thread only"));
        return;
    }
    // The actor turns about its own origin (a model's centre of mass), the jaw about the
    // articulator's hinge: the position carries the Bonwill point, turned about the origin, onto the
    // moved Bonwill point, so that the whole jaw goes where the articulator moves it.
    const platform::Point3D o = m->getOrientation();
    actor->SetOrientation(o.x, o.y, o.z);
    // The position is cleared so that the matrix below holds the turn without the last call's
    // shift; otherwise the result would depend on the previous pose.
    actor->SetPosition(0.0, 0.0, 0.0);
    const platform::Point3D b = m->bonwillPoint();
    const platform::Point3D moved = m->dynBonwillPoint();
    const double rest[4] = {b.x, b.y, b.z, 1.0};
    double turned[4];
    actor->GetMatrix()->MultiplyPoint(rest, turned);
    // The shift is the moved point minus the turned one. For example, a 90 degree turn about z
    // with the actor's origin at zero takes (10, 0, 0) to (0, 10, 0); if the moved Bonwill point
    // is (0, 10, -5), the position becomes (0, 0, -5).
    actor->SetPosition(moved.x - turned[0], moved.y - turned[1], moved.z - turned[2]);
    // The redraw runs later, when the view may already be destroyed; the QPointer is then null and
    // the block does nothing.
    QPointer<SRView> view(view_);
    platform::Dispatch::mainAsync([view] {
        if (view) view->setNeedsDisplay(true);
    });
}

void SRViewMXArticulator::applyJawMovements() {
    if (MXModelServices* models = MXModelServices::shared()) models->applyJawMovements(view_);
}

bool SRViewMXArticulator::isJawAtRest() const {
    const MXArticulator* m = getArticulator();
    // A reset for a write sets the movements to 0 too.
    if (!m) return true;
    // The comparison is exact, with no tolerance: an opening of 0.01 already counts as not at
    // rest.
    return m->biteOpening() == 0.0 && m->biteProtrusion() == 0.0 && m->biteLaterotrusion() == 0.0;
}

void SRViewMXArticulator::resetOpeningForArchive() {
    MXArticulator* m = getArticulator();
    if (!m) return;
    if (!platform::Dispatch::isMainThread()) {
        platform::logError(QStringLiteral("articulator : the opening is reset on the main thread only"));
        return;
    }
    // Already at rest for an earlier reset: the movements kept then are the ones to put back.
    if (!articulatorStateOf(view_).rest.reset(*m)) return;
    applyJawMovements();
}

void SRViewMXArticulator::restoreOpeningForArchive() {
    MXArticulator* m = getArticulator();
    if (!m) return;
    if (!platform::Dispatch::isMainThread()) {
        platform::logError(QStringLiteral("articulator : the opening is restored on the main thread only"));
        return;
    }
    // A false result means no movements were put back, so the antagonist is not posed again.
    if (!articulatorStateOf(view_).rest.restore(*m)) return;
    applyJawMovements();
}

}  // namespace mx
