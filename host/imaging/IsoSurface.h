#pragma once
// Iso-surfaces of a series for the 3D surface window: the slices as one VTK voxel grid, and the
// surface of one level of that grid (Flying Edges, then optional decimation and smoothing).
//
// The grid's axes run along the slices' rows, columns and normal, voxel (i, j, k) being pixel
// (i, j) of the k-th slice along the normal. For axial slices (rows along +x, columns along +y)
// the grid sits directly in patient space: its origin is the first pixel's centre and its spacing
// the pixel spacings and the slice interval. For other orientations the grid has origin 0 and
// `toPatient` takes its points to patient millimetres; extract() applies it, so surfaces always
// come out in patient space.
//
// Slices are taken in the order of their position along the normal, whatever the order of the
// list; slices at the same position count once. Unevenly spaced slices (intervals differing by more
// than 1 %) are resampled by linear interpolation onto evenly spaced planes between the first and
// the last slice, as many planes as there were slices.
#include <string>

#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkSmartPointer.h>

#include "host/imaging/DCMPix.h"

class vtkPolyData;

struct SurfaceVolume {
    vtkSmartPointer<vtkImageData> image;
    vtkSmartPointer<vtkMatrix4x4> toPatient;  // null when the grid is in patient space
    bool resampled = false;                   // the slices were unevenly spaced

    bool isValid() const { return image != nullptr; }
    // The eight corners of the grid (voxel centres) in patient mm: x fastest, then y, then z.
    void patientCorners(double corners[24]) const;
    // Patient bounds of the grid (xmin, xmax, ymin, ymax, zmin, zmax).
    void patientBounds(double bounds[6]) const;
};

struct IsoSurfaceOptions {
    double level = 0;            // iso value (CT numbers)
    bool decimate = false;
    double decimateReduction = 0;  // fraction of the triangles to remove, 0 .. 0.99
    bool smooth = false;
    int smoothIterations = 0;    // windowed-sinc iterations
};

class IsoSurface {
public:
    // The grid of a slice list. Invalid (with the reason in *error) when the list has fewer than
    // two slices with pixels, the slices differ in size, or the grid is not physical (a voxel
    // spacing outside 0.001 to 100 mm, or voxels beyond 100000 mm of the patient origin).
    static SurfaceVolume volumeFromPixList(const DCMPixList& pixList, std::string* error = nullptr);
    // A coarser copy of the grid: `resolution` in (0, 1) scales the number of voxels along each
    // axis (at least two), with linear interpolation; 1 or more (and anything not positive) gives
    // the grid itself.
    static vtkSmartPointer<vtkImageData> atResolution(vtkImageData* image, double resolution);
    // The surface of the level in patient space, with point normals; empty when the level is not
    // crossed, and empty with an error line for a grid that is not physical (spacings outside
    // 0.001 to 100000 mm, voxels beyond 100000 mm). `toPatient` may be null (the grid is in
    // patient space).
    static vtkSmartPointer<vtkPolyData> extract(vtkImageData* image, const IsoSurfaceOptions& options,
                                                vtkMatrix4x4* toPatient = nullptr);
};
