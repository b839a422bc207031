/*
 * Edits a tooth arch record and posts the kinds of change of a view's teeth. Most single-value
 * arch setters go through assign(), while edits of several fields write them all and then call
 * announce() once. The gum, connector and layout writers change the record silently. In a layout,
 * buildUserCurve() comes before buildNodeCurve(), which copies the user's curve, and startLayout()
 * comes before placeTooth() and setWidths(), whose entries it would otherwise clear. The static
 * functions at the end touch no record and only choose the bits to post.
 */
#include "plugin/teeth/logic/RecordEditor.h"

#include <utility>

#include "host/records/CPRCurvedPath.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "plugin/teeth/logic/ToothArchCurve.h"

namespace mx::teeth {

namespace {

// The arch's per-tooth (per-gap) gum list of a dimension (`Arch`: MX3DTeeth, const or not).
template <class Arch>
auto& gumList(Arch& arch, bool gap, RecordEditor::GumDimension dimension) {
    using Dimension = RecordEditor::GumDimension;
    // Each list is returned by reference, so setGumEntry() writes into the record itself, and a
    // const arch yields a const list. For example, `gap` with Depth gives gumInterdentalDepths.
    // Height leaves the switch for the last return, which gives the function a result on every
    // path.
    switch (dimension) {
    case Dimension::VestibularWidth: return gap ? arch.gumInterdentalVWidths : arch.gumToothVWidths;
    case Dimension::LingualWidth: return gap ? arch.gumInterdentalLWidths : arch.gumToothLWidths;
    case Dimension::Depth: return gap ? arch.gumInterdentalDepths : arch.gumToothDepths;
    case Dimension::Height: break;
    }
    return gap ? arch.gumInterdentalHeights : arch.gumToothHeights;
}

}  // namespace

RecordEditor::RecordEditor(std::shared_ptr<MX3DTeeth> arch, UndoRegistration undo, FollowUp followUp, const void* view)
    : arch_(std::move(arch)), undo_(std::move(undo)), followUp_(std::move(followUp)), view_(view) {}

// Setters that write under their own `if (arch_)` call this unconditionally and rely on the check
// here to stay silent without an arch. The follow-up is tested first because calling an empty
// std::function throws.
void RecordEditor::announce() const {
    if (!arch_) return;
    if (followUp_) followUp_();
    Announcements::announce(view_, Announcements::Kinds(TeethChange::Changed));
}

// T is deduced from the field and from the value, so both must have exactly the same type or the
// call does not compile. The old value is not compared: setting a field to what it already holds
// still runs the follow-up and announces.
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
    // The snapshot must come before assign(), while the record still holds the old count. Going
    // from 14 to 12 registers one with 14 in the record; going from 14 to 14 registers none,
    // though the follow-up and the announcement still run.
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
    // The key is the side digit followed by the position: position 3 writes `left` under "23" and
    // `right` under "13". Both are stored before the single announce(), so the follow-up sees the
    // complete pair and runs once, where two setXOffset() calls would run it twice. The position
    // is not range-checked here.
    arch_->xOffsetsDictionary.insert(QStringLiteral("2%1").arg(position), left);
    arch_->xOffsetsDictionary.insert(QStringLiteral("1%1").arg(position), right);
    announce();
}

void RecordEditor::makeXOffsetsSymmetrical() {
    // ArchCurve is a temporary working on the curve the record owns. Without a curve this
    // computation is skipped, but an existing arch is still followed up and announced below.
    if (arch_ && arch_->curvedPath) ArchCurve(arch_->curvedPath.get()).mx_computeXOffsetsForMXTeeth(*arch_);
    announce();
}

void RecordEditor::resetXOffsets() {
    if (arch_) arch_->resetOffsetsDictionary();
    announce();
}

void RecordEditor::resetPosition(bool snapshot) {
    // Taken before any field is zeroed, so that undo can bring the old values back. The fields are
    // then cleared together and announced once, which costs one follow-up instead of one per
    // setter.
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
    // Read before the flag is cleared, since the result tells the caller whether to show the bar
    // again. Without an arch the answer is false, the same as for a bar that was already hidden.
    const bool shown = arch_->showGum;
    arch_->showGum = false;
    return shown;
}

