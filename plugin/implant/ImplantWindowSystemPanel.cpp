/*
 * Shows the maker and system of the implant shown and turns the user's choices into calls of the
 * record editor, each followed by the window's refresh, which comes back through configure(). A
 * new maker takes the same path as a new system: companyChosen() refills the systems and then
 * calls systemChosen(). Apart from that, toggle() and finishReveal() share isAnimating_ to run one
 * reveal of the system view at a time, and the dimensions popover is made on request and dropped
 * when it closes.
 */
#include "plugin/implant/ImplantWindowSystemPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/implant/ImplantWindowControls.h"
#include "plugin/implant/ImplantWindowSizePanel.h"
#include "plugin/implant/MXDimPopoverViewController.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"

namespace mx::implant {

namespace {

using implantwindow::localizedKey;
using implantwindow::setChecked;

// Revealing the system view widens the window by this much and makes it this much taller.
constexpr int kSystemViewWidth = 137;
constexpr int kSystemViewHeight = 40;
// Five steps in a quarter of a second, so one step each 0.05 seconds.
constexpr int kRevealSteps = 5;
constexpr double kRevealSeconds = 0.25;

// The " (Default)" mark of the default system `defaultId`, empty for the others.
QString defaultMark(qint64 implantId, qint64 defaultId) {
    // The mark carries no space of its own; systemTitle() puts one between name and mark.
    return implantId == defaultId ? QStringLiteral("(%1)").arg(localizedKey("DEFAULT", "Default")) : QString();
}

QString systemTitle(qint64 implantId, const QString& name, qint64 defaultId) {
    const QString mark = defaultMark(implantId, defaultId);
    // Both arguments are filled in one pass, so a "%2" inside a name is not replaced. The default
    // system "X" becomes "X (Default)", another stays "X" without a trailing space.
    return mark.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, mark);
}

}  // namespace

SystemPanel::SystemPanel(MXImplantInfoWindowController& window) : window_(window) {
    window_.connectPopUp("companyCombo", [this] { companyChosen(); });
    window_.connectPopUp("systemCombo", [this] { systemChosen(); });
    window_.connectButton("disclosureButton", [this] { toggle(); });
    window_.connectButton("systemInlineButton", [this] { showDimensions(); });
    window_.connectButton("systemDefaultCheckBox", [this] { makeDefault(); });
    if (auto* box = window_.control<QWidget>("systemDefaultCheckBox"))
        box->setToolTip(localizedKey("IMPLANT_INFO_TOOLTIP_DEFAULT_SYSTEM", "Indicates whether this system should be used for every new implant."));
}

SystemPanel::~SystemPanel() {
    // The popover is also a child of the window's widget, which may have deleted it already; the
    // QPointer is null then. A living one goes now, because its close handler holds this panel.
    if (dimPopoverVC_) delete dimPopoverVC_.data();
}

// ---- Refresh ------------------------------------------------------------------------------------------------------

void SystemPanel::enable() {
    // The default box is left to configure(), which turns it off for the default system.
    window_.enableControls({"systemCombo", "systemInlineButton"}, true);
}

void SystemPanel::configure(const TransverseViewData& r, const MXCatalogueDyn& catalogue) {
    // The makers, by name; each entry's tag is the maker's id.
    if (auto* companies = window_.control<QComboBox>("companyCombo")) {
        const QSignalBlocker block(companies);
        companies->clear();
        const QStringList all = MXCatalogue::companies();
        // A sorted copy is shown while `all` keeps its order, since a maker's id is its position
        // there. With C, A, B in `all`, the pop-up lists A, B, C with the ids 1, 2, 0.
        QStringList sorted = all;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < MXCatalogue::numberOfCompanies() && i < sorted.size(); ++i)
            companies->addItem(sorted.at(i), QVariant::fromValue<qlonglong>(all.indexOf(sorted.at(i))));
        // An id that no entry carries gives -1, which leaves no maker chosen.
        companies->setCurrentIndex(companies->findData(QVariant::fromValue<qlonglong>(catalogue.companyIdForImplantId(r.implantId()))));
    }
    // Looks the record up again by the window's selected key, so that key must already name the
    // record passed in here.
    showSystemsOfCompany(catalogue.companyIdForImplantId(r.implantId()));

    // The default system.
    const qint64 defaultId = window_.currentImplant().defaultImplantId;
    const bool isDefault = r.implantId() == defaultId;
    if (auto* line = window_.control<QLabel>("systemLabelLite"))
        line->setText(systemTitle(r.implantId(), catalogue.stringForImplantId(r.implantId()), defaultId));
    if (auto* box = window_.control<QAbstractButton>("systemDefaultCheckBox")) {
        setChecked(box, isDefault);
        // The default moves only by ticking the box for another system; it cannot be unticked.
        box->setEnabled(!isDefault);
    }
}

