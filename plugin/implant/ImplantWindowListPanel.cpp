/*
 * Fills the list of implants and the choice of tooth numbers, and carries out what the user does
 * with them: selecting, renumbering, deleting and excluding an implant. The rows of the list
 * follow the window's sorted keys, and a chosen row is turned back into a key by its index, so the
 * list has to be refilled whenever those keys change. Refreshing blocks the signals of the combo
 * boxes, because a change of row would otherwise run the handlers for the user's choice. Edits go
 * through the window's record editor under the selected key.
 */
#include "plugin/implant/ImplantWindowListPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalBlocker>

#include "platform/Formatting.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/ImplantWindowAxisPanel.h"
#include "plugin/implant/ImplantWindowControls.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/implant/logic/Selection.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx::implant {

namespace {

using implantwindow::isChecked;
using implantwindow::localizedKey;
using implantwindow::setChecked;
using implantwindow::setEnabled;

// Listed in the order along the arch, 18 down to 11 and then 21 up to 28. Numbers in use are taken
// out without changing the order of the rest.
const QStringList kMaxillaryNumbers = {"--", "18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23", "24", "25", "26", "27", "28"};
const QStringList kMandibularNumbers = {"--", "48", "47", "46", "45", "44", "43", "42", "41", "31", "32", "33", "34", "35", "36", "37", "38"};

}  // namespace

// Connects the controls by name. Filling them is left to the refresh, as their content depends on
// the run's records.
ListPanel::ListPanel(MXImplantInfoWindowController& window) : window_(window) {
    window_.connectPopUp("implantCombo", [this] { implantChosen(); });
    window_.connectPopUp("numberCombo", [this] { numberChosen(); });
    window_.connectButton("ROIInfoButton", [this] { regionInfo(); });
    window_.connectButton("deleteButton", [this] { deleteImplant(); });
    window_.connectButton("discardCheckBox", [this] { exclusionChanged(); });
}

// ---- Refresh ------------------------------------------------------------------------------------------------------

void ListPanel::configureList(const TransverseViewDataDic& implants) {
    auto* implantCombo = window_.control<QComboBox>("implantCombo");
    if (!implantCombo) return;
    const QStringList& keys = window_.sortedKeys();
    // Clearing and refilling changes the current row, which would reach `implantChosen` and move
    // the selection. The row to show is set separately by `showRow`.
    const QSignalBlocker block(implantCombo);
    implantCombo->clear();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Each sorted key needs a record in `implants`, as the record is used without a further
        // check. The reference keeps the returned pointer alive for the whole pass of the loop.
        const TransverseViewDataPtr& r = implants.value(keys.at(i));
        const bool anchorPin = r->drillSleeve() && r->drillSleeve()->isAnchorPinSleeve();
        // An anchor pin is listed without a size. For the others the stored sizes are multiplied
        // by ten: 0.4 and 1.0 read "4.0 x 10.0".
        const QString size = anchorPin ? QString()
                                       : QStringLiteral("%1 x %2").arg(platform::formatNumber(r->implantWidth() * 10.0f, QStringLiteral("#0.0")),
                                                                       platform::formatNumber(r->implantLength() * 10.0f, QStringLiteral("#0.0")));
        // The three texts are put in by a single `arg` call, so a percent sign in a short name is
        // not taken for a placeholder. A first row can read "#1: NAME 4.0 x 10.0 (16)".
        implantCombo->addItem(
            QStringLiteral("#%1: %2 %3 (%4)").arg(i + 1).arg(MXCatalogue::implantShortNameForImplantIdEnum(r->implantId()), size, r->implantNumber()));
    }
}

// Shows a row without choosing it: the signal is blocked, so the jog is not reset and the views do
// not move. A row of -1 leaves the list without a selection.
void ListPanel::showRow(int row) {
    if (auto* implantCombo = window_.control<QComboBox>("implantCombo")) {
        const QSignalBlocker block(implantCombo);
        implantCombo->setCurrentIndex(row);
    }
}

// The region button depends on `currentSection`, while the other three are usable whenever an
// implant is shown. The exclusion box is enabled in `configureExclusion`.
void ListPanel::enable(bool currentSection) {
    setEnabled(window_.control<QWidget>("ROIInfoButton"), currentSection);
    window_.enableControls({"numberCombo", "deleteButton", "implantCombo"}, true);
}

