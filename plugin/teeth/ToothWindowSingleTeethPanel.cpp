/*
 * Translates the window's controls into edits of the teeth shown in a view, and the state of those
 * teeth back into the controls. The constructor wires each control to an action; an action reads
 * the controls by name, hands the result to a helper such as Placement, Scale or Selection built
 * on the current view for that one call, and often ends in the window's refresh, which comes back
 * through the configure methods. Three values live here between calls: the jaw, the master
 * slider's last position and the add mode. The controls themselves hold the rest, so they must be
 * up to date before a number or a scale is read from them.
 */
#include "plugin/teeth/ToothWindowSingleTeethPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringList>

#include <algorithm>
#include <array>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/Events.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethCustomPositions.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethScale.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/ToothWindowArchPanel.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::teeth {

namespace {

using toothwindow::isChecked;
using toothwindow::isLeftMouseDown;
using toothwindow::isLeftMouseUp;
using toothwindow::setAnimated;
using toothwindow::setChecked;
using toothwindow::setEnabled;
using toothwindow::setShown;
using toothwindow::setSliderValue;
using toothwindow::sliderValue;

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// The tooth pop-up's lists (16 items each).
const QStringList& toothList(bool maxillary) {
    // Both lists run in the same direction along the arch, so an index names the facing tooth in
    // either jaw: index 2 is 16 above and 46 below. configure() relies on this when the jaw
    // changes.
    static const QStringList upper = QStringLiteral("18 17 16 15 14 13 12 11 21 22 23 24 25 26 27 28").split(QLatin1Char(' '));
    static const QStringList lower = QStringLiteral("48 47 46 45 44 43 42 41 31 32 33 34 35 36 37 38").split(QLatin1Char(' '));
    return maxillary ? upper : lower;
}

// The step of a slider's drag the current event is: the press that starts it, a move, the release
// that ends it, or a change by other means (a key, a reset, a box).
Scale::Step currentStep() {
    // There may be no current event, hence the null test before its type is read. Press and
    // release are tested first, so Move is left for a drag that is neither.
    const platform::Event* event = platform::Event::current();
    return isLeftMouseDown()                                                  ? Scale::Step::Press
           : isLeftMouseUp()                                                  ? Scale::Step::Release
           : event && event->type() == platform::EventType::LeftMouseDragged ? Scale::Step::Move
                                                                              : Scale::Step::Other;
}

// The axis sliders' limits under the master adjustment, and the reset value (factors x 10).
constexpr double kMinScaleSlider = 6.0;
// With the lower limit this allows factors from 0.6 to 1.6. The clamp is applied in setScale,
// where the master slider pushes the axes.
constexpr double kMaxScaleSlider = 16.0;
// A factor of 1.1, the same value previousScale_ starts with.
constexpr double kDefaultScaleSlider = 11.0;

// The show boxes: all teeth, wedge-shaped teeth, extractors.
constexpr const char* kShowBoxes[] = {"showTeethCheckBox", "showWedgesCheckBox", "showExtractorsCheckBox"};
// The first box stands for the three axis boxes together; updateScaleCheckBox keeps the four in
// agreement.
constexpr const char* kAllTeethBoxes[] = {"globalCheckBox", "globalXCheckBox", "globalYCheckBox", "globalZCheckBox"};
constexpr const char* kScaleControls[] = {"scaleSlider", "scaleXSlider", "scaleYSlider", "scaleZSlider", "resetScaleSLiderButton", "resetScaleXSliderButton",
                                          "resetScaleYSliderButton", "resetScaleZSliderButton"};

}  // namespace

