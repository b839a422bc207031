#pragma once
// Separable Gaussian smoothing of a float voxel grid, computing exactly what VTK's
// vtkImageGaussianSmooth (three dimensions) computes for the grid's whole extent with the same
// standard deviation and radius factor on every axis: a kernel of radius int(sigma x factor) with
// weights exp(-x^2 / (2 sigma^2)) normalised to 1, truncated and renormalised where it reaches past
// the grid's ends, applied along z, then y, then x, each pass summing in double precision in
// kernel order and storing single-precision floats.
//
// It runs the passes in place over planes and blocks of lines spread over the toolkit's worker
// threads, many lines at a time with vector arithmetic; every voxel sees exactly the operations of
// VTK's filter in the same order, so the result is the same bit for bit, whatever the thread count.
// Qt-free.
#include <cstdint>
#include <functional>

namespace mx {

// Smooths the nx x ny x nz grid `in` into `out` (which may be `in`: smoothing in place). `cancelled`
// is polled once per plane; returns false when it stopped the smoothing (`out` is then partly
// written).
bool gaussianSmoothGrid(const float* in, float* out, int nx, int ny, int nz, double sigma, double radiusFactor,
                        const std::function<bool()>& cancelled = {});

}  // namespace mx
