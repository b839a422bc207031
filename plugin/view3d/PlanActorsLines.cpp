// view3d::PlanActors: the implant lines and average axis lines, the nerve canals, the plane of the
// current transverse section, the selection outlines of implants; selecting them.
#include "plugin/view3d/PlanActors.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkFloatArray.h>
#include <vtkLineSource.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkOutlineFilter.h>
#include <vtkParametricFunctionSource.h>
#include <vtkParametricSpline.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTubeFilter.h>
#include <vtkTupleInterpolator.h>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/QtLog.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXImplantServices.h"

namespace mx::view3d {

namespace {

// The default nerve radius (mm) of a section without one.
constexpr float kDefaultNerveRadius = 1.25f;
// An average axis line is green while its end lies this close (mm) to the implant line's end.
constexpr double kDirectionTolerance = 2.0;

void noPickNoDrag(vtkActor* actor) {
    actor->PickableOff();
    actor->DragableOff();
}

// A record holding an implant whose sleeve is an anchor pin or a bone screw (its system tells so
// before the sleeve was first brought up to date).
bool isPinOrScrew(const TransverseViewData& record, MXCatalogueDyn* catalogue) {
    // Either source is enough: the sleeve's own type is asked first, and a sleeve of another type
    // still leads on to the catalogue. Without a sleeve and a catalogue the answer is false.
    const MXDrillSleevePtr& sleeve = record.drillSleeve();
    if (sleeve && (sleeve->isAnchorPinSleeve() || sleeve->isBoneScrewSleeve())) return true;
    return catalogue && (catalogue->isAnchorPinForImplantId(record.implantId()) || catalogue->isBoneScrewForImplantId(record.implantId()));
}

// The keys of a dictionary in the fixed order used for the average direction (string order).
QStringList recordKeys(const TransverseViewDataDic& records) { return records.keys(); }

}  // namespace

// ---- Implant lines -----------------------------------------------------------------------------------

void PlanActors::renderLineActorFrom3DPoint(const double p0[3], const double p1[3], double lengthInMm, const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    double u[3];
    SRViewMXPolydata::normalizedVector(u, p0, p1);
    auto points = vtkSmartPointer<vtkPoints>::New();
    // Both ends lie `lengthInMm` from the collar. With the collar at (0, 0, 10), the apex at (0,
    // 0, 0) and a length of 40, u is (0, 0, -1) and the line runs from (0, 0, 50) to (0, 0, -30),
    // so its first point is on the side away from the apex.
    points->InsertNextPoint(p0[0] - lengthInMm * u[0], p0[1] - lengthInMm * u[1], p0[2] - lengthInMm * u[2]);
    points->InsertNextPoint(p0[0] + lengthInMm * u[0], p0[1] + lengthInMm * u[1], p0[2] + lengthInMm * u[2]);
    auto lines = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType ids[2] = {0, 1};
    lines->InsertNextCell(2, ids);
    auto line = vtkSmartPointer<vtkPolyData>::New();
    line->SetPoints(points);
    line->SetLines(lines);
    vtkActor* actor = SRViewMXPolydata(view_).actorFromOsirixForDictionary(s.actors->lineActorDic, key, line);
    if (!actor) return;
    actor->GetProperty()->SetColor(1.0, 1.0, 0.0);
    actor->GetProperty()->SetOpacity(view3d::Opacity::stored(QStringLiteral("lines")));
    noPickNoDrag(actor);
}

// True with a zero vector is a normal outcome: there is no hub, or no implant that counts. A
// caller must test the length of `v` besides the result, as renderAllDirectionLineActors does.
bool PlanActors::buildDirectionLineVector(double v[3]) {
    v[0] = v[1] = v[2] = 0.0;
    MXPluginHub* h = hub();
    if (!h) return true;
    const TransverseViewDataDic& records = MXImplantServices::shared()->sectionRecords(*h);
    bool first = true;
    // The order affects the result, because the weights below depend on position; string order
    // puts "10" before "9".
    for (const QString& key : recordKeys(records)) {
        const TransverseViewDataPtr record = records.value(key);
        if (!record || !record->containsImplant() || isPinOrScrew(*record, h->catalogue())) continue;
        // An angled abutment takes its implant out of the average only;
        // renderAllDirectionLineActors still draws a line for it.
        if (record->hasMultiunit() && record->muAngle() > 0.0) continue;
        double p0[3], p1[3];
        if (!MXImplantServices::shared()->computeP0(*h, p0, p1, key)) {
            // A half-built average says nothing: no direction at all.
            platform::logError(QStringLiteral("_buildDirectionLineVector : no axis for %1").arg(key));
            v[0] = v[1] = v[2] = 0.0;
            return false;
        }
        const double d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        // A running average over differences that are not normalised, so a longer implant pulls
        // harder. Three implants along z with -10, -12 and -8 give -10, then -11, then -9.5: the
        // weights are 1/4, 1/4 and 1/2, where a plain mean would give -10.
        for (int i = 0; i < 3; ++i) v[i] = first ? d[i] : (v[i] + d[i]) / 2.0;
        first = false;
    }
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0)
        for (int i = 0; i < 3; ++i) v[i] /= length;
    return true;
}