void SystemPanel::configureNoImplant() {
    // The makers' pop-up is neither emptied nor turned off here.
    window_.clearPopUps({"systemCombo"});
    if (auto* line = window_.control<QLabel>("systemLabelLite")) line->setText(QString::fromLatin1(MXImplantNumberNull));
    window_.enableControls({"systemCombo", "systemDefaultCheckBox", "systemInlineButton"}, false);
}

void SystemPanel::showSystemsOfCompany(qint64 companyId) {
    MXPluginHub* plugin = window_.plugin();
    // The record is needed only to choose its system in the list. Without one the pop-up keeps its
    // old entries.
    const TransverseViewDataPtr r = plugin ? implant::RunRecords::of(*plugin).transverseViewDataDic.value(window_.selectedFtspKey()) : nullptr;
    if (!r) {
        platform::logError(QStringLiteral("configure tvd is nil!!!"));
        return;
    }
    auto* systems = window_.control<QComboBox>("systemCombo");
    const MXCatalogueDyn* catalogue = plugin->catalogue();
    if (!systems || !catalogue) return;
    // Keeps the refill from being reported as a choice of the user; companyChosen() calls
    // systemChosen() itself.
    const QSignalBlocker block(systems);
    systems->clear();
    std::vector<std::pair<QString, qint64>> entries;
    const qint64 defaultId = implant::RunRecords::of(*plugin).currentImplant.defaultImplantId;
    for (qint64 id : catalogue->implantIdsForImplantCompanyId(companyId))
        entries.emplace_back(systemTitle(id, MXCatalogue::implantShortNameForImplantIdEnum(id), defaultId), id);
    // Sorted by the whole title, default mark included; systems with equal titles keep the
    // catalogue's order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [title, id] : entries) systems->addItem(title, QVariant::fromValue<qlonglong>(id));
    // Another maker's list holds no entry of the record's system: its first entry stays chosen.
    const int chosen = systems->findData(QVariant::fromValue<qlonglong>(r->implantId()));
    // An empty list gets -1, at which systemChosen() stops without an edit.
    systems->setCurrentIndex(chosen >= 0 ? chosen : (systems->count() > 0 ? 0 : -1));
}

// ---- The user's edits ---------------------------------------------------------------------------------------------

void SystemPanel::companyChosen() {
    if (!window_.drillVolumeAllowsEditing()) return;
    auto* companies = window_.control<QComboBox>("companyCombo");
    if (!companies || companies->currentIndex() < 0) return;
    showSystemsOfCompany(companies->currentData().toLongLong());
    // Choosing a maker therefore edits the record at once: its own system is kept if the maker has
    // it, else the maker's first system is set.
    systemChosen();
}

void SystemPanel::systemChosen() {
    if (!window_.drillVolumeAllowsEditing()) return;
    const TransverseViewDataPtr r = window_.selectedRecord("systemComboAction");
    auto* systems = window_.control<QComboBox>("systemCombo");
    if (!r || !systems || systems->currentIndex() < 0) return;
    // The record editor fits the width to the new system.
    window_.size().forgetManualWidth();
    window_.editor().setSystem(window_.selectedFtspKey(), systems->currentData().toLongLong());
    // Refills the pop-ups and moves the title, the mark and the default box to the new system.
    window_.configure();
}