// The view and the editor are already asked of the window here, so it must be able to give both
// before it makes the panel. The connections use the window as context but their lambdas hold this
// panel, which therefore has to last as long as they can fire.
SingleTeethPanel::SingleTeethPanel(MXToothWindowController& window) : window_(window) {
    MXToothWindowController* w = &window_;
    // For actions that don't need their sender. A control missing from the layout is skipped. Qt
    // emits clicked for a click but not for setChecked, so a refresh that ticks a radio does not
    // start its action.
    const auto plain = [w](const char* name, auto action) {
        if (QAbstractButton* b = w->control<QAbstractButton>(name)) QObject::connect(b, &QAbstractButton::clicked, w, action);
    };
    // activated is emitted for the user's choice only, so filling the list or setting its index
    // from code does not renumber a tooth.
    if (auto* popUp = window_.control<QComboBox>("toothPopUp")) QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), w, [this](int) { setToothNumber(); });
    for (const char* name : {"maxillaryRadioButton", "mandibularRadioButton"}) plain(name, [this] { locationRadioDidChange(); });
    for (const ShapeKindRow& row : kShapeKinds) plain(row.radio, [this] { shapeRadioDidChange(); });
    window_.connectSlider("scaleSlider", [this](QObject* sender) { setScale(sender); });
    // Each axis slider is paired with its own box, which decides in setAxisScale between the whole
    // arch and the teeth.
    window_.connectSlider("scaleXSlider", [this](QObject* sender) { setAxisScale(sender, "globalXCheckBox"); });
    window_.connectSlider("scaleYSlider", [this](QObject* sender) { setAxisScale(sender, "globalYCheckBox"); });
    window_.connectSlider("scaleZSlider", [this](QObject* sender) { setAxisScale(sender, "globalZCheckBox"); });
    // A null slider name asks for all four sliders to be reset.
    window_.connectButton("resetScaleSLiderButton", [this](QObject* sender) { resetSliderScale(sender, nullptr); });
    window_.connectButton("resetScaleXSliderButton", [this](QObject* sender) { resetSliderScale(sender, "scaleXSlider"); });
    window_.connectButton("resetScaleYSliderButton", [this](QObject* sender) { resetSliderScale(sender, "scaleYSlider"); });
    window_.connectButton("resetScaleZSliderButton", [this](QObject* sender) { resetSliderScale(sender, "scaleZSlider"); });
    for (const char* name : kAllTeethBoxes) window_.connectButton(name, [this](QObject* sender) { globalCheckBoxDidChange(sender); });
    plain("addToothButton", [this] { addTooth(); });
    plain("deleteButton", [this] { deleteTooth(); });
    plain("deleteAllButton", [this] { deleteAllTeeth(); });
    plain("customPositionButton", [this] { removeCustomPosition(); });
    plain("exportButton1", [this] { exportTooth(); });
    plain("exportButton2", [this] { exportTooth(); });
    for (const char* name : kShowBoxes) window_.connectButton(name, [this](QObject*) { showKinds(); });

    // The first state: the jaw of the working model, the scale for the selected tooth alone, every
    // kind of tooth shown, a crown to add.
    MXModelServices* models = MXModelServices::shared();
    // Without the service or a view the upper jaw is assumed.
    isMaxillary_ = models && view() ? models->getIsMaxillary(view()) : true;
    forwardJaw();
    for (const char* name : kAllTeethBoxes) setChecked(window_.control<QCheckBox>(name), false);
    for (const char* name : kShowBoxes) setChecked(window_.control<QCheckBox>(name), true);
    // Reads the show boxes, so it has to follow the loop that ticks them.
    showKinds();
    addingToothPoint_ = false;
    setChecked(window_.control<QRadioButton>(shapeKindRow(ShapeKind::Crown).radio), true);
}

// Asked of the window on each call and never stored. It can be null, which is why the editing
// methods test it first.
SRView* SingleTeethPanel::view() const { return window_.view(); }

// In slider units, ten times the factor; callers divide by 10 before handing it to Scale.
double SingleTeethPanel::value(const char* slider) const { return sliderValue(window_.control<QSlider>(slider)); }

// Needs a filled pop-up: on an empty one no index can be set and the number would consist of the
// shape's suffix alone. The signals are blocked during the change, so the new number is forwarded
// explicitly afterwards.
void SingleTeethPanel::chooseStartTooth() {
    if (auto* popUp = window_.control<QComboBox>("toothPopUp")) {
        const QSignalBlocker block(popUp);
        popUp->setCurrentIndex(2);
    }
    forwardNextToothShape();
}

// ---- configure ------------------------------------------------------------------------------------

