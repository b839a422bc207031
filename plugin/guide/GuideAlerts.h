#pragma once
// guide::Alerts: the guide's questions and messages (they were part of SRViewMXAdd, the 3D view's
// extension): the built guide's deletion, the undercut-free model's long build, a guide without nodes, its
// resolution and size, and the models and implants the guide design needs.
//
// Main thread only.

namespace mx::guide {

class Alerts {
public:
    // Questions: true for the answer named "Yes" ("Continue").
    static bool builtDrillGuideDeletion();
    static bool noUndercutsLongOperation();
    static bool drillGuideWithoutNode();
    // Messages.
    static void lowResolution();
    static void waxUpIsTargetForDrillGuide();
    static void noImplant();
    static void drillGuideVolumeTooBig();
};

}  // namespace mx::guide
