#pragma once
// The guide's 3D tools, registered with view3d::Tools by guide::Registration: the guide tool (its
// picks become guide nodes) and the radiographic markers tool. The numbers are the tags of their
// toolbar cells: keep them.
namespace mx {

inline constexpr long MXSRToolDrillGuide = 102;
inline constexpr long MXSRToolGlassBall = 103;

}  // namespace mx
