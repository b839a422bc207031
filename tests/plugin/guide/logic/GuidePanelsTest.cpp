// The rules of the guide settings window's panels: the sleeve panel's enabling by sleeve kind and
// its drill-length stepper, the resolution slider's arithmetic, the insertion sliders' rounding,
// the undercut and antagonist panels' enabling, and the sleeve fit popover's events.
#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <memory>
#include <vector>

#include "plugin/guide/logic/GuidePanels.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace guidepanels_test {

using mx::MXDrillSleeve;
using mx::MXDrillSleevePtr;
using mx::guide::AntagonistPanel;
using mx::guide::FitPopover;
using mx::guide::IndicatorChange;
using mx::guide::InsertionSlider;
using mx::guide::ResolutionSlider;
using mx::guide::SleeveKind;
using mx::guide::SleevePanelControls;
using mx::guide::SleeveField;
using mx::guide::SleevePanelRules;
using mx::guide::SliderEvent;
using mx::guide::UndercutPanel;

// The implant length is the one the sleeve derives its limits from, so the numbers expected below
// (drill length 20 to 30 mm, a screw's cap of 11.25 mm) hold for the default of 15 mm. Standard
// means that neither flag is set. SleeveKind::None would also give such a sleeve, so the tests
// stand for None with a null pointer.
MXDrillSleevePtr sleeveOfKind(SleeveKind kind, float implantLength = 15.0f) {
    auto sleeve = std::make_shared<MXDrillSleeve>(implantLength);
    if (kind == SleeveKind::BoneScrew) sleeve->setIsBoneScrewSleeve(true);
    if (kind == SleeveKind::AnchorPin) sleeve->setIsAnchorPinSleeve(true);
    return sleeve;
}

TEST(SleevePanel, KindOfASleeve) {
    EXPECT_EQ(SleevePanelRules::kindOf(nullptr), SleeveKind::None);
    for (SleeveKind kind : {SleeveKind::Standard, SleeveKind::BoneScrew, SleeveKind::AnchorPin})
        EXPECT_EQ(SleevePanelRules::kindOf(sleeveOfKind(kind).get()), kind);
    // A sleeve marked as an anchor pin and then as a bone screw must count as a bone screw. The
    // kind decides which controls are offered: taken for an anchor pin, it would get the inner
    // diameter and the sleeve presets that a screw must not have.
    MXDrillSleevePtr both = sleeveOfKind(SleeveKind::AnchorPin);
    both->setIsBoneScrewSleeve(true);
    EXPECT_EQ(SleevePanelRules::kindOf(both.get()), SleeveKind::BoneScrew);
}