void PlanActors::renderAllDirectionLineActors() {
    MXPluginHub* h = hub();
    if (!h || !MXSRViewPlanState::forView(view_).actors) return;
    double v[3] = {0.0, 0.0, 0.0};
    if (!buildDirectionLineVector(v)) return;
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A usable direction has length 1 by now, so this turns away the zero vector and values that
    // are not finite. Lines drawn earlier stay as they are in that case.
    if (!std::isfinite(length) || length == 0.0) return;
    const TransverseViewDataDic& records = MXImplantServices::shared()->sectionRecords(*h);
    for (const QString& key : recordKeys(records)) {
        const TransverseViewDataPtr record = records.value(key);
        if (!record || !record->containsImplant()) continue;
        // Tested on each redraw, since a section that had a line before may hold a pin or a screw
        // by now.
        if (isPinOrScrew(*record, h->catalogue())) {
            // A pin or a screw shows no average axis line.
            removeFromDictionary(view_, MXSRViewPlanState::forView(view_).actors->directionLineActorDic, key);
            continue;
        }
        double p0[3], p1[3];
        if (!MXImplantServices::shared()->computeP0(*h, p0, p1, key)) return;
        renderDirectionLineActorFrom3DPoint(p0, p1, 40.0, key, v);
    }
}

void PlanActors::renderDirectionLineActorFrom3DPoint(const double p0[3], const double p1[3], double lengthInMm, const QString& key,
                                                       const double vector[3]) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    const double a[3] = {p0[0] - lengthInMm * vector[0], p0[1] - lengthInMm * vector[1], p0[2] - lengthInMm * vector[2]};
    const double b[3] = {p0[0] + lengthInMm * vector[0], p0[1] + lengthInMm * vector[1], p0[2] + lengthInMm * vector[2]};
    auto source = vtkSmartPointer<vtkLineSource>::New();
    source->SetPoint1(b[0], b[1], b[2]);
    source->SetPoint2(a[0], a[1], a[2]);
    source->Update();
    vtkActor* actor = SRViewMXPolydata(view_).actorFromOsirixForDictionary(s.actors->directionLineActorDic, key, source->GetOutput());
    if (!actor) return;
    double u[3];
    SRViewMXPolydata::normalizedVector(u, p0, p1);
    const double c[3] = {p0[0] - lengthInMm * u[0], p0[1] - lengthInMm * u[1], p0[2] - lengthInMm * u[2]};
    // a and c are the ends on the side away from the apex, each `lengthInMm` from the collar, so
    // their distance is 2 x length x sin(half the angle between the axes). At 40 mm, 1 degree
    // gives 0.7 mm (green) and 5 degrees give 3.5 mm (red); the limit of 2 mm falls near 2.9
    // degrees. Another length shifts that angle.
    if (std::sqrt(vtkMath::Distance2BetweenPoints(a, c)) < kDirectionTolerance)
        actor->GetProperty()->SetColor(0.0, 0.9, 0.0);
    else
        actor->GetProperty()->SetColor(0.9, 0.1, 0.1);
    actor->GetProperty()->SetOpacity(view3d::Opacity::stored(QStringLiteral("axisLines")));
    noPickNoDrag(actor);
}

