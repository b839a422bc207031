// The 3D tooth shapes of the bundle: every name the tooth shape numbers can ask for is there and
// passes the plug-in's STL pre-checks; closed shapes are single outward solids, wax-up shells are
// open only along their cervical margin; widths, crown directions, mirror images and cusps are
// those of the tooth.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>
#include <vtkSmartPointer.h>

#include "plugin/models/logic/MXSTLFileCheck.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"
#include "tools/teeth/TeethShapes.h"

namespace teeth_shapes_test {

namespace ts = mx::teethshapes;

const std::filesystem::path kFolder = MX_TEETH_FOLDER;

// The standard widths, written out again here (position 8 takes the width of position 7).
double expectedWidth(int quadrant, int position) {
    static const double upper[8] = {6.61, 5.91, 7.3, 6.32, 6.27, 9.67, 9.0, 9.0};
    static const double lower[8] = {4.87, 5.48, 6.48, 6.26, 6.98, 11.63, 9.33, 9.33};
    return quadrant <= 2 ? upper[position - 1] : lower[position - 1];
}

const char* const kSuffixes[] = {"", "p", "b", "a"};
const char* const kOthers[] = {"ExtractorAntSup", "ExtractorAntInf", "ExtractorPostSup", "ExtractorPostInf", "wedgeAnt",
                               "wedge"};

std::vector<std::string> everyName() {
    std::vector<std::string> names;
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p)
            for (const char* suffix : kSuffixes) names.push_back(std::to_string(10 * q + p) + suffix);
    for (const char* name : kOthers) names.push_back(name);
    return names;
}

vtkSmartPointer<vtkPolyData> readShape(const std::string& name) {
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName((kFolder / (name + ".stl")).string().c_str());
    reader->MergingOn();
    reader->Update();
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->DeepCopy(reader->GetOutput());
    return mesh;
}

using Face = std::array<vtkIdType, 3>;

std::vector<Face> faces(vtkPolyData* mesh) {
    std::vector<Face> result;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = mesh->GetPolys();
    polys->InitTraversal();
    while (polys->GetNextCell(ids)) {
        if (ids->GetNumberOfIds() != 3) {
            result.push_back({-1, -1, -1});
            continue;
        }
        result.push_back({ids->GetId(0), ids->GetId(1), ids->GetId(2)});
    }
    return result;
}

// What the topology of a triangle mesh (points merged) looks like.
struct Topology {
    int nonTriangles = 0;
    int degenerate = 0;        // a repeated point, or (almost) no area
    int duplicateFaces = 0;    // the same three points twice, in any order
    int boundaryEdges = 0;     // used by one triangle
    int nonManifoldEdges = 0;  // used by more than two triangles
    int misorientedEdges = 0;  // used twice in the same direction
    int shells = 0;            // sets of triangles joined by edges
    double signedVolume = 0.0; // positive for outward normals (shells: closed by their margin at z = 0)
    std::vector<std::pair<vtkIdType, vtkIdType>> boundary;
};

Topology topology(vtkPolyData* mesh) {
    Topology t;
    const std::vector<Face> list = faces(mesh);
    std::map<std::pair<vtkIdType, vtkIdType>, int> directed;
    std::set<Face> sorted;
    std::vector<int> parent(list.size());
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
    std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    std::map<std::pair<vtkIdType, vtkIdType>, std::vector<int>> edgeFaces;
    for (size_t i = 0; i < list.size(); ++i) {
        const Face& f = list[i];
        if (f[0] < 0) {
            ++t.nonTriangles;
            continue;
        }
        double p[3][3];
        for (int k = 0; k < 3; ++k) mesh->GetPoint(f[k], p[k]);
        const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2] || std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 1e-10)
            ++t.degenerate;
        t.signedVolume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                           p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) / 6.0;
        Face s = f;
        std::sort(s.begin(), s.end());
        if (!sorted.insert(s).second) ++t.duplicateFaces;
        for (int k = 0; k < 3; ++k) {
            const vtkIdType a = f[k], b = f[(k + 1) % 3];
            ++directed[{a, b}];
            edgeFaces[{std::min(a, b), std::max(a, b)}].push_back(int(i));
        }
    }
    for (const auto& [edge, count] : directed)
        if (count > 1) ++t.misorientedEdges;
    for (const auto& [edge, users] : edgeFaces) {
        if (users.size() == 1) {
            ++t.boundaryEdges;
            t.boundary.push_back(edge);
        }
        if (users.size() > 2) ++t.nonManifoldEdges;
        for (size_t k = 1; k < users.size(); ++k) parent[root(users[k])] = root(users[0]);
    }
    std::set<int> roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i][0] >= 0) roots.insert(root(int(i)));
    t.shells = int(roots.size());
    return t;
}

