#include "plugin/guide/logic/SleeveShapes.h"

#include <cmath>

#include <vtkCellArray.h>
#include <vtkDiskSource.h>
#include <vtkLinearExtrusionFilter.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "plugin/core/MXGeometry.h"
#include "plugin/models/logic/MXMeshUtilities.h"

namespace mx::guide {

namespace {

constexpr double kZ[3] = {0.0, 0.0, 1.0};

// The unit direction from start to end (zero when they coincide) and their distance.
double directionAndLength(const double start[3], const double end[3], double direction[3]) {
    const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double length = MXGeometry::lengthFrom3DPoint(start, end);
    for (int i = 0; i < 3; ++i) direction[i] = length > 0.0 ? d[i] / length : 0.0;
    return length;
}

// How a unit-shape point lands on the segment: scaled to (2 radius, 2 radius, length), lifted by
// length / 2 so that it stands on the origin, turned from +z onto the direction, moved to start.
struct Placement {
    double scale[3];
    double lift;
    double rotation[3][3];
    double start[3];

    Placement(double radius, const double from[3], const double to[3]) {
        double direction[3];
        const double length = directionAndLength(from, to, direction);
        scale[0] = scale[1] = 2.0 * radius;
        scale[2] = length;
        lift = length / 2.0;
        MXGeometry::rotationFromVector(kZ, direction, rotation);
        for (int i = 0; i < 3; ++i) start[i] = from[i];
    }

    void apply(const double in[3], double out[3]) const {
        const double p[3] = {in[0] * scale[0], in[1] * scale[1], in[2] * scale[2] + lift};
        for (int i = 0; i < 3; ++i)
            out[i] = rotation[i][0] * p[0] + rotation[i][1] * p[1] + rotation[i][2] * p[2] + start[i];
    }
};

void setUninitialized(double bounds[6]) {
    for (int i = 0; i < 3; ++i) {
        bounds[2 * i] = 1.0;
        bounds[2 * i + 1] = -1.0;
    }
}

}  // namespace

vtkSmartPointer<vtkPolyData> SleeveShapes::ring(double innerRadius, double outerRadius, const double start[3],
                                                const double end[3]) {
    double direction[3];
    const double length = directionAndLength(start, end, direction);

    auto disk = vtkSmartPointer<vtkDiskSource>::New();
    disk->SetInnerRadius(innerRadius);
    disk->SetOuterRadius(outerRadius);
    disk->SetRadialResolution(15);
    disk->SetCircumferentialResolution(30);

    // The annulus has no point normals, so the extrusion follows the vector: +z by the length.
    auto extrusion = vtkSmartPointer<vtkLinearExtrusionFilter>::New();
    extrusion->SetInputConnection(disk->GetOutputPort());
    extrusion->SetExtrusionTypeToNormalExtrusion();
    extrusion->SetVector(0.0, 0.0, 1.0);
    extrusion->SetScaleFactor(length);
    extrusion->CappingOn();

    double rotation[3][3];
    MXGeometry::rotationFromVector(kZ, direction, rotation);
    auto matrix = vtkSmartPointer<vtkMatrix4x4>::New();
    matrix->Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) matrix->SetElement(i, j, rotation[i][j]);
    // Turned onto the axis first, then moved to the start point.
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->PostMultiply();
    transform->SetMatrix(matrix);
    transform->Translate(start[0], start[1], start[2]);

    auto placed = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    placed->SetInputConnection(extrusion->GetOutputPort());
    placed->SetTransform(transform);
    placed->Update();
    vtkSmartPointer<vtkPolyData> out = placed->GetOutput();
    return out;
}

vtkSmartPointer<vtkPolyData> SleeveShapes::placeShape(vtkPolyData* unitShape, double radius, const double start[3],
                                                      const double end[3], bool subdivide) {
    if (!unitShape || !unitShape->GetPoints()) return nullptr;
    // The unit shape is shared between threads: it is only read here, never given to a pipeline.
    vtkPoints* unitPoints = unitShape->GetPoints();
    const Placement placement(radius, start, end);
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataType(unitPoints->GetDataType());
    const vtkIdType count = unitPoints->GetNumberOfPoints();
    points->SetNumberOfPoints(count);
    for (vtkIdType i = 0; i < count; ++i) {
        double p[3], q[3];
        unitPoints->GetPoint(i, p);
        placement.apply(p, q);
        points->SetPoint(i, q);
    }
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    polys->DeepCopy(unitShape->GetPolys());
    auto shape = vtkSmartPointer<vtkPolyData>::New();
    shape->SetPoints(points);
    shape->SetPolys(polys);
    if (!subdivide) return shape;

    auto subdivision = vtkSmartPointer<vtkLinearSubdivisionFilter>::New();
    subdivision->SetInputData(shape);
    subdivision->SetNumberOfSubdivisions(1);
    subdivision->Update();
    vtkSmartPointer<vtkPolyData> out = subdivision->GetOutput();
    return out;
}

void SleeveShapes::placedShapeBounds(vtkPoints* unitShapePoints, double radius, const double start[3],
                                     const double end[3], double bounds[6]) {
    setUninitialized(bounds);
    if (!unitShapePoints || unitShapePoints->GetNumberOfPoints() == 0) return;
    const Placement placement(radius, start, end);
    // placeShape stores its points in the unit shape's precision; round the same way so that both
    // give the very same bounds.
    const bool single = unitShapePoints->GetDataType() == VTK_FLOAT;
    const vtkIdType count = unitShapePoints->GetNumberOfPoints();
    for (vtkIdType i = 0; i < count; ++i) {
        double p[3], q[3];
        unitShapePoints->GetPoint(i, p);
        placement.apply(p, q);
        for (int k = 0; k < 3; ++k) {
            const double v = single ? double(float(q[k])) : q[k];
            if (i == 0 || v < bounds[2 * k]) bounds[2 * k] = v;
            if (i == 0 || v > bounds[2 * k + 1]) bounds[2 * k + 1] = v;
        }
    }
}

vtkSmartPointer<vtkPolyData> SleeveShapes::topTube(const MXDrillSleeve& sleeve, float guideThickness, bool preview) {
    double from[3], to[3], radius = 0.0;
    if (!topTubeAxis(sleeve, guideThickness, preview, from, to, radius)) return nullptr;
    return MXMeshUtilities::tubeLight(radius, 40.0, from, to);
}

bool SleeveShapes::topTubeAxis(const MXDrillSleeve& sleeve, float guideThickness, bool preview, double from[3],
                               double to[3], double& radius) {
    const bool anchor = sleeve.isAnchorPinSleeve() || sleeve.isBoneScrewSleeve();
    if (preview && anchor) return false;
    double start[3], end[3], tangent[3];
    sleeve.axisSegment(start, end);
    sleeve.getTangent(tangent);
    // Over the sleeve's top (the start for a pin or a screw, whose axis points away from the
    // implant), away from the implant; in the preview it begins a guide thickness inside: the
    // preview arch reaches the thickness from the surface on both sides of it, and the hole opens
    // through all of it.
    const double* base = anchor ? start : end;
    const double nearDistance = preview && !anchor ? double(guideThickness) : 0.0;
    const double farDistance = anchor ? 10.0 : -15.0;
    radius = sleeve.outerRadius() + (preview ? 0.44 * double(guideThickness) - 1.0 : 0.0);
    MXDrillSleeve::pointsAlong(from, to, nearDistance, farDistance, base, tangent);
    return true;
}

}  // namespace mx::guide