void SingleTeethPanel::configure(vtkActor* selected, bool hasCurve, bool extractorOn) {
    // May be null, which counts as having no teeth further down.
    const ActorSet* set = actorsOf(view());

    // The tooth list of the jaw and the jaw radios.
    if (auto* popUp = window_.control<QComboBox>("toothPopUp")) {
        // Clearing and refilling the list changes its index several times; none of these changes
        // may reach a listener as a choice.
        const QSignalBlocker block(popUp);
        // Taken before clear(), which drops it to -1. Putting it back keeps the place in the arch
        // across a change of jaw, for example 16 becomes 46. On the first fill it is -1 and the
        // first tooth is chosen.
        const int index = popUp->currentIndex();
        popUp->setEnabled(true);
        popUp->clear();
        popUp->addItems(toothList(isMaxillary_));
        popUp->setCurrentIndex(index < 0 ? 0 : index);
    }
    setChecked(window_.control<QRadioButton>("maxillaryRadioButton"), isMaxillary_);
    setChecked(window_.control<QRadioButton>("mandibularRadioButton"), !isMaxillary_);

    // Scale availability: a selected tooth, or the arch's teeth all together.
    bool scaleAvailable = selected != nullptr;
    // An arch with no tooth selected can only be scaled as a whole. setScale and setAxisScale take
    // the arch route only when these boxes are ticked, so they are ticked here.
    if (hasCurve && !selected) {
        scaleAvailable = true;
        for (const char* name : kAllTeethBoxes) setChecked(window_.control<QCheckBox>(name), true);
    }
    // The extractor radio locks these boxes only; the sliders and resets below depend on
    // scaleAvailable alone.
    for (const char* name : kAllTeethBoxes) setEnabled(window_.control<QCheckBox>(name), scaleAvailable && !extractorOn);
    for (const char* name : kScaleControls) setEnabled(window_.control<QWidget>(name), scaleAvailable);

    // A dragged arch tooth's custom position can be removed.
    setEnabled(window_.control<QWidget>("customPositionButton"), selected && CustomPositions(view()).isExtraPropsForToothActor(selected));

    const bool hasTeeth = set && !set->toothActors.isEmpty();
    setEnabled(window_.control<QWidget>("addToothButton"), true);
    setEnabled(window_.control<QWidget>("deleteAllButton"), hasTeeth);
    setEnabled(window_.control<QWidget>("exportButton1"), hasTeeth);

    // The add mode's display.
    if (auto* add = window_.control<QPushButton>("addToothButton")) add->setText(addingToothPoint_ ? QStringLiteral("Stop") : L("Add a Tooth"));
    // The indicator runs and the waiting text shows exactly as long as addingToothPoint_ is set,
    // so code that changes the flag needs a refresh to follow.
    setAnimated(window_.control<QProgressBar>("progressIndicator"), addingToothPoint_);
    setShown(window_.control<QWidget>("waitingLabel"), addingToothPoint_);
    setShown(window_.control<QWidget>("infoLabel"), selected != nullptr);
}

// The axis sliders take the three factors times 10 and the master their mean: factors 1.0, 1.2 and
// 1.1 give 10, 12 and 11, with the master at 11.
void SingleTeethPanel::configureScale(vtkActor* selected) {
    SRViewMXTooth tooth(view());
    std::array<double, 3> s = tooth.getToothScale();
    if (selected) {
        double own[3];
        selected->GetScale(own);
        s = {own[0], own[1], own[2]};
    }
    setSliderValue(window_.control<QSlider>("scaleXSlider"), 10.0 * s[0]);
    setSliderValue(window_.control<QSlider>("scaleYSlider"), 10.0 * s[1]);
    setSliderValue(window_.control<QSlider>("scaleZSlider"), 10.0 * s[2]);
    setSliderValue(window_.control<QSlider>("scaleSlider"), 10.0 * (s[0] + s[1] + s[2]) / 3.0);
    // Read back from the slider, so it matches what the slider really holds. The next setScale
    // measures its change from here; a stale value would make the teeth jump at the first move.
    previousScale_ = value("scaleSlider");
}

