#include "plugin/teeth/logic/ExtractionMeshes.h"

#include <vtkBox.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkClipPolyData.h>
#include <vtkDataArray.h>
#include <vtkDecimatePro.h>
#include <vtkExtractPolyDataGeometry.h>
#include <vtkIdList.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyDataNormals.h>
#include <vtkTriangle.h>
#include <vtkTriangleFilter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mx::teeth {

namespace {

using Mesh = vtkSmartPointer<vtkPolyData>;
using Point = std::array<double, 3>;

vtkSmartPointer<vtkPolyData> empty() { return vtkSmartPointer<vtkPolyData>::New(); }

vtkSmartPointer<vtkPolyData> deepCopy(vtkPolyData* mesh) {
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    if (mesh) copy->DeepCopy(mesh);
    return copy;
}

// The cells of `mesh` with a point inside `bounds` (the few cells that the clip to the box needs to
// look at).
vtkSmartPointer<vtkPolyData> cellsNear(vtkPolyData* mesh, const double bounds[6]) {
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(bounds);
    auto extract = vtkSmartPointer<vtkExtractPolyDataGeometry>::New();
    extract->SetInputData(mesh);
    extract->SetImplicitFunction(box);
    extract->ExtractInsideOn();
    extract->ExtractBoundaryCellsOn();
    extract->Update();
    return deepCopy(extract->GetOutput());
}

vtkSmartPointer<vtkPolyData> triangles(vtkPolyData* mesh) {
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

double distance(const Point& a, const Point& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// The tooth's bounds grown by the clip margin.
void grownBounds(vtkPolyData* tooth, double b[6]) {
    tooth->GetBounds(b);
    for (int axis = 0; axis < 3; ++axis) {
        b[2 * axis] -= ExtractionMeshes::kClipMargin;
        b[2 * axis + 1] += ExtractionMeshes::kClipMargin;
    }
}

bool boundsMeet(const double a[6], const double b[6]) {
    for (int axis = 0; axis < 3; ++axis)
        if (a[2 * axis] > b[2 * axis + 1] || a[2 * axis + 1] < b[2 * axis]) return false;
    return true;
}

// ---- A surface cut along another ------------------------------------------------------------------

struct Edge {
    vtkIdType from, to;
};

// The part of a triangle surface on one side of another surface, and its rim: the edges along the
// cut, each directed as the kept triangle beside it runs it. The points the cut makes lie on the
// other surface (found along their edges to within kOnTheCut, not interpolated), so that the two
// rims of one crossing run along the same curve.
struct CutSurface {
    Mesh mesh;
    std::vector<Edge> rim;
};

// How near the other surface a point of a cut lies (mm).
constexpr double kOnTheCut = 1e-5;

// The part of `mesh` behind `surface` with `behind` (strictly), in front of it otherwise: the side
// is the surface's cell normals' ("Normals" of its cell data, else its triangles' winding).
CutSurface cutAlong(vtkPolyData* mesh, vtkPolyData* surface, bool behind) {
    auto field = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
    field->SetInput(surface);
    auto signedDistance = [&](const Point& x) {
        Point copy = x;
        return field->EvaluateFunction(copy.data());
    };
    const vtkIdType count = mesh->GetNumberOfPoints();
    std::vector<Point> position(static_cast<size_t>(count), Point{});
    std::vector<double> value(static_cast<size_t>(count), 0.0);
    for (vtkIdType i = 0; i < count; ++i) {
        mesh->GetPoint(i, position[size_t(i)].data());
        value[size_t(i)] = signedDistance(position[size_t(i)]);
    }
    auto kept = [&](vtkIdType i) { return behind ? value[size_t(i)] < 0.0 : value[size_t(i)] > 0.0; };

    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    std::vector<vtkIdType> keptId(size_t(count), -1);
    auto keptPoint = [&](vtkIdType i) {
        if (keptId[size_t(i)] < 0) keptId[size_t(i)] = points->InsertNextPoint(position[size_t(i)].data());
        return keptId[size_t(i)];
    };
    // A crossing of edge (u, v), one point for both triangles of the edge; a point of the mesh on
    // the surface is its own crossing for every edge it has.
    std::map<std::pair<vtkIdType, vtkIdType>, vtkIdType> crossings;
    auto crossing = [&](vtkIdType u, vtkIdType v) {
        if (value[size_t(u)] == 0.0) v = u;
        else if (value[size_t(v)] == 0.0) u = v;
        const std::pair<vtkIdType, vtkIdType> key{std::min(u, v), std::max(u, v)};
        if (auto found = crossings.find(key); found != crossings.end()) return found->second;
        const Point& a = position[size_t(key.first)];
        const Point& b = position[size_t(key.second)];
        double t0 = 0.0, t1 = 1.0, f0 = value[size_t(key.first)], f1 = value[size_t(key.second)];
        auto at = [&](double t) { return Point{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])}; };
        Point x = a;
        if (u != v) {
            // Regula falsi (Illinois) on the distance along the edge, from the interpolated point.
            int side = 0;
            for (int step = 0; step < 40; ++step) {
                const double t = (t0 * f1 - t1 * f0) / (f1 - f0);
                x = at(t);
                const double f = signedDistance(x);
                if (std::fabs(f) <= kOnTheCut || t1 - t0 <= 1e-12) break;
                if ((f < 0.0) == (f0 < 0.0)) {
                    t0 = t, f0 = f;
                    if (side == -1) f1 /= 2;
                    side = -1;
                } else {
                    t1 = t, f1 = f;
                    if (side == 1) f0 /= 2;
                    side = 1;
                }
            }
        }
        const vtkIdType id = points->InsertNextPoint(x.data());
        crossings.emplace(key, id);
        return id;
    };

    CutSurface cut;
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        if (ids->GetNumberOfIds() != 3) continue;
        const vtkIdType t[3] = {ids->GetId(0), ids->GetId(1), ids->GetId(2)};
        // The kept part of the triangle, in its order: its kept corners and the crossings between.
        std::vector<vtkIdType> polygon;
        std::vector<bool> onCut;
        for (int k = 0; k < 3; ++k) {
            const vtkIdType u = t[k], v = t[(k + 1) % 3];
            if (kept(u)) polygon.push_back(keptPoint(u)), onCut.push_back(false);
            if (kept(u) != kept(v)) polygon.push_back(crossing(u, v)), onCut.push_back(true);
        }
        // A corner on the surface is one crossing for both of its edges.
        for (size_t k = 0; k < polygon.size() && polygon.size() > 1;) {
            const size_t next = (k + 1) % polygon.size();
            if (polygon[k] == polygon[next]) {
                polygon.erase(polygon.begin() + long(next));
                onCut.erase(onCut.begin() + long(next));
            } else {
                ++k;
            }
        }
        if (polygon.size() < 3) continue;
        for (size_t k = 0; k < polygon.size(); ++k) {
            const size_t next = (k + 1) % polygon.size();
            if (onCut[k] && onCut[next]) cut.rim.push_back({polygon[k], polygon[next]});
        }
        if (polygon.size() == 3) {
            cells->InsertNextCell(3, polygon.data());
            continue;
        }
        // A quadrangle, split along its shorter diagonal.
        Point q[4];
        for (int k = 0; k < 4; ++k) points->GetPoint(polygon[size_t(k)], q[k].data());
        const int s = distance(q[0], q[2]) <= distance(q[1], q[3]) ? 0 : 1;
        const vtkIdType first[3] = {polygon[size_t(s)], polygon[size_t(s + 1)], polygon[size_t(s + 2)]};
        const vtkIdType second[3] = {polygon[size_t(s)], polygon[size_t(s + 2)], polygon[size_t((s + 3) % 4)]};
        cells->InsertNextCell(3, first);
        cells->InsertNextCell(3, second);
    }
    cut.mesh = vtkSmartPointer<vtkPolyData>::New();
    cut.mesh->SetPoints(points);
    cut.mesh->SetPolys(cells);
    return cut;
}

