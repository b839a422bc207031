/*
 * Cuts a triangle mesh with a plane, giving the kept surface, the lines of the cut, or the kept
 * surface closed by a cap. Each cut first gives every point a signed value (Classified), then
 * walk() visits the polygons and reports kept triangles and cut lines, while OutputPoints numbers
 * the points they use. The clip and the cap are made in separate passes that compute crossing
 * points the same way, so their borders have equal coordinates and can be merged. OutputPoints
 * refers to Classified, which must outlive it, and its points are handed over only after walk()
 * has finished.
 */
#include "plugin/models/logic/MXPlaneClipper.h"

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
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"

namespace mx {

namespace {

// A growable buffer whose memory is handed over to a VTK array at the end (no copy).
template <class T>
class Buffer {
public:
    Buffer() = default;
    // Two copies would free the same memory, so the buffer cannot be copied.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data_); }

    void reserve(size_t n) {
        if (n > capacity_) grow(n);
    }
    void push(T value) {
        // Doubling keeps the number of reallocations small: 1024 values, then 2048, 4096 and so
        // on, unless reserve() set a larger start.
        if (size_ == capacity_) grow(capacity_ ? capacity_ * 2 : 1024);
        data_[size_++] = value;
    }
    size_t size() const { return size_; }
    const T* data() const { return data_; }