// ---- Nerve canals ------------------------------------------------------------------------------------

void PlanActors::renderLeftNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ) {
    renderNerveActor(QString::fromLatin1(MXSRLeftNerveActor), n, sX, sY, sZ);
}

void PlanActors::renderRightNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ) {
    renderNerveActor(QString::fromLatin1(MXSRRightNerveActor), n, sX, sY, sZ);
}

// `name` has two uses: it is the key in actorDictionary and it tells the side whose radii are
// read, so a name other than the right nerve's gets the left radii. An existing actor is kept and
// given a new mesh, which means that the colour and lighting set at creation last until the nerve
// is deleted.
void PlanActors::renderNerveActor(const QString& name, int n, const double* sX, const double* sY, const double* sZ) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    if (n < 2 || !sX || !sY || !sZ) {
        // A canal needs two points; the caller deletes the tube of a shorter one.
        platform::logError(QStringLiteral("_renderNerveActor : %1 needs at least two points").arg(name));
        return;
    }
    // The radius of each section, in section order.
    QList<float> radii;
    if (MXPluginHub* h = hub()) radii = MXCprServices::shared()->nerveRadii(*h, name == QLatin1String(MXSRRightNerveActor), kDefaultNerveRadius);
    // The interpolator needs a value: with this single one the range of t shrinks to 0 and the
    // whole canal gets 1.25 mm.
    if (radii.isEmpty()) radii << kDefaultNerveRadius;
    vtkActor* actor = s.actors->actorDictionary.value(name).Get();
    if (!actor) {
        vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!made) return;
        vtkProperty* property = made->GetProperty();
        property->SetColor(1.0, 0.4, 0.0);
        property->SetAmbient(0.7);
        property->SetDiffuse(0.0);
        property->SetSpecular(0.4);
        property->SetSpecularPower(2.0);
        noPickNoDrag(made);
        s.actors->actorDictionary.insert(name, made);
        actor = made.Get();
    }
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int i = 0; i < n; ++i) points->InsertNextPoint(sX[i], sY[i], sZ[i]);
    auto spline = vtkSmartPointer<vtkParametricSpline>::New();
    spline->SetPoints(points);
    auto source = vtkSmartPointer<vtkParametricFunctionSource>::New();
    source->SetParametricFunction(spline);
    source->SetUResolution(10 * n);
    source->Update();
    auto sampled = vtkSmartPointer<vtkPolyData>::New();
    sampled->DeepCopy(source->GetOutput());
    // The radius runs linearly from section to section along the canal.
    auto interpolator = vtkSmartPointer<vtkTupleInterpolator>::New();
    interpolator->SetInterpolationTypeToLinear();
    interpolator->SetNumberOfComponents(1);
    for (int i = 0; i < radii.size(); ++i) {
        double value = radii[i];
        interpolator->AddTuple(double(i), &value);
    }
    const double tmin = interpolator->GetMinimumT(), tmax = interpolator->GetMaximumT();
    const vtkIdType m = sampled->GetNumberOfPoints();
    auto tubeRadius = vtkSmartPointer<vtkFloatArray>::New();
    tubeRadius->SetName("TubeRadius");
    tubeRadius->SetNumberOfTuples(m);
    for (vtkIdType j = 0; j < m; ++j) {
        // Maps sample j onto the sections, the first to tmin and the last to tmax; tuple i sits at
        // t = i, and the number of radii need not match n. With radii 1, 1.5 and 2 and 31 samples,
        // t = 2 / 30 x j: sample 15 gives t = 1 and 1.5 mm, sample 10 gives 0.67 and 1.33 mm. The
        // sections thus count as evenly spaced along the samples. A single sample would divide by
        // 0, hence the separate case.
        const double t = m > 1 ? tmin + (tmax - tmin) / double(m - 1) * double(j) : tmin;
        double r = kDefaultNerveRadius;
        interpolator->InterpolateTuple(t, &r);
        tubeRadius->SetValue(j, float(r));
    }
    sampled->GetPointData()->AddArray(tubeRadius);
    sampled->GetPointData()->SetActiveScalars("TubeRadius");
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputData(sampled);
    tube->SetNumberOfSides(10);
    tube->SetRadius(1.0);
    tube->SetVaryRadiusToVaryRadiusByAbsoluteScalar();
    tube->CappingOn();
    tube->Update();
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        auto canal = vtkSmartPointer<vtkPolyData>::New();
        canal->ShallowCopy(tube->GetOutput());
        mapper->SetInputData(canal);
        // The scalars hold radii, not colours; switched off, they leave the orange of the property
        // in charge.
        mapper->ScalarVisibilityOff();
        mapper->Update();
    }
    actor->GetProperty()->SetOpacity(view3d::Opacity::stored(QStringLiteral("nerves")));
    view_->setNeedsDisplay(true);
    DisplayPanel(view_).reload();
}

