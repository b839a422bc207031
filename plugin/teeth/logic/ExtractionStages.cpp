#include "plugin/teeth/logic/ExtractionStages.h"

#include <vtkBox.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyDataNormals.h>
#include <vtkTriangle.h>
#include <vtkTriangleFilter.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace mx::teeth::extraction {

// ---- Small helpers ----------------------------------------------------------------------------------

Mesh empty() { return vtkSmartPointer<vtkPolyData>::New(); }

Mesh deepCopy(vtkPolyData* mesh) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    if (mesh) copy->DeepCopy(mesh);
    return copy;
}

Mesh triangles(vtkPolyData* mesh) {
    auto filter = vtkSmartPointer<vtkTriangleFilter>::New();
    filter->SetInputData(mesh);
    filter->PassVertsOff();
    filter->PassLinesOff();
    filter->Update();
    return deepCopy(filter->GetOutput());
}

Point pointOf(vtkPolyData* mesh, vtkIdType id) {
    Point p;
    mesh->GetPoint(id, p.data());
    return p;
}

bool boundsMeet(const double a[6], const double b[6]) {
    for (int axis = 0; axis < 3; ++axis)
        if (a[2 * axis] > b[2 * axis + 1] || a[2 * axis + 1] < b[2 * axis]) return false;
    return true;
}

namespace {

std::int64_t cellOf(double v) { return std::int64_t(std::floor(v / kSamePlace)); }

}  // namespace

std::uint64_t NearPoints::keyOf(std::int64_t i, std::int64_t j, std::int64_t k) {
    return (std::uint64_t(i) * 73856093u) ^ (std::uint64_t(j) * 19349663u) ^ (std::uint64_t(k) * 83492791u);
}

vtkIdType NearPoints::find(const Point& p) const {
    const std::int64_t c[3] = {cellOf(p[0]), cellOf(p[1]), cellOf(p[2])};
    for (std::int64_t i = c[0] - 1; i <= c[0] + 1; ++i)
        for (std::int64_t j = c[1] - 1; j <= c[1] + 1; ++j)
            for (std::int64_t k = c[2] - 1; k <= c[2] + 1; ++k) {
                const auto found = cells_.find(keyOf(i, j, k));
                if (found == cells_.end()) continue;
                for (const auto& [q, id] : found->second)
                    if (std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]) <= kSamePlace) return id;
            }
    return -1;
}

void NearPoints::add(const Point& p, vtkIdType id) { cells_[keyOf(cellOf(p[0]), cellOf(p[1]), cellOf(p[2]))].push_back({p, id}); }

// ---- 1. The model's large triangles where the box cuts it -----------------------------------------

namespace {

// A triangle mesh split by longest-side bisection: a side is split at its middle in every triangle
// on it, so that the mesh stays joined where it was; before a triangle's longest side is split, the
// triangles beside it whose longest side is longer are split first (so every split halves a
// triangle across its longest side, and the triangles keep their shapes).
class Bisection {
public:
    explicit Bisection(vtkPolyData* mesh) {
        for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) points_.push_back(pointOf(mesh, i));
        auto ids = vtkSmartPointer<vtkIdList>::New();
        vtkCellArray* polys = mesh->GetPolys();
        for (polys->InitTraversal(); polys->GetNextCell(ids);)
            if (ids->GetNumberOfIds() == 3) triangles_.push_back({ids->GetId(0), ids->GetId(1), ids->GetId(2)});
    }

    // Splits the triangles that cross the faces of `box` (their bounds meet it, a corner lies
    // outside it) until none of them has a side longer than `longest`. False when that would take
    // more than kMostTriangles triangles.
    bool refineIn(const double box[6], double longest) {
        auto needed = [&](size_t t) { return meets(t, box) && !within(t, box) && lengthSquared(longestSide(t)) > longest * longest; };
        std::vector<size_t> queue;
        for (size_t t = 0; t < triangles_.size(); ++t)
            if (needed(t)) queue.push_back(t);
        if (queue.empty()) return true;
        linkSides();
        std::vector<size_t> changed;
        while (!queue.empty()) {
            const size_t t = queue.back();
            queue.pop_back();
            if (!needed(t)) continue;
            changed.clear();
            splitAcrossLongestSide(t, changed);
            if (triangles_.size() > kMostTriangles) return false;
            for (const size_t c : changed)
                if (needed(c)) queue.push_back(c);
        }
        return true;
    }

    bool anySplit() const { return splits_ > 0; }

    // The triangles, their points of the type `pointType` (VTK_FLOAT, VTK_DOUBLE).
    Mesh mesh(int pointType) const {
        auto points = vtkSmartPointer<vtkPoints>::New();
        points->SetDataType(pointType);
        for (const Point& p : points_) points->InsertNextPoint(p.data());
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        for (const auto& t : triangles_) polys->InsertNextCell(3, t.data());
        auto out = vtkSmartPointer<vtkPolyData>::New();
        out->SetPoints(points);
        out->SetPolys(polys);
        return out;
    }

private:
    using Side = std::array<vtkIdType, 2>;  // lower point first

    static std::uint64_t keyOf(const Side& s) { return (std::uint64_t(s[0]) << 32) | std::uint64_t(s[1]); }
    static Side sideOf(vtkIdType a, vtkIdType b) { return {std::min(a, b), std::max(a, b)}; }
    static bool degenerate(const std::array<vtkIdType, 3>& t) { return t[0] == t[1] || t[1] == t[2] || t[2] == t[0]; }

