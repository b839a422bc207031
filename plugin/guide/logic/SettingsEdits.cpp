/*
 * Turns the settings window's input into edits of the guide, its sleeves and the view's undercut
 * settings. A constant table ties each field to its control, caption, stepper range and follow-up.
 * Typed text goes through take, which checks it against typedRange and yields a number without
 * writing; apply then asks whether a built guide may go, registers the undo step if wanted,
 * writes, and calls the follow hook. Record writes go through the RecordEditor, which also
 * announces them, while angles, palatal support and undercut removal go out through hooks. The
 * order question, undo, write, follow matters throughout: a refusal must leave nothing behind, and
 * the follow-up must find the new value.
 */
#include "plugin/guide/logic/SettingsEdits.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace mx::guide {

namespace {

using F = SettingsField;
// What the window does once a field's edit is written. In the table below, top thickness and angle
// X ask for RefreshArch; the other rows ask for Preview.
constexpr AfterEdit kPreview = AfterEdit::Preview;
constexpr AfterEdit kRefreshArch = AfterEdit::RefreshArch;

// Every typed field: its control, its caption, its stepper and the stepper's reach, and what
// follows its edit. The resolution's stepper keeps the layout's range (its field takes
// the spacings of the design at the time); the sleeve tab wires its own steppers.
constexpr SettingsFieldRow kFields[] = {
    {F::Thickness, "thicknessTextField", "Thickness (mm)", "thicknessStepper", MXDrillGuideRanges::thickness, kPreview},
    {F::Width, "widthTextField", "Width (mm)", "widthStepper", MXDrillGuideRanges::width, kPreview},
    {F::AxialOffset, "axOffsetTextField", "Axial Offset (mm)", "axOffsetStepper", MXDrillGuideRanges::axialOffset, kPreview},
    {F::TopThickness, "topThicknessTextField", "Top Thickness (level 0-10)", "topThicknessStepper", MXDrillGuideRanges::topThickness,
     kRefreshArch},
    {F::AngleX, "angleXTextField", "Angle X (deg)", "angleXStepper", MXDrillGuideRanges::angleX, kRefreshArch},
    {F::PalatalDepth, "palatalDepthTextField", "Palatal Depth (mm)", "palatalDepthStepper", MXDrillGuideRanges::palatalDepth,
     kPreview},
    {F::NodeAxialOffset, "pointAxOffsetTextField", "Point Axial Offset (mm)", "pointAxOffsetStepper", MXDrillGuideRanges::axialOffset,
     kPreview},
    {F::NodeVestibularOffset, "pointVestOffsetTextField", "Vestibular Offset (mm)", "pointVestOffsetStepper",
     MXDrillGuideRanges::sideOffset, kPreview},
    {F::NodeLingualOffset, "pointLingOffsetTextField", "Lingual Offset (mm)", "pointLingOffsetStepper", MXDrillGuideRanges::sideOffset,
     kPreview},
    {F::Resolution, "resolutionTextField", "Resolution (mm)", "resolutionStepper", std::nullopt, kPreview},
    {F::SagittalInsertion, "insertiontextField", "Sagittal Insertion (deg)", nullptr, std::nullopt, kPreview},
    {F::CoronalInsertion, "coronalInsertiontextField", "Coronal Insertion (deg)", nullptr, std::nullopt, kPreview},
    {F::SleeveThickness, "drillSleeveThicknessTextField", "Wall thickness (mm)", nullptr, std::nullopt, kPreview},
    {F::SleeveInnerDiameter, "innerDiameterTextField", "Inner diameter (mm)", nullptr, std::nullopt, kPreview},
    {F::SleeveLength, "lengthTextField", "Sleeve length (mm)", nullptr, std::nullopt, kPreview},
    {F::SleeveDistanceFromCollar, "distanceFromCollarTextField", "Distance from implant (mm)", nullptr, std::nullopt, kPreview},
    {F::SleeveDrillLength, "drillLengthTextField", "Drill length (mm)", nullptr, std::nullopt, kPreview},
};

// Pairs the window's sleeve fields with the sleeve panel's own. It is read in both directions, and
// a field missing here is treated as no sleeve field: typedRange would look for its bounds in the
// guide, and apply would write nothing for it.
constexpr struct {
    SettingsField field;
    SleeveField sleeve;
} kSleeveFields[] = {{F::SleeveThickness, SleeveField::Thickness},
                     {F::SleeveInnerDiameter, SleeveField::InnerDiameter},
                     {F::SleeveLength, SleeveField::Length},
                     {F::SleeveDistanceFromCollar, SleeveField::DistanceFromCollar},
                     {F::SleeveDrillLength, SleeveField::DrillLength}};

// The selected node's element, its stored index clamped to the elements (null without one).
const MXDrillGuideElement* selectedElement(const MXDrillGuide& guide) {
    // The test for an empty list must stay ahead of the clamp, whose upper bound would otherwise
    // be -1. The pointer returned is borrowed from the guide's list and holds only as long as the
    // element stays there.
    if (guide.drillGuideElements.isEmpty()) return nullptr;
    return guide.drillGuideElements.at(std::clamp(int(guide.indexOfSelectedNode), 0, int(guide.drillGuideElements.size()) - 1)).get();
}

}  // namespace

