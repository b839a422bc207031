#pragma once
// cpr::CurveShift — what moving the arch curve up and down does to the plan (was the node and nerve
// point part of cpr::CurveMove): the curve's nodes and the nerve points shift by a height, and the
// curve's place in the height of the MPR images (the section records' regions and implant axes
// shift through their editor, implant::RecordEditor::shiftDown). It takes the curve and the point
// containers as arguments; cpr::CurveMove finds them in the run and updates the views around a move.
//
// Main thread only.
#include <QMap>
#include <QString>

#include "platform/BoxedValues.h"

class CPRCurvedPath;

namespace mx::cpr {

// The size (pixels) and pixel spacing (mm) of the section images.
struct SectionImageSize {
    long width = 0;
    long height = 0;
    double spacingX = 0.0;
    double spacingY = 0.0;
};

namespace CurveShift {

// Moves every node of `curve` by dz mm in patient height (node by node, as the user would).
void moveNodes(CPRCurvedPath& curve, float dz);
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
