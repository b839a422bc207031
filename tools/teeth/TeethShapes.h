#pragma once
// The 3D tooth shapes of the plug-in bundle's folder teeth/, written as binary STL files.
//
// Names: for every FDI tooth number nn (quadrant 1 to 4, position 1 to 8)
//   nn     the wax-up shell: the crown's outer surface, open at its cervical margin
//   nnp    the crown: closed, with a short root stub on the cervical side
//   nnb    the pontic: closed, with a rounded ridge-lap base on the cervical side
//   nna    the denture tooth: closed, with a flat base on the cervical side
// and "ExtractorAntSup", "ExtractorAntInf", "ExtractorPostSup", "ExtractorPostInf" (closed solids
// that hold a whole tooth with its root, anterior or posterior, upper or lower), "wedgeAnt" and
// "wedge" (closed interdental wedges, anterior and posterior, the same for both jaws).
//
// Frame (millimetres): x mesio-distal, y bucco-lingual with the vestibular side towards +y, z along
// the long axis with the origin at the cervical margin on the axis. The root side lies towards +z
// for the upper jaw (quadrants 1 and 2) and towards -z for the lower jaw (quadrants 3 and 4), so
// crowns point to the occlusal plane: -z upper, +z lower. The mesial side of quadrants 1 and 4 is
// -x; quadrants 2 and 3 are their mirror images in x. The x extent of every tooth equals the
// standard mesio-distal width of its position and jaw (position 8 takes the width of position 7).
//
// Every shape is a grid of rings swept along z, closed at its ends by single points: each triangle
// is counter-clockwise seen from outside, every edge of a closed shape is shared by exactly two
// triangles, once in each direction. The output is the same byte for byte on every run.
#include <array>
#include <string>
#include <vector>

#include "plugin/teeth/logic/ToothShapeKinds.h"

namespace mx::teethshapes {

using Vertex = std::array<double, 3>;
using Triangle = std::array<Vertex, 3>;

// The kinds of shape made for every tooth (the others, extractors and wedges, are made per group).
enum class Variant {
    Shell = int(teeth::ShapeKind::Shell),
    Crown = int(teeth::ShapeKind::Crown),
    Pontic = int(teeth::ShapeKind::Pontic),
    Denture = int(teeth::ShapeKind::Denture)
};

enum class ToothClass { Incisor, Canine, Premolar, Molar };

// The standard mesio-distal width (mm) of a tooth position (1 to 8) in a jaw; position 8 takes the
// width of position 7; 0 for any other position.
double standardWidth(int position, bool maxillary);

// The class of a position (1, 2 incisors; 3 canine; 4, 5 premolars; 6 to 8 molars).
ToothClass toothClass(int position);

// The number of cusps of a tooth (0 for incisors, which have a straight incisal edge).
int cuspCount(int position, bool maxillary);

// The tooth of FDI number quadrant x 10 + position in the variant; empty for a number outside
// quadrants 1 to 4 and positions 1 to 8.
std::vector<Triangle> tooth(int quadrant, int position, Variant variant);

// The extractor of the anterior (positions 1 to 3) or posterior teeth of a jaw.
std::vector<Triangle> extractor(bool anterior, bool maxillary);

// The interdental wedge, anterior or posterior.
std::vector<Triangle> wedge(bool anterior);

// The resource name of a tooth ("16", "16p", "16b", "16a").
std::string toothName(int quadrant, int position, Variant variant);

struct NamedShape {
    std::string name;
    std::vector<Triangle> triangles;
};

// Every shape of the folder, in a fixed order (the teeth by quadrant, position and variant, then
// the extractors and wedges).
std::vector<NamedShape> allShapes();

// The triangles as a binary STL file: an 80-byte header that does not begin with "solid", the
// little-endian triangle count, then per triangle its unit normal, three vertices (32-bit floats)
// and a zero attribute.
std::string binaryStl(const std::vector<Triangle>& triangles, const std::string& name);

// Writes every shape into `folder` (created when missing) as <name>.stl; false with `error` set
// when it cannot.
bool writeShapes(const std::string& folder, std::string* error);

}  // namespace mx::teethshapes
