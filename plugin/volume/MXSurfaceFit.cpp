/*
 * Measures a surface's vertices against a closed mesh in passes that each narrow the set. Rim
 * vertices and those outside the grown bounds drop out first, then those inside removed parts. A
 * ray cast classifies the rest as inside or outside, and only then are distances computed, the
 * costliest step being avoided where no distance is needed. The cancel request is asked between
 * and during the passes; a cancelled fit returns early with partial counts.
 */
#include "plugin/volume/MXSurfaceFit.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "plugin/volume/MXFilterAbort.h"

namespace mx {

namespace {

// The points of the edges that one polygon alone uses (by point ids).
std::vector<bool> rimPoints(vtkPolyData* surface) {
    std::vector<bool> rim(static_cast<size_t>(surface->GetNumberOfPoints()), false);
    vtkCellArray* polys = surface->GetPolys();
    if (!polys) return rim;
    std::unordered_map<uint64_t, int> uses;
    uses.reserve(size_t(polys->GetNumberOfCells()) * 2);
    // The smaller id goes into the high 32 bits, so both directions of an edge share one key: 7 to
    // 3 and 3 to 7 both give (3, 7). Point ids must fit in 32 bits, or the unpacking below yields
    // wrong indices.
    auto key = [](vtkIdType a, vtkIdType b) {
        if (a > b) std::swap(a, b);
        return (uint64_t(a) << 32) ^ uint64_t(b);
    };
    vtkNew<vtkIdList> ids;
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        const vtkIdType n = ids->GetNumberOfIds();
        for (vtkIdType i = 0; i < n; ++i) ++uses[key(ids->GetId(i), ids->GetId((i + 1) % n))];
    }
    for (const auto& [edge, count] : uses) {
        if (count != 1) continue;
        rim[size_t(edge >> 32)] = true;
        rim[size_t(edge & 0xffffffffULL)] = true;
    }
    return rim;
}

}  // namespace

double SurfaceFit::facingAt(double q) const {
    if (facing.empty()) return 0.0;
    // With 4 distances, q = 0.5 gives index 2, the third smallest; q = 1 gives 4, which the next
    // line caps at 3.
    const double at = std::clamp(q, 0.0, 1.0) * double(facing.size());
    return facing[std::min(facing.size() - 1, size_t(at))];
}

SurfaceFit measureSurfaceFit(vtkPolyData* mesh, vtkPolyData* surface, const SurfaceFitOptions& options) {
    SurfaceFit fit;
    constexpr vtkIdType kPoll = 1 << 13;
    // Asks the request only at multiples of 8192 but returns the latched flag at every step.
    const auto stop = [&options, &fit](vtkIdType step) {
        if (step % kPoll == 0 && options.cancelled && options.cancelled()) fit.cancelled = true;
        return fit.cancelled;
    };
    if (!mesh || !surface || mesh->GetNumberOfCells() == 0 || surface->GetNumberOfPoints() == 0) return fit;
    const std::vector<bool> rim = options.skipRim ? rimPoints(surface) : std::vector<bool>();
    const double reach = std::max(0.0, options.facingReach);
    double b[6];
    mesh->GetBounds(b);
    for (int a = 0; a < 3; ++a) {
        b[2 * a] -= reach;
        b[2 * a + 1] += reach;
    }
    // The vertices that can lie inside the mesh or face it.
    vtkNew<vtkPoints> near;
    near->SetDataTypeToDouble();
    for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) {
        if (stop(i)) return fit;
        if (!rim.empty() && rim[size_t(i)]) continue;
        // Counted before the bounds test, so vertices far from the mesh still belong to the total.
        ++fit.vertices;
        double p[3];
        surface->GetPoint(i, p);
        if (p[0] < b[0] || p[0] > b[1] || p[1] < b[2] || p[1] > b[3] || p[2] < b[4] || p[2] > b[5]) continue;
        near->InsertNextPoint(p);
    }
    // Those within a removed part are gone.
    for (const vtkSmartPointer<vtkPolyData>& gone : options.removed) {
        if (!gone || gone->GetNumberOfCells() == 0 || near->GetNumberOfPoints() == 0) continue;
        vtkNew<vtkPolyData> probe;
        probe->SetPoints(near);
        vtkNew<vtkSelectEnclosedPoints> within;
        within->SetInputData(probe);
        within->SetSurfaceData(gone);
        within->SetTolerance(1e-7);
        const MXFilterAbort abort(within, options.cancelled);
        within->Update();
        // This asks the request once more, so a cancel that came after the last progress report is
        // also caught before the flags are used.
        if (abort.cancelled()) {
            fit.cancelled = true;
            return fit;
        }
        vtkNew<vtkPoints> kept;
        kept->SetDataTypeToDouble();
        for (vtkIdType i = 0; i < near->GetNumberOfPoints(); ++i) {
            if (within->IsInside(i)) {
                // The vertex was counted in the first pass. It also leaves the candidates, so a
                // second removed mesh holding it cannot subtract it again.
                --fit.vertices;
                continue;
            }
            kept->InsertNextPoint(near->GetPoint(i));
        }
        // The later passes index this compacted list, not the surface's own point ids.
        near->DeepCopy(kept);
    }
    if (near->GetNumberOfPoints() == 0) return fit;
    vtkNew<vtkPolyData> probe;
    probe->SetPoints(near);
    vtkNew<vtkSelectEnclosedPoints> enclosed;
    enclosed->SetInputData(probe);
    enclosed->SetSurfaceData(mesh);
    enclosed->SetTolerance(1e-7);
    const MXFilterAbort abort(enclosed, options.cancelled);
    enclosed->Update();
    if (abort.cancelled()) {
        fit.cancelled = true;
        return fit;
    }
    // The distances' locator is built only when some vertex needs a distance (none inside and no
    // facing reach: the guide build's usual check).
    vtkSmartPointer<vtkImplicitPolyDataDistance> distance;
    for (vtkIdType i = 0; i < near->GetNumberOfPoints(); ++i) {
        // The offset avoids asking again at i = 0, right after the check above; the first poll
        // comes at i = 8191.
        if (stop(i + 1)) return fit;
        const bool in = enclosed->IsInside(i) != 0;
        if (!in && reach <= 0.0) continue;
        if (!distance) {
            distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
            distance->SetInput(mesh);
        }
        double p[3];
        near->GetPoint(i, p);
        // The sign is dropped because the ray cast has already decided the side.
        const double d = std::fabs(distance->EvaluateFunction(p));
        if (in) {
            ++fit.inside;
            if (d > options.depth) ++fit.insideDeeper;
            // The first inside vertex is taken even at depth 0, so that deepestAt holds a real
            // position whenever inside is not 0.
            if (d > fit.deepest || fit.inside == 1) {
                fit.deepest = d;
                for (int a = 0; a < 3; ++a) fit.deepestAt[a] = p[a];
            }
        } else if (d < reach) {
            fit.facing.push_back(d);
        }
    }
    // nearest() and facingAt() rely on ascending order. A cancelled fit returns before this sort.
    std::sort(fit.facing.begin(), fit.facing.end());
    return fit;
}

}  // namespace mx
