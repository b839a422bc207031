#pragma once
// How a closed mesh (a built guide) sits on a surface (the scan it was built for): which vertices
// of the surface lie inside the mesh and how deep, and how far the outside vertices the mesh faces
// lie from it (its clearance). The guide build refuses a guide that holds scan vertices; the
// guide-fit tool prints the same measure for an exported guide and its scan.
//
// The inside test casts rays against the closed mesh (vtkSelectEnclosedPoints); depths and
// clearances are distances to the mesh's surface (vtkImplicitPolyDataDistance). Only the vertices
// within the mesh's bounds grown by the facing reach are measured (the others can neither lie
// inside nor face it). Any thread; the inputs are not modified. Qt-free.
#include <functional>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkType.h>

namespace mx {

struct SurfaceFitOptions {
    // Inside vertices deeper than this (mm) are counted apart (SurfaceFit::insideDeeper).
    double depth = 0.0;
    // Outside vertices nearer to the mesh than this (mm) face it: their distances are kept.
    double facingReach = 1.0;
    // Leave out the vertices of the surface's open rim (points of edges used by one polygon).
    bool skipRim = false;
    // Leave out the vertices inside these closed meshes (parts of the surface that are gone, such
    // as the teeth to extract).
    std::vector<vtkSmartPointer<vtkPolyData>> removed;
    // Asked every few thousand vertices and at the ray casts' progress reports: once it answers
    // true the measure stops (SurfaceFit::cancelled, the counts incomplete). Null: never.
    std::function<bool()> cancelled;
};

struct SurfaceFit {
    vtkIdType vertices = 0;      // surface vertices taken (the rim's and the removed left out)
    vtkIdType inside = 0;        // of them inside the mesh
    vtkIdType insideDeeper = 0;  // of those deeper than SurfaceFitOptions::depth
    double deepest = 0.0;        // depth of the deepest inside vertex (0 when none)
    double deepestAt[3] = {0.0, 0.0, 0.0};
    std::vector<double> facing;  // distances of the outside vertices facing the mesh, ascending
    bool cancelled = false;      // the measure was stopped (SurfaceFitOptions::cancelled)

    // The smallest clearance (the first facing distance); 0 when no vertex faces the mesh.
    double nearest() const { return facing.empty() ? 0.0 : facing.front(); }
    // The facing distance at fraction q (0..1) of them; 0 when none.
    double facingAt(double q) const;
};

// Measures how `surface`'s vertices sit against the closed `mesh`. A null or empty mesh or surface
// gives a fit with no vertex inside.
SurfaceFit measureSurfaceFit(vtkPolyData* mesh, vtkPolyData* surface, const SurfaceFitOptions& options = {});

}  // namespace mx