    double lengthSquared(const Side& s) const {
        const Point d = {points_[size_t(s[1])][0] - points_[size_t(s[0])][0], points_[size_t(s[1])][1] - points_[size_t(s[0])][1],
                         points_[size_t(s[1])][2] - points_[size_t(s[0])][2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }

    // The longest side; of equal ones the one of the lowest points, so that every triangle on a
    // side ranks it alike.
    Side longestSide(size_t t) const {
        const auto& v = triangles_[t];
        Side best = sideOf(v[0], v[1]);
        for (int k = 1; k < 3; ++k) {
            const Side s = sideOf(v[size_t(k)], v[size_t((k + 1) % 3)]);
            const double ls = lengthSquared(s), lb = lengthSquared(best);
            if (ls > lb || (ls == lb && keyOf(s) < keyOf(best))) best = s;
        }
        return best;
    }

    bool meets(size_t t, const double box[6]) const {
        const auto& v = triangles_[t];
        for (int axis = 0; axis < 3; ++axis) {
            const double a = points_[size_t(v[0])][size_t(axis)], b = points_[size_t(v[1])][size_t(axis)], c = points_[size_t(v[2])][size_t(axis)];
            if (std::max({a, b, c}) < box[2 * axis] || std::min({a, b, c}) > box[2 * axis + 1]) return false;
        }
        return true;
    }

    bool within(size_t t, const double box[6]) const {
        for (const vtkIdType v : triangles_[t])
            for (int axis = 0; axis < 3; ++axis)
                if (points_[size_t(v)][size_t(axis)] < box[2 * axis] || points_[size_t(v)][size_t(axis)] > box[2 * axis + 1]) return false;
        return true;
    }

    void linkSides() {
        onSide_.reserve(triangles_.size() * 2);
        for (size_t t = 0; t < triangles_.size(); ++t)
            if (!degenerate(triangles_[t]))
                for (int k = 0; k < 3; ++k) onSide_[keyOf(sideOf(triangles_[t][size_t(k)], triangles_[t][size_t((k + 1) % 3)]))].push_back(t);
    }

    // Splits the triangle across its longest side, the triangles beside it whose longest side is
    // longer first (the path of longer sides ends: each step is to a longer side).
    void splitAcrossLongestSide(size_t t, std::vector<size_t>& changed) {
        std::vector<size_t> path{t};
        while (!path.empty()) {
            const size_t u = path.back();
            const Side side = longestSide(u);
            long longer = -1;
            for (const size_t n : onSide_[keyOf(side)])
                if (n != u && longestSide(n) != side) longer = long(n);
            if (longer >= 0) {
                path.push_back(size_t(longer));
                continue;
            }
            splitSide(side, changed);
            path.pop_back();
        }
    }

    // Splits `side` at its middle in every triangle on it: (p, q, c) becomes (p, m, c) and
    // (m, q, c), wound as it was.
    void splitSide(const Side& side, std::vector<size_t>& changed) {
        const Point& a = points_[size_t(side[0])];
        const Point& b = points_[size_t(side[1])];
        const vtkIdType m = vtkIdType(points_.size());
        ++splits_;
        points_.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
        const std::vector<size_t> on = std::move(onSide_[keyOf(side)]);
        onSide_.erase(keyOf(side));
        for (const size_t t : on) {
            auto& v = triangles_[t];
            int k = 0;
            while (sideOf(v[size_t(k)], v[size_t((k + 1) % 3)]) != side) ++k;
            const vtkIdType p = v[size_t(k)], q = v[size_t((k + 1) % 3)], c = v[size_t((k + 2) % 3)];
            const size_t n = triangles_.size();
            v = {p, m, c};
            triangles_.push_back({m, q, c});
            onSide_[keyOf(sideOf(p, m))].push_back(t);
            onSide_[keyOf(sideOf(m, q))].push_back(n);
            auto& middle = onSide_[keyOf(sideOf(m, c))];
            middle.push_back(t);
            middle.push_back(n);
            for (size_t& owner : onSide_[keyOf(sideOf(q, c))])
                if (owner == t) owner = n;
            changed.push_back(t);
            changed.push_back(n);
        }
    }

    std::vector<Point> points_;
    std::vector<std::array<vtkIdType, 3>> triangles_;
    std::unordered_map<std::uint64_t, std::vector<size_t>> onSide_;
    size_t splits_ = 0;
};

}  // namespace

Mesh withSmallTrianglesIn(vtkPolyData* mesh, const double box[6]) {
    Mesh input = mesh;
    if (mesh->GetNumberOfStrips() > 0 || mesh->GetPolys()->IsHomogeneous() != 3) input = triangles(mesh);
    Bisection bisection(input);
    if (!bisection.refineIn(box, kLongestSideInBox)) return nullptr;
    if (!bisection.anySplit()) return input;
    return bisection.mesh(input->GetPoints() ? input->GetPoints()->GetDataType() : VTK_FLOAT);
}

// ---- 2. Which side of a surface is the jaw ----------------------------------------------------------

namespace {

double area(vtkPolyData* mesh, vtkIdType cell) {
    auto ids = vtkSmartPointer<vtkIdList>::New();
    mesh->GetCellPoints(cell, ids);
    if (ids->GetNumberOfIds() != 3) return 0.0;
    double a[3], b[3], c[3];
    mesh->GetPoint(ids->GetId(0), a);
    mesh->GetPoint(ids->GetId(1), b);
    mesh->GetPoint(ids->GetId(2), c);
    return vtkTriangle::TriangleArea(a, b, c);
}

void windingNormal(vtkPolyData* mesh, vtkIdType cell, double n[3]) {
    auto ids = vtkSmartPointer<vtkIdList>::New();
    mesh->GetCellPoints(cell, ids);
    n[0] = n[1] = n[2] = 0.0;
    if (ids->GetNumberOfIds() != 3) return;
    double a[3], b[3], c[3];
    mesh->GetPoint(ids->GetId(0), a);
    mesh->GetPoint(ids->GetId(1), b);
    mesh->GetPoint(ids->GetId(2), c);
    vtkTriangle::ComputeNormal(a, b, c, n);
}

// How many triangles of the parts other than `own` a ray from `from` towards the occlusal side
// crosses. The ray leans a little off the occlusal direction, so that it meets no edge of a
// triangulated grid lying along that direction.
int crossings(vtkPolyData* mesh, const std::vector<int>& part, int own, const double from[3], const double occlusal[3]) {
    double d[3] = {occlusal[0] + 0.0131, occlusal[1] + 0.0077, occlusal[2] + 0.0043};
    vtkMath::Normalize(d);
    int count = 0;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType cell = 0; cell < mesh->GetNumberOfCells(); ++cell) {
        if (part[size_t(cell)] == own) continue;
        mesh->GetCellPoints(cell, ids);
        if (ids->GetNumberOfIds() != 3) continue;
        double a[3], b[3], c[3], e1[3], e2[3], q[3], s[3], r[3];
        mesh->GetPoint(ids->GetId(0), a);
        mesh->GetPoint(ids->GetId(1), b);
        mesh->GetPoint(ids->GetId(2), c);
        for (int i = 0; i < 3; ++i) e1[i] = b[i] - a[i], e2[i] = c[i] - a[i], s[i] = from[i] - a[i];
        // Moeller-Trumbore: the ray's parameter and the hit's barycentric coordinates.
        vtkMath::Cross(d, e2, q);
        const double det = vtkMath::Dot(e1, q);
        if (std::fabs(det) < 1e-15) continue;
        const double u = vtkMath::Dot(s, q) / det;
        if (u < 0.0 || u > 1.0) continue;
        vtkMath::Cross(s, e1, r);
        const double v = vtkMath::Dot(d, r) / det;
        if (v < 0.0 || u + v > 1.0) continue;
        if (vtkMath::Dot(e2, r) / det > 1e-9) ++count;
    }
    return count;
}

}  // namespace

