#pragma once
// The plug-in's extensions of the host's 2D viewer (ViewerController): the slice interval check and
// the rebuild of an unevenly spaced series as an evenly spaced one.
//
// Even-spacing test (mx_checkPixInterval): consecutive origin distances that differ by 0.01 mm or
// more make a series uneven; a pair that follows two coincident slices is not compared; fewer than
// three slices are always even.
//
// Rebuild (mx_resampleDataInPixArray): the slices are first put in order along the first slice's
// normal. A repeated or nearly coincident slice (nearer to the next one than half the series' usual
// spacing, the lower median of its gaps) is left out: the earlier of the two goes. The step is the
// lower median of the gaps between the slices kept, so one odd gap (a missing slice, a slice
// nearly on the one before, alternating gaps) does not set it. New slice k lies at the first kept
// origin plus k steps along the normal, N = (extent / step, rounded) + 1, and is a copy of the kept
// slice nearest to that position (the earlier one on a tie): a missing slice is filled with its
// nearer neighbour, and no slice drifts from its anatomy. Its slice location is the first location
// plus k steps (in the direction the locations run), its pixels are slot k of one block of
// N x width x height values. Pixels are copied, not interpolated.
//
// Refused (false, logged, the output untouched; `failure` says why): a first slice with slice
// interval 0 (not a volume), slices of different sizes or orientations, slices without pixels or
// position, slices that all coincide (no step to measure), a new slice that would lie more than
// kMaxPositionError steps from its source (a gap the rebuild cannot fill), more than
// kMaxResampledSlices slices, a block of more than half of the machine's memory (the series
// reader's rule, platform::PhysicalMemory), or a block that cannot be allocated.
//
// Main thread only.
#include <QString>

#include <memory>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/viewer/ViewerController.h"

namespace mx {

class ViewerControllerMXAdd {
public:
    using FileList = ViewerController::FileList;
    // The most slices a rebuilt series may have (a guard against absurd steps).
    static constexpr long kMaxResampledSlices = 20000;
    // Gaps up to this (mm) are coincident slices, left out of the usual spacing.
    static constexpr double kCoincidentSlices = 1e-3;
    // A slice nearer than this share of the usual spacing to the next one is left out.
    static constexpr double kDroppedSliceGap = 0.5;
    // The farthest a new slice may lie from its source, in steps (a missing slice between two
    // others is filled from one step away).
    static constexpr double kMaxPositionError = 1.25;
    // The share of the machine's memory the rebuilt pixels may take.
    static constexpr double kMaxMemoryShare = 0.5;

    explicit ViewerControllerMXAdd(ViewerController* viewer) : viewer_(viewer) {}

    // True when the viewer's slices are evenly spaced.
    bool mx_checkPixInterval() const;
    static bool checkPixInterval(const DCMPixList& slices);

    // The number of slices of the rebuilt series (0 when the series cannot be rebuilt).
    static long _mx_numberOfPixForPixArray(const DCMPixList& slices);

    // Fills the two lists (the slice list must exist; each slice learns it as its list) and returns
    // the pixel block of the viewer's rebuilt series; false leaves them unchanged, with the reason
    // in `failure`.
    bool mx_resampleDataInPixArray(const std::shared_ptr<DCMPixList>& pixArray, FileList& fileArray, std::shared_ptr<PixelData>& data,
                                   QString* failure = nullptr) const;
    // The same on any slice list with its parallel file list; `failure` receives the reason of a
    // refusal.
    static bool resample(const DCMPixList& slices, const FileList& files, const std::shared_ptr<DCMPixList>& pixArray, FileList& fileArray,
                         std::shared_ptr<PixelData>& data, QString* failure = nullptr);

private:
    ViewerController* viewer_ = nullptr;
};

}  // namespace mx
