#pragma once
// The rules behind the guide settings window's panels, without any widget: what the sleeve panel
// enables and shows for each kind of sleeve and how its drill-length stepper snaps; where the
// resolution slider stands and what it writes; the insertion sliders' rounding; the undercut and
// antagonist panels' enabling; and the sleeve fit popover's sequence of events. The window turns
// these answers into control states.
//
// Main thread (the fit popover edits a sleeve of the plan).
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "plugin/core/MXNumberField.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace mx::guide {

// The mouse event a slider's message comes with.
enum class SliderEvent { Drag, LeftMouseDown, LeftMouseUp };
// What a slider message does to the three level indicators.
enum class IndicatorChange { None, Dim, Restore };

// ---------------------------------------------------------------------------------------------
// Sleeve panel

enum class SleeveKind { None, Standard, BoneScrew, AnchorPin };
// The five sleeve fields of the panel, as the end-of-editing dispatcher reaches them.
enum class SleeveField { Thickness, InnerDiameter, Length, DistanceFromCollar, DrillLength };

struct SleevePanelControls {
    // Enabled controls.
    bool popUp = false;
    bool drillLength = false;    // field and stepper
    bool distance = false;       // field and stepper (distance from the collar)
    bool drillPresets = false;   // small, medium and long drill
    bool innerDiameter = false;  // field and stepper
    bool sleevePresets = false;  // narrow and wide sleeve
    bool thickness = false;      // wall thickness field and stepper
    bool lengthStepperShown = false;
    // Looks: true for the editable look (the thickness field's colours), false for the read-only
    // look (the implant-length caption's colours).
    bool lengthFieldEditable = false;
    bool drillLengthFieldEditable = false;
    // Captions: true for the system label colour, false for the read-only colour.
    bool drillLengthLabel = false;
    bool distanceLabel = false;
    bool sleeveLengthLabel = false;
    bool innerDiameterLabel = false;
    bool thicknessLabel = false;
};

struct SleevePanelValues {
    // Fields (mm); all 0 without an implant.
    double outerDiameter = 0, innerDiameter = 0, length = 0, distance = 0, thickness = 0, implantLength = 0,
           drillLength = 0;
    // Bound labels (mm); only with a sleeve (hasBounds).
    bool hasBounds = false;
    double maxInnerDiameter = 0, minDrillLength = 0, maxDrillLength = 0, minDistance = 0, maxDistance = 0,
           minThickness = 0, maxThickness = 0;
};

class SleevePanelRules {
public:
    // The smallest inner diameter label (twice the smallest inner radius of a sleeve).
    static constexpr double kMinInnerDiameter = 2.0 * MXDrillSleeveLimits::innerRadius.minimum;

    // None without a sleeve; a sleeve flagged bone screw is a bone screw whatever its other flag.
    static SleeveKind kindOf(const MXDrillSleeve* sleeve);
    static SleevePanelControls controls(SleeveKind kind);
    // The fields and bound labels for the sleeve of an implant of `implantLengthCm` centimetres;
    // zeros without a sleeve.
    static SleevePanelValues values(const MXDrillSleeve* sleeve, double implantLengthCm);
    // The drill length after a stepper click: a length ending in .5 (fraction above 0.49) goes to
    // the neighbouring whole millimetre in the click's direction; otherwise the stepper's value.
    static double snappedDrillLength(double fieldValue, double stepperValue);
    // "#1: Maker - System (16)": the 1-based position, the catalogue label and the implant number.
    static QString popUpTitle(int position, const QString& implantLabel, const QString& implantNumber);
    // The selected sleeve's index among `count` implants: the stored index, or the last one when it
    // lies beyond the list or is negative; -1 without implants.
    static int selectedIndex(int storedIndex, int count);
    // The values a field takes when the user types into it (mm): the bounds the panel shows beside
    // the field (inner diameter from 1.5 to twice the largest inner radius, the sleeve's drill-length
    // and distance-from-collar limits, wall thickness from 2 to 4), and for the length of a
    // bone-screw or anchor-pin sleeve 0 to its cap, 0.75 x the implant length. A distance range
    // whose upper limit lies below the lower one is that lower limit alone (the sleeve's lower
    // limit wins).
    static MXNumberRange typedRange(const MXDrillSleeve& sleeve, SleeveField field);
    // A typed or stepped value into the selected sleeve (read as a float, as the field holds it):
    // thickness, half the inner diameter as the inner radius, length, distance from the collar,
    // drill length; the sleeve applies its limits. Nothing without a sleeve or for a value that is
    // not a number.
    static void apply(MXDrillSleeve* sleeve, SleeveField field, double value);
};

