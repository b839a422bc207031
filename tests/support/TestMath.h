#pragma once
// Constants the geometry tests share (header only: the Qt-free programs use it too).
#include <cmath>
#include <numbers>

namespace mxtest {

inline constexpr double kPi = std::numbers::pi;
inline const double kCos30 = std::cos(std::numbers::pi / 6.0);  // 0.8660254

}  // namespace mxtest
