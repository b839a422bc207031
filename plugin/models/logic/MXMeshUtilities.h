#pragma once
// Mesh utilities of the volumetric builds (model booleans, the guide and its undercut-free model,
// the guide's surface volume): decimation to budgets that grow with the surface area, the largest
// connected region, the skirt extruded from a scan's open border, appending meshes, a capped tube
// and the surface volume (a thin shell of voxels around a model's vertices).
//
// Stateless; any thread. Every result is a new mesh unless said otherwise.
#include <memory>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <functional>

class vtkAbstractTransform;

namespace mx {

class MXVolumeData;
struct MXVolumeContext;

class MXMeshUtilities {
public:
    // k x area points (area: vtkMassProperties' surface area, mm^2), at most `cap`, truncated to
    // a whole number (logged with the area).
    static long long budgetForArea(double area, double pointsPerSquareMm, double cap);
    // The open border of a mesh: its boundary edges only (no feature, manifold or non-manifold
    // edges), as lines.
    static vtkSmartPointer<vtkPolyData> boundaryEdges(vtkPolyData* polyData);
    // Whether the open border of the mesh lies above its middle height; a mesh without border
    // answers true with `error` set (and logs it).
    static bool isBoundaryUp(vtkPolyData* polyData, bool* error);
    // Decimation to the budgets of the guide (200 per mm^2, cap 400,000), the models (25, 150,000)
    // and the iso-surfaces (15, 100,000), topology preserved. A reduction of 5 % or less returns
    // the input itself. With `cancelled`, the decimation stops once it answers true: null then.
    static vtkSmartPointer<vtkPolyData> polyDataDecimateDrillGuide(vtkPolyData* polyData);
    static vtkSmartPointer<vtkPolyData> polyDataDecimateModel(vtkPolyData* polyData,
                                                             const std::function<bool()>& cancelled = {});
    static vtkSmartPointer<vtkPolyData> polyDataDecimateISO(vtkPolyData* polyData,
                                                           const std::function<bool()>& cancelled = {});
    // The largest connected region (the first of equal ones); a deep copy when every region is
    // empty.
    static vtkSmartPointer<vtkPolyData> polydataLargestRegionFromPolydata(vtkPolyData* polyData);
    // The skirt of the mesh's open border: its edges extruded along z by the border's height + 2 mm,
    // up or down. With auto-orientation the direction is towards the side of the border (null when
    // there is no border); without, up for a maxillary working model unless the undercut-free model
    // is being computed, down otherwise. Null when the mesh has no open border.
    static vtkSmartPointer<vtkPolyData> polyDataExtrudeBoundariesFromPolyData(vtkPolyData* polyData, bool autoOrientation,
                                                                              bool isMaxillary, bool undercutsRunning);
    // The mesh with its skirt joined on; the input itself when there is no skirt.
    static vtkSmartPointer<vtkPolyData> polyDataWithExtrudedBoundariesFromPolyData(vtkPolyData* polyData,
                                                                                   bool autoOrientation, bool isMaxillary,
                                                                                   bool undercutsRunning);
    // The part of the mesh inside the box of `bounds` (xmin, xmax, ymin, ymax, zmin, zmax) widened
    // by `margin` mm on every side; triangles across the box's faces are cut at them
    // (MXMeshUtilitiesCrop.cpp).
    static vtkSmartPointer<vtkPolyData> polyDataCropPolyDataWithExtension(vtkPolyData* polyData, const double bounds[6],
                                                                          double margin);
    // B with A's polygons appended as triangles (the first three corners of each) and coincident
    // points merged; null when the result has no points.
    // A copy of the mesh moved by the transform.
    static vtkSmartPointer<vtkPolyData> transformed(vtkPolyData* polyData, vtkAbstractTransform* transform);
    static vtkSmartPointer<vtkPolyData> polyDataAppendPolyData(vtkPolyData* a, vtkPolyData* b);
    // A closed, triangulated tube of `radius` through end 1, the middle and end 2, with the whole
    // part of `sides` sides.
    static vtkSmartPointer<vtkPolyData> tubeLight(double radius, double sides, const double p1[3], const double p2[3]);
    // The surface shell of a model: the voxels of its surface (its polygons sampled at half the
    // spacing, and its vertices), box-blurred twice (radius 1), every
    // value above 0 made 2000. The spacing may be replaced by the grid sizing. Null for a null mesh,
    // a mesh without points, or a grid that cannot be sized (then `tooBig` is set: the caller shows
    // "Not Enough Memory").
    static std::shared_ptr<MXVolumeData> computeSurfaceVolumeDataFromModel2(vtkPolyData* polyData, double spacing[3],
                                                                            MXVolumeContext& context, bool* tooBig);
};

}  // namespace mx
