/*
 * Reshapes triangle surfaces with VTK filters and turns a surface into a voxel shell. The three
 * decimation functions differ only in their point density and cap and share one helper, which
 * measures the area and derives a point budget from it. The border functions build on each other:
 * the open edges are extracted, their height decides the direction, they are extruded into a
 * skirt, and the skirt is appended to the mesh. Failure shows in the result, as a null pointer, an
 * error flag or the unchanged input, so callers have to know which one applies.
 */
#include "plugin/models/logic/MXMeshUtilities.h"

#include <vtkAbstractTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkFeatureEdges.h>
#include <vtkIdList.h>
#include <vtkIdTypeArray.h>
#include <vtkLinearExtrusionFilter.h>
#include <vtkMassProperties.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkPolyLine.h>
#include <vtkTriangleFilter.h>
#include <vtkTubeFilter.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/QtLog.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeData.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx {

namespace {

// vtkMassProperties measures triangles, so the mesh should consist of them for the budget to match
// its area. The caps passed in this file are at most 400000, so the budget fits the int cast.
vtkSmartPointer<vtkPolyData> decimateToAreaBudget(vtkPolyData* polyData, double k, double cap,
                                                  const std::function<bool()>& cancelled = {}) {
    auto mass = vtkSmartPointer<vtkMassProperties>::New();
    mass->SetInputData(polyData);
    mass->Update();
    const long long budget = MXMeshUtilities::budgetForArea(mass->GetSurfaceArea(), k, cap);
    return MXVolumeToolkit::polyDataDecimatePolyDataToMaxNumberOfPoints(polyData, int(budget), true, cancelled);
}

}  // namespace

// At 25 points per square millimetre and a cap of 150000, an area of 4000 gives 100000 points and
// one of 8000 gives 200000, cut to 150000. The cast drops any fraction.
long long MXMeshUtilities::budgetForArea(double area, double pointsPerSquareMm, double cap) {
    double budget = pointsPerSquareMm * area;
    if (budget >= cap) budget = cap;
    platform::log(QStringLiteral("Polydata maxPoints:%1 for area:%2").arg(budget, 0, 'f', 6).arg(area, 0, 'f', 6));
    return static_cast<long long>(budget);
}

// The cap takes over from 2000 square millimetres on. No cancel function is passed, so the caller
// cannot stop this one.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataDecimateDrillGuide(vtkPolyData* polyData) {
    return decimateToAreaBudget(polyData, 200.0, 400000.0);
}

// The cap takes over from 6000 square millimetres on; cancelled is handed through to the
// decimation.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataDecimateModel(vtkPolyData* polyData,
                                                                    const std::function<bool()>& cancelled) {
    return decimateToAreaBudget(polyData, 25.0, 150000.0, cancelled);
}

// The cap takes over from about 6667 square millimetres on.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataDecimateISO(vtkPolyData* polyData,
                                                                  const std::function<bool()>& cancelled) {
    return decimateToAreaBudget(polyData, 15.0, 100000.0, cancelled);
}

// Runs one connectivity filter twice: first over all regions to learn their sizes, then for the
// largest alone. Size means the number of cells, not the area, so a small, finely meshed part can
// win over a large, coarse one.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polydataLargestRegionFromPolydata(vtkPolyData* polyData) {
    platform::log(QStringLiteral("Start _polydataLargestRegionFromPolydata"));
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(polyData);
    auto connectivity = vtkSmartPointer<vtkPolyDataConnectivityFilter>::New();
    connectivity->SetInputData(copy);
    connectivity->SetExtractionModeToAllRegions();
    connectivity->ColorRegionsOn();
    connectivity->Update();
    vtkIdTypeArray* sizes = connectivity->GetRegionSizes();
    vtkIdType best = -1;
    vtkIdType bestSize = 0;
    for (vtkIdType region = 0; sizes && region < sizes->GetNumberOfTuples(); ++region) {
        // The strict comparison keeps the first of several equally large regions.
        if (sizes->GetValue(region) > bestSize) {
            bestSize = sizes->GetValue(region);
            best = region;
        }
    }
    // Reached when the mesh has no cells to connect. The caller then gets the deep copy, not its
    // own object.
    if (bestSize == 0) {
        platform::logError(QStringLiteral("maxRegionSize == 0 : return pd "));
        return copy;
    }
    // The input is unchanged since the first run, so the region numbers found there still apply.
    connectivity->SetExtractionModeToSpecifiedRegions();
    connectivity->InitializeSpecifiedRegionList();
    connectivity->AddSpecifiedRegion(int(best));
    connectivity->Update();
    // The smart pointer takes its own reference, so the mesh outlives the filter, which is
    // released on return.
    vtkSmartPointer<vtkPolyData> out = connectivity->GetOutput();
    return out;
}

