/*
 * Runs a floating panel that shows the crown options of one 3D view and sends each user choice
 * back to that view. A click runs an action, the action hands the control's new state to a
 * short-lived teeth::Crown, and for the option controls configure() then rereads the options and
 * sets the controls from them. The panel keeps no copy of any option, so configure() is where
 * marks and enabled states are settled. A build takes a longer path: the controls go off at its
 * start and come back when a CrownChanged announcement runs configure(). The view is held weakly,
 * and each use checks that it still exists.
 */
#include "plugin/teeth/MXToothExport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/ToothWindowControls.h"

namespace mx {

namespace {

// The controls enableAllButtons switches (the connector box is configure's alone).
const char* const kEnabledTogether[] = {"subtractScrewAccessHoleCheckBox", "substractModelCheckBox", "addbarCheckBox",
                                        "bitmapBooleanModeRadio", "computationalBooleanModeRadio", "opacityLowRadio",
                                        "opacityMediumRadio", "opacityHighRadio", "studyModelRadio", "waxUpModelRadio",
                                        "generateButton", "exportButton"};

// Opacity radios: below kLowBelow the low radio shows, strictly between the two medium bounds the
// medium radio, else the high radio.
constexpr double kLowBelow = 0.1;
// The bounds leave a gap above the low limit: an opacity of 0.15 is neither below 0.1 nor above
// 0.2, so the high radio shows. Exactly 0.8 also counts as high.
constexpr double kMediumAbove = 0.2;
constexpr double kMediumBelow = 0.8;

using toothwindow::setEnabled;

// Shows a state without sending an action; a radio of an exclusive group may be switched off too.
void setOn(QAbstractButton* button, bool on) {
    if (!button) return;
    const QSignalBlocker block(button);
    QButtonGroup* group = button->group();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // change and put back after it. Without this, two radios of a group could not both show as
    // off, as when neither model is subtracted.
    const bool lift = group && group->exclusive() && !on;
    if (lift) group->setExclusive(false);
    button->setChecked(on);
    if (lift) group->setExclusive(true);
}

// False also without a view or without the model services, so callers can pass a null view.
bool hasModel(SRView* view, int slot) {
    MXModelServices* models = MXModelServices::shared();
    return view && models && models->importedActorAtIndex(view, slot);
}

}  // namespace

MXToothExport::MXToothExport(SRView* view) : srView_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXToothExport"), MXLocalization::currentLanguage());
    // An empty widget stands in when the layout does not load: window_ is then still valid, and
    // each control lookup finds null.
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Tool);
    window_->setWindowTitle(MXLocalization::localizedString(QStringLiteral("Temporary Crown")));
    window_->installEventFilter(this);
    connectControls();
    configure();
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    // This ends the disabled state that generateCrown starts. Other kinds of change are ignored,
    // since they leave the crown's controls as they are.
    teeth::Announcements::observe(view, this, [this](teeth::Announcements::Kinds kinds, const QString&) {
        if (teeth::Announcements::holds(kinds, teeth::TeethChange::CrownChanged)) configure();
    });
}

