#include "plugin/guide/GuideModes.h"

#include <memory>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/Alerts.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRSharedAlerts.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mx::guide {

namespace {

using view3d::StepAnswer;

MXModelServices* models() { return MXModelServices::shared(); }

QString L(const QString& english) { return MXLocalization::localizedString(english); }
QString LK(const QString& key, const QString& english) { return MXLocalization::localizedStringForKey(key, english); }

// The guide's node count (its picked node positions).
qsizetype nodeCount(const std::shared_ptr<MXDrillGuide>& guide) { return guide ? guide->point3DPositionArray.size() : 0; }

std::shared_ptr<MXDrillGuide> guideOf(SRView* view) { return SRViewMXDrillGuide(view).getDrillGuide(); }

// The models' messages of a missing model (registered by plugin/models/ModelsViewHooks.cpp).
void noModel() { view3d::SharedAlerts::show(QStringLiteral("noImportedObject")); }
void noModelInSlot(int slot) { view3d::SharedAlerts::show(QStringLiteral("noImportedObjectInSlot"), slot); }

// The view has the model a guide resting on a model needs: the working model or the wax-up.
bool hasGuideModel(SRView* view) { return Queries::hasModel(view, MXImportedActorStudyModel) || Queries::hasModel(view, MXImportedActorWaxUp); }

// The settings window closes (forced) when it shows another design than `row`'s: the design the
// view entered last.
void closeWindowOfOtherDesign(SRView* view, const GuideTypeRow& row) {
    const long shown = MXSRViewPlanState::forView(view).feature<MXGuideViewState>().previousDrillGuideMode;
    if (SettingsWindow(view).exists() && guideTypeOfMode(shown) && shown != row.mode) Modes::forceCloseWindow(view);
}

// The guide of the other design goes after a "Yes" (false: the user keeps it), as one undo step
// that gives it back with every node.
bool otherDesignsGuideGoes(SRView* view) {
    if (!Alerts::drillGuideDeletionUndoable()) return false;
    Undo::registerDrillGuideChange();
    Actors(view).deleteAll();
    return true;
}

// A guide of another type with two or more nodes goes only after a "Yes"; false when the user
// keeps it.
bool guideOfOtherTypeGoes(SRView* view, const std::shared_ptr<MXDrillGuide>& guide, const GuideTypeRow& row) {
    if (!guide || !drillGuideTypeRow(guide->type()) || guide->type() == row.type || nodeCount(guide) <= 1) return true;
    return otherDesignsGuideGoes(view);
}

// The undercut-free model of the other design goes; the view now designs `row`'s.
void designEntered(MXGuideViewState& s, SRView* view, const GuideTypeRow& row) {
    if (guideTypeOfMode(s.previousDrillGuideMode) && s.previousDrillGuideMode != row.mode) UndercutsView(view).removeNoUndercutsActor();
    s.previousDrillGuideMode = row.mode;
}

// The matching window closes (its target goes first).
void forceCloseMatchingWindow(SRView* view) {
    MXModelServices* m = models();
    if (!m) return;
    m->deleteICPTarget(view);
    if (m->isICPWindowVisible(view)) m->forcedCloseICPWindow(view);
}

// ---- What each design needs before it opens ----
// Each check tells the user what is missing and answers false; nothing changes before it has
// answered. A design checks the needs of its row (GuideTypeRow::needs) in the order of their bits.

bool modelShown(SRView* view) {
    if (hasGuideModel(view)) return true;
    noModel();
    return false;
}

bool boneSurfaceMade(SRView* view) {
    if (view->iso(0)) return true;
    view3d::Alerts::alertNoIso0();
    return false;
}

bool implantPlaced(SRView* view) {
    const MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
    if (state.actors && !state.actors->implantActorDic.isEmpty()) return true;
    Alerts::noImplant();
    return false;
}

// The first surface must show bone: a level from 0 to 700.
bool boneLevelShown(SRView* view) {
    SRController* controller = view->controller();
    const float level = controller ? controller->firstSurface() : 0.0f;
    if (level >= 0.0f && level <= 700.0f) return true;
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("First Surface Pixel Value Warning"));
    spec.informativeText = L(QStringLiteral("The First Surface Pixel Value is not valid for Bone-supported Drill Guide Design. Please "
                                            "set a Pixel Value between 0 and 700 or use the Bone Surface Preset."));
    spec.buttons = QStringList{L(QStringLiteral("Switch to Bone Surface Preset")), LK(QStringLiteral("CANCEL"), QStringLiteral("Cancel"))};
    if (platform::Alert::runModal(spec).response == platform::AlertFirstButton && controller)
        SRControllerMXAdd(controller).surfacePresetBone();
    return false;
}