OrientedSurface orientedSurface(vtkPolyData* surface, const double occlusal[3]) {
    auto consistent = vtkSmartPointer<vtkPolyDataNormals>::New();
    consistent->SetInputData(surface);
    consistent->ComputeCellNormalsOn();
    consistent->ComputePointNormalsOff();
    consistent->SplittingOff();
    consistent->ConsistencyOn();
    consistent->AutoOrientNormalsOff();
    consistent->Update();
    OrientedSurface out;
    out.mesh = deepCopy(consistent->GetOutput());
    vtkPolyData* mesh = out.mesh;
    vtkDataArray* normals = mesh->GetCellData()->GetNormals();
    const vtkIdType cells = mesh->GetNumberOfCells();
    if (!normals || cells == 0) return out;
    mesh->BuildLinks();

    // The connected parts (through shared edges).
    std::vector<int> part(size_t(cells), -1);
    int parts = 0;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    auto neighbours = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType seed = 0; seed < cells; ++seed) {
        if (part[size_t(seed)] >= 0) continue;
        std::vector<vtkIdType> stack{seed};
        part[size_t(seed)] = parts;
        while (!stack.empty()) {
            const vtkIdType cell = stack.back();
            stack.pop_back();
            mesh->GetCellPoints(cell, ids);
            const vtkIdType n = ids->GetNumberOfIds();
            for (vtkIdType k = 0; k < n; ++k) {
                mesh->GetCellEdgeNeighbors(cell, ids->GetId(k), ids->GetId((k + 1) % n), neighbours);
                for (vtkIdType j = 0; j < neighbours->GetNumberOfIds(); ++j) {
                    const vtkIdType next = neighbours->GetId(j);
                    if (part[size_t(next)] >= 0) continue;
                    part[size_t(next)] = parts;
                    stack.push_back(next);
                }
            }
        }
        ++parts;
    }

    // Each part's most occlusal point, and the normal there (the triangles around it weighted by
    // their angles at it); the part's mean normal where that one lies across the occlusal direction.
    std::vector<vtkIdType> top(size_t(parts), -1);
    std::vector<double> topHeight(size_t(parts), -std::numeric_limits<double>::infinity());
    std::vector<double> mean(size_t(parts), 0.0);
    for (vtkIdType cell = 0; cell < cells; ++cell) {
        const int p = part[size_t(cell)];
        double n[3];
        normals->GetTuple(cell, n);
        mean[size_t(p)] += area(mesh, cell) * vtkMath::Dot(n, occlusal);
        mesh->GetCellPoints(cell, ids);
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            double x[3];
            mesh->GetPoint(ids->GetId(k), x);
            if (const double h = vtkMath::Dot(x, occlusal); h > topHeight[size_t(p)]) {
                topHeight[size_t(p)] = h;
                top[size_t(p)] = ids->GetId(k);
            }
        }
    }
    std::vector<bool> turn(size_t(parts), false);
    auto around = vtkSmartPointer<vtkIdList>::New();
    for (int p = 0; p < parts; ++p) {
        double facing = 0.0;
        mesh->GetPointCells(top[size_t(p)], around);
        for (vtkIdType j = 0; j < around->GetNumberOfIds(); ++j) {
            const vtkIdType cell = around->GetId(j);
            mesh->GetCellPoints(cell, ids);
            if (ids->GetNumberOfIds() != 3) continue;
            int at = 0;
            while (at < 3 && ids->GetId(at) != top[size_t(p)]) ++at;
            double a[3], b[3], c[3], n[3];
            mesh->GetPoint(ids->GetId(at), a);
            mesh->GetPoint(ids->GetId((at + 1) % 3), b);
            mesh->GetPoint(ids->GetId((at + 2) % 3), c);
            for (int i = 0; i < 3; ++i) b[i] -= a[i], c[i] -= a[i];
            if (vtkMath::Normalize(b) == 0.0 || vtkMath::Normalize(c) == 0.0) continue;
            normals->GetTuple(cell, n);
            facing += std::acos(std::clamp(vtkMath::Dot(b, c), -1.0, 1.0)) * vtkMath::Dot(n, occlusal);
        }
        if (std::fabs(facing) < 1e-9) facing = mean[size_t(p)];
        // Seen from the occlusal side through the other parts: behind an odd number of them the
        // part is the far side of what they enclose (a closed model's underside, a surface under
        // an overhang), and faces away from the occlusal side.
        double from[3];
        mesh->GetPoint(top[size_t(p)], from);
        const bool hidden = crossings(mesh, part, p, from, occlusal) % 2 == 1;
        turn[size_t(p)] = hidden ? facing > 0.0 : facing < 0.0;
    }
    double agreeing = 0.0, opposed = 0.0;
    for (vtkIdType cell = 0; cell < cells; ++cell) {
        double n[3], w[3];
        normals->GetTuple(cell, n);
        if (turn[size_t(part[size_t(cell)])]) {
            for (double& v : n) v = -v;
            normals->SetTuple(cell, n);
        }
        windingNormal(surface, cell, w);
        (vtkMath::Dot(n, w) >= 0.0 ? agreeing : opposed) += area(mesh, cell);
    }
    out.windingFacesOut = agreeing >= opposed;
    return out;
}

// ---- 3. The two surfaces ---------------------------------------------------------------------------------

void Surface::linkEdges() {
    edges.clear();
    edgeTriangles.clear();
    std::unordered_map<std::uint64_t, int> known;
    sides.assign(triangles.size(), {-1, -1, -1});
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int a = std::min(triangles[t][size_t(k)], triangles[t][size_t((k + 1) % 3)]);
            const int b = std::max(triangles[t][size_t(k)], triangles[t][size_t((k + 1) % 3)]);
            const std::uint64_t key = (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
            auto [it, fresh] = known.emplace(key, int(edges.size()));
            if (fresh) {
                edges.push_back({a, b});
                edgeTriangles.emplace_back();
            }
            sides[t][size_t(k)] = it->second;
            edgeTriangles[size_t(it->second)].push_back(int(t));
        }
}

namespace {

Point operator-(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dotOf(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point crossOf(const Point& a, const Point& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double lengthOf(const Point& a) { return std::sqrt(dotOf(a, a)); }

Point windingNormalOf(const Surface& s, int t) {
    const auto& v = s.triangles[size_t(t)];
    return crossOf(s.points[size_t(v[1])] - s.points[size_t(v[0])], s.points[size_t(v[2])] - s.points[size_t(v[0])]);
}

}  // namespace

Surface scanSurface(vtkPolyData* mesh, vtkDataArray* outward) {
    vtkPolyData* input = mesh;
    vtkDataArray* scanNormals = outward;
    Surface scan;
    for (vtkIdType i = 0; i < input->GetNumberOfPoints(); ++i) scan.points.push_back(pointOf(input, i));
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType c = 0; c < input->GetNumberOfCells(); ++c) {
        input->GetCellPoints(c, ids);
        if (ids->GetNumberOfIds() != 3) continue;
        scan.triangles.push_back({int(ids->GetId(0)), int(ids->GetId(1)), int(ids->GetId(2))});
        double n[3];
        scanNormals->GetTuple(c, n);
        scan.outward.push_back({n[0], n[1], n[2]});
    }
    scan.linkEdges();
    return scan;
}

void addSkirt(Surface& scan, const double box[6], const double occlusal[3]) {
    const double reach = std::hypot(box[1] - box[0], box[3] - box[2], box[5] - box[4]) + 1.0;
    auto onBox = [&box](const Point& p) {
        for (int axis = 0; axis < 3; ++axis)
            for (int end = 0; end < 2; ++end)
                if (std::fabs(p[size_t(axis)] - box[2 * axis + end]) <= 1e-6) return true;
        return false;
    };
    std::unordered_map<int, int> under;
    auto skirtPoint = [&](int id) {
        auto [it, fresh] = under.emplace(id, 0);
        if (fresh) {
            const Point p = scan.points[size_t(id)];
            it->second = int(scan.points.size());
            scan.points.push_back({p[0] - occlusal[0] * reach, p[1] - occlusal[1] * reach, p[2] - occlusal[2] * reach});
        }
        return it->second;
    };
    for (size_t e = 0; e < scan.edges.size(); ++e) {
        if (scan.edgeTriangles[e].size() != 1) continue;
        const int t = scan.edgeTriangles[e][0];
        if (onBox(scan.points[size_t(scan.edges[e][0])]) && onBox(scan.points[size_t(scan.edges[e][1])])) continue;
        // The edge as its triangle runs it; the skirt runs it the other way.
        int k = 0;
        while (scan.sides[size_t(t)][size_t(k)] != int(e)) ++k;
        const int p = scan.triangles[size_t(t)][size_t(k)], q = scan.triangles[size_t(t)][size_t((k + 1) % 3)];
        const Point winding = windingNormalOf(scan, t);
        const double agrees = dotOf(winding, scan.outward[size_t(t)]) >= 0.0 ? 1.0 : -1.0;
        const int pu = skirtPoint(p), qu = skirtPoint(q);
        for (const std::array<int, 3> skirt : {std::array<int, 3>{q, p, pu}, std::array<int, 3>{q, pu, qu}}) {
            scan.triangles.push_back(skirt);
            Point n = crossOf(scan.points[size_t(skirt[1])] - scan.points[size_t(skirt[0])], scan.points[size_t(skirt[2])] - scan.points[size_t(skirt[0])]);
            const double length = lengthOf(n);
            for (double& c : n) c = length > 0.0 ? agrees * c / length : 0.0;
            scan.outward.push_back(n);
        }
    }
    scan.linkEdges();
}

Surface toothSurface(vtkPolyData* closed) {
    Surface tooth;
    for (vtkIdType i = 0; i < closed->GetNumberOfPoints(); ++i) tooth.points.push_back(pointOf(closed, i));
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = closed->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);)
        if (ids->GetNumberOfIds() == 3) tooth.triangles.push_back({int(ids->GetId(0)), int(ids->GetId(1)), int(ids->GetId(2))});
    for (size_t t = 0; t < tooth.triangles.size(); ++t) {
        Point n = windingNormalOf(tooth, int(t));
        const double length = lengthOf(n);
        for (double& c : n) c = length > 0.0 ? c / length : 0.0;
        tooth.outward.push_back(n);
    }
    tooth.linkEdges();
    return tooth;
}