// Each kind's expected controls are copied from the one before and then changed: standard, then
// anchor pin, then bone screw. A change to the standard row therefore carries over to the other
// two unless they override it.
TEST(SleevePanel, EnablingAndLooksByKind) {
    struct Row {
        SleeveKind kind;
        SleevePanelControls expected;
    };
    // This row rests on the default member values of the struct, so a default changed to true
    // shows up here. The standard row sets each compared field itself and does not depend on them.
    SleevePanelControls none;  // all off
    SleevePanelControls standard;
    standard.popUp = standard.drillLength = standard.distance = standard.drillPresets = true;
    standard.innerDiameter = standard.sleevePresets = standard.thickness = true;
    // A standard sleeve's length follows from its drill length, so there is nothing to step or
    // type and its own label stays off.
    standard.lengthStepperShown = standard.lengthFieldEditable = false;
    standard.drillLengthFieldEditable = true;
    standard.drillLengthLabel = standard.distanceLabel = standard.innerDiameterLabel = standard.thicknessLabel = true;
    standard.sleeveLengthLabel = false;
    // An anchor pin's length is entered directly, so the length stepper and field replace the
    // drill length and the distance. drillLengthFieldEditable stays true from the standard row
    // although drillLength is off: the field's look and its enabling are separate values.
    SleevePanelControls anchor = standard;
    anchor.drillLength = anchor.distance = anchor.drillPresets = false;
    anchor.lengthStepperShown = anchor.lengthFieldEditable = true;
    anchor.drillLengthLabel = anchor.distanceLabel = false;
    anchor.sleeveLengthLabel = true;
    // A bone screw differs from an anchor pin in the bore alone: inner diameter, its presets and
    // its label are off, while the thickness stays adjustable.
    SleevePanelControls screw = anchor;
    screw.innerDiameter = screw.sleevePresets = false;
    screw.innerDiameterLabel = false;

    const Row rows[] = {{SleeveKind::None, none},
                        {SleeveKind::Standard, standard},
                        {SleeveKind::AnchorPin, anchor},
                        {SleeveKind::BoneScrew, screw}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.kind));
        const SleevePanelControls c = SleevePanelRules::controls(row.kind);
        const SleevePanelControls& e = row.expected;
        // Compared one by one so that a failure names the control. A field added to
        // SleevePanelControls is not checked until it gets a line here and a value in the rows
        // above.
        EXPECT_EQ(c.popUp, e.popUp);
        EXPECT_EQ(c.drillLength, e.drillLength);
        EXPECT_EQ(c.distance, e.distance);
        EXPECT_EQ(c.drillPresets, e.drillPresets);
        EXPECT_EQ(c.innerDiameter, e.innerDiameter);
        EXPECT_EQ(c.sleevePresets, e.sleevePresets);
        EXPECT_EQ(c.thickness, e.thickness);
        EXPECT_EQ(c.lengthStepperShown, e.lengthStepperShown);
        EXPECT_EQ(c.lengthFieldEditable, e.lengthFieldEditable);
        EXPECT_EQ(c.drillLengthFieldEditable, e.drillLengthFieldEditable);
        EXPECT_EQ(c.drillLengthLabel, e.drillLengthLabel);
        EXPECT_EQ(c.distanceLabel, e.distanceLabel);
        EXPECT_EQ(c.sleeveLengthLabel, e.sleeveLengthLabel);
        EXPECT_EQ(c.innerDiameterLabel, e.innerDiameterLabel);
        EXPECT_EQ(c.thicknessLabel, e.thicknessLabel);
    }
    // After a refresh without implants, an implant gives the drill-length field its editable look.
    EXPECT_FALSE(SleevePanelRules::controls(SleeveKind::None).drillLengthFieldEditable);
    EXPECT_TRUE(SleevePanelRules::controls(SleeveKind::Standard).drillLengthFieldEditable);
}

TEST(SleevePanel, ValuesAndBounds) {
    // Without a sleeve the values are plain zeros and hasBounds is false. That flag tells a caller
    // not to take the bounds for real limits.
    const mx::guide::SleevePanelValues none = SleevePanelRules::values(nullptr, 1.5);
    EXPECT_FALSE(none.hasBounds);
    for (double v : {none.outerDiameter, none.innerDiameter, none.length, none.distance, none.thickness,
                     none.implantLength, none.drillLength})
        EXPECT_EQ(v, 0.0);

    // A standard sleeve of a 15 mm implant: the length follows the drill length.
    MXDrillSleevePtr sleeve = sleeveOfKind(SleeveKind::Standard);
    sleeve->setThickness(3.0);
    sleeve->setInnerRadius(1.5);
    sleeve->setDrillLength(22.0);
    mx::guide::SleevePanelValues v = SleevePanelRules::values(sleeve.get(), 1.5);
    EXPECT_TRUE(v.hasBounds);
    EXPECT_DOUBLE_EQ(v.implantLength, 15.0);
    EXPECT_DOUBLE_EQ(v.innerDiameter, 3.0);
    // Checked against the sleeve's own radius instead of a number, so this line covers the step
    // from radius to diameter and not how the sleeve works out its outer radius.
    EXPECT_DOUBLE_EQ(v.outerDiameter, 2.0 * sleeve->outerRadius());
    EXPECT_DOUBLE_EQ(v.drillLength, 22.0);
    EXPECT_DOUBLE_EQ(v.thickness, 3.0);
    EXPECT_DOUBLE_EQ(v.maxInnerDiameter, 8.0);
    EXPECT_DOUBLE_EQ(v.minDrillLength, 20.0);
    EXPECT_DOUBLE_EQ(v.maxDrillLength, 30.0);
    EXPECT_DOUBLE_EQ(v.minThickness, 2.0);
    EXPECT_DOUBLE_EQ(v.maxThickness, 4.0);
    EXPECT_DOUBLE_EQ(v.minDistance, 1.0);
    // The upper limit of the distance moves with the drill length: 22 - 15 - 4 = 3 mm here. At the
    // shortest drill length, 20 mm, the same sum gives 1 mm, which is the lower limit, so the
    // range shrinks to a single value but does not turn over.
    EXPECT_DOUBLE_EQ(v.maxDistance, 22.0 - 15.0 - 4.0);
    const double length = v.length;
    // With implant and distance unchanged, a millimetre more of drill is a millimetre more of
    // sleeve. Comparing with the earlier length keeps the check free of the sleeve's default
    // distance.
    sleeve->setDrillLength(23.0);
    EXPECT_DOUBLE_EQ(SleevePanelRules::values(sleeve.get(), 1.5).length, length + 1.0);
    EXPECT_DOUBLE_EQ(SleevePanelRules::kMinInnerDiameter, 1.5);

    // The small-drill preset (19 mm by default) on a 15 mm implant gives the sleeve's minimum, 20.
    sleeve->setDrillLength(MXDrillSleeve::smallDrillLength());
    EXPECT_DOUBLE_EQ(SleevePanelRules::values(sleeve.get(), 1.5).drillLength, 20.0);
}