// Starts from the state without an arch and then narrows it. A selected arch tooth loses delete,
// number and shape; an arch without a selection loses only the number, while the shape radios stay
// usable.
void SingleTeethPanel::configureShapeControls(vtkActor* selected, bool hasCurve) {
    for (const char* name : {"showWedgesCheckBox", "showExtractorsCheckBox", "deleteButton"}) setEnabled(window_.control<QWidget>(name), selected != nullptr);
    setEnabled(window_.control<QWidget>("toothPopUp"), true);
    for (const ShapeKindRow& row : kShapeKinds) setEnabled(window_.control<QWidget>(row.radio), true);
    if (selected && hasCurve) {
        setEnabled(window_.control<QWidget>("deleteButton"), false);
        setEnabled(window_.control<QWidget>("toothPopUp"), false);
        for (const ShapeKindRow& row : kShapeKinds) setEnabled(window_.control<QWidget>(row.radio), false);
    } else if (!selected && hasCurve) {
        setEnabled(window_.control<QWidget>("toothPopUp"), false);
    }
}

void SingleTeethPanel::configureShowBoxes() {
    if (!view()) return;
    // Until a choice is recorded for the view, the boxes keep their present ticks.
    const auto& shown = MXSRViewPlanState::forView(view()).feature<MXTeethViewState>().shownTeeth;
    if (!shown) return;
    setChecked(window_.control<QCheckBox>("showTeethCheckBox"), shown->teeth);
    setChecked(window_.control<QCheckBox>("showWedgesCheckBox"), shown->wedges);
    setChecked(window_.control<QCheckBox>("showExtractorsCheckBox"), shown->extractors);
}

// Sends the three boxes together whichever was clicked, so the view gets a complete choice each
// time.
void SingleTeethPanel::showKinds() {
    const auto box = [this](const char* name) { return isChecked(window_.control<QCheckBox>(name)); };
    showToothKinds(view(), box("showTeethCheckBox"), box("showWedgesCheckBox"), box("showExtractorsCheckBox"));
}

// Only switches off. configure() and configureShapeControls() switch the same controls on again,
// so within a refresh this has to come after both.
void SingleTeethPanel::holdScaleAndShape() {
    for (const char* name : kScaleControls) setEnabled(window_.control<QWidget>(name), false);
    for (const ShapeKindRow& row : kShapeKinds) setEnabled(window_.control<QWidget>(row.radio), false);
}

// ---- The shape number ------------------------------------------------------------------------------

QString SingleTeethPanel::shapeSuffix() const {
    // A kind whose digit is '\0' adds no suffix and is passed over, even when its radio is on.
    for (const ShapeKindRow& row : kShapeKinds)
        if (row.digit != '\0' && isChecked(window_.control<QRadioButton>(row.radio))) return QString(QLatin1Char(row.digit));
    // The number then stays at two characters, which selectToothWithShapeNumber reads back as the
    // kind without a digit.
    return QString();
}

// Tooth number followed by the shape digit, if the kind has one: 16 with digit 3 gives "163". An
// empty pop-up leaves just the suffix.
QString SingleTeethPanel::toothShapeNumber() const {
    const QComboBox* popUp = window_.control<QComboBox>("toothPopUp");
    return (popUp ? popUp->currentText() : QString()) + shapeSuffix();
}

// For the current tooth, where forwardNextToothShape sets the one to be added next. A user's
// choice calls both.
void SingleTeethPanel::setSelectedToothShapeNumber() {
    if (view()) Placement(view()).setCurrentToothActorShapeNumber(toothShapeNumber());
}

void SingleTeethPanel::forwardNextToothShape() {
    if (view()) Placement(view()).setNextToothShapeNumber(toothShapeNumber());
}

