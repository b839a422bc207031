#include "plugin/teeth/logic/ExtractionMeshes.h"

#include <vtkBox.h>
#include <vtkCellArray.h>
#include <vtkClipClosedSurface.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkClipPolyData.h>
#include <vtkDataArray.h>
#include <vtkDecimatePro.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkMath.h>
#include <vtkPlane.h>
#include <vtkPlaneCollection.h>
#include <vtkPoints.h>
#include <vtkPolyDataNormals.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "plugin/teeth/logic/ExtractionStages.h"

namespace mx::teeth {

namespace {

using namespace extraction;

// The tooth's bounds grown by the clip margin.
void grownBounds(vtkPolyData* tooth, double b[6]) {
    tooth->GetBounds(b);
    for (int axis = 0; axis < 3; ++axis) {
        b[2 * axis] -= ExtractionMeshes::kClipMargin;
        b[2 * axis + 1] += ExtractionMeshes::kClipMargin;
    }
}

// The field data of a clip that holds where the working model ends (ModelEnds: down, up).
constexpr const char* kModelEnds = "WorkingModelEnds";

// The cells of `mesh` whose bounds meet `box`, as triangles with only the points they use (the part
// of the model the clip to the box needs to look at).
Mesh trianglesMeeting(vtkPolyData* mesh, const double box[6]) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataType(mesh->GetPoints() ? mesh->GetPoints()->GetDataType() : VTK_FLOAT);
    auto kept = vtkSmartPointer<vtkCellArray>::New();
    std::unordered_map<vtkIdType, vtkIdType> fresh;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        if (ids->GetNumberOfIds() < 3) continue;
        double b[6];
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            double p[3];
            mesh->GetPoint(ids->GetId(k), p);
            for (int axis = 0; axis < 3; ++axis) {
                b[2 * axis] = k == 0 ? p[axis] : std::min(b[2 * axis], p[axis]);
                b[2 * axis + 1] = k == 0 ? p[axis] : std::max(b[2 * axis + 1], p[axis]);
            }
        }
        if (!boundsMeet(b, box)) continue;
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            auto [it, added] = fresh.emplace(ids->GetId(k), 0);
            if (added) it->second = points->InsertNextPoint(mesh->GetPoint(ids->GetId(k)));
            ids->SetId(k, it->second);
        }
        kept->InsertNextCell(ids);
    }
    auto near = vtkSmartPointer<vtkPolyData>::New();
    near->SetPoints(points);
    near->SetPolys(kept);
    return triangles(near);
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

// How far past the model's end a socket reaches (mm): a hair, so that a socket ending there never
// lies in the plane of the model's own border.
constexpr double kPastTheModel = 0.01;
// The most hairs past the model's end a socket may reach (see socketEnd).
constexpr int kMostHairs = 4;

// Where the model ends along the jaw's axis (z): the farthest point of its own border, going down
// and going up, among the border edges that end the surface along the axis (top edges: the surface
// runs up to them within 45 degrees of the axis, as a scan cut above the gum does). A border the
// surface runs up to across the axis (a side edge: a scan ending beside the teeth, a flat plate)
// ends nothing along the axis: the jaw goes on under it. NaN where no border ends the model.
struct ModelEnds {
    double down = std::numeric_limits<double>::quiet_NaN();
    double up = std::numeric_limits<double>::quiet_NaN();
};

ModelEnds endsOf(vtkPolyData* model) {
    struct Use {
        int count = 0;
        vtkIdType p = 0, q = 0, next = 0;  // the edge as its polygon runs it, and the point after it
    };
    std::unordered_map<std::uint64_t, Use> uses;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = model->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        const vtkIdType n = ids->GetNumberOfIds();
        if (n < 3) continue;
        for (vtkIdType k = 0; k < n; ++k) {
            const vtkIdType p = ids->GetId(k), q = ids->GetId((k + 1) % n);
            Use& use = uses[(std::uint64_t(std::min(p, q)) << 32) | std::uint64_t(std::max(p, q))];
            if (++use.count == 1) use = {1, p, q, ids->GetId((k + 2) % n)};
        }
    }
    const double steep = std::cos(vtkMath::RadiansFromDegrees(45.0));
    ModelEnds ends;
    for (const auto& [key, use] : uses) {
        if (use.count != 1) continue;
        const Point p = pointOf(model, use.p), q = pointOf(model, use.q), c = pointOf(model, use.next);
        // Out of the surface across the edge, in its polygon's plane.
        Point along = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, out = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
        if (!(length > 0.0)) continue;
        for (double& v : along) v /= length;
        const double a = out[0] * along[0] + out[1] * along[1] + out[2] * along[2];
        for (int i = 0; i < 3; ++i) out[size_t(i)] -= a * along[size_t(i)];
        const double o = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        if (!(o > 0.0)) continue;
        const double rise = out[2] / o;
        const double top = std::max(p[2], q[2]), bottom = std::min(p[2], q[2]);
        if (rise > steep && !(ends.up >= top)) ends.up = top;
        if (rise < -steep && !(ends.down <= bottom)) ends.down = bottom;
    }
    return ends;
}