// ---- The plane of the current section ----------------------------------------------------------------

void PlanActors::renderTspPlaneActorWithOrigin(const double origin[3], const double p1[3], const double p2[3], float tsp) {
    MXPluginHub* h = hub();
    // The middle transverse view's curve (the CPR window's own while that view is not shown yet).
    const CPRCurvedPath* curve = sectionCurvedPath(h);
    if (!curve) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    const N3Vector center = curve->bezierPath().vectorAtRelativePosition(double(tsp));
    // The position is recorded before the actor is found or made, so it is current even if no
    // plane can be drawn.
    s.tspCenter = {center.x, center.y, center.z};
    s.currentTsp = tsp;
    // Three corners are enough, as the source adds the fourth: (0, 0, 0), (10, 0, 0) and (0, 0,
    // 20) give (10, 0, 20). The origin must therefore be the corner between the two others.
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(origin[0], origin[1], origin[2]);
    plane->SetPoint1(p1[0], p1[1], p1[2]);
    plane->SetPoint2(p2[0], p2[1], p2[2]);
    plane->Update();
    // There is one plane per view state, so it has a slot of its own instead of a key in a
    // dictionary; later calls exchange its mesh.
    if (!s.tspPlaneActor) {
        vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!made) return;
        made->GetProperty()->SetColor(1.0, 1.0, 0.0);
        made->GetProperty()->SetAmbient(0.9);
        noPickNoDrag(made);
        s.tspPlaneActor = made;
    }
    s.tspPlaneActor->GetProperty()->SetOpacity(0.3);
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(s.tspPlaneActor->GetMapper())) {
        auto copy = vtkSmartPointer<vtkPolyData>::New();
        copy->DeepCopy(plane->GetOutput());
        mapper->SetInputData(copy);
        mapper->Update();
    }
    view_->setNeedsDisplay(true);
}

double PlanActors::angleBetweenTspPlaneAndYAxisAtTsp(const CPRCurvedPath* curve, float tsp) {
    return MXSectionGeometry::from(nullptr, curve).angleAtTsp(tsp);
}

// ---- Selection outlines --------------------------------------------------------------------------------

vtkSmartPointer<vtkPolyData> PlanActors::outlinePolyDataFromPoint(const double p0[3], const double p1[3], double radius) {
    const double axis[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    auto cube = vtkSmartPointer<vtkCubeSource>::New();
    cube->SetXLength(2.0 * radius);
    cube->SetYLength(2.0 * radius);
    cube->SetZLength(length);
    // The box's z axis turned onto the implant axis, its centre onto the axis's midpoint.
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // Each step is applied after the ones before it, so the box turns first and moves second. In
    // the default order the move would come first, and the turn would then swing the box around
    // the origin, away from the implant.
    transform->PostMultiply();
    // Coinciding end points give no direction to turn to; the box is then a flat square at that
    // point.
    if (length > 0.0) {
        const double z[3] = {0.0, 0.0, 1.0};
        double r[3][3];
        MXGeometry::rotationFromVector(z, axis, r);
        auto turn = vtkSmartPointer<vtkMatrix4x4>::New();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) turn->SetElement(i, j, r[i][j]);
        transform->Concatenate(turn);
    }
    transform->Translate((p0[0] + p1[0]) / 2.0, (p0[1] + p1[1]) / 2.0, (p0[2] + p1[2]) / 2.0);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputConnection(cube->GetOutputPort());
    filter->SetTransform(transform);
    filter->Update();
    // The smart pointer takes its own reference, so the mesh outlives the filter, which is
    // released on return.
    vtkSmartPointer<vtkPolyData> box = filter->GetOutput();
    return box;
}

