#pragma once
// An open scan of a jaw segment, and the checks of a model that a tooth was extracted from: nothing
// of the model inside the extractor, nothing above the old surface over the extractor's footprint,
// everything outside the tooth's grown box as it was, the scan's open rim as it was (no new hole),
// a 2-manifold surface whose open border lies where the old one did.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkIdList.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkPointLocator.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCleanPolyData.h>

namespace mxtest {

// The crowns of the open jaw scan stand at these x (mm), on the ridge's crest (y = 0).
inline constexpr double kScanCrowns[3] = {-7.5, 0.0, 7.5};

// The scan's gum ridge height (mm, from the jaw's base) at y.
inline double scanGum(double y) { return 10.0 - 0.06 * y * y; }

// An open scan of a jaw segment as a scanner sees it from the occlusal side: a gum ridge along x,
// 30 x 16 mm (x -15..15, y -8..8), with three crowns on its crest (kScanCrowns) rising 6 mm with
// steep sides (long thin triangles there, as on real scans); one sheet, open all around its border.
// The mandible's scan faces up (+z); the maxilla's is its mirror image and faces down. With
// `woundOut` the triangles' winding gives normals facing out of the jaw, otherwise into it (scans
// come either way).
inline vtkSmartPointer<vtkPolyData> openJawScan(bool maxillary, bool woundOut, double step = 0.25) {
    auto crown = [](double r) {
        if (r <= 2.2) return 6.0;
        if (r >= 3.0) return 0.0;
        return 3.0 * (1.0 + std::cos(M_PI * (r - 2.2) / 0.8));
    };
    const int nx = int(std::lround(30.0 / step)) + 1, ny = int(std::lround(16.0 / step)) + 1;
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double x = -15.0 + i * step, y = -8.0 + j * step;
            double z = scanGum(y);
            for (const double cx : kScanCrowns) z += crown(std::hypot(x - cx, y));
            points->InsertNextPoint(x, y, maxillary ? -z : z);
        }
    // Wound as given, a triangle of the grid faces +z; mirrored, the same winding faces +z still.
    const bool facesUp = maxillary ? !woundOut : woundOut;
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const vtkIdType a = j * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
            const vtkIdType t1[3] = {a, b, c}, t2[3] = {a, c, d}, r1[3] = {a, c, b}, r2[3] = {a, d, c};
            polys->InsertNextCell(3, facesUp ? t1 : r1);
            polys->InsertNextCell(3, facesUp ? t2 : r2);
        }
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(polys);
    return mesh;
}

// The signed distance to a tooth's volume (negative inside), whatever its mesh's winding and split
// points.
class ToothVolume {
public:
    explicit ToothVolume(vtkPolyData* tooth) {
        auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
        clean->SetInputData(tooth);
        auto outward = vtkSmartPointer<vtkPolyDataNormals>::New();
        outward->SetInputConnection(clean->GetOutputPort());
        outward->SplittingOff();
        outward->AutoOrientNormalsOn();
        outward->ComputeCellNormalsOn();
        outward->Update();
        mesh_ = outward->GetOutput();
        distance_->SetInput(mesh_);
    }
    double signedDistance(const double p[3]) {
        double x[3] = {p[0], p[1], p[2]};
        return distance_->EvaluateFunction(x);
    }

private:
    vtkSmartPointer<vtkPolyData> mesh_;
    vtkSmartPointer<vtkImplicitPolyDataDistance> distance_ = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
};

