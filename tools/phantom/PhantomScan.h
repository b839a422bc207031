#pragma once
// What an intra-oral scanner gives of the jaw phantom: the visible surface of the crowns and the
// gingiva seen from the occlusal side (nothing below the visible surface, open at the border), with
// seeded Gaussian noise along the viewing direction, in the scanner's own coordinates: a known
// rigid transform (scanTransform) takes CT patient space to scanner space.
//
// Files: binary and ASCII STL, and the transform as JSON ("ctToScan": the 4 x 4 matrix, rows).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/phantom/Phantom.h"

namespace mx::phantom {

struct ScanMesh {
    std::vector<Point3> points;
    std::vector<std::array<std::int32_t, 3>> triangles;
};

struct ScanParameters {
    double step = 0.3;            // grid step along and across the arch (mm)
    int refine = 1;               // each grid cell split refine x refine times (dense scans)
    double noiseSigma = 0.03;     // mm, along the viewing direction
    std::uint64_t seed = 7;
};

// CT patient space to scanner space: turns of 8 degrees about z and -3 degrees about x, then a
// shift of (4, -3, 2) mm. Row-major, acting on column vectors (x, y, z, 1).
std::array<std::array<double, 4>, 4> scanTransform();

// The scan in CT patient space (no transform applied).
ScanMesh intraOralScan(const Geometry& geometry, const ScanParameters& parameters);
// The mesh moved by a row-major 4 x 4 rigid transform.
void transformScan(ScanMesh& mesh, const std::array<std::array<double, 4>, 4>& m);

bool writeBinarySTL(const ScanMesh& mesh, const std::string& path, const std::string& header);
bool writeAsciiSTL(const ScanMesh& mesh, const std::string& path);
bool writeScanTransformJson(const std::array<std::array<double, 4>, 4>& m, const std::string& path);

}  // namespace mx::phantom