namespace {

// The outline actor of `key` in `dictionary`, made invisible at the first use.
vtkActor* outlineActorFor(SRView* view, MXActorDictionary& dictionary, const QString& key) {
    vtkActor* actor = dictionary.value(key).Get();
    if (actor) return actor;
    vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view).actorFromOsiriX();
    if (!made) return nullptr;
    made->GetProperty()->SetColor(0.0, 1.0, 0.0);
    made->GetProperty()->SetRepresentationToWireframe();
    // Set at creation only. renderImplantOutlineFromPoint exchanges the mesh and leaves the
    // opacity alone, so the outline of a selected implant stays visible when the implant is
    // rendered again.
    made->GetProperty()->SetOpacity(0.0);
    noPickNoDrag(made);
    dictionary.insert(key, made);
    return made.Get();
}

void showMesh(vtkActor* actor, vtkPolyData* mesh) {
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(mesh);
        mapper->Update();
    }
}

}  // namespace

void PlanActors::renderImplantOutlineFromPoint(const double p0[3], const double p1[3], double radius, const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    vtkActor* actor = outlineActorFor(view_, s.actors->implantOutlineActorsDic, key);
    if (!actor) return;
    // The temporary mesh lives until the call returns, and by then the mapper holds its own
    // reference.
    showMesh(actor, outlinePolyDataFromPoint(p0, p1, radius));
}

// ---- Selection ----------------------------------------------------------------------------------------

void PlanActors::mx_selectImplantForKey(const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // Remembered even without a registry or an outline for the key, so the selection does not
    // depend on what is drawn.
    s.selectedImplantKey = key;
    if (s.actors) selectOutlineForDictionary(s.actors->implantOutlineActorsDic, key);
}

void PlanActors::selectOutlineForDictionary(MXActorDictionary& dictionary, const QString& key) {
    if (dictionary.isEmpty()) return;
    // One pass both shows and hides, so at most one outline of this dictionary is visible
    // afterwards. A key without an entry hides them all.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        if (it.value()) it.value()->GetProperty()->SetOpacity(it.key() == key ? 0.5 : 0.0);
    view_->setNeedsDisplay(true);
}

// ---- Deleting ----------------------------------------------------------------------------------------

void PlanActors::deleteTspPlaneActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (s.tspPlaneActor) SRViewMXPolydata(view_).mx_deleteActor(s.tspPlaneActor);
    // The emptied slot makes the next renderTspPlaneActorWithOrigin create a new actor. No redraw
    // is asked for here, unlike in removeTspPlaneActor; mx_deleteAllActors makes its own request.
    s.tspPlaneActor = nullptr;
}

void PlanActors::removeTspPlaneActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.tspPlaneActor) return;
    if (vtkRenderer* renderer = view_->aRenderer()) renderer->RemoveActor(s.tspPlaneActor);
    deleteTspPlaneActor();
    view_->setNeedsDisplay(true);
}

void PlanActors::deleteImplantOutlineActorForKey(const QString& key) {
    if (MXSRViewPlanState& s = MXSRViewPlanState::forView(view_); s.actors) removeFromDictionary(view_, s.actors->implantOutlineActorsDic, key);
}

void PlanActors::deleteAllimplantOutlineActorsDic() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    // Copied because each deletion erases from this dictionary. The implants' bodies, tubes and
    // lines are not touched.
    const QStringList keys = s.actors->implantOutlineActorsDic.keys();
    for (const QString& key : keys) deleteImplantOutlineActorForKey(key);
}

}  // namespace mx::view3d
