#pragma once
// Per-voxel rules that merge a stencilled image (s) into a voxel grid (d). One rule per combine
// mode; they are shared by the grid export filter and by the rasteriser's sub-extent path, so
// that both write exactly the same values. Qt-free.
#include <cstdint>

namespace mx {

enum class VoxelCombine {
    Copy,               // d := s
    UnionSpecial,       // fill empty voxels, mark solid voxels as inside both
    Union,              // the image wins wherever it is positive
    Difference,         // grid minus image, protected voxels kept
    ReverseDifference,  // image minus grid, protected voxels kept
    Intersection,       // keep only voxels where grid and image agree
};

// The mode chosen by the exporter's flags: the first flag set in the order special union, union,
// difference (reversed with reverseDifference), intersection; none of them gives the copy.
inline VoxelCombine voxelCombineFromFlags(int unionSpecial, int booleanUnion, int difference,
                                          int intersection, int reverseDifference) {
    if (unionSpecial) return VoxelCombine::UnionSpecial;
    if (booleanUnion) return VoxelCombine::Union;
    if (difference) return reverseDifference ? VoxelCombine::ReverseDifference : VoxelCombine::Difference;
    if (intersection) return VoxelCombine::Intersection;
    return VoxelCombine::Copy;
}

// True for the modes that leave a voxel alone wherever the image holds 0 (or less), so that a
// mesh may be rasterised only over the voxels its bounds can reach.
inline bool voxelCombineKeepsEmptyImage(VoxelCombine mode) {
    return mode == VoxelCombine::UnionSpecial || mode == VoxelCombine::Union || mode == VoxelCombine::Difference;
}

// Merges n values of s into d in place by the rule of the mode. Plain float comparisons: equality
// is exact and a NaN is neither positive nor equal to anything.
inline void combineVoxels(VoxelCombine mode, const float* s, float* d, int64_t n) {
    constexpr float inside = 2000.0f;
    constexpr float insideBoth = 2001.0f;
    switch (mode) {
    case VoxelCombine::Copy:
        for (int64_t k = 0; k < n; ++k) d[k] = s[k];
        break;
    case VoxelCombine::UnionSpecial:
        for (int64_t k = 0; k < n; ++k) {
            const float sv = s[k];
            if (sv > 0) {
                if (d[k] == 0) d[k] = sv;
                else if (d[k] == inside) d[k] = insideBoth;
            }
        }
        break;
    case VoxelCombine::Union:
        for (int64_t k = 0; k < n; ++k)
            if (s[k] > 0) d[k] = s[k];
        break;
    case VoxelCombine::Difference:
        for (int64_t k = 0; k < n; ++k) {
            const float sv = s[k];
            const float dv = d[k];
            if (sv > 0 && dv > 0 && (dv <= inside || dv == sv)) d[k] = 0;
        }
        break;
    case VoxelCombine::ReverseDifference:
        for (int64_t k = 0; k < n; ++k) {
            const float sv = s[k];
            const float dv = d[k];
            if (sv > 0 && dv == 0) d[k] = sv;
            else if (sv > 0 && dv > 0 && (dv <= inside || dv == sv)) d[k] = 0;
            else if (sv == 0 && dv > 0 && dv <= inside) d[k] = 0;
        }
        break;
    case VoxelCombine::Intersection:
        for (int64_t k = 0; k < n; ++k)
            if (d[k] != s[k]) d[k] = 0;
        break;
    }
}

}  // namespace mx
