#include "tools/shapes/Shapes.h"

#include <charconv>
#include <cmath>

#include "tools/common/FolderFiles.h"
#include "tools/common/TriangleNormal.h"

namespace mx::shapes {

namespace {

constexpr double kPi = 3.141592653589793;

// The shortest decimal text that reads back as the same double; "C" locale by construction.
void appendNumber(std::string& out, double value) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendTriple(std::string& out, const char* prefix, const Vertex& v) {
    out += prefix;
    for (int i = 0; i < 3; ++i) {
        out += ' ';
        appendNumber(out, v[i]);
    }
    out += '\n';
}

using tools::unitNormal;

}  // namespace

std::vector<Triangle> sleeveTube(int sides) {
    if (sides < 3) sides = 3;
    const double radius = 0.5, low = -0.5, high = 0.5;
    // The rim points of both caps, computed once so that neighbouring triangles share exact values.
    std::vector<Vertex> bottom(sides), top(sides);
    for (int i = 0; i < sides; ++i) {
        const double angle = 2.0 * kPi * i / sides;
        const double x = radius * std::cos(angle), y = radius * std::sin(angle);
        bottom[i] = {x, y, low};
        top[i] = {x, y, high};
    }
    const Vertex bottomCentre{0.0, 0.0, low}, topCentre{0.0, 0.0, high};
    std::vector<Triangle> triangles;
    triangles.reserve(4 * sides);
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        // The rim runs counter-clockwise seen from +z: the side quads face outwards in this order,
        // the top cap faces +z, the bottom cap (reversed) -z.
        triangles.push_back({bottom[i], bottom[j], top[j]});
        triangles.push_back({bottom[i], top[j], top[i]});
        triangles.push_back({topCentre, top[i], top[j]});
        triangles.push_back({bottomCentre, bottom[j], bottom[i]});
    }
    return triangles;
}

std::string asciiStl(const std::vector<Triangle>& triangles, const std::string& name) {
    std::string out = "solid " + name + "\n";
    for (const Triangle& t : triangles) {
        appendTriple(out, "  facet normal", unitNormal(t));
        out += "    outer loop\n";
        for (const Vertex& v : t) appendTriple(out, "      vertex", v);
        out += "    endloop\n  endfacet\n";
    }
    out += "endsolid " + name + "\n";
    return out;
}

bool writeShapes(const std::string& folder, std::string* error) {
    if (!tools::makeFolder(folder, error)) return false;
    return tools::writeFolderFile(folder, std::string(kSleeveTubeName) + ".stl", asciiStl(sleeveTube(kSleeveTubeSides), kSleeveTubeName),
                                  error);
}

}  // namespace mx::shapes
