/*
 * Fills the width and length pop-ups from the catalogue for the implant shown and passes the
 * user's choices to the record editor. configure() also remembers the manual width while the
 * automatic width is off, and automaticWidthChanged() hands it back through widthToKeep(). The
 * edits read the controls as configure() left them, so the pop-ups have to be filled first.
 * Catalogue sizes are in centimetres and shown in millimetres.
 */
#include "plugin/implant/ImplantWindowSizePanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>

#include "platform/Formatting.h"
#include "plugin/implant/ImplantWindowControls.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::implant {

namespace {

using implantwindow::isChecked;
using implantwindow::localizedKey;
using implantwindow::setChecked;
using implantwindow::setEnabled;

}  // namespace

SizePanel::SizePanel(MXImplantInfoWindowController& window) : window_(window) {
    window_.connectPopUp("widthCombo", [this] { widthChosen(); });
    window_.connectPopUp("lengthCombo", [this] { lengthChosen(); });
    window_.connectButton("autoWidthCheckBox", [this] { automaticWidthChanged(); });
    window_.connectButton("widthDefaultCheckBox", [this] { makeWidthDefault(); });
    auto tip = [this](const char* name, const char* key, const char* english) {
        if (auto* widget = window_.control<QWidget>(name)) widget->setToolTip(localizedKey(key, english));
    };
    tip("autoWidthCheckBox", "IMPLANT_INFO_TOOLTIP_AUTO_WIDTH", "Indicates whether the implant diameter should be automatically calculated.");
    tip("widthDefaultCheckBox", "IMPLANT_INFO_TOOLTIP_DEFAULT_WIDTH", "Indicates whether this diameter should be used for every new implant.");
}

// ---- Refresh ------------------------------------------------------------------------------------------------------

void SizePanel::enable() {
    // The width pop-up and the default box are left out: configure() decides them from the record.
    window_.enableControls({"lengthCombo", "autoWidthCheckBox"}, true);
}

void SizePanel::configure(const TransverseViewData& r, const MXCatalogueDyn& catalogue) {
    // Widths of the system, the record's chosen; lengths of that width.
    if (auto* widths = window_.control<QComboBox>("widthCombo")) {
        // Refilling would otherwise emit index changes as if a width had been chosen.
        const QSignalBlocker block(widths);
        widths->clear();
        const float chosen = catalogue.implantWidthForImplantId(r.implantId(), r.implantWidth(), r.implantLength());
        for (double w : catalogue.availableWidthsForImplantId(r.implantId())) {
            // A width of 0.43 shows as 4.3, but the item's data stays 0.43 in single precision, so
            // selectedWidth() does not depend on the rounded text.
            widths->addItem(platform::formatNumber(w * 10.0, QStringLiteral("#0.0"), platform::NumberLocale::User), QVariant(float(w)));
            if (float(w) == chosen) widths->setCurrentIndex(widths->count() - 1);
        }
    }
    if (auto* lengths = window_.control<QComboBox>("lengthCombo")) {
        const QSignalBlocker block(lengths);
        lengths->clear();
        for (double l : catalogue.availableLengthsForImplantId(r.implantId(), r.implantWidth())) {
            // Unlike the widths, the item's data is already in millimetres: 1.15 is shown as 11.5
            // and stored as 11.5.
            lengths->addItem(platform::formatNumber(l * 10.0, QStringLiteral("#0.0"), platform::NumberLocale::User), QVariant(l * 10.0));
            if (float(l * 10.0) == r.implantLength() * 10.0f) lengths->setCurrentIndex(lengths->count() - 1);
        }
    }
    // A width of 0 counts as automatic even when the record's flag is off.
    const bool automatic = r.implantWidth() == 0.0f || r.autoWidth();
    setChecked(window_.control<QAbstractButton>("autoWidthCheckBox"), automatic);
    setEnabled(window_.control<QWidget>("widthCombo"), !automatic);
    const float defaultImplantWidth = window_.currentImplant().defaultImplantWidth;
    // A default width of 0 also matches a record with the automatic width, whatever width that
    // record holds.
    const bool defaultWidth = r.implantWidth() == defaultImplantWidth || (r.autoWidth() && defaultImplantWidth == 0.0f);
    if (auto* box = window_.control<QAbstractButton>("widthDefaultCheckBox")) {
        setChecked(box, defaultWidth);
        // Once ticked, the box cannot be unticked: the default is replaced from an implant of
        // another width.
        box->setEnabled(!defaultWidth);
    }
    // Has to follow the filling of the pop-up, which selectedWidth() reads. While automatic, the
    // earlier manual width is kept for the way back.
    if (!automatic) previousManualWidth_ = selectedWidth();
}

void SizePanel::configureNoImplant() {
    window_.clearPopUps({"widthCombo", "lengthCombo"});
    window_.enableControls({"widthCombo", "lengthCombo", "widthDefaultCheckBox", "autoWidthCheckBox"}, false);
}

float SizePanel::selectedWidth() const {
    auto* popUp = window_.control<QComboBox>("widthCombo");
    return popUp && popUp->currentIndex() >= 0 ? popUp->currentData().toFloat() : 0.0f;
}

float SizePanel::widthToKeep() const {
    return isChecked(window_.control<QAbstractButton>("autoWidthCheckBox")) ? 0.0f
           : previousManualWidth_ != 0.0f                                     ? previousManualWidth_
                                                                              : selectedWidth();
}

// ---- The user's edits ---------------------------------------------------------------------------------------------

void SizePanel::widthChosen() {
    if (!window_.drillVolumeAllowsEditing()) return;
    if (!window_.selectedRecord("_implantWidthShouldChange")) return;
    // An older manual width must not win over the new choice; the next configure() with the
    // automatic width off remembers the new one.
    previousManualWidth_ = 0.0f;
    window_.editor().setWidth(window_.selectedFtspKey(), isChecked(window_.control<QAbstractButton>("autoWidthCheckBox")) ? 0.0f : selectedWidth());
}

void SizePanel::lengthChosen() {
    if (!window_.drillVolumeAllowsEditing()) return;
    auto* lengths = window_.control<QComboBox>("lengthCombo");
    if (!window_.plugin() || !lengths || lengths->currentIndex() < 0 || !window_.selectedRecord("lengthComboAction")) return;
    // Passes millimetres, as configure() stored them, whereas setWidth() gets centimetres.
    window_.editor().setLength(window_.selectedFtspKey(), lengths->currentData().toFloat());
}

void SizePanel::automaticWidthChanged() {
    if (!window_.drillVolumeAllowsEditing()) return;
    const TransverseViewDataPtr r = window_.selectedRecord("autoWidthCheckBoxAction");
    if (!r || !r->containsImplant()) return;
    window_.editor().setAutoWidth(window_.selectedFtspKey(), isChecked(window_.control<QAbstractButton>("autoWidthCheckBox")), widthToKeep());
}

void SizePanel::makeWidthDefault() {
    const TransverseViewDataPtr r = window_.selectedRecord("widthDefaultCheckBoxAction");
    if (!r || !r->containsImplant()) return;
    // Changes the default and not the record, so the drill volume's question is not asked.
    window_.editor().setDefaultWidth(selectedWidth());
    window_.configure();
}

}  // namespace mx::implant