// The reverse of toothShapeNumber: "163" is split into digit 3 for the radio and 16 for the
// pop-up. The "all teeth" boxes are cleared first, so that scaling afterwards concerns the
// selected tooth.
void SingleTeethPanel::selectToothWithShapeNumber(const QString& shapeNumber) {
    for (const char* name : kAllTeethBoxes) setChecked(window_.control<QCheckBox>(name), false);
    // The kind of the last character; a two-character number (and an empty one) is a shell.
    const char digit = shapeNumber.size() != 2 && !shapeNumber.isEmpty() ? shapeNumber.back().toLatin1() : '\0';
    setChecked(window_.control<QRadioButton>(shapeKindOfDigit(digit).radio), true);
    const QString number = shapeNumber.left(2);
    if (auto* popUp = window_.control<QComboBox>("toothPopUp")) {
        if (popUp->findText(number) < 0) {
            // The number is not in the list of the jaw shown, so the jaw is switched. The refresh
            // has to run before the second search, since it loads the other list: 36 is not found
            // among the upper teeth, then turns up at index 13 of the lower ones.
            isMaxillary_ = !isMaxillary_;
            forwardJaw();
            window_.configure();
        }
        const QSignalBlocker block(popUp);
        const int index = popUp->findText(number);
        if (index >= 0) popUp->setCurrentIndex(index);
    }
    // The controls were set from code, with the pop-up's signals blocked, so the view is told
    // here.
    forwardNextToothShape();
}

void SingleTeethPanel::forwardJaw() { window_.editor().setMaxillary(isMaxillary_); }

// Changes the panel's flag and its display only; the view's tool mode is ended in addTooth.
void SingleTeethPanel::stopAddingToothPoint() {
    addingToothPoint_ = false;
    window_.configure();
}

// ---- Actions ---------------------------------------------------------------------------------------

void SingleTeethPanel::setToothNumber() {
    forwardNextToothShape();
    setSelectedToothShapeNumber();
}

// The order matters: the refresh fills the pop-up with the new jaw's numbers, and only then may
// the number be read and forwarded. Earlier, it would still be the old jaw's tooth.
void SingleTeethPanel::locationRadioDidChange() {
    isMaxillary_ = isChecked(window_.control<QRadioButton>("maxillaryRadioButton"));
    forwardJaw();
    window_.configure();
    forwardNextToothShape();
    setSelectedToothShapeNumber();
    if (window_.archHasCurve()) window_.updateTeethPathFromSender(window_.control<QObject>("maxillaryRadioButton"));
}

// The first call acts only in the add mode, where it makes the newly chosen kind visible before
// the shape is forwarded.
void SingleTeethPanel::shapeRadioDidChange() {
    checkToothTypeRadioButton();
    forwardNextToothShape();
    setSelectedToothShapeNumber();
    window_.configure();
}

// Moves the axes by the master's change instead of setting them to its value, which keeps their
// differences until a limit is met. From 11 to 13 the change is 2: axes at 10, 11 and 15 go to 12,
// 13 and 16, the last one held at the limit.
void SingleTeethPanel::setScale(QObject*) {
    QSlider* master = window_.control<QSlider>("scaleSlider");
    const double d = sliderValue(master) - previousScale_;
    // Stored at once, so that the next event of the same drag adds only its own change and not the
    // whole distance again.
    previousScale_ = sliderValue(master);
    for (const char* name : {"scaleXSlider", "scaleYSlider", "scaleZSlider"}) {
        QSlider* axis = window_.control<QSlider>(name);
        const double v = sliderValue(axis) + d;
        setSliderValue(axis, v >= kMaxScaleSlider ? kMaxScaleSlider : (v <= kMinScaleSlider ? kMinScaleSlider : v));
    }
    if (window_.archHasCurve() && isChecked(window_.control<QCheckBox>("globalCheckBox"))) {
        if (view())
            Scale(view()).scaleArch({value("scaleXSlider") / 10.0, value("scaleYSlider") / 10.0, value("scaleZSlider") / 10.0}, currentStep(),
                                    window_.gumShownBeforeDrag());
    } else {
        // Passes the master slider whoever the caller was, because updateScaleFromSender leaves
        // out the refresh for that slider.
        updateScaleFromSender(master);
    }
}

void SingleTeethPanel::setAxisScale(QObject* sender, const char* allTeethBox) {
    if (window_.archHasCurve() && isChecked(window_.control<QCheckBox>(allTeethBox)))
        updateArchScaleFromSender(sender);
    else
        updateScaleFromSender(sender);
}