void onOneGrid(Surface& scan, Surface& tooth) {
    double low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) low[axis] = std::numeric_limits<double>::infinity(), high[axis] = -low[axis];
    for (const Surface* s : {&scan, &tooth})
        for (const Point& p : s->points)
            for (int axis = 0; axis < 3; ++axis) low[axis] = std::min(low[axis], p[size_t(axis)]), high[axis] = std::max(high[axis], p[size_t(axis)]);
    const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2], 1e-6});
    const double scale = double(1 << 26) / extent;
    for (Surface* s : {&scan, &tooth})
        for (const Point& p : s->points)
            s->grid.push_back({std::llround((p[0] - low[0]) * scale), std::llround((p[1] - low[1]) * scale), std::llround((p[2] - low[2]) * scale)});
}

// ---- 4. The crossings ----------------------------------------------------------------------------------

namespace {

using Wide = __int128;
using GridPoint = std::array<std::int64_t, 3>;
using WideVector = std::array<Wide, 3>;

WideVector minus(const GridPoint& a, const GridPoint& b) { return {Wide(a[0]) - b[0], Wide(a[1]) - b[1], Wide(a[2]) - b[2]}; }

WideVector cross(const WideVector& u, const WideVector& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

Wide dot(const WideVector& u, const WideVector& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

int signOf(Wide v) { return (v > 0) - (v < 0); }

// The sign of d . n for the infinitesimal translation d = (e, e^2, e^3): its first non-zero
// component's.
int leading(const WideVector& n) {
    for (const Wide& c : n)
        if (c != 0) return signOf(c);
    return 0;
}

// The side of the plane of triangle (a, b, c) that point x lies on: the sign of the volume of
// (a, b, c, x); on the plane, the sign the translation gives, times `tieSign` (+1: x is the one
// moved, -1: the triangle is); 0 for a triangle without area.
int pointSide(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& x, int tieSign) {
    const WideVector n = cross(minus(b, a), minus(c, a));
    if (const Wide volume = dot(n, minus(x, a)); volume != 0) return signOf(volume);
    return tieSign * leading(n);
}

// The side of a tooth triangle's plane (a, b, c) that a scan point p lies on, p moved by the
// translation.
int scanPointSide(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& p) { return pointSide(a, b, c, p, 1); }

// The side of a scan triangle's plane (p, q, r) that a tooth point a lies on, the triangle moved by
// the translation; 0 for a triangle without area.
int toothPointSide(const GridPoint& p, const GridPoint& q, const GridPoint& r, const GridPoint& a) { return pointSide(p, q, r, a, -1); }

// The sign of the volume of (p, q, a, b) for a scan edge pq and a tooth edge ab: on which side of the
// line pq the line ab passes. 0 only for parallel edges, which no decision below asks about.
int edgeSide(const GridPoint& p, const GridPoint& q, const GridPoint& a, const GridPoint& b) {
    const WideVector u = minus(q, p);
    if (const Wide volume = dot(u, cross(minus(a, p), minus(b, p))); volume != 0) return signOf(volume);
    return leading(cross(u, minus(b, a)));
}

// Where the segment from p to q crosses the plane through a with normal n (0..1 from p).
double crossingAt(const Point& p, const Point& q, const Point& a, const Point& n) {
    const double dp = dotOf(n, p - a), dq = dotOf(n, q - a);
    if (dp == dq) return 0.5;
    return std::clamp(dp / (dp - dq), 0.0, 1.0);
}

}  // namespace

std::uint64_t pairKey(int a, int b) { return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b); }
std::uint64_t edgeKey(int a, int b) { return pairKey(std::min(a, b), std::max(a, b)); }

Arrangement arrange(const Surface& scan, const Surface& tooth) {
    Arrangement out;
    out.alongScanEdge.resize(scan.edges.size());
    out.alongToothEdge.resize(tooth.edges.size());
    out.scanSegments.resize(scan.triangles.size());
    out.toothSegments.resize(tooth.triangles.size());
    if (scan.triangles.empty() || tooth.triangles.empty()) return out;

    // The tooth's triangles in cubic bins.
    double low[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double size = 0.0;
    for (const auto& t : tooth.triangles) {
        double tb[6];
        for (int axis = 0; axis < 3; ++axis) {
            tb[2 * axis] = std::min({tooth.points[size_t(t[0])][size_t(axis)], tooth.points[size_t(t[1])][size_t(axis)], tooth.points[size_t(t[2])][size_t(axis)]});
            tb[2 * axis + 1] = std::max({tooth.points[size_t(t[0])][size_t(axis)], tooth.points[size_t(t[1])][size_t(axis)], tooth.points[size_t(t[2])][size_t(axis)]});
            low[axis] = std::min(low[axis], tb[2 * axis]);
            size = std::max(size, tb[2 * axis + 1] - tb[2 * axis]);
        }
    }
    const double bin = std::max(size, 1e-3);
    constexpr double kPad = 1e-4;
    auto cellOf = [&](double v, int axis) { return std::int64_t(std::floor((v - low[axis]) / bin)); };
    auto binKey = [](std::int64_t i, std::int64_t j, std::int64_t k) {
        return (std::uint64_t(i + (1 << 20)) << 42) | (std::uint64_t(j + (1 << 20)) << 21) | std::uint64_t(k + (1 << 20));
    };
    auto boundsOf = [](const Surface& s, int t, double b[6]) {
        for (int axis = 0; axis < 3; ++axis) {
            b[2 * axis] = std::min({s.points[size_t(s.triangles[size_t(t)][0])][size_t(axis)], s.points[size_t(s.triangles[size_t(t)][1])][size_t(axis)],
                                    s.points[size_t(s.triangles[size_t(t)][2])][size_t(axis)]}) - kPad;
            b[2 * axis + 1] = std::max({s.points[size_t(s.triangles[size_t(t)][0])][size_t(axis)], s.points[size_t(s.triangles[size_t(t)][1])][size_t(axis)],
                                        s.points[size_t(s.triangles[size_t(t)][2])][size_t(axis)]}) + kPad;
        }
    };
    std::unordered_map<std::uint64_t, std::vector<int>> bins;
    std::vector<std::array<double, 6>> toothBounds(tooth.triangles.size());
    for (size_t t = 0; t < tooth.triangles.size(); ++t) {
        double* b = toothBounds[t].data();
        boundsOf(tooth, int(t), b);
        for (std::int64_t i = cellOf(b[0], 0); i <= cellOf(b[1], 0); ++i)
            for (std::int64_t j = cellOf(b[2], 1); j <= cellOf(b[3], 1); ++j)
                for (std::int64_t k = cellOf(b[4], 2); k <= cellOf(b[5], 2); ++k) bins[binKey(i, j, k)].push_back(int(t));
    }

    // The crossing of an edge of `edges` with the plane of triangle t of `planes`, made once per pair.
    std::unordered_map<std::uint64_t, int> scanEdgeHits;   // (scan edge, tooth triangle) -> crossing
    std::unordered_map<std::uint64_t, int> toothEdgeHits;  // (tooth edge, scan triangle) -> crossing
    auto hit = [&out](const Surface& edges, int edge, const Surface& planes, int t, std::unordered_map<std::uint64_t, int>& known,
                      std::vector<std::vector<std::pair<double, int>>>& along) {
        auto [it, fresh] = known.emplace(pairKey(edge, t), int(out.points.size()));
        if (fresh) {
            const auto& e = edges.edges[size_t(edge)];
            const auto& v = planes.triangles[size_t(t)];
            const Point& a = planes.points[size_t(v[0])];
            const Point n = crossOf(planes.points[size_t(v[1])] - a, planes.points[size_t(v[2])] - a);
            const Point& p = edges.points[size_t(e[0])];
            const Point& q = edges.points[size_t(e[1])];
            const double f = crossingAt(p, q, a, n);
            out.points.push_back({p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1]), p[2] + f * (q[2] - p[2])});
            along[size_t(edge)].push_back({f, it->second});
        }
        return it->second;
    };

