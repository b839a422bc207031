/*
 * Builds, updates and removes the VTK actors that show a plan's arch curve and implants in the 3D
 * view. For an implant, renderImplantForKey takes the axis and radius from the plan and passes
 * them to renderImplantActorsFrom3DPoint, which places abutment and body points along the axis,
 * sweeps one tube through them and feeds it to the actor registered under the section key. The
 * methods share the view's actor registry: a render looks there for what an earlier one left, and
 * a deletion has to clear the scene and the registry together.
 */
#include "plugin/view3d/PlanActors.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkParametricFunctionSource.h>
#include <vtkParametricSpline.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyLine.h>
#include <vtkProperty.h>
#include <vtkRegularPolygonSource.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTubeFilter.h>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRImplantActorHooks.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/services/MXImplantServices.h"

namespace mx::view3d {

PlanActors::PlanActors(SRView* view) : view_(view) {}

// The actor is handed to mx_deleteActor while its entry still exists, and the entry goes
// afterwards, even if its actor is null. An unknown key changes nothing, so callers need not check
// first. Redrawing is left to them.
void PlanActors::removeFromDictionary(SRView* view, MXActorDictionary& dictionary, const QString& key) {
    auto it = dictionary.find(key);
    if (it == dictionary.end()) return;
    if (it.value()) SRViewMXPolydata(view).mx_deleteActor(it.value());
    dictionary.erase(it);
}

namespace {

const QString kTubeRadius = QStringLiteral("TubeRadius");
// The smallest tube radius (mm): the tube filter drops a line with a radius of 0 or less.
constexpr double kSmallestTubeRadius = 0.01;
// Radii of the arch curve tube and of its node spheres (mm).
constexpr double kCurvedPathTubeRadius = 0.4;
constexpr double kCurvedPathNodeRadius = 0.85;
constexpr double kCurvedPathActorsOpacity = 0.7;

}  // namespace

// ---- Arch curve ----------------------------------------------------------------------------------

void PlanActors::renderCurvedPathActors() {
    MXPluginHub* h = hub();
    if (!h) return;
    const CPRCurvedPath* curve = sectionCurvedPath(h);
    renderCurvedPathSplineActorWithCurvedPath(curve);
    renderCurvedPathNodeActorsWithCurvedPath(curve);
}

void PlanActors::renderCurvedPathSplineActorWithCurvedPath(const CPRCurvedPath* curve) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // Leaving before the deletion means that a call without a usable curve keeps the tube drawn
    // earlier; taking it away is the job of deleteCurvedPathActors.
    if (!curve || curve->nodeCount() == 0 || !s.actors) return;
    const QString key = QString::fromLatin1(MXSRCurvedPathActor);
    deleteActorFromActorsDictionaryWithKey(key);
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const N3Vector& node : curve->nodes()) points->InsertNextPoint(node.x, node.y, node.z);
    auto spline = vtkSmartPointer<vtkParametricSpline>::New();
    spline->SetPoints(points);
    auto source = vtkSmartPointer<vtkParametricFunctionSource>::New();
    source->SetParametricFunction(spline);
    source->SetUResolution(10 * curve->nodeCount());
    source->Update();
    vtkPolyData* sampled = source->GetOutput();
    // The tube filter below reads each point's radius from a scalar, so even a constant radius
    // needs an array with one value per sampled point. It is attached after Update, because
    // another run of the source would rebuild its output without it.
    auto radii = vtkSmartPointer<vtkFloatArray>::New();
    radii->SetName(kTubeRadius.toLatin1().constData());
    radii->SetNumberOfTuples(sampled->GetNumberOfPoints());
    radii->Fill(kCurvedPathTubeRadius);
    sampled->GetPointData()->AddArray(radii);
    sampled->GetPointData()->SetActiveScalars(kTubeRadius.toLatin1().constData());
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputData(sampled);
    tube->SetNumberOfSides(5);
    // The point scalars act as a factor on this radius; at 1.0 they are the radii themselves, here
    // 0.4 mm.
    tube->SetRadius(1.0);
    tube->SetVaryRadiusToVaryRadiusByAbsoluteScalar();
    tube->CappingOn();
    tube->Update();
    vtkActor* actor = s.actors->actorDictionary.value(key).Get();
    if (!actor) {
        vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!made) return;
        made->GetProperty()->SetColor(0.0, 1.0, 0.0);
        s.actors->actorDictionary.insert(key, made);
        actor = made.Get();
    }
    actor->GetProperty()->SetOpacity(kCurvedPathActorsOpacity);
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputConnection(tube->GetOutputPort());
        mapper->ScalarVisibilityOn();
        // In this mode the mapper colours by an array selected on it, not by the active scalars,
        // so the TubeRadius values do not turn into colours just by being active.
        mapper->SetScalarModeToUsePointFieldData();
    }
}

