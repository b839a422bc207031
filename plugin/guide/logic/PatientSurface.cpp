#include "plugin/guide/logic/PatientSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include <vtkClipPolyData.h>
#include <vtkFeatureEdges.h>
#include <vtkPlanes.h>
#include <vtkPoints.h>

#include "platform/QtLog.h"
#include "plugin/guide/logic/ClipPlanes.h"

namespace mx::guide {

namespace {

// A point's coordinates as a hash key with the meaning of ==: -0 and +0 are the same key. Points
// with a NaN coordinate equal nothing and are never keys.
struct ExactPoint {
    double x, y, z;
    bool operator==(const ExactPoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct ExactPointHash {
    static uint64_t bits(double v) {
        v += 0.0;  // -0 becomes +0, so equal values hash alike
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    size_t operator()(const ExactPoint& p) const {
        uint64_t h = bits(p.x) * 0x9E3779B97F4A7C15ULL;
        h ^= bits(p.y) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h ^= bits(p.z) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        return size_t(h ^ (h >> 29));
    }
};

bool hasNaN(const double p[3]) { return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]); }

}  // namespace

vtkSmartPointer<vtkPolyData> PatientSurface::polydataWithExtendedBoundariesFromPolydata(vtkPolyData* mesh,
                                                                                        bool reverse) {
    return polydataWithExtendedBoundariesFromPolydata(mesh, reverse, std::nullopt);
}

vtkSmartPointer<vtkPolyData> PatientSurface::polydataWithExtendedBoundariesFromPolydata(vtkPolyData* mesh, bool reverse,
                                                                                        std::optional<double> level) {
    platform::log("Start _polydataWithExtendedBoundariesFromPolydata");
    if (!mesh) {
        platform::log("*** End _polydataWithExtendedBoundariesFromPolydata");
        return nullptr;
    }
    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->DeepCopy(mesh);

    auto border = vtkSmartPointer<vtkFeatureEdges>::New();
    border->SetInputData(mesh);
    border->BoundaryEdgesOn();
    border->FeatureEdgesOff();
    border->NonManifoldEdgesOff();
    border->ManifoldEdgesOff();
    border->ColoringOff();
    border->Update();
    vtkPoints* borderPoints = border->GetOutput()->GetPoints();
    vtkPoints* points = result->GetPoints();

    if (borderPoints && borderPoints->GetNumberOfPoints() > 0 && points) {
        double bounds[6];
        result->GetBounds(bounds);
        double zTarget = reverse ? bounds[5] : bounds[4];
        if (level && std::isfinite(*level)) zTarget = reverse ? std::max(zTarget, *level) : std::min(zTarget, *level);

        std::unordered_set<ExactPoint, ExactPointHash> keys;
        keys.reserve(size_t(borderPoints->GetNumberOfPoints()));
        for (vtkIdType i = 0; i < borderPoints->GetNumberOfPoints(); ++i) {
            double b[3];
            borderPoints->GetPoint(i, b);
            if (!hasNaN(b)) keys.insert({b[0], b[1], b[2]});
        }
        // Every mesh point equal to a border point moves; a moved point only ever equals a border
        // point at the target level, so one pass over the points gives the same result as
        // comparing each border point with each mesh point.
        bool moved = false;
        for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
            double p[3];
            points->GetPoint(i, p);
            if (keys.count({p[0], p[1], p[2]})) {
                points->SetPoint(i, p[0], p[1], zTarget);
                moved = true;
            }
        }
        if (moved) points->Modified();
    }
    platform::log("*** End _polydataWithExtendedBoundariesFromPolydata");
    return result;
}

void PatientSurface::safeClipCorners(const double meshBounds[6], const double bounds[6], bool reverse,
                                     double corners[8][3]) {
    const double zFar = reverse ? meshBounds[4] : meshBounds[5];
    const double h = reverse ? bounds[5] - zFar : zFar - bounds[4];
    const double delta = 3.0 * h / 20.0;
    const double zNear = reverse ? bounds[5] : bounds[4];

    const double near[4][2] = {{bounds[0], bounds[2]}, {bounds[0], bounds[3]}, {bounds[1], bounds[3]}, {bounds[1], bounds[2]}};
    auto unit = [](double dx, double dy, double out[2]) {
        const double length = std::sqrt(dx * dx + dy * dy);
        out[0] = length > 0.0 ? dx / length : 0.0;
        out[1] = length > 0.0 ? dy / length : 0.0;
    };
    double d1[2], d2[2];
    unit(near[2][0] - near[0][0], near[2][1] - near[0][1], d1);
    unit(near[3][0] - near[1][0], near[3][1] - near[1][1], d2);
    // Each far corner lies outwards of its near corner along the diagonal through it.
    const double* outwards[4] = {d1, d2, d1, d2};
    const double sign[4] = {-1.0, -1.0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = near[i][0];
        corners[i][1] = near[i][1];
        corners[i][2] = zNear;
        corners[i + 4][0] = near[i][0] + sign[i] * delta * outwards[i][0];
        corners[i + 4][1] = near[i][1] + sign[i] * delta * outwards[i][1];
        corners[i + 4][2] = zFar;
    }
}

vtkSmartPointer<vtkPolyData> PatientSurface::safeClipModel(vtkPolyData* mesh, const double bounds[6], bool reverse) {
    if (!mesh) return nullptr;
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (mesh->GetNumberOfPoints() == 0 || mesh->GetNumberOfCells() == 0) return result;
    double meshBounds[6];
    mesh->GetBounds(meshBounds);
    double corners[8][3];
    safeClipCorners(meshBounds, bounds, reverse, corners);

    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(mesh);
    clip->SetClipFunction(ClipPlanes::planesForPoints(corners, reverse));
    clip->InsideOutOn();
    clip->SetValue(0.0);
    clip->Update();
    // Nothing inside: an empty mesh, without the stray points the clip may leave.
    if (clip->GetOutput()->GetNumberOfCells() > 0) result->ShallowCopy(clip->GetOutput());
    return result;
}

}  // namespace mx::guide
