/*
 * Runs the guide settings window: it shows one view's guide in the controls of a loaded layout and
 * hands the user's actions to the guide's edit, build, deletion and undercut objects. configure()
 * is the main path from guide to window, run at construction, on announced changes and after a
 * refused edit. Typed fields and steppers go the other way through fieldEdited and forwardEdit.
 * configuring_, isEnablingSubviews_ and blocked signals keep a refresh from being read as an edit.
 * shownValues_ holds what the fields last showed, so that an edit can tell a real change from a
 * mere leaving of the field.
 */
#include "plugin/guide/MXTSDrillGuideWindowController.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/core/MXWindowControls.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideDeletions.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideSleevePanel.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/guide/logic/SettingsEdits.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mx {

namespace {

using guide::SliderEvent;

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// Insertion sliders: +-30 degrees (the layout's range, read from the sliders; this stands in for a
// missing one).
constexpr int kInsertionRange = 300;
// The estimate bars' range in the layout.
constexpr int kIndicatorSteps = 1000;

using guide::SettingsEdits;
using guide::SettingsField;
using guide::SettingsFieldRow;

// The three fields of the selected node: an edit of one applies all three.
constexpr SettingsField kNodeOffsetFields[] = {SettingsField::NodeAxialOffset, SettingsField::NodeVestibularOffset,
                                               SettingsField::NodeLingualOffset};

bool isNodeOffsetField(SettingsField field) { return std::find(std::begin(kNodeOffsetFields), std::end(kNodeOffsetFields), field) != std::end(kNodeOffsetFields); }

// The window's own typed fields (the sleeve tab connects its fields itself).
bool isWindowField(const SettingsFieldRow& row) { return !SettingsEdits::sleeveFieldOf(row.field); }

// Adding 0.0 turns a negative zero into a plain one, so no field shows "-0". Six significant
// digits hide the tail of a float: 0.1 stored as a float shows as 0.1, not 0.100000001.
QString number(double value) { return QString::number(value + 0.0, 'g', 6); }

void setText(QLineEdit* field, double value) {
    if (!field) return;
    const QSignalBlocker block(field);
    field->setText(number(value));
}

// setValue emits valueChanged, which for the window's own steppers leads to stepperAction, so the
// signal is blocked while a value is merely shown. The spin box also limits the value to its range
// and rounds it to its decimals, which the text of the field beside it does not.
void setStepper(QDoubleSpinBox* stepper, double value) {
    if (!stepper) return;
    const QSignalBlocker block(stepper);
    stepper->setValue(value);
}

void setLabel(QLabel* label, double value) {
    if (label) label->setText(number(value));
}

using windowcontrols::setChecked;
using windowcontrols::setEnabled;

// The value a field shows, as a float: what QString::toFloat reads, else (a value typed with the
// user's decimal comma and taken stays in its field as typed) the number MXNumberField reads.
double valueOf(const QLineEdit* field) {
    if (!field) return 0.0;
    const QString text = field->text();
    bool ok = false;
    // toFloat knows the decimal point alone: "12.5" is read here, while "12,5" fails and goes on
    // to MXNumberField. Both ways end as a float widened to double, the same narrowing forwardEdit
    // applies, so that equal entries compare equal.
    const float plain = text.toFloat(&ok);
    if (ok) return double(plain);
    if (const std::optional<double> read = MXNumberField::read(text); read && std::fabs(*read) <= double(std::numeric_limits<float>::max()))
        return double(float(*read));
    // Reached when neither reader took the text, or when the number read is too large for a float,
    // where the conversion would be undefined. toFloat leaves 0 for text that is no number.
    return double(plain);
}

// A control the enable pass switches (containers are walked, not switched, so that a control
// enabled inside them stays usable).
bool isControl(const QWidget* w) {
    // Labels and progress bars are not in the list, which is why the estimate bars are dimmed by
    // opacity in enableLevelsIndicator. The tab bar is in it, so a disabled window does not let
    // the user change tabs either.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w);
}

void setIndicator(QProgressBar* bar, double value) {
    if (!bar) return;
    // A NaN or infinite estimate becomes 0 before the clamp, because std::clamp lets NaN through
    // and rounding NaN to an integer has no defined result. A level of 0.25 puts the bar at 250 of
    // its 1000 steps.
    const double level = guide::ResolutionSlider::indicatorLevel(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0);
    bar->setValue(int(std::lround(level * kIndicatorSteps)));
}

void setOpacity(QWidget* widget, double opacity) {
    if (!widget) return;
    // The effect is made once and reused at later calls. The widget owns it, and setGraphicsEffect
    // would delete an effect of another kind that was there before.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace

// ---- Construction --------------------------------------------------------------------------------

MXTSDrillGuideWindowController::MXTSDrillGuideWindowController(SRView* view) : srView_(view) {
    // Without a layout an empty widget takes its place, so window_ is set in either case and the
    // lookups of controls simply find nothing.
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXTSDrillGuideWindowController"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    // Done before the window is first shown, since Qt hides a visible widget whose window flags
    // change.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // The layout cannot name a style's icon: the low-resolution warning is the style's warning sign.
    if (auto* warning = control<QLabel>("warningPicture"))
        warning->setPixmap(warning->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    // The steppers reach what their fields take, whatever the layout says.
    for (const SettingsFieldRow& row : SettingsEdits::fields())
        if (auto* stepper = row.stepper && row.stepperRange ? control<QDoubleSpinBox>(row.stepper) : nullptr)
            stepper->setRange(row.stepperRange->minimum, row.stepperRange->maximum);
    QWidget* sleevePage = control<QWidget>("drillSleeveTab");
    // The sleeve panel reaches this window through these calls. A value typed in the sleeve tab
    // comes back through sleeveFieldEdited into the same forwardEdit as the other fields, and
    // isReady is false once the view is gone or while a refresh or an enable pass writes into the
    // controls.
    guide::SleevePanel::Host host;
    host.edited = [this](QLineEdit* field, double value) { sleeveFieldEdited(field, value); };
    host.isReady = [this] { return !isEnablingSubviews_ && !configuring_ && srView_; };
    host.configure = [this] { configure(); };
    // The sleeve tab's question and guide snapshot are the guide's edits' own.
    guide::SettingsEdits::Hooks hooks = guide::hooksOf(view, window_.get());
    host.allowsBuiltDrillGuideDeletion = std::move(hooks.builtGuideMayGo);
    host.registerUndoDrillGuideChange = std::move(hooks.guideUndo);
    sleevePanel_ = std::make_unique<guide::SleevePanel>(view, sleevePage ? sleevePage : window_.get(), std::move(host));
    connectControls();
    // The window is filtered for its close event. connectControls has already put the same filter
    // on the children, for the undo keys; its search for children does not include the window
    // itself.
    window_->installEventFilter(this);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
    // The view's guide announces its changes (guide::GuideChanges): the window shows the guide again.
    guide::GuideChanges::observe(view, this, [this](guide::GuideChanges::Kinds) { configure(); });
    // The layout has loaded.
    configure();
}

MXTSDrillGuideWindowController::~MXTSDrillGuideWindowController() {
    // The observers go first, so that no announcement refreshes a window being torn down. Clearing
    // the view pointer then makes the actions and refreshes that test it return at once, and the
    // sleeve panel goes before the window whose widgets it works on.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    srView_.clear();
    if (window_) window_->removeEventFilter(this);
    sleevePanel_.reset();
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// The tab widget is found by type and not by name, so the layout should hold one of them: with a
// second, which one is returned would depend on the order of the children.
QTabWidget* MXTSDrillGuideWindowController::tabView() const { return window_ ? window_->findChild<QTabWidget*>() : nullptr; }

void MXTSDrillGuideWindowController::connectControls() {
    using Self = MXTSDrillGuideWindowController;
    // The buttons are connected by clicked and not by toggled: setChecked does not emit clicked,
    // so a refresh that sets a box does not run its action. A name the layout lacks is skipped.
    const struct {
        const char* name;
        void (Self::*action)();
    } buttons[] = {{"generateButton", &Self::buildOrCancel},
                   {"exportButton", &Self::exportDrillGuide},
                   {"deleteButton", &Self::deleteDrillGuideActors},
                   {"refreshArchButton", &Self::refreshArch},
                   {"pointDeleteButton", &Self::delete3DPointAction},
                   {"palatalRadio", &Self::palatalRadioDidChange},
                   {"autoResolutionCheckBox", &Self::autoResolutionCheck},
                   {"checkUndercuts", &Self::checkUndercutsDidChange},
                   {"showUndercutsButton", &Self::showUndercuts},
                   {"exportUndercutsButton", &Self::exportUndercuts},
                   {"undercutsPreviewModeCheckBox", &Self::undercutsPreviewModeDidChange},
                   {"substractAntagonistButton", &Self::substractAntagonistCheckBoxDidChange},
                   {"smoothAntagonistButton", &Self::smoothAntagonistCheckBoxDidChange},
                   {"displayScalarDistanceButton", &Self::displayDistanceScalar}};
    for (const auto& b : buttons)
        if (auto* button = control<QAbstractButton>(b.name))
            QObject::connect(button, &QAbstractButton::clicked, this, [this, action = b.action](bool) { (this->*action)(); });
    // The radios share one action, which looks up the checked button itself; a new row in
    // kGuideTypes needs no further code here.
    for (const guide::GuideTypeRow& type : guide::kGuideTypes)
        if (auto* radio = control<QAbstractButton>(type.radio))
            QObject::connect(radio, &QAbstractButton::clicked, this, [this](bool) { radioDrillGuideTypeDidChange(); });
    // activated comes from a choice by the user, whereas filling the pop-up in configureNodes does
    // not emit it.
    if (auto* popUp = control<QComboBox>("pointPopUp"))
        QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), this, [this](int) { pointPopUpAction(); });
    // Every typed field of this window ends its editing in fieldEdited, its stepper in stepperAction
    // (the sleeve panel connects its own).
    for (const SettingsFieldRow& row : SettingsEdits::fields()) {
        if (!isWindowField(row)) continue;
        if (auto* stepper = row.stepper ? control<QDoubleSpinBox>(row.stepper) : nullptr)
            QObject::connect(stepper, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, stepper](double) { stepperAction(stepper); });
        if (auto* field = control<QLineEdit>(row.control))
            QObject::connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldEdited(field); });
    }
    // Sliders: the press is the left mouse-down, the release the left mouse-up, moves in between
    // are the drag; a change without the mouse (keys, a page click) counts as a release.
    const struct {
        const char* name;
        void (Self::*action)(SliderEvent);
    } sliders[] = {{"resolutionSlider", &Self::resolutionSliderDidChange},
                   {"insertionSlider", &Self::insertionSliderAction},
                   {"coronalInsertionSlider", &Self::coronalInsertionSliderAction}};
    for (const auto& s : sliders) {
        QSlider* slider = control<QSlider>(s.name);
        if (!slider) continue;
        auto run = [this, action = s.action](SliderEvent event) { (this->*action)(event); };
        QObject::connect(slider, &QSlider::sliderPressed, this, [run] { run(SliderEvent::LeftMouseDown); });
        QObject::connect(slider, &QSlider::sliderMoved, this, [run](int) { run(SliderEvent::Drag); });
        QObject::connect(slider, &QSlider::sliderReleased, this, [run] { run(SliderEvent::LeftMouseUp); });
        QObject::connect(slider, &QSlider::actionTriggered, this, [slider, run](int action) {
            // SliderMove belongs to a drag, which the three signals above already report. What
            // remains is a step or page action with the handle not held, a whole change of its
            // own. The slider is the context of the queued call, so Qt drops the call if the
            // slider is deleted first.
            if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction && !slider->isSliderDown())
                // The value changes after this signal.
                QMetaObject::invokeMethod(slider, [run] { run(SliderEvent::LeftMouseUp); }, Qt::QueuedConnection);
        });
    }
    if (QTabWidget* tabs = tabView()) {
        // The last tab accepted, kept because currentChanged tells the new index alone and a
        // refusal needs the old one.
        currentTab_ = tabs->currentIndex();
        QObject::connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
            if (!tabShouldSelect()) {
                // currentChanged arrives after the switch, so a refused tab is undone by going
                // back to the last accepted one. With the signals blocked, the way back does not
                // run this handler a second time.
                const QSignalBlocker block(tabs);
                tabs->setCurrentIndex(currentTab_);
                return;
            }
            currentTab_ = index;
            // The node pop-up shows the guide's selected node.
            if (!srView_) return;
            const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
            auto* popUp = control<QComboBox>("pointPopUp");
            // An index past the pop-up's items is left out, and the pop-up then keeps what it
            // shows.
            if (guide && popUp && guide->indexOfSelectedNode < popUp->count()) {
                const QSignalBlocker block(popUp);
                popUp->setCurrentIndex(guide->indexOfSelectedNode);
            }
        });
    }
    // The undo keys reach the window whichever control has the focus.
    for (QWidget* child : window_->findChildren<QWidget*>()) child->installEventFilter(this);
}

