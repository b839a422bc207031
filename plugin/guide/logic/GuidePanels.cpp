/*
 * Decides what the guide's panels show and enable, and what their sliders do. Most functions are
 * plain calculations that return a struct or a value for the caller to put on screen;
 * SleevePanelRules::apply, setFitFactor and FitPopover also write to the sleeves. Both sliders
 * answer an event with a Step, which carries the value to show, an indicator change and, on the
 * release of the left button, the request to apply or preview. FitPopover keeps its own fit
 * factor, read from its sleeve at the start, and hands it on to the sleeves before it calls the
 * preview.
 */
#include "plugin/guide/logic/GuidePanels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mx::guide {

// ---- Sleeve panel ----

SleeveKind SleevePanelRules::kindOf(const MXDrillSleeve* sleeve) {
    if (!sleeve) return SleeveKind::None;
    // Tested before the anchor pin, so a sleeve that answered yes to both would count as a bone
    // screw.
    if (sleeve->isBoneScrewSleeve()) return SleeveKind::BoneScrew;
    if (sleeve->isAnchorPinSleeve()) return SleeveKind::AnchorPin;
    return SleeveKind::Standard;
}

SleevePanelControls SleevePanelRules::controls(SleeveKind kind) {
    SleevePanelControls c;
    if (kind == SleeveKind::None) return c;  // everything disabled, read-only, stepper hidden
    const bool setLength = kind == SleeveKind::BoneScrew || kind == SleeveKind::AnchorPin;
    const bool boneScrew = kind == SleeveKind::BoneScrew;
    c.popUp = true;
    // A bone screw or an anchor pin has a set length; its drill length and distance are not edited.
    c.drillLength = c.distance = c.drillPresets = !setLength;
    // A bone screw's bore is its own.
    c.innerDiameter = c.sleevePresets = !boneScrew;
    c.thickness = c.thicknessLabel = true;
    c.drillLengthLabel = c.distanceLabel = !setLength;
    c.sleeveLengthLabel = c.lengthFieldEditable = c.lengthStepperShown = setLength;
    c.innerDiameterLabel = !boneScrew;
    // Set for every kind but None, even where drillLength above is off.
    c.drillLengthFieldEditable = true;
    return c;
}

// Radii are doubled into diameters, and the implant length goes from centimetres to millimetres
// (1.2 becomes 12). Without a sleeve the defaults are returned and hasBounds is not set here, so
// the limits are not to be used.
SleevePanelValues SleevePanelRules::values(const MXDrillSleeve* sleeve, double implantLengthCm) {
    SleevePanelValues v;
    if (!sleeve) return v;
    v.outerDiameter = 2.0 * sleeve->outerRadius();
    v.innerDiameter = 2.0 * sleeve->innerRadius();
    v.length = sleeve->length();
    v.distance = sleeve->distanceFromCollar();
    v.thickness = sleeve->thickness();
    v.implantLength = implantLengthCm * 10.0;
    v.drillLength = sleeve->drillLength();
    v.hasBounds = true;
    v.maxInnerDiameter = 2.0 * double(sleeve->maxInnerRadius());
    v.minDrillLength = sleeve->minDrillLength();
    v.maxDrillLength = sleeve->maxDrillLength();
    v.minDistance = sleeve->minDistanceFromCollar();
    v.maxDistance = sleeve->maxDistanceFromCollar();
    v.minThickness = sleeve->minThickness();
    v.maxThickness = sleeve->maxThickness();
    return v;
}

// Makes a step from a half value land on the nearest whole one: from 8.5, a stepper at 9.5 gives
// 9.0 and one at 7.5 gives 8.0. From 8.0 the stepper's value passes unchanged. The 0.49 threshold
// also catches a half stored slightly low, such as 8.4999.
double SleevePanelRules::snappedDrillLength(double fieldValue, double stepperValue) {
    const double fraction = fieldValue - std::floor(fieldValue);
    if (fraction > 0.49) {
        if (stepperValue > fieldValue) return fieldValue + 0.5;
        if (stepperValue < fieldValue) return fieldValue - 0.5;
    }
    return stepperValue;
}

