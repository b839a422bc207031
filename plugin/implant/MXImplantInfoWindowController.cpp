/*
 * Runs the floating implant panel: one window whose controls are shared out among five panels, all
 * filled from the run's records by configure(). User input reaches the panels through the connect
 * helpers and the event filter, while announcements from the records come back as a refresh or a
 * new selection. The implant shown is found again at each refresh from the run's selection index,
 * so the key kept here follows that index. A flag raised during a refresh keeps slider and field
 * changes made by the program from being taken for edits. The panels must exist before the first
 * refresh, which uses them without a test.
 */
#include "plugin/implant/MXImplantInfoWindowController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/ImplantInfoWindow.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/ImplantWindowAbutmentPanel.h"
#include "plugin/implant/ImplantWindowAxisPanel.h"
#include "plugin/implant/ImplantWindowControls.h"
#include "plugin/implant/ImplantWindowListPanel.h"
#include "plugin/implant/ImplantWindowSizePanel.h"
#include "plugin/implant/ImplantWindowSystemPanel.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXView3DServices.h"

namespace mx {

namespace {

// The preference key the panel writes (the defaults' are implant::RecordEditor's).
constexpr char kAutoDisplayKey[] = "MPRImplantInfoPanelAutoDisplayOn";

}  // namespace

// ---- Creation --------------------------------------------------------------------------------------------

MXImplantInfoWindowController::MXImplantInfoWindowController(MXPluginHub* plugin) : plugin_(plugin) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXImplantInfoWindowController"), MXLocalization::currentLanguage());
    loaded_ = loaded != nullptr;
    // An empty widget stands in for a layout that did not load, so the code below can use window_
    // without a test.
    window_.reset(loaded ? loaded : new QWidget);
    // A floating panel above the host's windows.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    if (!loaded_) window_->setWindowTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    selectedFtspKey_.clear();
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    window_->installEventFilter(this);
    if (plugin_) {
        implant::RecordEditor::observe(implant::RunRecords::of(*plugin_).transverseViewDataDic, this,
                                       [this](platform::Announcements::Kinds kinds, const QString& key) { recordsDidChange(kinds, key); });
        implant::RecordEditor::observeChanges(this, [this](const QStringList& keys) { implantsDidChange(keys); });
    }
    // Each panel connects its controls and sets them up (a layout that did not load has none).
    list_ = std::make_unique<implant::ListPanel>(*this);
    system_ = std::make_unique<implant::SystemPanel>(*this);
    size_ = std::make_unique<implant::SizePanel>(*this);
    axis_ = std::make_unique<implant::AxisPanel>(*this);
    abutment_ = std::make_unique<implant::AbutmentPanel>(*this);
    connectButton("autoDisplayCheckButton", [this] { autoDisplayAction(); });
    // Comes last because the notification observed there calls configure(), which needs the five
    // panels.
    if (loaded_) awakeFromNib();
}

std::unique_ptr<MXImplantInfoWindowController> MXImplantInfoWindowController::initWIthPlugin(MXPluginHub* plugin) {
    return std::make_unique<MXImplantInfoWindowController>(plugin);
}

MXImplantInfoWindowController::~MXImplantInfoWindowController() {
    // The notification observers go first, so that no notification reaches the panels while they
    // are being destroyed.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // The system panel drops its popover.
    abutment_.reset();
    // The panels go in the reverse order of their creation, while the window and its controls
    // still exist.
    axis_.reset();
    size_.reset();
    system_.reset();
    list_.reset();
    // The window outlives the panels. A Close event arriving through the filter now would use
    // size_, which is already gone.
    window_->removeEventFilter(this);
    // Widgets cannot be deleted once the application object is gone (the filter that keeps this
    // window may outlive it): the window is left to the process's end then.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();

    sortedKeys_.clear();
    platform::log("ImplantInfoWindow dealloc");
}

void MXImplantInfoWindowController::awakeFromNib() {
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXTransverseViewImplantDisplayNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { configure(); });
    // The automatic display preference is kept, not offered.
    if (auto* autoDisplay = control<QCheckBox>("autoDisplayCheckButton")) {
        // Zero opacity leaves the check box in its place in the window, where hiding it would let
        // a layout close the gap. Being disabled, it takes no click, yet showAutoDisplay() still
        // sets its state.
        autoDisplay->setEnabled(false);
        auto* transparent = new QGraphicsOpacityEffect(autoDisplay);
        transparent->setOpacity(0.0);
        autoDisplay->setGraphicsEffect(transparent);
    }
    if (auto* implants = control<QComboBox>("implantCombo")) implants->setFocus();
    // The content comes with the first refresh: showing the panel (toggleVisibility) or selecting
    // an implant in it.
}

