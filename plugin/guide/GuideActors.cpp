/*
 * Keeps the surgical guide's actors in a 3D view in step with the guide's record. Actors holds
 * just the view, so its calls look up the workspace's ActorSet and the guide afresh and do little
 * or nothing when either is absent. Node spheres, node outlines and the record's positions and
 * elements are matched by index, so adding or removing a node has to touch them together; sleeve
 * rings and outlines are matched by section key. Changes to the record go through RecordEditor,
 * whose announcements lead back to showSelection. The implant hooks at the end drive the sleeves:
 * a render updates the sleeve, compares a fingerprint of the implant, cancels a running build if
 * it differs and then refreshes the preview.
 */
#include "plugin/guide/GuideActors.h"

#include <QStringList>

#include <algorithm>
#include <vector>

#include <QHash>
#include <QPointer>

#include <vtkActor.h>
#include <vtkOutlineFilter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/guide/logic/GuidePanels.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/MXSRImplantActorHooks.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/PlanActors.h"

namespace mx::guide {

namespace {

// The result may be null; holding the shared pointer in a local keeps the guide alive while a
// RecordEditor works on its raw pointer.
std::shared_ptr<MXDrillGuide> guideOf(SRView* view) { return SRViewMXDrillGuide(view).getDrillGuide(); }

int guideNodeCount(const std::shared_ptr<MXDrillGuide>& guide) { return guide ? int(guide->point3DPositionArray.size()) : 0; }

// A key that is absent is ignored, and an entry without an actor is erased without asking the host
// to delete anything.
void removeFromDictionary(SRView* view, MXActorDictionary& dictionary, const QString& key) {
    auto it = dictionary.find(key);
    if (it == dictionary.end()) return;
    if (it.value()) SRViewMXPolydata(view).mx_deleteActor(it.value());
    dictionary.erase(it);
}

// For outlines, which lie around the sphere or sleeve they mark and must not take a click or drag
// meant for it.
void noPickNoDrag(vtkActor* actor) {
    actor->PickableOff();
    actor->DragableOff();
}

// Works only on an actor whose mapper is a vtkPolyDataMapper; with another mapper, or none, the
// actor keeps what it had.
void showMesh(vtkActor* actor, vtkPolyData* mesh) {
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(mesh);
        mapper->Update();
    }
}

// Inserts `actor` at the guide's selected node (appended while the guide is restored or when that
// index is out of range, logged with `where`).
void insertAtSelectedNode(SRView* view, MXActorArray& list, const vtkSmartPointer<vtkActor>& actor, const char* where) {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    const int index = guide ? guide->indexOfSelectedNode : -1;
    if (!guide || guide->isUnarchiving) {
        list.append(actor);
    } else if (index < 0 || index > list.size()) {
        // An index equal to the size is still valid and inserts at the end: with 3 entries, index
        // 3 goes in quietly, while 4 or -1 is logged and appended.
        platform::logError(QString::fromLatin1(where).arg(index));
        list.append(actor);
    } else {
        list.insert(index, actor);
    }
}

}  // namespace

Actors::Actors(SRView* view) : view_(view) {}

// Null means the view has no actor registry at the moment. The pointer belongs to the registry, so
// it is fetched again in each method rather than kept.
ActorSet* Actors::set() const {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    return s.actors ? &s.actors->part<ActorSet>() : nullptr;
}

// ---- Nodes -----------------------------------------------------------------------------------------

void Actors::addNode(double x, double y, double z, float radius, float red, float green, float blue, double opacity) {
    MXActorArray made;
    view3d::Picking(view_).mx_add3DPoint(x, y, z, radius, red, green, blue, opacity, made);
    if (made.isEmpty()) return;
    ActorSet* a = set();
    if (!a) return;
    // The sphere goes in before its outline. Both are placed by the same rule from the same
    // selected index, each against its own list, which keeps the two lists parallel.
    insertAtSelectedNode(view_, a->nodeActors, made.first(), "mx_add3DPoint : selected node %1 out of range, appended");
    renderNodeOutline(made.first());
    // Comes last because the outline was just made with opacity 0 and shows only once the
    // selection is applied.
    selectNode();
}