// The number of closed loops the boundary edges make (every boundary point on exactly two of them).
int boundaryLoops(const Topology& t, bool* simple) {
    std::map<vtkIdType, std::vector<vtkIdType>> next;
    for (const auto& [a, b] : t.boundary) {
        next[a].push_back(b);
        next[b].push_back(a);
    }
    *simple = true;
    for (const auto& [point, neighbours] : next)
        if (neighbours.size() != 2) *simple = false;
    if (!*simple) return 0;
    std::set<vtkIdType> seen;
    int loops = 0;
    for (const auto& [start, unused] : next) {
        if (seen.count(start)) continue;
        ++loops;
        vtkIdType previous = -1, current = start;
        while (!seen.count(current)) {
            seen.insert(current);
            const auto& n = next[current];
            const vtkIdType following = n[0] != previous ? n[0] : n[1];
            previous = current;
            current = following;
        }
    }
    return loops;
}

// The height of the surface seen from the occlusal side (along -z for the upper jaw, +z for the
// lower), sampled on a grid of `step` mm over the crown side (positive heights).
struct HeightField {
    double x0 = 0.0, y0 = 0.0, step = 0.1;
    int nx = 0, ny = 0;
    std::vector<double> h;  // NaN where the crown side is not seen
    double at(int i, int j) const { return h[size_t(j) * nx + i]; }
};

HeightField occlusalHeights(vtkPolyData* mesh, bool maxillary, double step) {
    double bounds[6];
    mesh->GetBounds(bounds);
    HeightField f;
    f.step = step;
    // An origin off the symmetry lines, so that symmetric shapes give no exact ties.
    f.x0 = bounds[0] - 0.0371;
    f.y0 = bounds[2] - 0.0213;
    f.nx = int((bounds[1] - f.x0) / step) + 2;
    f.ny = int((bounds[3] - f.y0) / step) + 2;
    f.h.assign(size_t(f.nx) * f.ny, std::nan(""));
    const double sign = maxillary ? -1.0 : 1.0;
    for (const Face& face : faces(mesh)) {
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            mesh->GetPoint(face[k], p[k]);
            p[k][2] *= sign;
        }
        if (p[0][2] <= 0.0 && p[1][2] <= 0.0 && p[2][2] <= 0.0) continue;
        const double minX = std::min({p[0][0], p[1][0], p[2][0]}), maxX = std::max({p[0][0], p[1][0], p[2][0]});
        const double minY = std::min({p[0][1], p[1][1], p[2][1]}), maxY = std::max({p[0][1], p[1][1], p[2][1]});
        const double det = (p[1][1] - p[2][1]) * (p[0][0] - p[2][0]) + (p[2][0] - p[1][0]) * (p[0][1] - p[2][1]);
        if (std::fabs(det) < 1e-14) continue;
        for (int i = std::max(0, int((minX - f.x0) / step)); i <= std::min(f.nx - 1, int((maxX - f.x0) / step) + 1); ++i)
            for (int j = std::max(0, int((minY - f.y0) / step)); j <= std::min(f.ny - 1, int((maxY - f.y0) / step) + 1); ++j) {
                const double x = f.x0 + i * step, y = f.y0 + j * step;
                const double l0 = ((p[1][1] - p[2][1]) * (x - p[2][0]) + (p[2][0] - p[1][0]) * (y - p[2][1])) / det;
                const double l1 = ((p[2][1] - p[0][1]) * (x - p[2][0]) + (p[0][0] - p[2][0]) * (y - p[2][1])) / det;
                const double l2 = 1.0 - l0 - l1;
                if (l0 < -1e-12 || l1 < -1e-12 || l2 < -1e-12) continue;
                const double z = l0 * p[0][2] + l1 * p[1][2] + l2 * p[2][2];
                double& cell = f.h[size_t(j) * f.nx + i];
                if (std::isnan(cell) || z > cell) cell = z;
            }
    }
    return f;
}