// ---- Window ---------------------------------------------------------------------------------------

bool MXTSDrillGuideWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MXTSDrillGuideWindowController::showWindow() {
    ContentSize::showWindow(window_.get());
}

void MXTSDrillGuideWindowController::close() {
    // For a visible window the close event comes back through eventFilter, which calls
    // windowWillClose; closing a hidden one tells the guide's modes nothing.
    if (window_) window_->close();
}

void MXTSDrillGuideWindowController::forcedClose() {
    // close() delivers its event before it returns, so the flag only has to stand during that
    // call; windowWillClose reads it there.
    forcedClose_ = true;
    close();
    // A window already hidden has no closing to clear the flag.
    forcedClose_ = false;
}

// Gives 0 when no design's radio is on, which is also the answer when the layout has none of them.
long MXTSDrillGuideWindowController::guideType() const {
    const guide::GuideTypeRow* checked = checkedType();
    return checked ? checked->type : 0;
}

const guide::GuideTypeRow* MXTSDrillGuideWindowController::checkedType() const {
    for (const guide::GuideTypeRow& type : guide::kGuideTypes)
        if (auto* radio = control<QRadioButton>(type.radio); radio && radio->isChecked()) return &type;
    return nullptr;
}

void MXTSDrillGuideWindowController::windowWillClose() {
    // Taken and cleared before the modes are told, so that a call from there back into this window
    // finds the flag down and cannot count as forced by mistake.
    const bool forced = forcedClose_;
    forcedClose_ = false;
    if (srView_) guide::Modes::windowDidClose(srView_, forced);
}