// ---- Which side of a surface is the jaw ----------------------------------------------------------

// The triangle normals of a surface, each connected part turned to face out of the jaw. A scan's
// winding says nothing reliable (scanners and converters wind either way, open scans have no
// inside), so each part is first made consistent, then turned by what the scanner saw: the part's
// most occlusal point is on its outer side, seen from `occlusal` (the side the jaw's teeth face),
// unless other parts lie between it and that side (see crossings).
struct OrientedSurface {
    Mesh mesh;              // the triangles with their outward normals as cell data "Normals"
    bool windingFacesOut;   // whether the surface's own winding (mostly) gives those normals
};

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

// ---- Rims: the edges a cut left open ---------------------------------------------------------------

// A run of rim edges: the points in the order the edges run, closed when it comes back to its
// start.
struct Chain {
    std::vector<vtkIdType> ids;
    bool closed = false;
};

// The rim of a cut joined into chains.
std::vector<Chain> rimChains(const std::vector<Edge>& edges) {
    std::unordered_multimap<vtkIdType, size_t> leaving;
    std::unordered_map<vtkIdType, int> arriving;
    for (size_t i = 0; i < edges.size(); ++i) {
        leaving.emplace(edges[i].from, i);
        ++arriving[edges[i].to];
    }
    std::vector<bool> used(edges.size(), false);
    auto nextFrom = [&](vtkIdType point) -> long {
        auto range = leaving.equal_range(point);
        for (auto it = range.first; it != range.second; ++it)
            if (!used[it->second]) return long(it->second);
        return -1;
    };
    std::vector<Chain> chains;
    auto walk = [&](size_t first) {
        Chain chain;
        chain.ids.push_back(edges[first].from);
        for (long e = long(first); e >= 0; e = nextFrom(edges[size_t(e)].to)) {
            used[size_t(e)] = true;
            if (edges[size_t(e)].to == chain.ids.front()) {
                chain.closed = true;
                break;
            }
            chain.ids.push_back(edges[size_t(e)].to);
        }
        if (chain.ids.size() >= 2) chains.push_back(std::move(chain));
    };
    // Open runs first, from their starts (no edge arrives there), then the loops.
    for (size_t i = 0; i < edges.size(); ++i)
        if (!used[i] && arriving[edges[i].from] == 0) walk(i);
    for (size_t i = 0; i < edges.size(); ++i)
        if (!used[i]) walk(i);
    return chains;
}

