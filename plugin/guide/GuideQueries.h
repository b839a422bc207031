#pragma once
// guide::Queries: what the 3D view shows of the guide (they were SRViewMXAdd::mx_isDrillGuide and
// mx_isDrillGuide3DPoints): the display panel's rows and the preferences ask them.
//
// Main thread only.

class SRView;

namespace mx::guide {

class Queries {
public:
    // A guide with more than one node or a built guide actor (false while the window closes).
    static bool hasGuide(SRView* view);
    // A guide with at least one node.
    static bool hasNodes(SRView* view);
    // The model slot the guide rests on: the working model's when there is one, else the wax-up's
    // (it was SRViewMXAdd::indexOfImportedActorForDrillGuide).
    static int modelSlot(SRView* view);
};

}  // namespace mx::guide
