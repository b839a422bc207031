/*
 * Shows and edits the axis of the selected implant: two tilt angles, each with a slider and a text
 * field, a flip, a parallelise command and a jog along the arch. Both angles run through the same
 * code, driven by a small table that names the controls, the record's getter and the editor's
 * setter. Handlers check the window's conditions, call the record editor and mostly refresh the
 * window, which comes back to `configure`. The jog is the exception: it sends steps and not
 * positions, so the panel remembers the last accepted position, and that value must stay in step
 * with the slider.
 */
#include "plugin/implant/ImplantWindowAxisPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "platform/Dispatch.h"
#include "platform/Formatting.h"
#include "platform/QtLog.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/implant/ImplantWindowControls.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::implant {

// One angle of the axis: its slider and field, the field's caption and range (the limits shown
// beside the slider), the record's angle and the record editor's edit.
struct AxisPanel::Angle {
    const char* slider;
    const char* field;
    const char* sliderAction;  // the name its missing record is logged with
    const char* caption;
    // Limits a typed text only. The slider handler does not look at it, so a slider's own range
    // has to agree with it.
    MXNumberRange range;
    float (TransverseViewData::*stored)() const;
    // The last argument tells the editor whether this call takes the undo snapshot or belongs to a
    // change that already has one.
    bool (RecordEditor::*edit)(const QString& key, float angle, RecordEditor::Snapshot snapshot);
};

namespace {

using implantwindow::localizedKey;
using implantwindow::setEnabled;

// The angle sliders count tenths of a degree; the jog slider thousandths of the arch curve.
constexpr double kAngleScale = 10.0;
// An angle field shows the whole degrees the angle rounds to, unpadded ("0", "5", "-12"): the
// padded "00" of a two-digit pattern reads as a code, not as an angle.
const QString kAngleFieldPattern = QStringLiteral("#0");
// A slider value of 25 stands for 0.025 of the curve.
constexpr double kJogScale = 1000.0;

// Both tables last as long as the program, so the handlers connected in the constructor can keep
// pointers to them.
const AxisPanel::Angle kBuccoLingual{"blSlider", "blAngleTextField", "blSliderAction", "BL angle (°)", {-90.0, 90.0},
                                     &TransverseViewData::implantBLAngle, &RecordEditor::setBuccoLingualAngle};
const AxisPanel::Angle kMesioDistal{"mdSlider", "mdAngleTextField", "mdSliderAction", "MD angle (°)", {-60.0, 60.0},
                                    &TransverseViewData::implantMDAngle, &RecordEditor::setMesioDistalAngle};

}  // namespace

// Each handler captures the pointer to its table by value; a reference to the loop variable would
// dangle once the loop ends. The jog has a second handler for its release, which the angle sliders
// do not need.
AxisPanel::AxisPanel(MXImplantInfoWindowController& window) : window_(window) {
    for (const Angle* angle : {&kBuccoLingual, &kMesioDistal}) {
        window_.connectSlider(angle->slider, [this, angle] { angleSlid(*angle); });
        window_.connectField(angle->field, [this, angle](QLineEdit* field) { angleTyped(field, *angle); });
    }
    window_.connectButton("flipButton", [this] { flip(); });
    window_.connectButton("parallelizeButton", [this] { parallelize(); });
    window_.connectSlider("mdPositionSlider", [this] { jogMoved(); }, [this](QSlider* jog) { jogReleased(jog); });
    if (auto* button = window_.control<QWidget>("flipButton")) button->setToolTip(localizedKey("IMPLANT_INFO_TOOLTIP_FLIP", "Implant flip"));
}

// ---- Refresh ------------------------------------------------------------------------------------------------------

void AxisPanel::enable() {
    // The flip button is left out because `configure` decides about it from the MD angle.
    window_.enableControls({"blAngleTextField", "mdAngleTextField", "blSlider", "mdSlider", "mdPositionSlider"}, true);
}

// Writes the record's angles into the controls. Sliders and fields are set from the same getter,
// but the slider shows tenths where the field shows whole degrees.
void AxisPanel::configure(const TransverseViewData& r) {
    auto setLabel = [this](const char* name, const QString& text) {
        if (auto* label = window_.control<QLabel>(name)) label->setText(text);
    };
    setLabel("blSliderMinValue", QStringLiteral("-%1").arg(platform::formatNumber(89.9, QStringLiteral("#00"))));
    setLabel("blSliderMaxValue", platform::formatNumber(89.9, QStringLiteral("#00")));
    setLabel("mdSliderMinValue", QStringLiteral("-%1").arg(platform::formatNumber(60, QStringLiteral("#00"))));
    setLabel("mdSliderMaxValue", platform::formatNumber(60, QStringLiteral("#00")));
    for (const Angle* angle : {&kBuccoLingual, &kMesioDistal}) {
        const float value = (r.*angle->stored)();
        if (auto* slider = window_.control<QSlider>(angle->slider)) {
            const QSignalBlocker block(slider);
            // Rounded to the nearest tenth: 12.34 degrees becomes 123. With signals on, this
            // rounded value would return through `angleSlid` and replace the exact one in the
            // record.
            slider->setValue(int(std::lround(double(value) * kAngleScale)));
        }
    }
    // Setting the text also clears the field's modified flag, so a value shown by the refresh does
    // not count as typed in `angleTyped`.
    for (const Angle* angle : {&kBuccoLingual, &kMesioDistal})
        if (auto* field = window_.control<QLineEdit>(angle->field)) field->setText(platform::formatNumber((r.*angle->stored)(), kAngleFieldPattern));
    setEnabled(window_.control<QWidget>("flipButton"), r.implantMDAngle() == 0.0f);
}