vtkSmartPointer<vtkPolyData> MXMeshUtilities::transformed(vtkPolyData* polyData, vtkAbstractTransform* transform) {
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(polyData);
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// A boundary edge belongs to exactly one polygon. The filter recognises a shared edge by its point
// ids, so coinciding but unmerged points make inner edges count as border.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::boundaryEdges(vtkPolyData* polyData) {
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->SetInputData(polyData);
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->ManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput();
}

// Compares the middle heights in z: a border from 8 to 10 (middle 9) on a mesh from 0 to 10
// (middle 5) is up. Equal middles count as down. Without a border the result is true as well, so
// only the error flag tells the two cases apart.
bool MXMeshUtilities::isBoundaryUp(vtkPolyData* polyData, bool* error) {
    if (error) *error = false;
    vtkSmartPointer<vtkPolyData> border = boundaryEdges(polyData);
    if (!border || border->GetNumberOfPoints() == 0) {
        platform::logError(QStringLiteral("No boundaries : unable to flip model"));
        if (error) *error = true;
        return true;
    }
    double borderBounds[6], meshBounds[6];
    border->GetBounds(borderBounds);
    polyData->GetBounds(meshBounds);
    return (borderBounds[4] + borderBounds[5]) / 2.0 > (meshBounds[4] + meshBounds[5]) / 2.0;
}

// With autoOrientation the border's position alone sets the direction, and isMaxillary and
// undercutsRunning are ignored. Otherwise the direction is up only for isMaxillary without
// undercutsRunning, and down in the other cases. A mesh without open edges gives null.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataExtrudeBoundariesFromPolyData(vtkPolyData* polyData, bool autoOrientation,
                                                                                    bool isMaxillary, bool undercutsRunning) {
    vtkSmartPointer<vtkPolyData> border = boundaryEdges(polyData);
    if (!border || border->GetNumberOfPoints() == 0) return nullptr;
    double bounds[6];
    border->GetBounds(bounds);
    // The border's own height plus 2, so that a straight move along z clears it: for a border from
    // 3 to 7 the length is 6, which puts the moved border at 9 to 13 going up, or at -3 to 1 going
    // down.
    const double height = (bounds[5] - bounds[4]) + 2.0;
    double direction = -1.0;
    if (autoOrientation) {
        bool error = false;
        const bool up = isBoundaryUp(polyData, &error);
        if (error) {
            platform::logError(QStringLiteral("No boundaries : unable to find boundaries"));
            return nullptr;
        }
        direction = up ? 1.0 : -1.0;
    } else if (isMaxillary && !undercutsRunning) {
        direction = 1.0;
    }
    auto extrusion = vtkSmartPointer<vtkLinearExtrusionFilter>::New();
    extrusion->SetInputData(border);
    extrusion->SetExtrusionTypeToNormalExtrusion();
    extrusion->SetVector(0.0, 0.0, direction);
    extrusion->SetScaleFactor(height);
    extrusion->Update();
    vtkSmartPointer<vtkPolyData> out = extrusion->GetOutput();
    return out;
}

// If there is no skirt or joining fails, the result is the very object passed in, not a copy;
// changing the result may therefore change the caller's mesh.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataWithExtrudedBoundariesFromPolyData(vtkPolyData* polyData,
                                                                                         bool autoOrientation, bool isMaxillary,
                                                                                         bool undercutsRunning) {
    vtkSmartPointer<vtkPolyData> skirt =
        polyDataExtrudeBoundariesFromPolyData(polyData, autoOrientation, isMaxillary, undercutsRunning);
    if (!skirt) {
        platform::logError(QStringLiteral("extrudedBoundaries is NULL!"));
        return polyData;
    }
    if (skirt->GetNumberOfPoints() == 0) {
        platform::logError(QStringLiteral("extrudedBoundaries has no points!"));
        return polyData;
    }
    vtkSmartPointer<vtkPolyData> joined = polyDataAppendPolyData(polyData, skirt);
    return joined ? joined : vtkSmartPointer<vtkPolyData>(polyData);
}