bool MXTSDrillGuideWindowController::eventFilter(QObject* watched, QEvent* event) {
    // closing_ stops a second round: if the modes close the window again while they are being
    // told, that inner close event passes through without telling them twice. The event is handed
    // on in both cases, so the window does close.
    if (watched == window_.get() && event->type() == QEvent::Close && window_->isVisible() && !closing_) {
        closing_ = true;
        windowWillClose();
        closing_ = false;
        return QObject::eventFilter(watched, event);
    }
    // The undo keys win over a field's own undo.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType()) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
        const bool undoKey = key.key() == Qt::Key_Z && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier));
        if (undoKey) {
            // Qt asks with ShortcutOverride before it looks for a shortcut. Accepting it makes the
            // key arrive as an ordinary KeyPress, which comes through this filter again and goes
            // to keyDown; returning true keeps the question from the field itself.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return keyDown(key);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool MXTSDrillGuideWindowController::keyDown(const QKeyEvent& event) {
    if (event.key() != Qt::Key_Z) return false;
    // Either Ctrl key, either Shift key; the keypad flag and Caps Lock do not count, any other
    // modifier makes it another key.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // Both keys count as handled even without run services, so a text field does not fall back to
    // its own undo when there is nothing to undo in the run.
    MXRunServices* run = MXRunServices::shared();
    if (mods == Qt::ControlModifier) {
        if (run) run->undo();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (run) run->redo();
        return true;
    }
    return false;
}

// ---- Enable pass ----------------------------------------------------------------------------------

void MXTSDrillGuideWindowController::enableSubviews(QWidget* view, bool enable) {
    if (!view) return;
    // The method calls itself for nested widgets, so the flag may drop only when the outermost
    // call ends. With a window, a page and a button the depth reaches 3; the returns to 2 and 1
    // leave the flag up, and the last one clears it. The null test stands before the increment,
    // which keeps the count balanced.
    ++enablingDepth_;
    isEnablingSubviews_ = true;
    for (QObject* child : view->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        if (isControl(w)) w->setEnabled(enable);
        enableSubviews(w, enable);
    }
    enableLevelsIndicator(enable);
    if (--enablingDepth_ == 0) isEnablingSubviews_ = false;
}

void MXTSDrillGuideWindowController::enableLevelsIndicator(bool enable) {
    // The bars and their background twins get separate opacities from the same rule. Besides the
    // enable pass, the resolution and insertion sliders use this, to dim the bars on a Dim step
    // and bring them back on a Restore step.
    const guide::IndicatorOpacity opacity = guide::ResolutionSlider::indicatorOpacity(enable);
    for (const char* name : {"precisionLevelIndicator", "memoryLevelIndicator", "durationLevelIndicator"})
        setOpacity(control<QWidget>(name), opacity.indicators);
    for (const char* name : {"backgroundPrecisionLevelIndicator", "backgroundMemoryLevelIndicator", "backgroundDurationLevelIndicator"})
        setOpacity(control<QWidget>(name), opacity.twins);
}

// ---- Refresh --------------------------------------------------------------------------------------