QString SleevePanelRules::popUpTitle(int position, const QString& implantLabel, const QString& implantNumber) {
    return QStringLiteral("#%1: %2 (%3)").arg(position).arg(implantLabel, implantNumber);
}

// A stored index outside the list falls back to the last entry: with three sleeves, -1 and 5 both
// give 2. An empty list gives -1, no selection.
int SleevePanelRules::selectedIndex(int storedIndex, int count) {
    if (count <= 0) return -1;
    if (storedIndex < 0 || storedIndex > count - 1) return count - 1;
    return storedIndex;
}

MXNumberRange SleevePanelRules::typedRange(const MXDrillSleeve& sleeve, SleeveField field) {
    switch (field) {
    case SleeveField::Thickness: return {sleeve.minThickness(), sleeve.maxThickness()};
    case SleeveField::InnerDiameter: return {kMinInnerDiameter, 2.0 * double(sleeve.maxInnerRadius())};
    // Three quarters of the implant's length is the upper limit: a length of 12 allows 0 to 9.
    case SleeveField::Length: return {0.0, 0.75 * sleeve.implantLength()};
    case SleeveField::DistanceFromCollar: {
        const double lower = sleeve.minDistanceFromCollar();
        // Keeps the range from turning over when the sleeve's greatest distance lies below its
        // least: 3 and 2 give 3 to 3, a single allowed value.
        return {lower, std::max(lower, double(sleeve.maxDistanceFromCollar()))};
    }
    case SleeveField::DrillLength: return {sleeve.minDrillLength(), sleeve.maxDrillLength()};
    }
    return {};
}

void SleevePanelRules::apply(MXDrillSleeve* sleeve, SleeveField field, double value) {
    const float typed = float(value);
    // Checked after the narrowing to float, so that a number too large for a float is dropped
    // along with NaN and infinity, and the sleeve stays as it was.
    if (!sleeve || !std::isfinite(typed)) return;
    switch (field) {
    case SleeveField::Thickness: sleeve->setThickness(typed); break;
    // The field holds a diameter but the sleeve stores a radius.
    case SleeveField::InnerDiameter: sleeve->setInnerRadius(typed / 2.0f); break;
    case SleeveField::Length: sleeve->setLength(typed); break;
    case SleeveField::DistanceFromCollar: sleeve->setDistanceFromCollar(typed); break;
    case SleeveField::DrillLength: sleeve->setDrillLength(typed); break;
    }
}

// ---- Resolution panel ----

std::optional<double> ResolutionSlider::position(double resolution, double minCalcResolution,
                                                 double maxCalcResolution) {
    const double span = minCalcResolution - maxCalcResolution;
    // Equal bounds (before the guide's information exists): no position, the slider stays.
    if (span == 0.0) return std::nullopt;
    // Runs from 0 at minCalcResolution to 1 at maxCalcResolution: with 0.3 and 0.1, a resolution
    // of 0.25 sits at 0.25. It is not clamped, so a resolution outside the bounds gives a position
    // below 0 or above 1.
    const double p = (minCalcResolution - resolution) / span;
    if (!std::isfinite(p)) return std::nullopt;
    return p;
}

// The inverse of position: with bounds 0.3 and 0.1, position 0.25 gives 0.3 - 0.2 * 0.25 = 0.25.
double ResolutionSlider::resolutionAt(double position, double minCalcResolution, double maxCalcResolution) {
    return minCalcResolution - (minCalcResolution - maxCalcResolution) * position;
}

// Equal values show no warning. The negated comparison also shows it when either value is NaN,
// which a plain resolution > minResolution would not.
bool ResolutionSlider::warningShown(double resolution, double minResolution) { return !(minResolution >= resolution); }

IndicatorOpacity ResolutionSlider::indicatorOpacity(bool enabled) {
    return enabled ? IndicatorOpacity{1.0, 0.0} : IndicatorOpacity{0.5, 0.5};
}