// The window is the context object of the connection, so the connection ends with it. Qt emits
// clicked for the user's clicks but not for setChecked(), so a refresh cannot start the action and
// configuring_ need not be tested.
void MXImplantInfoWindowController::connectButton(const char* name, std::function<void()> action) {
    if (auto* button = control<QAbstractButton>(name)) connect(button, &QAbstractButton::clicked, window_.get(), [action] { action(); });
}

// Qt emits activated only when the user picks an entry. Filling the list or setting its index
// during a refresh does not run the action, which is why there is no configuring_ test here.
void MXImplantInfoWindowController::connectPopUp(const char* name, std::function<void()> action) {
    if (auto* popUp = control<QComboBox>(name))
        connect(popUp, QOverload<int>::of(&QComboBox::activated), window_.get(), [action] { action(); });
}

void MXImplantInfoWindowController::enableControls(std::initializer_list<const char*> names, bool on) const {
    for (const char* name : names) implantwindow::setEnabled(control<QWidget>(name), on);
}

void MXImplantInfoWindowController::clearPopUps(std::initializer_list<const char*> names) const {
    for (const char* name : names)
        if (auto* popUp = control<QComboBox>(name)) {
            // Clearing a combo box changes its current index; the blocker keeps that from reaching
            // whatever listens to its signals.
            const QSignalBlocker block(popUp);
            popUp->clear();
        }
}

// Unlike a click, valueChanged is also emitted when a refresh sets the slider, hence the
// configuring_ test. The release handler is not connected to a signal: it is stored by slider and
// run by eventFilter(), so the filter has to be installed on the slider as well.
void MXImplantInfoWindowController::connectSlider(const char* name, std::function<void()> action, std::function<void(QSlider*)> released) {
    auto* slider = control<QSlider>(name);
    if (!slider) return;
    connect(slider, &QSlider::valueChanged, window_.get(), [this, action] {
        if (!configuring_) action();
    });
    if (released) sliderReleases_[slider] = std::move(released);
    slider->installEventFilter(this);
}

void MXImplantInfoWindowController::connectField(const char* name, std::function<void(QLineEdit*)> action) {
    if (auto* field = control<QLineEdit>(name))
        connect(field, &QLineEdit::editingFinished, window_.get(), [this, field, action] {
            // Losing the focus also ends an edit, and a refresh can cause that by disabling the
            // field being edited. Such an end is not a user's entry.
            if (!configuring_) action(field);
        });
}

QWidget* MXImplantInfoWindowController::window() const { return window_.get(); }

void MXImplantInfoWindowController::close() { window_->close(); }

void MXImplantInfoWindowController::toggleVisibility() {
    // Refreshing before the window is shown lets it open with its content already set.
    configure();
    if (window_->isVisible()) {
        window_->close();
    } else {
        ContentSize::showWindow(window_.get());
    }
}

// ---- Events ---------------------------------------------------------------------------------------------------

bool MXImplantInfoWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Window events return false, so that the window still handles them, except the undo and redo
    // keys: true stops these here and keeps them from acting twice. Without a hub the switch gets
    // 0 and the key passes through.
    if (watched == window_.get()) {
        if (event->type() == QEvent::Close) {
            // The window will close: the toolbar item shows that the panel is off.
            size_->forgetManualWidth();
            if (plugin_) MXRunServices::of(*plugin_).toolBarUpdateShouldDisable(true);
        } else if (event->type() == QEvent::KeyPress) {
            const platform::Event key = platform::Event::fromQKeyEvent(*static_cast<QKeyEvent*>(event), window_.get());
            // Command-Z and Shift-Command-Z, the keys of every window of the plug-in.
            switch (plugin_ ? undoShortcutForEvent(key) : 0) {
            case 1: MXRunServices::of(*plugin_).undo(); return true;
            case 2: MXRunServices::of(*plugin_).redo(); return true;
            default: break;
            }
        }
        return false;
    }
    // The sliders: a left press starts a user action (one undo snapshot at its first move); a
    // release goes to the slider's own handler.
    if (auto* slider = qobject_cast<QSlider*>(watched)) {
        // Only presses and releases are cast to a mouse event; for other event types the pointer
        // stays null and the slider gets the event untouched.
        auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event)
                                                                                                                : nullptr;
        if (mouse && mouse->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                pressedSlider_ = slider;
            } else {
                // The press is forgotten before the handler runs, so a click that moved nothing
                // leaves no pending press for a later change of value. The handler runs before the
                // slider itself has processed the release.
                pressedSlider_.clear();
                if (auto it = sliderReleases_.find(slider); it != sliderReleases_.end()) it->second(slider);
            }
        }
    }
    return false;
}

