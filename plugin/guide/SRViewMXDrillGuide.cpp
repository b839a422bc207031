/*
 * Keeps one drill guide per view in that view's MXGuideViewState and carries it through creation,
 * attachment, snapshot, restore and release. The class itself holds just the view pointer, so
 * objects made on the spot for the same view work on the same state. Setting and restoring both go
 * through attach, which clears the previous guide's actors, stores the new guide, completes its
 * elements and curve, draws the node markers, and then shows either the kept built mesh or a new
 * preview. A stateless adapter, registered when the library loads, offers these operations and
 * those of the neighbouring guide classes through MXGuideServices.
 */
#include "plugin/guide/SRViewMXDrillGuide.h"

#include "plugin/guide/GuideCalibration.h"
#include "plugin/guide/SRViewMXGlassBall.h"

#include <QString>

#include <utility>

#include "platform/BoxedValues.h"
#include "plugin/core/MXLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideAnchorConnections.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/guide/logic/GuidePanels.h"
#include "plugin/guide/logic/Sleeves.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "host/surface/SRView.h"

namespace mx {

namespace {

MXGuideViewState& guideState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXGuideViewState>(); }

// The guide's services for the other subsystems, registered when the library loads.
class GuideServices final : public MXGuideServices {
public:
    std::shared_ptr<MXDrillGuide> getDrillGuide(SRView* view) const override { return SRViewMXDrillGuide(view).getDrillGuide(); }
    void renderAnchorConnections(SRView* view) override { guide::AnchorConnections(view).render(); }
    bool hasGuide(SRView* view) const override { return guide::Queries::hasGuide(view); }
    void deleteSleeveActor(SRView* view, const QString& key) override { guide::Actors(view).deleteSleeve(key); }
    MXGuideSnapshot guideSnapshot(SRView* view) const override { return SRViewMXDrillGuide(view).snapshot(); }
    void restoreGuide(SRView* view, const MXGuideSnapshot& snapshot) override { SRViewMXDrillGuide(view).restore(snapshot); }
    void generateDrillGuideForPreview(SRView* view, bool preview) override { SRViewMXDrillGuide(view).generateDrillGuideForPreview(preview); }
    bool isRenderedDrillGuide(SRView* view) const override { return SRViewMXDrillGuide(view).isRenderedDrillGuide(); }
    void setFitFactorOfEverySleeve(SRView* view, float fitFactor) override {
        // The preview that follows replaces a built guide: the user is asked first.
        if (!SRViewMXDrillGuide(view).allowsBuiltDrillGuideDeletion()) return;
        // Records without a sleeve are skipped, and a null record table leaves the list empty; the
        // announcement and the preview request below follow in either case.
        QList<MXDrillSleevePtr> sleeves;
        if (const TransverseViewDataDic* records = MXRun::sectionRecords())
            for (const TransverseViewDataPtr& record : std::as_const(*records))
                if (record && record->drillSleeve()) sleeves.append(record->drillSleeve());
        guide::setFitFactor(sleeves, fitFactor);
        // Announced after the new factor has been applied, so that whoever reacts reads the new
        // values, and before the preview is asked for.
        guide::editorOf(view).sleevesChanged();
        SRViewMXDrillGuide(view).generateDrillGuideForPreview(true);
    }
    void deleteDrillGuideActors(SRView* view) override { guide::Actors(view).deleteAll(); }
    void announceGuideChange(SRView* view) override { guide::editorOf(view).modelsChanged(); }
    void removeNoUndercutsActor(SRView* view) override { guide::UndercutsView(view).removeNoUndercutsActor(); }
    void removeInsertionGridActor(SRView* view) override { guide::UndercutsView(view).removeInsertionGridActor(); }
    QVariantList getGlassBallPoint3DPositionArray(SRView* view) const override {
        // An absent result becomes an empty list, so callers cannot tell "no positions available"
        // from "no positions".
        return SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray().value_or(QVariantList());
    }
    void deleteSurfacesVolumeData(SRView* view) override { guide::SurfaceVolumeHost::discard(view); }
    double getGlassBallRadius(SRView* view) const override { return SRViewMXGlassBall(view).getGlassBallRadius(); }
    bool isBoneSupportedDesignMode(SRView* view) const override {
        // The answer comes from the view's current mode, not from the attached guide's type. The
        // row is null for a mode without a guide type, hence the test before it is read.
        const guide::GuideTypeRow* design = guide::guideTypeOfMode(MXSRViewPlanState::forView(view).mode);
        return design && drillGuideRestsOn(design->type, MXDrillGuideSupport::Bone);
    }
    bool hasDrillGuideWindow(SRView* view) const override { return guide::SettingsWindow(view).exists(); }
    bool isDrillGuideWindowVisible(SRView* view) const override { return guide::SettingsWindow(view).isVisible(); }
    void forcedCloseDrillGuideWindow(SRView* view) override { guide::SettingsWindow(view).forcedClose(); }
    void closeDrillGuideWindow(SRView* view) override { guide::SettingsWindow(view).close(); }
};

GuideServices guideServices;
// The flag exists so that its initializer runs setShared during static initialization; the comma
// expression then yields true. It must stay below guideServices: objects in one source file are
// initialized in order of definition, so the adapter is constructed before its address is handed
// out.
const bool guideServicesRegistered = (MXGuideServices::setShared(&guideServices), true);

}  // namespace

