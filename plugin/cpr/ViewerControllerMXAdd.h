#pragma once
// The plug-in's extensions of the host's 2D viewer (ViewerController): the slice interval check and
// the rebuild of an unevenly spaced series as an evenly spaced one.
//
// Even-spacing test (mx_checkPixInterval): consecutive origin distances that differ by 0.01 mm or
// more make a series uneven; a pair that follows two coincident slices is not compared; fewer than
// three slices are always even.
//
// Rebuild (mx_resampleDataInPixArray): the slices are first put in order along the first slice's
// normal; the step is the measured distance between the first two origins in that order. Every gap
// between consecutive slices is filled with copies of the slice before it, as many as whole steps
// fit in the gap (the gap divided by the step, rounded to the nearest whole number, minus one);
// no slice is ever dropped, so a series of overlapping slices (thickness above the spacing) keeps
// them all. Generated slice k lies at the first origin plus k steps along the normal, its slice
// location is the first location plus k steps (in the direction the locations run), and its pixels
// are slot k of one block of N x width x height values, N computed once by the same rule. Pixels
// are copied, not interpolated.
//
// Refused (false, logged, the output untouched): a first slice with slice interval 0 (not a volume),
// slices of different sizes or orientations, slices without pixels, coincident first slices (no
// step to measure), a step that would give more than kMaxResampledSlices slices, or a block that
// cannot be allocated.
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

    explicit ViewerControllerMXAdd(ViewerController* viewer) : viewer_(viewer) {}

    // True when the viewer's slices are evenly spaced.
    bool mx_checkPixInterval() const;
    static bool checkPixInterval(const DCMPixList& slices);

    // The number of slices of the rebuilt series (0 when the series cannot be rebuilt).
    static long _mx_numberOfPixForPixArray(const DCMPixList& slices);

    // Fills the two lists (the slice list must exist; each slice learns it as its list) and returns
    // the pixel block of the viewer's rebuilt series; false leaves them unchanged.
    bool mx_resampleDataInPixArray(const std::shared_ptr<DCMPixList>& pixArray, FileList& fileArray, std::shared_ptr<PixelData>& data) const;
    // The same on any slice list with its parallel file list; `failure` receives the reason of a
    // refusal.
    static bool resample(const DCMPixList& slices, const FileList& files, const std::shared_ptr<DCMPixList>& pixArray, FileList& fileArray,
                         std::shared_ptr<PixelData>& data, QString* failure = nullptr);

private:
    ViewerController* viewer_ = nullptr;
};

}  // namespace mx
