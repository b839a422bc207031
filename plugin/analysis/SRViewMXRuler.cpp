#include "plugin/analysis/SRViewMXRuler.h"

#include <vector>

#include <vtkActor.h>
#include <vtkFloatArray.h>
#include <vtkParametricFunctionSource.h>
#include <vtkParametricSpline.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyLine.h>
#include <vtkProperty.h>
#include <vtkSmartPointer.h>
#include <vtkTubeFilter.h>

#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/QtLog.h"
#include "plugin/analysis/AnalysisActors.h"
#include "plugin/analysis/AnalysisUndo.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/logic/BoltonAnalysis.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

constexpr char kRulerCurvedPathActor[] = "MXSRRulerCurvedPathActor";
constexpr double kPointRadius = 0.3;

int validRulerIndex(int index) { return index >= 0 && index <= 2 ? index : 0; }

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

MXUndoManager* undoManager() {
    MXPluginHub* hub = MXPluginHub::isPluginON() ? MXPluginHub::plugin() : nullptr;
    return hub ? hub->undoManager() : nullptr;
}

void toArray(const N3Vector& v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// A two-point line with "TubeRadius" as its active scalars, tubed with `sides` sides.
vtkSmartPointer<vtkPolyData> tubeAlong(vtkPoints* points, float radius, int sides, bool capping) {
    auto line = vtkSmartPointer<vtkPolyData>::New();
    line->SetPoints(points);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->InsertNextCell(vtkIdType(points->GetNumberOfPoints()));
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) cells->InsertCellPoint(i);
    line->SetLines(cells);
    auto radii = vtkSmartPointer<vtkFloatArray>::New();
    radii->SetName("TubeRadius");
    radii->SetNumberOfTuples(points->GetNumberOfPoints());
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) radii->SetValue(i, radius);
    line->GetPointData()->AddArray(radii);
    line->GetPointData()->SetActiveScalars("TubeRadius");
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputData(line);
    tube->SetNumberOfSides(sides);
    tube->SetVaryRadiusToVaryRadiusByAbsoluteScalar();
    tube->SetCapping(capping);
    tube->Update();
    return tube->GetOutput();
}

void showPolyData(vtkActor* actor, vtkPolyData* polyData) {
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(polyData);
        mapper->ScalarVisibilityOff();
    }
}

void style(vtkActor* actor, double r, double g, double b, double opacity) {
    actor->GetProperty()->SetColor(r, g, b);
    actor->GetProperty()->SetOpacity(opacity);
    actor->SetPickable(false);
    actor->SetDragable(false);
}

}  // namespace

SRViewMXRuler::SRViewMXRuler(SRView* view) : view_(view) { Q_ASSERT(view); }

// ---- Rulers ---------------------------------------------------------------------------------------

MXRuler* SRViewMXRuler::rulerAtIndex(int index) { return stateOf(view_).rulers[size_t(validRulerIndex(index))].get(); }

int SRViewMXRuler::indexOfRuler(const MXRuler* ruler) const {
    const MXAnalysisViewState& s = stateOf(view_);
    for (int i = 0; i < 3; ++i)
        if (s.rulers[size_t(i)].get() == ruler) return i;
    return 0;
}

MXRuler* SRViewMXRuler::getRuler0() { return rulerAtIndex(0); }
MXRuler* SRViewMXRuler::getRuler1() { return rulerAtIndex(1); }
MXRuler* SRViewMXRuler::getRuler2() { return rulerAtIndex(2); }
MXRuler* SRViewMXRuler::getRuler() { return rulerAtIndex(currentRulerIndex()); }

void SRViewMXRuler::setCurrentRulerIndex(int index) { stateOf(view_).currentRulerIndex = validRulerIndex(index); }

int SRViewMXRuler::currentRulerIndex() const { return stateOf(view_).currentRulerIndex; }

void SRViewMXRuler::loadRuler() {
    getRuler1()->mode = MXRuler::Paired;
    getRuler2()->mode = MXRuler::Paired;
    setCurrentRulerIndex(0);
}

void SRViewMXRuler::closeAndReleaseRuler() {
    MXAnalysisViewState& s = stateOf(view_);
    // The view is going: the windows' close must not reach the view again.
    if (s.rulerWindowController) {
        std::unique_ptr<MXRulerWindowController> window = std::move(s.rulerWindowController);
        window.reset();
    }
    if (s.orthoRulerWindowController) {
        std::unique_ptr<MXOrthoRulerWindowController> window = std::move(s.orthoRulerWindowController);
        window.reset();
    }
    deleteAllRulerActors();
    setCurrentRulerIndex(0);
}

