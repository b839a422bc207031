/*
 * Cuts a polygon mesh with a plane and, if wanted, closes the cut. Each point first gets a signed
 * value, positive on the kept side; one pass over the polygons then splits them into triangles,
 * keeps the parts on that side and reports where the plane crosses them. Clipping and line cutting
 * are this same pass with a different callback left empty. The cap fills the cut lines, and the
 * capped clip joins it to the clipped mesh, where both must come from the same mesh, plane and
 * side for their rims to meet. Nothing is shared between calls and the input mesh is not changed.
 */
#include "plugin/models/MXPlaneClipper.h"

#include <vtkAbstractTransform.h>
#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkContourTriangulator.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkLinearTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkPlane.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkStaticCleanPolyData.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"

namespace mx {

namespace {

// The output points of one pass over a mesh: kept vertices and crossing points, numbered in the
// order they are first used.
class OutputPoints {
public:
    // Keeps references to both vectors and a plain pointer to the normals, so the classified
    // points and the mesh must outlive this object. Null normals turn off all normal output.
    OutputPoints(const std::vector<double>& points, const std::vector<double>& side, vtkDataArray* normals)
        : points_(points), side_(side), normals_(normals), vertexIds_(side.size(), -1) {
        floatNormals_ = normals ? vtkFloatArray::FastDownCast(normals) : nullptr;
        coordinates_.reserve(points.size());
        if (normals) normalsOut_.reserve(points.size());
    }

    // Copies an input vertex to the output on first use and returns the same output id afterwards.
    // Vertices never asked for are left out, so the result needs no separate compaction.
    vtkIdType vertex(vtkIdType i) {
        vtkIdType& id = vertexIds_[size_t(i)];
        if (id < 0) {
            id = count();
            const double* p = &points_[size_t(i) * 3];
            coordinates_.insert(coordinates_.end(), p, p + 3);
            if (floatNormals_) {
                const float* n = floatNormals_->GetPointer(i * 3);
                normalsOut_.insert(normalsOut_.end(), {double(n[0]), double(n[1]), double(n[2])});
            } else if (normals_) {
                double n[3];
                normals_->GetTuple(i, n);
                normalsOut_.insert(normalsOut_.end(), n, n + 3);
            }
        }
        return id;
    }

    // The point where the edge from kept vertex `kept` to dropped vertex `dropped` meets the plane:
    // the kept vertex itself when it lies on the plane.
    vtkIdType crossing(vtkIdType kept, vtkIdType dropped) {
        // Returning the vertex avoids a second point at the same place. It also leaves a kept
        // value above 0 and a dropped one below 0, so the division below cannot be by zero.
        if (side_[size_t(kept)] == 0.0) return vertex(kept);
        // Two triangles that share an edge may run along it in opposite directions. Ordering its
        // ends gives both the same key and one shared point, so the cut has no cracks there.
        const vtkIdType lo = std::min(kept, dropped), hi = std::max(kept, dropped);
        // The lower id fills the upper 32 bits and the higher id the lower ones, which keeps keys
        // distinct as long as point ids fit in 32 bits.
        const std::uint64_t key = (std::uint64_t(lo) << 32) ^ std::uint64_t(hi);
        auto found = crossings_.find(key);
        if (found != crossings_.end()) return found->second;
        const vtkIdType id = count();
        const double sLo = side_[size_t(lo)], sHi = side_[size_t(hi)];
        // The fraction of the way from lo to hi at which the value reaches 0: with 3 at lo and -1
        // at hi, t = 3 / 4 = 0.75, a quarter of the edge away from hi.
        const double t = sLo / (sLo - sHi);
        const double* a = &points_[size_t(lo) * 3];
        const double* b = &points_[size_t(hi) * 3];
        for (int k = 0; k < 3; ++k) coordinates_.push_back(a[k] + t * (b[k] - a[k]));
        if (normals_) {
            double na[3], nb[3], n[3];
            normals_->GetTuple(lo, na);
            normals_->GetTuple(hi, nb);
            for (int k = 0; k < 3; ++k) n[k] = na[k] + t * (nb[k] - na[k]);
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A blend of two unit normals is shorter than 1 unless they agree, so it is scaled
            // back. Opposite normals can cancel to zero length, and that vector is stored unscaled
            // to avoid dividing by zero.
            for (int k = 0; k < 3; ++k) normalsOut_.push_back(length > 0.0 ? n[k] / length : n[k]);
        }
        crossings_.emplace(key, id);
        return id;
    }