void AxisPanel::configureNoImplant() {
    window_.enableControls({"blSlider", "mdSlider", "mdPositionSlider", "blAngleTextField", "mdAngleTextField", "flipButton"}, false);
    for (const char* name : {"blSlider", "mdSlider", "mdPositionSlider"})
        if (auto* slider = window_.control<QSlider>(name)) {
            const QSignalBlocker block(slider);
            slider->setValue(0);
        }
    for (const char* name : {"blAngleTextField", "mdAngleTextField"})
        if (auto* field = window_.control<QLineEdit>(name)) field->setText(platform::formatNumber(0, kAngleFieldPattern));
}

void AxisPanel::resetJog() {
    isDragging_ = false;
    previousMDPosition_ = 0.0f;
    if (auto* slider = window_.control<QSlider>("mdPositionSlider")) {
        const QSignalBlocker block(slider);
        slider->setValue(0);
    }
}

// ---- The user's edits ---------------------------------------------------------------------------------------------

void AxisPanel::angleSlid(const Angle& angle) {
    auto* slider = window_.control<QSlider>(angle.slider);
    if (!slider || !window_.plugin()) return;
    // Both questions come before the press is consumed and the record is touched, so a refusal
    // leaves the snapshot still to be taken.
    if (!window_.drillVolumeAllowsEditing() || !window_.guideAllowsEditing()) return;
    if (!window_.selectedRecord(angle.sliderAction)) return;
    // The first move after a press takes the snapshot and later moves of that drag do not, so one
    // undo step covers the whole drag.
    const RecordEditor::Snapshot snapshot = window_.takeSliderPress(slider) ? RecordEditor::Snapshot::Take : RecordEditor::Snapshot::Taken;
    RecordEditor editor = window_.editor();
    (editor.*angle.edit)(window_.selectedFtspKey(), float(slider->value() / kAngleScale), snapshot);
    window_.configure();
}

void AxisPanel::angleTyped(QLineEdit* field, const Angle& angle) {
    // Only a text the user changed: leaving the field as it was edits nothing.
    if (!field->isModified() || !window_.plugin()) return;
    // Cleared before the steps below, which can move the focus: another end of editing with the
    // same text then stops at the check above.
    field->setModified(false);
    platform::log(QStringLiteral("controlTextDidEndEditing : %1").arg(field->text()));
    const TransverseViewDataPtr r = window_.selectedRecord("controlTextDidEndEditing");
    if (!r) return;
    // Takes the text against the angle's range, with the stored angle passed along. The caption is
    // decoded as UTF-8 because it holds a degree sign.
    const MXNumberField::Taken value = MXNumberField::take(field->text(), QString::fromUtf8(angle.caption), angle.range, ((*r).*angle.stored)());
    if (!value.accepted) {
        // Refused: the record keeps its angle, and the field shows it again.
        window_.configure();
        return;
    }
    if (!window_.guideAllowsEditing()) return;
    // A typed angle is one finished change, so it takes its own snapshot each time.
    RecordEditor editor = window_.editor();
    (editor.*angle.edit)(window_.selectedFtspKey(), float(value.value), RecordEditor::Snapshot::Take);
    if (auto* implants = window_.control<QComboBox>("implantCombo")) implants->setFocus();
    window_.configure();
}

// No key is passed: the editor flips the implant it holds as current. The panel is not refreshed
// from here.
void AxisPanel::flip() {
    if (!window_.plugin() || !window_.drillVolumeAllowsEditing() || !window_.guideAllowsEditing()) return;
    window_.editor().flipCurrent();
}

// The selected implant is the reference whose key is passed on.
void AxisPanel::parallelize() {
    if (!window_.plugin() || !window_.guideAllowsEditing()) return;
    window_.editor().parallelizeTo(window_.selectedFtspKey());
    window_.configure();
}

void AxisPanel::jogMoved() {
    auto* slider = window_.control<QSlider>("mdPositionSlider");
    if (!slider || !window_.plugin()) return;
    if (!window_.selectedRecord("mdPositionSliderAction")) return;
    // Set before the edit, so code that the move sets off already sees a drag under way. It stays
    // set until `resetJog`.
    isDragging_ = true;
    const float value = float(slider->value() / kJogScale);
    const RecordEditor::Snapshot snapshot = window_.takeSliderPress(slider) ? RecordEditor::Snapshot::Take : RecordEditor::Snapshot::Taken;
    // The editor wants the step since the last accepted position. With 0.020 remembered and the
    // slider at 35, the value is 0.035 and the step 0.015.
    const float delta = value - previousMDPosition_;
    if (window_.editor().moveAlongArch(window_.selectedFtspKey(), delta, snapshot)) {
        previousMDPosition_ = value;
    } else {
        // Refused: the slider goes back by the step.
        const QSignalBlocker block(slider);
        // Undoes the step on the slider: (0.035 - 0.015) * 1000 gives 20 again, which matches the
        // remembered position left unchanged. The blocker keeps this from asking for another move.
        slider->setValue(int(std::lround((value - delta) * kJogScale)));
    }
}

void AxisPanel::jogReleased(QSlider* jog) {
    // The release lands after the slider's own handling of it; near one of its ends the jog goes
    // back to 0.
    QPointer<MXImplantInfoWindowController> window(&window_);
    QPointer<QSlider> slider(jog);
    // Both pointers are checked when the queued call runs, as the window or the slider may be gone
    // by then. The absolute value covers both ends: with a maximum of 500, a jog at 451 or -451
    // returns and one at 450 stays.
    platform::Dispatch::mainAsync([this, window, slider] {
        if (window && slider && std::abs(slider->value()) > 0.9 * slider->maximum()) resetJog();
    });
}

}  // namespace mx::implant