// One rule covers the rows. If the field's fraction is above 0.49, the click moves the field by
// half a millimetre in the stepper's direction: 17.5 + 0.5 = 18.0, but 17.6 + 0.5 = 18.1, which is
// not whole. Otherwise the stepper's own value is taken as it is.
TEST(SleevePanel, DrillLengthStepperSnapsHalfMillimetres) {
    struct Case {
        // The field is the value before the click and the stepper the value after it. Their
        // difference gives the direction, and with no difference the field's value stays.
        double field, stepper, expected;
    };
    const Case cases[] = {
        {17.5, 18.5, 18.0},   // .5 up: the next whole millimetre
        {17.5, 16.5, 17.0},   // .5 down
        {17.0, 18.0, 18.0},   // whole: the stepper's own increment
        {17.0, 16.0, 16.0},
        {17.5, 17.5, 17.5},   // no move
        {17.49, 18.49, 18.49},  // a fraction of 0.49 is not snapped
        {17.6, 18.6, 18.1},   // above 0.49: half a millimetre in the click's direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " -> " << c.stepper);
        EXPECT_NEAR(SleevePanelRules::snappedDrillLength(c.field, c.stepper), c.expected, 1e-12);
    }
}

// The number is printed as passed, so it has to count from one already. The tooth text goes
// between the brackets unchanged, the "--" placeholder included.
TEST(SleevePanel, PopUpTitles) {
    EXPECT_EQ(SleevePanelRules::popUpTitle(1, QStringLiteral("Maker - System"), QStringLiteral("16")),
              QStringLiteral("#1: Maker - System (16)"));
    EXPECT_EQ(SleevePanelRules::popUpTitle(3, QStringLiteral("A - B"), QStringLiteral("--")),
              QStringLiteral("#3: A - B (--)"));
}