// The cusp tips: grid points at least as high as every point within `radius` mm and within 3 mm of
// the highest point, those closer than `radius` to each other counted once.
std::vector<std::array<double, 3>> cuspTips(const HeightField& f, double radius) {
    double top = -1e9;
    for (const double v : f.h)
        if (!std::isnan(v)) top = std::max(top, v);
    const int r = int(std::ceil(radius / f.step));
    std::vector<std::array<double, 3>> tips;
    for (int j = 0; j < f.ny; ++j)
        for (int i = 0; i < f.nx; ++i) {
            const double v = f.at(i, j);
            if (std::isnan(v) || v < top - 3.0) continue;
            bool highest = true;
            for (int dj = -r; dj <= r && highest; ++dj)
                for (int di = -r; di <= r && highest; ++di) {
                    if ((di == 0 && dj == 0) || di * di + dj * dj > r * r) continue;
                    const int a = i + di, b = j + dj;
                    if (a < 0 || b < 0 || a >= f.nx || b >= f.ny) continue;
                    const double w = f.at(a, b);
                    if (!std::isnan(w) && w > v) highest = false;
                }
            if (!highest) continue;
            const double x = f.x0 + i * f.step, y = f.y0 + j * f.step;
            bool known = false;
            for (const auto& tip : tips)
                if (std::hypot(tip[0] - x, tip[1] - y) < radius) known = true;
            if (!known) tips.push_back({x, y, v});
        }
    return tips;
}

}  // namespace teeth_shapes_test

using namespace teeth_shapes_test;

TEST(TeethShapes, EveryNameOfTheSchemeIsInTheBundleAndPassesTheReaderPreChecks) {
    const std::vector<std::string> names = everyName();
    ASSERT_EQ(names.size(), 134u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = kFolder / (name + ".stl");
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        const mx::MXSTLFileCheck check = mx::MXSTLFileCheck::checkFile(QString::fromStdString(path.string()));
        EXPECT_EQ(check.result, mx::MXSTLFileCheck::Result::Ok) << check.reason.toStdString();
        EXPECT_EQ(check.kind, mx::MXSTLFileCheck::Kind::Binary);
        EXPECT_FALSE(check.binaryHeaderLooksAscii);
        EXPECT_EQ(check.trailingBytes, 0);
        EXPECT_GE(check.triangles, 2000);
        EXPECT_LE(check.triangles, 12000);
        const auto mesh = readShape(name);
        EXPECT_EQ(mesh->GetNumberOfPolys(), check.triangles);
    }
    // The library names the same set, and the files hold its bytes.
    std::set<std::string> generated;
    for (const ts::NamedShape& shape : ts::allShapes()) generated.insert(shape.name);
    EXPECT_EQ(generated, std::set<std::string>(names.begin(), names.end()));
    std::ifstream file(kFolder / "36p.stl", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), ts::binaryStl(ts::tooth(3, 6, ts::Variant::Crown), "36p"));
    EXPECT_EQ(ts::binaryStl(ts::tooth(3, 6, ts::Variant::Crown), "36p"), ts::binaryStl(ts::tooth(3, 6, ts::Variant::Crown), "36p"));
}

TEST(TeethShapes, ClosedShapesAreSingleOutwardSolids) {
    for (const std::string& name : everyName()) {
        const bool shell = name.size() == 2;
        if (shell) continue;
        SCOPED_TRACE(name);
        const Topology t = topology(readShape(name));
        EXPECT_EQ(t.nonTriangles, 0);
        EXPECT_EQ(t.degenerate, 0);
        EXPECT_EQ(t.duplicateFaces, 0);
        EXPECT_EQ(t.boundaryEdges, 0);
        EXPECT_EQ(t.nonManifoldEdges, 0);
        EXPECT_EQ(t.misorientedEdges, 0);
        EXPECT_EQ(t.shells, 1);
        EXPECT_GT(t.signedVolume, 20.0);
    }
}

