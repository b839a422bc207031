/*
 * Keeps the temporary crown of a 3D view: an options record and a window in the view's teeth
 * state, and one actor under a fixed key in the plan state's actor dictionary. Opening the window
 * makes the record and the window on demand; the option setters then edit the record and bring it
 * back in line with the models present. Generation checks the teeth and hands over to WaxUpBuild,
 * while a mesh given to addTemporaryCrownActorFromPolydata becomes the actor that opacity, export
 * and deletion find again by its key. The object itself holds just the view pointer, so everything
 * lasting lives in the view's state.
 */
#include "plugin/teeth/TeethCrown.h"

#include <QString>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include <memory>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothExport.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethAlerts.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The window level of the panels of the 3D workspace.
constexpr int kPanelWindowLevel = 25;

const QString& crownKey() {
    static const QString key = QString::fromLatin1(kTemporaryCrownActorKey);
    return key;
}

// The crown actor of the view's open workspace, null when there is none.
vtkActor* crownActor(SRView* view) {
    // A missing state, missing actors and a key that is not in the dictionary all end as null, so
    // callers need one test. The pointer is borrowed: it must not be kept across a deletion of the
    // crown.
    MXSRViewPlanState* state = MXSRViewPlanState::existingForView(view);
    return state && state->actors ? state->actors->actorDictionary.value(crownKey()).Get() : nullptr;
}

// Returns a reference, so the state has to exist afterwards; opening the window uses it. Queries
// and closing go through existingTeethState, which copes with a view that never had one.
MXTeethViewState& teethState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXTeethViewState>(); }

// The teeth's state of the view when it was made (nothing is made here).
MXTeethViewState* existingTeethState(SRView* view) {
    MXSRViewPlanState* planState = MXSRViewPlanState::existingForView(view);
    return planState ? planState->existingFeature<MXTeethViewState>() : nullptr;
}

bool hasPoints(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfPoints() > 0; }

}  // namespace

teeth::Crown::Crown(SRView* view) : view_(view) { Q_ASSERT(view); }

void teeth::Crown::loadTemporaryCrownWC() {
    if (!teeth::hasToothActors(view_)) {
        teeth::Alerts::errorNoTooth();
        return;
    }
    MXTeethViewState& s = teethState(view_);
    // The record comes before optionsFollowTheModels, which does nothing while there is no record.
    if (!s.exportSettings) s.exportSettings = std::make_unique<MXToothExportOperation>();
    optionsFollowTheModels();
    if (!s.exportWindow) {
        s.exportWindow = std::make_shared<MXToothExport>(view_);
        s.exportWindow->setWindowLevel(kPanelWindowLevel);
    }
    s.exportWindow->showWindow();
    // Closing the window leaves the crown in place at opacity 0.0, so every opening has to raise
    // it again.
    mxte_setTemporaryCrownOpacity(1.0);
    // The controls show the crown as it is now (shown again at full opacity on every opening).
    showOptions();
}

// The view's teeth state owns the record: the pointer is valid until releaseToothExport resets it.
MXToothExportOperation* teeth::Crown::mxte_getSettings() const {
    MXTeethViewState* state = existingTeethState(view_);
    return state ? state->exportSettings.get() : nullptr;
}

namespace {

bool hasModel(SRView* view, int slot) {
    MXModelServices* models = MXModelServices::shared();
    // Without the model services a slot counts as empty.
    return models && models->importedActorAtIndex(view, slot);
}

}  // namespace

void teeth::Crown::optionsFollowTheModels() {
    if (MXToothExportOperation* s = mxte_getSettings()) s->subtractTheOnlyModel(hasModel(view_, MXImportedActorStudyModel), hasModel(view_, MXImportedActorWaxUp));
}

// The setter runs first and the models have the last word. With only the wax-up loaded, for
// example, subtractTheOnlyModel receives (false, true) after the edit, so an option cannot leave
// the absent working model chosen.
void teeth::Crown::editOption(void (MXToothExportOperation::*setter)(bool), bool on) {
    if (MXToothExportOperation* s = mxte_getSettings()) (s->*setter)(on);
    optionsFollowTheModels();
}

void teeth::Crown::setSubtractModel(bool on) { editOption(&MXToothExportOperation::setSubtractModel, on); }
void teeth::Crown::setSubtractStudyModel(bool on) { editOption(&MXToothExportOperation::setSubtractStudyModel, on); }
void teeth::Crown::setSubtractScrewAccessHole(bool on) { editOption(&MXToothExportOperation::setSubtractScrewAccessHole, on); }
void teeth::Crown::setAddGum(bool on) { editOption(&MXToothExportOperation::setAddGum, on); }
void teeth::Crown::setAddConnectors(bool on) { editOption(&MXToothExportOperation::setAddConnectors, on); }
void teeth::Crown::setUseVtkBoolean(bool on) { editOption(&MXToothExportOperation::setUseVtkBoolean, on); }

