#include "plugin/teeth/TeethScale.h"

#include <vtkActor.h>

#include "host/surface/SRView.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethCustomPositions.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/logic/RecordEditor.h"

namespace mx::teeth {

using namespace single;

namespace {

// The axis value that leaves each tooth's own factor on that axis.
constexpr double kKeepOwnScale = -999.0;

}  // namespace

Scale::Scale(SRView* view) : view_(view) { Q_ASSERT(view); }

void Scale::setScaleToAllTeeth(const std::array<double, 3>& scale) {
    registerToothChange();
    if (const teeth::ActorSet* set = teeth::actorsOf(view_)) {
        for (const MXActorPtr& actor : set->toothActors) {
            double own[3];
            actor->GetScale(own);
            actor->SetScale(scale[0] < 0 ? own[0] : scale[0], scale[1] < 0 ? own[1] : scale[1], scale[2] < 0 ? own[2] : scale[2]);
        }
    }
    redraw(view_);
}

void Scale::setScale(const std::array<double, 3>& scale, vtkActor* actor, bool registerUndo) {
    if (registerUndo) registerToothChange();
    if (actor) actor->SetScale(scale[0], scale[1], scale[2]);
    redraw(view_);
}

// The scale of new teeth follows once the teeth have taken their scale: the undo step of the teeth
// keeps the scale of new teeth as it was before.
void Scale::scaleAllTeeth(const std::array<double, 3>& scale, const std::array<bool, 3>& axes) {
    setScaleToAllTeeth({axes[0] ? scale[0] : kKeepOwnScale, axes[1] ? scale[1] : kKeepOwnScale, axes[2] ? scale[2] : kKeepOwnScale});
    SRViewMXTooth(view_).setToothScale(scale);
}

void Scale::scaleTooth(vtkActor* tooth, const std::array<double, 3>& scale, Step step, bool archFollows, bool previewShown) {
    if (!tooth) return;
    setScale(scale, tooth, step == Step::Press);
    SRViewMXTooth(view_).setToothScale(scale);
    CustomPositions(view_).updateExtraPropsForToothActor(tooth);
    if (archFollows && step == Step::Release) SRViewMXToothPath(view_).updateTeethPathRegisterUndo(false);
    // The shown extraction preview is cut again for the tooth's new size once the drag ends;
    // meanwhile it shows as out of date.
    if (previewShown) {
        if (step == Step::Release)
            Extraction(view_).generateSelectedExtractToothActorRender(true);
        else if (step == Step::Press)
            Extraction(view_).setExtractorPreviewDisableForSelectedTooth();
    }
}

// The snapshot comes first: the arch as it was, with the gum bar shown as it was before the drag.
void Scale::scaleArch(const std::array<double, 3>& scale, Step step, bool& gumShownBeforeDrag) {
    SRViewMXTooth tooth(view_);
    RecordEditor edit(tooth.get3DTeeth(), Undo::registerArchChangeOfRun);
    const bool pressed = step == Step::Press;
    const bool undoTaken = edit.registerUndoAtPress(pressed);
    edit.setScaleAuto(false);
    tooth.setToothScale(scale);
    edit.hideGumDuringDrag(pressed, step == Step::Release, gumShownBeforeDrag);
    SRViewMXToothPath(view_).updateTeethPathRegisterUndo(pressed && !undoTaken);
    RecordEditor::teethChanged(view_);
}

}  // namespace mx::teeth