void MXTSDrillGuideWindowController::configure() {
    // A refresh asked for while one is under way is dropped, for instance one set off by an
    // announcement. The nested call further down has to lower the flag itself for this reason.
    if (!srView_ || !window_ || configuring_) return;
    SRView* view = srView_;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).getDrillGuide();
    // Without a guide the window keeps what it shows, and its controls are not switched either.
    if (!guide) return;
    configuring_ = true;
    // Lowers the flag on each way out, the early returns included. If it stayed up, later
    // refreshes and edits would be ignored.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{configuring_};

    // 1. Every control follows `enabled`.
    enableSubviews(window_.get(), enabled_);
    // 2. Build / Cancel.
    guide::Build build(view);
    const bool running = build.isRunning();
    // A request counts only while a build runs, so one left from a finished build cannot keep the
    // buttons disabled.
    const bool cancelRequested = running && build.control().isCancelRequested();
    auto* generate = control<QPushButton>("generateButton");
    auto* exportButton = control<QPushButton>("exportButton");
    if (generate) {
        generate->setText(running ? L("Cancel") : L("Build"));
        // The pass above has switched this button off with the others when enabled_ is false. It
        // has to come back on, because during a build it is the user's way to cancel.
        generate->setEnabled(true);
    }
    if (cancelRequested) {
        // Once the cancel is asked for there is nothing more to press: both buttons stay off until
        // a refresh finds the build ended.
        setEnabled(generate, false);
        setEnabled(exportButton, false);
    }
    // 3. A disabled window stays so while the build runs; otherwise it enables itself again.
    if (!enabled_) {
        if (running) return;
        enabled_ = true;
        // The nested call would return at its first test if the flag were still up. With enabled_
        // now true it does the whole refresh with the controls on and cannot come back to this
        // branch, so the nesting ends after one level.
        configuring_ = false;
        configure();
        return;
    }
    // 4. Buttons.
    const int elements = int(guide->drillGuideElements.size());
    const bool volumeReady = guide::SurfaceVolumeHost::of(view)->readyType() != 0;
    // A study model can stand in for nodes, but only while the guide has none at all; as soon as
    // the user sets a node, the guide needs its own elements.
    const bool fromModel = guide->nodeCount() == 0 && guide::Queries::hasModel(view, MXImportedActorStudyModel);
    setEnabled(control<QWidget>("refreshArchButton"), guide->renderMode == MXDrillGuideRenderModePreview && elements > 1);
    setEnabled(exportButton, guide->renderMode == MXDrillGuideRenderModeBuilt && !cancelRequested);
    // Build needs two or more elements, or the study model, and in both cases a surface volume
    // that is ready. While a build runs the button is Cancel, and these conditions must not switch
    // it off.
    if (!running) setEnabled(generate, (elements > 1 || fromModel) && volumeReady);
    // A guide built from a study model may have no elements, so being built is enough for it to be
    // deletable.
    setEnabled(control<QWidget>("deleteButton"), elements >= 1 || guide->renderMode == MXDrillGuideRenderModeBuilt);
    // 5. Title.
    window_->setWindowTitle(
        L("Maxillon - Drill Guide / Splint %@").replace(QStringLiteral("%@"), guide->renderMode == MXDrillGuideRenderModeBuilt && elements > 1 ? QString() : L("(preview)")));
    // 6. Type radios.
    const long mode = SRViewMXAdd(view).mx_getMode();
    for (const guide::GuideTypeRow& type : guide::kGuideTypes) setChecked(control<QRadioButton>(type.radio), type.mode == mode);
    // 7. Implant keys and the selected sleeve.
    const QStringList keys = guide::Queries::implantKeys();
    noImplant_ = false;
    // Stays -1 without implants, and the sleeve panel is then configured with an empty list of
    // keys and no selection.
    int selected = -1;
    if (!keys.isEmpty()) {
        // The stored index as whoever reads it takes it; the refresh writes nothing.
        selected = guide::SleevePanelRules::selectedIndex(guide->indexOfSelectedDrillSleeve, int(keys.size()));
    } else {
        platform::log(QStringLiteral("Maxillon : *** DrillGuide Controller : sortedKeys.count == 0"));
        noImplant_ = true;
    }
    // 8. Point count.
    if (auto* count = control<QLineEdit>("numberOf3DPointsTextField")) count->setText(QString::number(guide->point3DPositionArray.size()));
    // 9-11. Bounds and the guide's values.
    const bool palatal = SRViewMXDrillGuide(view).getPalatalMucosaSupported();
    // With palatal support the thickness bounds shown are the fixed ones of MXDrillGuideRanges;
    // without it the guide works out its own. The minimum below follows the same rule, so the two
    // labels have to be changed together.
    setLabel(control<QLabel>("maxThickness"), palatal ? MXDrillGuideRanges::thickness.maximum : guide->maxThickness());
    setLabel(control<QLabel>("minWidth"), MXDrillGuideRanges::width.minimum);
    setLabel(control<QLabel>("maxWidth"), MXDrillGuideRanges::width.maximum);
    setLabel(control<QLabel>("minAxOffset"), guide->minAxialOffset());
    setLabel(control<QLabel>("minPointAxOffset"), guide->minAxialOffset());
    setLabel(control<QLabel>("minInnerDiameter"), guide::SleevePanelRules::kMinInnerDiameter);
    // The same kind of state is built in fieldEdited to judge typed text, so what a field shows
    // and what it accepts come from the same sources.
    const SettingsEdits::FieldState shown = fieldState(*guide);
    for (const SettingsField field : {SettingsField::Thickness, SettingsField::Width, SettingsField::AxialOffset, SettingsField::TopThickness,
                                      SettingsField::AngleX})
        showField(field, SettingsEdits::currentValue(field, shown));
    setLabel(control<QLabel>("minThickness"), palatal ? MXDrillGuideRanges::thickness.minimum : guide->minThickness());
    setLabel(control<QLabel>("maxAxOffset"), guide->maxAxialOffset());
    // 12. Resolution and estimates.
    configureResolution();
    // 13. Sleeves.
    if (sleevePanel_) sleevePanel_->configure(keys, selected);
    // 14. Nodes.
    configureNodes();
    // 15. Undercuts.
    configureUndercuts();
    // 16. Palatal controls.
    configurePalatal();
    // 17. Antagonist.
    configureAntagonist();
    // 18. The values shown, for the change detection.
    recordFieldValues();
}

void MXTSDrillGuideWindowController::showField(SettingsField field, double value) {
    // One row of the table names the field and, where it has one, its stepper. Writing both from
    // here keeps the pair together.
    const SettingsFieldRow& row = SettingsEdits::rowOf(field);
    setText(control<QLineEdit>(row.control), value);
    if (row.stepper) setStepper(control<QDoubleSpinBox>(row.stepper), value);
}

