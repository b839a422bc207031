#include "plugin/teeth/logic/RecordEditor.h"

#include <utility>

#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/teeth/logic/ToothArchCurve.h"

namespace mx::teeth {

namespace {

// The arch's per-tooth (per-gap) gum list of a dimension (`Arch`: MX3DTeeth, const or not).
template <class Arch>
auto& gumList(Arch& arch, bool gap, RecordEditor::GumDimension dimension) {
    using Dimension = RecordEditor::GumDimension;
    switch (dimension) {
    case Dimension::VestibularWidth: return gap ? arch.gumInterdentalVWidths : arch.gumToothVWidths;
    case Dimension::LingualWidth: return gap ? arch.gumInterdentalLWidths : arch.gumToothLWidths;
    case Dimension::Depth: return gap ? arch.gumInterdentalDepths : arch.gumToothDepths;
    case Dimension::Height: break;
    }
    return gap ? arch.gumInterdentalHeights : arch.gumToothHeights;
}

}  // namespace

RecordEditor::RecordEditor(std::shared_ptr<MX3DTeeth> arch, UndoRegistration undo, Announcement announce)
    : arch_(std::move(arch)), undo_(std::move(undo)), announce_(std::move(announce)) {}

void RecordEditor::announce() const {
    if (arch_ && announce_) announce_();
}

template <class T>
void RecordEditor::assign(T MX3DTeeth::*field, T value) {
    if (arch_) (*arch_).*field = std::move(value);
    announce();
}

bool RecordEditor::hasCurve() const { return arch_ && arch_->curvedPath; }

void RecordEditor::registerUndo() const {
    if (undo_) undo_();
}

bool RecordEditor::registerUndoAtPress(bool pressed) const {
    if (!pressed || !hasCurve()) return false;
    registerUndo();
    return true;
}

// ---- The arch of teeth ------------------------------------------------------------------------------

void RecordEditor::setNumberOfTeeth(int count) {
    if (hasCurve() && arch_->numberOfTeeth != count) registerUndo();
    assign(&MX3DTeeth::numberOfTeeth, count);
}

void RecordEditor::setToothShapeNumber(const QString& shapeNumber) { assign(&MX3DTeeth::toothShapeNumber, shapeNumber); }

void RecordEditor::setScaleAuto(bool automatic) { assign(&MX3DTeeth::isScaleAuto, automatic); }

void RecordEditor::setMaxillary(bool maxillary) {
    if (arch_) arch_->isMaxillary = maxillary;
}

void RecordEditor::setShiftX(double value) { assign(&MX3DTeeth::xOffset, value); }
void RecordEditor::setShiftY(double value) { assign(&MX3DTeeth::yOffset, value); }
void RecordEditor::setShiftZ(double value) { assign(&MX3DTeeth::zOffset, value); }
void RecordEditor::setMidOffset(double value) { assign(&MX3DTeeth::midOffset, value); }
void RecordEditor::setXTilt(double value) { assign(&MX3DTeeth::xTilt, value); }
void RecordEditor::setYTilt(double value) { assign(&MX3DTeeth::yTilt, value); }
void RecordEditor::setInterProximalOffset(double value) { assign(&MX3DTeeth::interProximalOffset, value); }
void RecordEditor::setIncisorsVersionAngle(double value) { assign(&MX3DTeeth::incisorsVersionAngleLevel, value); }
void RecordEditor::setIncisorsLevel(double value) { assign(&MX3DTeeth::incisorsZLevel, value); }
void RecordEditor::setPostTeethVersionAngle(double value) { assign(&MX3DTeeth::postTeethVersionAngleLevel, value); }
void RecordEditor::setSpeeOffset(double value) { assign(&MX3DTeeth::speeOffset, value); }
void RecordEditor::setInterIncisalLevel(double value) { assign(&MX3DTeeth::interIncisalZLevel, value); }
void RecordEditor::setZSmoothing(double value) { assign(&MX3DTeeth::smoothZCoefficient, value); }

void RecordEditor::setXOffset(const QString& key, double offset) {
    if (arch_) arch_->xOffsetsDictionary.insert(key, offset);
    announce();
}

void RecordEditor::setXOffsetPair(int position, double right, double left) {
    if (!arch_) return;
    arch_->xOffsetsDictionary.insert(QStringLiteral("2%1").arg(position), left);
    arch_->xOffsetsDictionary.insert(QStringLiteral("1%1").arg(position), right);
    announce();
}

void RecordEditor::makeXOffsetsSymmetrical() {
    if (arch_ && arch_->curvedPath) ArchCurve(arch_->curvedPath.get()).mx_computeXOffsetsForMXTeeth(*arch_);
    announce();
}

void RecordEditor::resetXOffsets() {
    if (arch_) arch_->resetOffsetsDictionary();
    announce();
}

void RecordEditor::resetPosition(bool snapshot) {
    if (arch_ && arch_->curvedPath && snapshot) registerUndo();
    if (!arch_) return;
    arch_->xOffset = arch_->yOffset = arch_->zOffset = 0.0;
    arch_->xTilt = arch_->yTilt = 0.0;
    arch_->interProximalOffset = 0.0;
    arch_->midOffset = 0.0;
    arch_->smoothZCoefficient = 0.0;
    announce();
}

void RecordEditor::resetShape(bool snapshot) {
    if (arch_ && arch_->curvedPath && snapshot) registerUndo();
    if (!arch_) return;
    arch_->speeOffset = 0.0;
    arch_->interIncisalZLevel = 0.0;
    arch_->incisorsVersionAngleLevel = 0.0;
    arch_->postTeethVersionAngleLevel = 0.0;
    announce();
}

// ---- The gum bar ------------------------------------------------------------------------------------

void RecordEditor::setShowGum(bool shown) {
    if (arch_) arch_->showGum = shown;
}

bool RecordEditor::hideGumForDrag() {
    if (!arch_) return false;
    const bool shown = arch_->showGum;
    arch_->showGum = false;
    return shown;
}

void RecordEditor::hideGumDuringDrag(bool pressed, bool released, bool& shownBeforeDrag) {
    if (!arch_) return;
    if (pressed) {
        shownBeforeDrag = hideGumForDrag();
    } else if (released && shownBeforeDrag) {
        setShowGum(true);
        shownBeforeDrag = false;
    }
}

void RecordEditor::setGumDimensions(double height, double depth, double vestibularWidth, double lingualWidth) {
    if (!arch_) return;
    arch_->gumHeight = height;
    arch_->gumDepth = depth;
    arch_->gumVWidth = vestibularWidth;
    arch_->gumLWidth = lingualWidth;
}

const QVariantList& RecordEditor::gumEntries(const MX3DTeeth& arch, bool gap, GumDimension dimension) { return gumList(arch, gap, dimension); }

bool RecordEditor::setGumEntry(bool gap, GumDimension dimension, qint64 index, double value) {
    if (!arch_) return false;
    QVariantList& entries = gumList(*arch_, gap, dimension);
    if (index < 0 || index >= entries.size()) return false;
    entries[int(index)] = value;
    return true;
}

// ---- The anchor-pin connectors ----------------------------------------------------------------------

void RecordEditor::setAnchorPinConnectors(bool on) {
    if (arch_) arch_->hasAnchorPinConnectors = on;
}

void RecordEditor::setAnchorPinConnectorsAttached(bool attached) {
    if (arch_) arch_->anchorPinConnectorsAttached = attached;
}

void RecordEditor::setPinDiscarded(TransverseViewData& pin, bool discarded) { pin.setApcDiscard(discarded); }

void RecordEditor::setPinOffset(TransverseViewData& pin, PinOffset offset, double value) {
    switch (offset) {
    case PinOffset::AnchorVestibular: pin.setApcAnchorVestibularOffset(value); break;
    case PinOffset::GumMesioDistal: pin.setApcGumMDOffset(value); break;
    case PinOffset::GumVertical: pin.setApcGumVerticalOffset(value); break;
    case PinOffset::GumVestibular: pin.setApcGumVestibularOffset(value); break;
    }
}

}  // namespace mx::teeth
