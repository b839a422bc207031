// The generated shapes of the bundle: the sleeve tube is a closed, outward-facing cylinder of unit
// diameter and unit height centred on the origin, and its STL text is the same on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "tools/common/TriangleNormal.h"
#include "tools/shapes/Shapes.h"

using namespace mx::shapes;

namespace shapes_test {

bool same(const Vertex& a, const Vertex& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

double signedVolume(const std::vector<Triangle>& triangles) {
    double volume = 0.0;
    for (const Triangle& t : triangles) {
        const Vertex &a = t[0], &b = t[1], &c = t[2];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
    }
    return volume;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace shapes_test

using namespace shapes_test;

TEST(Shapes, SleeveTubeIsAClosedOutwardUnitCylinder) {
    const double pi = 3.141592653589793;
    for (const int sides : {3, 8, kSleeveTubeSides}) {
        SCOPED_TRACE(sides);
        const std::vector<Triangle> tube = sleeveTube(sides);
        ASSERT_EQ(tube.size(), size_t(4 * sides));
        // Closed and consistently oriented: every directed edge once, its reverse once.
        std::map<std::pair<Vertex, Vertex>, int> edges;
        for (const Triangle& t : tube)
            for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            const auto reverse = edges.find({edge.second, edge.first});
            ASSERT_NE(reverse, edges.end());
            EXPECT_EQ(reverse->second, 1);
        }
        // Outward: the positive volume of the inscribed prism.
        EXPECT_NEAR(signedVolume(tube), 0.5 * sides * 0.25 * std::sin(2 * pi / sides), 1e-12);
        double radius = 0.0, low = 1.0, high = -1.0;
        for (const Triangle& t : tube)
            for (const Vertex& v : t) {
                radius = std::max(radius, std::hypot(v[0], v[1]));
                low = std::min(low, v[2]);
                high = std::max(high, v[2]);
                EXPECT_TRUE(v[2] == -0.5 || v[2] == 0.5);
            }
        EXPECT_NEAR(radius, 0.5, 1e-15);
        EXPECT_EQ(low, -0.5);
        EXPECT_EQ(high, 0.5);
    }
    EXPECT_EQ(sleeveTube(2).size(), 12u) << "at least three sides";
}

TEST(Shapes, StlTextAndFile) {
    const std::vector<Triangle> tube = sleeveTube(kSleeveTubeSides);
    const std::string text = asciiStl(tube, kSleeveTubeName);
    EXPECT_EQ(text, asciiStl(sleeveTube(kSleeveTubeSides), kSleeveTubeName)) << "the same bytes every run";
    EXPECT_EQ(text.rfind("solid c-ext-3\n", 0), 0u);
    EXPECT_NE(text.find("endsolid c-ext-3\n"), std::string::npos);
    EXPECT_EQ(text.find(','), std::string::npos) << "no locale decimal comma";
    // The first facet: its normal faces outwards, its vertices read back exactly.
    std::istringstream in(text);
    std::string word, name;
    in >> word >> name >> word >> word;
    ASSERT_EQ(word, "normal");
    Vertex normal;
    in >> normal[0] >> normal[1] >> normal[2];
    const Vertex centre{(tube[0][0][0] + tube[0][1][0] + tube[0][2][0]) / 3, (tube[0][0][1] + tube[0][1][1] + tube[0][2][1]) / 3, 0};
    EXPECT_GT(normal[0] * centre[0] + normal[1] * centre[1], 0.0);
    EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0, 1e-12);
    in >> word >> word;  // outer loop
    for (const Vertex& expected : tube[0]) {
        Vertex v;
        in >> word >> v[0] >> v[1] >> v[2];
        EXPECT_EQ(word, "vertex");
        EXPECT_TRUE(same(v, expected));
    }

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("mx_shapes_test_" + std::to_string(::getpid())) / "shapes";
    std::filesystem::remove_all(folder.parent_path());
    std::string error;
    ASSERT_TRUE(writeShapes(folder.string(), &error)) << error;
    EXPECT_EQ(readFile(folder / "c-ext-3.stl"), text);
    // A file where the folder should be: refused with a reason.
    const std::filesystem::path blocked = folder.parent_path() / "blocked";
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(writeShapes(blocked.string(), &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(folder.parent_path());
}

// The facet normal of the shape writers: unit length, by the right-hand rule from the corners'
// order, in every axis direction and off the axes; zero for a degenerate triangle.
TEST(TriangleNormal, UnitNormalByTheCornersOrder) {
    const struct {
        Triangle triangle;
        Vertex normal;
    } cases[] = {
        {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 1}},
        {{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, {0, 0, -1}},
        {{{{0, 0, 0}, {0, 2, 0}, {0, 0, 3}}}, {1, 0, 0}},
        {{{{0, 0, 0}, {0, 0, 5}, {4, 0, 0}}}, {0, 1, 0}},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}},
        {{{{2, 1, 3}, {4, 1, 3}, {2, 1, 7}}}, {0, -1, 0}},
        {{{{0, 0, 0}, {0, 1, 1}, {0, 0, 1}}}, {1, 0, 0}},
        {{{{0, 0, 0}, {1, 2, 3}, {-2, 1, 0}}}, {-3 / std::sqrt(70.0), -6 / std::sqrt(70.0), 5 / std::sqrt(70.0)}},
        {{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vertex n = mx::tools::unitNormal(c.triangle);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], c.normal[k], 1e-12) << k;
    }
}
