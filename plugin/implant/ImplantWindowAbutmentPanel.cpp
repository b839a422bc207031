/*
 * Wires the controls of the multi-unit abutment to handlers that pass each change to the window's
 * record editor. A handler first asks the window for the selected record and does nothing without
 * one, then makes the edit under the selected key. Most handlers end with the window's refresh,
 * which leads back to `configure` and shows what the record now holds. The panel keeps no values
 * of its own: sizes are read back from the titles of the pop-ups, so titles and values have to
 * convert both ways. Whatever the refresh writes to sliders and pop-ups is written with their
 * signals blocked, otherwise showing a record would edit it.
 */
#include "plugin/implant/ImplantWindowAbutmentPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "plugin/implant/ImplantWindowControls.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::implant {

namespace {

using implantwindow::isChecked;
using implantwindow::setChecked;

// The multi-unit and TCMU sizes offered (mm); they hold the record defaults (2.5, 4.8, 4.0, 11.0).
const double kMuHeights[] = {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};
// 4.0 and 4.8 have to stay in this list: they are the diameters the S and R buttons set, and the
// refresh after such a button looks for their titles here.
const double kMuDiameters[] = {3.5, 4.0, 4.5, 4.8, 5.0, 5.5, 6.0};
const double kTcmuHeights[] = {7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0};

// The S and R diameters of the abutment (mm).
constexpr double kSDiameter = 4.0;
constexpr double kRDiameter = 4.8;

QString titleOf(double value) { return QString::asprintf("%.01f", value); }

}  // namespace

// Connects the controls by name, then fills the pop-ups whose sizes are fixed. The TCMU diameters
// are not filled here because they depend on the record's abutment diameter; `configure` builds
// them.
AbutmentPanel::AbutmentPanel(MXImplantInfoWindowController& window) : window_(window) {
    window_.connectButton("muCheckbox", [this] { switched(); });
    for (const char* radio : {"muRadio1", "muRadio2", "muRadio3", "muRadio4"}) window_.connectButton(radio, [this] { angleChosen(); });
    window_.connectSlider("muSlider", [this] { rotated(); });
    window_.connectPopUp("muHeightPopUpButton", [this] { heightChosen(); });
    window_.connectPopUp("muDiameterPopUpButton", [this] { diameterChosen(); });
    window_.connectButton("muSDiameterButton", [this] { setDiameter(kSDiameter, "muSetDiameterToS"); });
    window_.connectButton("muRDiameterButton", [this] { setDiameter(kRDiameter, "muSetDiameterToR"); });
    window_.connectButton("muAddToAllButton", [this] { applyToAll(false); });
    window_.connectButton("muRemoveFromAllButton", [this] { applyToAll(true); });
    window_.connectPopUp("tcmuHeightPopUpButton", [this] { tcmuHeightChosen(); });
    window_.connectPopUp("tcmuDiameterPopUpButton", [this] { tcmuDiameterChosen(); });
    window_.connectButton("tcmuApplyHeigthToAllButton", [this] { tcmuHeightToAll(); });
    window_.connectButton("tcmuApplyDiameterToAllButton", [this] { tcmuDiameterToAll(); });
    // The sizes the abutment pop-ups offer.
    auto fill = [this](const char* name, auto&& values) {
        // Filling a combo box changes its current row, so without the blocker the handlers
        // connected above could run as if the user had chosen a size.
        if (auto* popUp = window_.control<QComboBox>(name)) {
            const QSignalBlocker block(popUp);
            popUp->clear();
            for (double value : values) popUp->addItem(titleOf(value));
        }
    };
    fill("muHeightPopUpButton", kMuHeights);
    fill("muDiameterPopUpButton", kMuDiameters);
    fill("tcmuHeightPopUpButton", kTcmuHeights);
}

// ---- Refresh ------------------------------------------------------------------------------------------------------