void MXTSDrillGuideWindowController::enableField(SettingsField field, bool on) {
    const SettingsFieldRow& row = SettingsEdits::rowOf(field);
    setEnabled(control<QWidget>(row.control), on);
    if (row.stepper) setEnabled(control<QWidget>(row.stepper), on);
}

void MXTSDrillGuideWindowController::configureResolution() {
    // Needs a view with a guide, as configure has tested: the pointer is used without a check here
    // and in the steps for the nodes, the palate and the antagonist.
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    setIndicator(control<QProgressBar>("precisionLevelIndicator"), guide->precision());
    setIndicator(control<QProgressBar>("memoryLevelIndicator"), guide->memoryUsage);
    setIndicator(control<QProgressBar>("durationLevelIndicator"), guide->buildDuration);
    showField(SettingsField::Resolution, guide->resolution);
    setChecked(control<QCheckBox>("autoResolutionCheckBox"), guide->autoResolution);
    // Equal bounds give no position: the slider stays where it is.
    if (auto* slider = control<QSlider>("resolutionSlider"))
        if (const auto position = guide::ResolutionSlider::position(guide->resolution, guide->minCalcResolution, guide->maxCalcResolution)) {
            const QSignalBlocker block(slider);
            // Clamped because the resolution can lie outside the calculated bounds; the slider
            // then stands at the nearer end. A position of 0.5 goes to the middle of the steps.
            slider->setValue(int(std::lround(std::clamp(*position, 0.0, 1.0) * kResolutionSliderSteps)));
        }
    if (auto* warning = control<QWidget>("warningPicture"))
        warning->setVisible(guide::ResolutionSlider::warningShown(guide->resolution, guide->minResolution()));
}

void MXTSDrillGuideWindowController::configureNodes() {
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    auto* popUp = control<QComboBox>("pointPopUp");
    const int elements = int(guide->drillGuideElements.size());
    if (popUp) {
        // Emptied before the elements are counted, so that a guide without nodes leaves no old
        // entries behind.
        const QSignalBlocker block(popUp);
        popUp->clear();
    }
    if (elements >= 1) {
        const std::vector<N3Vector>& nodes = guide->guideCurvedPath().nodes();
        if (popUp) {
            const QSignalBlocker block(popUp);
            for (int i = 0; i < int(nodes.size()); ++i) {
                const N3Vector& n = nodes[size_t(i)];
                // The labels count from 1 while the guide's index counts from 0: the entry "#1" is
                // index 0.
                popUp->addItem(QStringLiteral("#%1: x:%2 y:%3 z:%4")
                                   .arg(i + 1)
                                   .arg(MXPluginHub::formatFloat(float(n.x)), MXPluginHub::formatFloat(float(n.y)), MXPluginHub::formatFloat(float(n.z))));
            }
            popUp->setCurrentIndex(guide->indexOfSelectedNode);
            // Every node's coordinates show whole: the pop-up's width follows its items, and the
            // window grows with it.
            ContentSize::fitPopUp(popUp);
        }
        int index = guide->indexOfSelectedNode;
        // The path's nodes fill the pop-up, but the offsets come from the elements, and the stored
        // index may fit neither. With index 7, five entries and four elements it becomes 4 and
        // then 3; an index of -1 becomes 0. The stored index is not changed.
        if (popUp && popUp->count() > 0) index = std::min(index, popUp->count() - 1);
        index = std::clamp(index, 0, elements - 1);
        const MXDrillGuideElementPtr& element = guide->drillGuideElements.at(index);
        // In the order of kNodeOffsetFields.
        const double values[] = {element ? element->axialOffset : 0.0, element ? element->vestOffset : 0.0,
                                 element ? element->lingOffset : 0.0};
        // The assertion checks the number of values alone. Their order has to match
        // kNodeOffsetFields by hand, or an offset would show in another one's field.
        static_assert(std::size(values) == std::size(kNodeOffsetFields));
        for (size_t i = 0; i < std::size(values); ++i) showField(kNodeOffsetFields[i], values[i]);
    } else {
        showField(SettingsField::NodeAxialOffset, 0.0);
    }
    auto* pointDelete = control<QWidget>("pointDeleteButton");
    setEnabled(pointDelete, elements >= 1);
    // Read back from the button instead of taken from the count, because isEnabled is also false
    // when a parent widget is disabled. The axial offset and the pop-up follow that answer, and
    // they stay off if the layout has no such button.
    const bool on = pointDelete && pointDelete->isEnabled();
    enableField(SettingsField::NodeAxialOffset, on);
    setEnabled(popUp, on);
    setLabel(control<QLabel>("maxPointAxOffset"), guide->maxAxialOffset());
}

void MXTSDrillGuideWindowController::configureUndercuts() {
    guide::UndercutsView undercuts(srView_);
    const bool hq = undercuts.undercutsPreviewHQ();
    // In a mode that is no guide design there is no row, and chosen is false. It is false too for
    // a design whose undercut removal is not left to the user, and undercutPanel derives the state
    // of the controls from that.
    const guide::GuideTypeRow* design = guide::guideTypeOfMode(SRViewMXAdd(srView_).mx_getMode());
    const bool chosen = design && design->undercuts == guide::UndercutRemoval::Chosen;
    const guide::UndercutPanel panel = guide::undercutPanel(chosen, undercuts.booleanOperationOnUndercuts(), hq,
                                                            view3d::Queries(srView_).mx_isUndercutsModel());
    auto* check = control<QCheckBox>("checkUndercuts");
    setChecked(check, panel.checkOn);
    setEnabled(check, panel.checkEnabled);
    setEnabled(control<QWidget>("showUndercutsButton"), panel.showEnabled);
    auto* previewMode = control<QCheckBox>("undercutsPreviewModeCheckBox");
    setEnabled(previewMode, panel.previewModeEnabled);
    setChecked(previewMode, panel.previewModeOn);
    setEnabled(control<QWidget>("exportUndercutsButton"), panel.exportEnabled);
    const double sagittal = undercuts.undercuts().sagittalInsertionAngle(), coronal = undercuts.undercuts().coronalInsertionAngle();
    const struct {
        const char* slider;
        const char* field;
        double angle;
    } rows[] = {{"insertionSlider", SettingsEdits::rowOf(SettingsField::SagittalInsertion).control, sagittal},
                {"coronalInsertionSlider", SettingsEdits::rowOf(SettingsField::CoronalInsertion).control, coronal}};
    for (const auto& r : rows) {
        if (auto* slider = control<QSlider>(r.slider)) {
            // A slider in the user's hand keeps its place.
            if (!slider->isSliderDown()) {
                const QSignalBlocker block(slider);
                // The reverse of the conversion in insertionSlider: with 300 steps for 30 degrees,
                // an angle of 12.5 stands at position 125. The rounding keeps a product just under
                // a whole step from losing it. The field below shows the angle itself, not the
                // slider's rounded place.
                slider->setValue(int(std::lround(r.angle * kInsertionSliderStepsPerDegree)));
            }
            slider->setEnabled(panel.insertionEnabled);
        }
        auto* field = control<QLineEdit>(r.field);
        setText(field, r.angle);
        setEnabled(field, panel.insertionEnabled);
    }
}