// The editor keeps the guide's address, not a copy, so the guide has to outlive this object.
// Taking a reference here is also what lets moveResolutionSlider use the pointer without a null
// test.
SettingsEdits::SettingsEdits(MXDrillGuide& guide, const void* view, Hooks hooks) : editor_(&guide, view), hooks_(std::move(hooks)) {}

// ---- The table -------------------------------------------------------------------------------------

std::span<const SettingsFieldRow> SettingsEdits::fields() { return kFields; }

// Null tells the caller that the control is not one of the typed fields.
const SettingsFieldRow* SettingsEdits::rowOf(const QString& control) {
    for (const SettingsFieldRow& row : kFields)
        if (control == QLatin1String(row.control)) return &row;
    return nullptr;
}

// A new field needs a row in the table: without one it would fall through to the first row and
// take on the caption, range and follow-up of Thickness.
const SettingsFieldRow& SettingsEdits::rowOf(SettingsField field) {
    for (const SettingsFieldRow& row : kFields)
        if (row.field == field) return row;
    return kFields[0];  // every field has its row
}

// Besides translating, this serves as the test for a sleeve field: typedRange and apply branch on
// whether it returns a value.
std::optional<SleeveField> SettingsEdits::sleeveFieldOf(SettingsField field) {
    for (const auto& s : kSleeveFields)
        if (s.field == field) return s.sleeve;
    return std::nullopt;
}

std::optional<SettingsField> SettingsEdits::fieldOf(SleeveField field) {
    for (const auto& s : kSleeveFields)
        if (s.sleeve == field) return s.field;
    return std::nullopt;
}

MXNumberRange SettingsEdits::typedRange(SettingsField field, const FieldState& state) {
    // Sleeve fields are settled before the guide is looked at, so their bounds are available
    // without one. With no sleeve the range is a default MXNumberRange.
    if (const std::optional<SleeveField> sleeveField = sleeveFieldOf(field))
        return state.sleeve ? SleevePanelRules::typedRange(*state.sleeve, *sleeveField) : MXNumberRange{};
    // The insertion angles' reach comes with the state and not from the guide, so they too are
    // answered before the null test below.
    switch (field) {
    case F::SagittalInsertion: return state.sagittalReach;
    case F::CoronalInsertion: return state.coronalReach;
    default: break;
    }
    const MXDrillGuide* guide = state.guide;
    if (!guide) return {};
    switch (field) {
    // The bounds shown beside the field.
    case F::Thickness:
        // With palatal support the fixed range of the table applies; otherwise the limits are
        // those the guide reports for itself.
        return state.palatal ? MXDrillGuideRanges::thickness : MXNumberRange{guide->minThickness(), guide->maxThickness()};
    case F::AxialOffset:
    // A single node's axial offset is bounded like the whole guide's.
    case F::NodeAxialOffset: return {guide->minAxialOffset(), guide->maxAxialOffset()};
    case F::Resolution: {
        // The spacings the slider offers for this design; the type's own before they are known.
        const MXNumberRange offered{guide->maxCalcResolution, guide->minCalcResolution};
        // The finest spacing is the range's minimum although its name says max: maxCalcResolution
        // 0.2 and minCalcResolution 0.5 give 0.2 to 0.5. Values that are not finite, a minimum of
        // zero or less, or two equal bounds count as not yet known and lead to the type's own
        // limits.
        if (std::isfinite(offered.minimum) && std::isfinite(offered.maximum) && offered.minimum > 0.0 && offered.minimum < offered.maximum)
            return offered;
        // The same reversal as above: the highest resolution is the smallest spacing.
        return {guide->maxResolution(), guide->minResolution()};
    }
    default:
        // The guide keeps any palatal depth: the window's range is the only bound.
        return rowOf(field).stepperRange.value_or(MXNumberRange{});
    }
}

