#pragma once
// cpr::CurveShift — what moving the arch curve up and down does to the plan (was the record, node
// and nerve point part of cpr::CurveMove): the curve's nodes, the regions and implant axes of the
// section records and the nerve points shift by a height, and the curve's place in the height of
// the MPR images. It takes the curve, the records and the point containers as arguments;
// cpr::CurveMove finds them in the run and updates the views around a move.
//
// Main thread only.
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/plan/TransverseViewData.h"

class CPRCurvedPath;

namespace mx::cpr {

// The size (pixels) and pixel spacing (mm) of the section images.
struct SectionImageSize {
    long width = 0;
    long height = 0;
    double spacingX = 0.0;
    double spacingY = 0.0;
};

// The relative coordinates of an implant axis's first two points on its section (nullopt when they
// cannot be had).
using AxisRelativePoints = std::function<std::optional<std::pair<platform::Point2D, platform::Point2D>>(const ROIPtr&)>;

namespace CurveShift {

// Moves every node of `curve` by dz mm in patient height (node by node, as the user would).
void moveNodes(CPRCurvedPath& curve, float dz);
// Moves the points of every region of every record by dy pixels down its image (the implant axis
// once), and stores the axis's new relative points (`relativePoints`); an axis without them keeps
// its old ones, with the error line "Error : tvd.parentROI relativePoints is nil".
void moveRecords(TransverseViewDataDic& records, double dy, const AxisRelativePoints& relativePoints);
// Moves every nerve point of `points` (relative coordinates on the section image `image`) by dz mm
// down the image; nothing without a positive row spacing.
void moveNervePoints(QMap<QString, platform::Point2D>& points, const SectionImageSize& image, float dz);
// The curve's place in the height of the MPR images, measured from their centre downwards as image
// rows are (-1 top .. 1 bottom): `topZ` the patient height of the images' top row, `heightMm` their
// height, `nodeZ` the height of the curve's first node; 0 without a positive height or with an
// infinite top above.
float relativeHeight(float topZ, float heightMm, float nodeZ);

}  // namespace CurveShift

}  // namespace mx::cpr