// Sets the sliders first, then applies them through the same path as a drag; the edit reads its
// factors from the sliders and not from an argument.
void SingleTeethPanel::resetSliderScale(QObject* sender, const char* slider) {
    if (slider) {
        setSliderValue(window_.control<QSlider>(slider), kDefaultScaleSlider);
    } else {
        for (const char* name : {"scaleXSlider", "scaleYSlider", "scaleZSlider", "scaleSlider"}) setSliderValue(window_.control<QSlider>(name), kDefaultScaleSlider);
    }
    updateScaleFromSender(sender);
}

// The boxes are brought into agreement first, since the scaling that follows reads them to decide
// which teeth it covers.
void SingleTeethPanel::globalCheckBoxDidChange(QObject* sender) {
    updateScaleCheckBox(sender);
    updateScaleFromSender(sender);
}

void SingleTeethPanel::addTooth() {
    if (!view()) return;
    // One button starts and ends the mode. The flag is flipped before anything else because
    // checkToothTypeRadioButton does nothing while it is off.
    addingToothPoint_ = !addingToothPoint_;
    if (addingToothPoint_) {
        if (Placement(view()).addToothAllowed()) {
            checkToothTypeRadioButton();
            ToolModes(view()).setShouldAddTooth(true);
        } else {
            // Adding was refused: the flag goes back and the refresh restores the button, and the
            // view's tool mode was never touched.
            addingToothPoint_ = false;
            window_.configure();
        }
    } else {
        // Leaving the mode ends it in the view and then selects the last tooth, so the scale and
        // shape controls have a tooth to act on.
        ToolModes(view()).setShouldAddTooth(false);
        ToolModes(view()).stopAddingToothPoint();
        Selection(view()).selectLastToothActor();
    }
}

void SingleTeethPanel::checkToothTypeRadioButton() {
    if (!addingToothPoint_) return;
    // Adding a tooth of a kind shows that kind.
    const auto on = [this](ShapeKind kind) { return isChecked(window_.control<QRadioButton>(shapeKindRow(kind).radio)); };
    // These four kinds share one show box; wedges and extractors each have their own. Boxes are
    // only ticked here, never cleared, so kinds already visible stay visible.
    if (on(ShapeKind::Crown) || on(ShapeKind::Pontic) || on(ShapeKind::Denture) || on(ShapeKind::Shell))
        setChecked(window_.control<QCheckBox>("showTeethCheckBox"), true);
    if (on(ShapeKind::Wedge)) setChecked(window_.control<QCheckBox>("showWedgesCheckBox"), true);
    if (on(ShapeKind::Extractor)) setChecked(window_.control<QCheckBox>("showExtractorsCheckBox"), true);
    // Hands the new ticks to the view before the window is refreshed.
    showKinds();
    window_.configure();
}

void SingleTeethPanel::deleteTooth() {
    if (view()) Deletion(view()).deleteCurrentToothActor();
    window_.configure();
}

void SingleTeethPanel::deleteAllTeeth() {
    if (!view()) return;
    Deletion(view()).deleteAllToothActorsAndRegisterUndo(true);
    ToolModes(view()).setShouldAddTooth(false);
    // The arch goes after its teeth, and the refresh comes last so that the controls show the
    // emptied state.
    window_.archPanel().archDelete();
    window_.configure();
}

void SingleTeethPanel::removeCustomPosition() {
    if (!view()) return;
    vtkActor* selected = Selection(view()).getSelectedToothActor();
    if (!selected) return;
    // The tooth goes back to its place in the arch; the position the user dragged it to can be
    // brought back with undo (a mouse-down has the update path take the snapshot).
    CustomPositions positions(view());
    // The snapshot has to precede the removal, or it would no longer contain the dragged position.
    // A tooth without a custom position gets none.
    if (positions.isExtraPropsForToothActor(selected) && !isLeftMouseDown()) window_.editor().registerUndo();
    positions.removeCustomPositionForToothActor(selected);
    // Removing the stored position is followed by a path update, which gives the tooth its place
    // along the arch again.
    window_.updateTeethPathFromSender(window_.control<QObject>("customPositionButton"));
}

void SingleTeethPanel::exportTooth() {
    if (view()) Crown(view()).loadTemporaryCrownWC();
}

