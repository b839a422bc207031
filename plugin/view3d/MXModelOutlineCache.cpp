#include "plugin/view3d/MXModelOutlineCache.h"

#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCutter.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkPlane.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkStripper.h>

#include "host/records/CPRCurvedPath.h"
#include "host/view2d/DCMView.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx {

namespace {

// One build of all caches at a time.
std::mutex& buildGate() {
    static std::mutex gate;
    return gate;
}

// The cut of a polygon mesh by the plane through `origin` with normal `normal`: one line segment per
// polygon that the plane crosses, its ends on the crossed edges; ends on the same edge are one
// point, so that the segments join into contours. Only the polygons near the plane are looked at,
// which makes a section of a dense scan cheap; meshes with strips go through the toolkit's cutter.
vtkSmartPointer<vtkPolyData> planeCut(vtkPolyData* mesh, const double origin[3], const double normal[3]) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    vtkPoints* points = mesh->GetPoints();
    vtkCellArray* polys = mesh->GetPolys();
    if (!points || !polys) return result;
    const vtkIdType count = points->GetNumberOfPoints();
    std::vector<double> distance(static_cast<size_t>(count));
    if (auto* floats = vtkFloatArray::SafeDownCast(points->GetData())) {
        const float* xyz = floats->GetPointer(0);
        for (vtkIdType i = 0; i < count; ++i)
            distance[size_t(i)] = (xyz[3 * i] - origin[0]) * normal[0] + (xyz[3 * i + 1] - origin[1]) * normal[1] +
                                  (xyz[3 * i + 2] - origin[2]) * normal[2];
    } else {
        for (vtkIdType i = 0; i < count; ++i) {
            double p[3];
            points->GetPoint(i, p);
            distance[size_t(i)] = (p[0] - origin[0]) * normal[0] + (p[1] - origin[1]) * normal[1] + (p[2] - origin[2]) * normal[2];
        }
    }
    auto cutPoints = vtkSmartPointer<vtkPoints>::New();
    auto lines = vtkSmartPointer<vtkCellArray>::New();
    std::unordered_map<quint64, vtkIdType> pointOfEdge;
    auto edgePoint = [&](vtkIdType a, vtkIdType b) {
        if (a > b) std::swap(a, b);
        const quint64 key = (quint64(a) << 32) | quint64(b);
        auto it = pointOfEdge.find(key);
        if (it != pointOfEdge.end()) return it->second;
        double pa[3], pb[3];
        points->GetPoint(a, pa);
        points->GetPoint(b, pb);
        const double da = distance[size_t(a)], db = distance[size_t(b)];
        const double t = da == db ? 0.0 : da / (da - db);
        const vtkIdType id = cutPoints->InsertNextPoint(pa[0] + t * (pb[0] - pa[0]), pa[1] + t * (pb[1] - pa[1]), pa[2] + t * (pb[2] - pa[2]));
        pointOfEdge.emplace(key, id);
        return id;
    };
    const vtkIdType* ids = nullptr;
    vtkIdType n = 0;
    vtkIdType crossing[8];
    for (polys->InitTraversal(); polys->GetNextCell(n, ids);) {
        int found = 0;
        for (vtkIdType i = 0; i < n && found < 8; ++i) {
            const vtkIdType a = ids[i], b = ids[(i + 1) % n];
            if ((distance[size_t(a)] >= 0.0) != (distance[size_t(b)] >= 0.0)) crossing[found++] = edgePoint(a, b);
        }
        for (int k = 0; k + 1 < found; k += 2) {
            const vtkIdType segment[2] = {crossing[k], crossing[k + 1]};
            lines->InsertNextCell(2, segment);
        }
    }
    result->SetPoints(cutPoints);
    result->SetLines(lines);
    return result;
}

}  // namespace

// ---- Section geometry ------------------------------------------------------------------------------

MXSectionGeometry MXSectionGeometry::from(const CPRCurvedPath* cutCurve, const CPRCurvedPath* angleCurve) {
    MXSectionGeometry geometry;
    if (cutCurve) geometry.cutPath = cutCurve->bezierPath();
    if (angleCurve) {
        geometry.anglePath = angleCurve->bezierPath();
        geometry.hasAngleCurve = true;
    }
    return geometry;
}