// The observers go first because their callbacks hold a bare pointer to this object. The event
// filter goes too, since window_ belongs to the base class and outlives this part of the object.
MXToothExport::~MXToothExport() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (window_) window_->removeEventFilter(this);
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// Connects to clicked, which a user's click emits and setChecked does not, so the marks
// configure() sets never come back as actions. A control the layout lacks is skipped.
void MXToothExport::connectControls() {
    using Plain = void (MXToothExport::*)();
    const auto plain = [this](const char* name, Plain action) {
        if (auto* b = control<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    };
    plain("substractModelCheckBox", &MXToothExport::substractModelDidCheck);
    plain("studyModelRadio", &MXToothExport::modelRadioDidChange);
    plain("waxUpModelRadio", &MXToothExport::modelRadioDidChange);
    plain("subtractScrewAccessHoleCheckBox", &MXToothExport::substractDrillHollDidCheck);
    plain("addbarCheckBox", &MXToothExport::addbarCheckBoxDidCheck);
    plain("addConnectorsCheckBox", &MXToothExport::anchorPinConnectorCheckBoxDidChange);
    plain("bitmapBooleanModeRadio", &MXToothExport::booleanModeRadioDidChange);
    plain("computationalBooleanModeRadio", &MXToothExport::booleanModeRadioDidChange);
    plain("generateButton", &MXToothExport::generateCrown);
    plain("exportButton", &MXToothExport::exportCrown);
    // The opacity radios share one action and pass themselves along, because the action reads the
    // chosen level from the sender's tag.
    for (const char* name : {"opacityLowRadio", "opacityMediumRadio", "opacityHighRadio"})
        if (auto* b = control<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, [this, b] { opacityModeRadioDidChange(b); });
}

bool MXToothExport::windowShouldClose() {
    // The view is told first, so that configure() shows the state the close left behind.
    if (srView_) teeth::Crown(srView_).mxte_didClose();
    configure();
    return true;
}

bool MXToothExport::eventFilter(QObject* watched, QEvent* event) {
    // Only the close of a visible window counts as the user's. closing_ stops a second close that
    // arrives during the handling from telling the view again. The event is not swallowed, so the
    // window goes on to close.
    if (watched == window_.get() && event->type() == QEvent::Close && window_->isVisible() && !closing_) {
        closing_ = true;
        windowShouldClose();
        closing_ = false;
    }
    return QObject::eventFilter(watched, event);
}

const MXToothExportOperation* MXToothExport::settings() const { return srView_ ? teeth::Crown(srView_).mxte_getSettings() : nullptr; }

bool MXToothExport::isOn(const char* name) const {
    return toothwindow::isChecked(control<QAbstractButton>(name));
}

void MXToothExport::enableAllButtons(bool enabled) {
    for (const char* name : kEnabledTogether) setEnabled(control<QWidget>(name), enabled);
}

void MXToothExport::configure() {
    const MXToothExportOperation* s = settings();
    // Starts from everything enabled, which also undoes generateCrown's lock; the steps below then
    // switch off what does not apply.
    enableAllButtons(true);

    // The gum and the connectors exist only with an arch that shows them.
    setEnabled(control<QWidget>("addbarCheckBox"), false);
    setEnabled(control<QWidget>("addConnectorsCheckBox"), false);
    const std::shared_ptr<MX3DTeeth> arch = srView_ ? SRViewMXTooth(srView_).get3DTeeth() : nullptr;
    if (arch) {
        setEnabled(control<QWidget>("addbarCheckBox"), arch->showGum);
        setEnabled(control<QWidget>("addConnectorsCheckBox"), arch->hasAnchorPinConnectors);
    }

    // Only a model that exists can be subtracted (the options follow the models: teeth::Crown).
    const bool has0 = hasModel(srView_, MXImportedActorStudyModel);
    const bool has1 = hasModel(srView_, MXImportedActorWaxUp);
    // Either model is enough for the box, but each radio needs its own. With only a wax-up, the
    // box and the wax-up radio are enabled and the study model radio is not.
    setEnabled(control<QWidget>("substractModelCheckBox"), has0 || has1);
    setEnabled(control<QWidget>("studyModelRadio"), has0);
    setEnabled(control<QWidget>("waxUpModelRadio"), has1);

    // Without an options record the marks stay as they were; only the enabled states are brought
    // up to date.
    if (s) {
        setOn(control<QAbstractButton>("subtractScrewAccessHoleCheckBox"), s->subtractScrewAccessHole());
        setOn(control<QAbstractButton>("substractModelCheckBox"), s->subtractModel());
        setOn(control<QAbstractButton>("addbarCheckBox"), s->addGum());
        setOn(control<QAbstractButton>("addConnectorsCheckBox"), s->addConnectors());
        setOn(control<QAbstractButton>("studyModelRadio"), s->subtractStudyModel());
        setOn(control<QAbstractButton>("waxUpModelRadio"), s->subtractWaxUpModel());
        // One flag drives both radios, so exactly one of them is on.
        setOn(control<QAbstractButton>("bitmapBooleanModeRadio"), !s->useVtkBoolean());
        setOn(control<QAbstractButton>("computationalBooleanModeRadio"), s->useVtkBoolean());
    }

    const bool crown = srView_ && teeth::Crown(srView_).mxte_isTemporaryCrownActor();
    setEnabled(control<QWidget>("exportButton"), crown);
    setEnabled(control<QWidget>("generateButton"), true);

    // Without a view the opacity counts as 0, which marks the low radio while all three are
    // disabled below.
    const double opacity = srView_ ? teeth::Crown(srView_).mxte_getToothActorOpacity() : 0.0;
    const bool low = opacity < kLowBelow;
    // The three values opacityModeRadioDidChange sets come back to their own radios: 0 to low, 0.5
    // to medium and 1 to high.
    const bool medium = !low && opacity > kMediumAbove && opacity < kMediumBelow;
    setOn(control<QAbstractButton>("opacityLowRadio"), low);
    setOn(control<QAbstractButton>("opacityMediumRadio"), medium);
    setOn(control<QAbstractButton>("opacityHighRadio"), !low && !medium);
    for (const char* name : {"opacityLowRadio", "opacityMediumRadio", "opacityHighRadio"}) setEnabled(control<QWidget>(name), crown);
}

// ---- Actions --------------------------------------------------------------------------------------

void MXToothExport::substractModelDidCheck() {
    // The button has already changed its state when clicked arrives, so isOn reads the new choice.
    if (srView_) teeth::Crown(srView_).setSubtractModel(isOn("substractModelCheckBox"));
    configure();
}

void MXToothExport::modelRadioDidChange() {
    // Both model radios lead here and only the study model's state is passed on: choosing the
    // wax-up sends false.
    if (srView_) teeth::Crown(srView_).setSubtractStudyModel(isOn("studyModelRadio"));
    configure();
}

void MXToothExport::substractDrillHollDidCheck() {
    if (srView_) teeth::Crown(srView_).setSubtractScrewAccessHole(isOn("subtractScrewAccessHoleCheckBox"));
    configure();
}

void MXToothExport::addbarCheckBoxDidCheck() {
    if (srView_) teeth::Crown(srView_).setAddGum(isOn("addbarCheckBox"));
    configure();
}

void MXToothExport::anchorPinConnectorCheckBoxDidChange() {
    if (srView_) teeth::Crown(srView_).setAddConnectors(isOn("addConnectorsCheckBox"));
    configure();
}

void MXToothExport::booleanModeRadioDidChange() {
    // As with the models, one state stands for the pair: choosing the bitmap radio sends false.
    if (srView_) teeth::Crown(srView_).setUseVtkBoolean(isOn("computationalBooleanModeRadio"));
    configure();
}

void MXToothExport::generateCrown() {
    // The controls are disabled before the build starts; done afterwards, this could lock controls
    // that the build's end had just enabled.
    enableAllButtons(false);
    // Without a view no build runs and no announcement will follow, so configure() lifts the lock
    // at once.
    if (srView_)
        teeth::Crown(srView_).mxte_generateCrown();
    else
        configure();
}

void MXToothExport::exportCrown() {
    if (srView_) teeth::Crown(srView_).mxte_exportCrown();
}

void MXToothExport::opacityModeRadioDidChange(QObject* sender) {
    if (!srView_ || !sender) return;
    // A sender without a tag property gives 0, the same as the low radio.
    const int tag = sender->property("tag").toInt();
    // Tag 1 gives 0.5, and any tag other than 0 and 1 gives full opacity. No configure() follows,
    // as the click has already moved the mark.
    teeth::Crown(srView_).mxte_setToothActorOpacity(tag == 0 ? 0.0 : tag == 1 ? 0.5 : 1.0);
}

}  // namespace mx
