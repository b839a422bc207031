#pragma once
// teeth::Gum: the gum bar along the arch of teeth: its curves through the arch teeth and its prism
// mesh, smoothed and shown as one actor ("MXArchGumActor").
//
// Main thread only. Made on the spot on the view: teeth::Gum(view).
#include <memory>

class CPRCurvedPath;
class SRView;

namespace mx::teeth {

class Gum {
public:
    explicit Gum(SRView* view);

    // The gum curves, the record's gum lists fitted to its tooth count, the anchor-pin connectors,
    // and the smoothed gum bar shown under "MXArchGumActor" (pink, the gum's opacity, neither
    // pickable nor draggable) in place of the previous one. Without a gum bar mesh (fewer than two
    // arch teeth) only the previous actor goes.
    void renderGum();
    // Removes the gum bar actor (when there is one) and redraws.
    void deleteGumActor();
    // The record's five gum curves, through the arch teeth (teeth::GumCurves).
    void buildGumCurvedPaths();
    // The curve through the point (0, side, z) of every arch tooth's own frame, the side taken
    // 0.3 mm beyond the tooth's mesh on the side of y's sign (0 for y = 0).
    std::unique_ptr<CPRCurvedPath> curvedPathFromTeethAtZDistance(double z, double y);

private:
    SRView* view_;
};

}  // namespace mx::teeth