double MXSectionGeometry::angleAtTsp(float tsp) const {
    N3Vector tangent{0.0, 0.0, 0.0};
    if (hasAngleCurve) {
        const N3Vector t = anglePath.tangentAtRelativePosition(double(tsp));
        tangent = {double(float(t.x)), double(float(t.y)), double(float(t.z))};
    }
    const double radians = DCMView::angleBetweenVector(tangent, N3Vector{0.0, 1.0, 0.0});
    const float degrees = float(radians * 180.0 / M_PI);
    // The section image runs across the section along n = (t.y, -t.x, 0) whatever the curve's
    // initial normal and the direction it was drawn in: the turn brings n onto the Y axis, so that
    // a contour's u is its distance along n. The angle to Y is unsigned; the tangent's x tells
    // the side.
    if (tangent.x > 0.0) return double(degrees) + 90.0;
    return 180.0 - (double(degrees) - 90.0) + 180.0;
}

MXOutlinePointSet MXSectionGeometry::cut(vtkPolyData* mesh, float tsp, int minimumPoints) const {
    if (!mesh || mesh->GetNumberOfPoints() == 0) return {};
    const N3Vector n = cutPath.tangentAtRelativePosition(double(tsp));
    const N3Vector c = cutPath.vectorAtRelativePosition(double(tsp));
    auto stripper = vtkSmartPointer<vtkStripper>::New();
    if (mesh->GetNumberOfStrips() > 0) {
        auto plane = vtkSmartPointer<vtkPlane>::New();
        plane->SetOrigin(c.x, c.y, c.z);
        plane->SetNormal(n.x, n.y, n.z);
        auto cutter = vtkSmartPointer<vtkCutter>::New();
        cutter->SetCutFunction(plane);
        cutter->SetInputData(mesh);
        stripper->SetInputConnection(cutter->GetOutputPort());
    } else {
        const double origin[3] = {c.x, c.y, c.z}, normal[3] = {n.x, n.y, n.z};
        stripper->SetInputData(planeCut(mesh, origin, normal));
    }
    stripper->Update();
    vtkPolyData* contour = stripper->GetOutput();
    if (!contour || contour->GetNumberOfPoints() <= 3) return {};
    const double center[3] = {c.x, c.y, c.z};
    return view3d::SectionCuts::arrayOfPointsArrayFromContourPolydata(contour, center, angleAtTsp(tsp), minimumPoints, false);
}

// ---- The cache -------------------------------------------------------------------------------------

MXModelOutlineCache::~MXModelOutlineCache() { cancel(); }

std::optional<MXOutlinePointSet> MXModelOutlineCache::entry(const QString& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it.value();
}

void MXModelOutlineCache::requestDeletion() {
    deletionRequested_ = true;
    if (control_) control_->stop = true;
}

void MXModelOutlineCache::cancel() {
    if (!control_) return;
    control_->stop = true;
    control_->alive = false;
    control_.reset();
    building_ = false;
}

void MXModelOutlineCache::startBuild(vtkSmartPointer<vtkPolyData> mesh, MXSectionGeometry geometry,
                                     std::function<void(const std::string& error)> finished) {
    if (building_) return;
    building_ = true;
    deletionRequested_ = false;
    auto control = std::make_shared<Control>();
    control_ = control;
    const std::function<void(float)> step = workerStep;
    platform::Dispatch::globalAsync([this, control, mesh, geometry = std::move(geometry), finished = std::move(finished), step] {
        QMap<QString, MXOutlinePointSet> built;
        std::string error;
        {
            const std::lock_guard<std::mutex> lock(buildGate());
            // A build whose work throws ends all the same, with no outline: what stopped it goes back.
            error = platform::runCatching([&] {
                for (int k = 0; k <= 100 && !control->stop; ++k) {
                    const float tsp = float(k) / 100.0f;
                    if (step) step(tsp);
                    built.insert(MXPluginHub::ftspKeyWithFtsp(tsp), geometry.cut(mesh, tsp, 5));
                }
            });
        }
        if (!error.empty()) platform::logError(QStringLiteral("Model outlines not computed : %1").arg(QString::fromStdString(error)));
        platform::Dispatch::mainSync([this, control, &built, &finished, &error] {
            // The cache is gone (the view closed): nothing to hand back.
            if (!control->alive || control_ != control) return;
            building_ = false;
            control_.reset();
            if (!deletionRequested_ && error.empty()) entries_ = std::move(built);
            if (finished) finished(error);
        });
    });
}

}  // namespace mx