// Where a socket past the model's end on the jaw's side (up for the maxilla, down for the mandible)
// ends: a hair past it, or, where an earlier socket in `near` (the model's part around the tooth)
// already ends in that plane, the next hair past it with none there (at most kMostHairs). Two
// sockets ending in one plane would meet face on face, the one's end folded onto the other's along
// their rims. NaN where the model has no end on that side.
double socketEnd(vtkPolyData* near, const ModelEnds& ends, bool maxillary) {
    const double end = maxillary ? ends.up : ends.down, away = maxillary ? 1.0 : -1.0;
    // Taken: a point of the model within this much of the plane (far less than a hair, far more
    // than a point stored in single precision is off it).
    constexpr double kInThePlane = 1e-4;
    std::vector<double> heights;
    if (near && !std::isnan(end))
        for (vtkIdType i = 0; i < near->GetNumberOfPoints(); ++i)
            if (const double z = near->GetPoint(i)[2]; away * (z - end) > 0.0) heights.push_back(z);
    for (int hair = 1;; ++hair) {
        const double plane = end + away * hair * kPastTheModel;
        const bool taken = std::any_of(heights.begin(), heights.end(), [plane](double z) { return std::fabs(z - plane) <= kInThePlane; });
        if (!taken || hair == kMostHairs) return plane;
    }
}

// The part of the tooth a socket can take: the closed tooth without what lies beyond `end` (socketEnd),
// the cut closed by a flat face. The jaw goes on beyond a scan cut above the gum, but the model ends
// there: a root standing past it leaves a socket that ends where the model ends, not a cone beyond
// it. Empty when nothing of the tooth lies within the model's reach.
Mesh socketShape(vtkPolyData* toothMesh, double end, bool maxillary) {
    const Mesh closed = closedTooth(toothMesh);
    double b[6];
    closed->GetBounds(b);
    if (closed->GetNumberOfPolys() == 0 || std::isnan(end) || (maxillary ? b[5] <= end : b[4] >= end)) return closed;
    auto plane = vtkSmartPointer<vtkPlane>::New();
    plane->SetOrigin(0.0, 0.0, end);
    plane->SetNormal(0.0, 0.0, maxillary ? -1.0 : 1.0);  // towards the part kept
    auto planes = vtkSmartPointer<vtkPlaneCollection>::New();
    planes->AddItem(plane);
    auto cut = vtkSmartPointer<vtkClipClosedSurface>::New();
    cut->SetInputData(closed);
    cut->SetClippingPlanes(planes);
    cut->Update();
    return closedTooth(cut->GetOutput());
}

// What subtractTooth makes: the mesh (empty when nothing of the surface is left), or a failure.
struct Subtraction {
    Mesh mesh;
    bool failed = false;
    std::string why;  // of the failure
};

Subtraction failed(const char* why) {
    platform::logError(std::string("extraction: ") + why);
    return {empty(), true, why};
}