TEST(SleevePanel, SelectedIndexIsClampedToTheLastImplant) {
    struct Case {
        int stored, count, expected;
    };
    // An index outside 0 to count - 1 becomes count - 1, on the low side too: -1 of 3 gives 2, the
    // last implant and not the first. With no implants the result is -1, so a caller must test for
    // it before using it as an index.
    const Case cases[] = {{5, 3, 2}, {2, 3, 2}, {3, 3, 2}, {0, 3, 0}, {-1, 3, 2}, {0, 1, 0}, {0, 0, -1}, {4, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(SleevePanelRules::selectedIndex(c.stored, c.count), c.expected) << c.stored << " of " << c.count;
}

TEST(SleevePanel, FieldsReachTheirSetters) {
    // A standard sleeve of a 15 mm implant, drill length 25.
    MXDrillSleevePtr sleeve = sleeveOfKind(SleeveKind::Standard);
    // The steps below build on one another. At 25 mm the distance may reach 25 - 15 - 4 = 6 mm, so
    // the 3 mm set later is within the limits, and the length after the change to 24 mm comes out
    // as 24 - 15 - 3 = 6 mm.
    sleeve->setDrillLength(25.0);
    SleevePanelRules::apply(sleeve.get(), SleeveField::Thickness, 2.5);
    EXPECT_DOUBLE_EQ(sleeve->thickness(), 2.5);
    SleevePanelRules::apply(sleeve.get(), SleeveField::InnerDiameter, 5.0);
    EXPECT_DOUBLE_EQ(sleeve->innerRadius(), 2.5) << "half the diameter";
    SleevePanelRules::apply(sleeve.get(), SleeveField::DistanceFromCollar, 3.0);
    EXPECT_DOUBLE_EQ(sleeve->distanceFromCollar(), 3.0);
    SleevePanelRules::apply(sleeve.get(), SleeveField::DrillLength, 24.0);
    EXPECT_DOUBLE_EQ(sleeve->drillLength(), 24.0);
    EXPECT_DOUBLE_EQ(sleeve->length(), 24.0 - 15.0 - 3.0) << "a standard sleeve's length is derived";
    SleevePanelRules::apply(sleeve.get(), SleeveField::Length, 2.0);
    EXPECT_DOUBLE_EQ(sleeve->length(), 6.0) << "a standard sleeve ignores a typed length";
    // The sleeve's limits apply; a value read as a float.
    SleevePanelRules::apply(sleeve.get(), SleeveField::Thickness, 9.0);
    EXPECT_DOUBLE_EQ(sleeve->thickness(), 4.0);
    SleevePanelRules::apply(sleeve.get(), SleeveField::DrillLength, 22.3);
    // 22.3 has no exact float value, so the expected number goes through float as well; a
    // comparison with the double 22.3 would fail. The whole and half values used before are exact
    // in both types and would not show the conversion.
    EXPECT_DOUBLE_EQ(sleeve->drillLength(), double(22.3f));
    // A bone screw: the length is typed and capped at 0.75 x the implant length.
    MXDrillSleevePtr screw = sleeveOfKind(SleeveKind::BoneScrew);
    // 20 mm is above the cap of 0.75 x 15 = 11.25 mm and is cut to it. The 5 mm that follows lies
    // below the cap and is kept as typed.
    SleevePanelRules::apply(screw.get(), SleeveField::Length, 20.0);
    EXPECT_DOUBLE_EQ(screw->length(), 0.75 * 15.0);
    SleevePanelRules::apply(screw.get(), SleeveField::Length, 5.0);
    EXPECT_DOUBLE_EQ(screw->length(), 5.0);
    // No sleeve, or no number: nothing.
    SleevePanelRules::apply(nullptr, SleeveField::Thickness, 3.0);
    // NaN compares false with every number, so limits made of comparisons can let it through; it
    // has to be turned away before the setter. The 5 mm from the step before must survive. The
    // call with a null sleeve just has to return.
    SleevePanelRules::apply(screw.get(), SleeveField::Length, std::nan(""));
    EXPECT_DOUBLE_EQ(screw->length(), 5.0);
}

TEST(ResolutionPanel, SliderPositionAndResolution) {
    // The arguments are the resolution, the coarsest and the finest spacing, and the slider runs
    // from coarse at 0 to fine at 1: (0.07 - 0.04) / (0.07 - 0.02) = 0.6. The assertion comes
    // first because reading an empty optional is undefined; the next two calls use the same
    // bounds.
    ASSERT_TRUE(ResolutionSlider::position(0.04, 0.07, 0.02).has_value());
    EXPECT_NEAR(*ResolutionSlider::position(0.04, 0.07, 0.02), 0.6, 1e-12);
    EXPECT_NEAR(*ResolutionSlider::position(0.07, 0.07, 0.02), 0.0, 1e-12);
    EXPECT_NEAR(*ResolutionSlider::position(0.02, 0.07, 0.02), 1.0, 1e-12);
    // The inverse of position(): 0.07 - 0.25 x (0.07 - 0.02) = 0.0575.
    EXPECT_NEAR(ResolutionSlider::resolutionAt(0.25, 0.07, 0.02), 0.0575, 1e-12);
    EXPECT_NEAR(ResolutionSlider::resolutionAt(0.0, 0.07, 0.02), 0.07, 1e-12);
    EXPECT_NEAR(ResolutionSlider::resolutionAt(1.0, 0.1, 0.05), 0.05, 1e-12);
}

// Equal calculation bounds (before the guide's information exists): no division by zero, the
// slider keeps its place, and a slider message still writes a number.
TEST(ResolutionPanel, EqualBoundsLeaveTheSliderWhereItIs) {
    // With a range of zero width the division would be 0 / 0, or 0.02 / 0 in the second call. The
    // empty result, unlike a NaN or an infinity, lets the caller leave the slider alone.
    EXPECT_FALSE(ResolutionSlider::position(0.04, 0.04, 0.04).has_value());
    EXPECT_FALSE(ResolutionSlider::position(0.02, 0.04, 0.04).has_value());
    EXPECT_FALSE(ResolutionSlider::position(0.0, 0.0, 0.0).has_value());
    // The opposite direction needs no division: 0.04 - 0.3 x 0 = 0.04, whatever the slider's
    // position.
    const ResolutionSlider::Step step = ResolutionSlider::moved(0.3, SliderEvent::LeftMouseUp, 0.04, 0.04);
    EXPECT_DOUBLE_EQ(step.field, 0.04);
    // Bounds that differ only a little still give a position.
    EXPECT_TRUE(ResolutionSlider::position(0.04, 0.04, 0.0399).has_value());
}

TEST(ResolutionPanel, SliderMessagesDimApplyAndRestore) {
    // Drag from 0.6 to 0.25: the field follows at every message; the release applies it.
    struct Case {
        SliderEvent event;
        IndicatorChange indicators;
        bool apply;
    };
    const Case cases[] = {{SliderEvent::LeftMouseDown, IndicatorChange::Dim, false},
                          {SliderEvent::Drag, IndicatorChange::None, false},
                          {SliderEvent::LeftMouseUp, IndicatorChange::Restore, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.event));
        // The position is the same for the three messages, so the field must not depend on the
        // event; the event decides just the indicators and whether the value is applied.
        const ResolutionSlider::Step step = ResolutionSlider::moved(0.25, c.event, 0.07, 0.02);
        EXPECT_NEAR(step.field, 0.0575, 1e-12);
        EXPECT_EQ(step.indicators, c.indicators);
        EXPECT_EQ(step.apply, c.apply);
    }
}

TEST(ResolutionPanel, WarningIndicatorsAndOpacity) {
    // The warning needs a resolution strictly coarser than the second argument. At exactly that
    // value it stays off, as it does for finer ones.
    EXPECT_TRUE(ResolutionSlider::warningShown(0.08, 0.07));
    EXPECT_FALSE(ResolutionSlider::warningShown(0.07, 0.07));
    EXPECT_FALSE(ResolutionSlider::warningShown(0.04, 0.07));
    EXPECT_TRUE(ResolutionSlider::warningShown(0.11, 0.1));
    EXPECT_FALSE(ResolutionSlider::warningShown(0.1, 0.1));

    // The ends are held 0.01 inside the range, while the middle stays where it is.
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorLevel(0.0), 0.01);
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorLevel(1.0), 0.99);
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorLevel(0.5), 0.5);

    // The indicators and their twins share an opacity of 1.0 in both states: all of it on the
    // indicators, or half on each.
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorOpacity(true).indicators, 1.0);
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorOpacity(true).twins, 0.0);
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorOpacity(false).indicators, 0.5);
    EXPECT_DOUBLE_EQ(ResolutionSlider::indicatorOpacity(false).twins, 0.5);
}