// Starts from a deep copy of b and adds the polygons of a, so neither input is changed. Only the
// first three corners of a polygon are read, so a has to be triangulated; its strips, lines and
// vertices are not taken over.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::polyDataAppendPolyData(vtkPolyData* a, vtkPolyData* b) {
    auto result = vtkSmartPointer<vtkPolyData>::New();
    result->DeepCopy(b);
    // The appended triangles have no attributes: B's (the skirt's edge types, say) would no longer
    // match the points and cells, so the result carries none.
    result->GetPointData()->Initialize();
    result->GetCellData()->Initialize();
    vtkPoints* points = result->GetPoints();
    if (!points) {
        auto fresh = vtkSmartPointer<vtkPoints>::New();
        result->SetPoints(fresh);
        points = fresh;
    }
    vtkCellArray* polys = result->GetPolys();
    if (!polys) {
        auto fresh = vtkSmartPointer<vtkCellArray>::New();
        result->SetPolys(fresh);
        polys = fresh;
    }
    vtkCellArray* sourcePolys = a ? a->GetPolys() : nullptr;
    if (sourcePolys) {
        auto cell = vtkSmartPointer<vtkIdList>::New();
        sourcePolys->InitTraversal();
        while (sourcePolys->GetNextCell(cell)) {
            // Polygons of fewer than three corners have no triangle to give.
            if (cell->GetNumberOfIds() < 3) continue;
            vtkIdType triangle[3];
            // Every triangle gets three points of its own, so shared corners are repeated here;
            // the cleaning step below merges the points that coincide.
            for (int corner = 0; corner < 3; ++corner) triangle[corner] = points->InsertNextPoint(a->GetPoint(cell->GetId(corner)));
            polys->InsertNextCell(3, triangle);
        }
    }
    result->Modified();
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(result);
    clean->Update();
    vtkPolyData* out = clean->GetOutput();
    if (!out) {
        platform::logError(QStringLiteral("rPd is NULL!"));
        return nullptr;
    }
    if (out->GetNumberOfPoints() == 0) {
        platform::logError(QStringLiteral("rPd non points!"));
        return nullptr;
    }
    vtkSmartPointer<vtkPolyData> kept = out;
    return kept;
}

// Builds a capped tube around a line of three points: both ends and the point halfway between
// them. The side count comes as a double and loses its fraction, so 12.7 gives 12 sides.
vtkSmartPointer<vtkPolyData> MXMeshUtilities::tubeLight(double radius, double sides, const double p1[3], const double p2[3]) {
    double middle[3];
    for (int i = 0; i < 3; ++i) middle[i] = p2[i] + 0.5 * (p1[i] - p2[i]);
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(p1);
    points->InsertNextPoint(middle);
    points->InsertNextPoint(p2);
    auto line = vtkSmartPointer<vtkPolyLine>::New();
    line->GetPointIds()->SetNumberOfIds(3);
    for (int i = 0; i < 3; ++i) line->GetPointIds()->SetId(i, i);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->InsertNextCell(line);
    auto path = vtkSmartPointer<vtkPolyData>::New();
    path->SetPoints(points);
    path->SetLines(cells);
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputData(path);
    tube->SetNumberOfSides(int(std::trunc(sides)));
    tube->SetRadius(radius);
    tube->CappingOn();
    // vtkTubeFilter produces triangle strips; polyDataAppendPolyData reads only polygons from its
    // first mesh and would pass over them.
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(tube->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> out = triangles->GetOutput();
    return out;
}

// Marks the surface in a zeroed float grid, widens the marks by blurring and sets every touched
// voxel to one value. A null result with tooBig false means that the mesh was missing or empty;
// tooBig true means that no grid size could be found or that its memory was refused.
std::shared_ptr<MXVolumeData> MXMeshUtilities::computeSurfaceVolumeDataFromModel2(vtkPolyData* polyData, double spacing[3],
                                                                                  MXVolumeContext& context, bool* tooBig) {
    if (tooBig) *tooBig = false;
    if (!polyData) return nullptr;
    if (!polyData->GetPoints() || polyData->GetNumberOfPoints() == 0) {
        platform::logError(QStringLiteral("Error in _computeSurfaceVolumeDataFromModel2 : pd is nil"));
        return nullptr;
    }
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    copy->DeepCopy(polyData);
    MXVolumeToolkit toolkit(context);
    double bounds[6], maxSpacing[3];
    const uint64_t size = toolkit.dataSizeAndBounds(bounds, maxSpacing, copy, spacing, 1.0);
    if (size == 0) {
        if (tooBig) *tooBig = true;
        platform::logError(QStringLiteral("Unable to build data volume"));
        return nullptr;
    }
    // size counts bytes, hence the division to get the number of voxels. calloc supplies the blank
    // grid of zeros that the marking needs.
    float* grid = static_cast<float*>(std::calloc(size / sizeof(float), sizeof(float)));
    if (!grid) {
        if (tooBig) *tooBig = true;
        return nullptr;
    }
    // The whole surface, not only its vertices: a scan's long triangles (steep walls) get their
    // shell too, so that the shell surrounds the surface everywhere.
    toolkit.addPatientSurfaceToBlankVolumeData(grid, copy, bounds, spacing);
    toolkit.fastBlurBoxVolumeData(grid, bounds, spacing, 1);
    // The second pass blurs the result of the first and so carries the marks further out, which
    // thickens the shell.
    toolkit.fastBlurBoxVolumeData(grid, bounds, spacing, 1);
    const uint64_t count = size / sizeof(float);
    // Any trace left by the blur counts in full: 0.01 becomes 2000 just as 500 does, so the reach
    // of the blur, not its strength, sets the thickness.
    for (uint64_t i = 0; i < count; ++i) grid[i] = grid[i] > 0.0f ? 2000.0f : 0.0f;
    std::shared_ptr<MXVolumeData> volume = MXVolumeData::create(grid, size, bounds);
    std::free(grid);
    return volume;
}

}  // namespace mx
