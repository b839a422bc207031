#pragma once
// The generated shapes of the plug-in bundle's folder shapes/, written as ASCII STL files:
//   c-ext-3.stl   the sleeve tube: a closed cylinder of unit diameter and unit height along z,
//                 centred on the origin (radius 0.5, z from -0.5 to 0.5), kSleeveTubeSides sides,
//                 flat caps fanned from their centres. The guide scales it onto each sleeve axis.
// Every triangle is listed counter-clockwise seen from outside (its normal points outwards) and
// every edge is shared by exactly two triangles, once in each direction. The files are written the
// same byte for byte on every run (numbers in the shortest form that reads back exactly, whatever
// the locale).
#include <array>
#include <string>
#include <vector>

namespace mx::shapes {

inline constexpr int kSleeveTubeSides = 64;
inline constexpr char kSleeveTubeName[] = "c-ext-3";

using Vertex = std::array<double, 3>;
using Triangle = std::array<Vertex, 3>;

// The capped cylinder of radius 0.5 from z = -0.5 to z = 0.5 with `sides` sides (at least 3):
// 4 x sides triangles, outward facing.
std::vector<Triangle> sleeveTube(int sides);

// The triangles as an ASCII STL solid named `name`, each facet with its unit normal.
std::string asciiStl(const std::vector<Triangle>& triangles, const std::string& name);

// Writes every shape of the bundle's shapes/ folder into `folder` (created when missing); false
// with `error` set when it cannot.
bool writeShapes(const std::string& folder, std::string* error);

}  // namespace mx::shapes