TEST(UndercutPanelRules, InsertionSlidersRoundHalvesAwayFromZero) {
    struct Case {
        float value, expected;
    };
    // The halves tell this rounding from its neighbours: floor(x + 0.5) would turn -12.5 into -12,
    // and rounding halves to even would turn 12.5 into 12 and 0.5 into 0. Halves are exact in a
    // float, so an exact comparison is right.
    const Case cases[] = {{12.5f, 13.0f}, {-12.5f, -13.0f}, {12.49f, 12.0f}, {-12.49f, -12.0f}, {0.5f, 1.0f},
                          {-0.5f, -1.0f}, {0.0f, 0.0f},     {7.0f, 7.0f}};
    for (const Case& c : cases) EXPECT_EQ(InsertionSlider::roundedAngle(c.value), c.expected) << c.value;

    EXPECT_EQ(InsertionSlider::moved(12.5f, SliderEvent::LeftMouseDown).indicators, IndicatorChange::Dim);
    EXPECT_FALSE(InsertionSlider::moved(12.5f, SliderEvent::LeftMouseDown).preview);
    EXPECT_EQ(InsertionSlider::moved(12.5f, SliderEvent::Drag).indicators, IndicatorChange::None);
    EXPECT_FALSE(InsertionSlider::moved(12.5f, SliderEvent::Drag).preview);
    // Of the three messages the release alone asks for the preview, so a whole drag costs one. The
    // angle it carries is already rounded, with the sign kept.
    const InsertionSlider::Step up = InsertionSlider::moved(-12.5f, SliderEvent::LeftMouseUp);
    EXPECT_EQ(up.angle, -13.0f);
    EXPECT_EQ(up.indicators, IndicatorChange::Restore);
    EXPECT_TRUE(up.preview);
}

