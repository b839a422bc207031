#pragma once
// guide::Modes: the guide design modes of the 3D view, one per row of kGuideTypes (1 tooth-supported,
// 2 bone-supported) (their entries were SRViewMXAdd::enterToothSupportedDrillGuideMode /
// enterBoneSupportedDrillGuideMode; the guide's switch steps were part of SRViewMXAdd::mx_setMode).
// Registered with view3d::Modes when the library loads: switch steps 6 to 9 and 11, and for each
// row's mode the one design entry, which checks the row's needs (a missing one is told and the
// view goes back to mode 0), gives up a guide of another type (after a "Yes"), sets the guide's
// type, opens the settings window, applies the row's opacity preset and undercut removal, leaves
// the actor mode when the row holds the actors still and takes the steps of the row's surface
// (a guide on the model: the jaw asked, the wax-up told, its surface volume started and its
// preview shown; on the bone: the bone shown and the teeth hidden).
//
// Main thread only.
#include <QtGlobal>

#include "plugin/guide/GuideTypes.h"
#include "plugin/plan/MXDrillGuide.h"

class SRView;

namespace mx::guide {

class Modes {
public:
    // The guide type mode `mode` designs (kGuideTypes); MXDrillGuideTypeUndefined for a mode
    // that designs no guide.
    static constexpr qint64 guideTypeOf(long mode) {
        const GuideTypeRow* row = guideTypeOfMode(mode);
        return row ? row->type : MXDrillGuideTypeUndefined;
    }
    // Whether `mode` is one of the guide design modes.
    static constexpr bool isGuideMode(long mode) { return guideTypeOf(mode) != MXDrillGuideTypeUndefined; }

    // The guide window closed (forced: by the view itself, the mode stays): the 3D rotation tool,
    // no insertion grid, mode 0 (not forced), the opacities before the design, the outline box, no
    // node or sleeve outline selected (was SRViewMXAdd::drillGuideControllerDidCloseForced).
    static void windowDidClose(SRView* view, bool forced);
    // Closes the guide window when it is visible (was SRViewMXAdd::_forceCloseWindowDrillGuide).
    static void forceCloseWindow(SRView* view);
    // Drops a surface volume of another guide type; a type that rests on a model also starts a
    // missing volume (the bone's waits for the first node) (was
    // SRViewMXAdd::_prepareSurfaceVolumeDataForDrillGuideType).
    static void prepareSurfaceVolumeData(SRView* view, long type);
    // The settings window's type radios: the view switches to the design mode `mode` (its switch
    // steps may stop it). Announced (guide::RecordEditor::designChosen) whichever mode holds after,
    // so that the radios show it: once the switch has ended, none of its questions shown behind a
    // refresh. The design entered writes its type through the record's editor (setType).
    static void chooseDesign(SRView* view, long mode);
    // While the view is in a design mode, a guide of the other design's type (given back by an
    // undo or a redo of a switch between the designs) takes the view to its own design, as the
    // radios would. Nothing outside the designs, for a guide without a type or in its design.
    static void followGuideType(SRView* view);
};

}  // namespace mx::guide