void PlanActors::renderCurvedPathNodeActorsWithCurvedPath(const CPRCurvedPath* curve) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!curve || curve->nodeCount() == 0 || !s.actors) return;
    // The list below is only appended to, so without this a second call would leave two spheres on
    // each node.
    deleteCurvedPathNodeActors();
    for (const N3Vector& node : curve->nodes()) {
        auto sphere = vtkSmartPointer<vtkSphereSource>::New();
        sphere->SetRadius(kCurvedPathNodeRadius);
        sphere->SetCenter(node.x, node.y, node.z);
        vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!actor) break;
        actor->GetProperty()->SetColor(1.0, 0.0, 0.0);
        actor->GetProperty()->SetOpacity(kCurvedPathActorsOpacity);
        if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) mapper->SetInputConnection(sphere->GetOutputPort());
        s.actors->curvedPathNodeActors.append(actor);
    }
}

// ---- Implants ------------------------------------------------------------------------------------

void PlanActors::multiUnitLengthScalars(QList<double>& lengths, QList<double>& widths, double height, double width, double angle) {
    // For a height of 2 and a width of 5 the lengths become 3.5, 3.4, 3.05, 3, 2.05, 2, 1.9, 1,
    // 0.05 and the radii 1, 1.2, 1.2, 1.5, 2, 2.5, 2.5, 1.85, 1.1. Both lists must be empty on
    // entry, since the first value is appended and the others are put in front. A refused angle
    // leaves them untouched, which the caller reads as no abutment. A narrow width can give radii
    // below 0 (width 2 ends at 1 - 1.5 = -0.5); the caller raises those.
    if (!(angle >= 0.0)) return;  // below 0 or not a number: no abutment
    // Templates: above the collar (lengths) and the half-width (widths); the second row is a
    // placeholder, the rows from the third on are offsets from the height and the half-width.
    static constexpr double lengthTemplate[9] = {0.05, 9999.9, -0.1, 0.0, 0.05, 1.0, 1.05, 1.4, 1.5};
    static constexpr double widthTemplate[9] = {1.1, 9999.9, 0.0, 0.0, -0.5, -1.0, -1.3, -1.3, -1.5};
    for (int i = 0; i < 9; ++i) {
        double length = lengthTemplate[i];
        double radius = widthTemplate[i];
        if (i == 1) {
            // Half the height is also the pivot level in renderImplantActorsFrom3DPoint; the two
            // must agree, or the leaning part would not start at this ring.
            length = height / 2.0;
            radius = (width - widthTemplate[0]) / 2.0 - 0.1;
        } else if (i >= 2) {
            length = lengthTemplate[i] + height;
            radius = widthTemplate[i] + width / 2.0;
        }
        // The first value is appended, every later one goes to the front: the lists run from the
        // top of the abutment down.
        if (i == 0) {
            lengths.append(length);
            widths.append(radius);
        } else {
            lengths.prepend(length);
            widths.prepend(radius);
        }
    }
}