void AbutmentPanel::configure(const TransverseViewData& r, const MXCatalogueDyn& catalogue) {
    auto* box = window_.control<QAbstractButton>("muCheckbox");
    if (box) {
        box->setEnabled(catalogue.isMultiUnitAllowedForImplantId(r.implantId()));
        setChecked(box, r.hasMultiunit());
    }
    // Read after the box was set from the record, so the controls below follow the stored abutment
    // and not the box's earlier state.
    const bool on = isChecked(box);
    window_.enableControls({"muRadio1", "muRadio2", "muRadio3", "muRadio4", "muSlider", "muHeightPopUpButton", "muDiameterPopUpButton",
                            "tcmuHeightPopUpButton", "tcmuDiameterPopUpButton", "tcmuApplyHeigthToAllButton", "tcmuApplyDiameterToAllButton",
                            "muAddToAllButton", "muRemoveFromAllButton"},
                           on);
    const char* radio = "muRadio1";
    double rotation = 0.0;
    if (on) {
        const double angle = r.muAngle();
        // Tested from the largest angle down, with limits lying between the offered angles: 30
        // passes 29.0, 18 passes 17.5, 17 fails 17.5 but passes 15.0, and 0 falls through to the
        // first radio. Another order would let 15.0 catch 18 and 30 as well.
        radio = angle > 29.0 ? "muRadio3" : angle > 17.5 ? "muRadio4" : angle > 15.0 ? "muRadio2" : "muRadio1";
        rotation = r.muRotation();
    }
    setChecked(window_.control<QAbstractButton>(radio), true);
    if (auto* slider = window_.control<QSlider>("muSlider")) {
        const QSignalBlocker block(slider);
        // The slider holds whole steps, so the rotation is rounded and not cut off: 44.6 shows as
        // 45. The record keeps its own value, as the blocked signal sends nothing back.
        slider->setValue(int(std::lround(rotation)));
    }
    auto select = [this](const char* name, double value) {
        if (auto* popUp = window_.control<QComboBox>(name)) {
            const QSignalBlocker block(popUp);
            // The row is found by its title, so a value is matched at one decimal. A size that is
            // not offered gives -1, and the pop-up then shows no choice.
            popUp->setCurrentIndex(popUp->findText(titleOf(value)));
        }
    };
    select("muHeightPopUpButton", r.muHeight());
    select("muDiameterPopUpButton", r.muDiameter());
    // The two TCMU diameters follow the abutment's: at 4.8 the pop-up offers "4.8" and "5.8". They
    // must be rebuilt before the selection below, which would otherwise search the previous
    // implant's pair.
    if (auto* popUp = window_.control<QComboBox>("tcmuDiameterPopUpButton")) {
        const QSignalBlocker block(popUp);
        popUp->clear();
        popUp->addItems({titleOf(r.muDiameter()), titleOf(r.muDiameter() + 1.0)});
    }
    select("tcmuDiameterPopUpButton", r.tcmuDiameter());
    select("tcmuHeightPopUpButton", r.tcmuHeight());
}

// Shows the panel with no implant: the box is off, the angle is back at the first radio and the
// rotation is at 0. The slider's signal is blocked because there is no record to take an edit.
void AbutmentPanel::configureNoImplant() {
    window_.enableControls({"muCheckbox", "muRadio1", "muRadio2", "muRadio3", "muRadio4", "muSlider"}, false);
    if (auto* slider = window_.control<QSlider>("muSlider")) {
        const QSignalBlocker block(slider);
        slider->setValue(0);
    }
    setChecked(window_.control<QAbstractButton>("muCheckbox"), false);
    setChecked(window_.control<QAbstractButton>("muRadio1"), true);
}

// Turns the chosen title back into its number, "4.8" into 4.8. A pop-up without a chosen row has
// an empty text, which also reads as 0.
double AbutmentPanel::chosenValue(const char* name) const {
    auto* popUp = window_.control<QComboBox>(name);
    return popUp ? popUp->currentText().toDouble() : 0.0;
}

// ---- The user's edits ---------------------------------------------------------------------------------------------