struct NeedCheck {
    DesignNeed need;
    bool (*met)(SRView*);
};
constexpr NeedCheck kNeedChecks[] = {
    {NeedsModel, modelShown}, {NeedsBoneSurface, boneSurfaceMade}, {NeedsImplant, implantPlaced}, {NeedsBoneLevel, boneLevelShown}};

// Whether the design of `row` may open (told when not).
bool designNeedsMet(SRView* view, const GuideTypeRow& row) {
    for (const NeedCheck& check : kNeedChecks)
        if ((row.needs & check.need) && !check.met(view)) return false;
    return true;
}

// ---- What each surface adds to the entry ----

// Before the guide: a guide on the model asks for the model's jaw while it is undefined.
void surfaceBeforeGuide(SRView* view, MXDrillGuideSupport support) {
    switch (support) {
    case MXDrillGuideSupport::Model:
        if (MXModelServices* m = models()) m->getIsMaxillary(view);
        break;
    case MXDrillGuideSupport::Bone: break;
    }
}

// Before the opacities are saved: a guide on the bone shows the bone, not the teeth.
void surfaceShown(SRView* view, MXDrillGuideSupport support) {
    switch (support) {
    case MXDrillGuideSupport::Model: break;
    case MXDrillGuideSupport::Bone: {
        view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.0);
        view3d::SurfaceOpacity(view).setClippedISO1SurfaceOpacity(0.0);
        const bool clipped = view3d::Queries(view).mx_isClippedIso0();
        view3d::SurfaceOpacity(view).setISOSurfaceOpacity(clipped ? 0.0 : 1.0);
        view3d::SurfaceOpacity(view).setClippedISOSurfaceOpacity(clipped ? 1.0 : 0.0);
        break;
    }
    }
}

// Before the surface volume: a guide on the wax-up is told that the wax-up is its target.
void surfaceTold(SRView* view, MXDrillGuideSupport support) {
    switch (support) {
    case MXDrillGuideSupport::Model:
        if (Queries::modelSlot(view) == MXImportedActorWaxUp) Alerts::waxUpIsTargetForDrillGuide();
        break;
    case MXDrillGuideSupport::Bone: break;
    }
}

// Last: a guide on the model shows its preview at once (its surface volume is on its way); one on
// the bone waits for its volume, made around its first node.
void surfacePreview(SRView* view, MXDrillGuideSupport support, const std::shared_ptr<MXDrillGuide>& guide) {
    switch (support) {
    case MXDrillGuideSupport::Model:
        if (guide && guide->renderMode == MXDrillGuideRenderModePreview) SRViewMXDrillGuide(view).generateDrillGuideForPreview(true);
        break;
    case MXDrillGuideSupport::Bone: break;
    }
}

// ---- Switch steps ----

// 6. A guide that rests on a model needs one.
StepAnswer needsModel(SRView* view, long, long to) {
    const GuideTypeRow* row = guideTypeOfMode(to);
    if (row && (row->needs & NeedsModel) && !hasGuideModel(view)) {
        noModelInSlot(MXImportedActorStudyModel);
        return StepAnswer::Stop;
    }
    return StepAnswer::Continue;
}

// 7. Matching pair 0 dropped the guide's surface volume.
StepAnswer surfaceVolumeAfterMatching(SRView* view, long from, long) {
    MXModelServices* m = models();
    const long icpMode = m ? m->icpMode(view) : 0;
    if (from == MXSRModeICP && icpMode == 0)
        SurfaceVolumeHost::compute(view);
    return StepAnswer::Continue;
}

// 8. Between the two guide types, a guide of two or more nodes goes only after a "Yes", and only
//    to a design that can open: one that cannot is told and the design stays as it is.
StepAnswer otherGuideType(SRView* view, long from, long to) {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    const qint64 fromType = Modes::guideTypeOf(from), toType = Modes::guideTypeOf(to);
    if (guide && nodeCount(guide) > 1 && Modes::isGuideMode(from) && Modes::isGuideMode(to) && fromType != toType &&
        guide->type() == fromType) {
        if (!designNeedsMet(view, *guideTypeOfMode(to)) || !otherDesignsGuideGoes(view)) return StepAnswer::Stop;
    }
    return StepAnswer::Continue;
}

// 9. A running guide build stops.
StepAnswer buildStops(SRView* view, long, long) {
    Build build(view);
    if (build.isRunning()) build.cancel();
    return StepAnswer::Continue;
}

// 11. A guide of fewer than two nodes loses its actors and its type.
StepAnswer shortGuideReset(SRView* view, long, long) {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    if (guide && nodeCount(guide) < 2) {
        Actors(view).deleteLiteActors();
        // Announced by the switch once it has ended (Modes::chooseDesign): a later step may ask.
        RecordEditor(guide.get(), view).adoptType(MXDrillGuideTypeUndefined);
    }
    return StepAnswer::Continue;
}