SRViewMXDrillGuide::SRViewMXDrillGuide(SRView* view) : view_(view) { Q_ASSERT(view); }

std::shared_ptr<MXDrillGuide> SRViewMXDrillGuide::getDrillGuide() const { return guideState(view_).drillGuide; }

std::shared_ptr<MXDrillGuide> SRViewMXDrillGuide::createDrillGuide() {
    MXGuideViewState& state = guideState(view_);
    state.drillGuide = std::make_shared<MXDrillGuide>();
    // The new guide starts with the flag kept on the view, so a choice made before any guide
    // existed still reaches it.
    guide::RecordEditor(state.drillGuide.get(), view_).takePalatalSupport(state.palatalMucosaSupported);
    return state.drillGuide;
}

void SRViewMXDrillGuide::releaseDrillGuide() { guideState(view_).drillGuide.reset(); }

namespace {

// Clears the guide's attaching mark on every way out.
class AttachingMark {
public:
    // The editor is kept by value so the destructor clears the mark on the same guide that the
    // constructor marked. That guide has to outlive this object; in attach the shared pointer
    // parameter ensures it.
    explicit AttachingMark(guide::RecordEditor editor) : editor_(editor) { editor_.markAttaching(true); }
    ~AttachingMark() { editor_.markAttaching(false); }
    AttachingMark(const AttachingMark&) = delete;
    AttachingMark& operator=(const AttachingMark&) = delete;

private:
    guide::RecordEditor editor_;
};

}  // namespace

void SRViewMXDrillGuide::setDrillGuide(std::shared_ptr<MXDrillGuide> guide) { attach(std::move(guide), nullptr); }

MXGuideSnapshot SRViewMXDrillGuide::snapshot() const {
    MXGuideSnapshot kept;
    const std::shared_ptr<MXDrillGuide>& guide = guideState(view_).drillGuide;
    if (!guide) return kept;
    // A copy is stored so that later edits to the live guide do not alter the undo step.
    kept.guide = guide->copy();
    // The mesh is kept only for a built guide. Otherwise it stays null, which makes attach ask for
    // a preview when the step is restored.
    if (isRenderedDrillGuide()) kept.built = guide::Build(view_).builtMesh();
    return kept;
}

void SRViewMXDrillGuide::restore(const MXGuideSnapshot& snapshot) {
    // An empty snapshot leaves the attached guide alone, unlike setDrillGuide with null, which
    // removes it.
    if (snapshot.guide) attach(snapshot.guide, snapshot.built);
}

