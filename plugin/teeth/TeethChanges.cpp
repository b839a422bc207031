#include "plugin/teeth/TeethChanges.h"

#include <vtkActor.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::teeth {

using namespace single;

ToothChanges::ToothChanges(SRView* view) : view_(view) { Q_ASSERT(view); }

std::optional<QVariantMap> ToothChanges::getAllToothPropsDictionary() const {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set || set->toothActors.size() != set->toothActorNumbers.size()) return std::nullopt;
    const MXTeethViewState& s = stateOf(view_);
    vtkActor* flagged = s.selectedTooth ? s.selectedTooth.GetPointer() : s.previousSelectedTooth.GetPointer();
    QVariantMap props;
    for (int i = 0; i < set->toothActors.size(); ++i) {
        vtkActor* actor = set->toothActors[i];
        // The arch's teeth are laid out again from the arch record: they are no single teeth.
        if (indexOf(set->toothArchActors, actor) >= 0) continue;
        QVariantList numbers;
        for (const double value : SRViewMXPolydata::props3DForActor(actor, flagged && actor == flagged)) numbers.append(value);
        props.insert(QStringLiteral("%1-%2").arg(i).arg(set->toothActorNumbers[i]), numbers);
    }
    return props;
}

void ToothChanges::restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props) {
    // The dictionary holds the single teeth only: the arch's teeth are not in it and stay.
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (set && !set->toothArchActors.isEmpty()) {
        MXActorArray singles;
        for (const MXActorPtr& actor : set->toothActors)
            if (indexOf(set->toothArchActors, actor) < 0) singles.append(actor);
        for (const MXActorPtr& actor : singles) Deletion(view_).deleteToothActor(actor);
    } else {
        Deletion(view_).deleteAllToothActorsAndRegisterUndo(false);
    }
    if (!props) return;
    MXTeethViewState& s = stateOf(view_);
    s.selectedTooth = nullptr;
    vtkActor* flagged = nullptr;
    vtkActor* last = nullptr;
    for (auto it = props->cbegin(); it != props->cend(); ++it) {
        if (!it.value().canConvert<QVariantList>() || it.value().toList().isEmpty()) {
            platform::log("***** ERROR in restoreAllToothWithPropsDictionary");
            break;
        }
        const QString& key = it.key();
        const QString number = key.mid(key.indexOf(QLatin1Char('-')) + 1);
        platform::log(QStringLiteral("Restore toothNumber:%1").arg(number));
        const double origin[3] = {0.0, 0.0, 0.0};
        vtkActor* actor = Placement(view_).addToothAtPoint(origin, number, false);
        if (!actor) continue;
        last = actor;
        QList<double> pose;
        for (const QVariant& value : it.value().toList()) pose.append(value.toDouble());
        SRViewMXPolydata::setProps3D(pose, actor);
        if (SRViewMXPolydata::isActorSelectedWithProps3D(pose)) {
            flagged = actor;
            RecordEditor::toothSelected(view_, number);
        }
    }
    s.selectedTooth = flagged ? flagged : last;
    Selection(view_).unselectAllTeeth();
    // Each extractor's preview was asked for as the tooth was added, before it stood where it was:
    // they are cut again around the teeth as they stand now, from the working model as it is.
    Extraction(view_).loadExtractPreviews();
    RecordEditor::teethChanged(view_);
    redraw(view_);
}

ToothChange ToothChanges::toothChangeSnapshot() const {
    ToothChange change;
    change.singleTeeth = getAllToothPropsDictionary();
    change.toothScale = SRViewMXTooth(view_).getToothScale();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    const std::shared_ptr<MX3DTeeth> arch = SRViewMXTooth(view_).get3DTeeth();
    if (!set || !arch || set->toothArchActors.isEmpty()) return change;
    const MXTeethViewState& s = stateOf(view_);
    vtkActor* flagged = s.selectedTooth ? s.selectedTooth.GetPointer() : s.previousSelectedTooth.GetPointer();
    change.arch = arch->copy();
    change.archPoints = SRViewMXToothPath(view_).getTeethPathPoint3DPositionArray().value_or(QVariantList());
    for (const MXActorPtr& actor : set->toothArchActors)
        change.archPoses.append(SRViewMXPolydata::ownProps3DForActor(actor, flagged && actor == flagged));
    return change;
}

void ToothChanges::restoreToothChange(const ToothChange& change) {
    SRViewMXTooth tooth(view_);
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (change.arch) {
        // The arch is laid out again from its record and points (the scale of new teeth first: the
        // layout takes it unless the scale is automatic) ...
        tooth.setToothScale(change.toothScale);
        tooth.set3DTeeth(change.arch->copy());
        SRViewMXToothPath(view_).restoreTeethPath3DPositionArrayWithArray(change.archPoints);
    } else if (set && !set->toothArchActors.isEmpty()) {
        // There were no arch teeth.
        Deletion(view_).deleteAllToothActorsAndRegisterUndo(false);
    }
    tooth.setToothScale(change.toothScale);
    // ... and each of its teeth takes the pose it had (a tooth scaled by itself or with all teeth
    // stands apart from its layout).
    vtkActor* flaggedArchTooth = nullptr;
    QString flaggedNumber;
    if (change.arch && set && set->toothArchActors.size() == change.archPoses.size()) {
        for (int i = 0; i < change.archPoses.size(); ++i) {
            vtkActor* actor = set->toothArchActors[i];
            SRViewMXPolydata::setProps3D(change.archPoses[i], actor);
            if (!SRViewMXPolydata::isActorSelectedWithProps3D(change.archPoses[i])) continue;
            flaggedArchTooth = actor;
            flaggedNumber = set->toothActorNumbers.value(indexOf(set->toothActors, actor));
        }
    }
    restoreAllToothWithPropsDictionary(change.singleTeeth);
    if (flaggedArchTooth) {
        stateOf(view_).selectedTooth = flaggedArchTooth;
        RecordEditor::toothSelected(view_, flaggedNumber);
        Selection(view_).unselectAllTeeth();
    }
    redraw(view_);
}

}  // namespace mx::teeth
