#pragma once
// cpr::CurveMove — moving the arch curve up and down in patient space with the whole plan (was
// MaxillonPluginFilterCurveMove.cpp): the curve's nodes, the regions and implant axes of every
// section record and the nerve points follow; the curve's place in the height of the MPR images.
// It finds the curve, records and points in the run, updates the views around a move and leaves
// the shifts themselves to cpr::CurveShift (plugin/cpr/logic).
//
// Main thread only.
class CPRCurvedPath;

namespace mx {
class CPRControllerMXAdd;
class MXPluginHub;
}  // namespace mx

namespace mx::cpr {

class CurveMove {
public:
    // `extensions`: the workspace's extensions whose node-move hook is lifted during a move (may be null).
    CurveMove(MXPluginHub& hub, CPRControllerMXAdd* extensions) : hub_(hub), extensions_(extensions) {}

    // Moves the nodes of `curve` by dz, the node-move hook lifted meanwhile.
    void moveNodes(CPRCurvedPath* curve, float dz);
    // Moves every nerve point by dz on its transverse image.
    void moveNervePoints(float dz);
    // The curve's place in the height of the MPR images, measured from their centre downwards as
    // image rows are (-1 top .. 1 bottom; 0 without nodes).
    float relativeHeight() const;
    // The height of the first MPR view's image and the width of the panoramic image (mm; 0 without).
    float mprImageHeightMm() const;
    float panoramicWidthMm() const;

private:
    // The moves of the curve's height are its editor's (cpr::CurveHeightEditor, which announces them).
    friend class CurveHeightEditor;
    // Moves the curve and the plan by `dz` mm (nothing below 0.01 mm, without a curve of two nodes
    // or for a value that is not finite).
    void moveBy(float dz);
    // A move by a relative height of the MPR images (so that moving by -r lowers the place by r).
    void moveRelative(float relativeHeight);

    MXPluginHub& hub_;
    CPRControllerMXAdd* extensions_;
};

}  // namespace mx::cpr
