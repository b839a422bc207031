#include "plugin/guide/logic/SettingsEdits.h"

#include <algorithm>
#include <utility>

#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"

namespace mx::guide {

SettingsEdits::SettingsEdits(MXDrillGuide& guide, UndoRegistration guideUndo, UndoRegistration sleeveUndo)
    : guide_(guide), guideUndo_(std::move(guideUndo)), sleeveUndo_(std::move(sleeveUndo)) {}

void SettingsEdits::registerUndo() const {
    if (guideUndo_) guideUndo_();
}

void SettingsEdits::snapshotIf(bool snapshot) const {
    if (snapshot) registerUndo();
}

// ---- Typed values ----------------------------------------------------------------------------------

void SettingsEdits::setThickness(float value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.setThickness(value);
}

void SettingsEdits::setWidth(float value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.setWidth(value);
}

void SettingsEdits::setAxialOffset(float value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.setAxialOffset(value);
}

void SettingsEdits::setTopThickness(float value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.setTopThickness(value);
}

void SettingsEdits::setAngleX(float value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.setAngleX(value);
}

void SettingsEdits::setPalatalDepth(float value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.palatalDepth = value;
}

void SettingsEdits::setResolution(double value, bool snapshot) {
    snapshotIf(snapshot);
    guide_.autoResolution = false;
    guide_.resolution = value;
}

bool SettingsEdits::setSelectedNodeOffsets(float axial, float vestibular, float lingual, bool snapshot) {
    snapshotIf(snapshot);
    if (guide_.drillGuideElements.isEmpty()) return false;
    const int index = std::clamp(int(guide_.indexOfSelectedNode), 0, int(guide_.drillGuideElements.size()) - 1);
    const MXDrillGuideElementPtr& element = guide_.drillGuideElements.at(index);
    if (!element) return false;
    element->axialOffset = guide_.checked3DPointAxialOffset(axial);
    element->vestOffset = guide_.checked3DPointVestOffset(vestibular);
    element->lingOffset = guide_.checked3DPointLingOffset(lingual);
    return true;
}

void SettingsEdits::setSleeveValue(MXDrillSleeve* sleeve, SleeveField field, double value, bool snapshot) {
    if (snapshot && sleeveUndo_) sleeveUndo_();
    SleevePanelRules::apply(sleeve, field, value);
}

// ---- Undoable --------------------------------------------------------------------------------------

void SettingsEdits::selectNode(int index) {
    registerUndo();
    guide_.indexOfSelectedNode = index;
}

void SettingsEdits::chooseSleeve(int index) {
    registerUndo();
    guide_.indexOfSelectedDrillSleeve = index;
}

void SettingsEdits::setAutoResolution(bool on) {
    registerUndo();
    guide_.autoResolution = on;
}

// ---- Not undoable ----------------------------------------------------------------------------------

void SettingsEdits::setSubtractAntagonist(bool on) { guide_.substractAntagonist = on; }

void SettingsEdits::setSmoothAntagonist(bool on) { guide_.smoothAntagonist = on ? 1.0f : 0.0f; }

void SettingsEdits::showScalarDistance() { guide_.showScalarDistance = true; }

int SettingsEdits::selectSleeve(int count) {
    if (count <= 0) return -1;
    const int selected = SleevePanelRules::selectedIndex(guide_.indexOfSelectedDrillSleeve, count);
    if (selected != guide_.indexOfSelectedDrillSleeve) guide_.indexOfSelectedDrillSleeve = selected;
    return selected;
}

}  // namespace mx::guide
