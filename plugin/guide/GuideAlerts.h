#pragma once
// guide::Alerts: the guide's questions and messages (they were part of SRViewMXAdd, the 3D view's
// extension): the built guide's deletion, the undercut-free model's long build, a guide without nodes, its
// resolution and size, and the models and implants the guide design needs; the guide's deletion, the
// undercut-free model's deletion and the disabled actor mode of the guide design (SRViewMXAdd's
// _alertDrillGuideDeletion, alertUndercutsHQDeletion and _alertActorModeDisabledDrillGuide).
//
// Main thread only.

class QString;
class QStringList;
class SRView;

namespace mx::guide {

class Alerts {
public:
    // Questions: true for the answer named "Yes" ("Continue").
    static bool builtDrillGuideDeletion();
    static bool noUndercutsLongOperation();
    static bool drillGuideWithoutNode();
    // "Drill Guide Found": the guide's type switch and a change of the model it rests on (the models
    // ask it through view3d::SharedAlerts, id kDrillGuideDeletion).
    static bool drillGuideDeletion();
    // The same question before a change whose undo gives the guide back (an extraction; id
    // kDrillGuideDeletionUndoable): it does not call the deletion final.
    static bool drillGuideDeletionUndoable();
    // "Delete 3D Model": true without asking when the view has no undercut-free model or the guide's
    // high-quality undercut mode is off (the models ask it through view3d::SharedAlerts, id
    // kUndercutsModelDeletion).
    static bool undercutsModelDeletion(SRView* view);
    // Messages.
    static void lowResolution();
    // The same title when the resolution cannot be raised (automatic, or the memory allows nothing
    // finer than `finest` mm for the guide's size): only a smaller guide helps.
    static void lowResolutionForSize(double finest);
    static void waxUpIsTargetForDrillGuide();
    static void noImplant();
    static void drillGuideVolumeTooBig();
    // "No Undercuts Model Not Built": the computation stopped on an error it threw; `reason`
    // says which ("not enough memory").
    static void undercutsModelNotBuilt(const QString& reason);
    // "Implant Left Out of the Drill Guide": the implants ("<tooth number> (<section key>)") whose
    // sleeve has no valid position or direction, which the guide holds no sleeve for.
    static void implantsLeftOut(const QStringList& implants);
    // "Actor Mode Disabled" in the tooth-supported design mode: once until the next mouse-up in the
    // view.
    static void actorModeDisabled(SRView* view);

    // The ids under which the questions above are registered with view3d::SharedAlerts.
    static constexpr char kDrillGuideDeletion[] = "drillGuideDeletion";
    static constexpr char kDrillGuideDeletionUndoable[] = "drillGuideDeletionUndoable";
    static constexpr char kUndercutsModelDeletion[] = "undercutsModelDeletion";
};

}  // namespace mx::guide