// Builds the box from the sphere's own mesh, read through its mapper. A sphere without a poly data
// mapper or mesh gets no outline, and then the outline list is one shorter than the sphere list.
void Actors::renderNodeOutline(vtkActor* nodeActor) {
    ActorSet* a = set();
    if (!nodeActor || !a) return;
    auto* nodeMapper = vtkPolyDataMapper::SafeDownCast(nodeActor->GetMapper());
    if (!nodeMapper || !nodeMapper->GetInput()) return;
    auto outline = vtkSmartPointer<vtkOutlineFilter>::New();
    outline->SetInputData(nodeMapper->GetInput());
    outline->Update();
    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    // The copy is detached from the outline filter, which goes away at the end of this method
    // while the actor keeps its mesh.
    auto box = vtkSmartPointer<vtkPolyData>::New();
    box->DeepCopy(outline->GetOutput());
    showMesh(actor, box);
    actor->GetProperty()->SetColor(0.0, 1.0, 0.0);
    // Outlines are hidden and shown by opacity alone, 0 or 1; they stay in the scene, so selecting
    // a node needs no new actor.
    actor->GetProperty()->SetOpacity(0.0);
    noPickNoDrag(actor);
    insertAtSelectedNode(view_, a->nodeOutlineActors, actor,
                         "_renderDrillGuideNodeOutlineFor3DPointActor : node %1 out of range, appended");
}

// Takes away the sphere, the position and the outline at the same index. The guide's curve node
// and element are left to the caller: removeNodeAndRefresh drops the one at that index,
// removeAllNodes drops them together at the end.
void Actors::removeNodeAt(int index) {
    ActorSet* a = set();
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    if (!a || !guide) return;
    MXActorArray& spheres = a->nodeActors;
    vtkActor* actor = index >= 0 && index < spheres.size() ? spheres[index].Get() : nullptr;
    if (!actor) {
        platform::logError(QStringLiteral("_removeDrillGuidePointAtIndex : actor is nil"));
        return;
    }
    // The renderer lets go of the sphere while the list still holds it; `actor` is a raw pointer
    // and may dangle once removeAt has dropped the list's reference.
    if (vtkRenderer* renderer = view_->aRenderer()) renderer->RemoveActor(actor);
    view_->unselectAllActors();
    spheres.removeAt(index);
    RecordEditor(guide.get(), view_).removePosition(index);
    deleteNodeOutlineAt(index);
    view_->setNeedsDisplay(true);
}

void Actors::removeNodeAndRefresh(int index) {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    if (!guide || index < 0 || index >= guide->point3DPositionArray.size()) return;
    // The curve node and the element go only with the sphere and the position, so that the four
    // lists stay in step.
    const qsizetype before = guide->point3DPositionArray.size();
    removeNodeAt(index);
    // removeNodeAt returns nothing, so an unchanged number of positions is how a failed removal is
    // noticed; the curve node and element then stay too.
    if (guide->point3DPositionArray.size() == before) return;
    RecordEditor(guide.get(), view_).removeNode(index);
    SRViewMXDrillGuide(view_).generateDrillGuideForPreview(true);
    const int left = int(guide->drillGuideElements.size());
    if (SettingsWindow(view_).exists() && left > 0) {
        // Keeps the index, which now names the node that followed, unless the last node went. With
        // 4 nodes, removing index 1 selects 1 again; removing index 3 leaves 3 nodes, and 3 > 2
        // selects 2.
        RecordEditor(guide.get(), view_).selectNode(index > left - 1 ? index - 1 : index);
        selectNode();
    }
}

