#include "plugin/guide/logic/NodeSolids.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkLinearExtrusionFilter.h>
#include <vtkPoints.h>
#include <vtkPolyLine.h>

#include "host/imaging/N3BezierPath.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/guide/logic/ClipBoxes.h"

namespace mx::guide {

namespace {

// The polygon reaches this far past the end nodes, along the curve (mm per unit of tangent).
constexpr double kPalatalEndExtension = 2.0;
// The extrusion apex lies this far above (maxilla) or below (mandible) the polygon's centre ...
constexpr double kPalatalApexDistance = 100.0;
// ... shifted this far along +y, towards the palate.
constexpr double kPalatalApexShift = 15.0;
// The depth is a fraction of the apex distance.
constexpr double kPalatalScaleDivisor = 100.0;

}  // namespace

vtkSmartPointer<vtkPolyData> NodeSolids::clipBoxes(const MXDrillGuide* guide, bool maxillary, double distalOffset) {
    if (!guide) return nullptr;
    return ClipBoxes::guideChain(guide, maxillary, 0, guide->nodeCount() - 1, distalOffset);
}

vtkSmartPointer<vtkPolyData> NodeSolids::palatal(const MXDrillGuide* guide, bool maxillary) {
    if (!guide) return nullptr;
    const CPRCurvedPath& curve = guide->guideCurvedPath();
    const int n = curve.nodeCount();
    if (n < 3) return nullptr;

    const N3BezierPath& path = curve.bezierPath();
    auto points = vtkSmartPointer<vtkPoints>::New();
    double centre[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        const double r = float(curve.relativePositionForNodeAtIndex(i));
        N3Vector p = path.vectorAtRelativePosition(r);
        const N3Vector t = path.tangentAtRelativePosition(r);
        if (i == 0) p = N3VectorAdd(p, N3VectorScalarMultiply(t, -kPalatalEndExtension));
        if (i == n - 1) p = N3VectorAdd(p, N3VectorScalarMultiply(t, kPalatalEndExtension));
        points->InsertNextPoint(p.x, p.y, p.z);
        // The centre is the plain mean of the polygon's points as stored.
        double stored[3];
        points->GetPoint(i, stored);
        for (int a = 0; a < 3; ++a) centre[a] += stored[a];
    }
    for (double& c : centre) c /= n;

    auto outline = vtkSmartPointer<vtkPolyLine>::New();
    outline->GetPointIds()->SetNumberOfIds(n + 1);
    for (int i = 0; i < n; ++i) outline->GetPointIds()->SetId(i, i);
    outline->GetPointIds()->SetId(n, 0);
    auto polygons = vtkSmartPointer<vtkCellArray>::New();
    polygons->InsertNextCell(outline);
    auto polygon = vtkSmartPointer<vtkPolyData>::New();
    polygon->SetPoints(points);
    polygon->SetPolys(polygons);

    const double j = maxillary ? 1.0 : -1.0;
    auto extrusion = vtkSmartPointer<vtkLinearExtrusionFilter>::New();
    extrusion->SetInputData(polygon);
    extrusion->SetExtrusionTypeToPointExtrusion();
    extrusion->SetExtrusionPoint(centre[0], centre[1] + kPalatalApexShift, centre[2] + kPalatalApexDistance * j);
    extrusion->SetScaleFactor(-j * double(guide->palatalDepth) / kPalatalScaleDivisor);
    extrusion->Update();
    vtkSmartPointer<vtkPolyData> result = extrusion->GetOutput();
    return result;
}

}  // namespace mx::guide