// ---- The scale ---------------------------------------------------------------------------------------

void SingleTeethPanel::updateScaleFromSender(QObject* sender) {
    // Requires a selected tooth even when all teeth are to be scaled. The "all" box is looked at
    // first, then the box of the axis that was moved or ticked; if neither is on, the selected
    // tooth alone is scaled.
    SRView* v = view();
    if (!v) return;
    vtkActor* selected = Selection(v).getSelectedToothActor();
    if (!selected) return;
    const std::array<double, 3> s{value("scaleXSlider") / 10.0, value("scaleYSlider") / 10.0, value("scaleZSlider") / 10.0};
    const auto box = [this](const char* name) { return isChecked(window_.control<QCheckBox>(name)); };
    // Compares the sender with the named control itself; a null sender matches nothing, not even a
    // control the layout lacks.
    const auto is = [this, sender](const char* name) { return sender && sender == window_.control<QObject>(name); };
    const bool x = box("globalXCheckBox"), y = box("globalYCheckBox"), z = box("globalZCheckBox");
    if (box("globalCheckBox")) {
        Scale(v).scaleAllTeeth(s);
    } else if (((is("globalXCheckBox") || is("scaleXSlider")) && x) || ((is("globalYCheckBox") || is("scaleYSlider")) && y) ||
               ((is("globalZCheckBox") || is("scaleZSlider")) && z)) {
        // The three flags tell which axes apply to all teeth, and they include every ticked axis,
        // not just the one moved: moving X with X and Z ticked gives true, false, true. Unticking
        // a box leaves its flag false, so that axis does not lead here.
        Scale(v).scaleAllTeeth(s, {x, y, z});
        // A scale set by hand for all teeth ends the arch's automatic one. The box and the record
        // are changed together so that they agree.
        if (RecordEditor edit = window_.editor(); edit.hasCurve()) {
            setChecked(window_.control<QCheckBox>("archAutoScaleCheckBox"), false);
            edit.setScaleAuto(false);
        }
    } else {
        Scale(v).scaleTooth(selected, s, currentStep(), is("scaleXSlider") && window_.archHasCurve(), isChecked(window_.control<QCheckBox>("extractPreviewSwitch")));
    }
    v->setNeedsDisplay(true);
    // A refresh puts the master on the mean of the axes. During its own drag that could move it
    // under the mouse: with axes at 16, 16 and 10 it would land on 14.
    if (!is("scaleSlider")) window_.configure();
}

// Starts from the view's tooth scale and replaces one axis, so the other two keep their factors
// whatever their sliders show. A sender that is neither the X nor the Y slider is taken as Z.
void SingleTeethPanel::updateArchScaleFromSender(QObject* sender) {
    if (!view()) return;
    std::array<double, 3> s = SRViewMXTooth(view()).getToothScale();
    const double v = sliderValue(qobject_cast<QSlider*>(sender)) / 10.0;
    if (sender && sender == window_.control<QObject>("scaleXSlider"))
        s[0] = v;
    else if (sender && sender == window_.control<QObject>("scaleYSlider"))
        s[1] = v;
    else
        s[2] = v;
    Scale(view()).scaleArch(s, currentStep(), window_.gumShownBeforeDrag());
}

// Works in both directions: the "all" box copies its state to the three axis boxes, while a change
// to one of them recomputes the "all" box.
void SingleTeethPanel::updateScaleCheckBox(QObject* sender) {
    QCheckBox* all = window_.control<QCheckBox>("globalCheckBox");
    QCheckBox* axes[] = {window_.control<QCheckBox>("globalXCheckBox"), window_.control<QCheckBox>("globalYCheckBox"), window_.control<QCheckBox>("globalZCheckBox")};
    if (sender && sender == all) {
        for (QCheckBox* box : axes) setChecked(box, isChecked(all));
    } else {
        // On only when all three axes are on; unticking Y alone therefore clears it and leaves X
        // and Z ticked.
        setChecked(all, isChecked(axes[0]) && isChecked(axes[1]) && isChecked(axes[2]));
    }
}

}  // namespace mx::teeth