    vtkIdType count() const { return vtkIdType(coordinates_.size() / 3); }

    // The points in the data type of `like` (double when null), with the normals when there are.
    void fill(vtkPolyData* out, vtkPoints* like) const {
        vtkNew<vtkPoints> points;
        // The type must be set before the data array is fetched, because changing it can replace
        // that array.
        points->SetDataType(like ? like->GetDataType() : VTK_DOUBLE);
        points->SetNumberOfPoints(count());
        vtkDataArray* data = points->GetData();
        if (auto* floats = vtkFloatArray::FastDownCast(data)) {
            float* p = floats->GetPointer(0);
            for (size_t i = 0; i < coordinates_.size(); ++i) p[i] = float(coordinates_[i]);
        } else if (auto* doubles = vtkDoubleArray::FastDownCast(data)) {
            std::copy(coordinates_.begin(), coordinates_.end(), doubles->GetPointer(0));
        } else {
            for (vtkIdType i = 0; i < count(); ++i) data->SetTuple(i, &coordinates_[size_t(i) * 3]);
        }
        out->SetPoints(points);
        if (normals_) {
            // Normals are written as floats whatever type the input normals had; only the
            // coordinates follow the input's type.
            vtkNew<vtkFloatArray> normals;
            normals->SetName(normals_->GetName() ? normals_->GetName() : "Normals");
            normals->SetNumberOfComponents(3);
            normals->SetNumberOfTuples(count());
            float* n = normals->GetPointer(0);
            for (size_t i = 0; i < normalsOut_.size(); ++i) n[i] = float(normalsOut_[i]);
            out->GetPointData()->SetNormals(normals);
        }
    }

private:
    const std::vector<double>& points_;
    const std::vector<double>& side_;
    vtkDataArray* normals_;
    vtkFloatArray* floatNormals_ = nullptr;
    // The output id of each input vertex, or -1 while it has not been used.
    std::vector<vtkIdType> vertexIds_;
    std::vector<double> coordinates_;
    std::vector<double> normalsOut_;
    // The output ids of the crossing points, by edge key.
    std::unordered_map<std::uint64_t, vtkIdType> crossings_;
};

// The points of a mesh as doubles and their signed values (kept side positive).
struct Classified {
    std::vector<double> points;
    std::vector<double> side;
};

// Evaluates the plane once per point, so that all polygons meeting at a point agree on its side.
// With insideOut the sign is turned, and the rest of the code only ever keeps values of 0 and
// above.
Classified classify(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut) {
    Classified c;
    const vtkIdType n = mesh->GetNumberOfPoints();
    c.points.resize(size_t(n) * 3);
    c.side.resize(size_t(n));
    vtkDataArray* data = mesh->GetPoints() ? mesh->GetPoints()->GetData() : nullptr;
    const float* floats = data && vtkFloatArray::FastDownCast(data) ? vtkFloatArray::FastDownCast(data)->GetPointer(0) : nullptr;
    const double sign = insideOut ? -1.0 : 1.0;
    for (vtkIdType i = 0; i < n; ++i) {
        double* p = &c.points[size_t(i) * 3];
        if (floats) {
            for (int k = 0; k < 3; ++k) p[k] = double(floats[i * 3 + k]);
        } else {
            mesh->GetPoint(i, p);
        }
        // A point on the plane stays kept under either sign, since -0.0 >= 0.0 is true; the two
        // halves of a mesh therefore both contain it.
        c.side[size_t(i)] = sign * plane(p);
    }
    return c;
}

// One pass over the mesh's polygons (as fans of triangles): `triangle` receives each kept triangle
// (output ids), `line` each cut line in the cap's direction.
template <class Triangle, class Line>
void walk(vtkPolyData* mesh, const Classified& c, OutputPoints& out, Triangle&& triangle, Line&& line) {
    vtkCellArray* polys = mesh->GetPolys();
    // Only polygon cells take part; triangle strips, lines and single vertices of the mesh add
    // nothing to the output.
    if (!polys || polys->GetNumberOfCells() == 0) return;
    const std::vector<double>& s = c.side;
    auto iterator = vtk::TakeSmartPointer(polys->NewIterator());
    vtkIdType polygon[4];
    for (iterator->GoToFirstCell(); !iterator->IsDoneWithTraversal(); iterator->GoToNextCell()) {
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        iterator->GetCurrentCell(npts, pts);
        // A polygon of n points gives n - 2 triangles around its first point, so 5 points give 3,
        // and cells with fewer than 3 points give none. The fan matches the polygon's area when
        // the polygon is convex.
        for (vtkIdType f = 1; f + 1 < npts; ++f) {
            const vtkIdType v[3] = {pts[0], pts[f], pts[f + 1]};
            const bool kept[3] = {s[size_t(v[0])] >= 0.0, s[size_t(v[1])] >= 0.0, s[size_t(v[2])] >= 0.0};
            const int keptCount = int(kept[0]) + int(kept[1]) + int(kept[2]);
            if (keptCount == 0) continue;
            // A triangle that only touches the plane from the kept side ends here and reports no
            // cut line. An edge lying in the plane is reported by the neighbour whose third point
            // is dropped.
            if (keptCount == 3) {
                triangle(out.vertex(v[0]), out.vertex(v[1]), out.vertex(v[2]));
                continue;
            }
            // The kept part of the triangle, walking its edges; the cut runs from where the border
            // leaves the kept side (exit) to where it comes back (entry).
            int n = 0;
            vtkIdType exit = -1, entry = -1;
            // Skips an id equal to the one before it, which happens when a kept vertex lies on the
            // plane and is its own crossing point. The four places are enough: two kept vertices
            // plus two crossings is the largest case.
            auto push = [&](vtkIdType id) {
                if (n == 0 || polygon[n - 1] != id) polygon[n++] = id;
            };
            for (int k = 0; k < 3; ++k) {
                const int next = (k + 1) % 3;
                if (kept[k]) push(out.vertex(v[k]));
                if (kept[k] && !kept[next]) {
                    exit = out.crossing(v[k], v[next]);
                    push(exit);
                } else if (!kept[k] && kept[next]) {
                    entry = out.crossing(v[next], v[k]);
                    push(entry);
                }
            }
            // The outline can also close on its first point. With v0 on the plane, v1 kept and v2
            // dropped it collects v0, v1, exit, v0, and the last one is removed to leave a
            // triangle.
            if (n > 1 && polygon[n - 1] == polygon[0]) --n;
            // Three points give one triangle and four give two, in the winding of the source
            // triangle. Fewer than three, as when only a corner or an edge touches the plane, give
            // none.
            for (int k = 1; k + 1 < n; ++k) triangle(polygon[0], polygon[k], polygon[k + 1]);
            // The border of the kept part runs from exit to entry along the cut. The line runs the
            // other way, as a neighbouring face with matching orientation must. Equal ends mean
            // the plane only touches a corner, so there is no line.
            if (exit >= 0 && entry >= 0 && exit != entry) line(entry, exit);
        }
    }
}

// Builds cells that all have `size` points from a flat id list. The offsets need one entry more
// than there are cells: two triangles give 0, 3, 6.
vtkSmartPointer<vtkCellArray> cellsOf(const std::vector<vtkIdType>& connectivity, int size) {
    vtkNew<vtkIdTypeArray> offsets;
    const vtkIdType count = vtkIdType(connectivity.size()) / size;
    offsets->SetNumberOfValues(count + 1);
    for (vtkIdType i = 0; i <= count; ++i) offsets->SetValue(i, i * size);
    vtkNew<vtkIdTypeArray> ids;
    ids->SetNumberOfValues(vtkIdType(connectivity.size()));
    std::copy(connectivity.begin(), connectivity.end(), ids->GetPointer(0));
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->SetData(offsets, ids);
    return cells;
}

}  // namespace

// Folds the plane's normal, origin and transform into four numbers, so that evaluating a point
// needs no VTK call. A null plane gives a default-made function.
MXPlaneFunction MXPlaneClipper::functionOfPlane(vtkPlane* plane) {
    MXPlaneFunction f;
    if (!plane) return f;
    double n[3], o[3];
    plane->GetNormal(n);
    plane->GetOrigin(o);
    // f(x) = n . (M x + t - o), with M and t the transform's linear part and translation.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Only a linear transform can be folded in this way; with no transform, or one of another
    // kind, the matrix stays the identity.
    if (auto* linear = vtkLinearTransform::SafeDownCast(plane->GetTransform())) {
        vtkMatrix4x4* matrix = linear->GetMatrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[r][k] = matrix->GetElement(r, k);
    }
    // The normal times the matrix's linear part. It is not normalised, so a scaling transform
    // scales the values too, while the sign and the place of the zero stay right.
    for (int k = 0; k < 3; ++k) f.a[k] = n[0] * m[0][k] + n[1] * m[1][k] + n[2] * m[2][k];
    // For normal (0, 0, 1), origin z = 5 and a shift of 2 along z, d is 2 - 5 = -3, and the
    // function is zero at z = 3.
    f.d = n[0] * (m[0][3] - o[0]) + n[1] * (m[1][3] - o[1]) + n[2] * (m[2][3] - o[2]);
    return f;
}

// An empty or null mesh gives an empty result, not null. Point normals are carried over when the
// mesh has them; other point and cell data are not.
vtkSmartPointer<vtkPolyData> MXPlaneClipper::clip(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (!mesh || mesh->GetNumberOfPoints() == 0) return result;
    const Classified c = classify(mesh, plane, insideOut);
    OutputPoints out(c.points, c.side, mesh->GetPointData()->GetNormals());
    std::vector<vtkIdType> connectivity;
    connectivity.reserve(size_t(mesh->GetNumberOfPolys()) * 3);
    walk(mesh, c, out,
         [&](vtkIdType a, vtkIdType b, vtkIdType d) { connectivity.insert(connectivity.end(), {a, b, d}); },
         [](vtkIdType, vtkIdType) {});
    // Has to follow the walk, which is what collects the points; the cells refer to them by the
    // ids it handed out.
    out.fill(result, mesh->GetPoints());
    result->SetPolys(cellsOf(connectivity, 3));
    return result;
}

// Each line is a separate two-point cell, and lines from neighbouring triangles join through
// shared point ids, which is what lets the cap follow them as contours.
vtkSmartPointer<vtkPolyData> MXPlaneClipper::cutLines(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (!mesh || mesh->GetNumberOfPoints() == 0) return result;
    const Classified c = classify(mesh, plane, insideOut);
    OutputPoints out(c.points, c.side, nullptr);
    std::vector<vtkIdType> connectivity;
    walk(mesh, c, out, [](vtkIdType, vtkIdType, vtkIdType) {},
         [&](vtkIdType from, vtkIdType to) { connectivity.insert(connectivity.end(), {from, to}); });
    // The walk numbers the kept vertices even though the triangles are ignored, so the points
    // include ones that no line uses.
    out.fill(result, mesh->GetPoints());
    result->SetLines(cellsOf(connectivity, 2));
    return result;
}

vtkSmartPointer<vtkPolyData> MXPlaneClipper::capSurface(vtkPolyData* unclipped, const MXPlaneFunction& plane, bool insideOut) {
    vtkSmartPointer<vtkPolyData> lines = cutLines(unclipped, plane, insideOut);
    auto cap = vtkSmartPointer<vtkPolyData>::New();
    // The cap shares the points of the lines, so the triangulator's point ids are valid in it
    // without any mapping.
    cap->SetPoints(lines->GetPoints());
    vtkNew<vtkCellArray> polys;
    cap->SetPolys(polys);
    const vtkIdType count = lines->GetNumberOfLines();
    if (count == 0) return cap;
    // The contours are filled about the normal they turn about (outer contours counter-clockwise):
    // the sign of their total signed area along the plane's normal tells which way that is, since
    // outer contours enclose more than the holes inside them.
    const double length = std::sqrt(plane.a[0] * plane.a[0] + plane.a[1] * plane.a[1] + plane.a[2] * plane.a[2]);
    // The fallback for a plane whose normal has no length, which would otherwise cause a division
    // by zero.
    double normal[3] = {0.0, 0.0, 1.0};
    if (length > 0.0)
        for (int k = 0; k < 3; ++k) normal[k] = plane.a[k] / length;
    double origin[3];
    // Any reference point gives the same total for closed contours; one taken from the mesh keeps
    // the products small and limits rounding when the model lies far from the world origin.
    lines->GetPoint(0, origin);
    // The sum is twice the signed area, as only its sign matters. A unit square running
    // counter-clockwise about the normal gives 2, the same square running clockwise gives -2 and
    // turns the normal.
    double area = 0.0;
    auto iterator = vtk::TakeSmartPointer(lines->GetLines()->NewIterator());
    for (iterator->GoToFirstCell(); !iterator->IsDoneWithTraversal(); iterator->GoToNextCell()) {
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        iterator->GetCurrentCell(npts, pts);
        double p[3], q[3];
        lines->GetPoint(pts[0], p);
        lines->GetPoint(pts[1], q);
        for (int k = 0; k < 3; ++k) {
            p[k] -= origin[k];
            q[k] -= origin[k];
        }
        const double cross[3] = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
        area += cross[0] * normal[0] + cross[1] * normal[1] + cross[2] * normal[2];
    }
    if (area < 0.0)
        for (double& k : normal) k = -k;
    // Failure is logged but not returned: the caller still gets the cap with whatever triangles
    // were made. The cell array filled here is the one already set on the cap.
    if (!vtkContourTriangulator::TriangulateContours(lines, 0, count, polys, normal))
        platform::logError("The cap of the clipped surface is incomplete (open contours)");
    return cap;
}

// Joins a clipped mesh and its cap into one surface. Both rims come from the same crossing
// calculation, so their points coincide when `clipped` was cut from `unclipped` with the same
// plane and side. A null `clipped` gives the cap alone.
vtkSmartPointer<vtkPolyData> MXPlaneClipper::cappedClip(vtkPolyData* clipped, vtkPolyData* unclipped, const MXPlaneFunction& plane,
                                                        bool insideOut) {
    vtkSmartPointer<vtkPolyData> cap = capSurface(unclipped, plane, insideOut);
    vtkNew<vtkAppendPolyData> append;
    if (clipped) append->AddInputData(clipped);
    append->AddInputData(cap);
    // Appending leaves two copies of each rim point; merging them connects the cap to the surface.
    vtkNew<vtkStaticCleanPolyData> clean;
    clean->SetInputConnection(append->GetOutputPort());
    // The cap has no normals, so they are computed anew for the whole surface. This comes after
    // merging because the filter works out orientation and smoothing across shared points.
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputConnection(clean->GetOutputPort());
    normals->Update();
    auto result = vtkSmartPointer<vtkPolyData>::New();
    // The copy makes the result independent of the filters, which are released on return.
    result->DeepCopy(normals->GetOutput());
    return result;
}

}  // namespace mx