// Answers true once per press, because the first call uses the press up. A drag through the values
// 3, 4 and 5 gives true, false, false, which makes one undo snapshot for the whole drag. A change
// by keyboard or wheel has no press and gives false.
bool MXImplantInfoWindowController::takeSliderPress(const QSlider* slider) {
    if (!slider || pressedSlider_.data() != slider) return false;
    pressedSlider_.clear();
    return true;
}

// ---- Guards and helpers ------------------------------------------------------------------------------------------

std::shared_ptr<TransverseViewData> MXImplantInfoWindowController::selectedRecord(const char* action) const {
    // Null without a hub, without a selection, or when the key has no record any more. Passing a
    // null action keeps the miss out of the log.
    TransverseViewDataPtr record = plugin_ && !selectedFtspKey_.isEmpty() ? implant::RunRecords::of(*plugin_).transverseViewDataDic.value(selectedFtspKey_) : nullptr;
    if (!record && action) platform::logError(QStringLiteral("%1 _selectedFtspKey is nil").arg(QString::fromLatin1(action)));
    return record;
}

const implant::CurrentImplantRecord& MXImplantInfoWindowController::currentImplant() const {
    // Gives callers a valid reference even without a hub: an implant record with its default
    // values.
    static const implant::CurrentImplantRecord none;
    return plugin_ ? implant::RunRecords::of(*plugin_).currentImplant : none;
}

bool MXImplantInfoWindowController::drillVolumeAllowsEditing() {
    if (!currentImplant().ROIVolume) return true;
    // Answering Yes there removes the volume: the edit can then be made again.
    if (plugin_) implant::Entries(*plugin_).drillVolumeQuestion();
    // The user has already moved the control when this is asked, so the refresh puts the recorded
    // value back. The result is false whatever the answer, since the volume was tested before the
    // question.
    configure();
    return false;
}

bool MXImplantInfoWindowController::guideAllowsEditing() {
    if (!plugin_ || MXGuideServices::checkDrillGuideRenderingAllowsEditing(plugin_->getSRView())) return true;
    // The control already shows the refused value; the refresh sets it back to the record's.
    configure();
    return false;
}

implant::RecordEditor MXImplantInfoWindowController::editor() const { return implant::runEditor(plugin_); }

void MXImplantInfoWindowController::recordsDidChange(unsigned kinds, const QString& key) {
    // The filter's own panel only: the one the logic addressed before it announced through the records.
    if (!plugin_ || implant::InfoWindow::of(*plugin_).controller() != this) return;
    // The kinds are bits that can come together. A selection is handled alone, because
    // setSelectedFtspKey() refreshes the panel and updates the views itself.
    if (kinds & implant::RecordEditor::Selected) {
        setSelectedFtspKey(key);
        return;
    }
    // Implants added or removed may move the one shown (a deletion keeps the filter's index within
    // the list): the views select the one now shown.
    configure();
    selectShownImplantInViews();
}

void MXImplantInfoWindowController::implantsDidChange(const QStringList& keys) {
    if (!plugin_ || implant::InfoWindow::of(*plugin_).controller() != this) return;
    // Copied because configure() fills sortedKeys_ again. A key listed before and missing
    // afterwards means that its implant moved or went: with a and b before, b changed, and a and c
    // after, the views must select again. If the changed keys are all still listed, the refresh is
    // enough.
    const QStringList before = sortedKeys_;
    configure();
    for (const QString& key : keys)
        if (before.contains(key) && !sortedKeys_.contains(key)) return selectShownImplantInViews();
}

void MXImplantInfoWindowController::selectShownImplantInViews() {
    if (!plugin_ || selectedFtspKey_.isEmpty()) return;
    MXImplantMarks(*plugin_).selectImplantOnCPRviewAtTspKey(selectedFtspKey_);
    // The 3D view is addressed only when its controller exists; the panoramic selection above does
    // not depend on it.
    if (plugin_->srController()) MXView3DServices::of(*plugin_).selectImplantIn3DView(selectedFtspKey_);
}

void MXImplantInfoWindowController::autoDisplayAction() {
    platform::UserDefaults::standard().setBool(implantwindow::isChecked(control<QAbstractButton>("autoDisplayCheckButton")),
                                               QString::fromLatin1(kAutoDisplayKey));
}

void MXImplantInfoWindowController::showAutoDisplay() {
    implantwindow::setChecked(control<QAbstractButton>("autoDisplayCheckButton"),
                              platform::UserDefaults::standard().boolForKey(QString::fromLatin1(kAutoDisplayKey)));
}