// ---------------------------------------------------------------------------------------------
// Resolution panel

struct IndicatorOpacity {
    double indicators = 1.0;  // the three level indicators
    double twins = 0.0;       // their twins beneath
};

class ResolutionSlider {
public:
    // The slider's position (0 at the coarsest calculation bound, 1 at the finest); none when the
    // two bounds are equal (the slider stays where it is) or the position is not a number.
    static std::optional<double> position(double resolution, double minCalcResolution, double maxCalcResolution);
    // The resolution at a slider position.
    static double resolutionAt(double position, double minCalcResolution, double maxCalcResolution);
    // The warning picture: shown when the resolution is coarser than the type allows.
    static bool warningShown(double resolution, double minResolution);
    // What a level indicator shows for a value of 0..1: never quite empty, never quite full.
    static double indicatorLevel(double value) { return value * 0.98 + 0.01; }
    // Dimmed (disabled) or restored indicators.
    static IndicatorOpacity indicatorOpacity(bool enabled);

    // One message of the slider: every message registers an undo step, switches automatic
    // resolution off and writes `field` into the resolution field; the mouse-down dims the
    // indicators, the mouse-up restores them and applies the field (dispatcher and preview).
    struct Step {
        double field = 0;
        IndicatorChange indicators = IndicatorChange::None;
        bool apply = false;
        // The automatic resolution as the window shows it while the slider is in hand: off.
        bool autoResolution = false;
    };
    static Step moved(double position, SliderEvent event, double minCalcResolution, double maxCalcResolution);
};

class InsertionSlider {
public:
    // The angle set from a slider value: the nearest whole degree, halves away from zero.
    static float roundedAngle(float value);
    struct Step {
        float angle = 0;
        IndicatorChange indicators = IndicatorChange::None;
        bool preview = false;  // on the mouse-up
    };
    static Step moved(float value, SliderEvent event);
};

// Undercut panel (refresh).
struct UndercutPanel {
    bool checkEnabled = false, checkOn = false;
    bool showEnabled = false;
    bool previewModeEnabled = false, previewModeOn = false;
    bool exportEnabled = false;
    bool insertionEnabled = false;  // both sliders and fields
    bool insertionGridShown = false;
};
// removalChosen: the view's design lets the user choose the undercut removal (the box is
// enabled; guide::UndercutRemoval); operationOn: the view's boolean operation on undercuts;
// highQuality: its high-quality preview; undercutModel: the undercut-free model exists.
UndercutPanel undercutPanel(bool removalChosen, bool operationOn, bool highQuality, bool undercutModel);

// Antagonist panel (refresh).
struct AntagonistPanel {
    bool subtractEnabled = false, subtractOn = false;
    bool smoothEnabled = false, smoothOn = false;
    bool distanceEnabled = false, distanceOn = false;
};
// hasAntagonist: the view holds an antagonist model; implantInGuide: some implant takes part in
// the guide; the rest is the guide's.
AntagonistPanel antagonistPanel(bool hasAntagonist, bool implantInGuide, bool substractAntagonist,
                                float smoothAntagonist, bool showScalarDistance);

// ---------------------------------------------------------------------------------------------
// Sleeve fit popover

// Every given sleeve takes `fitFactor` (null entries are skipped): the popover's "Apply to All" and
// the preferences' fit applied to the planned sleeves.
void setFitFactor(const QList<MXDrillSleevePtr>& sleeves, float fitFactor);

class FitPopover {
public:
    // Edits `sleeve` (the one selected when the popover opened); `preview` rebuilds the guide
    // preview.
    FitPopover(MXDrillSleevePtr sleeve, std::function<void()> preview);

    struct Shown {
        float slider = 0;         // (fit factor - 1) x 100
        float fitText = 0;        // the slider's value
        float innerDiameter = 0;  // inner radius x 2 x fit factor (mm)
    };
    Shown shown() const;
    float fitFactor() const { return fitFactor_; }

    // The slider's message (continuous while it moves, once more on release): the sleeve takes the
    // new factor at every message; the mouse-up then rebuilds the preview with it.
    void setTightness(float sliderValue, SliderEvent event);
    // The factor to every given sleeve (every implant's, those the guide leaves out too), then one
    // preview.
    void applyToAll(const QList<MXDrillSleevePtr>& sleeves);

private:
    MXDrillSleevePtr sleeve_;
    std::function<void()> preview_;
    float fitFactor_ = 1.0f;
};

}  // namespace mx::guide
