#pragma once
// The teeth's 3D tools, registered with view3d::Tools by teeth::Registration: the tooth tool and
// the tooth path tool. The numbers are the tags of their toolbar cells: keep them.
namespace mx {

inline constexpr long MXSRToolTooth = 101;
inline constexpr long MXSRToolTeethPath = 106;

}  // namespace mx