TEST(TeethShapes, WaxUpShellsAreOpenOnlyAlongTheirCervicalMargin) {
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p) {
            const std::string name = std::to_string(10 * q + p);
            SCOPED_TRACE(name);
            const auto mesh = readShape(name);
            const Topology t = topology(mesh);
            EXPECT_EQ(t.degenerate, 0);
            EXPECT_EQ(t.duplicateFaces, 0);
            EXPECT_EQ(t.nonManifoldEdges, 0);
            EXPECT_EQ(t.misorientedEdges, 0);
            EXPECT_EQ(t.shells, 1);
            // Outward: the margin lies in z = 0 through the origin, so the volume is that of the
            // shell closed there.
            EXPECT_GT(t.signedVolume, 100.0);
            bool simple = false;
            EXPECT_EQ(boundaryLoops(t, &simple), 1);
            EXPECT_TRUE(simple);
            EXPECT_GE(t.boundaryEdges, 24);
            for (const auto& [a, b] : t.boundary) {
                EXPECT_NEAR(mesh->GetPoint(a)[2], 0.0, 1e-6);
                EXPECT_NEAR(mesh->GetPoint(b)[2], 0.0, 1e-6);
            }
            // The closed crown has the same occlusal surface: the shell is the crown without its
            // cervical side.
            double shellBounds[6], crownBounds[6];
            mesh->GetBounds(shellBounds);
            readShape(name + "p")->GetBounds(crownBounds);
            EXPECT_NEAR(q <= 2 ? shellBounds[4] : shellBounds[5], q <= 2 ? crownBounds[4] : crownBounds[5], 1e-6);
            EXPECT_NEAR(q <= 2 ? shellBounds[5] : shellBounds[4], 0.0, 1e-6);
        }
}

TEST(TeethShapes, WidthCrownDirectionAndCervicalSidePerToothAndJaw) {
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p)
            for (const char* suffix : kSuffixes) {
                const std::string name = std::to_string(10 * q + p) + suffix;
                SCOPED_TRACE(name);
                const bool maxillary = q <= 2;
                double b[6];
                readShape(name)->GetBounds(b);
                EXPECT_NEAR(b[1] - b[0], expectedWidth(q, p), 0.01);
                EXPECT_NEAR(b[1] + b[0], 0.0, 0.01) << "centred on the long axis";
                EXPECT_LT(b[2], 0.0);
                EXPECT_GT(b[3], 0.0);
                // Crown towards the occlusal plane: -z upper, +z lower, 6 to 11 mm high.
                const double crown = maxillary ? -b[4] : b[5];
                const double cervical = maxillary ? b[5] : -b[4];
                EXPECT_GE(crown, 6.0);
                EXPECT_LE(crown, 11.0);
                // The cervical side: nothing (shell), a root stub (crown), a ridge-lap base
                // (pontic), a flat base (denture); all well short of the gum curve at 8 mm.
                const double expected = std::string(suffix) == "" ? 0.0 : std::string(suffix) == "p" ? 4.2
                                                                      : std::string(suffix) == "b" ? 1.8 : 0.8;
                EXPECT_NEAR(cervical, expected, 1e-5);
            }
    EXPECT_EQ(ts::standardWidth(8, true), 9.0);
    EXPECT_EQ(ts::standardWidth(8, false), 9.33);
    EXPECT_EQ(ts::standardWidth(0, true), 0.0);
    EXPECT_EQ(ts::standardWidth(9, false), 0.0);
    EXPECT_TRUE(ts::tooth(5, 1, ts::Variant::Crown).empty());
    EXPECT_TRUE(ts::tooth(1, 9, ts::Variant::Crown).empty());
}