QStringList MXImplantInfoWindowController::numberList(bool maxillary, const QStringList& numbersInUse, const QString& own) {
    return implant::ListPanel::numberList(maxillary, numbersInUse, own);
}

bool MXImplantInfoWindowController::isAnimating() const { return system_->isAnimating(); }
bool MXImplantInfoWindowController::isDragging() const { return axis_->isDragging(); }
float MXImplantInfoWindowController::previousManualWidth() const { return size_->previousManualWidth(); }
float MXImplantInfoWindowController::previousMDPosition() const { return axis_->previousMDPosition(); }
MXDimPopoverViewController* MXImplantInfoWindowController::dimPopover() const { return system_->dimPopover(); }

// ---- Refresh ------------------------------------------------------------------------------------------------------

void MXImplantInfoWindowController::configure() {
    // The refresh only reads and sets controls: nothing it does asks for another.
    if (configuring_) return;
    // Also read by the slider and field connections, which ignore changes while it is set. A call
    // arriving during a refresh is dropped, not queued.
    configuring_ = true;
    configureOnce();
    configuring_ = false;
}

void MXImplantInfoWindowController::configureOnce() {
    // Emptied first, so that the list is also empty when there is no hub or no implant.
    sortedKeys_.clear();
    if (!plugin_) return;
    const TransverseViewDataDic implants = MXImplantSections(*plugin_).getTransverseViewDataImplantDic();
    if (implants.isEmpty()) {
        configureNoImplant();
        return;
    }
    // The dictionary is ordered by key: the order along the arch.
    sortedKeys_ = implants.keys();
    list_->configureList(implants);
    // The implant at the filter's index; beyond the list (or negative), the last one.
    qint64 index = implant::RunRecords::of(*plugin_).indexOfSelectedImplant;
    const qint64 last = sortedKeys_.size() - 1;
    // The unsigned comparison catches both ends at once. With three implants last is 2: an index
    // of 5 becomes 2, and -1 turns into a huge number and becomes 2 as well, while 1 stays. The
    // list is not empty here, so last is at least 0.
    if (quint64(index) > quint64(last)) index = last;
    list_->showRow(int(index));
    // The index decides, not the key held before: a selection lasts through a refresh only if the
    // run's index points to it.
    selectedFtspKey_ = sortedKeys_.at(index);

    // The list panel is told whether the implant shown is the one on the current transverse
    // section.
    list_->enable(selectedFtspKey_ == MXImplantSections(*plugin_).getCurrentFstpKey());
    system_->enable();
    size_->enable();
    axis_->enable();

    const TransverseViewDataPtr r = implant::RunRecords::of(*plugin_).transverseViewDataDic.value(selectedFtspKey_);
    if (!r) {
        platform::logError(QStringLiteral("configure tvd is nil!!!"));
        return;
    }
    list_->configure(*r);
    showAutoDisplay();
    const MXCatalogueDyn* catalogue = plugin_->catalogue();
    // Without a catalogue the refresh ends here: the list and the automatic display are up to
    // date, the panels below keep what they showed.
    if (!catalogue) {
        platform::logError(QStringLiteral("ImplantInfo : no catalogue"));
        return;
    }
    system_->configure(*r, *catalogue);
    size_->configure(*r, *catalogue);
    axis_->configure(*r);
    list_->configureExclusion(*r);
    abutment_->configure(*r, *catalogue);
}

void MXImplantInfoWindowController::configureNoImplant() {
    window_->setWindowTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    showAutoDisplay();
    list_->configureNoImplant();
    system_->configureNoImplant();
    size_->configureNoImplant();
    axis_->configureNoImplant();
    abutment_->configureNoImplant();
}

// ---- Selection ---------------------------------------------------------------------------------------------------------

void MXImplantInfoWindowController::setSelectedFtspKey(const QString& requestedKey) {
    // A copy: callers pass entries of sortedKeys_, which configure() makes again.
    const QString key = requestedKey;
    // Renews sortedKeys_, so that the choice is made among the implants that exist now.
    configure();
    const QString chosen = implant::Selection::choose(sortedKeys_, key, implant::runSelection(plugin_));
    // A width entered by hand belongs to the implant shown until now and must not carry over to
    // the next. The jog is left alone during a drag, since a selection can arrive while the user
    // still holds the slider.
    size_->forgetManualWidth();
    if (!axis_->isDragging()) axis_->resetJog();
    selectedFtspKey_ = chosen;
    // The second refresh fills the controls for the chosen implant; the views follow once
    // selectedFtspKey_ is final.
    configure();
    selectShownImplantInViews();
}

}  // namespace mx