// ---- The entry ----

// The design of `row` opens: its needs met and the guide of another type given up, the guide
// takes the row's type and the view the row's presets, with the steps of the row's surface.
void enterDesign(SRView* view, const GuideTypeRow& row) {
    const MXDrillGuideSupport support = supportOf(row);
    SRViewMXAdd add(view);
    MXGuideViewState& s = MXSRViewPlanState::forView(view).feature<MXGuideViewState>();
    forceCloseMatchingWindow(view);
    closeWindowOfOtherDesign(view, row);
    if (!designNeedsMet(view, row)) {
        add.mx_setMode(MXSRModeNone);
        return;
    }
    surfaceBeforeGuide(view, support);
    std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    if (!guide) guide = SRViewMXDrillGuide(view).createDrillGuide();
    if (!guideOfOtherTypeGoes(view, guide, row)) {
        add.mx_setMode(MXSRModeNone);
        return;
    }
    designEntered(s, view, row);
    if (row.undercuts == UndercutRemoval::Always) UndercutsView(view).setBooleanOperationOnUndercuts(true);
    RecordEditor(guide.get(), view).setType(row.type);
    SettingsWindow(view).show();
    UndercutsView(view).showInsertionGrid();
    Actors(view).selectNode();
    surfaceShown(view, support);
    view3d::OpacityPresets(view).saveCurrentActorsOpacity();
    view3d::Opacity::applyPreset(view, row.opacityPreset);
    if (UndercutsView(view).booleanOperationOnUndercuts()) view3d::SurfaceOpacity(view).mx_hideOutlineRect();
    if (row.actorsHeldStill) view3d::Input(view).keyAKeyUp();
    surfaceTold(view, support);
    Modes::prepareSurfaceVolumeData(view, row.type);
    surfacePreview(view, support, guide);
}

void registerModes() {
    using view3d::Modes;
    Modes::addSwitchStep(6, QStringLiteral("guide needs a model"), needsModel);
    Modes::addSwitchStep(7, QStringLiteral("surface volume after matching"), surfaceVolumeAfterMatching);
    Modes::addSwitchStep(8, QStringLiteral("other guide type"), otherGuideType);
    Modes::addSwitchStep(9, QStringLiteral("guide build stops"), buildStops);
    Modes::addSwitchStep(11, QStringLiteral("short guide reset"), shortGuideReset);
    // Each design's entry: the one entry, read from its row.
    for (const GuideTypeRow& row : kGuideTypes) Modes::setEntry(row.mode, [&row](SRView* view) { enterDesign(view, row); });
}

const bool registered = (registerModes(), true);

}  // namespace

void Modes::windowDidClose(SRView* view, bool forced) {
    SRViewMXAdd add(view);
    if (SRController* controller = view->controller()) SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(SRTool3DRotate);
    UndercutsView(view).removeInsertionGridActor();
    if (!forced) add.mx_setMode(MXSRModeNone);
    view3d::OpacityPresets(view).loadPreviousActorsOpacity();
    view3d::SurfaceOpacity(view).mx_showOutlineRect();
    Actors(view).unselectAllNodeOutlines();
    Actors(view).unselectAllSleeveOutlines();
}

void Modes::chooseDesign(SRView* view, long mode) {
    SRViewMXAdd(view).mx_setMode(mode);
    editorOf(view).designChosen();
}

void Modes::followGuideType(SRView* view) {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    const GuideTypeRow* row = guide ? guideTypeRow(guide->type()) : nullptr;
    const long mode = MXSRViewPlanState::forView(view).mode;
    if (!row || !isGuideMode(mode) || row->mode == mode) return;
    chooseDesign(view, row->mode);
}

void Modes::forceCloseWindow(SRView* view) {
    SettingsWindow window(view);
    if (window.isVisible()) window.forcedClose();
}

void Modes::prepareSurfaceVolumeData(SRView* view, long type) {
    const MXDrillGuideTypeRow* row = drillGuideTypeRow(type);
    if (!row) return;
    // A volume of another type, made or being made.
    const auto other = [type](long volumeType) { return drillGuideTypeRow(volumeType) && volumeType != type; };
    if (other(SurfaceVolumeHost::readyType(view))) SurfaceVolumeHost::discard(view);
    if (SurfaceVolumeHost::readyType(view) != 0) return;
    const auto& volume = MXSRViewPlanState::forView(view).feature<MXGuideViewState>().surfaceVolume;
    if (other(volume ? volume->computingType() : 0)) SurfaceVolumeHost::discard(view);
    if (row->support == MXDrillGuideSupport::Model) SurfaceVolumeHost::compute(view);
}

}  // namespace mx::guide