void SRViewMXRuler::setRuler1IsCurrent() {
    setCurrentRulerIndex(1);
    getRuler1()->isActive = true;
    getRuler2()->isActive = false;
}

void SRViewMXRuler::setRuler2IsCurrent() {
    setCurrentRulerIndex(2);
    getRuler2()->isActive = true;
    getRuler1()->isActive = false;
}

void SRViewMXRuler::setIndexOfReferenceTooth(long long row) {
    getRuler1()->indexOfReferenceTooth = row;
    getRuler2()->indexOfReferenceTooth = row;
    getRuler()->indexOfReferenceTooth = row;
}

// ---- Windows --------------------------------------------------------------------------------------

void SRViewMXRuler::forceOpenRuler() { stateOf(view_).forceOpenRuler = true; }

bool SRViewMXRuler::isForceOpenRuler() const { return stateOf(view_).forceOpenRuler; }

bool SRViewMXRuler::isOrthoRulerWindowVisible() const {
    const MXAnalysisViewState& s = stateOf(view_);
    return s.orthoRulerWindowController && s.orthoRulerWindowController->isVisible();
}

void SRViewMXRuler::openRulerController() {
    MXAnalysisViewState& s = stateOf(view_);
    if (isOrthoRulerWindowVisible() && currentRulerIndex() != 0 && !s.forceOpenRuler) return;
    s.previousToolMode = view_->currentTool();
    setCurrentRulerIndex(0);
    getRuler0()->isActive = true;
    if (!s.rulerWindowController) s.rulerWindowController = std::make_unique<MXRulerWindowController>(view_, getRuler0());
    s.rulerWindowController->showWindow();
    s.rulerWindowController->setWindowLevel(MXRulerWindowController::kWindowLevel);
    s.rulerWindowController->configure();
    s.forceOpenRuler = false;
    displayMeasure();
}

void SRViewMXRuler::openOrthoRulerController() {
    MXAnalysisViewState& s = stateOf(view_);
    s.previousToolMode = view_->currentTool();
    setRuler1IsCurrent();
    if (!s.orthoRulerWindowController) s.orthoRulerWindowController = std::make_unique<MXOrthoRulerWindowController>(view_, getRuler());
    s.orthoRulerWindowController->showWindow();
    s.orthoRulerWindowController->setWindowLevel(MXOrthoRulerWindowController::kWindowLevel);
    // The redraw configures the window.
    displayMeasure();
}

void SRViewMXRuler::rulerDidClose() {
    getRuler()->isActive = false;
    if (SRController* controller = view_->controller())
        SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(stateOf(view_).previousToolMode));
}

void SRViewMXRuler::orthoRulerDidClose() {
    getRuler1()->isActive = false;
    getRuler2()->isActive = false;
    if (SRController* controller = view_->controller())
        SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(stateOf(view_).previousToolMode));
}

MXRulerWindowController* SRViewMXRuler::rulerWindowController() const { return stateOf(view_).rulerWindowController.get(); }

MXOrthoRulerWindowController* SRViewMXRuler::orthoRulerWindowController() const { return stateOf(view_).orthoRulerWindowController.get(); }

// ---- Editing --------------------------------------------------------------------------------------

void SRViewMXRuler::registerAddUndo() { analysis::Undo::registerAddRulerPoint(undoManager(), currentRulerIndex()); }

void SRViewMXRuler::registerDeleteUndo() { analysis::Undo::registerDeleteRulerMeasure(undoManager(), currentRulerIndex()); }

void SRViewMXRuler::addMeasure3DPoint(const double point[3]) {
    MXRuler* ruler = getRuler();
    registerAddUndo();
    ruler->insertMeasurePointAtPosition(point[0], point[1], point[2]);
    const auto n = int32_t(ruler->pointCount());
    if (ruler->mode == MXRuler::Continuous)
        ruler->indexOfSelectedMeasure = n - 2;
    else
        ruler->indexOfSelectedMeasure = n % 2 == 1 ? n / 2 : n / 2 - 1;
    displayMeasure();
}

bool SRViewMXRuler::canRemovePoints(std::initializer_list<int> indices) {
    const MXRulerActorLists& actors = stateOf(view_).rulerActors[size_t(currentRulerIndex())];
    for (int i : indices) {
        if (i < 0 || i >= getRuler()->pointCount()) continue;
        if (i >= actors.measurePoint3DActorArray.size() || !actors.measurePoint3DActorArray.at(i)) {
            platform::logError(QStringLiteral("the ruler has no marker for point %1: the point is kept").arg(i));
            return false;
        }
    }
    return true;
}