void SRViewMXDrillGuide::attach(std::shared_ptr<MXDrillGuide> guide, vtkSmartPointer<vtkPolyData> built) {
    MXGuideViewState& state = guideState(view_);
    // A different guide, or null, takes the old guide's actors and the view's reference with it.
    // Reattaching the same guide drops just its markers, because the loop below draws one per
    // position again and they would otherwise be doubled.
    if (state.drillGuide && state.drillGuide != guide) {
        guide::Actors(view_).deleteAndRelease();
        state.drillGuide.reset();
    } else if (state.drillGuide) {
        // The same guide again: only its markers go; its nodes stay.
        guide::Actors(view_).deleteNodeMarkers();
    }
    if (!guide) return;
    state.drillGuide = guide;
    // Declared outside the block because it is needed again after the attaching mark has been
    // cleared.
    bool modelMissing = false;
    {
        // The block limits the mark's lifetime: it is cleared at the closing brace, so node
        // selection, the announcement and the preview all run on a guide no longer marked as
        // attaching.
        const guide::RecordEditor editor(guide.get(), view_);
        AttachingMark attaching(editor);
        // Either the study model or the wax-up is enough. A guide type that does not rest on the
        // model leaves this false without looking for one.
        modelMissing = drillGuideRestsOn(guide->type(), MXDrillGuideSupport::Model) && !guide::Queries::hasModel(view_, MXImportedActorStudyModel) &&
                       !guide::Queries::hasModel(view_, MXImportedActorWaxUp);
        // Logged without returning, so the elements, curve and markers are still made; only the
        // display step at the end is skipped.
        if (modelMissing) platform::logError("Error in setDrillGuide : no model");
        // One element per stored position: a node without its element gets a new one of the
        // guide's width and thickness (a plan written before the elements existed); elements
        // beyond the nodes go.
        guide::RecordEditor(editor).matchElementsToPositions();
        guide::RecordEditor(editor).restoreCurve();
        const double opacity = view3d::Opacity::get(view_, QStringLiteral("guidePoints"));
        for (const QVariant& value : guide->point3DPositionArray) {
            const platform::Point3D p = value.value<platform::Point3D>();
            guide::Actors(view_).addNode(p.x, p.y, p.z, view_->point3DDefaultRadius(), 0.0f, 1.0f, 0.0f, opacity);
        }
    }
    // Runs after the loop, once every node has its marker.
    guide::Actors(view_).selectNode();
    // The view has this guide now (whether or not its preview follows).
    guide::RecordEditor(guide.get(), view_).guideAttached();
    // Without the model the preview waits until one is there and something asks for it.
    if (modelMissing) return;
    // A guide given back as it was built shows that built guide again, its sleeves selectable as
    // after its build.
    if (built && guide->renderMode == MXDrillGuideRenderModeBuilt && guide::Build(view_).showBuilt(built)) {
        for (const guide::SleeveEntry& entry : guide::selectSleeves(guide::Queries::records(), false).taken)
            guide::Actors(view_).renderSleeveOutline(entry.key);
        view_->setNeedsDisplay(true);
        platform::log("DrillGuide restored built");
        return;
    }
    guide::Preview(view_).generate(true);
    platform::log("DrillGuide unarchived");
}

void SRViewMXDrillGuide::setPalatalMucosaSupported(bool supported) {
    MXGuideViewState& state = guideState(view_);
    // Stored on the view as well as on the guide, so that createDrillGuide can hand it to guides
    // made later.
    state.palatalMucosaSupported = supported;
    guide::RecordEditor(state.drillGuide.get(), view_).takePalatalSupport(supported);
}

bool SRViewMXDrillGuide::getPalatalMucosaSupported() const { return guideState(view_).palatalMucosaSupported; }

// The alert is reached only while a built guide is shown; otherwise the answer is true without
// disturbing the user, so edits can call this unconditionally.
bool SRViewMXDrillGuide::allowsBuiltDrillGuideDeletion() const { return !isRenderedDrillGuide() || guide::Alerts::builtDrillGuideDeletion(); }

bool SRViewMXDrillGuide::isRenderedDrillGuide() const {
    const auto& guide = guideState(view_).drillGuide;
    return guide && guide->renderMode == MXDrillGuideRenderModeBuilt;
}

void SRViewMXDrillGuide::generateDrillGuideForPreview(bool flag) { guide::Preview(view_).generate(flag); }

void SRViewMXDrillGuide::calibrationDrillGuide() { guide::Calibration(view_).ask(); }

}  // namespace mx