double SettingsEdits::currentValue(SettingsField field, const FieldState& state) {
    // A sleeve in the state does not hide the other fields: anything that is not a sleeve value
    // leaves this switch and is looked up below. Without a sleeve, a sleeve field ends up at 0.
    if (const MXDrillSleeve* sleeve = state.sleeve) {
        switch (field) {
        case F::SleeveThickness: return sleeve->thickness();
        // The window shows a diameter while the sleeve stores a radius: 1.25 mm is shown as 2.5
        // mm.
        case F::SleeveInnerDiameter: return 2.0 * sleeve->innerRadius();
        case F::SleeveLength: return sleeve->length();
        case F::SleeveDistanceFromCollar: return sleeve->distanceFromCollar();
        case F::SleeveDrillLength: return sleeve->drillLength();
        default: break;
        }
    }
    switch (field) {
    case F::SagittalInsertion: return state.sagittalAngle;
    case F::CoronalInsertion: return state.coronalAngle;
    default: break;
    }
    const MXDrillGuide* guide = state.guide;
    if (!guide) return 0.0;
    // May be null when the guide has no elements; the three node offsets then read as 0.
    const MXDrillGuideElement* element = selectedElement(*guide);
    switch (field) {
    case F::Thickness: return guide->thickness();
    case F::Width: return guide->width();
    case F::AxialOffset: return guide->axialOffset();
    case F::TopThickness: return guide->topThickness();
    case F::AngleX: return guide->angleX();
    case F::PalatalDepth: return guide->palatalDepth;
    case F::NodeAxialOffset: return element ? element->axialOffset : 0.0;
    case F::NodeVestibularOffset: return element ? element->vestOffset : 0.0;
    case F::NodeLingualOffset: return element ? element->lingOffset : 0.0;
    case F::Resolution: return guide->resolution;
    default: return 0.0;
    }
}

std::optional<double> SettingsEdits::take(SettingsField field, const QString& text, const FieldState& state) {
    // The bounds and the present value are worked out from the same state, so a caller should pass
    // one that describes the guide as it is now.
    const MXNumberField::Taken typed =
        MXNumberField::take(text, QString::fromLatin1(rowOf(field).caption), typedRange(field, state), currentValue(field, state));
    // Nothing was accepted, so there is no value to hand to apply; the record has not been touched
    // either way.
    if (!typed.accepted) return std::nullopt;
    return typed.value;
}

