#pragma once
// The measurement tools of the 3D view, registered with view3d::Tools by analysis::Registration.
// The numbers are the tags of their toolbar cells: keep them.
namespace mx {

inline constexpr long MXSRToolRuler = 100;
inline constexpr long MXSRToolSmileLine = 104;
// Chosen through the host's 3D point tool, not a cell of the tools matrix.
inline constexpr long MXSRToolOcclusalPoint = 105;
inline constexpr long MXSRToolOrthodonticRuler = 107;

}  // namespace mx