    std::vector<int> stamp(tooth.triangles.size(), -1);
    for (size_t s = 0; s < scan.triangles.size(); ++s) {
        double b[6];
        boundsOf(scan, int(s), b);
        const auto& sv = scan.triangles[s];
        const GridPoint* sg[3] = {&scan.grid[size_t(sv[0])], &scan.grid[size_t(sv[1])], &scan.grid[size_t(sv[2])]};
        for (std::int64_t i = cellOf(b[0], 0); i <= cellOf(b[1], 0); ++i)
            for (std::int64_t j = cellOf(b[2], 1); j <= cellOf(b[3], 1); ++j)
                for (std::int64_t k = cellOf(b[4], 2); k <= cellOf(b[5], 2); ++k) {
                    const auto found = bins.find(binKey(i, j, k));
                    if (found == bins.end()) continue;
                    for (const int t : found->second) {
                        if (stamp[size_t(t)] == int(s)) continue;
                        stamp[size_t(t)] = int(s);
                        const double* tb = toothBounds[size_t(t)].data();
                        if (!boundsMeet(tb, b)) continue;
                        const auto& tv = tooth.triangles[size_t(t)];
                        const GridPoint* tg[3] = {&tooth.grid[size_t(tv[0])], &tooth.grid[size_t(tv[1])], &tooth.grid[size_t(tv[2])]};
                        int ps[3], ts[3];
                        for (int c = 0; c < 3; ++c) ps[c] = scanPointSide(*tg[0], *tg[1], *tg[2], *sg[c]);
                        if (ps[0] == ps[1] && ps[1] == ps[2]) continue;
                        for (int c = 0; c < 3; ++c) ts[c] = toothPointSide(*sg[0], *sg[1], *sg[2], *tg[c]);
                        if (ts[0] == ts[1] && ts[1] == ts[2]) continue;
                        int hits[6], count = 0;
                        for (int c = 0; c < 3; ++c) {
                            if (ps[c] == ps[(c + 1) % 3]) continue;
                            const GridPoint& p = *sg[c];
                            const GridPoint& q = *sg[(c + 1) % 3];
                            const int e1 = edgeSide(p, q, *tg[0], *tg[1]), e2 = edgeSide(p, q, *tg[1], *tg[2]), e3 = edgeSide(p, q, *tg[2], *tg[0]);
                            if (e1 != 0 && e1 == e2 && e2 == e3) hits[count++] = hit(scan, scan.sides[s][size_t(c)], tooth, t, scanEdgeHits, out.alongScanEdge);
                        }
                        for (int c = 0; c < 3; ++c) {
                            if (ts[c] == ts[(c + 1) % 3]) continue;
                            const GridPoint& a = *tg[c];
                            const GridPoint& bb = *tg[(c + 1) % 3];
                            const int e1 = edgeSide(*sg[0], *sg[1], a, bb), e2 = edgeSide(*sg[1], *sg[2], a, bb), e3 = edgeSide(*sg[2], *sg[0], a, bb);
                            if (e1 != 0 && e1 == e2 && e2 == e3) hits[count++] = hit(tooth, tooth.sides[size_t(t)][size_t(c)], scan, int(s), toothEdgeHits, out.alongToothEdge);
                        }
                        if (count == 0) continue;
                        if (count != 2) {
                            out.consistent = false;
                            continue;
                        }
                        out.scanSegments[s].push_back(int(out.segments.size()));
                        out.toothSegments[size_t(t)].push_back(int(out.segments.size()));
                        out.segments.push_back({hits[0], hits[1], int(s), t});
                    }
                }
    }
    for (auto* along : {&out.alongScanEdge, &out.alongToothEdge})
        for (auto& list : *along) std::sort(list.begin(), list.end());
    return out;
}

// ---- 5. The triangles split along the curves --------------------------------------------------------

const Point& CutPoints::operator()(int id) const {
    if (id < toothOffset()) return scan.points[size_t(id)];
    if (id < crossingOffset()) return tooth.points[size_t(id - toothOffset())];
    return cut.points[size_t(id - crossingOffset())];
}

namespace {

using Flat = std::array<double, 2>;

double crossFlat(const Flat& a, const Flat& b, const Flat& c) { return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]); }

double signedArea(const std::vector<Flat>& polygon) {
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Flat& a = polygon[i];
        const Flat& b = polygon[(i + 1) % polygon.size()];
        area += a[0] * b[1] - a[1] * b[0];
    }
    return area / 2;
}

bool insidePolygon(const Flat& p, const std::vector<Flat>& polygon) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Flat& a = polygon[i];
        const Flat& b = polygon[j];
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
    return inside;
}

// Splits a triangle along the pieces of curves inside it into faces, each a cycle of point ids in
// the order the triangle's corners run. `boundary`: the corners and the crossings on the sides, in
// order; `onSide`: whether a point is one of those crossings; `segments`: the pieces of curves (their
// ends); `flat`: a point's place in the triangle's plane. False when the pieces do not split the
// triangle (a curve that ends inside it, or two that cross).
bool splitTriangle(const std::vector<int>& boundary, const std::function<bool(int)>& onSide, const std::vector<std::array<int, 2>>& segments,
                   const std::function<Flat(int)>& flat, std::vector<std::vector<int>>& faces) {
    std::vector<std::vector<int>> cycles{boundary};
    std::unordered_map<int, std::vector<int>> at;  // point -> its segments
    for (size_t i = 0; i < segments.size(); ++i) {
        at[segments[i][0]].push_back(int(i));
        at[segments[i][1]].push_back(int(i));
    }
    std::vector<bool> used(segments.size(), false);
    auto nextSegment = [&](int point) {
        const auto found = at.find(point);
        if (found == at.end()) return -1;
        for (const int i : found->second)
            if (!used[size_t(i)]) return i;
        return -1;
    };
    auto position = [](const std::vector<int>& cycle, int point) {
        const auto it = std::find(cycle.begin(), cycle.end(), point);
        return it == cycle.end() ? -1L : long(it - cycle.begin());
    };
    // The curves from side to side, each splitting the face it runs through.
    for (const int start : boundary) {
        if (!onSide(start)) continue;
        for (int first = nextSegment(start); first >= 0; first = nextSegment(start)) {
            std::vector<int> path{start};
            int point = start;
            for (int i = first;;) {
                used[size_t(i)] = true;
                point = segments[size_t(i)][0] == point ? segments[size_t(i)][1] : segments[size_t(i)][0];
                path.push_back(point);
                if (onSide(point)) break;
                i = nextSegment(point);
                if (i < 0) return false;
            }
            const int end = path.back();
            size_t face = cycles.size();
            long from = -1, to = -1;
            for (size_t c = 0; c < cycles.size() && face == cycles.size(); ++c) {
                from = position(cycles[c], start);
                to = position(cycles[c], end);
                if (from >= 0 && to >= 0 && from != to) face = c;
            }
            if (face == cycles.size()) return false;
            const std::vector<int> cycle = cycles[face];
            const size_t n = cycle.size();
            std::vector<int> one, other;
            for (size_t i = size_t(from);; i = (i + 1) % n) {
                one.push_back(cycle[i]);
                if (long(i) == to) break;
            }
            for (size_t i = path.size() - 2; i >= 1; --i) one.push_back(path[i]);
            for (size_t i = size_t(to);; i = (i + 1) % n) {
                other.push_back(cycle[i]);
                if (long(i) == from) break;
            }
            for (size_t i = 1; i + 1 < path.size(); ++i) other.push_back(path[i]);
            cycles[face] = std::move(one);
            cycles.push_back(std::move(other));
        }
    }
    // Closed curves inside the triangle: a face of their own, and a hole in the face around them
    // (joined to its outline by a bridge there and back).
    for (size_t s = 0; s < segments.size(); ++s) {
        if (used[s]) continue;
        const int start = segments[s][0];
        std::vector<int> loop{start};
        int point = start;
        for (int i = int(s);;) {
            used[size_t(i)] = true;
            point = segments[size_t(i)][0] == point ? segments[size_t(i)][1] : segments[size_t(i)][0];
            if (point == start) break;
            loop.push_back(point);
            i = nextSegment(point);
            if (i < 0) return false;
        }
        if (loop.size() < 3) return false;
        std::vector<Flat> shape;
        for (const int id : loop) shape.push_back(flat(id));
        if (signedArea(shape) < 0.0) std::reverse(loop.begin(), loop.end());
        // The smallest face around it.
        long around = -1;
        double smallest = std::numeric_limits<double>::infinity();
        const Flat inner = flat(loop.front());
        for (size_t c = 0; c < cycles.size(); ++c) {
            std::vector<Flat> outline;
            for (const int id : cycles[c]) outline.push_back(flat(id));
            const double area = std::fabs(signedArea(outline));
            if (insidePolygon(inner, outline) && area < smallest) {
                smallest = area;
                around = long(c);
            }
        }
        if (around < 0) around = 0;
        std::vector<int>& outer = cycles[size_t(around)];
        size_t bestOuter = 0, bestInner = 0;
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < outer.size(); ++i)
            for (size_t j = 0; j < loop.size(); ++j) {
                const Flat a = flat(outer[i]), b = flat(loop[j]);
                const double d = std::hypot(a[0] - b[0], a[1] - b[1]);
                if (d < nearest) {
                    nearest = d;
                    bestOuter = i;
                    bestInner = j;
                }
            }
        std::vector<int> joined(outer.begin(), outer.begin() + long(bestOuter) + 1);
        for (size_t m = 0; m <= loop.size(); ++m) joined.push_back(loop[(bestInner + loop.size() - m % loop.size()) % loop.size()]);
        joined.push_back(outer[bestOuter]);
        joined.insert(joined.end(), outer.begin() + long(bestOuter) + 1, outer.end());
        outer = std::move(joined);
        cycles.push_back(std::move(loop));
    }
    faces.insert(faces.end(), cycles.begin(), cycles.end());
    return true;
}

