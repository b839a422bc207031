#pragma once
// VTK's iterative closest point transform with a fast closest-point search. The fit is the same as
// vtkIterativeClosestPointTransform's: the source points sampled by a fixed step to about
// MaximumNumberOfLandmarks, an optional first move of the source centroid onto the target
// centroid, then per iteration the closest target surface point of every sampled point and the
// landmark transform (rigid, similarity or affine as set on it) between the two, accumulated; at
// most MaximumNumberOfIterations iterations; after each the mean distance the points moved in it
// (RMS or absolute value, as chosen), and the run ends early when that falls below
// MaximumMeanDistance with CheckMeanDistance on.
//
// The differences: the target's cells are sorted once per update into a uniform grid of buckets
// sized to the surface's pieces (one or two cells each), where VTK's class searches an octree of
// one cell per bucket; the set Locator is not used. The moving points are held in double
// precision (VTK's class keeps them in single precision), so the two results differ by a few
// millionths of a millimetre. Triangles, polygons (as fans), strips, lines and vertices take part;
// cells of three dimensions do not.
#include <vtkIterativeClosestPointTransform.h>

namespace mx {

class MXIterativeClosestPointTransform : public vtkIterativeClosestPointTransform {
public:
    static MXIterativeClosestPointTransform* New();
    vtkTypeMacro(MXIterativeClosestPointTransform, vtkIterativeClosestPointTransform);

    vtkAbstractTransform* MakeTransform() override;

protected:
    MXIterativeClosestPointTransform() = default;
    ~MXIterativeClosestPointTransform() override = default;

    void InternalUpdate() override;

private:
    MXIterativeClosestPointTransform(const MXIterativeClosestPointTransform&) = delete;
    void operator=(const MXIterativeClosestPointTransform&) = delete;
};

}  // namespace mx