    // The values become the array's (which frees them).
    template <class Array>
    void giveTo(Array* array, int components) {
        array->SetNumberOfComponents(components);
        if (size_ == 0) {
            array->SetNumberOfTuples(0);
            return;
        }
        // The length is counted in values, not tuples: 12 values with 3 components are 4 points.
        // The 0 lets the array own the memory, and VTK_DATA_ARRAY_FREE makes it use free(), which
        // must match the realloc() in grow(). The buffer then forgets the block, so its destructor
        // does not free it again.
        array->SetArray(data_, vtkIdType(size_), 0, Array::VTK_DATA_ARRAY_FREE);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    void grow(size_t n) {
        // realloc() moves raw bytes, so T must be a plain type such as a number. When it fails the
        // old block is still held by data_ and is freed by the destructor while the exception
        // passes on to the caller.
        T* grown = static_cast<T*>(std::realloc(data_, n * sizeof(T)));
        if (!grown) throw std::bad_alloc();
        data_ = grown;
        capacity_ = n;
    }
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The points of a mesh read in place (float or double storage; any other type is converted once)
// and their signed values (kept side positive).
class Classified {
public:
    // The pointers taken here go straight into the mesh's own storage, so the mesh must stay alive
    // and unchanged while this object is used. A mesh without points leaves `side` empty.
    Classified(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut) {
        const vtkIdType n = mesh->GetNumberOfPoints();
        vtkDataArray* data = mesh->GetPoints() ? mesh->GetPoints()->GetData() : nullptr;
        if (auto* f = data ? vtkFloatArray::FastDownCast(data) : nullptr) {
            floats_ = f->GetPointer(0);
        } else if (auto* d = data ? vtkDoubleArray::FastDownCast(data) : nullptr) {
            doubles_ = d->GetPointer(0);
        } else {
            converted_.resize(size_t(n) * 3);
            for (vtkIdType i = 0; i < n; ++i) mesh->GetPoint(i, &converted_[size_t(i) * 3]);
            doubles_ = converted_.data();
        }
        side.resize(size_t(n));
        // Flipping the sign here means later steps only test for `side` >= 0. A point with plane
        // value -2 is dropped normally, but has side 2 and is kept when insideOut is set.
        const double sign = insideOut ? -1.0 : 1.0;
        double p[3];
        for (vtkIdType i = 0; i < n; ++i) {
            point(i, p);
            side[size_t(i)] = sign * plane(p);
        }
    }
    void point(vtkIdType i, double p[3]) const {
        if (floats_) {
            const float* f = floats_ + i * 3;
            p[0] = f[0], p[1] = f[1], p[2] = f[2];
        } else {
            const double* d = doubles_ + i * 3;
            p[0] = d[0], p[1] = d[1], p[2] = d[2];
        }
    }
    std::vector<double> side;

private:
    const float* floats_ = nullptr;
    const double* doubles_ = nullptr;
    // doubles_ may point into this vector, so it must not be resized after the constructor.
    std::vector<double> converted_;
};

// The output points of one pass over a mesh: kept vertices and crossing points, numbered in the
// order they are first used, stored as floats for float input (else as doubles).
class OutputPoints {
public:
    // An id of -1 marks an input point not yet used. The reserve allows three values for each
    // input point and for 1024 more, so 1000 input points reserve 6072 values; push() grows the
    // buffer if crossings need more.
    OutputPoints(const Classified& c, vtkPoints* like, vtkDataArray* normals)
        : c_(c), normals_(normals), vertexIds_(c.side.size(), -1) {
        asFloat_ = !like || like->GetDataType() == VTK_FLOAT;
        floatNormals_ = normals ? vtkFloatArray::FastDownCast(normals) : nullptr;
        const size_t expected = c.side.size() * 3 + 3072;
        if (asFloat_)
            floats_.reserve(expected);
        else
            doubles_.reserve(expected);
        if (normals) normalsOut_.reserve(expected);
    }

    // The output id of an input point, which is copied at its first use and found again
    // afterwards. Points that no kept piece asks for never reach the output. The normal is pushed
    // in the same step as the point, which keeps both lists in the same order.
    vtkIdType vertex(vtkIdType i) {
        vtkIdType& id = vertexIds_[size_t(i)];
        if (id < 0) {
            id = count_++;
            double p[3];
            c_.point(i, p);
            append(p);
            if (floatNormals_) {
                const float* n = floatNormals_->GetPointer(i * 3);
                for (int k = 0; k < 3; ++k) normalsOut_.push(n[k]);
            } else if (normals_) {
                double n[3];
                normals_->GetTuple(i, n);
                for (double v : n) normalsOut_.push(float(v));
            }
        }
        return id;
    }

    // The point where the edge from kept vertex `kept` to dropped vertex `dropped` meets the plane:
    // the kept vertex itself when it lies on the plane.
    vtkIdType crossing(vtkIdType kept, vtkIdType dropped) {
        const std::vector<double>& side = c_.side;
        // Making a new point here would put two points in one place and leave triangles without
        // area; returning the same id lets walk() recognise and drop the repeat.
        if (side[size_t(kept)] == 0.0) return vertex(kept);
        // Neighbouring triangles walk a shared edge in opposite directions. Sorting its ends gives
        // both the same key, and so the same output point, without a crack between them.
        const vtkIdType lo = std::min(kept, dropped), hi = std::max(kept, dropped);
        // The smaller id fills the upper 32 bits and the larger the lower: edge 2-5 gives 2 * 2^32
        // + 5. Keys are distinct while point ids stay below 2^32.
        const std::uint64_t key = (std::uint64_t(lo) << 32) ^ std::uint64_t(hi);
        auto found = crossings_.find(key);
        if (found != crossings_.end()) return found->second;
        const vtkIdType id = count_++;
        const double sLo = side[size_t(lo)], sHi = side[size_t(hi)];
        // One end is above zero and the other below, so the divisor cannot be zero. With values 3
        // and -1, t = 3 / 4 = 0.75 of the way from lo to hi. Negating both values leaves t
        // unchanged, so clipping with insideOut reversed puts the crossing at the same
        // coordinates.
        const double t = sLo / (sLo - sHi);
        double a[3], b[3], p[3];
        c_.point(lo, a);
        c_.point(hi, b);
        for (int k = 0; k < 3; ++k) p[k] = a[k] + t * (b[k] - a[k]);
        append(p);
        if (normals_) {
            double na[3], nb[3], n[3];
            normals_->GetTuple(lo, na);
            normals_->GetTuple(hi, nb);
            for (int k = 0; k < 3; ++k) n[k] = na[k] + t * (nb[k] - na[k]);
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A blend of two unit normals is shorter than one: halfway between (1, 0, 0) and (0,
            // 1, 0) lies (0.5, 0.5, 0), scaled back to about (0.71, 0.71, 0). Opposite normals can
            // cancel to zero length, which is left as it is to avoid dividing by zero.
            for (double v : n) normalsOut_.push(float(length > 0.0 ? v / length : v));
        }
        crossings_.emplace(key, id);
        return id;
    }

    vtkIdType count() const { return count_; }

    // Hands the points (and normals) to `out`.
    void fill(vtkPolyData* out) {
        vtkNew<vtkPoints> points;
        if (asFloat_) {
            vtkNew<vtkFloatArray> data;
            floats_.giveTo(data.Get(), 3);
            points->SetData(data);
        } else {
            vtkNew<vtkDoubleArray> data;
            doubles_.giveTo(data.Get(), 3);
            points->SetData(data);
        }
        out->SetPoints(points);
        if (normals_) {
            vtkNew<vtkFloatArray> normals;
            normals->SetName(normals_->GetName() ? normals_->GetName() : "Normals");
            normalsOut_.giveTo(normals.Get(), 3);
            out->GetPointData()->SetNormals(normals);
        }
    }

private:
    // Does not advance count_; the caller takes the id first and then appends exactly one point.
    void append(const double p[3]) {
        for (int k = 0; k < 3; ++k) {
            if (asFloat_)
                floats_.push(float(p[k]));
            else
                doubles_.push(p[k]);
        }
    }

    const Classified& c_;
    vtkDataArray* normals_;
    vtkFloatArray* floatNormals_ = nullptr;
    bool asFloat_ = true;
    std::vector<vtkIdType> vertexIds_;
    vtkIdType count_ = 0;
    Buffer<float> floats_;
    Buffer<double> doubles_;
    Buffer<float> normalsOut_;
    std::unordered_map<std::uint64_t, vtkIdType> crossings_;
};

// One pass over the mesh's polygons (as fans of triangles): `triangle` receives each kept triangle
// (output ids), `line` each cut line in the cap's direction.
template <class Triangle, class Line>
void walk(vtkPolyData* mesh, const Classified& c, OutputPoints& out, Triangle&& triangle, Line&& line) {
    vtkCellArray* polys = mesh->GetPolys();
    if (!polys || polys->GetNumberOfCells() == 0) return;
    const std::vector<double>& s = c.side;
    auto iterator = vtk::TakeSmartPointer(polys->NewIterator());
    // A plane cuts at most one corner off a triangle, so the kept part has four corners at most.
    vtkIdType polygon[4];
    for (iterator->GoToFirstCell(); !iterator->IsDoneWithTraversal(); iterator->GoToNextCell()) {
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        iterator->GetCurrentCell(npts, pts);
        for (vtkIdType f = 1; f + 1 < npts; ++f) {
            const vtkIdType v[3] = {pts[0], pts[f], pts[f + 1]};
            // A point exactly on the plane counts as kept, whichever side is asked for.
            const bool kept[3] = {s[size_t(v[0])] >= 0.0, s[size_t(v[1])] >= 0.0, s[size_t(v[2])] >= 0.0};
            const int keptCount = int(kept[0]) + int(kept[1]) + int(kept[2]);
            if (keptCount == 0) continue;
            if (keptCount == 3) {
                triangle(out.vertex(v[0]), out.vertex(v[1]), out.vertex(v[2]));
                continue;
            }
            // The kept part of the triangle, walking its edges; the cut runs from where the border
            // leaves the kept side (exit) to where it comes back (entry).
            int n = 0;
            vtkIdType exit = -1, entry = -1;
            auto push = [&](vtkIdType id) {
                // A corner on the plane is also its own crossing, so the same id can come twice in
                // a row. The check drops the repeat, which also keeps the list within its four
                // places.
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
            // The last crossing can be the first corner again. With corners 0 and 1 on the plane
            // and 2 dropped, the list is 0, 1, 0 and shrinks to 0, 1, which gives no triangle.
            if (n > 1 && polygon[n - 1] == polygon[0]) --n;
            for (int k = 1; k + 1 < n; ++k) triangle(polygon[0], polygon[k], polygon[k + 1]);
            // The kept piece runs along the cut from exit to entry, so the line is given in
            // reverse: a cap and the surface must pass their common edge in opposite directions to
            // face the same way. An edge lying in the plane gives a line only from a triangle on
            // its dropped side. When the plane merely touches a corner, exit equals entry and
            // there is no line.
            if (exit >= 0 && entry >= 0 && exit != entry) line(entry, exit);
        }
    }
}

// Cells of `size` points each from their point ids (the ids' memory goes to the cell array).
vtkSmartPointer<vtkCellArray> cellsOf(Buffer<vtkIdType>& connectivity, int size) {
    vtkNew<vtkIdTypeArray> offsets;
    // The count must be read before giveTo(), which sets the buffer's size to 0.
    const vtkIdType count = vtkIdType(connectivity.size()) / size;
    // One offset more than there are cells, the last being the end: 6 ids in cells of 3 give
    // offsets 0, 3, 6. No cells give the single offset 0.
    offsets->SetNumberOfValues(count + 1);
    vtkIdType* o = offsets->GetPointer(0);
    for (vtkIdType i = 0; i <= count; ++i) o[i] = i * size;
    vtkNew<vtkIdTypeArray> ids;
    connectivity.giveTo(ids.Get(), 1);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->SetData(offsets, ids);
    return cells;
}

}  // namespace

MXPlaneFunction MXPlaneClipper::functionOfPlane(vtkPlane* plane) {
    MXPlaneFunction f;
    if (!plane) return f;
    double n[3], o[3];
    plane->GetNormal(n);
    plane->GetOrigin(o);
    // f(x) = n . (M x + t - o), with M and t the transform's linear part and translation.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // A plane's transform acts on the point before the plane is evaluated. Without a transform, or
    // with one that is not linear, the identity above stays in use.
    if (auto* linear = vtkLinearTransform::SafeDownCast(plane->GetTransform())) {
        vtkMatrix4x4* matrix = linear->GetMatrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[r][k] = matrix->GetElement(r, k);
    }
    // Folding the transform into four numbers spares applying it to each point. With normal (0, 0,
    // 1), origin z = 5 and a shift of 2 along z, a = (0, 0, 1) and d = 2 - 5 = -3, so a point at z
    // = 4 gives 1.
    for (int k = 0; k < 3; ++k) f.a[k] = n[0] * m[0][k] + n[1] * m[1][k] + n[2] * m[2][k];
    f.d = n[0] * (m[0][3] - o[0]) + n[1] * (m[1][3] - o[1]) + n[2] * (m[2][3] - o[2]);
    return f;
}

// The result is always a new mesh of triangles with points and, if the input has them, point
// normals; other data arrays are not carried over. A null mesh or one without points gives an
// empty result.
vtkSmartPointer<vtkPolyData> MXPlaneClipper::clip(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (!mesh || mesh->GetNumberOfPoints() == 0) return result;
    const Classified c(mesh, plane, insideOut);
    OutputPoints out(c, mesh->GetPoints(), mesh->GetPointData()->GetNormals());
    Buffer<vtkIdType> connectivity;
    connectivity.reserve(size_t(mesh->GetNumberOfPolys()) * 3 + 3072);
    walk(mesh, c, out,
         [&](vtkIdType a, vtkIdType b, vtkIdType d) {
             connectivity.push(a);
             connectivity.push(b);
             connectivity.push(d);
         },
         [](vtkIdType, vtkIdType) {});
    out.fill(result);
    result->SetPolys(cellsOf(connectivity, 3));
    return result;
}

vtkSmartPointer<vtkPolyData> MXPlaneClipper::cutLines(vtkPolyData* mesh, const MXPlaneFunction& plane, bool insideOut) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    if (!mesh || mesh->GetNumberOfPoints() == 0) return result;
    const Classified c(mesh, plane, insideOut);
    OutputPoints out(c, mesh->GetPoints(), nullptr);
    Buffer<vtkIdType> connectivity;
    // The triangles are ignored, but walk() still numbers their corners, so the result's points
    // include kept vertices that no line uses.
    walk(mesh, c, out, [](vtkIdType, vtkIdType, vtkIdType) {},
         [&](vtkIdType from, vtkIdType to) {
             connectivity.push(from);
             connectivity.push(to);
         });
    out.fill(result);
    result->SetLines(cellsOf(connectivity, 2));
    return result;
}

vtkSmartPointer<vtkPolyData> MXPlaneClipper::capSurface(vtkPolyData* unclipped, const MXPlaneFunction& plane, bool insideOut) {
    vtkSmartPointer<vtkPolyData> lines = cutLines(unclipped, plane, insideOut);
    auto cap = vtkSmartPointer<vtkPolyData>::New();
    // The cap shares the lines' points because the triangulator writes its polygons with the point
    // ids of its input.
    cap->SetPoints(lines->GetPoints());
    vtkNew<vtkCellArray> polys;
    cap->SetPolys(polys);
    const vtkIdType count = lines->GetNumberOfLines();
    if (count == 0) return cap;
    // The contours are filled about the normal they turn about (outer contours counter-clockwise):
    // the sign of their total signed area along the plane's normal tells which way that is, since
    // outer contours enclose more than the holes inside them.
    const double length = std::sqrt(plane.a[0] * plane.a[0] + plane.a[1] * plane.a[1] + plane.a[2] * plane.a[2]);
    double normal[3] = {0.0, 0.0, 1.0};
    if (length > 0.0)
        for (int k = 0; k < 3; ++k) normal[k] = plane.a[k] / length;
    double origin[3];
    // Measuring from a nearby point keeps the products small for a mesh far from zero. The choice
    // does not matter to the result, since the sum over closed contours is the same from any
    // point.
    lines->GetPoint(0, origin);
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
        // Adds twice the signed area: a unit square turning counter-clockwise about the normal
        // sums to 2. Only the sign is used, so the factor is not removed.
        area += cross[0] * normal[0] + cross[1] * normal[1] + cross[2] * normal[2];
    }
    if (area < 0.0)
        for (double& k : normal) k = -k;
    // The triangles go into `polys`, already part of the cap, so whatever was filled before a
    // failure is still returned.
    if (!vtkContourTriangulator::TriangulateContours(lines, 0, count, polys, normal))
        platform::logError("The cap of the clipped surface is incomplete (open contours)");
    return cap;
}

// `clipped` must come from clip() with the same mesh, plane and insideOut as given here, or the
// cap's rim will not meet its border. With a null `clipped` the result is the cap alone.
vtkSmartPointer<vtkPolyData> MXPlaneClipper::cappedClip(vtkPolyData* clipped, vtkPolyData* unclipped, const MXPlaneFunction& plane,
                                                        bool insideOut) {
    vtkSmartPointer<vtkPolyData> cap = capSurface(unclipped, plane, insideOut);
    vtkNew<vtkAppendPolyData> append;
    if (clipped) append->AddInputData(clipped);
    append->AddInputData(cap);
    // Appending only puts the two surfaces side by side; merging their coincident points joins
    // them along the rim. This comes before the normals, which are computed from how polygons are
    // connected.
    vtkNew<vtkStaticCleanPolyData> clean;
    clean->SetInputConnection(append->GetOutputPort());
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputConnection(clean->GetOutputPort());
    normals->Update();
    auto result = vtkSmartPointer<vtkPolyData>::New();
    // The copy does not depend on the filters, which are released on return.
    result->DeepCopy(normals->GetOutput());
    return result;
}

}  // namespace mx