// Lays a circle of points around `point`, across the implant axis, and picks the one that matches
// the rotation. The radius is d x tan(angle): 2 mm above the pivot at 30 degrees gives 2 x 0.577 =
// 1.15 mm sideways. `point` is the circle's centre on entry and the result on return; after an
// early return it is still on the axis, so the abutment is drawn straight.
void PlanActors::multiUnitPoint(double point[3], double d, const double p0[3], const double p1[3], double angle, const QString& key) {
    MXPluginHub* h = hub();
    const TransverseViewDataPtr record = h ? MXImplantServices::shared()->sectionRecords(*h).value(key) : nullptr;
    if (!record) return;
    constexpr int kSides = 200;
    double normal[3];
    SRViewMXPolydata::normalizedVector(normal, p0, p1);
    auto polygon = vtkSmartPointer<vtkRegularPolygonSource>::New();
    polygon->GeneratePolygonOff();
    polygon->SetNumberOfSides(kSides);
    polygon->SetRadius(d * std::tan(angle * M_PI / 180.0));
    polygon->SetCenter(point);
    polygon->SetNormal(normal);
    polygon->Update();
    vtkPoints* points = polygon->GetOutput()->GetPoints();
    if (!points || points->GetNumberOfPoints() < kSides) return;
    // The rotation picks the polygon point (200 + t) mod 199, t = the rotation x 200; a rotation
    // outside the panel's range is wrapped into the polygon's points.
    const double turns = std::trunc(record->muRotation() * kSides);
    // The inner fmod keeps the sign of its argument, so 199 is added and the remainder taken
    // again, which gives 0 to 198. A rotation of 0.25 gives 50, then 250 mod 199 = 51; -1.5 gives
    // -300, then -100, then 99.
    const double wrapped = std::fmod(std::fmod(double(kSides) + turns, double(kSides - 1)) + double(kSides - 1), double(kSides - 1));
    // An infinite or NaN rotation has no integer value to cast to; 1 is the point a rotation of 0
    // gives, as 200 mod 199 = 1.
    const vtkIdType index = std::isfinite(wrapped) ? vtkIdType(wrapped) : 1;
    points->GetPoint(index, point);
}

// The sign of `length` picks the side: a positive one runs away from `to`, a negative one towards
// it. So 35 leaves the collar on the side away from the apex, and -35 follows an abutment from its
// base through its top.
void PlanActors::renderImplantTubeActorFrom3DPoint(const double from[3], const double to[3], double radius, double length,
                                                     const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    vtkActor* actor = SRViewMXPolydata(view_).mxp_renderTubeActorFrom3DPoint(from, to, radius, radius, length,
                                                                              s.actors->implantTubeActorDic, key);
    if (actor) {
        vtkProperty* property = actor->GetProperty();
        property->SetColor(1.0, 1.0, 0.0);
        property->SetOpacity(view3d::Opacity::stored(QStringLiteral("tubes")));
        property->SetAmbient(0.8);
        property->SetDiffuse(0.0);
        property->SetSpecular(1.0);
        property->SetSpecularPower(10.0);
    }
    view_->setNeedsDisplay(true);
}

void PlanActors::renderTcmuTubeActorFrom3DPoint(const double from[3], const double to[3], double radius, double length,
                                                  const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    vtkActor* actor = SRViewMXPolydata(view_).mxp_renderTubeActorFrom3DPoint(from, to, radius, radius, length,
                                                                              s.actors->tcmuTubeActorDic, key);
    if (actor) {
        actor->GetProperty()->SetColor(1.0, 1.0, 1.0);
        actor->GetProperty()->SetOpacity(view3d::Opacity::stored(QStringLiteral("tubes")));
    }
    view_->setNeedsDisplay(true);
}