void SRViewMXRuler::removeMeasure3DPointAtIndex(int index) {
    MXRuler* ruler = getRuler();
    MXActorArray& markers = stateOf(view_).rulerActors[size_t(currentRulerIndex())].measurePoint3DActorArray;
    if (index < 0 || index >= markers.size() || !markers.at(index)) {
        platform::logError(QStringLiteral("the ruler has no marker for point %1: the point is kept").arg(index));
        return;
    }
    SRViewMXPolydata(view_).mx_deleteActor(markers.at(index));
    markers.removeAt(index);
    if (index < ruler->pointCount()) ruler->point3DPositionArray().removeAt(index);
}

void SRViewMXRuler::deleteMeasureAtIndex(int index) {
    MXRuler* ruler = getRuler();
    int i = ruler->mode == MXRuler::Paired ? 2 * index : index;
    // With hidden markers nothing can be removed: then nothing is registered either.
    if (!canRemovePoints({i, i + 1})) return;
    registerDeleteUndo();
    for (int k = 0; k < 2; ++k) {
        if (i >= ruler->pointCount()) return;
        removeMeasure3DPointAtIndex(i);
    }
    displayMeasure();
}

void SRViewMXRuler::deleteLastMeasure() {
    MXRuler* ruler = getRuler();
    const int n = int(ruler->pointCount());
    if (n < 2) return;
    const bool paired = ruler->mode == MXRuler::Paired;
    if (!(paired ? canRemovePoints({n - 1, n - 2}) : canRemovePoints({n - 1}))) return;
    registerDeleteUndo();
    removeMeasure3DPointAtIndex(n - 1);
    if (paired) removeMeasure3DPointAtIndex(n - 2);
    displayMeasure();
}

void SRViewMXRuler::deleteAllMeasures() {
    MXRuler* ruler = getRuler();
    const int index = currentRulerIndex();
    registerDeleteUndo();
    deleteAllMeasurePlaneActor();
    deleteActorsOfRuler(index, false, true, false, false);
    if (ruler->pointCount() > 0) {
        deleteActorsOfRuler(index, true, false, false, false);
        ruler->reset();
    }
    deleteAllOrthoActor(index);
    view_->setNeedsDisplay(true);
}

void SRViewMXRuler::zLevelAllMeasure3DPoints() {
    MXRuler* ruler = getRuler();
    // At most two points are left as they are: nothing to undo.
    if (ruler->pointCount() > 2) {
        registerDeleteUndo();
        std::vector<N3Vector> points;
        for (qsizetype i = 0; i < ruler->pointCount(); ++i) points.push_back(ruler->pointAtIndex(i));
        MXGeometry::laplacianSmoothZ3DPoints(points, 1.0);
        QVariantList levelled;
        for (const N3Vector& p : points) levelled.append(platform::boxed(platform::Point3D(p.x, p.y, p.z)));
        ruler->point3DPositionArray() = levelled;
    }
    displayMeasure();
}

void SRViewMXRuler::restoreRulerPoint3DPositionArrayWithArray(const QVariantList& points, int rulerIndex) {
    const int target = validRulerIndex(rulerIndex);
    MXRuler* ruler = rulerAtIndex(target);
    QVariantList kept;
    for (const QVariant& value : points)
        if (value.userType() == qMetaTypeId<platform::Point3D>()) kept.append(value);
    ruler->setOrthodonticRange(MXRuler::orthodonticRangeForNumberOfPoints(kept.size()));
    // The target's own old actors go (they would stay in the view when it is not current).
    deleteActorsOfRuler(target, true, true, true, false);
    ruler->point3DPositionArray() = kept;
    displayMeasure();
}

// ---- Drawing --------------------------------------------------------------------------------------

void SRViewMXRuler::displayMeasure() {
    const int current = currentRulerIndex();
    if (current == 0) {
        displayCurrentMeasure();
        if (MXRulerWindowController* window = rulerWindowController()) window->configure();
    } else {
        deleteAllMeasurePlaneActor();
        for (int index : {1, 2}) {
            setCurrentRulerIndex(index);
            displayCurrentMeasure();
            displayAlignMeasure();
        }
        setCurrentRulerIndex(current);
        if (getRuler()->isCurveEnabled) displayRulerCurvedPath();
        updateBolton();
        configureOrthoRulerWindow();
    }
    view_->setNeedsDisplay(true);
}

void SRViewMXRuler::displayCurrentMeasure() {
    MXRuler* ruler = getRuler();
    deleteActorsOfRuler(currentRulerIndex(), true, true, false, false);
    if (!ruler->showMeasures) return;
    displayAllMeasure3DPoints();
    displayRulerLinesContinuous(ruler->mode == MXRuler::Continuous);
}