void MXTSDrillGuideWindowController::configurePalatal() {
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    MXModelServices* models = MXModelServices::shared();
    const bool maxillary = models && models->getIsMaxillary(srView_);
    auto* radio = control<QCheckBox>("palatalRadio");
    setEnabled(radio, maxillary);
    // For a jaw that is not maxillary the field shows 0, while the depth stored in the guide is
    // left as it is.
    const double depth = maxillary ? guide->palatalDepth : 0.0;
    showField(SettingsField::PalatalDepth, depth);
    const bool palatal = SRViewMXDrillGuide(srView_).getPalatalMucosaSupported();
    enableField(SettingsField::PalatalDepth, palatal);
    setChecked(radio, palatal);
    if (auto* label = control<QLabel>("palatalDepthLabel")) {
        const QLabel* nodes = control<QLabel>("numberOfNodesLabel");
        // The label is greyed by its text colour alone and is not disabled. The grey is borrowed
        // from the label of the node count, so that both look alike when off, or from the window
        // when the layout lacks that label.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palatal ? window_->palette().color(QPalette::WindowText)
                                                       : (nodes ? nodes->palette().color(QPalette::Disabled, QPalette::WindowText)
                                                                : window_->palette().color(QPalette::Disabled, QPalette::WindowText)));
        label->setPalette(palette);
    }
}

void MXTSDrillGuideWindowController::configureAntagonist() {
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    // One planned implant that the guide does not leave out is enough; antagonistPanel weighs this
    // together with the presence of an antagonist model and the guide's own three flags.
    bool implantInGuide = false;
    const TransverseViewDataDic records = guide::Queries::records();
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it.value() && it.value()->containsImplant() && !it.value()->discardFromDrillguide()) implantInGuide = true;
    const guide::AntagonistPanel panel =
        guide::antagonistPanel(guide::Queries::hasModel(srView_, MXImportedActorAntagonist), implantInGuide, guide->substractAntagonist,
                               guide->smoothAntagonist, guide->showScalarDistance);
    auto* subtract = control<QAbstractButton>("substractAntagonistButton");
    auto* smooth = control<QAbstractButton>("smoothAntagonistButton");
    auto* distance = control<QAbstractButton>("displayScalarDistanceButton");
    setEnabled(subtract, panel.subtractEnabled);
    setEnabled(smooth, panel.smoothEnabled);
    setEnabled(distance, panel.distanceEnabled);
    setChecked(subtract, panel.subtractOn);
    setChecked(smooth, panel.smoothOn);
    setChecked(distance, panel.distanceOn);
}

// ---- Change detection and dispatcher ---------------------------------------------------------------

void MXTSDrillGuideWindowController::recordFieldValues() {
    // Run at the end of a refresh, once the fields are filled; any earlier, edits would be
    // compared with old text. The text is recorded, not the guide's number: a width of 1.234567
    // shows as 1.23457, and leaving that field untouched still counts as no change.
    shownValues_.clear();
    for (const QLineEdit* field : window_->findChildren<QLineEdit*>()) shownValues_.insert(field, valueOf(field));
}

bool MXTSDrillGuideWindowController::fieldValueDidChange(const QLineEdit* field, SettingsField which, double shown) {
    // Each field is compared with its own value: a change elsewhere can neither hide nor stand in
    // for it. The node's fields go together, as the edit applies them together.
    std::vector<std::pair<const QLineEdit*, double>> applied{{field, shown}};
    if (isNodeOffsetField(which))
        for (const SettingsField node : kNodeOffsetFields)
            if (const QLineEdit* other = control<QLineEdit>(SettingsEdits::rowOf(node).control); other && other != field)
                applied.emplace_back(other, valueOf(other));
    // The loop goes on after the first difference, because the remaining values still have to be
    // recorded.
    bool changed = false;
    for (const auto& [f, value] : applied) {
        // A field without a recorded value counts as changed.
        if (shownValues_.value(f, std::numeric_limits<double>::quiet_NaN()) != value) changed = true;
        shownValues_.insert(f, value);
    }
    return changed;
}

// Made anew for each action. The guide goes in by reference, so the caller keeps its shared
// pointer for as long as it uses the result.
SettingsEdits MXTSDrillGuideWindowController::settingsEdits(MXDrillGuide& guide) { return guide::editsOf(srView_, guide, window_.get()); }