// ---- Joining two rims that run along the same curve -----------------------------------------------

// A rim as points, with the ids they have in the joined mesh.
struct Run {
    std::vector<Point> points;
    std::vector<vtkIdType> ids;
    bool closed = false;
    size_t size() const { return points.size(); }
};

Run runOf(vtkPolyData* mesh, const Chain& chain, vtkIdType offset) {
    Run run;
    run.closed = chain.closed;
    for (vtkIdType id : chain.ids) {
        run.points.push_back(pointOf(mesh, id));
        run.ids.push_back(id + offset);
    }
    return run;
}

size_t nearestIndex(const Run& run, const Point& p) {
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < run.size(); ++i)
        if (const double d = distance(run.points[i], p); d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    return best;
}

// The mean distance from the points of `a` to the nearest point of `b`.
double meanGap(const Run& a, const Run& b) {
    double sum = 0;
    for (const Point& p : a.points) sum += distance(p, b.points[nearestIndex(b, p)]);
    return sum / double(a.size());
}

double meanEdge(const Run& run) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i + 1 < run.size(); ++i, ++count) sum += distance(run.points[i], run.points[i + 1]);
    if (run.closed && run.size() > 2) sum += distance(run.points.back(), run.points.front()), ++count;
    return count ? sum / double(count) : 0.0;
}

// The points of a closed run from index `from` to index `to`, stepping forward or backward.
Run arc(const Run& loop, size_t from, size_t to, bool forward) {
    Run out;
    const size_t n = loop.size();
    for (size_t i = from;; i = forward ? (i + 1) % n : (i + n - 1) % n) {
        out.points.push_back(loop.points[i]);
        out.ids.push_back(loop.ids[i]);
        if (i == to || out.size() > n) break;
    }
    return out;
}

// Whether going forward along a closed run from `from` meets `middle` before `to`.
bool forwardPasses(size_t n, size_t from, size_t middle, size_t to) {
    return (middle + n - from) % n <= (to + n - from) % n;
}