void SRViewMXRuler::displayAlignMeasure() {
    deleteAllOrthoActor(currentRulerIndex());
    MXRuler* ruler = getRuler();
    ruler->updateCurve();
    if (ruler->isCurveEnabled) {
        displayAllAlignPoints();
        displayRulerLinesAlign();
    }
}

namespace {

struct ActiveRange {
    int step;
    int sel;
    bool isActive;
    long long first;
    long long last;
    bool active(long long i) const { return isActive && i >= first && i <= last; }
};

ActiveRange activeRangeOf(const MXRuler& r) {
    const int step = r.mode == MXRuler::Continuous ? 1 : 2;
    return {step, r.indexOfSelectedMeasure * step, r.isActive, 2 * r.startMeasure, 2 * r.endMeasure + 1};
}

}  // namespace

void SRViewMXRuler::displayAllMeasure3DPoints() {
    MXRuler* ruler = getRuler();
    const ActiveRange range = activeRangeOf(*ruler);
    MXActorArray& markers = stateOf(view_).rulerActors[size_t(currentRulerIndex())].measurePoint3DActorArray;
    SRViewMXPolydata polydata(view_);
    for (qsizetype i = 0; i < ruler->pointCount(); ++i) {
        double r = 0, g = 1, b = 1, opacity = 1.0;
        if (ruler->indexOfSelectedMeasure >= 0 && (i == range.sel || i == range.sel + 1)) {
            r = 229.0 / 255.0;
            g = 205.0 / 255.0;
            b = 1.0;
        }
        if (!range.active(i)) {
            r = g = b = 1.0;
            opacity = 0.3;
        }
        double center[3];
        toArray(ruler->pointAtIndex(i), center);
        markers.append(polydata.point3DActorAtPosition(center, kPointRadius, r, g, b, opacity));
    }
}

void SRViewMXRuler::displayRulerLinesContinuous(bool continuous) {
    MXRuler* ruler = getRuler();
    const ActiveRange range = activeRangeOf(*ruler);
    const long long n = ruler->pointCount();
    const int step = continuous ? 1 : 2;
    for (long long i = 0; i < n - 1; i += step) {
        double from[3], to[3];
        toArray(ruler->pointAtIndex(i), from);
        toArray(ruler->pointAtIndex(i + 1), to);
        const bool selected = i == range.sel;
        renderRulerLine(from, to, selected, range.active(i), currentRulerIndex(), false);
        if (currentRulerIndex() != 0 && selected) renderPlanes(from, to);
    }
}

void SRViewMXRuler::displayRulerLinesAlign() {
    MXRuler* ruler = getRuler();
    const QVariantList& aligned = ruler->alignCurvePoint3DPositionArray;
    for (qsizetype i = 0; i + 1 < aligned.size(); ++i) {
        const auto a = aligned.at(i).value<platform::Point3D>();
        const auto b = aligned.at(i + 1).value<platform::Point3D>();
        const double from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
        renderRulerLine(from, to, i == ruler->indexOfSelectedMeasure, ruler->isActive, currentRulerIndex(), true);
    }
}

void SRViewMXRuler::renderRulerLine(const double from[3], const double to[3], bool selected, bool active, int rulerIndex,
                                    bool align) {
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    MXRulerActorLists& lists = stateOf(view_).rulerActors[size_t(rulerIndex)];
    (align ? lists.rulerLineAlignActors : lists.rulerLineActors).append(actor);
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(from);
    points->InsertNextPoint(to);
    showPolyData(actor, tubeAlong(points, selected ? 0.09f : 0.05f, 20, false));
    if (align)
        style(actor, 0, 1, 0, rulerAtIndex(rulerIndex)->isActive ? 1.0 : 0.5);
    else if (selected && active)
        style(actor, 1, 0, 1, 1.0);
    else if (active)
        style(actor, 0, 1, 1, 1.0);
    else
        style(actor, 1, 1, 1, 0.2);
}

void SRViewMXRuler::renderPlanes(const double p1[3], const double p2[3]) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    MXActorArray& planes = s.actors->part<analysis::ActorSet>().rulerPlaneActors;
    double normal[3];
    SRViewMXPolydata::normalizedVector(normal, p2, p1);
    for (const double* center : {p1, p2}) {
        vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!actor) return;
        planes.append(actor);
        auto plane = vtkSmartPointer<vtkPlaneSource>::New();
        plane->SetOrigin(0, 0, 0);
        plane->SetPoint1(0, 3, 0);
        plane->SetPoint2(3, 0, 0);
        plane->SetCenter(center[0], center[1], center[2]);
        plane->SetNormal(normal);
        plane->Update();
        showPolyData(actor, plane->GetOutput());
        style(actor, 1, 0, 1, 0.5);
    }
}