void ListPanel::configure(const TransverseViewData& r) {
    // The box title names the implant's number.
    if (auto* box = window_.control<QGroupBox>("implantBox"))
        box->setTitle(r.implantNumber() == QLatin1String(MXImplantNumberNull)
                          ? localizedKey("IMPLANT_INFO_NO_NUMBER_WINDOW_TITLE", "Implant Info")
                          : localizedKey("IMPLANT_INFO_WINDOW_TITLE", "Implant Info (Implant %@)").replace(QLatin1String("%@"), r.implantNumber()));

    // The numbers: those of the arch that no other implant carries.
    QStringList inUse;
    // The plug-in must exist when this is called; unlike the handlers below, the refresh does not
    // test it.
    MXPluginHub* plugin = window_.plugin();
    const QMap<QString, CPRViewDataPtr>& marks = implant::RunRecords::of(*plugin).cprViewDataDic;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        if (!it.value()) {
            platform::log(QStringLiteral("ImplantInfo : cprvd is nil!!"));
            continue;
        }
        // A number counts as in use when its mark contains an implant and has a text region, whose
        // name is the number. The shown implant's own number is collected too, and `numberList`
        // keeps it.
        if (it.value()->containsImplant() && it.value()->textROI()) inUse << it.value()->textROI()->name();
    }
    if (auto* numbers = window_.control<QComboBox>("numberCombo")) {
        const QSignalBlocker block(numbers);
        numbers->clear();
        numbers->addItems(numberList(window_.currentImplant().isMaxillary, inUse, r.implantNumber()));
        // The implant's own number is not filtered out, so it is found if it belongs to the arch
        // listed. Otherwise the result is -1 and nothing is selected, as with "36" in the upper
        // list.
        numbers->setCurrentIndex(numbers->findText(r.implantNumber()));
    }
}

// Sets the box from the record without sending its action, so showing an implant does not write
// the exclusion back.
void ListPanel::configureExclusion(const TransverseViewData& r) {
    if (auto* discard = window_.control<QAbstractButton>("discardCheckBox")) {
        discard->setEnabled(true);
        setChecked(discard, r.discardFromDrillguide());
    }
}

// Empties both pop-ups and disables the controls, the exclusion box included; `enable` and
// `configureExclusion` switch them on again for an implant.
void ListPanel::configureNoImplant() {
    if (auto* box = window_.control<QGroupBox>("implantBox")) box->setTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    window_.clearPopUps({"numberCombo", "implantCombo"});
    window_.enableControls({"numberCombo", "ROIInfoButton", "deleteButton", "implantCombo", "discardCheckBox"}, false);
    setChecked(window_.control<QAbstractButton>("discardCheckBox"), false);
}

// Returns the arch's numbers less those taken by others. For the upper arch with "16" and "14" in
// use and "14" as its own, only "16" goes, leaving 16 of the 17 entries. The null number stays on
// offer however many implants carry it, and a number of the other arch matches nothing.
QStringList ListPanel::numberList(bool maxillary, const QStringList& numbersInUse, const QString& own) {
    QStringList list = maxillary ? kMaxillaryNumbers : kMandibularNumbers;
    for (const QString& number : numbersInUse) {
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list.at(i) == number && number != QLatin1String(MXImplantNumberNull) && number != own) {
                list.removeAt(i);
                // A number occurs once in the list, so the search ends with its removal and the
                // index is not used on the shortened list.
                break;
            }
        }
    }
    return list;
}

// ---- The user's edits ---------------------------------------------------------------------------------------------

void ListPanel::implantChosen() {
    auto* implants = window_.control<QComboBox>("implantCombo");
    MXPluginHub* plugin = window_.plugin();
    if (!plugin || !implants) return;
    // Read once before the selection runs, so the steps below work with the row the user chose
    // even if the list is refilled meanwhile.
    const int row = implants->currentIndex();
    Selection::chooseRow(row, runSelection(plugin));
    const QStringList& keys = window_.sortedKeys();
    // A row outside the keys leaves the selected key as it was.
    if (!keys.isEmpty() && row >= 0 && row < keys.size()) window_.setSelectedFtspKey(keys.at(row));
    if (!window_.selectedFtspKey().isEmpty()) {
        // The remembered jog position belongs to the implant shown before. It is reset before the
        // views move, so the next jog starts from 0 for the new one.
        window_.axis().resetJog();
        MXImplantFollowing(*plugin).moveTspToImplantAtTspKey(window_.selectedFtspKey());
    }
}

void ListPanel::numberChosen() {
    const TransverseViewDataPtr r = window_.selectedRecord("numberComboAction");
    auto* numbers = window_.control<QComboBox>("numberCombo");
    // Without a chosen row there is no number to give, so the record is left alone.
    if (!r || !numbers || numbers->currentIndex() < 0) return;
    window_.editor().setNumber(window_.selectedFtspKey(), numbers->currentText());
    // Rebuilds the numbers on offer and the texts that contain the number, such as the box title.
    window_.configure();
}

void ListPanel::regionInfo() {
    if (MXPluginHub* plugin = window_.plugin()) MXRunServices::of(*plugin).implantROIInfo();
}

// Passes the selected key on without asking for its record first, and leaves the refresh to
// others.
void ListPanel::deleteImplant() {
    if (!window_.plugin()) return;
    window_.editor().deleteImplant(window_.selectedFtspKey());
}

// Stores the state the box has after the click. The box already shows it, so no refresh follows.
void ListPanel::exclusionChanged() {
    if (!window_.selectedRecord("discardCheckBoxAction")) return;
    window_.editor().setDiscardedFromGuide(window_.selectedFtspKey(), isChecked(window_.control<QAbstractButton>("discardCheckBox")));
}

}  // namespace mx::implant