// `b` laid along `a` (both open now, running the same way): the part of `b` beside `a`, in `a`'s
// direction. A closed `a` comes back to its start, and so does `b` then.
std::pair<Run, Run> laidSideBySide(const Run& a, const Run& b) {
    if (a.closed && b.closed) {
        const size_t n = b.size();
        const size_t start = nearestIndex(b, a.points.front());
        const size_t ahead = nearestIndex(b, a.points[std::max<size_t>(1, a.size() / 4)]);
        const bool forward = (ahead + n - start) % n <= (start + n - ahead) % n;
        Run along = arc(b, start, forward ? (start + n - 1) % n : (start + 1) % n, forward);
        Run from = a;
        from.points.push_back(a.points.front());
        from.ids.push_back(a.ids.front());
        along.points.push_back(along.points.front());
        along.ids.push_back(along.ids.front());
        from.closed = along.closed = false;
        return {from, along};
    }
    if (!a.closed && b.closed) {
        const size_t first = nearestIndex(b, a.points.front()), last = nearestIndex(b, a.points.back());
        const size_t middle = nearestIndex(b, a.points[a.size() / 2]);
        return {a, arc(b, first, last, forwardPasses(b.size(), first, middle, last))};
    }
    if (a.closed && !b.closed) {
        // The part of `a` beside `b`, walked in `a`'s own direction; `b` turned to follow it.
        const size_t first = nearestIndex(a, b.points.front()), last = nearestIndex(a, b.points.back());
        const size_t middle = nearestIndex(a, b.points[b.size() / 2]);
        if (forwardPasses(a.size(), first, middle, last)) return {arc(a, first, last, true), b};
        Run turned = b;
        std::reverse(turned.points.begin(), turned.points.end());
        std::reverse(turned.ids.begin(), turned.ids.end());
        return {arc(a, last, first, true), turned};
    }
    const bool same = distance(a.points.front(), b.points.front()) + distance(a.points.back(), b.points.back()) <=
                      distance(a.points.front(), b.points.back()) + distance(a.points.back(), b.points.front());
    Run turned = b;
    if (!same) {
        std::reverse(turned.points.begin(), turned.points.end());
        std::reverse(turned.ids.begin(), turned.ids.end());
    }
    return {a, turned};
}

// The strip of triangles between two runs laid side by side: each step takes the shorter of the
// two diagonals. `a` runs as the triangles on its other side run its edges; the strip runs them
// the other way, so that the joined surface keeps one orientation.
void zip(const Run& a, const Run& b, vtkCellArray* cells) {
    size_t i = 0, j = 0;
    while (i + 1 < a.size() || j + 1 < b.size()) {
        const bool advanceA = j + 1 >= b.size() ||
                              (i + 1 < a.size() && distance(a.points[i + 1], b.points[j]) <= distance(a.points[i], b.points[j + 1]));
        if (advanceA) {
            const vtkIdType t[3] = {a.ids[i + 1], a.ids[i], b.ids[j]};
            if (t[0] != t[1]) cells->InsertNextCell(3, t);
            ++i;
        } else {
            const vtkIdType t[3] = {a.ids[i], b.ids[j], b.ids[j + 1]};
            if (t[1] != t[2]) cells->InsertNextCell(3, t);
            ++j;
        }
    }
}

// The widest a rim with nothing beside it may be to be closed on its own (mm).
constexpr double kSmallRim = 0.5;

// A small closed rim with nothing beside it (where one surface crossed the other between the
// other's points) closed by a fan around its centre. A wider one is left open: a fan across it
// would not follow either surface.
void fill(const Run& loop, vtkPoints* points, vtkCellArray* cells) {
    Point centre{0, 0, 0};
    for (const Point& p : loop.points)
        for (int k = 0; k < 3; ++k) centre[k] += p[k] / double(loop.size());
    for (const Point& p : loop.points)
        if (distance(p, centre) > kSmallRim) return;
    const vtkIdType c = points->InsertNextPoint(centre.data());
    for (size_t i = 0; i < loop.size(); ++i) {
        const vtkIdType t[3] = {loop.ids[(i + 1) % loop.size()], loop.ids[i], c};
        cells->InsertNextCell(3, t);
    }
}

