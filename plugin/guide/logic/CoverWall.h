#pragma once
// The wall of guide the drill's clearance above a sleeve keeps over the patient's surface.
//
// The clearance is a tube of the sleeve's outer radius, from the sleeve's top away from the
// implant, cut out of the build's fine grid before it is blurred. Where a crown beside the sleeve
// comes within a little of that tube, the cut would leave a wall of guide between the tube and the
// crown thinner than a voxel: the iso-surface opens windows through it into the room the guide
// keeps around the crown, and what remains of it is a few hundredths of a millimetre thick, which a
// printer loses. So the guide's voxels within kPrintableWall (and a voxel) of the forbidden space
// are kept through the cut: where the tube passes that near a crown, the crown stays covered by a
// wall a printer holds, closed; elsewhere the tube cuts as it did. The drill, on the sleeve's axis,
// never comes near such a wall (it lies beside a crown, which stands in the clearance itself).
//
// Widget-free; runs on the build's worker, the distances in parallel over the grid's lines.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace mx::guide {

class CoverWall {
public:
    // The thinnest wall a printed guide keeps (mm).
    static constexpr double kPrintableWall = 0.5;

    // Finds the guide voxels of `grid` (above 0, at most 2000; the geometry of `bounds` and
    // `spacing`) within reach of the tube about the segment `from` .. `to` of `radius` whose centres
    // lie within kPrintableWall and a voxel of the centre of a voxel holding `forbidden`, and keeps
    // their values. False when `cancelled` stopped it (nothing is kept then).
    bool measure(const float* grid, const double bounds[6], const double spacing[3], const double from[3],
                 const double to[3], double radius, float forbidden, const std::function<bool()>& cancelled = {});
    // Gives the kept voxels their values back (after the tube was cut).
    void restore(float* grid) const;

    bool empty() const { return kept_.empty(); }

private:
    std::vector<std::pair<int64_t, float>> kept_;
};

}  // namespace mx::guide
