#pragma once
// teeth::ArchLayout: where each tooth of an arch stands on the 15-node tooth-arch curve, as numbers
// only (no actors): tooth and shape numbers, widths, curve positions and the pose each tooth actor
// takes. The 3D view turns the poses into actors (TeethArch.cpp).
//
// The arch is symmetric about the curve's middle (the path point nearest node 7, moved by
// midOffset / 50 of the relative length). The first side holds n / 2 teeth (quadrant 1 on the
// maxilla, 4 on the mandible) laid from the middle towards the curve's start, the second side the
// rest (quadrant 2, resp. 3) towards its end. Each tooth is sized from its shape's x extent and
// turned, tilted and raised by per-position tables of its jaw and the arch settings of the record.
//
// A pose is applied to a vtkProp3D in this order: SetOrigin, RotateZ, RotateX, RotateY (each about
// the prop's own current axes through its origin), SetPosition, SetScale.
//
// Main thread only (the curve is the record's).
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "host/imaging/N3Geometry.h"

class CPRCurvedPath;

namespace mx {

class MX3DTeeth;

namespace teeth {

// The pose of one arch tooth.
struct ArchToothPose {
    QString toothNumber;  // FDI "11".."17", "21".."27", "31".."37", "41".."47": the record's key
    QString shapeNumber;  // the shape shown: "15" and "25" take the shapes of "14" and "24"
    bool secondSide = false;
    int positionIndex = 0;  // tooth position - 1
    double width = 0.0;     // the width the tooth takes on the curve (mm)
    double curvePosition = 0.0;
    N3Vector curvePoint{};
    std::array<double, 3> origin{};
    float rotateZ = 0.0f;
    double rotateX = 0.0;
    double rotateY = 0.0;
    std::array<double, 3> position{};
    std::array<double, 3> scale{};
};

// Why a layout ended before its last tooth.
enum class ArchLayoutStop {
    None,           // every tooth laid out
    NodeCount,      // no curve, or not 15 nodes (logged)
    NumberOfTeeth,  // n outside 2..14
    MissingShape,   // a tooth's shape could not be read (the teeth before it stand)
};

struct ArchLayoutResult {
    std::vector<ArchToothPose> teeth;
    ArchLayoutStop stop = ArchLayoutStop::None;
    // The sum of the widths of every tooth laid out.
    double widthSum = 0.0;

    // The widths of the first `count` teeth in arch order: from the first side's outermost tooth
    // to the second side's outermost (the record's `widths`).
    QVariantList widths(std::size_t count) const;
};

// The bounds (x min, x max, y min, y max, z min, z max) of the mesh of a shape number; none when
// the shape has no mesh.
using ShapeBounds = std::function<std::optional<std::array<double, 6>>(const QString& shapeNumber)>;

// Per-position tables of a jaw, indexed by tooth position - 1 (0 central incisor .. 6 second molar).
struct ArchJawTables {
    std::array<double, 7> originLift;    // O, times the y scale
    std::array<double, 7> heightFactor;  // H, times the tooth's height
    std::array<double, 7> xRotation;     // X, degrees
    std::array<double, 7> yRotation;     // Y, degrees
    std::array<double, 7> originShift;   // M, times the x scale
    double widthFactor;                  // k
    static const ArchJawTables& forJaw(bool maxillary);
};

// The reference angles of a 15-node curve (degrees).
struct ArchAngles {
    double front = 0.0;      // F: the canines' line against the vertical
    double startSide = 0.0;  // S1: node 0 to node 4 against the vertical
    double endSide = 0.0;    // S2: last node to node 10 against the vertical
    double middle = 0.0;     // A: the middle of the ends to node 7 against x
    static ArchAngles ofCurve(const CPRCurvedPath& curve);
};

// The layout of `numberOfTeeth` teeth of a jaw along `teeth.curvedPath` with the arch settings of
// `teeth`, each tooth scaled by `toothScale` (plus its custom x scale difference from
// toothExtraPropsDictionary). Logs "**** Teeth path number of nodes <count>" for a curve without
// exactly 15 nodes; a shape without bounds ends the layout (`bounds` logs why it has none).
ArchLayoutResult layOutArch(const MX3DTeeth& teeth, int numberOfTeeth, bool maxillary, const std::array<double, 3>& toothScale,
                            const ShapeBounds& bounds);

}  // namespace teeth
}  // namespace mx