void Actors::removeAllNodes() {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    if (!guide) return;
    if (ActorSet* a = set()) {
        // One pass over the spheres: an entry without its actor is dropped (logged) rather than
        // left to stop the loop.
        const int spheres = int(a->nodeActors.size());
        // The pass count is fixed beforehand, so the loop ends after at most one pass per sphere
        // even if a removal fails to shorten the list.
        for (int pass = 0; pass < spheres && !a->nodeActors.isEmpty(); ++pass) {
            if (!a->nodeActors.first()) {
                platform::logError(QStringLiteral("_removeAllDrillGuide3DPoints : node without actor skipped"));
                // removeNodeAt would return at once on an entry without an actor, so its three
                // parts, list entry, position and outline, are dropped here by hand.
                a->nodeActors.removeFirst();
                RecordEditor(guide.get(), view_).removeFirstPosition();
                deleteNodeOutlineAt(0);
                continue;
            }
            removeNodeAt(0);
        }
        // Catches outlines left over when there were more of them than spheres.
        deleteAllNodeOutlines();
    }
    // The guide's own nodes.
    RecordEditor(guide.get(), view_).removeAllNodes();
}

void Actors::deleteNodeMarkers() {
    ActorSet* a = set();
    if (!a) return;
    for (const MXActorPtr& actor : a->nodeActors)
        if (actor) SRViewMXPolydata(view_).mx_deleteActor(actor);
    // The list is emptied after the loop, since the loop reads its entries; the record's positions
    // are not touched, unlike in removeNodeAt.
    a->nodeActors.clear();
    deleteAllNodeOutlines();
}

// ---- Selection outlines ----------------------------------------------------------------------------

void Actors::selectSleeve(const QString& key) {
    // Outside the guide modes this returns before anything is hidden, so an outline already shown
    // stays as it is.
    if (!Modes::isGuideMode(MXSRViewPlanState::forView(view_).mode)) return;
    if (ActorSet* a = set()) view3d::PlanActors(view_).selectOutlineForDictionary(a->sleeveOutlineActors, key);
}

void Actors::unselectAllSleeveOutlines() {
    if (ActorSet* a = set())
        for (const MXActorPtr& actor : a->sleeveOutlineActors)
            if (actor) actor->GetProperty()->SetOpacity(0.0);
    view_->setNeedsDisplay(true);
}

void Actors::unselectAllNodeOutlines() {
    ActorSet* a = set();
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    const int outlines = a ? int(a->nodeOutlineActors.size()) : 0;
    // A missing guide and a missing actor set both count as 0 here, so having neither is no
    // mismatch. When the counts differ, nothing is hidden and no redraw is asked for.
    if (guideNodeCount(guide) != outlines) {
        platform::logError(QStringLiteral("Error : nodesCount != outlineCount"));
        return;
    }
    if (a)
        for (const MXActorPtr& actor : a->nodeOutlineActors)
            if (actor) actor->GetProperty()->SetOpacity(0.0);
    view_->setNeedsDisplay(true);
}

void Actors::selectNode() {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    if (!guide || guide->isUnarchiving) return;
    const int selected = guide->indexOfSelectedNode;
    // Comes before the checks on the outlines, so the selection is reported even when there is no
    // outline to show. The index was read beforehand, so what follows uses the selection as it
    // stood on entry.
    RecordEditor(guide.get(), view_).nodeSelectionShown();
    ActorSet* a = set();
    if (!a || a->nodeOutlineActors.isEmpty()) return;
    MXActorArray& outlines = a->nodeOutlineActors;
    if (selected < 0 || selected >= outlines.size()) {
        platform::logError(QStringLiteral("*** Error 1 in mx_selectDrillGuideNode"));
        return;
    }
    // The selected index names an element of the guide as well as an outline; with unequal counts
    // the outline at that index might belong to another node, so the display is left alone.
    if (guide->drillGuideElements.size() != outlines.size()) {
        platform::logError(QStringLiteral("*** Error 2 in mx_selectDrillGuideNode"));
        return;
    }
    showNodeOutlineAlone(outlines, selected);
}

void Actors::showNodeOutlineAlone(MXActorArray& outlines, int selected) {
    for (int i = 0; i < outlines.size(); ++i)
        if (outlines[i]) outlines[i]->GetProperty()->SetOpacity(i == selected ? 1.0 : 0.0);
    view_->setNeedsDisplay(true);
}