void AbutmentPanel::switched() {
    if (!window_.selectedRecord("muCheckAction")) return;
    // The panel shows the abutment before the views hear of it.
    window_.editor().setMultiUnit(window_.selectedFtspKey(), isChecked(window_.control<QAbstractButton>("muCheckbox")), [this] { window_.configure(); });
}

void AbutmentPanel::angleChosen() {
    if (!window_.selectedRecord("muRadioAction")) return;
    auto on = [this](const char* name) { return isChecked(window_.control<QAbstractButton>(name)); };
    // The angles must stay on the right side of the limits in `configure`: 18.0 lies above 17.5
    // and 17.0 below it, which is how the two radios are told apart when the record is shown
    // again. The first radio is the fallback and gives 0.
    window_.editor().setMultiUnitAngle(window_.selectedFtspKey(), on("muRadio3") ? 30.0 : on("muRadio2") ? 17.0 : on("muRadio4") ? 18.0 : 0.0);
}

// Sends the slider's whole steps as the rotation. No refresh follows, since the slider already
// stands where the user put it.
void AbutmentPanel::rotated() {
    const TransverseViewDataPtr r = window_.selectedRecord("muSliderAction");
    auto* slider = window_.control<QSlider>("muSlider");
    if (!r || !slider) return;
    window_.editor().setMultiUnitRotation(window_.selectedFtspKey(), slider->value());
}

// Sets a fixed diameter without going through the pop-up. The refresh then selects the matching
// title there and rebuilds the TCMU diameters, so R leaves "4.8" and "5.8" on offer.
void AbutmentPanel::setDiameter(double diameter, const char* action) {
    if (!window_.selectedRecord(action)) return;
    window_.editor().setMultiUnitDiameter(window_.selectedFtspKey(), diameter);
    window_.configure();
}

// Shared path of the four size pop-ups, which differ only in the control read and the editor
// method called. The value is read before the refresh, which sets the pop-up from the record
// again. The edit's result is not used: the refresh shows the record's value either way.
void AbutmentPanel::editChosen(const char* action, const char* popUp, bool (RecordEditor::*edit)(const QString&, double)) {
    if (!window_.selectedRecord(action)) return;
    (window_.editor().*edit)(window_.selectedFtspKey(), chosenValue(popUp));
    window_.configure();
}

void AbutmentPanel::diameterChosen() { editChosen("muDiameterDidChange", "muDiameterPopUpButton", &RecordEditor::setMultiUnitDiameter); }

void AbutmentPanel::heightChosen() { editChosen("muHeightDidChange", "muHeightPopUpButton", &RecordEditor::setMultiUnitHeight); }

// Adds and removes through one editor call. The selected key goes along with the flag, and the
// name given to `selectedRecord` tells the two actions apart.
void AbutmentPanel::applyToAll(bool remove) {
    if (!window_.selectedRecord(remove ? "muRemoveFromAll" : "muAddToAll")) return;
    window_.editor().applyMultiUnitToAll(window_.selectedFtspKey(), remove);
    window_.configure();
}

void AbutmentPanel::tcmuHeightChosen() { editChosen("tcmuHeightDidChange", "tcmuHeightPopUpButton", &RecordEditor::setTcmuHeight); }

void AbutmentPanel::tcmuDiameterChosen() { editChosen("tcmuDiameterDidChange", "tcmuDiameterPopUpButton", &RecordEditor::setTcmuDiameter); }

// The selected record serves only as a condition here: no key is passed on, and the height comes
// from what the pop-up shows.
void AbutmentPanel::tcmuHeightToAll() {
    if (!window_.selectedRecord("tcmuApplyHeigthToAll")) return;
    window_.editor().applyTcmuHeightToAll(chosenValue("tcmuHeightPopUpButton"));
    window_.configure();
}

// Works like the height above, with one of the two diameters that `configure` derived from the
// shown record.
void AbutmentPanel::tcmuDiameterToAll() {
    if (!window_.selectedRecord("tcmuApplyDiameterToAll")) return;
    window_.editor().applyTcmuDiameterToAll(chosenValue("tcmuDiameterPopUpButton"));
    window_.configure();
}

}  // namespace mx::implant