void SystemPanel::showDimensions() {
    const TransverseViewDataPtr r = window_.selectedRecord("systemInlineButtonAction");
    MXPluginHub* plugin = window_.plugin();
    if (!r || !r->containsImplant() || !plugin || !plugin->catalogue()) return;
    if (!dimPopoverVC_) {
        // The window's widget becomes the parent, so the popover cannot outlive it.
        dimPopoverVC_ = new MXDimPopoverViewController(*plugin->catalogue(), MXLocalization::currentLanguage(), window_.window());
        // Each close drops the popover: the next request makes a new one.
        QObject::connect(dimPopoverVC_.data(), &MXDimPopoverViewController::popoverDidClose, &window_, [this] {
            // The signal comes from the popover's own hideEvent(), so it must not be deleted
            // before that returns.
            if (dimPopoverVC_) dimPopoverVC_->deleteLater();
            // Cleared at once, so that a request before the deferred deletion makes a new popover
            // instead of reusing the closing one.
            dimPopoverVC_.clear();
        });
    }
    // Comes before showing, because it gives the popover the size that the placement uses.
    dimPopoverVC_->setImplantId(r->implantId());
    dimPopoverVC_->showRelativeToWidget(window_.control<QWidget>("systemInlineButton"));
}

void SystemPanel::makeDefault() {
    auto* systems = window_.control<QComboBox>("systemCombo");
    if (!systems || systems->currentIndex() < 0) return;
    // Takes the system chosen in the pop-up and leaves the record alone, so the drill volume's
    // question is not asked.
    window_.editor().setDefaultSystem(systems->currentData().toLongLong());
    window_.configure();
}

// ---- The system view ----------------------------------------------------------------------------------------------

void SystemPanel::toggle() {
    auto* button = window_.control<QToolButton>("disclosureButton");
    auto* systemView = window_.control<QWidget>("systemView");
    QWidget* window = window_.window();
    if (!systemView) return;
    if (isAnimating_) {
        // A press while the view is being revealed only flips the button back.
        if (button) setChecked(button, !button->isChecked());
        return;
    }
    isAnimating_ = true;
    const QRect frame = window->geometry();
    // isHidden() tells the view's own state; isVisible() would also be false while the window
    // itself is hidden.
    if (systemView->isHidden()) {
        // Reveal: the window grows (its top edge stays), the view fades in below the implant box.
        auto* fade = new QGraphicsOpacityEffect(systemView);
        // Transparent before it is shown, so the view does not flash at full opacity.
        fade->setOpacity(0.0);
        systemView->setGraphicsEffect(fade);
        systemView->setVisible(true);
        if (window->layout()) window->layout()->activate();
        // A window of 400 x 300 becomes 537 x 340, and hiding takes the same amounts off again.
        window->setGeometry(frame.x(), frame.y(), frame.width() + kSystemViewWidth, frame.height() + kSystemViewHeight);
        if (button) button->setArrowType(Qt::DownArrow);
        finishReveal(1);
    } else {
        systemView->setVisible(false);
        // Removing the effect also deletes it; the next reveal makes its own.
        systemView->setGraphicsEffect(nullptr);
        // The smaller minimum size holds before the window shrinks.
        if (window->layout()) window->layout()->activate();
        window->setGeometry(frame.x(), frame.y(), std::max(0, frame.width() - kSystemViewWidth), std::max(0, frame.height() - kSystemViewHeight));
        if (button) button->setArrowType(Qt::RightArrow);
        // Hiding is done at once, whereas a reveal keeps the flag until the last step of
        // finishReveal().
        isAnimating_ = false;
    }
}

// Each call waits one step and then schedules the next. Steps 1 to 4 set the opacity to 0.2, 0.4,
// 0.6 and 0.8; step 5 removes the effect, which leaves the view fully opaque after 0.25 seconds.
void SystemPanel::finishReveal(int step) {
    QPointer<MXImplantInfoWindowController> window(&window_);
    platform::Dispatch::after(kRevealSeconds / kRevealSteps, [this, window, step] {
        // The window may be gone when the timer fires, so this check comes before any member is
        // used.
        if (!window) return;
        auto* systemView = window->control<QWidget>("systemView");
        auto* fade = systemView ? qobject_cast<QGraphicsOpacityEffect*>(systemView->graphicsEffect()) : nullptr;
        // If the view or its effect has gone meanwhile, the reveal ends early and still releases
        // the flag.
        if (step < kRevealSteps && fade) {
            fade->setOpacity(double(step) / kRevealSteps);
            finishReveal(step + 1);
            return;
        }
        if (systemView) systemView->setGraphicsEffect(nullptr);
        isAnimating_ = false;
    });
}

}  // namespace mx::implant