// Adds the triangles of `mesh` to `cells`, with point ids moved by `offset`; reversed with
// `reverse`.
void addTriangles(vtkPolyData* mesh, vtkIdType offset, bool reverse, vtkCellArray* cells) {
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        if (ids->GetNumberOfIds() != 3) continue;
        vtkIdType t[3] = {ids->GetId(0) + offset, ids->GetId(1) + offset, ids->GetId(2) + offset};
        if (reverse) std::swap(t[1], t[2]);
        cells->InsertNextCell(3, t);
    }
}

// The tooth as one closed surface facing out: its shown mesh has its points split along sharp edges
// (for the shading), which would leave seams in the socket.
Mesh closedTooth(vtkPolyData* tooth) {
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(triangles(tooth));
    clean->PointMergingOn();
    clean->SetTolerance(0.0);
    auto outward = vtkSmartPointer<vtkPolyDataNormals>::New();
    outward->SetInputConnection(clean->GetOutputPort());
    outward->ComputeCellNormalsOn();
    outward->ComputePointNormalsOff();
    outward->SplittingOff();
    outward->ConsistencyOn();
    outward->AutoOrientNormalsOn();
    outward->Update();
    return deepCopy(outward->GetOutput());
}

// The surface minus the tooth's volume, joined along the curve where the two meet: the surface's
// part outside the tooth, the tooth's part on the jaw's side of the surface (the socket, wound as
// the surface is) and the strips that join their cut rims.
Mesh subtractTooth(vtkPolyData* surface, vtkPolyData* tooth, bool maxillary) {
    const double occlusal[3] = {0.0, 0.0, maxillary ? -1.0 : 1.0};
    const Mesh closed = closedTooth(tooth);
    const OrientedSurface oriented = orientedSurface(surface, occlusal);
    const CutSurface outside = cutAlong(surface, closed, false);
    // Nothing of the surface is left: no socket either (its walls would stand on nothing scanned).
    if (outside.mesh->GetNumberOfPolys() == 0) return empty();
    const CutSurface socket = cutAlong(closed, oriented.mesh, true);
    // The socket's walls face out of what is left of the jaw, as the surface's own winding does.
    const bool turnSocket = oriented.windingFacesOut;

    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    for (vtkIdType i = 0; i < outside.mesh->GetNumberOfPoints(); ++i) points->InsertNextPoint(outside.mesh->GetPoint(i));
    const vtkIdType offset = points->GetNumberOfPoints();
    for (vtkIdType i = 0; i < socket.mesh->GetNumberOfPoints(); ++i) points->InsertNextPoint(socket.mesh->GetPoint(i));
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    addTriangles(outside.mesh, 0, false, cells);
    addTriangles(socket.mesh, offset, turnSocket, cells);

    std::vector<Run> rims, walls;
    for (const Chain& chain : rimChains(outside.rim)) rims.push_back(runOf(outside.mesh, chain, 0));
    for (const Chain& chain : rimChains(socket.rim)) {
        // A turned socket's rim runs the other way.
        Chain run = chain;
        if (turnSocket) std::reverse(run.ids.begin(), run.ids.end());
        walls.push_back(runOf(socket.mesh, run, offset));
    }
    std::vector<bool> wallUsed(walls.size(), false);
    for (const Run& rim : rims) {
        long best = -1;
        double bestGap = std::numeric_limits<double>::infinity();
        for (size_t w = 0; w < walls.size(); ++w) {
            if (wallUsed[w] && (rim.closed || walls[w].closed == false)) continue;
            if (const double gap = meanGap(rim, walls[w]); gap < bestGap) {
                bestGap = gap;
                best = long(w);
            }
        }
        // Two rims of the same curve lie within about an edge of each other.
        if (best >= 0 && bestGap <= 2.0 * std::max(meanEdge(rim), meanEdge(walls[size_t(best)])) + 0.05) {
            wallUsed[size_t(best)] = true;
            const auto [from, along] = laidSideBySide(rim, walls[size_t(best)]);
            zip(from, along, cells);
        } else if (rim.closed && rim.size() >= 3) {
            fill(rim, points, cells);
        }
    }
    for (size_t w = 0; w < walls.size(); ++w)
        if (!wallUsed[w] && walls[w].closed && walls[w].size() >= 3) fill(walls[w], points, cells);

    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->SetPoints(points);
    result->SetPolys(cells);
    return result;
}

