#pragma once
// guide::Modes: the guide design modes of the 3D view, 1 (tooth-supported) and 2 (bone-supported)
// (their entries were SRViewMXAdd::enterToothSupportedDrillGuideMode / enterBoneSupportedDrillGuideMode;
// the guide's switch steps were part of SRViewMXAdd::mx_setMode). Registered with view3d::Modes when
// the library loads: switch steps 6 to 9 and 11, the entries of modes 1 and 2.
//
// Main thread only.
#include <QtGlobal>

#include "plugin/plan/MXDrillGuide.h"

class SRView;

namespace mx {

// The guide's design modes of the 3D view (its modes 0, plain viewing, and 3, model matching, are
// the view's and the models'). The numbers are stored in the view's state and compared: keep them.
inline constexpr long MXSRModeToothSupportedDrillGuide = 1;
inline constexpr long MXSRModeBoneSupportedDrillGuide = 2;

}  // namespace mx

namespace mx::guide {

// The mode buttons of the 3D window's mini toolbar that open the design modes, by their tags.
struct ModeButton {
    int tag;
    long mode;
};
inline constexpr ModeButton kModeButtons[] = {{3, MXSRModeToothSupportedDrillGuide}, {20, MXSRModeBoneSupportedDrillGuide}};

// The guide type each guide design mode of the 3D view designs.
struct ModeGuideType {
    long mode;
    qint64 type;
};
inline constexpr ModeGuideType kModeGuideTypes[] = {{MXSRModeToothSupportedDrillGuide, MXDrillGuideTypeToothSupported},
                                                    {MXSRModeBoneSupportedDrillGuide, MXDrillGuideTypeBoneSupported}};

class Modes {
public:
    // The guide type mode `mode` designs (kModeGuideTypes); MXDrillGuideTypeUndefined for a mode
    // that designs no guide.
    static constexpr qint64 guideTypeOf(long mode) {
        for (const ModeGuideType& m : kModeGuideTypes)
            if (m.mode == mode) return m.type;
        return MXDrillGuideTypeUndefined;
    }
    // Whether `mode` is one of the guide design modes.
    static constexpr bool isGuideMode(long mode) { return guideTypeOf(mode) != MXDrillGuideTypeUndefined; }

    // The guide window closed (forced: by the view itself, the mode stays): the 3D rotation tool,
    // no insertion grid, mode 0 (not forced), the opacities before the design, the outline box, no
    // node or sleeve outline selected (was SRViewMXAdd::drillGuideControllerDidCloseForced).
    static void windowDidClose(SRView* view, bool forced);
    // Closes the guide window when it is visible (was SRViewMXAdd::_forceCloseWindowDrillGuide).
    static void forceCloseWindow(SRView* view);
    // Drops a surface volume of the other guide type; type 1 also starts a missing volume (was
    // SRViewMXAdd::_prepareSurfaceVolumeDataForDrillGuideType).
    static void prepareSurfaceVolumeData(SRView* view, long type);
};

}  // namespace mx::guide
