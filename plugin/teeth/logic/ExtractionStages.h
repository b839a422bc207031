#pragma once
// The stages of the cut that takes a tooth's volume out of a surface (ExtractionMeshes): each a
// function with its own contract, in the order the cut runs them.
//
//   1. withSmallTrianglesIn: the model's large triangles where the tooth's box cuts it, split;
//   2. orientedSurface: which side of the surface is the jaw;
//   3. scanSurface, addSkirt, toothSurface, onOneGrid: the two surfaces as triangles with their
//      edges, the scan with a skirt under its own border, both on one exact grid;
//   4. arrange: the crossings, the curves where the two surfaces cross;
//   5. splitAlongCurves: each triangle of either surface split into faces along those curves;
//   6. keepFaces: in or out, which faces stay (the scan's outside the tooth, the tooth's on the
//      jaw's side of the scan);
//   7. socketTurns, joinFaces: the joining, the faces kept as one mesh, joined point for point
//      along the curves;
//   8. openWithin: the refusal check of a model closed around the tooth that the cut would open.
//
// Every mesh is in world coordinates; the inputs are only read. Safe on any thread as long as no
// other thread uses the same inputs at the same time.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class vtkDataArray;

namespace mx::teeth::extraction {

using Mesh = vtkSmartPointer<vtkPolyData>;
using Point = std::array<double, 3>;
using GridPoint = std::array<std::int64_t, 3>;

// ---- Small helpers of every stage -----------------------------------------------------------------

// A new mesh without points.
Mesh empty();
// A copy of `mesh` (an empty mesh for null).
Mesh deepCopy(vtkPolyData* mesh);
// `mesh`'s polygons and strips as triangles (vertices and lines dropped), a new mesh.
Mesh triangles(vtkPolyData* mesh);
Point pointOf(vtkPolyData* mesh, vtkIdType id);
// Whether two bounds (xmin, xmax, ymin, ymax, zmin, zmax) meet; touching counts.
bool boundsMeet(const double a[6], const double b[6]);

// How near two points of a result are one point (mm): far less than any feature of a scan.
constexpr double kSamePlace = 1e-5;

// Points kept by where they lie, to find the one at a place: the first added within kSamePlace of
// it. Made on the spot for one mesh's points.
class NearPoints {
public:
    // The first point added within kSamePlace of `p`, or -1.
    vtkIdType find(const Point& p) const;
    void add(const Point& p, vtkIdType id);

private:
    static std::uint64_t keyOf(std::int64_t i, std::int64_t j, std::int64_t k);
    std::unordered_map<std::uint64_t, std::vector<std::pair<Point, vtkIdType>>> cells_;
};

// ---- 1. The model's large triangles where the box cuts it ------------------------------------------
//
// The box's faces cut the model by the box's distance at the model's points: a triangle is cut where
// it lies only when it is small beside the clip margin. A large one (a flat base of two triangles, a
// side wall of long ones) passes through the box with every corner outside it, and the tooth would
// cross a surface that the cut never saw. So every triangle that crosses the box's faces (its bounds
// meet the box, a corner lies outside it; a triangle wholly inside stays whole) is split first, by
// longest-side bisection, until no side of it is longer than kLongestSideInBox: each triangle the
// tooth crosses then lies wholly inside the box, and the box's faces cut the others where they lie.

// Less than the clip margin (mm).
constexpr double kLongestSideInBox = 0.75;
// The most triangles the split model may have; past it the extraction is refused.
constexpr std::size_t kMostTriangles = 20'000'000;
constexpr const char* kTooManyTriangles = "the working model's triangles around the tooth are too large to be cut there";

// `mesh` as triangles, those crossing the faces of `box` split until no side of theirs is longer than
// kLongestSideInBox; the mesh itself when none is longer. A side is split at its middle in every
// triangle on it, so the surface stays joined and lies where it lay. Null when the split would make
// more than kMostTriangles triangles.
Mesh withSmallTrianglesIn(vtkPolyData* mesh, const double box[6]);

// ---- 2. Which side of a surface is the jaw ----------------------------------------------------------

// The triangle normals of a surface, each connected part turned to face out of the jaw. A scan's
// winding says nothing reliable (scanners and converters wind either way, open scans have no
// inside), so each part is first made consistent, then turned by what the scanner saw: the part's
// most occlusal point is on its outer side, seen from `occlusal` (the side the jaw's teeth face),
// unless an odd number of other parts lie between it and that side (a closed model's underside, a
// surface under an overhang): then it faces away from the occlusal side.
struct OrientedSurface {
    Mesh mesh;              // the triangles with their outward normals as cell data "Normals"
    bool windingFacesOut;   // whether the surface's own winding (mostly, by area) gives those normals
};
OrientedSurface orientedSurface(vtkPolyData* surface, const double occlusal[3]);

// ---- 3. The two surfaces ------------------------------------------------------------------------------

// One of the two surfaces as triangles with their edges.
struct Surface {
    std::vector<Point> points;
    std::vector<GridPoint> grid;  // the points on the exact grid (onOneGrid)
    std::vector<std::array<int, 3>> triangles;
    // Per triangle: the unit normal out of the jaw (the scan) or out of the tooth.
    std::vector<Point> outward;
    std::vector<std::array<int, 2>> edges;           // lower point first
    std::vector<std::array<int, 3>> sides;           // the edge of side k (corner k to corner k + 1)
    std::vector<std::vector<int>> edgeTriangles;

