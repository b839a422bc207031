/*
 * Ties the editing logic of the guide record to one 3D view. SettingsEdits receives the guide and
 * a set of callbacks from hooksOf(); when an edit needs a question answered, an undo snapshot or
 * the view brought up to date, it calls one of them, which reaches the undercut, preview or
 * surface volume code. editorOf() takes a shorter way and hands the view's guide straight to a
 * RecordEditor.
 */
#include "plugin/guide/GuideEdits.h"

#include <QPointer>

#include "host/surface/SRView.h"
#include "plugin/guide/GuideTypes.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mx::guide {

namespace {

// The undercut removal with what the view shows of it: on, the undercut model without the outline
// and with the design's opacity preset (outside a design, the last type's); off, the outline again.
// The insertion grid follows it.
void setUndercutRemoval(SRView* view, bool on) {
    UndercutsView undercuts(view);
    undercuts.setBooleanOperationOnUndercuts(on);
    if (on) {
        view3d::SurfaceOpacity(view).mx_hideOutlineRect();
        view3d::Opacity::applyPreset(view, rowOrLast(guideTypeOfMode(SRViewMXAdd(view).mx_getMode())).opacityPreset);
    } else {
        view3d::SurfaceOpacity(view).mx_showOutlineRect();
    }
    undercuts.showInsertionGrid();
}

}  // namespace

SettingsEdits editsOf(SRView* view, MXDrillGuide& guide, const void* sender) { return SettingsEdits(guide, view, hooksOf(view, sender)); }

SettingsEdits::Hooks hooksOf(SRView* view, const void* sender) {
    // The hooks may outlive the view, so those that work on it hold a pointer that turns null with
    // it and test it first.
    const QPointer<SRView> target(view);
    SettingsEdits::Hooks hooks;
    // With the view gone there is nothing to ask about, so the answer is yes.
    hooks.builtGuideMayGo = [target] { return !target || SRViewMXDrillGuide(target).allowsBuiltDrillGuideDeletion(); };
    hooks.guideUndo = [] { Undo::registerDrillGuideChange(); };
    hooks.sleeveUndo = [sender] {
        if (MXImplantServices* implants = MXImplantServices::shared()) implants->registerUndoImplantFromSender(sender);
    };
    hooks.insertionAngle = [target](SettingsField angle, double degrees) {
        if (!target) return;
        if (angle == SettingsField::SagittalInsertion)
            UndercutsView(target).setSagittalInsertionAngle(degrees);
        else
            UndercutsView(target).setCoronalInsertionAngle(degrees);
    };
    hooks.follow = [target](AfterEdit after) {
        if (!target) return;
        // The else branch takes every other AfterEdit value, so a value added to the enum would
        // get a preview.
        if (after == AfterEdit::RefreshArch)
            SurfaceVolumeHost::refreshArchWithDelay(target, false);
        else
            SRViewMXDrillGuide(target).generateDrillGuideForPreview(true);
    };
    hooks.palatalSupport = [target](bool on) {
        if (target) SRViewMXDrillGuide(target).setPalatalMucosaSupported(on);
    };
    hooks.undercutRemoval = [target](bool on) {
        if (target) setUndercutRemoval(target, on);
    };
    return hooks;
}

// The editor is given the bare pointer, so the guide has to stay in the view's state while the
// editor is used.
RecordEditor editorOf(SRView* view) { return RecordEditor(MXSRViewPlanState::forView(view).feature<MXGuideViewState>().drillGuide.get(), view); }

}  // namespace mx::guide
