/*
 * Runs the sheet that renumbers the current implant. showWindow loads the layout, wires the
 * controls and calls awakeFromNib, which remembers the old number, fills the list and opens the
 * dialog. Each choice goes straight through applyNumber into the run, so Cancel has to write the
 * remembered number back, while OK just ends the sheet. Both paths meet in endSheet, where the
 * dialog is deleted together with this controller, its child.
 */
#include "plugin/implant/ImplantNumberWindowController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>

#include "platform/Bundle.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

QPointer<ImplantNumberWindowController>& currentSheet() {
    // A QPointer turns null by itself when the controller is destroyed, so current() cannot return
    // a dangling pointer.
    static QPointer<ImplantNumberWindowController> sheet;
    return sheet;
}

// The implant records of the principal class's run (null without one).
implant::RunRecords* runRecords() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &implant::RunRecords::of(*hub) : nullptr;
}

}  // namespace

ImplantNumberWindowController::ImplantNumberWindowController(const QString& windowNibName) : windowNibName_(windowNibName) {}

ImplantNumberWindowController::~ImplantNumberWindowController() = default;

ImplantNumberWindowController* ImplantNumberWindowController::current() { return currentSheet().data(); }

void ImplantNumberWindowController::showWindow(QObject* sender) {
    (void)sender;
    QWidget* loaded = platform::Bundle::plugin().loadLayout(windowNibName_, MXLocalization::currentLanguage(), mainWindow_.data());
    auto* dialog = qobject_cast<QDialog*>(loaded);
    if (!dialog) {
        // Frees a layout whose root is not a dialog; deleting null is harmless when nothing was
        // loaded.
        delete loaded;
        platform::logError(QStringLiteral("ImplantNumberWindowController : no sheet layout %1").arg(windowNibName_));
        // No dialog owns the controller yet, so it removes itself, deferred so that the caller's
        // showWindow call can still return through it.
        deleteLater();
        return;
    }
    panel_ = dialog;
    comboBox_ = dialog->findChild<QComboBox*>(QStringLiteral("ImplantNumberComboBox"));
    // The sheet owns its controller from now on.
    setParent(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("okButton")))
        connect(ok, &QAbstractButton::clicked, this, [this] { okButton(); });
    if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("cancelButton")))
        connect(cancel, &QAbstractButton::clicked, this, [this] { cancelButton(); });
    // `activated` fires for the user's choices and not for changes made in code, so filling the
    // list in awakeFromNib writes no number.
    if (comboBox_) connect(comboBox_.data(), QOverload<int>::of(&QComboBox::activated), this, [this] { setImplantNumber(); });
    // Escape ends the sheet as Cancel does (the dialog has hidden itself by then; OK and Cancel
    // have cleared panel_ before).
    connect(dialog, &QDialog::rejected, this, [this] {
        if (panel_) cancelButton();
    });
    awakeFromNib();
}

void ImplantNumberWindowController::awakeFromNib() {
    const implant::RunRecords* run = runRecords();
    previousImplantNumber_ = run ? run->currentImplant.number : QString();
    const QStringList list = MXImplantInfoWindowController::numberList(run && run->currentImplant.isMaxillary, numbersInUse_, previousImplantNumber_);
    if (comboBox_) {
        comboBox_->clear();
        comboBox_->addItems(list);
        // findText gives -1 when the number is not in the list; the box then shows no choice, and
        // setImplantNumber ignores that index.
        comboBox_->setCurrentIndex(comboBox_->findText(previousImplantNumber_));
    }
    currentSheet() = this;
    // A sheet: modal for the transverse view's window only.
    panel_->setWindowFlag(Qt::Sheet, true);
    panel_->setWindowModality(mainWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, so the result arrives through the connected signals.
    panel_->open();
}

void ImplantNumberWindowController::applyNumber(const QString& number) {
    // The current section's implant carries the number: its label, mark and the panel show it (no
    // undo snapshot).
    MXPluginHub* hub = MXPluginHub::plugin();
    if (!hub) return;
    implant::RunRecords& run = implant::RunRecords::of(*hub);
    implant::RecordEditor(run.transverseViewDataDic, run.currentImplant, hub->catalogue(), {}).setCurrentImplantNumber(run.ftspKey, number);
}

void ImplantNumberWindowController::setImplantNumber() {
    if (!comboBox_ || comboBox_->currentIndex() < 0) return;
    applyNumber(comboBox_->currentText());
}

void ImplantNumberWindowController::okButton() { endSheet(); }

void ImplantNumberWindowController::cancelButton() {
    applyNumber(previousImplantNumber_);
    endSheet();
}

void ImplantNumberWindowController::endSheet() {
    // Clears the entry just when it is this sheet's own, so a sheet opened later stays registered.
    if (currentSheet().data() == this) currentSheet().clear();
    // Closing deletes the sheet and, with it, this controller.
    if (panel_) {
        QDialog* dialog = panel_.data();
        // Cleared before the dialog is hidden, so that a `rejected` signal finds panel_ null and
        // does not run cancelButton a second time.
        panel_.clear();
        dialog->hide();
        // Deferred because this usually runs inside a click signal of one of the dialog's own
        // buttons.
        dialog->deleteLater();
    }
}

}  // namespace mx
