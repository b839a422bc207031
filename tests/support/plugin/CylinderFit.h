#pragma once
// A cylinder fitted to chosen faces of a mesh (the inner wall of a sleeve ring, for instance): the
// axis is the direction the faces' normals leave out (the eigenvector of the smallest eigenvalue of
// the sum of n n^T over the faces' unit normals); across it, the circle that fits the faces' points
// best (algebraic least squares) gives the axis line and the radius. The centroid of the points is
// no centre: a wall meshed from a grid and decimated has its vertices spread unevenly round it
// (several times more on one side than the other), and a wall with a window (a hole that opens
// towards a neighbouring tooth) has none on one side, either of which moves the centroid off the
// axis by a tenth of a millimetre on a hole that is true. `spread` tells how round the wall is,
// and so whether the fitted axis means anything. The points of a faceted wall are its vertices,
// which lie on the wall's radius exactly (face centres lie at r cos(pi / sides)). The faces are
// read as planar polygons: triangulate strips first.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <vtkCell.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace mxtest {

struct CylinderFit {
    double axis[3] = {0, 0, 1};  // unit direction (sign arbitrary)
    double point[3] = {0, 0, 0}; // on the axis: the centroid of the faces' points
    double radius = 0.0;
    double spread = 0.0;  // largest deviation of a point's distance from the radius
    int faces = 0;
};

// The unit normal of a planar polygon (Newell's method); false for a degenerate one.
inline bool faceNormal(vtkPolyData* mesh, vtkIdType cellId, double normal[3], double centre[3]) {
    vtkCell* cell = mesh->GetCell(cellId);
    const vtkIdType n = cell ? cell->GetNumberOfPoints() : 0;
    if (n < 3) return false;
    normal[0] = normal[1] = normal[2] = 0.0;
    centre[0] = centre[1] = centre[2] = 0.0;
    for (vtkIdType i = 0; i < n; ++i) {
        double a[3], b[3];
        mesh->GetPoint(cell->GetPointId(i), a);
        mesh->GetPoint(cell->GetPointId((i + 1) % n), b);
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        for (int k = 0; k < 3; ++k) centre[k] += a[k] / double(n);
    }
    return vtkMath::Normalize(normal) > 0.0;
}

// Fits the cylinder to the polygons `keep` accepts (given their unit normal and centre).
inline CylinderFit fitCylinder(vtkPolyData* mesh, const std::function<bool(const double normal[3], const double centre[3])>& keep) {
    CylinderFit fit;
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    std::set<vtkIdType> points;
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        double normal[3], centre[3];
        if (!faceNormal(mesh, c, normal, centre) || !keep(normal, centre)) continue;
        ++fit.faces;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] += normal[i] * normal[j];
        vtkCell* cell = mesh->GetCell(c);
        for (vtkIdType i = 0; i < cell->GetNumberOfPoints(); ++i) points.insert(cell->GetPointId(i));
    }
    if (fit.faces < 3 || points.empty()) return fit;
    double* rows[3] = {m[0], m[1], m[2]};
    double values[3], vectorsStore[3][3];
    double* vectors[3] = {vectorsStore[0], vectorsStore[1], vectorsStore[2]};
    vtkMath::Jacobi(rows, values, vectors);  // eigenvalues in decreasing order, eigenvectors as columns
    for (int k = 0; k < 3; ++k) fit.axis[k] = vectors[k][2];
    vtkMath::Normalize(fit.axis);
    double centroid[3] = {0, 0, 0};
    for (vtkIdType id : points) {
        double p[3];
        mesh->GetPoint(id, p);
        for (int k = 0; k < 3; ++k) centroid[k] += p[k] / double(points.size());
    }
    // Across the axis: x^2 + y^2 + D x + E y + F = 0 by least squares over the points.
    double u[3], v[3];
    vtkMath::Perpendiculars(fit.axis, u, v, 0.0);
    double a[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, b[3] = {0, 0, 0};
    for (vtkIdType id : points) {
        double p[3];
        mesh->GetPoint(id, p);
        const double d[3] = {p[0] - centroid[0], p[1] - centroid[1], p[2] - centroid[2]};
        const double row[3] = {vtkMath::Dot(d, u), vtkMath::Dot(d, v), 1.0};
        const double rhs = -(row[0] * row[0] + row[1] * row[1]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
            b[i] += row[i] * rhs;
        }
    }
    double* aRows[3] = {a[0], a[1], a[2]};
    int index[3];
    double centre[2] = {0, 0};
    if (vtkMath::LUFactorLinearSystem(aRows, index, 3) != 0) {
        vtkMath::LUSolveLinearSystem(aRows, index, b, 3);
        centre[0] = -b[0] / 2;
        centre[1] = -b[1] / 2;
    }
    for (int k = 0; k < 3; ++k) fit.point[k] = centroid[k] + centre[0] * u[k] + centre[1] * v[k];
    auto distance = [&](const double p[3]) {
        double d[3] = {p[0] - fit.point[0], p[1] - fit.point[1], p[2] - fit.point[2]};
        const double along = vtkMath::Dot(d, fit.axis);
        for (int k = 0; k < 3; ++k) d[k] -= along * fit.axis[k];
        return vtkMath::Norm(d);
    };
    for (vtkIdType id : points) {
        double p[3];
        mesh->GetPoint(id, p);
        fit.radius += distance(p) / double(points.size());
    }
    for (vtkIdType id : points) {
        double p[3];
        mesh->GetPoint(id, p);
        fit.spread = std::max(fit.spread, std::abs(distance(p) - fit.radius));
    }
    return fit;
}

// The distance of point p from the line through `a` along unit direction `u`.
inline double distanceToLine(const double p[3], const double a[3], const double u[3]) {
    double d[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double along = vtkMath::Dot(d, u);
    for (int k = 0; k < 3; ++k) d[k] -= along * u[k];
    return vtkMath::Norm(d);
}

// The angle in degrees between two lines of directions a and b (their signs ignored).
inline double lineAngleDegrees(const double a[3], const double b[3]) {
    const double c = std::abs(vtkMath::Dot(a, b)) / (vtkMath::Norm(a) * vtkMath::Norm(b));
    return vtkMath::DegreesFromRadians(std::acos(std::min(1.0, c)));
}

}  // namespace mxtest