void Actors::showSelection() {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    if (!guide || guide->isUnarchiving || !SettingsWindow(view_).exists()) return;
    const QStringList keys = Queries::implantKeys();
    // The stored index is brought into the range of the current keys before use, which is why an
    // empty key list has to be skipped.
    if (!keys.isEmpty()) selectSleeve(keys.at(SleevePanelRules::selectedIndex(guide->indexOfSelectedDrillSleeve, int(keys.size()))));
    ActorSet* a = set();
    if (!a) return;
    MXActorArray& outlines = a->nodeOutlineActors;
    const int selected = guide->indexOfSelectedNode;
    // The same two conditions as in selectNode, but without log lines. Calling selectNode here
    // instead would announce the selection from within an announcement.
    if (selected < 0 || selected >= outlines.size() || guide->drillGuideElements.size() != outlines.size()) return;
    showNodeOutlineAlone(outlines, selected);
}

void Actors::observeChanges(SRView* view, const void* owner) {
    // The observer can outlive the view; the guarded pointer turns null when the view is
    // destroyed, and the callback then does nothing.
    const QPointer<SRView> guarded(view);
    GuideChanges::observe(view, owner, [guarded](GuideChanges::Kinds) {
        if (guarded) Actors(guarded).showSelection();
    });
}

// Makes the outline actor on the first call for a key and afterwards only replaces its mesh.
// Opacity is set just at creation, so an outline that is showing stays visible while its sleeve
// moves.
void Actors::renderSleeveOutline(const QString& key) {
    ActorSet* a = set();
    const TransverseViewDataDic* records = MXRun::isOn() ? MXRun::sectionRecords() : nullptr;
    if (!a || !records) return;
    const TransverseViewDataPtr record = records->value(key);
    if (!record || !record->drillSleeve()) return;
    vtkActor* actor = a->sleeveOutlineActors.value(key).Get();
    if (!actor) {
        vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
        if (!made) return;
        made->GetProperty()->SetColor(0.0, 1.0, 0.0);
        made->GetProperty()->SetRepresentationToWireframe();
        made->GetProperty()->SetOpacity(0.0);
        noPickNoDrag(made);
        // The dictionary's reference keeps the actor alive once `made` goes out of scope; the raw
        // `actor` pointer relies on it.
        a->sleeveOutlineActors.insert(key, made);
        actor = made.Get();
    }
    double start[3], end[3];
    record->drillSleeve()->axisSegment(start, end);
    showMesh(actor, view3d::PlanActors::outlinePolyDataFromPoint(start, end, record->drillSleeve()->outerRadius()));
}

// ---- Deleting --------------------------------------------------------------------------------------

void Actors::deleteSleeveOutline(const QString& key) {
    if (ActorSet* a = set()) removeFromDictionary(view_, a->sleeveOutlineActors, key);
}

void Actors::deleteAllSleeveOutlines() {
    ActorSet* a = set();
    if (!a) return;
    // The keys are copied first because each deletion erases an entry from the dictionary that
    // would otherwise be walked.
    const QStringList keys = a->sleeveOutlineActors.keys();
    for (const QString& key : keys) deleteSleeveOutline(key);
}

void Actors::deleteNodeOutlineAt(int index) {
    ActorSet* a = set();
    if (!a) return;
    MXActorArray& outlines = a->nodeOutlineActors;
    if (index >= 0 && index < outlines.size()) {
        if (outlines[index]) SRViewMXPolydata(view_).mx_deleteActor(outlines[index]);
        outlines.removeAt(index);
    }
    // Also reached when the index was out of range, so a call on an already empty list still
    // updates the window controller.
    if (outlines.isEmpty()) SRViewMXAdd(view_).shouldUpdateDisplayWindowController();
}

void Actors::deleteAllNodeOutlines() {
    ActorSet* a = set();
    while (a && !a->nodeOutlineActors.isEmpty()) deleteNodeOutlineAt(0);
}