// How far a point may lie off a line and still count as on it (mm): the points of a curve where
// a flat face of the other surface crosses a triangle lie in a row up to rounding, far less than
// this; any feature of the meshes is far more.
constexpr double kInRow = 1e-9;

// Triangles covering a face (its cycle counter-clockwise in `flat`), by cutting off ears; each side
// of the face is a side of exactly one of them, whatever the face's shape. An ear has an area (its
// tip more than kInRow off the line through its other two corners) and no other corner of the face
// inside it or on its new side: where a flat face of the other surface crosses the triangle, the
// curve's points lie in a row, and an ear along the row (or one whose new side runs through a point
// of it) would be a triangle without area, the surface folded onto itself along the row: the next
// cut through that line would meet it twice.
void triangulate(const std::vector<int>& cycle, const std::function<Flat(int)>& flat, std::vector<std::array<int, 3>>& out) {
    if (cycle.size() < 3) return;
    std::vector<Flat> place;
    for (const int id : cycle) place.push_back(flat(id));
    std::vector<size_t> left(cycle.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    auto strictlyInside = [&](const Flat& p, const Flat& a, const Flat& b, const Flat& c) {
        return crossFlat(a, b, p) > 0.0 && crossFlat(b, c, p) > 0.0 && crossFlat(c, a, p) > 0.0;
    };
    auto length = [](const Flat& a, const Flat& b) { return std::hypot(b[0] - a[0], b[1] - a[1]); };
    // Whether p lies on the side from c to a, between its ends (off them).
    auto onSide = [&](const Flat& p, const Flat& c, const Flat& a) {
        const double ca = length(c, a);
        if (!(ca > 0.0) || std::fabs(crossFlat(c, a, p)) > kInRow * ca) return false;
        const double along = ((p[0] - c[0]) * (a[0] - c[0]) + (p[1] - c[1]) * (a[1] - c[1])) / ca;
        return along > kInRow && along < ca - kInRow;
    };
    while (left.size() > 3) {
        const size_t m = left.size();
        long chosen = -1;
        for (size_t k = 0; k < m && chosen < 0; ++k) {
            const size_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
            if (!(crossFlat(place[a], place[b], place[c]) > kInRow * length(place[a], place[c]))) continue;
            bool empty = true;
            for (size_t j = 0; j < m && empty; ++j) {
                const size_t v = left[j];
                if (cycle[v] == cycle[a] || cycle[v] == cycle[b] || cycle[v] == cycle[c]) continue;
                if (strictlyInside(place[v], place[a], place[b], place[c]) || onSide(place[v], place[c], place[a])) empty = false;
            }
            if (empty) chosen = long(k);
        }
        if (chosen < 0) {
            // No clean ear (a face drawn slightly crossed by rounding): the most convex corner.
            double best = -std::numeric_limits<double>::infinity();
            for (size_t k = 0; k < m; ++k) {
                const double turn = crossFlat(place[left[(k + m - 1) % m]], place[left[k]], place[left[(k + 1) % m]]);
                if (turn > best) {
                    best = turn;
                    chosen = long(k);
                }
            }
        }
        const size_t k = size_t(chosen);
        out.push_back({cycle[left[(k + m - 1) % m]], cycle[left[k]], cycle[left[(k + 1) % m]]});
        left.erase(left.begin() + long(k));
    }
    out.push_back({cycle[left[0]], cycle[left[1]], cycle[left[2]]});
}

// A point's place in the plane of triangle t of `s`.
std::function<Flat(int)> frameOf(const CutPoints& positionOf, const Surface& s, int t) {
    const auto& v = s.triangles[size_t(t)];
    const Point a = s.points[size_t(v[0])];
    Point n = windingNormalOf(s, t), u = s.points[size_t(v[1])] - a;
    const double nl = lengthOf(n), ul = lengthOf(u);
    if (!(ul > 0.0)) u = {1.0, 0.0, 0.0};
    else
        for (double& c : u) c /= ul;
    if (!(nl > 0.0)) n = std::fabs(u[2]) < 0.9 ? Point{0.0, 0.0, 1.0} : Point{1.0, 0.0, 0.0};
    else
        for (double& c : n) c /= nl;
    Point w = crossOf(n, u);
    const double wl = lengthOf(w);
    for (double& c : w) c = wl > 0.0 ? c / wl : 0.0;
    return [a, u, w, &positionOf](int id) {
        const Point d = positionOf(id) - a;
        return Flat{dotOf(d, u), dotOf(d, w)};
    };
}

Point unit(Point v) {
    const double l = lengthOf(v);
    for (double& c : v) c = l > 0.0 ? c / l : 0.0;
    return v;
}

}  // namespace