// `a` and `b` in one mesh, their points at the same place made one (where the two were cut apart).
Mesh joined(vtkPolyData* a, vtkPolyData* b) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataType(a->GetPoints() ? a->GetPoints()->GetDataType() : VTK_FLOAT);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    std::map<Point, vtkIdType> placed;
    auto add = [&](vtkPolyData* mesh) {
        std::vector<vtkIdType> map(size_t(mesh->GetNumberOfPoints()), -1);
        auto ids = vtkSmartPointer<vtkIdList>::New();
        vtkCellArray* polys = mesh->GetPolys();
        for (polys->InitTraversal(); polys->GetNextCell(ids);) {
            if (ids->GetNumberOfIds() != 3) continue;
            vtkIdType t[3];
            for (int k = 0; k < 3; ++k) {
                const vtkIdType id = ids->GetId(k);
                if (map[size_t(id)] < 0) {
                    const Point p = pointOf(mesh, id);
                    auto [it, fresh] = placed.emplace(p, 0);
                    if (fresh) it->second = points->InsertNextPoint(p.data());
                    map[size_t(id)] = it->second;
                }
                t[k] = map[size_t(id)];
            }
            cells->InsertNextCell(3, t);
        }
    };
    add(a);
    add(b);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(cells);
    return mesh;
}

}  // namespace

vtkSmartPointer<vtkPolyData> ExtractionMeshes::clipAroundTooth(vtkPolyData* model, vtkPolyData* tooth) {
    if (isEmpty(model) || isEmpty(tooth)) return empty();
    double b[6], m[6];
    grownBounds(tooth, b);
    model->GetBounds(m);
    if (!boundsMeet(m, b)) return empty();
    // The model's surface inside the box, cut exactly along the box's faces.
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(b);
    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(cellsNear(model, b));
    clip->SetClipFunction(box);
    clip->InsideOutOn();
    clip->Update();
    vtkSmartPointer<vtkPolyData> piece = triangles(clip->GetOutput());
    if (isEmpty(piece)) return empty();
    auto decimate = vtkSmartPointer<vtkDecimatePro>::New();
    decimate->SetInputData(piece);
    decimate->SetTargetReduction(0.4);
    decimate->PreserveTopologyOn();
    decimate->Update();
    return deepCopy(decimate->GetOutput());
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::cutTooth(vtkPolyData* clip, vtkPolyData* tooth, bool maxillary) {
    if (isEmpty(clip) || isEmpty(tooth)) return empty();
    Mesh surface = triangles(clip);
    if (surface->GetNumberOfPolys() == 0) return empty();
    return subtractTooth(surface, tooth, maxillary);
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::modelWithoutTooth(vtkPolyData* model, vtkPolyData* tooth, bool maxillary) {
    if (isEmpty(model) || isEmpty(tooth)) return empty();
    double b[6];
    grownBounds(tooth, b);
    // The model cut along the faces of the tooth's grown box: the part outside stays as it is, the
    // part inside loses the tooth as the preview shows it, and the two are joined again along the
    // box's faces, where they share their points.
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(b);
    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(model);
    clip->SetClipFunction(box);
    clip->InsideOutOn();
    clip->GenerateClippedOutputOn();
    clip->Update();
    // The two parts share the model's points: the part inside keeps only its own.
    auto unused = vtkSmartPointer<vtkCleanPolyData>::New();
    unused->SetInputConnection(clip->GetOutputPort());
    unused->PointMergingOff();
    unused->Update();
    Mesh inside = triangles(unused->GetOutput());
    Mesh outside = triangles(clip->GetClippedOutput());
    Mesh cut = inside->GetNumberOfPolys() == 0 ? empty() : subtractTooth(inside, tooth, maxillary);
    Mesh result = joined(outside, cut);
    return result->GetNumberOfPolys() > 0 ? result : empty();
}

}  // namespace mx::teeth