    // The edges, sides and edge triangles of the triangles, made anew.
    void linkEdges();
};

// The scan as a Surface: the triangles of `mesh` (as orientedSurface made it) with `outward`, its
// cell normals, as their outward normals; edges linked.
Surface scanSurface(vtkPolyData* mesh, vtkDataArray* outward);
// The skirt: under the scan's own border (a border edge with an end off the faces of `box`, the box
// the scan was cut from, whose faces are no border of the scan), a band of two triangles per border
// edge going away from `occlusal` farther than the box's diagonal, facing out as the triangle on the
// edge does. Where the tooth stands across the scan's border, the skirt cuts the socket off there,
// so that the curves on the tooth close. Edges linked again.
void addSkirt(Surface& scan, const double box[6], const double occlusal[3]);
// The closed tooth (as socketShape makes it, facing out) as a Surface, its outward normals from its
// winding; edges linked.
Surface toothSurface(vtkPolyData* closed);
// Both surfaces' points on one grid of 2^26 steps over their joint extent (Surface::grid).
void onOneGrid(Surface& scan, Surface& tooth);

// ---- 4. The crossings -----------------------------------------------------------------------------------
//
// The scan and the tooth are cut along the curves where they cross, exactly: every point where an
// edge of one crosses a triangle of the other is one point of both cuts, and the curves through
// those points split the triangles of both. Which edge crosses which triangle is decided with exact
// integer arithmetic on the points snapped to the grid (about a nanometre; 128-bit products hold
// every volume exactly), the scan's points moved by an infinitesimal translation (a symbolic
// perturbation): no point lies exactly on the other surface, the decisions never contradict each
// other, and each curve closes wherever the two surfaces are closed. The positions of the crossings
// are computed in floating point; only the decisions are exact.

// The curves where the scan and the tooth cross.
struct Arrangement {
    // The crossings' positions.
    std::vector<Point> points;
    // Along each edge: its crossings with their distances (0..1) from its lower point, in order.
    std::vector<std::vector<std::pair<double, int>>> alongScanEdge, alongToothEdge;
    // A piece of a curve: the crossing of one scan and one tooth triangle, between two crossings.
    struct Segment {
        int a, b, scan, tooth;
    };
    std::vector<Segment> segments;
    std::vector<std::vector<int>> scanSegments, toothSegments;  // per triangle
    // False when a pair of triangles crosses in other than two points (a surface that crosses
    // itself where the other crosses it): the curves cannot be trusted.
    bool consistent = true;
};
// Both surfaces need their grid (onOneGrid) and edges.
Arrangement arrange(const Surface& scan, const Surface& tooth);

// ---- 5. The triangles split along the curves --------------------------------------------------------

// The points of the cut by one id: the scan's points, then the tooth's, then the crossings.
struct CutPoints {
    const Surface& scan;
    const Surface& tooth;
    const Arrangement& cut;
    int toothOffset() const { return int(scan.points.size()); }
    int crossingOffset() const { return toothOffset() + int(tooth.points.size()); }
    const Point& operator()(int id) const;
};

std::uint64_t pairKey(int a, int b);  // the directed edge a -> b
std::uint64_t edgeKey(int a, int b);  // the undirected edge

// A face: a cycle of point ids (CutPoints), in the order its triangle's corners run, and its
// triangle.
struct Face {
    std::vector<int> cycle;
    int triangle;
};
struct Split {
    std::vector<Face> faces;
    std::unordered_map<std::uint64_t, std::vector<int>> byEdge;  // undirected edge -> faces
    std::unordered_set<std::uint64_t> curve;                      // edges along the curves
};
// The first `count` triangles of the scan (`scanSide`; the skirt's triangles come after them) or of
// the tooth, each split along the pieces of curves in it into faces; a triangle without crossings is
// one face. False (with such a triangle left whole) when the pieces do not split a triangle (a curve
// that ends inside it, or two that cross).
bool splitAlongCurves(const CutPoints& points, bool scanSide, std::size_t count, Split& out);

// ---- 6. In or out: which faces stay ---------------------------------------------------------------------

// Per face of `split` (of the scan when `scanSide`, else of the tooth): 1 when it stays, 0 when it
// goes. The scan's faces outside the tooth stay, the tooth's behind the scan (on the jaw's side).
// Across a curve the answer changes, across any other edge it stays: each connected set of faces is
// answered from the curve edge where the two surfaces cross most steeply, the rest follows; a set
// without curves from its point farthest from `other` (the closed tooth for the scan's faces, the
// oriented scan for the tooth's), by the sign of the distance. `conflicts` grows by each edge whose
// two faces' answers disagree.
std::vector<signed char> keepFaces(const CutPoints& points, Split& split, bool scanSide, vtkPolyData* other, int& conflicts);

// ---- 7. The joining ------------------------------------------------------------------------------------------

// Per face of the tooth: whether it is turned in the result. The socket's pieces (connected kept
// tooth faces) run each curve edge against the scan's kept face beside it: each piece is turned or
// not as most of its curve edges ask; a piece without a curve edge as the scan's winding faces
// (`windingFacesOut`).
std::vector<bool> socketTurns(const Split& scanFaces, const std::vector<signed char>& keepScan, Split& toothFaces,
                              const std::vector<signed char>& keepTooth, bool windingFacesOut);
// The kept faces as one mesh of triangles with only the points they use: the scan's, then the
// tooth's (turned as `turns` says); a face whose points lie partly in a row (where a flat face of the
// other surface crossed it) is cut into triangles that have an area, none folded flat along the row. A crossing where the other surface passes through a point or
// along an edge lies on a point of the result, or on another crossing (within 1e-5 mm): it becomes
// that point, and the triangles that had both go. A face that only the translation gave an area
// comes back as one triangle run both ways, a flap of no volume: such pairs go. Empty when no face
// of the scan stays.
Mesh joinFaces(const CutPoints& points, const Split& scanFaces, const std::vector<signed char>& keepScan, const Split& toothFaces,
               const std::vector<signed char>& keepTooth, const std::vector<bool>& turns);

// ---- 8. Refusal checks ------------------------------------------------------------------------------------

// Whether the surface has a border edge with an end deeper inside `box` than kLongestSideInBox: the
// cut along the box's faces leaves its border on them or, near the box's edges, within one triangle
// of them; any other border is the surface's own. A model closed around the tooth whose cut opens
// it so is refused.
bool openWithin(vtkPolyData* mesh, const double box[6]);

}  // namespace mx::teeth::extraction
