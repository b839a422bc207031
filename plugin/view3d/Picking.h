#pragma once
// view3d::Picking: SRViewMXAdd's picked points: what a point picked on a surface becomes (the
// dispatcher of the plug-in's 3D tools, MXSRTools.h, and of the modes' receivers, MXSRPickTargets.h),
// the sphere markers of picked points and the meshes picks are tested against. Made on the spot on
// the view, Picking(view).throw3DPointOnSurface(x, y); it holds no state of its own.
//
// Units: millimetres in the view's patient space. Main thread only.
#include <functional>
#include <vtkSmartPointer.h>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;
class vtkPolyData;

namespace mx::view3d {

class Picking {
public:
    explicit Picking(SRView* view);

    // A 3D point click at display position (x, y) (the view's hooked 3D point click): a click
    // on a surface, with the host's 3D point tool or a host tool, adds a host 3D point and its 2D
    // point (or goes to the mode's receiver); a plug-in tool's point goes to its pick handler.
    // Nothing unless the view's host tool is the 3D point tool.
    void throw3DPointOnSurface(double x, double y);
    // A sphere marker at (x, y, z) appended to `markers`; nothing when the host gives no actor.
    void mx_add3DPoint(double x, double y, double z, float radius, float red, float green, float blue, double opacity,
                       MXActorArray& markers);
    // A copy of a model slot's mesh (its record's, MXModelServices::modelMeshAtIndex) in patient
    // space, where its actor shows it; null for an empty slot or one without mesh.
    vtkSmartPointer<vtkPolyData> polyDataFromImportedActor(int slot) const;
    // Whether a point lies on a mesh (squared distance to its surface below 2; never on no mesh).
    // The mesh's cell locator is built once and kept for the next picks on the same mesh (a few
    // meshes on the main thread); a mesh changed since (a newer modification time: call Modified()
    // after editing its points or cells in place) gets a new one.
    static bool mx_pointOnPolyData(const double p[3], vtkPolyData* mesh);
    // For a mesh that has just been shown: builds its cell locator on a worker, from a copy of
    // its points and cells, so that the first pick on it finds the locator ready. The mesh may
    // change or be freed meanwhile: a changed mesh gets a new locator at its next pick, and a pick
    // that comes before the worker is done builds its own. Nothing for a mesh without cells or
    // one whose locator is kept or on its way.
    // A worker's part that throws (memory that is not there) ends that preparation where it is
    // built, logged ("3D view : the point locator was not prepared: <why>"); the pick then builds
    // its own.
    static void prepareLocator(vtkPolyData* mesh);
    // Called at the start of each worker's part of a preparation (tests make it throw). Null:
    // nothing is called.
    static std::function<void()>& preparationStep();
    // Whether a pick on `mesh` in its present state would find its locator ready.
    static bool hasReadyLocator(vtkPolyData* mesh);

private:
    SRView* view_;
};

}  // namespace mx::view3d