// The surface minus the tooth's volume: the surface's part outside the tooth and the tooth's part
// on the jaw's side of the surface (the socket), both cut along the curves where the two cross and
// joined there point for point, so that the cut adds no hole and leaves nothing above the surface.
// `closed`: the tooth as socketShape makes it. `box`: the box the surface was cut from (its sides
// are no border of the scan). Fails (logged) when the two cannot be cut along each other (a surface
// that crosses itself where the tooth crosses it). The stages are those of ExtractionStages.h.
Subtraction subtractTooth(vtkPolyData* surface, vtkPolyData* closed, bool maxillary, const double box[6]) {
    const double occlusal[3] = {0.0, 0.0, maxillary ? -1.0 : 1.0};
    if (closed->GetNumberOfPolys() == 0) return {triangles(surface), false, {}};
    // The surface's points at one place made one (its triangles' neighbours are found by them).
    auto merge = vtkSmartPointer<vtkCleanPolyData>::New();
    merge->SetInputData(surface);
    merge->PointMergingOn();
    merge->SetTolerance(0.0);
    merge->Update();
    const Mesh input = triangles(merge->GetOutput());
    if (input->GetNumberOfPolys() == 0) return {empty(), false, {}};
    const OrientedSurface oriented = orientedSurface(input, occlusal);
    vtkDataArray* scanNormals = oriented.mesh->GetCellData()->GetNormals();
    if (!scanNormals) return {empty(), false, {}};

    // The two surfaces, the scan with its skirt, on one grid.
    Surface scan = scanSurface(input, scanNormals);
    const size_t scanTriangles = scan.triangles.size();
    addSkirt(scan, box, occlusal);
    Surface tooth = toothSurface(closed);
    onOneGrid(scan, tooth);

    // The crossings.
    const Arrangement cut = arrange(scan, tooth);
    if (!cut.consistent) return failed("the tooth and the working model could not be cut along each other");

    // Each triangle split into faces along the curves.
    const CutPoints points{scan, tooth, cut};
    Split scanFaces, toothFaces;
    const bool scanSplit = splitAlongCurves(points, true, scanTriangles, scanFaces);
    const bool toothSplit = splitAlongCurves(points, false, tooth.triangles.size(), toothFaces);
    if (!scanSplit || !toothSplit) return failed("the curves where the tooth crosses the working model cross each other");

    // In or out.
    int conflicts = 0;
    const std::vector<signed char> keepScan = keepFaces(points, scanFaces, true, closed, conflicts);
    const std::vector<signed char> keepTooth = keepFaces(points, toothFaces, false, oriented.mesh, conflicts);
    if (conflicts > 0) return failed("the sides of the working model around the tooth do not agree");

    // The joining.
    const std::vector<bool> turns = socketTurns(scanFaces, keepScan, toothFaces, keepTooth, oriented.windingFacesOut);
    return {joinFaces(points, scanFaces, keepScan, toothFaces, keepTooth, turns), false, {}};
}

// `a` and `b` in one mesh, its points of `a`'s precision, their points at one place made one (where
// the two were cut apart along the faces of `box`): at the same place, or, both on a face of the box,
// within kSamePlace of each other (a face in the plane of an earlier extraction's box face cuts the
// triangles there within rounding of the points that cut made: slivers folded flat). A triangle two
// of whose corners became one goes.
Mesh joined(vtkPolyData* a, vtkPolyData* b, const double box[6]) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataType(a->GetPoints() ? a->GetPoints()->GetDataType() : VTK_FLOAT);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    std::map<Point, vtkIdType> placed;
    auto onBox = [box](const Point& p) {
        for (int axis = 0; axis < 3; ++axis)
            for (int end = 0; end < 2; ++end)
                if (std::fabs(p[size_t(axis)] - box[2 * axis + end]) <= kSamePlace) return true;
        return false;
    };
    // The points on the box's faces.
    NearPoints onFaces;
    auto place = [&](const Point& p) {
        if (const auto found = placed.find(p); found != placed.end()) return found->second;
        const bool face = onBox(p);
        if (face)
            if (const vtkIdType other = onFaces.find(p); other >= 0) return other;
        const vtkIdType fresh = points->InsertNextPoint(p.data());
        placed.emplace(p, fresh);
        if (face) onFaces.add(p, fresh);
        return fresh;
    };
    auto add = [&](vtkPolyData* mesh) {
        std::vector<vtkIdType> map(size_t(mesh->GetNumberOfPoints()), -1);
        auto ids = vtkSmartPointer<vtkIdList>::New();
        vtkCellArray* polys = mesh->GetPolys();
        for (polys->InitTraversal(); polys->GetNextCell(ids);) {
            if (ids->GetNumberOfIds() != 3) continue;
            vtkIdType t[3];
            for (int k = 0; k < 3; ++k) {
                const vtkIdType id = ids->GetId(k);
                if (map[size_t(id)] < 0) map[size_t(id)] = place(pointOf(mesh, id));
                t[k] = map[size_t(id)];
            }
            if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) cells->InsertNextCell(3, t);
        }
    };
    add(a);
    add(b);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(cells);
    return mesh;
}

// The model's part inside the box and the part outside it, cut along the box's faces, sharing the
// points on them; each with only the points it uses.
struct BoxParts {
    Mesh inside, outside;
};

