#include "plugin/view3d/MXModelOutlineCache.h"

#include <cmath>
#include <mutex>

#include <vtkCellArray.h>
#include <vtkCutter.h>
#include <vtkIdList.h>
#include <vtkPlane.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkStripper.h>

#include "host/cpr/CPRCurvedPath.h"
#include "host/view2d/DCMView.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

// One build of all caches at a time.
std::mutex& buildGate() {
    static std::mutex gate;
    return gate;
}

}  // namespace

// ---- Section geometry ------------------------------------------------------------------------------

MXSectionGeometry MXSectionGeometry::from(const CPRCurvedPath* cutCurve, const CPRCurvedPath* angleCurve) {
    MXSectionGeometry geometry;
    if (cutCurve) geometry.cutPath = cutCurve->bezierPath();
    if (angleCurve) {
        geometry.anglePath = angleCurve->bezierPath();
        geometry.initialNormalZ = angleCurve->initialNormal().z;
        geometry.rightToLeft = angleCurve->isRightToLeft();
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
    if (initialNormalZ > 0.0 || !rightToLeft) return 180.0 - (double(degrees) - 90.0) + 180.0;
    return double(degrees) + 90.0;
}

MXOutlinePointSet MXSectionGeometry::cut(vtkPolyData* mesh, float tsp, int minimumPoints) const {
    if (!mesh || mesh->GetNumberOfPoints() == 0) return {};
    const N3Vector n = cutPath.tangentAtRelativePosition(double(tsp));
    const N3Vector c = cutPath.vectorAtRelativePosition(double(tsp));
    auto plane = vtkSmartPointer<vtkPlane>::New();
    plane->SetOrigin(c.x, c.y, c.z);
    plane->SetNormal(n.x, n.y, n.z);
    auto cutter = vtkSmartPointer<vtkCutter>::New();
    cutter->SetCutFunction(plane);
    cutter->SetInputData(mesh);
    auto stripper = vtkSmartPointer<vtkStripper>::New();
    stripper->SetInputConnection(cutter->GetOutputPort());
    stripper->Update();
    vtkPolyData* contour = stripper->GetOutput();
    if (!contour || contour->GetNumberOfPoints() <= 3) return {};
    const double center[3] = {c.x, c.y, c.z};
    return SRViewMXAdd::_arrayOfPointsArrayFromContourPolydata(contour, center, angleAtTsp(tsp), minimumPoints, false);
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

void MXModelOutlineCache::startBuild(vtkSmartPointer<vtkPolyData> mesh, MXSectionGeometry geometry, std::function<void()> finished) {
    if (building_) return;
    building_ = true;
    deletionRequested_ = false;
    auto control = std::make_shared<Control>();
    control_ = control;
    platform::Dispatch::globalAsync([this, control, mesh, geometry = std::move(geometry), finished = std::move(finished)] {
        QMap<QString, MXOutlinePointSet> built;
        {
            const std::lock_guard<std::mutex> lock(buildGate());
            for (int k = 0; k <= 100 && !control->stop; ++k) {
                const float tsp = float(k) / 100.0f;
                built.insert(MXPluginHub::ftspKeyWithFtsp(tsp), geometry.cut(mesh, tsp, 5));
            }
        }
        platform::Dispatch::mainSync([this, control, &built, &finished] {
            // The cache is gone (the view closed): nothing to hand back.
            if (!control->alive || control_ != control) return;
            building_ = false;
            control_.reset();
            if (!deletionRequested_) entries_ = std::move(built);
            if (finished) finished();
        });
    });
}

}  // namespace mx