TEST(TeethShapes, QuadrantsOfOneJawAreMirrorImagesInX) {
    for (const auto& [right, left] : {std::pair{1, 2}, std::pair{4, 3}})
        for (int p = 1; p <= 8; ++p)
            for (const ts::Variant variant : {ts::Variant::Shell, ts::Variant::Crown}) {
                SCOPED_TRACE(10 * right + p);
                const auto a = ts::tooth(right, p, variant), b = ts::tooth(left, p, variant);
                ASSERT_EQ(a.size(), b.size());
                // Triangle i of the left tooth is triangle i of the right one mirrored in x, its
                // vertex order reversed so that it still faces outwards.
                for (size_t i = 0; i < a.size(); ++i) {
                    const ts::Triangle m{{{-a[i][0][0], a[i][0][1], a[i][0][2]},
                                          {-a[i][2][0], a[i][2][1], a[i][2][2]},
                                          {-a[i][1][0], a[i][1][1], a[i][1][2]}}};
                    ASSERT_EQ(m, b[i]) << i;
                }
            }
    // The mesial side (towards the midline) of a right tooth is -x: the mesio-lingual cusp of an
    // upper first molar is its highest.
    const auto mesh = readShape("16p");
    const std::vector<std::array<double, 3>> tips = cuspTips(occlusalHeights(mesh, true, 0.1), 1.0);
    ASSERT_FALSE(tips.empty());
    const auto highest = *std::max_element(tips.begin(), tips.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    EXPECT_LT(highest[0], 0.0);
    EXPECT_LT(highest[1], 0.0);
    const auto mirrored = cuspTips(occlusalHeights(readShape("26p"), true, 0.1), 1.0);
    const auto highestLeft = *std::max_element(mirrored.begin(), mirrored.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    EXPECT_GT(highestLeft[0], 0.0);
}

TEST(TeethShapes, CuspsPerToothClassAndStraightIncisalEdges) {
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p) {
            const std::string name = std::to_string(10 * q + p) + "p";
            SCOPED_TRACE(name);
            const bool maxillary = q <= 2;
            const HeightField field = occlusalHeights(readShape(name), maxillary, 0.1);
            if (p <= 2) {
                // The incisal edge: the highest point of each column over the middle 70 % of the
                // width lies within 0.1 mm of one level.
                const double half = 0.35 * expectedWidth(q, p);
                double low = 1e9, high = -1e9;
                for (int i = 0; i < field.nx; ++i) {
                    const double x = field.x0 + i * field.step;
                    if (std::fabs(x) > half) continue;
                    double column = -1e9;
                    for (int j = 0; j < field.ny; ++j)
                        if (!std::isnan(field.at(i, j))) column = std::max(column, field.at(i, j));
                    low = std::min(low, column);
                    high = std::max(high, column);
                }
                EXPECT_LT(high - low, 0.1);
                EXPECT_GT(high, 8.0);
                continue;
            }
            const int expected = p == 3 ? 1 : p <= 5 ? 2 : (p == 6 && !maxillary) ? 5 : 4;
            EXPECT_EQ(ts::cuspCount(p, maxillary), expected);
            const std::vector<std::array<double, 3>> tips = cuspTips(field, 1.0);
            ASSERT_EQ(int(tips.size()), expected);
            // Where the cusps stand: the canine's near the middle of the edge; premolars one
            // vestibular (+y) and one lingual; molars two lingual and the rest vestibular, one of
            // each side in the mesial and one in the distal half.
            int vestibular = 0, lingual = 0, mesialLingual = 0;
            const bool mesialIsNegative = q == 1 || q == 4;
            for (const auto& tip : tips) {
                (tip[1] > 0.0 ? vestibular : lingual)++;
                if (tip[1] < 0.0 && (tip[0] < 0.0) == mesialIsNegative) ++mesialLingual;
            }
            if (p == 3) {
                EXPECT_LT(std::fabs(tips[0][0]), 0.2 * expectedWidth(q, p));
            } else if (p <= 5) {
                EXPECT_EQ(vestibular, 1);
                EXPECT_EQ(lingual, 1);
            } else {
                EXPECT_EQ(lingual, 2);
                EXPECT_EQ(vestibular, expected - 2);
                EXPECT_EQ(mesialLingual, 1);
            }
            if (p == 4 && !maxillary) {
                // The lower first premolar: a tall vestibular cusp, a small lingual one.
                const auto& high = tips[0][1] > 0.0 ? tips[0] : tips[1];
                const auto& low = tips[0][1] > 0.0 ? tips[1] : tips[0];
                EXPECT_GT(high[2] - low[2], 0.8);
            }
        }
}

TEST(TeethShapes, ExtractorsHoldAWholeToothOfTheirGroupAndJaw) {
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p) {
            const bool maxillary = q <= 2;
            const std::string extractor = std::string(p <= 3 ? "ExtractorAnt" : "ExtractorPost") + (maxillary ? "Sup" : "Inf");
            SCOPED_TRACE(std::to_string(10 * q + p) + " " + extractor);
            double e[6], t[6];
            readShape(extractor)->GetBounds(e);
            readShape(std::to_string(10 * q + p) + "p")->GetBounds(t);
            // Placed, the extractor is scaled uniformly to the tooth's standard width with 0.15 mm
            // on each side.
            const double s = mx::teeth::extractorWidth(expectedWidth(q, p)) / (e[1] - e[0]);
            for (double& v : e) v *= s;
            EXPECT_NEAR(e[1] - e[0], t[1] - t[0] + 0.3, 0.01);
            EXPECT_LE(e[2], t[2]);
            EXPECT_GE(e[3], t[3]);
            if (maxillary) {
                EXPECT_LE(e[4], t[4]) << "the crown side, -z";
                EXPECT_GE(e[5], 8.0) << "the root, +z";
            } else {
                EXPECT_GE(e[5], t[5]) << "the crown side, +z";
                EXPECT_LE(e[4], -8.0) << "the root, -z";
            }
        }
}

