/*
 * Samples the jaw phantom with rays on a grid along and across the arch, joins the heights they
 * meet into a triangle mesh, and writes meshes and transforms to files. The mesh is built in CT
 * patient space; to get scanner coordinates, a caller passes it through transformScan with the
 * matrix of scanTransform before writing it. The JSON should be given that same matrix, or it will
 * not describe the mesh. The functions share no state, and equal geometry and parameters give the
 * same mesh with the same standard library.
 */
#include "tools/phantom/PhantomScan.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>

namespace mx::phantom {

namespace {

// Marks a ray that met nothing. Any finite number could be a real height, and NaN never equals
// itself, so callers must test with std::isnan.
constexpr double kNoHeight = std::numeric_limits<double>::quiet_NaN();

// The height of the first non-air voxel met by a ray along the tooth direction from beyond the
// crowns, at arch coordinates (s, u); NaN when the ray meets nothing before the far side of the bone.
double visibleHeight(const Geometry& g, double s, double u) {
    const double d = g.toothDirection;  // +1: the scanner looks down from +z
    // The sign d lets one formula serve both jaws: with d = -1 the ray starts below the crowns and
    // climbs.
    const double start = g.crestZ + d * (g.crownHeight + 2.0);
    const double end = g.crestZ - d * (g.boneHeight + g.softTissueThickness);
    const double coarse = 0.25;
    // Noise-free values are used so that the volume's noise cannot move the surface; the scan adds
    // its own later.
    auto solid = [&](double z) { return g.noiseFreeHu(s, u, z) > -500.0f; };
    double previous = start;
    for (double z = start; d > 0 ? z >= end : z <= end; z -= d * coarse) {
        if (solid(z)) {
            double outside = previous, inside = z;
            // Halves the bracket between the last air sample and the first solid one. Fourteen
            // halvings take 0.25 mm down to about 0.000015 mm, far below the scan noise.
            for (int i = 0; i < 14; ++i) {
                const double middle = (outside + inside) / 2.0;
                (solid(middle) ? inside : outside) = middle;
            }
            return (outside + inside) / 2.0;
        }
        previous = z;
    }
    return kNoHeight;
}

}  // namespace

std::array<std::array<double, 4>, 4> scanTransform() {
    const double a = 8.0 * std::numbers::pi / 180.0, b = -3.0 * std::numbers::pi / 180.0;
    // Rx(b) * Rz(a), then the shift.
    const double rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
    std::array<std::array<double, 4>, 4> m{};
    // In the product the turn about z acts first and the turn about x second. The sums rely on m
    // starting at zero.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += rx[i][k] * rz[k][j];
    m[0][3] = 4.0;
    m[1][3] = -3.0;
    m[2][3] = 2.0;
    m[3][3] = 1.0;
    return m;
}

ScanMesh intraOralScan(const Geometry& g, const ScanParameters& p) {
    const double halfWidth = g.boneWidth / 2.0 + g.softTissueThickness + 1.0;
    // One more point than intervals: a length of 100 mm at a step of 0.3 gives 334 intervals and
    // 335 points, the last slightly past the end. The step must be greater than zero.
    const int ns = int(std::ceil(2.0 * g.halfLength / p.step)) + 1;
    const int nu = int(std::ceil(2.0 * halfWidth / p.step)) + 1;
    std::vector<double> height(size_t(ns) * nu);
    for (int i = 0; i < ns; ++i)
        for (int j = 0; j < nu; ++j)
            height[size_t(i) * nu + j] = visibleHeight(g, -g.halfLength + i * p.step, -halfWidth + j * p.step);
    // The refined grid: heights interpolated within each cell whose four corners were seen.
    const int r = std::max(1, p.refine);
    // Each coarse interval becomes r fine ones and the coarse points are kept: 4 points with r = 3
    // give 10.
    const int fs = (ns - 1) * r + 1, fu = (nu - 1) * r + 1;
    std::mt19937_64 random(p.seed);
    std::normal_distribution<double> noise(0.0, p.noiseSigma);
    ScanMesh mesh;
    // Maps grid points to mesh points; -1 marks those without a surface.
    std::vector<std::int32_t> index(size_t(fs) * fu, -1);
    for (int i = 0; i < fs; ++i) {
        for (int j = 0; j < fu; ++j) {
            // The last row and column have no cell of their own, so they are clamped to the cell
            // before and get a weight of 1.
            const int ci = std::min(i / r, ns - 2), cj = std::min(j / r, nu - 2);
            const double ti = double(i - ci * r) / r, tj = double(j - cj * r) / r;
            const double h00 = height[size_t(ci) * nu + cj], h10 = height[size_t(ci + 1) * nu + cj];
            const double h01 = height[size_t(ci) * nu + cj + 1], h11 = height[size_t(ci + 1) * nu + cj + 1];
            double h;
            // A coarse point at its cell's first corner needs only its own height, so it survives
            // unseen neighbours. Other points need all four corners, as NaN would spread through
            // the interpolation.
            if (ti == 0.0 && tj == 0.0) h = h00;
            else if (std::isnan(h00) || std::isnan(h10) || std::isnan(h01) || std::isnan(h11)) h = kNoHeight;
            else h = (1 - ti) * ((1 - tj) * h00 + tj * h01) + ti * ((1 - tj) * h10 + tj * h11);
            if (std::isnan(h)) continue;
            const double s = -g.halfLength + double(i) * p.step / r, u = -halfWidth + double(j) * p.step / r;
            // Noise is drawn only for points that are kept, in grid order, so a change in which
            // points are visible also shifts the noise of later ones.
            Point3 point = g.archPoint(s, u, h + g.toothDirection * noise(random));
            index[size_t(i) * fu + j] = std::int32_t(mesh.points.size());
            mesh.points.push_back(point);
        }
    }
    for (int i = 0; i + 1 < fs; ++i) {
        for (int j = 0; j + 1 < fu; ++j) {
            const std::int32_t a = index[size_t(i) * fu + j], b = index[size_t(i + 1) * fu + j];
            const std::int32_t c = index[size_t(i + 1) * fu + j + 1], d = index[size_t(i) * fu + j + 1];
            // Dropping a cell with a missing corner leaves holes and an open border instead of
            // bridging unseen areas. Full cells are split along the diagonal from a to c, with
            // both triangles wound the same way.
            if (a < 0 || b < 0 || c < 0 || d < 0) continue;
            mesh.triangles.push_back({a, b, c});
            mesh.triangles.push_back({a, c, d});
        }
    }
    return mesh;
}

void transformScan(ScanMesh& mesh, const std::array<std::array<double, 4>, 4>& m) {
    for (Point3& p : mesh.points) {
        // Copies are needed because p.x is overwritten before the y and z rows are computed.
        const double x = p.x, y = p.y, z = p.z;
        p.x = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
        p.y = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
        p.z = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
    }
}

bool writeBinarySTL(const ScanMesh& mesh, const std::string& path, const std::string& header) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    char head[80] = {};
    // Text beyond 79 characters is cut, and the rest of the 80-byte header stays zero.
    std::snprintf(head, sizeof head, "%s", header.c_str());
    out.write(head, 80);
    const std::uint32_t count = std::uint32_t(mesh.triangles.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& t : mesh.triangles) {
        const Point3& a = mesh.points[size_t(t[0])];
        const Point3& b = mesh.points[size_t(t[1])];
        const Point3& c = mesh.points[size_t(t[2])];
        // The cross product of the edges from a to b and from a to c, so the normal follows the
        // vertex order. A triangle without area has length 0 and gets a zero normal instead of a
        // division by zero.
        double n[3] = {(b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y), (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z),
                       (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float record[12] = {float(length > 0 ? n[0] / length : 0), float(length > 0 ? n[1] / length : 0),
                            float(length > 0 ? n[2] / length : 0), float(a.x), float(a.y), float(a.z), float(b.x), float(b.y),
                            float(b.z), float(c.x), float(c.y), float(c.z)};
        // Twelve floats take 48 bytes and the attribute field 2, which makes the 50 bytes per
        // triangle that the format requires.
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        const char attributes[2] = {0, 0};
        out.write(attributes, 2);
    }
    return bool(out);
}

bool writeAsciiSTL(const ScanMesh& mesh, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    std::fprintf(file, "solid phantom_scan\n");
    for (const auto& t : mesh.triangles) {
        // Zero normals leave it to the reader to derive the direction from the vertex order.
        std::fprintf(file, "facet normal 0 0 0\n outer loop\n");
        for (std::int32_t id : t) {
            const Point3& p = mesh.points[size_t(id)];
            std::fprintf(file, "  vertex %.6f %.6f %.6f\n", p.x, p.y, p.z);
        }
        std::fprintf(file, " endloop\nendfacet\n");
    }
    std::fprintf(file, "endsolid phantom_scan\n");
    // Buffered text may reach the disk only at the close, so its result decides success.
    return std::fclose(file) == 0;
}

bool writeScanTransformJson(const std::array<std::array<double, 4>, 4>& m, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    std::fprintf(file, "{\n  \"ctToScan\": [\n");
    for (int i = 0; i < 4; ++i)
        std::fprintf(file, "    [%.12f, %.12f, %.12f, %.12f]%s\n", m[i][0], m[i][1], m[i][2], m[i][3], i < 3 ? "," : "");
    std::fprintf(file, "  ]\n}\n");
    return std::fclose(file) == 0;
}

}  // namespace mx::phantom