// Where a surface is first met coming from the occlusal side (from above for the mandible, from
// below for the maxilla) at (x, y); false where it is not met.
class OcclusalHeight {
public:
    OcclusalHeight(vtkPolyData* surface, bool maxillary) : side_(maxillary ? -1.0 : 1.0) {
        locator_->SetDataSet(surface);
        locator_->BuildLocator();
    }
    bool at(double x, double y, double* z) {
        double from[3] = {x, y, 1000.0 * side_}, to[3] = {x, y, -1000.0 * side_}, hit[3], pcoords[3], t = 0;
        int subId = 0;
        vtkIdType cell = -1;
        if (!locator_->IntersectWithLine(from, to, 1e-9, t, hit, pcoords, subId, cell)) return false;
        *z = hit[2];
        return true;
    }
    // How far `z` lies on the occlusal side of `height` (negative: on the jaw's side).
    double above(double z, double height) const { return side_ * (z - height); }

private:
    double side_;
    vtkSmartPointer<vtkCellLocator> locator_ = vtkSmartPointer<vtkCellLocator>::New();
};

using Corner = std::array<double, 3>;

// Inside the box or on it: a point the cut along the box's faces made lies on a face to within
// rounding.
inline bool insideBox(const double p[3], const double box[6]) {
    constexpr double kOnTheFace = 1e-6;
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] < box[2 * axis] - kOnTheFace || p[axis] > box[2 * axis + 1] + kOnTheFace) return false;
    return true;
}

// The edges of one triangle only, as pairs of their ends' positions (each pair in order), and
// how many loops they form (pieces of the graph of those edges).
struct OpenRim {
    std::set<std::pair<Corner, Corner>> edges;
    int loops = 0;
};

inline OpenRim openRim(vtkPolyData* surface) {
    auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
    clean->SetInputData(surface);
    clean->Update();
    vtkPolyData* mesh = clean->GetOutput();
    std::map<std::pair<vtkIdType, vtkIdType>, int> uses;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);)
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            const vtkIdType a = ids->GetId(k), b = ids->GetId((k + 1) % ids->GetNumberOfIds());
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    OpenRim rim;
    std::map<vtkIdType, vtkIdType> parent;
    auto root = [&parent](vtkIdType v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& [edge, count] : uses) {
        if (count != 1) continue;
        Corner a, b;
        mesh->GetPoint(edge.first, a.data());
        mesh->GetPoint(edge.second, b.data());
        rim.edges.insert(std::minmax(a, b));
        for (const vtkIdType v : {edge.first, edge.second})
            if (!parent.count(v)) parent[v] = v;
        parent[root(edge.first)] = root(edge.second);
    }
    for (const auto& [v, p] : parent)
        if (root(v) == v) ++rim.loops;
    return rim;
}

// The edges that two triangles run the same way (a surface wound one way throughout has none;
// coincident points merged first).
inline vtkIdType edgesRunTwiceTheSameWay(vtkPolyData* surface) {
    auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
    clean->SetInputData(surface);
    clean->Update();
    vtkPolyData* mesh = clean->GetOutput();
    std::map<std::pair<vtkIdType, vtkIdType>, int> runs;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    vtkIdType twice = 0;
    for (polys->InitTraversal(); polys->GetNextCell(ids);)
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            if (++runs[{ids->GetId(k), ids->GetId((k + 1) % ids->GetNumberOfIds())}] == 2) ++twice;
    return twice;
}

// How far a surface is from a 2-manifold one, its points at one place taken as one (as an exported
// STL is read): edges of zero length (a triangle with two corners at one place), triangles folded
// flat (their corners in a row: the surface runs back onto itself along it), edges of more than two
// triangles, and points whose triangles do not form one fan around them (two sheets touching at a
// point); with where the first of each lies.
struct Manifoldness {
    int zeroLengthEdges = 0, foldedTriangles = 0, crowdedEdges = 0, pinchedPoints = 0;
    Corner firstZeroLength{}, firstFolded{}, firstCrowded{}, firstPinched{};
};