TEST(TeethShapes, WedgesAreThinAndServeBothJaws) {
    for (const char* name : {"wedgeAnt", "wedge"}) {
        SCOPED_TRACE(name);
        double b[6];
        readShape(name)->GetBounds(b);
        EXPECT_NEAR(b[4], -b[5], 1e-6) << "symmetric about the cervical level";
        EXPECT_LT(b[1] - b[0], b[3] - b[2]) << "thin mesio-distally, long bucco-lingually";
        EXPECT_LE(b[1] - b[0], 3.5);
        EXPECT_GE(b[5], 2.5);
    }
}

TEST(TeethShapes, TheTopologyCheckFindsAFlippedOrMissingTriangle) {
    // The checks above would pass a broken mesh if the checker itself missed the fault.
    std::vector<ts::Triangle> crown = ts::tooth(1, 6, ts::Variant::Crown);
    auto toMesh = [](const std::vector<ts::Triangle>& triangles) {
        const std::string path = (std::filesystem::temp_directory_path() / "mx_teeth_shapes_test.stl").string();
        std::ofstream(path, std::ios::binary) << ts::binaryStl(triangles, "x");
        auto reader = vtkSmartPointer<vtkSTLReader>::New();
        reader->SetFileName(path.c_str());
        reader->MergingOn();
        reader->Update();
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->DeepCopy(reader->GetOutput());
        std::filesystem::remove(path);
        return mesh;
    };
    EXPECT_EQ(topology(toMesh(crown)).misorientedEdges, 0);
    std::vector<ts::Triangle> flipped = crown;
    std::swap(flipped[100][1], flipped[100][2]);
    EXPECT_EQ(topology(toMesh(flipped)).misorientedEdges, 3);
    std::vector<ts::Triangle> holed = crown;
    holed.erase(holed.begin() + 100);
    EXPECT_EQ(topology(toMesh(holed)).boundaryEdges, 3);
    std::vector<ts::Triangle> doubled = crown;
    doubled.push_back(crown[100]);
    const Topology d = topology(toMesh(doubled));
    EXPECT_EQ(d.duplicateFaces, 1);
    EXPECT_EQ(d.nonManifoldEdges, 3);
}