// Remembers the selected sleeve by key, since its index shifts when an earlier one goes. With A,
// B, C and C selected (2), deleting A leaves B, C and stores 1, still C. Deleting the selected C
// itself leaves index 2, which is then limited to 1, so B becomes selected.
void Actors::deleteSleeve(const QString& key) {
    ActorSet* a = set();
    if (!a) {
        platform::log(QStringLiteral("actors.drillSleeveActorDic is nil"));
        return;
    }
    MXActorDictionary& sleeves = a->sleeveActors;
    // Without any ring this returns before the outline is deleted; deleteAll therefore clears the
    // sleeve outlines in a step of its own.
    if (sleeves.isEmpty()) return;
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    // The sleeve selected before the deletion (keys in string order).
    QStringList sorted = sleeves.keys();
    const int n = int(sorted.size());
    int selected = std::max(guide ? int(guide->indexOfSelectedDrillSleeve) : 0, 0);
    // The dictionary is not empty here, so n is at least 1 and the limited index can be used to
    // read a key.
    if (selected >= n - 1) selected = n - 1;
    const QString selectedKey = sorted[selected];
    removeFromDictionary(view_, sleeves, key);
    if (guide) {
        if (selectedKey != key) {
            const QStringList remaining = sleeves.keys();
            const qsizetype position = remaining.indexOf(selectedKey);
            if (position >= 0) RecordEditor(guide.get(), view_).keepSleeveSelection(int(position));
        }
        const int count = int(sleeves.size());
        // Read again from the record, because the step above may have stored a new index. With no
        // sleeve left there is no upper limit to apply and the index is just kept from being
        // negative.
        int index = std::max(int(guide->indexOfSelectedDrillSleeve), 0);
        if (count > 0 && index >= count - 1) index = count - 1;
        RecordEditor(guide.get(), view_).keepSleeveSelection(index);
    }
    deleteSleeveOutline(key);
}

void Actors::deleteLiteActors() {
    if (ActorSet* a = set()) {
        const QStringList keys = a->sleeveActors.keys();
        for (const QString& key : keys) deleteSleeve(key);
    }
    platform::log(QStringLiteral("Delete arch actor"));
    view3d::PlanActors(view_).deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRDrillArchActor));
}

void Actors::deleteBuiltActor() {
    view3d::PlanActors(view_).deleteActorFromActorsDictionaryWithKey(QString::fromLatin1(MXSRDrillGuideActor));
    if (const std::shared_ptr<MXDrillGuide> guide = guideOf(view_)) RecordEditor(guide.get(), view_).showPreview();
}

void Actors::deleteAll() {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view_);
    if (!guide) return;
    // The guide a running build makes is going: the build is cancelled and its result dropped.
    if (Build build(view_); build.isRunning()) build.planChanged();
    RecordEditor editor(guide.get(), view_);
    // While this mark is set, allowsRender refuses to render implants, so no sleeve is updated and
    // no preview refreshed halfway through the removal. A return added before the mark is cleared
    // would leave the implants blocked.
    editor.markDeletingActors(true);
    // The bone's volume is the region around the first node: it goes with the nodes.
    if (drillGuideRestsOn(guide->type(), MXDrillGuideSupport::Bone)) SurfaceVolumeHost::discard(view_);
    removeAllNodes();
    deleteLiteActors();
    deleteBuiltActor();
    deleteAllSleeveOutlines();
    editor.markDeletingActors(false);
    editor.resetEstimates();
    SRViewMXAdd(view_).shouldUpdateDisplayWindowController();
}

void Actors::deleteAndRelease() {
    deleteAll();
    // The release follows deleteAll, which needs the guide to find its nodes and does nothing once
    // there is none.
    SRViewMXDrillGuide(view_).releaseDrillGuide();
}

// ---- Other -----------------------------------------------------------------------------------------