std::optional<AfterEdit> SettingsEdits::apply(const Edit& edit, bool snapshot) {
    // The question first: a refused edit leaves no undo step behind.
    if (!builtGuideMayGo()) return std::nullopt;
    // Most guide setters take a float. The resolution and the insertion angles are passed on from
    // edit.value instead and keep their double precision.
    const float value = float(edit.value);
    switch (edit.field) {
    case F::Thickness: setThickness(value, snapshot); break;
    case F::Width: setWidth(value, snapshot); break;
    case F::AxialOffset: setAxialOffset(value, snapshot); break;
    case F::TopThickness: setTopThickness(value, snapshot); break;
    case F::AngleX: setAngleX(value, snapshot); break;
    case F::PalatalDepth: setPalatalDepth(value, snapshot); break;
    case F::NodeAxialOffset:
    case F::NodeVestibularOffset:
    case F::NodeLingualOffset: {
        // The editor writes the three offsets at once, so the two that were not edited come from
        // the edit itself and are written back with the new one.
        std::array<double, 3> offsets = edit.nodeOffsets;
        // The distance from NodeAxialOffset is the array index: 0 axial, 1 vestibular, 2 lingual.
        // This relies on the three enumerators standing next to each other in that order, matching
        // the arguments below.
        offsets[size_t(int(edit.field) - int(F::NodeAxialOffset))] = edit.value;
        setSelectedNodeOffsets(float(offsets[0]), float(offsets[1]), float(offsets[2]), snapshot);
        break;
    }
    case F::Resolution: setResolution(edit.value, snapshot); break;
    case F::SagittalInsertion:
    case F::CoronalInsertion:
        // These angles are not written by the editor, so the undo step is requested here, ahead of
        // the hook that changes them.
        snapshotIf(snapshot);
        // The view's setter announces the change itself.
        if (hooks_.insertionAngle)
            hooks_.insertionAngle(edit.field, edit.value);
        else
            editor_.undercutsChanged();
        break;
    default:
        // The sleeve fields arrive here. The edit must carry the sleeve they belong to, as this
        // class stores none.
        if (const std::optional<SleeveField> sleeveField = sleeveFieldOf(edit.field))
            setSleeveValue(edit.sleeve, *sleeveField, double(value), snapshot);
        break;
    }
    const AfterEdit after = rowOf(edit.field).after;
    // Runs after the write, so that whatever the hook starts works with the new value. The same
    // follow-up is returned for the caller's information.
    follow(after);
    return after;
}

void SettingsEdits::registerUndo() const {
    // Hooks are optional; without this one the edits still work but register no undo step.
    if (hooks_.guideUndo) hooks_.guideUndo();
}

// Without a hook there is nobody to ask and the answer is yes. Callers put this ahead of the undo
// step and the write, so a no needs nothing undone.
bool SettingsEdits::builtGuideMayGo() const { return !hooks_.builtGuideMayGo || hooks_.builtGuideMayGo(); }

// Writes no spacing: it registers an undo step on every call and returns the step worked out for
// the slider. Storing the resolution is a separate edit.
ResolutionSlider::Step SettingsEdits::moveResolutionSlider(double position, SliderEvent event) const {
    registerUndo();
    const MXDrillGuide* guide = editor_.guide();
    // The coarsest spacing goes first and the finest second, since minCalcResolution is the larger
    // number.
    return ResolutionSlider::moved(position, event, guide->minCalcResolution, guide->maxCalcResolution);
}

void SettingsEdits::follow(AfterEdit after) const {
    if (hooks_.follow) hooks_.follow(after);
}

void SettingsEdits::snapshotIf(bool snapshot) const {
    // Called ahead of the write, because a step registered afterwards would capture the value
    // already changed. The flag lets a caller that has registered its own step avoid a second one.
    if (snapshot) registerUndo();
}

// ---- Typed values ----------------------------------------------------------------------------------

void SettingsEdits::setThickness(float value, bool snapshot) {
    snapshotIf(snapshot);
    editor_.setThickness(value);
}

void SettingsEdits::setWidth(float value, bool snapshot) {
    snapshotIf(snapshot);
    editor_.setWidth(value);
}

void SettingsEdits::setAxialOffset(float value, bool snapshot) {
    snapshotIf(snapshot);
    editor_.setAxialOffset(value);
}

void SettingsEdits::setTopThickness(float value, bool snapshot) {
    snapshotIf(snapshot);
    editor_.setTopThickness(value);
}