void SRViewMXRuler::displayAllAlignPoints() {
    MXRuler* ruler = getRuler();
    MXActorArray& markers = stateOf(view_).rulerActors[size_t(currentRulerIndex())].measureAlignPoint3DActorArray;
    SRViewMXPolydata polydata(view_);
    const QVariantList& aligned = ruler->alignCurvePoint3DPositionArray;
    for (qsizetype i = 0; i < aligned.size(); ++i) {
        const auto p = aligned.at(i).value<platform::Point3D>();
        const double center[3] = {p.x, p.y, p.z};
        const bool midline = i == ruler->indexOfMidlineAlignPoint;
        markers.append(polydata.point3DActorAtPosition(center, kPointRadius, midline ? 1 : 0, midline ? 0 : 1, 0, 1.0));
    }
}

void SRViewMXRuler::displayRulerCurvedPath() {
    const std::optional<QVariantList> nodes = getRuler()->curvePoints();
    if (!nodes || nodes->isEmpty()) return;
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const QVariant& node : *nodes) {
        const auto p = node.value<platform::Point3D>();
        points->InsertNextPoint(p.x, p.y, p.z);
    }
    auto spline = vtkSmartPointer<vtkParametricSpline>::New();
    spline->SetPoints(points);
    auto source = vtkSmartPointer<vtkParametricFunctionSource>::New();
    source->SetParametricFunction(spline);
    source->SetUResolution(10 * int(nodes->size()));
    source->Update();
    vtkPoints* samples = source->GetOutput()->GetPoints();
    if (!samples) return;
    vtkSmartPointer<vtkPolyData> tube = tubeAlong(samples, 0.02f, 5, true);
    deleteCurveActor();
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!actor || !s.actors) return;
    style(actor, 0, 1, 0, 0.5);
    s.actors->actorDictionary.insert(QString::fromLatin1(kRulerCurvedPathActor), actor);
    showPolyData(actor, tube);
    view_->setNeedsDisplay(true);
}

// ---- Deleting actors ------------------------------------------------------------------------------

void SRViewMXRuler::deleteAllMeasurePlaneActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    MXActorArray& planes = s.actors->part<analysis::ActorSet>().rulerPlaneActors;
    for (const MXActorPtr& actor : planes) SRViewMXPolydata(view_).mx_deleteActor(actor);
    planes.clear();
}

void SRViewMXRuler::deleteActorsOfRuler(int rulerIndex, bool markers, bool lines, bool alignLines, bool alignPoints) {
    MXRulerActorLists& lists = stateOf(view_).rulerActors[size_t(validRulerIndex(rulerIndex))];
    SRViewMXPolydata polydata(view_);
    const auto clear = [&](MXActorArray& actors) {
        for (const MXActorPtr& actor : actors) polydata.mx_deleteActor(actor);
        actors.clear();
    };
    if (markers) clear(lists.measurePoint3DActorArray);
    if (lines) clear(lists.rulerLineActors);
    if (alignLines) clear(lists.rulerLineAlignActors);
    if (alignPoints) clear(lists.measureAlignPoint3DActorArray);
}

void SRViewMXRuler::deleteCurveActor() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return;
    const QString key = QString::fromLatin1(kRulerCurvedPathActor);
    if (vtkActor* actor = s.actors->actorDictionary.value(key)) SRViewMXPolydata(view_).mx_deleteActor(actor);
    s.actors->actorDictionary.remove(key);
}

void SRViewMXRuler::deleteAllOrthoActor(int rulerIndex) {
    deleteCurveActor();
    deleteActorsOfRuler(rulerIndex, false, false, true, true);
    rulerAtIndex(rulerIndex)->alignCurvePoint3DPositionArray.clear();
}

void SRViewMXRuler::deleteAllRulerActors() {
    deleteAllMeasurePlaneActor();
    deleteCurveActor();
    for (int i = 0; i < 3; ++i) deleteActorsOfRuler(i, true, true, true, true);
}

// ---- Orthodontic analysis ------------------------------------------------------------------------

void SRViewMXRuler::updateBolton() {
    analysis::updateBolton(*getRuler1(), *getRuler2(), getRuler()->indexOfReferenceTooth);
}

// ---- The orthodontic window ----------------------------------------------------------------------

void SRViewMXRuler::configureOrthoRulerWindow() {
    if (MXOrthoRulerWindowController* window = orthoRulerWindowController()) window->configure();
}

}  // namespace mx
