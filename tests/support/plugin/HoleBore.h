#pragma once
// How a built guide's drill hole or marker pocket lies about its plan.
//  - A hole's diameter is that of the largest cylinder about the planned axis that holds no guide
//    material: twice the least distance from the axis of the guide's triangles along the hole, each
//    triangle taken whole (its shadow across the axis), not only its vertices. Where the hole lies is
//    read from its wall: a cylinder fitted to the faces within a few tenths of the bore whose normals
//    lie across the axis (CylinderFit), its axis's angle to the planned one and its distance from it
//    (at the middle of the wall).
//  - A pocket's diameter is that of the largest ball about the planned centre that holds no guide
//    material: twice the least distance from the centre of the guide's triangles.
#include <algorithm>
#include <cmath>
#include <limits>

#include <vtkCell.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include "tests/support/plugin/CylinderFit.h"

namespace mxtest {

struct HoleBore {
    double diameter = 0.0;     // of the largest empty cylinder (or ball) about the plan
    double angle = 90.0;       // degrees between the wall's axis and the planned one
    double offset = 1e9;       // mm from the planned axis to the wall's axis, at the wall's middle
    int wallFaces = 0;
};

namespace hole_detail {

inline double segment2d(const double a[2], const double b[2]) {
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double dd = d[0] * d[0] + d[1] * d[1];
    const double t = dd > 0 ? std::clamp(-(a[0] * d[0] + a[1] * d[1]) / dd, 0.0, 1.0) : 0.0;
    return std::hypot(a[0] + t * d[0], a[1] + t * d[1]);
}

// The distance from the origin of the plane to the triangle abc of the plane.
inline double triangle2d(const double a[2], const double b[2], const double c[2]) {
    const auto side = [](const double* p, const double* q) { return p[0] * q[1] - p[1] * q[0]; };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return 0.0;
    return std::min({segment2d(a, b), segment2d(b, c), segment2d(c, a)});
}

// The distance from p to the triangle abc (3D).
inline double pointTriangle(const double p[3], const double a[3], const double b[3], const double c[3]) {
    // Closest point by the triangle's regions (Ericson).
    double ab[3], ac[3], ap[3];
    for (int i = 0; i < 3; ++i) ab[i] = b[i] - a[i], ac[i] = c[i] - a[i], ap[i] = p[i] - a[i];
    const auto at = [&](double v, double w, double q[3]) {
        for (int i = 0; i < 3; ++i) q[i] = a[i] + v * ab[i] + w * ac[i];
    };
    double q[3];
    const double d1 = vtkMath::Dot(ab, ap), d2 = vtkMath::Dot(ac, ap);
    double bp[3], cp[3];
    for (int i = 0; i < 3; ++i) bp[i] = p[i] - b[i], cp[i] = p[i] - c[i];
    const double d3 = vtkMath::Dot(ab, bp), d4 = vtkMath::Dot(ac, bp), d5 = vtkMath::Dot(ab, cp), d6 = vtkMath::Dot(ac, cp);
    const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    if (d1 <= 0 && d2 <= 0) at(0, 0, q);
    else if (d3 >= 0 && d4 <= d3) at(1, 0, q);
    else if (d6 >= 0 && d5 <= d6) at(0, 1, q);
    else if (vc <= 0 && d1 >= 0 && d3 <= 0) at(d1 / (d1 - d3), 0, q);
    else if (vb <= 0 && d2 >= 0 && d6 <= 0) at(0, d2 / (d2 - d6), q);
    else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        for (int i = 0; i < 3; ++i) q[i] = b[i] + w * (c[i] - b[i]);
    } else {
        const double denom = 1.0 / (va + vb + vc);
        at(vb * denom, vc * denom, q);
    }
    return std::sqrt(vtkMath::Distance2BetweenPoints(p, q));
}

}  // namespace hole_detail

// The hole planned about the segment from `start` to `end` with radius `bore`, in `mesh`.
inline HoleBore measureHole(vtkPolyData* guide, const double start[3], const double end[3], double bore) {
    vtkNew<vtkTriangleFilter> triangulate;
    triangulate->SetInputData(guide);
    triangulate->Update();
    vtkPolyData* mesh = triangulate->GetOutput();
    double t[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double length = vtkMath::Normalize(t);
    double u[3], w[3];
    vtkMath::Perpendiculars(t, u, w, 0.0);
    HoleBore hole;
    double least = std::numeric_limits<double>::infinity();
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        vtkCell* cell = mesh->GetCell(c);
        if (cell->GetNumberOfPoints() != 3) continue;
        double shadow[3][2], lo = 1e300, hi = -1e300;
        for (int k = 0; k < 3; ++k) {
            double p[3];
            mesh->GetPoint(cell->GetPointId(k), p);
            const double d[3] = {p[0] - start[0], p[1] - start[1], p[2] - start[2]};
            const double along = vtkMath::Dot(d, t);
            lo = std::min(lo, along), hi = std::max(hi, along);
            shadow[k][0] = vtkMath::Dot(d, u), shadow[k][1] = vtkMath::Dot(d, w);
        }
        if (hi < 0 || lo > length) continue;
        least = std::min(least, hole_detail::triangle2d(shadow[0], shadow[1], shadow[2]));
    }
    hole.diameter = 2 * least;
    const CylinderFit fit = fitCylinder(mesh, [&](const double n[3], const double centre[3]) {
        const double d[3] = {centre[0] - start[0], centre[1] - start[1], centre[2] - start[2]};
        const double along = vtkMath::Dot(d, t);
        if (along < 0 || along > length) return false;
        const double across = std::hypot(vtkMath::Dot(d, u), vtkMath::Dot(d, w));
        return across < bore + 0.3 && std::fabs(vtkMath::Dot(n, t)) < 0.3;
    });
    hole.wallFaces = fit.faces;
    if (fit.faces < 3) return hole;
    hole.angle = lineAngleDegrees(fit.axis, t);
    // Where the fitted axis passes the middle of the wall's points (its point is their centroid's foot).
    hole.offset = distanceToLine(fit.point, start, t);
    return hole;
}

// The pocket planned as the ball of `radius` about `centre`, in `mesh`: only the diameter is set.
inline HoleBore measurePocket(vtkPolyData* guide, const double centre[3]) {
    vtkNew<vtkTriangleFilter> triangulate;
    triangulate->SetInputData(guide);
    triangulate->Update();
    vtkPolyData* mesh = triangulate->GetOutput();
    HoleBore pocket;
    double least = std::numeric_limits<double>::infinity();
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        vtkCell* cell = mesh->GetCell(c);
        if (cell->GetNumberOfPoints() != 3) continue;
        double p[3][3];
        for (int k = 0; k < 3; ++k) mesh->GetPoint(cell->GetPointId(k), p[k]);
        least = std::min(least, hole_detail::pointTriangle(centre, p[0], p[1], p[2]));
    }
    pocket.diameter = 2 * least;
    pocket.angle = 0.0;
    pocket.offset = 0.0;
    return pocket;
}

}  // namespace mxtest