bool splitAlongCurves(const CutPoints& points, bool scanSide, std::size_t count, Split& out) {
    const Surface& s = scanSide ? points.scan : points.tooth;
    const Arrangement& cut = points.cut;
    const int offset = scanSide ? 0 : points.toothOffset();
    const int crossingOffset = points.crossingOffset();
    const auto& along = scanSide ? cut.alongScanEdge : cut.alongToothEdge;
    const auto& segmentsOf = scanSide ? cut.scanSegments : cut.toothSegments;
    bool splitFailed = false;
    for (size_t t = 0; t < count; ++t) {
        const auto& v = s.triangles[t];
        std::vector<int> boundary;
        std::unordered_set<int> sidePoints;
        for (int k = 0; k < 3; ++k) {
            const int from = v[size_t(k)], edge = s.sides[t][size_t(k)];
            boundary.push_back(from + offset);
            const auto& hits = along[size_t(edge)];
            const bool forward = s.edges[size_t(edge)][0] == from;
            for (size_t i = 0; i < hits.size(); ++i) {
                const int id = hits[forward ? i : hits.size() - 1 - i].second + crossingOffset;
                boundary.push_back(id);
                sidePoints.insert(id);
            }
        }
        std::vector<std::vector<int>> cycles;
        if (segmentsOf[t].empty() && sidePoints.empty()) {
            cycles.push_back(boundary);
        } else {
            std::vector<std::array<int, 2>> pieces;
            for (const int i : segmentsOf[t]) {
                const Arrangement::Segment& seg = cut.segments[size_t(i)];
                pieces.push_back({seg.a + crossingOffset, seg.b + crossingOffset});
                out.curve.insert(edgeKey(seg.a + crossingOffset, seg.b + crossingOffset));
            }
            if (!splitTriangle(boundary, [&sidePoints](int id) { return sidePoints.count(id) > 0; }, pieces, frameOf(points, s, int(t)), cycles)) {
                splitFailed = true;
                cycles.assign(1, boundary);
            }
        }
        for (auto& cycle : cycles) {
            const int f = int(out.faces.size());
            for (size_t i = 0; i < cycle.size(); ++i) out.byEdge[edgeKey(cycle[i], cycle[(i + 1) % cycle.size()])].push_back(f);
            out.faces.push_back({std::move(cycle), int(t)});
        }
    }
    return !splitFailed;
}

// ---- 6. In or out: which faces stay -------------------------------------------------------------------

std::vector<signed char> keepFaces(const CutPoints& positionOf, Split& split, bool scanSide, vtkPolyData* other, int& conflicts) {
    const Surface& scan = positionOf.scan;
    const Surface& tooth = positionOf.tooth;
    const Arrangement& cut = positionOf.cut;
    const int crossingOffset = positionOf.crossingOffset();
    std::unordered_map<std::uint64_t, int> segmentOf;
    for (size_t i = 0; i < cut.segments.size(); ++i) segmentOf[edgeKey(cut.segments[i].a + crossingOffset, cut.segments[i].b + crossingOffset)] = int(i);
    std::vector<signed char> keep(split.faces.size(), -1);
    struct Seed {
        double steepness;
        int face;
        bool keep;
    };
    std::vector<Seed> seeds;
    for (size_t f = 0; f < split.faces.size(); ++f) {
        const Face& face = split.faces[f];
        const Surface& own = scanSide ? scan : tooth;
        const Point n = unit(windingNormalOf(own, face.triangle));
        for (size_t i = 0; i < face.cycle.size(); ++i) {
            const int u = face.cycle[i], v = face.cycle[(i + 1) % face.cycle.size()];
            const auto found = segmentOf.find(edgeKey(u, v));
            if (found == segmentOf.end() || !split.curve.count(found->first)) continue;
            const Arrangement::Segment& seg = cut.segments[size_t(found->second)];
            // The face lies on the left of u -> v.
            const Point left = unit(crossOf(n, positionOf(v) - positionOf(u)));
            const Point other = scanSide ? tooth.outward[size_t(seg.tooth)] : scan.outward[size_t(seg.scan)];
            const double side = dotOf(left, other);
            // Scan: outside the tooth when its left does not point into the tooth. Tooth: behind
            // the scan when its left points against the scan's outward normal.
            seeds.push_back({std::fabs(side), int(f), scanSide ? side >= 0.0 : side < 0.0});
        }
    }
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.steepness > b.steepness; });
    auto spread = [&](int start, bool value) {
        keep[size_t(start)] = value;
        std::vector<int> stack{start};
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            const std::vector<int>& cycle = split.faces[size_t(f)].cycle;
            for (size_t i = 0; i < cycle.size(); ++i) {
                const std::uint64_t key = edgeKey(cycle[i], cycle[(i + 1) % cycle.size()]);
                const bool across = split.curve.count(key) > 0;
                const bool next = across ? !keep[size_t(f)] : bool(keep[size_t(f)]);
                for (const int g : split.byEdge[key]) {
                    if (g == f) continue;
                    if (keep[size_t(g)] < 0) {
                        keep[size_t(g)] = next;
                        stack.push_back(g);
                    } else if (bool(keep[size_t(g)]) != next) {
                        ++conflicts;
                    }
                }
            }
        }
    };
    for (const Seed& seed : seeds)
        if (keep[size_t(seed.face)] < 0) spread(seed.face, seed.keep);
    // Sets the curves do not reach.
    vtkSmartPointer<vtkImplicitPolyDataDistance> field;
    for (size_t f = 0; f < split.faces.size(); ++f) {
        if (keep[f] >= 0) continue;
        if (!field) {
            field = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
            field->SetInput(other);
        }
        double farthest = 0.0;
        for (const int id : split.faces[f].cycle) {
            Point p = positionOf(id);
            const double d = field->EvaluateFunction(p.data());
            if (std::fabs(d) >= std::fabs(farthest)) farthest = d;
        }
        spread(int(f), scanSide ? farthest > 0.0 : farthest < 0.0);
    }
    return keep;
}

// ---- 7. The joining ----------------------------------------------------------------------------------------

std::vector<bool> socketTurns(const Split& scanFaces, const std::vector<signed char>& keepScan, Split& toothFaces,
                              const std::vector<signed char>& keepTooth, bool windingFacesOut) {
    std::unordered_set<std::uint64_t> scanRuns;
    for (size_t f = 0; f < scanFaces.faces.size(); ++f) {
        if (keepScan[f] != 1) continue;
        const std::vector<int>& cycle = scanFaces.faces[f].cycle;
        for (size_t i = 0; i < cycle.size(); ++i) scanRuns.insert(pairKey(cycle[i], cycle[(i + 1) % cycle.size()]));
    }
    std::vector<int> piece(toothFaces.faces.size(), -1);
    std::vector<int> turnVotes, keepVotes;
    for (size_t f = 0; f < toothFaces.faces.size(); ++f) {
        if (keepTooth[f] != 1 || piece[f] >= 0) continue;
        const int id = int(turnVotes.size());
        turnVotes.push_back(0);
        keepVotes.push_back(0);
        std::vector<int> stack{int(f)};
        piece[f] = id;
        while (!stack.empty()) {
            const int g = stack.back();
            stack.pop_back();
            const std::vector<int>& cycle = toothFaces.faces[size_t(g)].cycle;
            for (size_t i = 0; i < cycle.size(); ++i) {
                const int u = cycle[i], v = cycle[(i + 1) % cycle.size()];
                const std::uint64_t key = edgeKey(u, v);
                if (toothFaces.curve.count(key)) {
                    if (scanRuns.count(pairKey(u, v))) ++turnVotes[size_t(id)];
                    if (scanRuns.count(pairKey(v, u))) ++keepVotes[size_t(id)];
                    continue;
                }
                for (const int h : toothFaces.byEdge[key])
                    if (keepTooth[size_t(h)] == 1 && piece[size_t(h)] < 0) {
                        piece[size_t(h)] = id;
                        stack.push_back(h);
                    }
            }
        }
    }
    std::vector<bool> turns(toothFaces.faces.size(), false);
    for (size_t f = 0; f < toothFaces.faces.size(); ++f) {
        if (keepTooth[f] != 1) continue;
        const int id = piece[f];
        turns[f] = turnVotes[size_t(id)] + keepVotes[size_t(id)] > 0 ? turnVotes[size_t(id)] > keepVotes[size_t(id)] : windingFacesOut;
    }
    return turns;
}

