#pragma once
// teeth::Queries: what the 3D view shows of the teeth (it was SRViewMXAdd::mx_isTeeth): the display
// panel's rows ask it.
//
// Main thread only.

class SRView;

namespace mx::teeth {

class Queries {
public:
    // At least one 3D tooth actor in the view's registry.
    static bool hasTeeth(SRView* view);
};

}  // namespace mx::teeth