inline Manifoldness manifoldness(vtkPolyData* surface) {
    Manifoldness m;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* raw = surface->GetPolys();
    for (raw->InitTraversal(); raw->GetNextCell(ids);) {
        const vtkIdType n = ids->GetNumberOfIds();
        for (vtkIdType k = 0; k < n; ++k) {
            Corner a, b;
            surface->GetPoint(ids->GetId(k), a.data());
            surface->GetPoint(ids->GetId((k + 1) % n), b.data());
            if (a == b && m.zeroLengthEdges++ == 0) m.firstZeroLength = a;
        }
        if (n != 3) continue;
        Corner p[3];
        for (int k = 0; k < 3; ++k) surface->GetPoint(ids->GetId(k), p[k].data());
        double side[3][3], longest = 0.0;
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 3; ++a) side[k][a] = p[(k + 1) % 3][size_t(a)] - p[k][size_t(a)];
            longest = std::max(longest, std::sqrt(side[k][0] * side[k][0] + side[k][1] * side[k][1] + side[k][2] * side[k][2]));
        }
        const double cross[3] = {side[0][1] * side[1][2] - side[0][2] * side[1][1], side[0][2] * side[1][0] - side[0][0] * side[1][2],
                                 side[0][0] * side[1][1] - side[0][1] * side[1][0]};
        // The height over the longest side: a nanometre is rounding.
        const double height = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) / longest;
        if (longest > 0.0 && height < 1e-6 * 1e-3 && m.foldedTriangles++ == 0) m.firstFolded = p[0];
    }
    auto clean = vtkSmartPointer<vtkStaticCleanPolyData>::New();
    clean->SetInputData(surface);
    clean->SetTolerance(0.0);
    clean->Update();
    vtkPolyData* mesh = clean->GetOutput();
    std::vector<std::array<vtkIdType, 3>> triangles;
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);)
        if (ids->GetNumberOfIds() == 3) triangles.push_back({ids->GetId(0), ids->GetId(1), ids->GetId(2)});
    std::map<std::pair<vtkIdType, vtkIdType>, int> uses;
    std::map<vtkIdType, std::vector<size_t>> around;
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const vtkIdType a = triangles[t][size_t(k)], b = triangles[t][size_t((k + 1) % 3)];
            if (a == b) continue;
            around[a].push_back(t);
            if (++uses[std::minmax(a, b)] == 3 && m.crowdedEdges++ == 0) mesh->GetPoint(a, m.firstCrowded.data());
        }
    // Around each point, its triangles joined through the edges at it: one fan, or two sheets.
    for (const auto& [point, ts] : around) {
        std::map<vtkIdType, std::vector<size_t>> byOther;  // the other end of an edge at the point -> its triangles
        for (size_t i = 0; i < ts.size(); ++i)
            for (const vtkIdType v : triangles[ts[i]])
                if (v != point) byOther[v].push_back(i);
        std::vector<size_t> parent(ts.size());
        std::iota(parent.begin(), parent.end(), size_t(0));
        std::function<size_t(size_t)> root = [&](size_t i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
        for (const auto& [other, list] : byOther)
            for (size_t i = 1; i < list.size(); ++i) parent[root(list[i])] = root(list[0]);
        size_t fans = 0;
        for (size_t i = 0; i < ts.size(); ++i) fans += root(i) == i ? 1 : 0;
        if (fans > 1 && m.pinchedPoints++ == 0) mesh->GetPoint(point, m.firstPinched.data());
    }
    return m;
}

inline void expectTwoManifold(vtkPolyData* surface) {
    const Manifoldness m = manifoldness(surface);
    auto at = [](const Corner& p) { return testing::Message() << " (the first at " << p[0] << ", " << p[1] << ", " << p[2] << ")"; };
    EXPECT_EQ(m.zeroLengthEdges, 0) << "edges of zero length" << at(m.firstZeroLength);
    EXPECT_EQ(m.foldedTriangles, 0) << "triangles folded flat" << at(m.firstFolded);
    EXPECT_EQ(m.crowdedEdges, 0) << "edges of more than two triangles" << at(m.firstCrowded);
    EXPECT_EQ(m.pinchedPoints, 0) << "points where sheets touch" << at(m.firstPinched);
}