ResolutionSlider::Step ResolutionSlider::moved(double position, SliderEvent event, double minCalcResolution,
                                               double maxCalcResolution) {
    Step step;
    // The field follows the slider on every event; apply is set only on release, so a drag changes
    // the number shown without asking for the resolution to be applied.
    step.field = resolutionAt(position, minCalcResolution, maxCalcResolution);
    if (event == SliderEvent::LeftMouseDown) step.indicators = IndicatorChange::Dim;
    if (event == SliderEvent::LeftMouseUp) {
        step.indicators = IndicatorChange::Restore;
        step.apply = true;
    }
    return step;
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float InsertionSlider::roundedAngle(float value) { return std::round(value); }

InsertionSlider::Step InsertionSlider::moved(float value, SliderEvent event) {
    Step step;
    step.angle = roundedAngle(value);
    if (event == SliderEvent::LeftMouseDown) step.indicators = IndicatorChange::Dim;
    if (event == SliderEvent::LeftMouseUp) {
        step.indicators = IndicatorChange::Restore;
        step.preview = true;
    }
    return step;
}

UndercutPanel undercutPanel(bool removalChosen, bool operationOn, bool highQuality, bool undercutModel) {
    UndercutPanel p;
    // The tick shows whether the operation is on, while removalChosen alone decides whether the
    // box can be used.
    p.checkOn = operationOn;
    p.checkEnabled = removalChosen;
    p.showEnabled = p.previewModeEnabled = operationOn;
    p.previewModeOn = !highQuality;
    // Export needs the operation, high quality and an existing undercut model together; losing one
    // of them disables it.
    p.exportEnabled = operationOn && highQuality && undercutModel;
    p.insertionEnabled = p.insertionGridShown = operationOn;
    return p;
}

AntagonistPanel antagonistPanel(bool hasAntagonist, bool implantInGuide, bool substractAntagonist,
                                float smoothAntagonist, bool showScalarDistance) {
    AntagonistPanel p;
    p.subtractEnabled = hasAntagonist && !implantInGuide;
    // Shows the guide's stored choice even while the box is disabled, so the setting stays
    // visible.
    p.subtractOn = substractAntagonist;
    // The smooth box follows the subtract box as this refresh shows it (the guide's value): the
    // box's state before the refresh would lag one refresh behind an undo.
    p.smoothEnabled = p.subtractEnabled && substractAntagonist;
    // The stored value is an amount but the box only on or off; an amount within rounding error of
    // zero counts as off.
    p.smoothOn = smoothAntagonist > 0.00001f;
    p.distanceEnabled = p.subtractEnabled;
    p.distanceOn = showScalarDistance;
    return p;
}

// ---- Sleeve fit popover ----

void setFitFactor(const QList<MXDrillSleevePtr>& sleeves, float fitFactor) {
    for (const MXDrillSleevePtr& sleeve : sleeves)
        if (sleeve) sleeve->setFitFactor(fitFactor);
}

FitPopover::FitPopover(MXDrillSleevePtr sleeve, std::function<void()> preview)
    : sleeve_(std::move(sleeve)), preview_(std::move(preview)) {
    if (sleeve_) fitFactor_ = sleeve_->fitFactor();
}

FitPopover::Shown FitPopover::shown() const {
    Shown s;
    // The slider shows the factor as a percentage above 1, the inverse of setTightness: 1.05 shows
    // as 5.
    s.slider = float((double(fitFactor_) - 1.0) * 100.0);
    s.fitText = s.slider;
    // The bore with the fit applied: an inner radius of 2.5 at factor 1.05 shows 5.25. Without a
    // sleeve it shows 0.
    s.innerDiameter = sleeve_ ? float(sleeve_->innerRadius() * 2.0 * double(fitFactor_)) : 0.0f;
    return s;
}

void FitPopover::setTightness(float sliderValue, SliderEvent event) {
    // The sleeve takes the factor first, so that the preview of the release draws the new bore.
    fitFactor_ = 1.0f + sliderValue / 100.0f;
    if (sleeve_) sleeve_->setFitFactor(fitFactor_);
    // The sleeve follows each movement, but the preview runs only on release, and only if a
    // callback was given.
    if (event == SliderEvent::LeftMouseUp && preview_) preview_();
}

// Hands the current factor to the whole list first, then previews once rather than once per
// sleeve.
void FitPopover::applyToAll(const QList<MXDrillSleevePtr>& sleeves) {
    setFitFactor(sleeves, fitFactor_);
    if (preview_) preview_();
}

}  // namespace mx::guide