// The last step that typed fields, steppers, the released resolution slider and the sleeve tab
// have in common. It works out whether the value differs from the one shown, gathers what an edit
// may need and leaves the decision to SettingsEdits.
void MXTSDrillGuideWindowController::forwardEdit(QLineEdit* field, SettingsField which, double value) {
    if (isEnablingSubviews_ || configuring_ || !field || !srView_) return;
    SRView* view = srView_;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).getDrillGuide();
    if (!guide) return;
    // The field shows the value as a float.
    const bool changed = fieldValueDidChange(field, which, double(float(value)));
    SettingsEdits::Edit edit{which, value};
    // The three node offsets travel with the edit whichever field was changed, since an edit of
    // one applies them all: after a new axial offset, the vestibular and lingual ones are taken
    // from the text now in their fields.
    for (size_t i = 0; i < std::size(kNodeOffsetFields); ++i)
        edit.nodeOffsets[i] = valueOf(control<QLineEdit>(SettingsEdits::rowOf(kNodeOffsetFields[i]).control));
    edit.sleeve = sleevePanel_ ? sleevePanel_->selectedDrillSleeve() : nullptr;
    // The edit asks the built-guide question first, then has the view do what follows it (a
    // preview, or the arch refreshed); refused, the window shows the guide again.
    if (!settingsEdits(*guide).apply(edit, changed)) {
        // The refused value is already recorded by fieldValueDidChange. The refresh writes the old
        // one back and records that, so that typing the same number again still counts as a change
        // and asks again.
        configure();
        return;
    }
    // No field keeps its editor.
    if (auto* radio = control<QWidget>(guide::kGuideTypes[0].radio)) radio->setFocus();
}

void MXTSDrillGuideWindowController::fieldEdited(QLineEdit* field) {
    if (isEnablingSubviews_ || configuring_ || !field || !srView_) return;
    // The field is recognised by its object name, the same name the table uses to find it in the
    // layout, so renaming one without the other would leave its edits without effect.
    const SettingsFieldRow* row = SettingsEdits::rowOf(field->objectName());
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    // The sleeve tab's fields end their editing in the sleeve panel, which checks them itself.
    if (!row || !isWindowField(*row) || !guide) return;
    // The text is judged against the guide as it stands now, because the bounds can depend on it.
    // When no value comes back, the refresh restores the one that holds and no edit is made.
    const std::optional<double> typed = SettingsEdits::take(row->field, field->text(), fieldState(*guide));
    if (!typed) {
        configure();
        return;
    }
    forwardEdit(field, row->field, *typed);
}

void MXTSDrillGuideWindowController::sleeveFieldEdited(QLineEdit* field, double value) {
    // Two lookups lead from the widget to the panel's field and from there to the settings field.
    // If either finds nothing, the value is dropped.
    const std::optional<guide::SleeveField> sleeveField = sleevePanel_ && field ? sleevePanel_->fieldOf(field) : std::nullopt;
    if (const std::optional<SettingsField> which = sleeveField ? SettingsEdits::fieldOf(*sleeveField) : std::nullopt)
        forwardEdit(field, *which, value);
}

SettingsEdits::FieldState MXTSDrillGuideWindowController::fieldState(const MXDrillGuide& guide) const {
    // An insertion field takes what its slider reaches.
    const auto reach = [this](const char* sliderName) {
        // Read from the slider so that typing cannot reach an angle the slider cannot show: a
        // range of -300 to 300 gives -30 to 30 degrees. The two ends are read separately, so a
        // layout may have an uneven range.
        const QSlider* slider = control<QSlider>(sliderName);
        const double steps = slider ? double(slider->maximum()) : double(kInsertionRange);
        const double lowest = slider ? double(slider->minimum()) : -double(kInsertionRange);
        return MXNumberRange{lowest / kInsertionSliderStepsPerDegree, steps / kInsertionSliderStepsPerDegree};
    };
    SettingsEdits::FieldState state;
    // A plain pointer, so the state must not outlive the guide it was made from; the callers use
    // it while they hold the guide.
    state.guide = &guide;
    state.palatal = SRViewMXDrillGuide(srView_).getPalatalMucosaSupported();
    state.sagittalReach = reach("insertionSlider");
    state.coronalReach = reach("coronalInsertionSlider");
    // The UndercutsView is a temporary, but the reference it returns is to the object kept in the
    // view's state, so it stays valid after this statement.
    const guide::Undercuts& undercuts = guide::UndercutsView(srView_).undercuts();
    state.sagittalAngle = undercuts.sagittalInsertionAngle();
    state.coronalAngle = undercuts.coronalInsertionAngle();
    state.sleeve = sleevePanel_ ? sleevePanel_->selectedDrillSleeve() : nullptr;
    return state;
}

// ---- Actions --------------------------------------------------------------------------------------

void MXTSDrillGuideWindowController::radioDrillGuideTypeDidChange() {
    if (!srView_) return;
    // The design of the radio button on (the last type's when none is).
    guide::Modes::chooseDesign(srView_, guide::rowOrLast(checkedType()).mode);
}

void MXTSDrillGuideWindowController::buildOrCancel() {
    if (!srView_) return;
    // Switched off until the next refresh, so that a second click cannot slip in. That refresh
    // turns it on again, as Cancel if a build is running. enabled_ is lowered before the call, so
    // that a refresh set off by the build's start already finds the window disabled; if no build
    // runs, configure raises it again.
    setEnabled(control<QWidget>("generateButton"), false);
    enabled_ = false;
    guide::Build(srView_).buildOrCancel();
}

void MXTSDrillGuideWindowController::exportDrillGuide() {
    if (MXModelServices* models = MXModelServices::shared(); models && srView_) models->exportSTL(srView_);
}

void MXTSDrillGuideWindowController::deleteDrillGuideActors() {
    if (srView_) guide::Deletions(srView_).deleteGuide();
}

void MXTSDrillGuideWindowController::refreshArch() {
    if (srView_) guide::SurfaceVolumeHost::refreshArchWithDelay(srView_, true);
}

void MXTSDrillGuideWindowController::pointPopUpAction() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    auto* popUp = control<QComboBox>("pointPopUp");
    if (!guide || !popUp) return;
    settingsEdits(*guide).selectNode(popUp->currentIndex());
}

void MXTSDrillGuideWindowController::delete3DPointAction() {
    if (srView_) guide::Deletions(srView_).deleteSelectedNode();
}

void MXTSDrillGuideWindowController::palatalRadioDidChange() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    auto* radio = control<QCheckBox>("palatalRadio");
    // The palate changes what a built guide holds: the edit asks first ("No": the radio shows the
    // guide again).
    if (guide && !settingsEdits(*guide).setPalatalSupport(radio && radio->isChecked())) {
        configure();
        return;
    }
    // The thickness again, under the new bounds.
    fieldEdited(control<QLineEdit>(SettingsEdits::rowOf(SettingsField::Thickness).control));
}

