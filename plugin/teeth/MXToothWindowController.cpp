/*
 * Hosts the tooth window and shares its work among four panels: single teeth, extraction, arch and
 * gum bar. The panels find their controls, the current arch and its editors through this object,
 * which also turns slider, button and pop-up signals into their actions. Slider actions run inside
 * a made-up mouse event, so the editing code can tell a press from a drag step and from a release.
 * Changes come back as teeth announcements, which teethDidChange sorts and mostly answers with
 * configure(). The panels must exist before configure() or an announcement runs, because both use
 * them unchecked. Undo keys are caught for the whole window, whichever control has the focus.
 */
#include "plugin/teeth/MXToothWindowController.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSlider>

#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethToothWindow.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/ToothWindowArchPanel.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/teeth/ToothWindowExtractionPanel.h"
#include "plugin/teeth/ToothWindowGumBarPanel.h"
#include "plugin/teeth/ToothWindowSingleTeethPanel.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"
#include "plugin/view3d/Input.h"

namespace mx {

namespace {

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

}  // namespace

// ---- Creation and window handling ------------------------------------------------------------------

MXToothWindowController::MXToothWindowController(SRView* view) : srView_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXToothWindowController"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Tool);
    window_->setWindowTitle(L("3D Teeth"));
    window_->installEventFilter(this);
    // The panels come after window_, where their controls are looked up, and before the first
    // configure(), which calls all four.
    singleTeeth_ = std::make_unique<teeth::SingleTeethPanel>(*this);
    extraction_ = std::make_unique<teeth::ExtractionPanel>(*this);
    arch_ = std::make_unique<teeth::ArchPanel>(*this);
    gumBar_ = std::make_unique<teeth::GumBarPanel>(*this);
    configure();
    // The start tooth is chosen on controls that are already configured; the second configure()
    // then shows what the choice changed.
    singleTeeth_->chooseStartTooth();
    configure();
    // The undo keys reach the window whichever control has the focus (a pop-up takes a typed
    // letter as a search otherwise, its list too): every control is watched, and every widget
    // made later inside them (a pop-up's list).
    watchKeysOf(window_.get());
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    // Registered last, when all that teethDidChange uses is in place. All kinds are passed on and
    // sorted there.
    teeth::Announcements::observe(view, this, [this](teeth::Announcements::Kinds kinds, const QString& shapeNumber) { teethDidChange(kinds, shapeNumber); });
}