// The record's width and length become millimetres when multiplied by 10 (a length of 1.2 is 12
// mm), while p0, p1 and `radius` already are. The checks come before anything is drawn, so a
// refused call leaves the actors of an earlier render as they were.
void PlanActors::renderImplantActorsFrom3DPoint(const double p0[3], const double p1[3], double radius, float r, float v, float b,
                                                 const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    MXPluginHub* h = hub();
    // 1. A registry, no feature refusing (the guide deleting its actors), a record with a width.
    if (!s.actors || !h) return;
    if (!view3d::ImplantActors::allowsRender(view_)) return;
    const TransverseViewDataPtr record = MXImplantServices::shared()->sectionRecords(*h).value(key);
    if (!record) return;
    const float width = record->implantWidth();
    if (width == 0.0f) {
        platform::logError(QStringLiteral("renderImplantActorsFrom3DPoint implantWidth == 0 !!"));
        return;
    }
    // 5 (its length first: the profile is measured along it).
    const float length = record->implantLength() * 10.0f;
    // The negated comparison refuses NaN too; length is the divisor of the axis ratios further
    // down.
    if (!(length > 0.0f)) {
        platform::logError(QStringLiteral("renderImplantActorsFrom3DPoint implantLength <= 0 !!"));
        return;
    }
    // 2. The implant line and the average direction lines.
    renderLineActorFrom3DPoint(p0, p1, 40.0, key);
    // The lines of the other implants are redrawn too, because moving one implant shifts the
    // average they are compared with.
    renderAllDirectionLineActors();
    // 3. The jaw: the apex above the collar is a maxillary implant.
    if (MXModelServices* m = models()) m->setIsMaxillary(view_, p1[2] > p0[2]);
    // 4, 6, 7. The features' part (the view's guide, the sleeve following the implant, the guide
    // window), then the outline.
    view3d::ImplantActors::willRender(view_, key, p0, p1);
    renderImplantOutlineFromPoint(p0, p1, radius, key);
    // A bone screw or an anchor pin (known from its system once the record has a sleeve).
    const qint64 id = record->implantId();
    MXCatalogueDyn* catalogue = h->catalogue();
    bool screw = false, pin = false;
    if (record->containsImplant() && record->drillSleeve() && catalogue) {
        screw = catalogue->isBoneScrewForImplantId(id);
        pin = catalogue->isAnchorPinForImplantId(id);
    }
    // 8, 9. The body profile (one more point, the pointed tip, for a screw or a pin) and the
    // abutment profile.
    const int catalogueCount = catalogue ? catalogue->numberOfScalarsForImplantId(id) : 0;
    // Without a catalogue the count is 0 and both flags are false, so there are no body points.
    // For a screw or a pin, a count of 12 gives n = 13.
    const int n = catalogueCount + (screw || pin ? 1 : 0);
    QList<double> abutmentLengths, abutmentWidths;
    if (record->hasMultiunit())
        multiUnitLengthScalars(abutmentLengths, abutmentWidths, record->muHeight(), record->muDiameter(), record->muAngle());
    const int m = int(abutmentLengths.size());
    std::vector<float> depths(size_t(std::max(n, 0)), 0.0f), radii(size_t(std::max(n, 0)), 0.0f);
    if (catalogue && n > 0) catalogue->lengthScalars(std::span<float>(depths), std::span<float>(radii), id, width, record->implantLength());
    if (screw || pin) {
        // Written after lengthScalars so that the last slot holds the tip whatever was put there.
        // It lies at the full length, on the apex, with a fifth of the body's radius: a width of
        // 0.4 gives 0.4 / 2 x 0.2 x 10 = 0.4 mm against 2 mm.
        depths[size_t(n - 1)] = length;
        radii[size_t(n - 1)] = width / 2.0f * 0.2f * 10.0f;
    }
    // 10. The points: the abutment from its top down, then the body from the collar to the apex.
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetNumberOfPoints(m + n);
    double top[3] = {0, 0, 0}, base[3] = {0, 0, 0};
    const bool abutment = m >= 3;
    if (m > 0) {
        const double h2 = record->muHeight() / 2.0;
        // Distance from the apex to the pivot: 11 mm for a length of 10 and an abutment height of
        // 2. Ratios along the axis are measured from the apex, so the collar is at 1 and points
        // above it exceed 1.
        const double a = double(length) + h2;
        double pivot[3];
        SRViewMXPolydata::point(pivot, p0, p1, a / double(length));
        for (int i = 0; i < m; ++i) {
            const double above = abutmentLengths[i];
            double p[3];
            SRViewMXPolydata::point(p, p0, p1, (double(length) + above) / double(length));
            // The last two points, the ring at half the height and the one 0.05 mm above the
            // collar, stay on the implant's axis; the seven before them lean. For a length of 10,
            // a height of 2 and the top at 3.5, d is 2.5 and the ratio 13.5 / 11, the same spot on
            // the axis as before; multiUnitPoint then shifts it by 2.5 x tan(angle).
            if (record->muAngle() > 0.0 && i < m - 2) {
                const double d = above - h2;
                SRViewMXPolydata::point(p, pivot, p1, (a + d) / a);
                multiUnitPoint(p, d, p0, p1, record->muAngle(), key);
            }
            // base and top span the leaning part, so the straight tubes drawn from them follow the
            // abutment rather than the implant's axis.
            if (i == m - 3) std::copy(p, p + 3, base);
            if (i == 0) std::copy(p, p + 3, top);
            points->SetPoint(i, p);
        }
    }
    for (int k = 0; k < n; ++k) {
        double p[3];
        // Depths count from the collar down: 4 mm into a 10 mm implant gives 0.6, and a depth
        // equal to the length gives 0, the apex.
        SRViewMXPolydata::point(p, p0, p1, (double(length) - double(depths[size_t(k)])) / double(length));
        points->SetPoint(m + k, p);
    }
    // 11. The straight tubes: along the abutment's axis with one, beyond the collar without.
    if (abutment) {
        renderImplantTubeActorFrom3DPoint(base, top, 0.9, -35.0, key);
        renderTcmuTubeActorFrom3DPoint(base, top, record->tcmuDiameter() / 2.0, -record->tcmuHeight(), key);
    } else {
        renderImplantTubeActorFrom3DPoint(p0, p1, radius - 0.1, 35.0, key);
        // The record may have had an abutment at an earlier render; its cylinder would stay in the
        // scene if it were not removed here.
        removeFromDictionary(view_, s.actors->tcmuTubeActorDic, key);
    }
    // 12. The body: one poly-line with the radius of each point.
    auto line = vtkSmartPointer<vtkPolyLine>::New();
    line->GetPointIds()->SetNumberOfIds(m + n);
    for (int i = 0; i < m + n; ++i) line->GetPointIds()->SetId(i, i);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->InsertNextCell(line);
    auto radiusScalars = vtkSmartPointer<vtkFloatArray>::New();
    radiusScalars->SetName(kTubeRadius.toLatin1().constData());
    radiusScalars->SetNumberOfTuples(m + n);
    const int widthCount = int(abutmentWidths.size());
    // The radii follow the order of the points, abutment first and body from widthCount on. A
    // narrow abutment's -0.5 becomes 0.01 here; left as it was, that one point would cost the
    // whole line.
    for (int k = 0; k < widthCount && k < m + n; ++k) radiusScalars->SetValue(k, float(std::max(abutmentWidths[k], kSmallestTubeRadius)));
    for (int k = 0; k < n && widthCount + k < m + n; ++k)
        radiusScalars->SetValue(widthCount + k, float(std::max(double(radii[size_t(k)]), kSmallestTubeRadius)));
    auto profile = vtkSmartPointer<vtkPolyData>::New();
    profile->SetPoints(points);
    profile->SetLines(cells);
    profile->GetPointData()->AddArray(radiusScalars);
    profile->GetPointData()->SetActiveScalars(kTubeRadius.toLatin1().constData());
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputData(profile);
    tube->SetNumberOfSides(20);
    tube->SetRadius(1.0);
    tube->SetVaryRadiusToVaryRadiusByAbsoluteScalar();
    tube->CappingOn();
    tube->Update();
    // 13. The body actor: made at the first render.
    vtkActor* actor = s.actors->implantActorDic.value(key).Get();
    const bool firstRender = !actor;
    if (!actor) {
        vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!made) return;
        vtkProperty* property = made->GetProperty();
        // The colour applies at creation only: a later call with other values of r, v and b leaves
        // an existing body as it is.
        property->SetColor(r, v, b);
        property->SetAmbient(0.8);
        property->SetDiffuse(0.0);
        property->SetSpecular(1.0);
        property->SetSpecularPower(10.0);
        s.actors->implantActorDic.insert(key, made);
        actor = made.Get();
    }
    // 14.
    actor->GetProperty()->SetOpacity(view3d::Opacity::stored(QStringLiteral("implants")));
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        auto body = vtkSmartPointer<vtkPolyData>::New();
        body->ShallowCopy(tube->GetOutput());
        mapper->SetInputData(body);
        mapper->ScalarVisibilityOn();
        mapper->SetScalarModeToUsePointFieldData();
    }
    // 15. The features' part (the guide's selected sleeve and its preview).
    view_->setNeedsDisplay(true);
    DisplayPanel(view_).reload();
    view3d::ImplantActors::rendered(view_, key, firstRender);
}