void MXTSDrillGuideWindowController::stepperAction(QDoubleSpinBox* stepper) {
    if (!stepper || isEnablingSubviews_ || configuring_) return;
    const SettingsFieldRow* row = nullptr;
    for (const SettingsFieldRow& r : SettingsEdits::fields())
        if (r.stepper && stepper->objectName() == QLatin1String(r.stepper)) row = &r;
    auto* field = row ? control<QLineEdit>(row->control) : nullptr;
    if (!field) return;
    // The value passes through the field's text, so the edit takes it as it is displayed, with at
    // most six significant digits.
    setText(field, stepper->value());
    // As if the value had been typed: checked against the field's range first.
    fieldEdited(field);
}

void MXTSDrillGuideWindowController::resolutionSliderDidChange(SliderEvent event) {
    if (!srView_ || configuring_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    auto* slider = control<QSlider>("resolutionSlider");
    if (!guide || !slider) return;
    // The reverse of configureResolution: the position is a share of the slider's length from 0 to
    // 1, and moveResolutionSlider turns it into a resolution according to the event.
    const double position = double(slider->value()) / kResolutionSliderSteps;
    const guide::ResolutionSlider::Step step = settingsEdits(*guide).moveResolutionSlider(position, event);
    setChecked(control<QCheckBox>("autoResolutionCheckBox"), step.autoResolution);
    auto* field = control<QLineEdit>(SettingsEdits::rowOf(SettingsField::Resolution).control);
    // Written before fieldEdited is called below, because that method reads the value from the
    // field's text. The signals are blocked in setText, so the text alone starts no edit.
    setText(field, step.field);
    if (step.indicators == guide::IndicatorChange::Dim) enableLevelsIndicator(false);
    if (step.indicators == guide::IndicatorChange::Restore) enableLevelsIndicator(true);
    // The value released is taken as a typed one: checked against the field's range first.
    if (step.apply) fieldEdited(field);
}

void MXTSDrillGuideWindowController::autoResolutionCheck() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    if (!guide) return;
    // Refused at the built-guide question: the box shows the guide again.
    auto* box = control<QCheckBox>("autoResolutionCheckBox");
    if (!settingsEdits(*guide).setAutoResolution(box && box->isChecked())) configure();
}

void MXTSDrillGuideWindowController::checkUndercutsDidChange() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    if (!guide) return;
    auto* box = control<QCheckBox>("checkUndercuts");
    // The box has already flipped when clicked arrives, so after a refusal it shows the wrong
    // state until the refresh sets it back. A box the layout lacks counts as off.
    if (!settingsEdits(*guide).setUndercutRemoval(box && box->isChecked())) configure();
}

void MXTSDrillGuideWindowController::showUndercuts() {
    if (!srView_) return;
    // After a refusal the high-quality model is still there, so the box that stands for the
    // low-quality preview goes off to agree with it.
    if (!guide::UndercutsView(srView_).renderNoUndercutsActorAsked()) setChecked(control<QCheckBox>("undercutsPreviewModeCheckBox"), false);
}

void MXTSDrillGuideWindowController::exportUndercuts() {
    if (MXModelServices* models = MXModelServices::shared(); models && srView_) models->exportUndercutsModel(srView_);
}

void MXTSDrillGuideWindowController::undercutsPreviewModeDidChange() {
    if (!srView_) return;
    auto* box = control<QCheckBox>("undercutsPreviewModeCheckBox");
    if (!box) return;
    // The box on is the low-quality preview.
    if (!guide::UndercutsView(srView_).choosePreviewQuality(!box->isChecked())) setChecked(box, false);
}

// Serves both insertion sliders; the flag picks the plane. The position becomes degrees, so -45 at
// ten steps per degree is -4.5, then InsertionSlider::moved decides what the event means and the
// edit applies that step. The estimate bars are dimmed or restored only after the step has been
// accepted.
void MXTSDrillGuideWindowController::insertionSlider(QSlider* slider, bool sagittal, SliderEvent event) {
    if (!srView_ || !slider || configuring_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    if (!guide) return;
    const guide::InsertionSlider::Step step =
        guide::InsertionSlider::moved(float(double(slider->value()) / kInsertionSliderStepsPerDegree), event);
    // Refused at the built-guide question: the slider shows the angle that holds.
    if (!settingsEdits(*guide).moveInsertionSlider(sagittal ? SettingsField::SagittalInsertion : SettingsField::CoronalInsertion, step)) {
        configure();
        return;
    }
    if (step.indicators == guide::IndicatorChange::Dim) enableLevelsIndicator(false);
    if (step.indicators == guide::IndicatorChange::Restore) enableLevelsIndicator(true);
}

void MXTSDrillGuideWindowController::insertionSliderAction(SliderEvent event) { insertionSlider(control<QSlider>("insertionSlider"), true, event); }

void MXTSDrillGuideWindowController::coronalInsertionSliderAction(SliderEvent event) {
    insertionSlider(control<QSlider>("coronalInsertionSlider"), false, event);
}

void MXTSDrillGuideWindowController::substractAntagonistCheckBoxDidChange() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    auto* box = control<QAbstractButton>("substractAntagonistButton");
    // Without the box there is no state to hand on, so nothing is set; the resolution and undercut
    // boxes above count as off in that case.
    if (guide && box) settingsEdits(*guide).setSubtractAntagonist(box->isChecked());
}

void MXTSDrillGuideWindowController::smoothAntagonistCheckBoxDidChange() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    auto* box = control<QAbstractButton>("smoothAntagonistButton");
    if (guide && box) settingsEdits(*guide).setSmoothAntagonist(box->isChecked());
}

// Reads nothing from the button: a click asks for the distance to be shown, and the button's mark
// follows the guide's showScalarDistance at the next refresh.
void MXTSDrillGuideWindowController::displayDistanceScalar() {
    if (!srView_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(srView_).getDrillGuide();
    // The distance is shown on the preview, which takes a built guide's place: the edit asks first.
    if (guide) settingsEdits(*guide).showScalarDistance();
}

}  // namespace mx