BoxParts insideBox(vtkPolyData* mesh, const double bounds[6]) {
    auto box = vtkSmartPointer<vtkBox>::New();
    box->SetBounds(bounds);
    auto clip = vtkSmartPointer<vtkClipPolyData>::New();
    clip->SetInputData(mesh);
    clip->SetClipFunction(box);
    clip->InsideOutOn();
    clip->GenerateClippedOutputOn();
    clip->Update();
    auto unused = vtkSmartPointer<vtkCleanPolyData>::New();
    unused->SetInputConnection(clip->GetOutputPort());
    unused->PointMergingOff();
    unused->Update();
    return {triangles(unused->GetOutput()), triangles(clip->GetClippedOutput())};
}

}  // namespace

vtkSmartPointer<vtkPolyData> ExtractionMeshes::clipAroundTooth(vtkPolyData* model, vtkPolyData* tooth) {
    if (isEmpty(model) || isEmpty(tooth)) return empty();
    double b[6], m[6];
    grownBounds(tooth, b);
    model->GetBounds(m);
    if (!boundsMeet(m, b)) return empty();
    // The model's triangles whose bounds meet the box, split where they are large, cut exactly along
    // the box's faces.
    const Mesh near = withSmallTrianglesIn(trianglesMeeting(model, b), b);
    if (!near) {
        platform::logError("extraction preview: " + std::string(kTooManyTriangles));
        return empty();
    }
    Mesh piece = insideBox(near, b).inside;
    if (isEmpty(piece)) return empty();
    auto decimate = vtkSmartPointer<vtkDecimatePro>::New();
    decimate->SetInputData(piece);
    decimate->SetTargetReduction(0.4);
    decimate->PreserveTopologyOn();
    decimate->Update();
    Mesh clip = deepCopy(decimate->GetOutput());
    // Where the model ends, for the cut.
    const ModelEnds ends = endsOf(model);
    auto kept = vtkSmartPointer<vtkDoubleArray>::New();
    kept->SetName(kModelEnds);
    kept->SetNumberOfComponents(2);
    kept->InsertNextTuple2(ends.down, ends.up);
    clip->GetFieldData()->AddArray(kept);
    return clip;
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::cutTooth(vtkPolyData* clip, vtkPolyData* tooth, bool maxillary) {
    if (isEmpty(clip) || isEmpty(tooth)) return empty();
    Mesh surface = triangles(clip);
    if (surface->GetNumberOfPolys() == 0) return empty();
    double b[6];
    grownBounds(tooth, b);
    // Where the model the clip was cut from ends (a clip made otherwise: nowhere).
    ModelEnds ends;
    if (vtkDataArray* kept = clip->GetFieldData()->GetArray(kModelEnds); kept && kept->GetNumberOfComponents() == 2 && kept->GetNumberOfTuples() == 1) {
        ends.down = kept->GetComponent(0, 0);
        ends.up = kept->GetComponent(0, 1);
    }
    return subtractTooth(surface, socketShape(tooth, socketEnd(surface, ends, maxillary), maxillary), maxillary, b).mesh;
}

vtkSmartPointer<vtkPolyData> ExtractionMeshes::modelWithoutTooth(vtkPolyData* model, vtkPolyData* tooth, bool maxillary, std::string* refusal) {
    auto refuse = [refusal](const std::string& why) {
        platform::logError("extraction refused: " + why);
        if (refusal) *refusal = why;
        return empty();
    };
    if (isEmpty(model)) return refuse("there is no working model");
    if (isEmpty(tooth)) return refuse("the tooth has no shape");
    double b[6];
    grownBounds(tooth, b);
    // The model cut along the faces of the tooth's grown box (its large triangles there split
    // first): the part outside stays as it is, the part inside loses the tooth as the preview shows
    // it, and the two are joined again along the box's faces, where they share their points.
    const Mesh small = withSmallTrianglesIn(model, b);
    if (!small) return refuse(kTooManyTriangles);
    const BoxParts parts = insideBox(small, b);
    Mesh cut = empty();
    if (parts.inside->GetNumberOfPolys() > 0) {
        const double end = socketEnd(parts.inside, endsOf(model), maxillary);
        const Subtraction subtraction = subtractTooth(parts.inside, socketShape(tooth, end, maxillary), maxillary, b);
        // A cut that failed leaves the model as it is: nothing is extracted.
        if (subtraction.failed) return refuse(subtraction.why);
        cut = subtraction.mesh;
        // A model closed around the tooth stays closed.
        if (!openWithin(parts.inside, b) && openWithin(cut, b)) return refuse("the working model would be left open around the tooth");
    }
    Mesh result = joined(parts.outside, cut, b);
    if (result->GetNumberOfPolys() == 0) return refuse("nothing of the working model would remain");
    return result;
}

}  // namespace mx::teeth