void teeth::Crown::showOptions() {
    // Before the first opening there are no controls to bring up to date, so nothing is announced.
    if (!toothExportWindow()) return;
    optionsFollowTheModels();
    RecordEditor::crownChanged(view_);
}

MXToothExport* teeth::Crown::toothExportWindow() const {
    MXTeethViewState* state = existingTeethState(view_);
    return state ? state->exportWindow.get() : nullptr;
}

// A crown hidden at opacity 0.0 still counts.
bool teeth::Crown::mxte_isTemporaryCrownActor() const { return crownActor(view_) != nullptr; }

void teeth::Crown::mxte_generateCrown() {
    if (const teeth::ActorSet* set = teeth::actorsOf(view_)) {
        // One shell number among the teeth refuses the whole generation, before anything is built
        // or removed. Without a tooth set the check is skipped.
        for (const QString& number : set->toothActorNumbers)
            if (teeth::WaxUp::isShellNumber(number)) {
                teeth::Alerts::toothShell();
                showOptions();
                return;
            }
    }
    // A build of the wax-up may still run: the crown stays until a build of its own can start.
    if (WaxUpBuild::isWaxUpBuildRunning()) {
        // This refusal is only logged, with no alert; showOptions still runs, as after the shell
        // refusal, so that the window hears that the request has ended.
        platform::logError(QStringLiteral("mxte_generateCrown : a build is running"));
        showOptions();
        return;
    }
    // The crown shown now goes when the new one comes (a cancelled build keeps it).
    WaxUpBuild(view_).buildTemporaryCrownFrom3DTooth();
}

void teeth::Crown::mxte_exportCrown() {
    vtkActor* actor = crownActor(view_);
    MXModelServices* models = MXModelServices::shared();
    if (!actor || !models) return;
    // The mesh is derived from the actor rather than kept from the build, so the export follows
    // the crown as it stands in the view.
    vtkSmartPointer<vtkPolyData> mesh = SRViewMXPolydata::polyDataFromActor(actor);
    if (!hasPoints(mesh)) return;
    models->pathForExportSTLPolydata(view_, mesh, QStringLiteral("TemporaryCrown"));
}

void teeth::Crown::mxte_deleteTemporaryCrownActor() { view3d::PlanActors(view_).deleteActorFromActorsDictionaryWithKey(crownKey()); }

void teeth::Crown::addTemporaryCrownActorFromPolydata(vtkPolyData* polyData) {
    if (!hasPoints(polyData)) {
        const MXToothExportOperation* settings = mxte_getSettings();
        // Without an options record the bitmap alert is the one shown: the other needs a record
        // with the boolean mode on.
        if (settings && settings->useVtkBoolean())
            teeth::Alerts::errorNoToothInComputationalGeometryMode();
        else
            teeth::Alerts::errorNoToothInBitmapMode();
        return;
    }
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view_);
    if (!state.actors) return;
    vtkActor* actor = SRViewMXPolydata(view_).actorFromOsirixForDictionary(state.actors->actorDictionary, crownKey(), polyData);
    if (!actor) return;
    actor->GetProperty()->SetOpacity(1.0);
    actor->GetProperty()->SetColor(kTemporaryCrownColor[0], kTemporaryCrownColor[1], kTemporaryCrownColor[2]);
    view_->setNeedsDisplay(true);
}

void teeth::Crown::mxte_setTemporaryCrownOpacity(double opacity) {
    vtkActor* actor = crownActor(view_);
    if (!actor) return;
    actor->GetProperty()->SetOpacity(opacity);
    view_->setNeedsDisplay(true);
}

// Acts on the crown despite its name; the teeth's own opacity goes through
// teeth::setToothActorsOpacity.
void teeth::Crown::mxte_setToothActorOpacity(double opacity) { mxte_setTemporaryCrownOpacity(opacity); }

double teeth::Crown::mxte_getToothActorOpacity() const {
    vtkActor* actor = crownActor(view_);
    // 0.0 stands for a hidden crown as well as for none; mxte_isTemporaryCrownActor tells the two
    // apart.
    return actor ? actor->GetProperty()->GetOpacity() : 0.0;
}

void teeth::Crown::mxte_didClose() {
    mxte_setTemporaryCrownOpacity(0.0);
    // One call covers one jaw, hence the two passes.
    for (const bool maxillary : {true, false}) teeth::setToothActorsOpacity(view_, 1.0, maxillary);
    optionsFollowTheModels();
}

void teeth::Crown::releaseToothExport() {
    MXTeethViewState* state = existingTeethState(view_);
    if (!state) return;
    // The window goes before the record, since its controls edit that record.
    if (state->exportWindow) state->exportWindow->close();
    state->exportWindow.reset();
    state->exportSettings.reset();
}

}  // namespace mx