void SettingsEdits::setAngleX(float value, bool snapshot) {
    snapshotIf(snapshot);
    editor_.setAngleX(value);
}

void SettingsEdits::setPalatalDepth(float value, bool snapshot) {
    snapshotIf(snapshot);
    editor_.setPalatalDepth(value);
}

void SettingsEdits::setResolution(double value, bool snapshot) {
    snapshotIf(snapshot);
    // Also switches the automatic resolution off, through the editor.
    editor_.setResolution(value);
}

bool SettingsEdits::setSelectedNodeOffsets(float axial, float vestibular, float lingual, bool snapshot) {
    snapshotIf(snapshot);
    // False means the guide has no element for the selected node, and then no offset was written.
    return editor_.setSelectedNodeOffsets(axial, vestibular, lingual);
}

void SettingsEdits::setSleeveValue(MXDrillSleeve* sleeve, SleeveField field, double value, bool snapshot) {
    // Sleeve values live in the implant's record and not in the guide's, so they have an undo hook
    // of their own.
    if (snapshot && hooks_.sleeveUndo) hooks_.sleeveUndo();
    SleevePanelRules::apply(sleeve, field, value);
    // The value is already written at this point; this just announces it so that the guide's
    // sleeves follow.
    editor_.sleeveEdited();
}

// ---- Undoable --------------------------------------------------------------------------------------

void SettingsEdits::selectNode(int index) {
    // Choosing a node is undoable but asks no question and calls no follow-up, unlike the edits
    // that may cost a built guide. The same goes for chooseSleeve.
    registerUndo();
    editor_.selectNode(index);
}

void SettingsEdits::chooseSleeve(int index) {
    registerUndo();
    editor_.chooseSleeve(index);
}

bool SettingsEdits::setAutoResolution(bool on) {
    // False means the user kept the built guide; the window can then put its control back, as
    // nothing has changed.
    if (!builtGuideMayGo()) return false;
    registerUndo();
    editor_.setAutoResolution(on);
    follow(AfterEdit::Preview);
    return true;
}

// ---- Not undoable ----------------------------------------------------------------------------------

void SettingsEdits::setSubtractAntagonist(bool on) { editor_.setSubtractAntagonist(on); }

// Like the subtract switch, this writes and announces, without question, undo step or follow-up.
void SettingsEdits::setSmoothAntagonist(bool on) { editor_.setSmoothAntagonist(on); }

bool SettingsEdits::showScalarDistance() {
    if (!builtGuideMayGo()) return false;
    editor_.showScalarDistance();
    // The editor has set the flag by now, so a preview made in answer to this call finds the
    // colouring asked for.
    follow(AfterEdit::Preview);
    return true;
}

bool SettingsEdits::setPalatalSupport(bool on) {
    if (!builtGuideMayGo()) return false;
    if (hooks_.palatalSupport) hooks_.palatalSupport(on);
    // Announced with or without the hook, whereas the undercut edits below announce here just when
    // their hook is absent.
    editor_.palatalSupportChanged();
    follow(AfterEdit::Preview);
    return true;
}

bool SettingsEdits::setUndercutRemoval(bool on) {
    if (!builtGuideMayGo()) return false;
    // The hook stands in for the announcement: one or the other runs, never both, so a hook given
    // here has to announce the change itself.
    if (hooks_.undercutRemoval)
        hooks_.undercutRemoval(on);
    else
        editor_.undercutsChanged();
    follow(AfterEdit::Preview);
    return true;
}

bool SettingsEdits::moveInsertionSlider(SettingsField angle, const InsertionSlider::Step& step) {
    if (!builtGuideMayGo()) return false;
    // The same choice between hook and announcement as in apply, but with no undo step registered.
    if (hooks_.insertionAngle)
        hooks_.insertionAngle(angle, double(step.angle));
    else
        editor_.undercutsChanged();
    // The angle is passed on at each step, while the preview follows just those steps that ask for
    // it.
    if (step.preview) follow(AfterEdit::Preview);
    return true;
}

}  // namespace mx::guide