void Actors::boundsIntersection(double result[6], const double patientBounds[6], const double guideBounds[6]) const {
    // Bounds run xmin, xmax, ymin, ymax, zmin, zmax. For a guide with z 10 to 30 and a patient
    // with z -5 to 60, a maxillary model gives -7 to 32 and another gives 8 to 62. In x and y only
    // the guide counts. Without model services the model is taken as not maxillary.
    const double* p = patientBounds;
    const double* g = guideBounds;
    result[0] = g[0] - 2.0;
    result[1] = g[1] + 2.0;
    result[2] = g[2] - 2.0;
    result[3] = g[3] + 2.0;
    MXModelServices* m = MXModelServices::shared();
    const bool maxillary = m && m->isMaxillary(view_);
    if (maxillary) {
        result[4] = p[4] - 2.0;
        result[5] = g[5] + 2.0;
    } else {
        result[4] = g[4] - 2.0;
        result[5] = p[5] + 2.0;
    }
}

// ---- The guide's part of the implants' rendering -----------------------------------------------------

namespace {

// What the guide was last told of each implant: where it stands, its size and system, whether the
// guide holds it, and its sleeve as it stands now. A build started before any of it changed no
// longer describes the plan.
struct ImplantFingerprints : MXSRViewFeatureState {
    explicit ImplantFingerprints(SRView*) {}
    // With the fingerprints gone, the first render of an implant in the new workspace counts as a
    // change.
    void workspaceWillStart() override { byKey.clear(); }
    QHash<QString, std::vector<double>> byKey;
};

// Gives 11 numbers without a sleeve and 25 with one, so gaining or losing a sleeve alone makes two
// fingerprints differ. The comparison is exact. A further implant or sleeve value that a build
// depends on has to be added here, or changing it will not cancel a running build.
std::vector<double> fingerprintOf(const TransverseViewData& record, const double p0[3], const double p1[3]) {
    std::vector<double> f = {p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], double(record.implantWidth()), double(record.implantLength()),
                             double(record.implantId()), record.containsImplant() ? 1.0 : 0.0, record.discardFromDrillguide() ? 1.0 : 0.0};
    if (const MXDrillSleevePtr& sleeve = record.drillSleeve()) {
        double collar[3], tangent[3];
        sleeve->getCollarPoint(collar);
        sleeve->getTangent(tangent);
        f.insert(f.end(), {collar[0], collar[1], collar[2], tangent[0], tangent[1], tangent[2], sleeve->innerRadius(),
                           sleeve->outerRadius(), sleeve->length(), sleeve->distanceFromCollar(), sleeve->drillLength(),
                           double(sleeve->fitFactor()), sleeve->isBoneScrewSleeve() ? 1.0 : 0.0,
                           sleeve->isAnchorPinSleeve() ? 1.0 : 0.0});
    }
    return f;
}

// An implant changed (or came or went): a build under way no longer describes the plan, so it is
// cancelled and its result dropped, whichever edit (move, turn, length, diameter, deletion, undo)
// brought the implant here. The guide's preview does not run during a build, so this is the one
// place an implant edit is sure to reach the build.
void implantChanged(SRView* view) {
    Build build(view);
    if (build.isRunning()) build.planChanged();
}

// No implant is rendered while the guide deletes its actors.
bool allowsRender(SRView* view) {
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    // A view without a guide may render: willRender then creates the guide.
    return !(guide && guide->isDeletingDrillActors);
}

