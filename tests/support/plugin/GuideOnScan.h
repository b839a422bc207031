#pragma once
// How a guide built on the jaw phantom's scan sits on it. Its clearance: which scan vertices lie
// inside it and how near the others come. Its thickness over the crowns it rests on, measured as a
// dentist would check the print: from each vertex of the scan on a crown's occlusal face, along the
// occlusal direction, to where the ray leaves the guide (its outer side). The crowns counted are
// the present teeth between the guide's first and last node (less a margin at both ends, where the
// guide rounds off), and only their faces' middle (the crown's outline shrunk to 70 %), away from
// the sleeves (their clearance tubes open the guide there). A ray that meets no guide gives 0.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <vtkImplicitPolyDataDistance.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkOBBTree.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>

#include "plugin/plan/MXDrillSleeve.h"
#include "tests/support/plugin/PhantomGuide.h"

namespace mxtest {

struct ScanClearance {
    vtkIdType measured = 0;  // scan vertices near the guide (within a millimetre of its bounds)
    vtkIdType inside = 0;    // of them inside the guide
    vtkIdType facing = 0;    // of them within a millimetre of it
    double nearest = 1e9;    // the smallest distance from the guide among those
    double at[3] = {0, 0, 0};
};

// The scan's vertices near `guide` (its open rim's included: the build closes the scan with a wall
// from its rim, so they are where the build saw them): how many lie inside the guide and how near
// the others come.
inline ScanClearance scanClearance(vtkPolyData* scan, vtkPolyData* guide) {
    ScanClearance out;
    double b[6];
    guide->GetBounds(b);
    vtkNew<vtkPoints> near;
    for (vtkIdType i = 0; i < scan->GetNumberOfPoints(); ++i) {
        double p[3];
        scan->GetPoint(i, p);
        if (p[0] < b[0] - 1 || p[0] > b[1] + 1 || p[1] < b[2] - 1 || p[1] > b[3] + 1 || p[2] < b[4] - 1 || p[2] > b[5] + 1) continue;
        near->InsertNextPoint(p);
    }
    out.measured = near->GetNumberOfPoints();
    if (out.measured == 0) return out;
    vtkNew<vtkPolyData> probe;
    probe->SetPoints(near);
    vtkNew<vtkSelectEnclosedPoints> enclosed;
    enclosed->SetInputData(probe);
    enclosed->SetSurfaceData(guide);
    enclosed->SetTolerance(1e-7);
    enclosed->Update();
    vtkNew<vtkImplicitPolyDataDistance> distance;
    distance->SetInput(guide);
    for (vtkIdType i = 0; i < near->GetNumberOfPoints(); ++i) {
        if (enclosed->IsInside(i)) ++out.inside;
        const double d = std::abs(distance->EvaluateFunction(near->GetPoint(i)));
        if (d > 1.0) continue;
        ++out.facing;
        if (d < out.nearest) {
            out.nearest = d;
            near->GetPoint(i, out.at);
        }
    }
    return out;
}

struct CrownThickness {
    std::map<int, std::vector<double>> byTooth;  // FDI number: the thickness over each vertex (mm)
    std::vector<double> all;

    // The median over one tooth; 0 when it was not measured.
    double median(int tooth) const {
        auto it = byTooth.find(tooth);
        if (it == byTooth.end() || it->second.empty()) return 0.0;
        std::vector<double> v = it->second;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    double smallest() const { return all.empty() ? 0.0 : *std::min_element(all.begin(), all.end()); }
    double largest() const { return all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()); }
};

// The distance from `p` to the axis line of `sleeve`.
inline double distanceToSleeveAxis(const mx::MXDrillSleeve& sleeve, const double p[3]) {
    double c[3], t[3];
    sleeve.getCollarPoint(c);
    sleeve.getTangent(t);
    vtkMath::Normalize(t);
    const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double along = vtkMath::Dot(d, t);
    const double across[3] = {d[0] - along * t[0], d[1] - along * t[1], d[2] - along * t[2]};
    return vtkMath::Norm(across);
}

// Measures `guide` (the built mesh) over the crowns of `scene`, `margin` mm inside the end nodes.
inline CrownThickness measureCrownThickness(const PhantomGuide& scene, vtkPolyData* guide, double margin = 1.0) {
    CrownThickness out;
    const mx::phantom::Geometry& g = scene.geometry;
    vtkNew<vtkOBBTree> tree;
    tree->SetDataSet(guide);
    tree->BuildLocator();
    vtkPolyData* scan = scene.scan;
    for (vtkIdType i = 0; i < scan->GetNumberOfPoints(); ++i) {
        double p[3];
        scan->GetPoint(i, p);
        double s = 0, u = 0;
        g.archCoordinates(p[0], p[1], s, u);
        if (s < scene.firstNodeArc + margin || s > scene.lastNodeArc - margin) continue;
        // On a crown's occlusal face, in its middle.
        if (std::abs((p[2] - g.crestZ) * g.toothDirection - g.crownHeight) > 0.3) continue;
        const mx::phantom::Tooth* on = nullptr;
        for (const mx::phantom::Tooth& t : g.teeth) {
            if (!t.present) continue;
            const double a = 0.7 * t.mesioDistal / 2, b = 0.7 * t.buccoLingual / 2, ds = s - t.arcPosition;
            if ((ds / a) * (ds / a) + (u / b) * (u / b) <= 1.0) on = &t;
        }
        if (!on) continue;
        bool nearSleeve = false;
        for (const mx::MXDrillSleevePtr& sleeve : scene.sleeves)
            nearSleeve = nearSleeve || distanceToSleeveAxis(*sleeve, p) < sleeve->outerRadius() + 0.5;
        if (nearSleeve) continue;
        const double end[3] = {p[0], p[1], p[2] + g.toothDirection * 10.0};
        vtkNew<vtkPoints> hits;
        tree->IntersectWithLine(p, end, hits, nullptr);
        std::vector<double> along;
        for (vtkIdType k = 0; k < hits->GetNumberOfPoints(); ++k)
            along.push_back(std::sqrt(vtkMath::Distance2BetweenPoints(p, hits->GetPoint(k))));
        std::sort(along.begin(), along.end());
        // The first crossing is the guide's inner side, the second its outer side.
        const double thickness = along.size() >= 2 ? along[1] : 0.0;
        out.byTooth[on->number].push_back(thickness);
        out.all.push_back(thickness);
    }
    return out;
}

}  // namespace mxtest