namespace {

// Triangles folded flat, and the faces beside them made to meet point for point. A face that only
// the translation gave an area and whose points lie in a row (the scan's edges lying in a face of
// the tooth) comes back as triangles without area along the row, sharing their sides with the faces
// on both sides of it, which meet the row in different points (the scan's edges along it on one
// side, one side of the socket's wall on the other). The folded triangles go, and each side of
// another triangle that one of them had is split at their points on it (that triangle cut anew), so
// that the faces on both sides of the row meet there point for point.
void unfold(vtkPoints* points, std::vector<std::array<vtkIdType, 3>>& triangles) {
    auto at = [points](vtkIdType id) {
        Point p;
        points->GetPoint(id, p.data());
        return p;
    };
    std::vector<bool> folded(triangles.size(), false);
    std::unordered_set<std::uint64_t> foldedSides;
    std::vector<vtkIdType> row;
    for (size_t t = 0; t < triangles.size(); ++t) {
        const auto& v = triangles[t];
        const Point a = at(v[0]), b = at(v[1]), c = at(v[2]);
        const double longest = std::max({lengthOf(b - a), lengthOf(c - b), lengthOf(a - c)});
        if (!(longest > 0.0) || lengthOf(crossOf(b - a, c - a)) / longest >= kInRow) continue;
        folded[t] = true;
        for (int k = 0; k < 3; ++k) {
            foldedSides.insert(edgeKey(int(v[size_t(k)]), int(v[size_t((k + 1) % 3)])));
            row.push_back(v[size_t(k)]);
        }
    }
    if (foldedSides.empty()) return;
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    std::vector<std::array<vtkIdType, 3>> kept;
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (folded[t]) continue;
        const auto& v = triangles[t];
        std::vector<int> cycle;
        bool split = false;
        for (int k = 0; k < 3; ++k) {
            const vtkIdType u = v[size_t(k)], w = v[size_t((k + 1) % 3)];
            cycle.push_back(int(u));
            if (!foldedSides.count(edgeKey(int(u), int(w)))) continue;
            // The row's points on this side, in order from u.
            const Point pu = at(u), side = at(w) - pu;
            const double length = lengthOf(side);
            std::vector<std::pair<double, vtkIdType>> on;
            for (const vtkIdType r : row) {
                if (r == u || r == w) continue;
                const Point d = at(r) - pu;
                const double along = dotOf(d, side) / length;
                if (along > kInRow && along < length - kInRow && lengthOf(crossOf(side, d)) / length < kInRow) on.push_back({along, r});
            }
            std::sort(on.begin(), on.end());
            for (const auto& [along, r] : on) cycle.push_back(int(r));
            split = split || !on.empty();
        }
        if (!split) {
            kept.push_back(v);
            continue;
        }
        // Cut anew in its own plane (its corners counter-clockwise there).
        const Point a = at(v[0]), u = unit(at(v[1]) - a), w = unit(crossOf(unit(crossOf(at(v[1]) - a, at(v[2]) - a)), u));
        std::vector<std::array<int, 3>> cut;
        triangulate(cycle, [&](int id) {
            const Point d = at(id) - a;
            return Flat{dotOf(d, u), dotOf(d, w)};
        }, cut);
        for (const auto& c : cut) kept.push_back({c[0], c[1], c[2]});
    }
    triangles = std::move(kept);
}

}  // namespace

Mesh joinFaces(const CutPoints& positionOf, const Split& scanFaces, const std::vector<signed char>& keepScan, const Split& toothFaces,
               const std::vector<signed char>& keepTooth, const std::vector<bool>& turns) {
    const Surface& scan = positionOf.scan;
    const Surface& tooth = positionOf.tooth;
    const int crossingOffset = positionOf.crossingOffset();
    std::vector<std::array<int, 3>> kept;
    for (size_t f = 0; f < scanFaces.faces.size(); ++f)
        if (keepScan[f] == 1) triangulate(scanFaces.faces[f].cycle, frameOf(positionOf, scan, scanFaces.faces[f].triangle), kept);
    if (kept.empty()) return empty();
    for (size_t f = 0; f < toothFaces.faces.size(); ++f) {
        if (keepTooth[f] != 1) continue;
        const size_t first = kept.size();
        triangulate(toothFaces.faces[f].cycle, frameOf(positionOf, tooth, toothFaces.faces[f].triangle), kept);
        if (turns[f])
            for (size_t i = first; i < kept.size(); ++i) std::swap(kept[i][1], kept[i][2]);
    }
    // A crossing where the other surface passes through a point or along an edge lies on a point
    // of the result, or on another crossing, and a point of the tooth can lie on one of the scan
    // (surfaces made on one grid): it becomes that point (a file of single-precision coordinates
    // would make them one anyway), and the triangles that had both go.
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    std::unordered_map<int, vtkIdType> compact;
    NearPoints near;
    auto place = [&](int id) {
        const Point& p = positionOf(id);
        if (id >= positionOf.toothOffset())
            if (const vtkIdType other = near.find(p); other >= 0) return other;
        const vtkIdType fresh = points->InsertNextPoint(p.data());
        near.add(p, fresh);
        return fresh;
    };
    // The surfaces' own points first (the scan's, then the tooth's), then the crossings.
    for (const bool crossings : {false, true})
        for (const auto& t : kept)
            for (const int id : t)
                if ((id >= crossingOffset) == crossings && !compact.count(id)) compact.emplace(id, place(id));
    std::vector<std::array<vtkIdType, 3>> made;
    for (const auto& t : kept) {
        const std::array<vtkIdType, 3> ids = {compact[t[0]], compact[t[1]], compact[t[2]]};
        if (ids[0] != ids[1] && ids[1] != ids[2] && ids[2] != ids[0]) made.push_back(ids);
    }
    unfold(points, made);
    // A face that only the translation gave an area (a triangle of one surface lying in the other's
    // faces, its sides along them) comes back as one triangle run both ways: a flap of no volume
    // between the socket's wall and the scan. Such pairs go, each keeping its edges' other uses.
    std::map<std::array<vtkIdType, 3>, std::array<std::vector<size_t>, 2>> byCorners;  // corners sorted -> triangles by turn
    for (size_t i = 0; i < made.size(); ++i) {
        const std::array<vtkIdType, 3>& ids = made[i];
        // The turn: whether the smallest corner is followed by the middle one.
        const size_t low = size_t(std::min_element(ids.begin(), ids.end()) - ids.begin());
        const bool turn = ids[(low + 1) % 3] > ids[(low + 2) % 3];
        std::array<vtkIdType, 3> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        byCorners[sorted][turn ? 1 : 0].push_back(i);
    }
    std::vector<bool> cancelled(made.size(), false);
    for (const auto& [corners, turns] : byCorners)
        for (size_t i = 0; i < std::min(turns[0].size(), turns[1].size()); ++i) cancelled[turns[0][i]] = cancelled[turns[1][i]] = true;
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    for (size_t i = 0; i < made.size(); ++i)
        if (!cancelled[i]) cells->InsertNextCell(3, made[i].data());
    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->SetPoints(points);
    result->SetPolys(cells);
    return result;
}

// ---- 8. Refusal checks -------------------------------------------------------------------------------------

bool openWithin(vtkPolyData* mesh, const double box[6]) {
    double inner[6];
    for (int axis = 0; axis < 3; ++axis) {
        inner[2 * axis] = box[2 * axis] + kLongestSideInBox;
        inner[2 * axis + 1] = box[2 * axis + 1] - kLongestSideInBox;
    }
    std::unordered_map<std::uint64_t, int> uses;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);)
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            const vtkIdType a = ids->GetId(k), c = ids->GetId((k + 1) % ids->GetNumberOfIds());
            ++uses[(std::uint64_t(std::min(a, c)) << 32) | std::uint64_t(std::max(a, c))];
        }
    for (const auto& [edge, count] : uses) {
        if (count != 1) continue;
        for (const vtkIdType end : {vtkIdType(edge >> 32), vtkIdType(edge & 0xffffffffu)}) {
            double p[3];
            mesh->GetPoint(end, p);
            if (p[0] > inner[0] && p[0] < inner[1] && p[1] > inner[2] && p[1] < inner[3] && p[2] > inner[4] && p[2] < inner[5]) return true;
        }
    }
    return false;
}

}  // namespace mx::teeth::extraction