// The distance from p to the band that hangs from the segment a-b along `away` (a unit vector):
// the points a + s (b - a) + t away, s in 0..1, t >= 0. The nearest point lies inside the band or on
// one of its three sides.
inline double distanceToBand(const Corner& p, const Corner& a, const Corner& b, const Corner& away) {
    auto dot = [](const Corner& u, const Corner& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    auto minus = [](const Corner& u, const Corner& v) { return Corner{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; };
    auto along = [](const Corner& o, const Corner& d, double t) { return Corner{o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]}; };
    auto length = [&](const Corner& u) { return std::sqrt(dot(u, u)); };
    const Corner u = minus(b, a), d = minus(p, a);
    // The side a-b, and the two rays from its ends.
    const double uu = dot(u, u);
    double best = length(minus(p, along(a, u, uu > 0.0 ? std::clamp(dot(d, u) / uu, 0.0, 1.0) : 0.0)));
    for (const Corner& end : {a, b}) best = std::min(best, length(minus(p, along(end, away, std::max(0.0, dot(minus(p, end), away))))));
    // Inside the band: the least squares s, t of d = s u + t away (away of unit length), when they lie
    // in it.
    const double ua = dot(u, away), det = uu - ua * ua;
    if (det > 1e-18) {
        const double du = dot(d, u), da = dot(d, away);
        const double s = (du - ua * da) / det, t = (uu * da - ua * du) / det;
        if (s >= 0.0 && s <= 1.0 && t >= 0.0) best = std::min(best, length(minus(p, along(along(a, u, s), away, t))));
    }
    return best;
}

// How far the open border of `after` strays from the open border of `before` and its continuation
// away from the teeth (the band under each of its edges along the jaw's axis, where a scan's side
// goes on past its end): the farthest of its edges' ends and middles from them (0 where `after` has
// no open edge; infinite where it has one and `before` has none). Where a root stands through the
// scan's end, the socket's rim runs on in those bands.
inline double borderStray(vtkPolyData* before, vtkPolyData* after, bool maxillary) {
    const Corner away = {0.0, 0.0, maxillary ? 1.0 : -1.0};
    const OpenRim was = openRim(before), is = openRim(after);
    double farthest = 0.0;
    for (const auto& [a, b] : is.edges) {
        const Corner middle = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        for (const Corner& p : {a, middle, b}) {
            double nearest = std::numeric_limits<double>::infinity();
            for (const auto& [c, d] : was.edges) nearest = std::min(nearest, distanceToBand(p, c, d, away));
            farthest = std::max(farthest, nearest);
        }
    }
    return farthest;
}

// The checks of a model `after` made from `before` by extracting `tooth` (in the same frame):
// - no vertex lies inside the tooth by more than `tolerance` (but the socket's end past the scan's
//   end, `socketEnd`, which lies inside the tooth where its root goes on past it);
// - within the tooth's footprint no vertex lies on the occlusal side of the old surface by more
//   than `tolerance`;
// - on the tooth's axis the first surface met from the occlusal side is the tooth's own surface
//   (the socket's floor), on the jaw's side of the old surface; where the scan ends at the height
//   `socketEnd` (its open border a cut across the jaw's axis), the floor may be the socket's flat
//   end there, and no vertex lies beyond that height;
// - every vertex of `before` outside the tooth's bounds grown by `margin` is a vertex of `after`;
// - the open rim outside that box is the same, and the number of its loops too (no new hole);
// - `after` is wound one way throughout, as `before` is, and 2-manifold (expectTwoManifold) unless
//   `faceOnFace` (the tooth's face in a face of the model: a wall of no thickness stays between the
//   socket and the outside, two sheets on one another).
inline void expectToothExtracted(vtkPolyData* before, vtkPolyData* after, vtkPolyData* tooth, bool maxillary, double margin,
                                 double tolerance = 0.01, double socketEnd = std::numeric_limits<double>::quiet_NaN(),
                                 bool faceOnFace = false) {
    ASSERT_GT(after->GetNumberOfPolys(), 0);
    ToothVolume volume(tooth);
    OcclusalHeight old(before, maxillary);
    double t[6];
    tooth->GetBounds(t);
    double box[6];
    for (int i = 0; i < 6; ++i) box[i] = t[i] + (i % 2 ? margin : -margin);

    double deepest = 0.0, highest = -1e9;
    vtkIdType inside = 0, above = 0;
    for (vtkIdType i = 0; i < after->GetNumberOfPoints(); ++i) {
        double p[3];
        after->GetPoint(i, p);
        const bool pastTheEnd = !std::isnan(socketEnd) && (maxillary ? p[2] > socketEnd : p[2] < socketEnd);
        const double d = pastTheEnd ? 0.0 : volume.signedDistance(p);
        deepest = std::min(deepest, d);
        if (d < -tolerance) ++inside;
        double height = 0.0;
        if (p[0] >= t[0] && p[0] <= t[1] && p[1] >= t[2] && p[1] <= t[3] && old.at(p[0], p[1], &height)) {
            const double rise = old.above(p[2], height);
            highest = std::max(highest, rise);
            if (rise > tolerance) ++above;
        }
    }
    EXPECT_EQ(inside, 0) << "vertices inside the tooth, the deepest " << -deepest << " mm";
    EXPECT_EQ(above, 0) << "vertices over the old surface, the highest " << highest << " mm";

    // The socket: on the tooth's axis the tooth's surface is what is met first, below the old surface.
    const double cx = (t[0] + t[1]) / 2, cy = (t[2] + t[3]) / 2;
    double oldHeight = 0.0, newHeight = 0.0;
    ASSERT_TRUE(old.at(cx, cy, &oldHeight));
    OcclusalHeight now(after, maxillary);
    ASSERT_TRUE(now.at(cx, cy, &newHeight)) << "nothing under the tooth's axis";
    const double floor[3] = {cx, cy, newHeight};
    if (std::isnan(socketEnd) || std::fabs(newHeight - socketEnd) > 0.05) {
        EXPECT_NEAR(volume.signedDistance(floor), 0.0, 0.05) << "the first surface on the axis is not the socket's";
    }
    if (!std::isnan(socketEnd)) {
        double b[6];
        after->GetBounds(b);
        EXPECT_LT(maxillary ? b[5] - socketEnd : socketEnd - b[4], 0.05) << "vertices beyond the scan's end";
    }
    EXPECT_LT(now.above(newHeight, oldHeight), -0.5) << "no socket on the tooth's axis";

    // Outside the grown box the model is as it was.
    auto locator = vtkSmartPointer<vtkPointLocator>::New();
    locator->SetDataSet(after);
    locator->BuildLocator();
    vtkIdType moved = 0, outside = 0;
    for (vtkIdType i = 0; i < before->GetNumberOfPoints(); ++i) {
        double p[3], q[3];
        before->GetPoint(i, p);
        if (insideBox(p, box)) continue;
        ++outside;
        after->GetPoint(locator->FindClosestPoint(p), q);
        if (std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) > 1e-6) ++moved;
    }
    EXPECT_GT(outside, 0);
    EXPECT_EQ(moved, 0) << "of " << outside << " vertices outside the tooth's box";

    const OpenRim was = openRim(before), is = openRim(after);
    auto outsideBox = [&box](const std::set<std::pair<Corner, Corner>>& edges) {
        std::set<std::pair<Corner, Corner>> out;
        for (const auto& e : edges)
            if (!insideBox(e.first.data(), box) && !insideBox(e.second.data(), box)) out.insert(e);
        return out;
    };
    EXPECT_EQ(outsideBox(is.edges), outsideBox(was.edges)) << "the open rim changed outside the tooth's box";
    EXPECT_EQ(is.loops, was.loops) << "open loops before and after";
    ASSERT_EQ(edgesRunTwiceTheSameWay(before), 0);
    EXPECT_EQ(edgesRunTwiceTheSameWay(after), 0) << "edges two triangles run the same way";
    if (!faceOnFace) expectTwoManifold(after);
}

}  // namespace mxtest