// The view gets its guide; the implant's sleeve follows the implant (its system tells a bone
// screw's or an anchor pin's sleeve); the guide's change is announced.
void willRender(SRView* view, const QString& key, const double p0[3], const double p1[3]) {
    std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    if (!guide) guide = SRViewMXDrillGuide(view).createDrillGuide();
    const TransverseViewDataDic* records = MXRun::isOn() ? MXRun::sectionRecords() : nullptr;
    const TransverseViewDataPtr record = records ? records->value(key) : nullptr;
    if (!record) return;
    const float width = record->implantWidth();
    // The record's length times 10 gives millimetres: 1.1 becomes 11.
    const float length = record->implantLength() * 10.0f;
    const qint64 id = record->implantId();
    MXCatalogueDyn* catalogue = MXRun::catalogue();
    const MXDrillSleevePtr& sleeve = record->drillSleeve();
    if (record->containsImplant() && sleeve && catalogue) {
        sleeve->setImplantLength(length);
        const float shank = catalogue->shankLengthForImplantId(id);
        if (shank > 0.0f) {
            // With a length of 11 mm and a shank of 3 mm the drill length is set to 14 and locked.
            // Without a shank the lock is lifted and the drill length is left as it was.
            sleeve->setDrillLength(double(length) + double(shank));
            sleeve->setDrillLengthLocked(true);
        } else {
            sleeve->setDrillLengthLocked(false);
        }
        const bool screw = catalogue->isBoneScrewForImplantId(id);
        sleeve->setIsBoneScrewSleeve(screw);
        const bool pin = catalogue->isAnchorPinForImplantId(id);
        sleeve->setIsAnchorPinSleeve(pin);
        sleeve->setCollarPoint(p0);
        double tangent[3];
        if (screw || pin) {
            // A bone screw's sleeve holds the screw itself: half its width, in millimetres.
            if (screw) sleeve->setInnerRadius(double(width) * 10.0 / 2.0);
            // Replaces the drill length set from the shank above: for a screw or pin it is the
            // implant's length alone. The lock stays as the shank decided it.
            sleeve->setDrillLength(double(record->implantLength()) * 10.0);
            // The two points are passed in the opposite order to the other implants, so the axis
            // of a screw's or pin's sleeve runs the other way along the same line.
            SRViewMXPolydata::normalizedVector(tangent, p1, p0);
        } else {
            SRViewMXPolydata::normalizedVector(tangent, p0, p1);
        }
        sleeve->setTangent(tangent);
    }
    // Taken after the sleeve has been brought up to date; taken earlier, it would describe the
    // sleeve of the previous render and miss this one's change.
    std::vector<double> fingerprint = fingerprintOf(*record, p0, p1);
    QHash<QString, std::vector<double>>& known = MXSRViewPlanState::forView(view).feature<ImplantFingerprints>().byKey;
    // An implant drawn again unchanged matches its stored fingerprint and leaves a running build
    // alone; a key not yet known counts as changed.
    if (const auto it = known.constFind(key); it == known.cend() || it.value() != fingerprint) {
        known.insert(key, std::move(fingerprint));
        implantChanged(view);
    }
    editorOf(view).sleevesChanged();
}

// A body made now becomes the guide's selected sleeve; the preview is refreshed unless a built
// guide is shown.
void rendered(SRView* view, const QString& key, bool made) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    if (made && s.actors)
        if (const std::shared_ptr<MXDrillGuide> guide = guideOf(view))
            RecordEditor(guide.get(), view).keepSleeveSelection(int(s.actors->implantActorDic.keys().indexOf(key)));
    if (SRViewMXDrillGuide drillGuide(view); !drillGuide.isRenderedDrillGuide()) drillGuide.generateDrillGuideForPreview(true);
}

// The implant's sleeve goes; without implants the guide has nothing to hold and goes with them.
void deleted(SRView* view, const QString& key) {
    // Forgetting the fingerprint makes an implant that returns under the same key, for example by
    // undo, count as changed even when its values are identical.
    MXSRViewPlanState::forView(view).feature<ImplantFingerprints>().byKey.remove(key);
    implantChanged(view);
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    if (!guideOf(view) || !s.actors) return;
    // This counts on the deleted implant's actor having already left the dictionary; if it were
    // still there, deleting the last implant would take this branch and the guide would stay.
    if (!s.actors->implantActorDic.isEmpty()) {
        Actors(view).deleteSleeve(key);
        editorOf(view).sleevesChanged();
    } else {
        Actors(view).deleteAndRelease();
    }
}

// The initialiser exists for its side effect, registering the four hooks when the module's statics
// are set up; the comma expression merely gives the constant a value. The hooks are listed in the
// order in which an implant passes through them.
const bool registered = (view3d::ImplantActors::set(10, QStringLiteral("guide"), {allowsRender, willRender, rendered, deleted}), true);

}  // namespace

}  // namespace mx::guide