MXToothWindowController::~MXToothWindowController() {
    // The callbacks hold a bare pointer to this object, so they go before anything they use.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (window_) window_->removeEventFilter(this);
    // The arch panel is destroyed here, before window_ may be given up below; the other panels go
    // later with the members.
    arch_.reset();
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// Wires a slider so that its action can tell the phases of a drag. Pressing the handle, moving it
// one step and letting go runs the action three times, under a left-mouse-down, a dragged and an
// up event.
void MXToothWindowController::connectSlider(const char* name, Action action) {
    QSlider* s = control<QSlider>(name);
    if (!s) return;
    // Continuous: the action with the left-mouse-down, each drag step and the left-mouse-up.
    const auto send = [this, s, action](platform::EventType type) {
        // The made-up event is the current one only while this scope lives, so the action must
        // read it before it returns.
        const platform::CurrentEventScope scope(platform::Event::mouseEvent(type, {}, platform::ModifierFlag::DeviceBase, 1, 0, window_.get()));
        action(s);
    };
    connect(s, &QSlider::sliderPressed, this, [send] { send(platform::EventType::LeftMouseDown); });
    connect(s, &QSlider::sliderReleased, this, [send] { send(platform::EventType::LeftMouseUp); });
    // A value that changes while the handle is not held, as by the keyboard or setValue, runs the
    // action without a made-up event, so it is not taken for part of a drag.
    connect(s, &QSlider::valueChanged, this, [s, send, action](int) {
        if (s->isSliderDown())
            send(platform::EventType::LeftMouseDragged);
        else
            action(s);
    });
}

void MXToothWindowController::connectButton(const char* name, Action action) {
    if (QAbstractButton* b = control<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, [b, action] { action(b); });
}

void MXToothWindowController::connectPopUp(const char* name, Action action) {
    // activated comes only from the user's choice, not from setCurrentIndex, so filling or setting
    // a pop-up does not run its action.
    if (auto* popUp = control<QComboBox>(name)) connect(popUp, QOverload<int>::of(&QComboBox::activated), this, [popUp, action](int) { action(popUp); });
}

bool MXToothWindowController::windowShouldClose() {
    // Leaving the window leaves the extraction preview: the models get their opacities back.
    extraction_->leavePreview();
    // The view is told after the preview has ended, and the controls are read again only when both
    // are done.
    if (srView_) teeth::ToothWindow(srView_).toothWindowDidClose();
    configure();
    // Comes last, so that the choice made in the show boxes applies over the opacities the steps
    // above left.
    if (srView_) teeth::applyToothVisibility(srView_, true);
    return true;
}

// Puts the event filter on a widget and on all widgets below it, at any depth. The window itself
// is left out, because the constructor has already given it the filter.
void MXToothWindowController::watchKeysOf(QObject* widget) {
    if (widget != window_.get()) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        // A widget can be met twice, through its parent and through its own ChildAdded event;
        // either way the filter ends up installed once.
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

bool MXToothWindowController::eventFilter(QObject* watched, QEvent* event) {
    // A watched child reports its own new children here in turn, so widgets nested deeper, such as
    // the list a pop-up makes when it opens, are reached as well.
    if (event->type() == QEvent::ChildAdded)
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) watchKeysOf(child);
    // A control's undo key is the window's: it wins over the control's own use of the key.
    // Z only: a modifier key's event would change the keys held down that the events follow.
    if (watched != window_.get() && watched->isWidgetType() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Z) {
        const platform::Event e = platform::Event::fromQKeyEvent(static_cast<const QKeyEvent&>(*event), window_.get());
        if (panelUndoShortcutForEvent(e) != 0) {
            // Qt asks with ShortcutOverride before it sends the key. Accepting that makes the key
            // arrive as a KeyPress rather than trigger a shortcut, and only the KeyPress acts, so
            // one stroke undoes one step.
            event->accept();
            if (event->type() == QEvent::KeyPress) keyDown(e);
            // Stops the event here, so the control does not also use the key. A Z that is no undo
            // or redo shortcut goes on to the control.
            return true;
        }
    }
    if (watched == window_.get()) {
        // A close while the window is hidden, or while another close is being handled, does not
        // run the closing steps.
        if (event->type() == QEvent::Close && window_->isVisible() && !closing_) {
            closing_ = true;
            windowShouldClose();
            closing_ = false;
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            // Keys that arrive at the window itself, such as those the focused control ignored,
            // are acted on here but not swallowed.
            const auto* key = static_cast<QKeyEvent*>(event);
            const platform::Event e = platform::Event::fromQKeyEvent(*key, window_.get());
            if (event->type() == QEvent::KeyPress)
                keyDown(e);
            else
                keyUp(e);
        }
    }
    return QObject::eventFilter(watched, event);
}

void MXToothWindowController::keyDown(const platform::Event& event) {
    const QString c = event.characters();
    // The A key belongs to the 3D view and is handled before the shortcuts; it starts there what
    // keyUp ends.
    if (c == QLatin1String("a") || c == QLatin1String("A")) {
        if (srView_) view3d::Input(srView_).keyAKeyDown();
        return;
    }
    const int shortcut = panelUndoShortcutForEvent(event);
    MXRunServices* run = MXRunServices::shared();
    // Without a run there is nothing to undo, yet eventFilter still keeps the shortcut away from
    // the control.
    if (shortcut == 0 || !run) return;
    // 1 is undo; any other value that is not 0 is redo.
    shortcut == 1 ? run->undo() : run->redo();
}

void MXToothWindowController::keyUp(const platform::Event& event) {
    const QString c = event.characters();
    // Both letter cases count, so pressing or releasing Shift while the key is held does not lose
    // the release.
    if ((c == QLatin1String("a") || c == QLatin1String("A")) && srView_) view3d::Input(srView_).keyAKeyUp();
}

// ---- For the panels --------------------------------------------------------------------------------

SRView* MXToothWindowController::view() const { return srView_.data(); }

double MXToothWindowController::sliderValue(const QSlider* slider) { return toothwindow::sliderValue(slider); }

void MXToothWindowController::setSliderValue(QSlider* slider, double value) { toothwindow::setSliderValue(slider, value); }

std::shared_ptr<MX3DTeeth> MXToothWindowController::arch() const {
    // The view's arch is asked for on each call, so a replaced arch is seen at once. When the view
    // is gone, the arch that configure() last stored is used.
    if (srView_) return SRViewMXTooth(srView_).get3DTeeth();
    return mxTeeth_;
}

// Made anew for each use, on the arch of that moment, so an editor should not be kept across a
// change of arch.
teeth::RecordEditor MXToothWindowController::editor() const { return teeth::RecordEditor(arch(), teeth::Undo::registerArchChangeOfRun); }

bool MXToothWindowController::archHasCurve() const {
    const std::shared_ptr<MX3DTeeth> teeth = arch();
    return teeth && teeth->curvedPath;
}

// The editor lasts for this call only, so what must carry over from the press to the release is
// kept in the window's currentShowGum_.
void MXToothWindowController::hideGum() { editor().hideGumDuringDrag(toothwindow::isLeftMouseDown(), toothwindow::isLeftMouseUp(), currentShowGum_); }

// The way for a panel to change the arch: it passes the edit, and this chooses the editor. Without
// a view the edit still reaches the stored record, but the gum step and the view's own editor are
// left out.
void MXToothWindowController::editArch(const std::function<void(teeth::RecordEditor&)>& edit) {
    if (!srView_) {
        teeth::RecordEditor quiet = editor();
        edit(quiet);
        return;
    }
    hideGum();
    // The argument is true only during a press, so the many steps of one drag differ from its
    // start.
    teeth::RecordEditor announcing = teeth::Arch(srView_).editor(toothwindow::isLeftMouseDown());
    edit(announcing);
}

void MXToothWindowController::updateTeethPathFromSender(QObject* sender, bool undoTaken) {
    (void)sender;
    if (!srView_) return;
    hideGum();
    // Undo is registered at most once in a drag: the press passes true, and the drag steps and the
    // release pass false. A caller that has already taken the undo sets undoTaken, and then the
    // press passes false too.
    SRViewMXToothPath(srView_).updateTeethPathRegisterUndo(toothwindow::isLeftMouseDown() && !undoTaken);
}

// ---- configure ------------------------------------------------------------------------------------

void MXToothWindowController::configure() {
    // Without a view the controls keep their last state.
    if (!srView_ || !window_) return;
    // Stored for arch(), which falls back on it once the view is gone.
    mxTeeth_ = SRViewMXTooth(srView_).get3DTeeth();
    vtkActor* selected = teeth::Selection(srView_).getSelectedToothActor();
    const bool hasCurve = mxTeeth_ && mxTeeth_->curvedPath;
    const bool extractorOn = toothwindow::isChecked(control<QRadioButton>(teeth::shapeKindRow(teeth::ShapeKind::Extractor).radio));

    // The selection, the curve and the extractor radio are read once above, so the panels decide
    // from the same state.
    singleTeeth_->configure(selected, hasCurve, extractorOn);
    extraction_->configure(selected, hasCurve, extractorOn);
    singleTeeth_->configureScale(selected);
    arch_->configureButtons(hasCurve);
    singleTeeth_->configureShapeControls(selected, hasCurve);
    singleTeeth_->configureShowBoxes();
    // Must follow configureScale and configureShapeControls: while the preview calls for it,
    // holdScaleAndShape overrides what those two have just set.
    if (extraction_->configurePreviewProgress(extractorOn)) singleTeeth_->holdScaleAndShape();
    arch_->configureFields();
    gumBar_->configure();
}

void MXToothWindowController::teethDidChange(quint32 kinds, const QString& shapeNumber) {
    using teeth::TeethChange;
    const auto holds = [kinds](TeethChange change) { return teeth::Announcements::holds(kinds, change); };
    // Each of these refreshes the window itself.
    bool refreshed = false;
    // A selection does not count as a refresh, so a batch with ToothSelected and Changed first
    // selects the tooth and then configures the window.
    if (holds(TeethChange::ToothSelected)) singleTeeth_->selectToothWithShapeNumber(shapeNumber);
    if (holds(TeethChange::AddToothStopped)) {
        singleTeeth_->stopAddingToothPoint();
        refreshed = true;
    }
    // Tested separately from the add-tooth stop, since one batch can carry both and each mode has
    // to end.
    if (holds(TeethChange::ArchPointsStopped)) {
        arch_->stopAddingArchPoints();
        refreshed = true;
    }
    // A batch with AddToothStopped and Changed ends here, which spares a second refresh.
    if (refreshed) return;
    // While hidden the window is read again when it is next announced or opened.
    if (holds(TeethChange::Changed) || (holds(TeethChange::ArchLaidOut) && isVisible())) configure();
}

// ---- Forwarded ---------------------------------------------------------------------------------------

QString MXToothWindowController::toothShapeNumber() const { return singleTeeth_->toothShapeNumber(); }
// These forwards check no panel pointer: the constructor makes all four, and they last until the
// destructor.
void MXToothWindowController::selectToothWithShapeNumber(const QString& shapeNumber) { singleTeeth_->selectToothWithShapeNumber(shapeNumber); }
void MXToothWindowController::removeCustomPosition() { singleTeeth_->removeCustomPosition(); }
// The tooth and interdental sliders share one handler in the panel; the flag tells them apart,
// false here and true for the interdental one.
void MXToothWindowController::gumShapeSliderDidChange(QObject* sender) { gumBar_->gumShapeSliderDidChange(sender, false); }
void MXToothWindowController::gumShapeInterdentalSliderDidChange(QObject* sender) { gumBar_->gumShapeSliderDidChange(sender, true); }
void MXToothWindowController::apcSliderDidChange(QObject* sender) { gumBar_->apcSliderDidChange(sender); }

bool MXToothWindowController::isMaxillary() const { return singleTeeth_->isMaxillary(); }
bool MXToothWindowController::addingToothPoint() const { return singleTeeth_->addingToothPoint(); }
bool MXToothWindowController::addingArchPoints() const { return arch_->addingArchPoints(); }
double MXToothWindowController::previousScale() const { return singleTeeth_->previousScale(); }
QWidget* MXToothWindowController::helpPopover() const { return arch_->helpPopover(); }
qint64 MXToothWindowController::indexOfSeletectedBarShapeToothItem() const { return gumBar_->indexOfSeletectedBarShapeToothItem(); }
qint64 MXToothWindowController::indexOfSeletectedBarShapeInterdentalItem() const { return gumBar_->indexOfSeletectedBarShapeInterdentalItem(); }
// The reference comes from the gum bar panel, so it must not be kept longer than this window
// lives.
const QStringList& MXToothWindowController::sortedAnchorKeys() const { return gumBar_->sortedAnchorKeys(); }
quint64 MXToothWindowController::indexOfSelectedAnchorKey() const { return gumBar_->indexOfSelectedAnchorKey(); }
QSlider* MXToothWindowController::offsetSlider(const QString& key) const { return arch_->offsetSlider(key); }

}  // namespace mx
