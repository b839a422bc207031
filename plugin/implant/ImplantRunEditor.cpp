/*
 * Connects the record editor to a live planning run. runEditor hands the editor references to the
 * run's records, a callback that registers undo snapshots, and a RunPlanning that turns the
 * editor's requests into calls on the run's views and guide. RunPlanning keeps nothing but the hub
 * and makes its helpers anew for each call, so it follows the run's present state. runSelection
 * does the same for the selected implant with two small setters.
 */
#include "plugin/implant/ImplantRunEditor.h"

#include <memory>
#include <utility>

#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/ImplantUndo.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXView3DServices.h"

namespace mx::implant {

namespace {

// The run's side of an implant edit.
class RunPlanning final : public Planning {
public:
    explicit RunPlanning(MXPluginHub& hub) : hub_(hub) {}

    void setLength(const QString& key, float length) override { MXImplantEditing(hub_).setImplantLengthInMm(key, length); }
    // The editor's caller has asked the built guide's question: MXImplantEditing does not ask again.
    void tiltBuccoLingual(const QString& key, float delta) override { MXImplantEditing(hub_).rotateImplantWithDeltaBLAngle(key, delta, true); }
    // The last argument is true for the same reason as in the tilt above: the guide question has
    // already been asked.
    void tiltMesioDistal(const QString& key, float delta) override { MXImplantEditing(hub_).rotateImplantWithDeltaMDAngle(key, delta, true); }
    QStringList parallelizeTo(const QString& key) override { return MXImplantEditing(hub_).parallelizeImplantsToImplantAtKey(key); }
    QString moveAlongArch(const QString& key, float step) override { return MXImplantEditing(hub_).moveXCPRViewRoisWithDistance(key, step); }
    void flipCurrent() override { MXImplantEditing(hub_).flip(); }
    // Read from the run at each call, so the edits of the current implant follow a change of
    // section.
    QString currentKey() const override { return RunRecords::of(hub_).ftspKey; }
    // The keyboard's edits ask the built guide's question through the editor.
    void tiltCurrentBuccoLingual(float delta) override { MXImplantEditing(hub_).rotateImplantWithDeltaBLAngle(currentKey(), delta, true); }
    void tiltCurrentMesioDistal(float delta) override { MXImplantEditing(hub_).rotateImplantWithDeltaMDAngle(currentKey(), delta, true); }
    // The overload without a key acts on the current section and reports a bool, where the keyed
    // one returns a key string.
    bool moveCurrentAlongArch(float step) override { return MXImplantEditing(hub_).moveXCPRViewRoisWithDistance(step); }
    void moveCurrentAxis(float dx, float dy) override {
        // Each direction is a separate edit and a zero part is skipped: dx = 0 and dy = 0.5 lead
        // to the vertical move alone.
        if (dx != 0.0f) MXImplantEditing(hub_).moveXTransverseViewRoiWithDistance(dx);
        if (dy != 0.0f) MXImplantEditing(hub_).moveYTransverseViewRoiWithDistance(dy);
    }
    void askDelete(const QString& key, std::function<void()> whenConfirmed, std::function<void()> whenDeleted) override {
        Entries(hub_).askDeleteImplant(key, std::move(whenConfirmed), std::move(whenDeleted));
    }
    void leftOutOfGuide(const QString& key) override {
        // The sleeve actor belongs to the 3D view, so there is nothing to remove while that view
        // is not open.
        if (hub_.getSRView()) MXView3DServices::of(hub_).deleteDrillSleeveActorForKey(key);
    }
    void abutmentAdded(const QString&) override {
        // The key is ignored because the opacity call names no single implant.
        if (hub_.getSRView()) MXView3DServices::of(hub_).setImplantTubeActorsOpacity(0.5);
    }
    bool builtGuideMayGo() override { return MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView()); }
    // A preview follows the implants by itself; a built guide gives way to its preview.
    void guideFollows() override {
        // The check for a built guide keeps a running preview from being generated again at each
        // edit.
        if (MXGuideServices::showsBuiltGuide(hub_.getSRView())) MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
    }

private:
    MXPluginHub& hub_;
};

}  // namespace

RecordEditor runEditor(MXPluginHub* hub) {
    // Without a run the edits have no records to change: they change these, which nothing reads.
    static TransverseViewDataDic none;
    static CurrentImplantRecord noImplant;
    if (!hub) return RecordEditor(none, noImplant, nullptr, {});
    RunRecords& run = RunRecords::of(*hub);
    // The undo callback and RunPlanning both hold on to the hub without owning it. The shared
    // pointer keeps RunPlanning alive as long as the returned editor needs it.
    return RecordEditor(run.transverseViewDataDic, run.currentImplant, hub->catalogue(),
                        [hub](const QString& key) { Undo::registerAtKey(hub->undoManager(), key); }, std::make_shared<RunPlanning>(*hub));
}

Selection::RunSelection runSelection(MXPluginHub* hub) {
    // An empty RunSelection carries no setters, so a choice made without a run has nowhere to be
    // written.
    if (!hub) return {};
    // The setters look the records up when they are called, and write the index and the key
    // separately.
    return {[hub](qint64 index) { implant::RunRecords::of(*hub).indexOfSelectedImplant = index; }, [hub](const QString& key) { implant::RunRecords::of(*hub).selectedFtspKey = key; }};
}

}  // namespace mx::implant