// In the rows, checkEnabled follows chosen, and previewModeOn is the opposite of highQuality
// whether or not the operation is on. Export needs operation, highQuality and model together. The
// remaining five values follow the operation alone.
TEST(UndercutPanelRules, EnablingTable) {
    struct Case {
        bool chosen;  // the design lets the user choose (the tooth-supported one)
        bool operation, highQuality, model;
        UndercutPanel expected;
    };
    // checkEnabled, checkOn, show, previewModeEnabled, previewModeOn, export, insertion, grid
    const Case cases[] = {
        {true, false, false, false, {true, false, false, false, true, false, false, false}},
        {true, false, true, true, {true, false, false, false, false, false, false, false}},
        {true, true, false, true, {true, true, true, true, true, false, true, true}},
        {true, true, true, false, {true, true, true, true, false, false, true, true}},
        {true, true, true, true, {true, true, true, true, false, true, true, true}},
        // Bone-supported design: the box is disabled, and the view keeps the operation on.
        {false, true, false, false, {false, true, true, true, true, false, true, true}},
        // No design.
        {false, false, false, false, {false, false, false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << c.operation << c.highQuality << c.model);
        const UndercutPanel p = mx::guide::undercutPanel(c.chosen, c.operation, c.highQuality, c.model);
        EXPECT_EQ(p.checkEnabled, c.expected.checkEnabled);
        EXPECT_EQ(p.checkOn, c.expected.checkOn);
        EXPECT_EQ(p.showEnabled, c.expected.showEnabled);
        EXPECT_EQ(p.previewModeEnabled, c.expected.previewModeEnabled);
        EXPECT_EQ(p.previewModeOn, c.expected.previewModeOn);
        EXPECT_EQ(p.exportEnabled, c.expected.exportEnabled);
        EXPECT_EQ(p.insertionEnabled, c.expected.insertionEnabled);
        EXPECT_EQ(p.insertionGridShown, c.expected.insertionGridShown);
    }
}

// The three controls share one condition, an antagonist and no implant. The On values follow the
// stored settings regardless of it, so a disabled box still shows what was chosen.
TEST(AntagonistPanelRules, EnablingTable) {
    struct Case {
        bool antagonist, implant, subtract;
        // An amount and not a flag, hence the threshold. 0.00001f is slightly less than the double
        // 0.00001, so it stays off whether the comparison is made in float or in double.
        float smooth;
        bool distance;
        AntagonistPanel expected;
    };
    // subtractEnabled, subtractOn, smoothEnabled, smoothOn, distanceEnabled, distanceOn
    const Case cases[] = {
        {true, false, true, 1.0f, true, {true, true, true, true, true, true}},
        {true, false, false, 0.0f, false, {true, false, false, false, true, false}},
        // An implant in the guide: the three controls are disabled.
        {true, true, true, 1.0f, false, {false, true, false, true, false, false}},
        {false, false, true, 0.0f, false, {false, true, false, false, false, false}},
        // The smooth box is on above 0.00001 only.
        {true, false, true, 0.00001f, false, {true, true, true, false, true, false}},
        {true, false, true, 0.00002f, false, {true, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.antagonist << c.implant << c.subtract << " " << c.smooth);
        const AntagonistPanel p = mx::guide::antagonistPanel(c.antagonist, c.implant, c.subtract, c.smooth, c.distance);
        EXPECT_EQ(p.subtractEnabled, c.expected.subtractEnabled);
        EXPECT_EQ(p.subtractOn, c.expected.subtractOn);
        EXPECT_EQ(p.smoothEnabled, c.expected.smoothEnabled);
        EXPECT_EQ(p.smoothOn, c.expected.smoothOn);
        EXPECT_EQ(p.distanceEnabled, c.expected.distanceEnabled);
        EXPECT_EQ(p.distanceOn, c.expected.distanceOn);
    }
}

TEST(FitPopoverRules, ShowsThePercentageAndTheBore) {
    MXDrillSleevePtr sleeve = sleeveOfKind(SleeveKind::Standard);
    sleeve->setInnerRadius(1.5);
    sleeve->setFitFactor(1.05f);
    // Without a preview callback: reading the factor and the shown values must not need one.
    const FitPopover popover(sleeve, nullptr);
    EXPECT_FLOAT_EQ(popover.fitFactor(), 1.05f);
    const FitPopover::Shown shown = popover.shown();
    // The slider shows the percentage above a factor of one, (1.05 - 1) x 100 = 5, and the bore is
    // the diameter times the factor, 2 x 1.5 x 1.05 = 3.15 mm. The tolerance is for 1.05f, which
    // is not exact; the text must be the very same number as the slider.
    EXPECT_NEAR(shown.slider, 5.0f, 1e-4f);
    EXPECT_EQ(shown.fitText, shown.slider);
    EXPECT_NEAR(shown.innerDiameter, 3.15f, 1e-5f);
}

// A drag from 5 to 8: the sleeve follows at every message; the release rebuilds the preview once,
// with the factor of the release.
TEST(FitPopoverRules, DragChangesTheSleeveAndTheReleasePreviewsTheNewFactor) {
    MXDrillSleevePtr sleeve = sleeveOfKind(SleeveKind::Standard);
    sleeve->setFitFactor(1.05f);
    std::vector<float> factorsAtPreview;
    // The callback records the factor it finds on the sleeve, which a plain count would not
    // reveal: if the preview ran before the sleeve was changed, it would record 1.07 from the last
    // drag message instead of 1.08.
    FitPopover popover(sleeve, [&] { factorsAtPreview.push_back(sleeve->fitFactor()); });
    popover.setTightness(5.0f, SliderEvent::LeftMouseDown);
    EXPECT_FLOAT_EQ(sleeve->fitFactor(), 1.05f);
    popover.setTightness(6.0f, SliderEvent::Drag);
    EXPECT_FLOAT_EQ(sleeve->fitFactor(), 1.06f);
    popover.setTightness(7.0f, SliderEvent::Drag);
    EXPECT_FLOAT_EQ(sleeve->fitFactor(), 1.07f);
    EXPECT_TRUE(factorsAtPreview.empty());
    popover.setTightness(8.0f, SliderEvent::LeftMouseUp);
    EXPECT_FLOAT_EQ(sleeve->fitFactor(), 1.08f);
    ASSERT_EQ(factorsAtPreview.size(), 1u);
    EXPECT_FLOAT_EQ(factorsAtPreview[0], 1.08f) << "the preview draws the factor of the release";
    EXPECT_NEAR(popover.shown().slider, 8.0f, 1e-4f);
}

TEST(FitPopoverRules, ApplyToAllSetsEverySleeveAndPreviewsOnce) {
    MXDrillSleevePtr selected = sleeveOfKind(SleeveKind::Standard);
    int previews = 0;
    FitPopover popover(selected, [&] { ++previews; });
    // A drag message changes the selected sleeve without a preview, so the single one counted
    // below belongs to applyToAll().
    popover.setTightness(3.0f, SliderEvent::Drag);
    // The list holds the selected sleeve itself, a null entry that must be skipped, and other
    // kinds, since the fit goes to a sleeve whatever its kind.
    QList<MXDrillSleevePtr> sleeves{selected, sleeveOfKind(SleeveKind::AnchorPin), nullptr,
                                    sleeveOfKind(SleeveKind::BoneScrew)};
    // A different starting factor shows that the value is replaced and not multiplied: 1.03 is
    // expected, not 1.2 x 1.03.
    sleeves[1]->setFitFactor(1.2f);
    popover.applyToAll(sleeves);
    EXPECT_EQ(previews, 1);
    for (const MXDrillSleevePtr& s : sleeves)
        if (s) {
            EXPECT_FLOAT_EQ(s->fitFactor(), 1.03f);
        }
}

}  // namespace guidepanels_test
