/*
 * Carries out edits to a guide record and tells the view which kind of change took place. The
 * announcing edits share one pattern: write through the guide pointer if there is one, then call
 * announce with a kind such as Record, Build or Preview. That call stands outside the null check,
 * so the view hears of the edit even without a guide. The quiet edits further down write and
 * return, leaving the announcement to the calling work. Several fields, among them the resolution,
 * the render mode and the type, have more than one writer, which differ in side effects or in
 * whether they announce.
 */
#include "plugin/guide/logic/RecordEditor.h"

#include <algorithm>
#include <memory>

#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"

namespace mx::guide {

using C = GuideChanges;

// ---- Settings --------------------------------------------------------------------------------------

void RecordEditor::setThickness(float value) {
    if (guide_) guide_->setThickness(value);
    announce(C::Record);
}

void RecordEditor::setWidth(float value) {
    if (guide_) guide_->setWidth(value);
    announce(C::Record);
}

void RecordEditor::setAxialOffset(float value) {
    if (guide_) guide_->setAxialOffset(value);
    announce(C::Record);
}

void RecordEditor::setTopThickness(float value) {
    if (guide_) guide_->setTopThickness(value);
    announce(C::Record);
}

void RecordEditor::setAngleX(float value) {
    if (guide_) guide_->setAngleX(value);
    announce(C::Record);
}

void RecordEditor::setPalatalDepth(float value) {
    if (guide_) guide_->palatalDepth = value;
    announce(C::Record);
}

void RecordEditor::setResolution(double value) {
    if (guide_) {
        // A spacing set by hand also ends the automatic choice. setBuildResolution and
        // setResolutionEstimate write the same field but leave this flag as it is, so swapping one
        // for another changes more than the announcement.
        guide_->autoResolution = false;
        guide_->resolution = value;
    }
    announce(C::Record);
}

bool RecordEditor::setSelectedNodeOffsets(float axial, float vestibular, float lingual) {
    if (!guide_ || guide_->drillGuideElements.isEmpty()) return false;
    // The stored index is kept unchecked by selectNode, so it is brought into range here: with 4
    // elements, 7 becomes 3 and -1 becomes 0. The empty test above has to come first, since
    // without elements the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    const int index = std::clamp(int(guide_->indexOfSelectedNode), 0, int(guide_->drillGuideElements.size()) - 1);
    const MXDrillGuideElementPtr& element = guide_->drillGuideElements.at(index);
    if (!element) return false;
    // The three offsets are written together, so a caller changing one has to pass the current
    // values of the other two.
    element->axialOffset = guide_->checked3DPointAxialOffset(axial);
    element->vestOffset = guide_->checked3DPointVestOffset(vestibular);
    element->lingOffset = guide_->checked3DPointLingOffset(lingual);
    announce(C::Record);
    return true;
}

void RecordEditor::selectNode(int index) {
    // No check against the number of elements: code that looks up the element clamps the index
    // itself, as setSelectedNodeOffsets does.
    if (guide_) guide_->indexOfSelectedNode = qint32(index);
    announce(C::Record);
}

void RecordEditor::chooseSleeve(int index) {
    if (guide_) guide_->indexOfSelectedDrillSleeve = qint32(index);
    announce(C::Record);
}

void RecordEditor::setAutoResolution(bool on) {
    if (guide_) guide_->autoResolution = on;
    announce(C::Record);
}

void RecordEditor::setSubtractAntagonist(bool on) {
    if (guide_) guide_->substractAntagonist = on;
    announce(C::Record);
}

void RecordEditor::setSmoothAntagonist(bool on) {
    // The record holds a float here, not a flag: on is stored as 1 and off as 0.
    if (guide_) guide_->smoothAntagonist = on ? 1.0f : 0.0f;
    announce(C::Record);
}

void RecordEditor::showScalarDistance() {
    // The flag stays set until scalarDistanceShown clears it, which is what limits the colouring
    // to one preview.
    if (guide_) guide_->showScalarDistance = true;
    announce(C::Record);
}

// Writes nothing: the guide's own flag is written by takePalatalSupport, which in turn does not
// announce.
void RecordEditor::palatalSupportChanged() { announce(C::Record); }

void RecordEditor::sleeveEdited() { announce(C::Record); }

// ---- The design ------------------------------------------------------------------------------------

void RecordEditor::setType(qint64 type) {
    if (guide_) guide_->setType(type);
    announce(C::Record);
}

void RecordEditor::designChosen() { announce(C::Record); }

void RecordEditor::nodeSelectionShown() { announce(C::Record); }

void RecordEditor::nodesDeleted() { announce(C::Record); }

void RecordEditor::modelsChanged() { announce(C::Record); }

void RecordEditor::guideAttached() { announce(C::Record); }

// ---- The build and the preview ---------------------------------------------------------------------

void RecordEditor::buildChanged() { announce(C::Build); }

void RecordEditor::setBuildResolution(double spacing) {
    // Leaves autoResolution alone, so a spacing picked for the build does not count as one set by
    // hand.
    if (guide_) guide_->resolution = spacing;
    announce(C::Build);
}

void RecordEditor::previewShown() { announce(C::Preview); }

void RecordEditor::previewAsked() { announce(C::PreviewAsked); }

// ---- The view's state ------------------------------------------------------------------------------

void RecordEditor::surfaceVolumeReady() { announce(C::SurfaceVolume); }

void RecordEditor::undercutsChanged() { announce(C::Undercuts); }

void RecordEditor::sleevesChanged() { announce(C::Sleeves); }

// ---- Quiet edits -----------------------------------------------------------------------------------

void RecordEditor::startBuild() {
    if (guide_) guide_->renderMode = MXDrillGuideRenderModeBuilt;
}

void RecordEditor::showBuilt() {
    if (guide_) guide_->renderMode = MXDrillGuideRenderModeBuilt;
}

void RecordEditor::showPreview() {
    if (guide_) guide_->renderMode = MXDrillGuideRenderModePreview;
}

void RecordEditor::scalarDistanceShown() {
    if (guide_) guide_->showScalarDistance = false;
}

void RecordEditor::adoptType(qint64 type) {
    // Same setter as setType, with the same effects on the record; the missing announcement is the
    // difference.
    if (guide_) guide_->setType(type);
}

void RecordEditor::takePalatalSupport(bool on) {
    if (guide_) guide_->palatalMucosaSupported = on;
}

void RecordEditor::keepSleeveSelection(int index) {
    if (guide_) guide_->indexOfSelectedDrillSleeve = qint32(index);
}

void RecordEditor::markAttaching(bool on) {
    if (guide_) guide_->isUnarchiving = on;
}

void RecordEditor::markDeletingActors(bool on) {
    if (guide_) guide_->isDeletingDrillActors = on;
}

void RecordEditor::matchElementsToPositions() {
    if (!guide_) return;
    MXDrillGuide& guide = *guide_;
    // The positions decide the count and the elements follow, so that one index addresses a node
    // in both lists.
    const qsizetype nodes = guide.point3DPositionArray.size();
    while (guide.drillGuideElements.size() > nodes) guide.drillGuideElements.removeLast();
    // After the trimming above, this loop runs only when elements are short: 5 positions and 3
    // elements get 2 new ones at the end, while the first 3 keep their offsets. The zero between
    // width and thickness is the same for each new element.
    while (guide.drillGuideElements.size() < nodes)
        guide.drillGuideElements.append(std::make_shared<MXDrillGuideElement>(guide.width(), 0.0f, guide.thickness()));
}

void RecordEditor::restoreCurve() {
    if (guide_) guide_->restoreCurvedPath();
}

int RecordEditor::insertNode(const double p[3]) {
    if (!guide_) return -1;
    const int index = guide_->insertDrillGuideNodeAtPosition(p);
    // The new node's index comes from the guide, which decides where the position falls; it need
    // not be the last.
    guide_->indexOfSelectedNode = qint32(index);
    return index;
}

void RecordEditor::removePosition(int index) {
    // An index outside the list is ignored. This shortens the position list alone, so until
    // removeNode has run for the same node the lists can differ in length.
    if (guide_ && index >= 0 && index < guide_->point3DPositionArray.size()) guide_->point3DPositionArray.removeAt(index);
}

void RecordEditor::removeFirstPosition() {
    if (guide_ && !guide_->point3DPositionArray.isEmpty()) guide_->point3DPositionArray.removeFirst();
}

void RecordEditor::removeNode(int index) {
    if (guide_) guide_->removeDrillGuideNodeAtIndex(index);
}

void RecordEditor::removeAllNodes() {
    if (!guide_) return;
    guide_->point3DPositionArray.clear();
    // With no nodes left, 0 is a neutral value: the next node to come is selected without further
    // work.
    guide_->indexOfSelectedNode = 0;
    guide_->removeAll3DPoints();
}

void RecordEditor::resetEstimates() {
    if (guide_) guide_->resetInfos();
}

void RecordEditor::setResolutionEstimate(double resolution) {
    if (guide_) guide_->resolution = resolution;
}

void RecordEditor::setOfferedSpacings(double finest, double coarsest) {
    if (!guide_) return;
    // The names count resolution, the values are spacings: the maximum resolution is the finest
    // spacing and so the smaller number. Offered spacings of 0.2 to 0.5 mm store 0.2 here and 0.5
    // in minCalcResolution.
    guide_->maxCalcResolution = finest;
    guide_->minCalcResolution = coarsest;
}

void RecordEditor::setMemoryUsage(double usage) {
    if (guide_) guide_->memoryUsage = usage;
}

void RecordEditor::setBuildDuration(double duration) {
    if (guide_) guide_->buildDuration = duration;
}

}  // namespace mx::guide