bool PlanActors::renderImplantForKey(const QString& key) {
    MXPluginHub* h = hub();
    if (!h || !MXSRViewPlanState::forView(view_).actors) return false;
    const TransverseViewDataPtr record = MXImplantServices::shared()->sectionRecords(*h).value(key);
    double p0[3], p1[3];
    if (!record || !MXImplantServices::shared()->computeP0(*h, p0, p1, key)) return false;
    if (p0[0] == p1[0] && p0[1] == p1[1] && p0[2] == p1[2]) {
        platform::logError(QStringLiteral("displayImplantOnSRViewForTspKey error : dc0 == dc1 !!!"));
        return false;
    }
    renderImplantActorsFrom3DPoint(p0, p1, double(record->implantWidth()) * 10.0 / 2.0, MXImplantActorRed, MXImplantActorGreen,
                                   MXImplantActorBlue, key);
    // The answer is whether a body is registered, not whether this call drew one: an implant drawn
    // earlier still counts when the render was refused.
    return MXSRViewPlanState::forView(view_).actors && MXSRViewPlanState::forView(view_).actors->implantActorDic.contains(key);
}

void PlanActors::renderAllImplants() {
    MXPluginHub* h = hub();
    if (!h) return;
    const TransverseViewDataDic records = MXImplantServices::shared()->sectionRecords(*h);
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it.value() && it.value()->containsImplant()) renderImplantForKey(it.key());
}