void RecordEditor::hideGumDuringDrag(bool pressed, bool released, bool& shownBeforeDrag) {
    if (!arch_) return;
    // `pressed` must be true only once per drag. A second press before the release would find the
    // bar already hidden and overwrite `shownBeforeDrag` with false, and the release would then
    // leave it hidden.
    if (pressed) {
        shownBeforeDrag = hideGumForDrag();
    } else if (released && shownBeforeDrag) {
        setShowGum(true);
        // Cleared so that a further release without a press does not show a bar that was hidden in
        // the meantime.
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

// The result refers to the record's own list, not a copy: it shows later edits and must not
// outlive `arch`.
const QVariantList& RecordEditor::gumEntries(const MX3DTeeth& arch, bool gap, GumDimension dimension) { return gumList(arch, gap, dimension); }

bool RecordEditor::setGumEntry(bool gap, GumDimension dimension, qint64 index, double value) {
    if (!arch_) return false;
    QVariantList& entries = gumList(*arch_, gap, dimension);
    // Checked in 64 bits before the index is narrowed to int below. The list is not grown here:
    // with 14 entries, 13 is the last index accepted and 14 is refused.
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
    // There is no default case, so compilers that warn about unhandled enumerators point here when
    // PinOffset gains a value.
    switch (offset) {
    case PinOffset::AnchorVestibular: pin.setApcAnchorVestibularOffset(value); break;
    case PinOffset::GumMesioDistal: pin.setApcGumMDOffset(value); break;
    case PinOffset::GumVertical: pin.setApcGumVerticalOffset(value); break;
    case PinOffset::GumVestibular: pin.setApcGumVestibularOffset(value); break;
    }
}

// ---- The view's layout of the arch ------------------------------------------------------------------

bool RecordEditor::buildUserCurve(const QVariantList& points, double scale) {
    if (!arch_) return false;
    arch_->curvedPath.reset();
    arch_->scale = scale;
    arch_->curvedPath = std::make_unique<CPRCurvedPath>();
    // The builder gets the new empty curve and the record, so both the curve and the scale are set
    // before this call. When a user's curve already exists, `points` is ignored; dropUserCurve()
    // must run first for changed points to take effect.
    if (!arch_->userCurvedPath) ArchCurve(arch_->curvedPath.get()).mx_buildUserTeethCurvedPathWithPositionArray(points, *arch_);
    return arch_->userCurvedPath != nullptr;
}

bool RecordEditor::buildNodeCurve() {
    if (!arch_) return false;
    // Works on a copy so that the user's curve stays available for the next layout. Without a
    // user's curve the arch's curve becomes null, and hasCurve() is false from then on.
    arch_->curvedPath = arch_->userCurvedPath ? arch_->userCurvedPath->copy() : nullptr;
    if (arch_->curvedPath) ArchCurve(arch_->curvedPath.get()).mx_build15NodesToothCurvedPathWithMxTeeth(*arch_);
    return arch_->curvedPath && arch_->curvedPath->nodeCount() > 0;
}

void RecordEditor::dropUserCurve() {
    if (arch_) arch_->userCurvedPath.reset();
}

// Poses in toothPropsDictionary and the width sum are not cleared here. A tooth that the new
// layout does not place keeps its earlier pose until forgetTooth() removes it.
void RecordEditor::startLayout() {
    if (!arch_) return;
    arch_->widths.clear();
    arch_->actorForToothNumber.clear();
}

void RecordEditor::placeTooth(const QString& toothNumber, const QVariantList& pose, int actorIndex) {
    if (!arch_) return;
    arch_->toothPropsDictionary.insert(toothNumber, pose);
    arch_->actorForToothNumber.insert(toothNumber, actorIndex);
}

void RecordEditor::setWidths(const QVariantList& widths) {
    if (arch_) arch_->widths = widths;
}

void RecordEditor::setWidthSum(double sum) {
    if (arch_) arch_->widthSum = sum;
}

void RecordEditor::forgetArchActor(int archIndex) {
    if (!arch_) return;
    // With 11, 12 and 13 on actors 0, 1 and 2, forgetting actor 1 removes 12 and moves 13 to actor
    // 1. Without that shift, later teeth would name the wrong actor. erase() already returns the
    // next entry, so that branch must skip the increment.
    for (auto it = arch_->actorForToothNumber.begin(); it != arch_->actorForToothNumber.end();) {
        if (it.value() == archIndex) {
            it = arch_->actorForToothNumber.erase(it);
            continue;
        }
        if (it.value() > archIndex) --it.value();
        ++it;
    }
}

void RecordEditor::setCustomPosition(const QString& toothNumber, const QVariantList& extra) {
    if (!arch_) return;
    if (!extra.isEmpty())
        arch_->toothExtraPropsDictionary.insert(toothNumber, extra);
    else
        arch_->toothExtraPropsDictionary.remove(toothNumber);
}

// The tooth's entry in actorForToothNumber stays; forgetArchActor() removes it by actor index.
void RecordEditor::forgetTooth(const QString& toothNumber) {
    if (!arch_) return;
    arch_->toothPropsDictionary.remove(toothNumber);
    arch_->toothExtraPropsDictionary.remove(toothNumber);
}

void RecordEditor::resetArch() {
    if (arch_) arch_->reset();
}

void RecordEditor::setGumCurves(std::array<std::unique_ptr<CPRCurvedPath>, 5> curves) {
    if (!arch_) return;
    std::unique_ptr<CPRCurvedPath>* fields[5] = {&arch_->gumCurvedPath, &arch_->gumCurvedPath2, &arch_->gumCurvedPath3, &arch_->gumCurvedPath4,
                                                 &arch_->gumCurvedPath5};
    // Matched by place: curves[0] goes to gumCurvedPath and curves[4] to gumCurvedPath5. Each
    // assignment destroys the curve held before, and a null element leaves its field empty.
    for (size_t c = 0; c < curves.size(); ++c) *fields[c] = std::move(curves[c]);
}

void RecordEditor::fitGumLists() {
    if (arch_) arch_->checkGumShapeArrays();
}

// ---- The view's teeth -------------------------------------------------------------------------------

void RecordEditor::teethChanged(const void* view) { Announcements::announce(view, Announcements::Kinds(TeethChange::Changed)); }

// Sends both bits (4 | 1 = 5), so an observer that tests only for Changed reacts to a selection
// too.
void RecordEditor::toothSelected(const void* view, const QString& shapeNumber) {
    Announcements::announce(view, Announcements::Kinds(TeethChange::ToothSelected) | Announcements::Kinds(TeethChange::Changed), shapeNumber);
}

void RecordEditor::addToothStopped(const void* view) { Announcements::announce(view, Announcements::Kinds(TeethChange::AddToothStopped)); }

void RecordEditor::archPointsStopped(const void* view) { Announcements::announce(view, Announcements::Kinds(TeethChange::ArchPointsStopped)); }

void RecordEditor::archLaidOut(const void* view) { Announcements::announce(view, Announcements::Kinds(TeethChange::ArchLaidOut)); }

void RecordEditor::crownChanged(const void* view) { Announcements::announce(view, Announcements::Kinds(TeethChange::CrownChanged)); }

}  // namespace mx::teeth
