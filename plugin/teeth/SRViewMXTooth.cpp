/*
 * Runs the life of the view's 3D teeth: load3DTooth starts with no selection and a fresh arch
 * record, closeAndRelease3DTooth drops both. They work on the MXTeethViewState fetched from the
 * view's plan state, so an SRViewMXTooth holds nothing but the view pointer. That state also owns
 * the teeth-path point tool and, while following is on, updates the extraction preview on the
 * teeth's announcements. A services object, registered at load time, passes other subsystems'
 * calls on to the teeth classes.
 */
#include "plugin/teeth/SRViewMXTooth.h"

#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "platform/NotificationCenter.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethPontics.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/SRViewMXAdd.h"

#include <vtkActor.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"

namespace mx {

namespace {

MXTeethViewState& teethState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXTeethViewState>(); }

// The teeth's services for the other subsystems, registered when the library loads.
class TeethServices final : public MXTeethServices {
public:
    void loadExtractPreviews(SRView* view) override { teeth::Extraction(view).loadExtractPreviews(); }
    void deleteAllExtractObjects(SRView* view, bool workingModel) override {
        teeth::Extraction extraction(view);
        extraction.deleteAllExtractObjects();
        if (workingModel) extraction.dropWorkingModelCopy();
    }
    // The pointer is borrowed: the state shares ownership of the record, and replacing or
    // resetting it can free the record under a caller that kept the pointer.
    MX3DTeeth* get3DTeeth(SRView* view) const override { return teethState(view).teeth.get(); }
    MXActorArray toothActorsToExtract(SRView* view) const override {
        // A view without a tooth registry answers an empty list, so callers need no null check.
        const teeth::ActorSet* set = teeth::actorsOf(view);
        return set ? set->toothActorsToExtract : MXActorArray();
    }
    QStringList arrayCrownNumbers(SRView* view) const override { return teeth::Pontics(view).arrayCrownNumbers(); }
    MXActorArray arrayChangeCrownToPontic(SRView* view) override { return teeth::Pontics(view).arrayChangeCrownToPontic(); }
    void changePonticToCrownWithActorArray(SRView* view, const MXActorArray& actors, const QStringList& numbers) override {
        teeth::Pontics(view).changePonticToCrownWithActorArray(actors, numbers);
    }
};

TeethServices teethServices;
// The comma expression runs setShared for its effect and yields true to initialise the constant.
// teethServices stands above it because statics of one file are constructed in order of
// definition.
const bool teethServicesRegistered = (MXTeethServices::setShared(&teethServices), true);

}  // namespace

MXTeethViewState::MXTeethViewState(SRView* view) : srView(view), teethPathTool(std::make_unique<MX3DPointTool>(view)) {
    // Sphere look of the teeth-path points: radius 0.4 mm, pink.
    teethPathTool->setRadius(0.4);
    teethPathTool->setColorRed(252.0 / 255.0, 107.0 / 255.0, 209.0 / 255.0);
    // Restored points rebuild the teeth path.
    teethPathTool->setRestoreCallback([view](MX3DPointTool* tool) { SRViewMXToothPath(view).shouldRestoreTeethPathFromObject(tool); });
    followTeeth(true);
}

MXTeethViewState::~MXTeethViewState() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

// The state outlives a workspace, so this turns back on what stopFollowingArchEdits turned off
// when the previous one closed.
void MXTeethViewState::workspaceWillStart() {
    archFollowsEdits = true;
    followTeeth(true);
}

void MXTeethViewState::stopFollowingArchEdits() {
    archFollowsEdits = false;
    followTeeth(false);
}

// Old observers go first in either case, so repeated calls with true, as from the constructor and
// then workspaceWillStart, leave one observer and not two.
void MXTeethViewState::followTeeth(bool follow) {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // The extraction preview follows the selected tooth and its mark as the teeth change.
    SRView* view = srView;
    if (follow)
        teeth::Announcements::observe(view, this, [view](teeth::Announcements::Kinds, const QString&) { teeth::Extraction(view).previewFollowsSelection(); });
}

void MXTeethViewState::deleteAllActors() {
    teethPathTool->deleteAll3DPointsActors();
    teeth::Crown(srView).mxte_deleteTemporaryCrownActor();
}

SRViewMXTooth::SRViewMXTooth(SRView* view) : view_(view) { Q_ASSERT(view); }

// The tool in use is noted as the previous mode before the new record is put in place; the old
// record lives on only while someone else shares it.
void SRViewMXTooth::load3DTooth() {
    MXTeethViewState& s = teethState(view_);
    s.selectedTooth = nullptr;
    s.previousSelectedTooth = nullptr;
    s.shouldAddTooth = false;
    s.previousToolMode = teeth::single::currentTool(view_);
    s.teeth = std::make_shared<MX3DTeeth>();
}

// The window goes first, while the arch record it shows still exists; the selection is cleared
// before the records are released.
void SRViewMXTooth::closeAndRelease3DTooth() {
    MXTeethViewState& s = teethState(view_);
    if (s.toothWindow) {
        s.toothWindow->close();
        s.toothWindow.reset();
    }
    s.nextToothShapeNumber.clear();
    // A plain close does not tell the view: the models it fixed are freed here.
    teeth::single::setModelsDraggable(view_, true);
    s.selectedTooth = nullptr;
    s.previousSelectedTooth = nullptr;
    s.shouldAddTooth = false;
    s.shownTeeth.reset();
    s.teeth.reset();
    // The workspace ends with the arch record: its edits are no longer followed.
    s.stopFollowingArchEdits();
}

std::shared_ptr<MX3DTeeth> SRViewMXTooth::get3DTeeth() const { return teethState(view_).teeth; }

void SRViewMXTooth::set3DTeeth(std::shared_ptr<MX3DTeeth> teeth) { teethState(view_).teeth = std::move(teeth); }

std::array<double, 3> SRViewMXTooth::getToothScale() const { return teethState(view_).toothScale; }

void SRViewMXTooth::setToothScale(const std::array<double, 3>& scale) { teethState(view_).toothScale = scale; }

}  // namespace mx