// ---- Deleting --------------------------------------------------------------------------------------

void PlanActors::deleteActorFromActorsDictionaryWithKey(const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    auto it = s.actors->actorDictionary.find(key);
    // A key with a null actor is left in place here, unlike in removeFromDictionary, and the panel
    // is reloaded only after an actor was removed.
    if (it == s.actors->actorDictionary.end() || !it.value()) return;
    SRViewMXPolydata(view_).mx_deleteActor(it.value());
    s.actors->actorDictionary.erase(it);
    DisplayPanel(view_).reload();
}

void PlanActors::deleteImplantActorsForKey(const QString& key) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    MXSRViewActors& a = *s.actors;
    for (MXActorDictionary* dictionary : {&a.implantTubeActorDic, &a.implantActorDic, &a.lineActorDic, &a.directionLineActorDic,
                                          &a.tcmuTubeActorDic, &a.anchorConnectorsActorDic})
        removeFromDictionary(view_, *dictionary, key);
    deleteImplantOutlineActorForKey(key);
    // The features' part (the implant's sleeve; the guide without implants).
    view3d::ImplantActors::deleted(view_, key);
    view_->setNeedsDisplay(true);
    if (!Queries(view_).mx_isImplants()) DisplayPanel(view_).reload();
}

void PlanActors::deleteAllImplantActors() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    // The keys are copied first because each deletion erases from the dictionary they come from.
    const QStringList keys = s.actors->implantActorDic.keys();
    for (const QString& key : keys) deleteImplantActorsForKey(key);
}

void PlanActors::deleteCurvedPathNodeActors() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    vtkRenderer* renderer = view_->aRenderer();
    for (const MXActorPtr& actor : s.actors->curvedPathNodeActors)
        if (actor && renderer) renderer->RemoveActor(actor);
    s.actors->curvedPathNodeActors.clear();
}

void PlanActors::deleteCurvedPathActors() {
    deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRCurvedPathActor));
    deleteCurvedPathNodeActors();
}

// The delete methods run one by one so that scene and registry stay in step, and the features
// follow. Deleting the nerves, the plane and the curve asks for no redraw by itself, so the
// request at the end covers them.
void PlanActors::mx_deleteAllActors() {
    platform::log(QStringLiteral("Delete all actors"));
    deleteAllImplantActors();
    deleteLeftNerveActor();
    deleteRightNerveActor();
    deleteTspPlaneActor();
    deleteCurvedPathActors();
    MXSRViewPlanState::forView(view_).forEachFeature([](MXSRViewFeatureState& feature) { feature.deleteAllActors(); });
    view_->setNeedsDisplay(true);
}

void PlanActors::deleteLeftNerveActor() { deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRLeftNerveActor)); }

void PlanActors::deleteRightNerveActor() { deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRRightNerveActor)); }

}  // namespace mx::view3d
