/*
 * Builds the articulator panel and carries values both ways between its controls and the
 * articulator. Two tables, one for the jaw movements and one for the settings, tie captions,
 * object names, ranges and value kinds together, and the code that builds, connects, fills and
 * reads the controls walks them. User input goes through ArticulatorEditor and then afterChange(),
 * which redraws and, for a taken value, moves the jaw. configure() runs the other way, with
 * signals blocked so that filling a control is not mistaken for input. After detach() the handlers
 * reach neither the view nor the articulator.
 */
#include "plugin/analysis/MXArticulatorWindowController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/logic/ArticulatorEditor.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/plan/MXArticulator.h"

namespace mx {

namespace {

using analysis::ArticulatorEditor;
using analysis::ArticulatorValue;

QString localized(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// The jaw movements: slider and field, range in millimetres.
struct Movement {
    // The caption is kept in English: buildControls() translates it for the label, while
    // controlTextDidEndEditing() hands it over untranslated.
    const char* title;
    // Object names, which must match those in the layout, since the controls are found by them.
    const char* slider;
    const char* field;
    double minimum, maximum;
    ArticulatorValue value;
};
// The order of the entries is the order of the rows when the controls are made in code.
const Movement kMovements[] = {
    {"Opening (mm)", "openingSlider", "openingTextField", MXArticulatorLimits::opening.minimum, MXArticulatorLimits::opening.maximum,
     ArticulatorValue::Opening},
    {"Protrusion (mm)", "protrusionSlider", "protrusionTextField", MXArticulatorLimits::protrusion.minimum,
     MXArticulatorLimits::protrusion.maximum, ArticulatorValue::Protrusion},
    {"Laterotrusion (mm)", "laterotrusionSlider", "laterotrusionTextField", MXArticulatorLimits::laterotrusion.minimum,
     MXArticulatorLimits::laterotrusion.maximum, ArticulatorValue::Laterotrusion},
};

// The settings: field and stepper, the stepper's range and increment.
struct Setting {
    const char* title;
    const char* field;
    const char* stepper;
    double minimum, maximum, step;
    ArticulatorValue value;
};
// These rows follow the movements in the grid. The captions hold a degree sign, so they are read
// as UTF-8, while the object names are plain Latin-1.
const Setting kSettings[] = {
    {"Intercondylar distance (mm)", "intercondylarDistanceTextField", "intercondylarDistanceStepper",
     MXArticulatorLimits::interCondylarDistance.minimum, MXArticulatorLimits::interCondylarDistance.maximum, 1.0,
     ArticulatorValue::IntercondylarDistance},
    {"Bonwill side distance (mm)", "bonwillSideDistanceTextField", "bonwillSideDistanceStepper",
     MXArticulatorLimits::bonwillSideDistance.minimum, MXArticulatorLimits::bonwillSideDistance.maximum, 1.0,
     ArticulatorValue::BonwillSideDistance},
    {"Condylar angle (°)", "condylarAngleTextField", "condylarAngleStepper", MXArticulatorLimits::angle.minimum,
     MXArticulatorLimits::angle.maximum, 1.0, ArticulatorValue::CondylarAngle},
    {"Balkwill angle (°)", "balkwillAngleTextField", "balkwillAngleStepper", MXArticulatorLimits::angle.minimum,
     MXArticulatorLimits::angle.maximum, 1.0, ArticulatorValue::BalkwillAngle},
    {"Side shift (mm)", "sideShiftTextField", "sideShiftStepper", MXArticulatorLimits::sideShift.minimum,
     MXArticulatorLimits::sideShift.maximum, 0.5, ArticulatorValue::SideShift},
    {"Sagittal angle (°)", "sagittalAngleTextField", "sagittalAngleStepper", MXArticulatorLimits::angle.minimum,
     MXArticulatorLimits::angle.maximum, 1.0, ArticulatorValue::SagittalAngle},
};

// Rounds to the nearest step: 12.36 mm gives 123.6 and so step 124, which the slider would hand
// back as 12.4 mm.
int sliderSteps(double millimetres) { return int(std::lround(millimetres * MXArticulatorWindowController::kSliderStepsPerUnit)); }

}  // namespace

MXArticulatorWindowController::MXArticulatorWindowController(SRView* view, MXArticulator* articulator)
    : srView_(view), articu_(articulator) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXArticulatorWindowController"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    // A tool window floating above the 3D window.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    window_->setWindowTitle(localized("Articulator"));
    // This has to come before the lookups below, which find controls made in code by the same
    // names as those of a layout.
    if (!loaded) buildControls();
    openingSlider_ = window_->findChild<QSlider*>(QStringLiteral("openingSlider"));
    protrusionSlider_ = window_->findChild<QSlider*>(QStringLiteral("protrusionSlider"));
    laterotrusionSlider_ = window_->findChild<QSlider*>(QStringLiteral("laterotrusionSlider"));
    for (const Movement& m : kMovements)
        if (QSlider* slider = window_->findChild<QSlider*>(QString::fromLatin1(m.slider))) slider->setRange(sliderSteps(m.minimum), sliderSteps(m.maximum));
    for (const Setting& s : kSettings)
        if (QDoubleSpinBox* box = stepper(s.stepper)) {
            box->setRange(s.minimum, s.maximum);
            box->setSingleStep(s.step);
            // The spin box rounds its value to its decimals. A kept 12.34 stands as 12.3 in the
            // stepper while the field shows 12.34, and a step of 1.0 up then hands over 13.3.
            box->setDecimals(1);
        }
    // Connected only after the ranges are set: a range that excludes a control's present value
    // changes that value and emits valueChanged, which would then be written to the articulator.
    connectControls();
    window_->installEventFilter(this);
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    // The articulator's editor announces its changes; the window shows them again.
    analysis::Announcements::observe(view, analysis::AnalysisChange::Articulator, this, [this] { configure(); });
}

MXArticulatorWindowController::~MXArticulatorWindowController() {
    // The closing callback captured this controller, so it must not outlive it.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // The filter goes before window_ is destroyed, so that no event of the dying window reaches a
    // controller that is itself half destroyed.
    if (window_) window_->removeEventFilter(this);
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// Each widget gets the window as its parent and is deleted with it, so no pointer is kept here.
void MXArticulatorWindowController::buildControls() {
    QWidget* w = window_.get();
    auto* layout = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const Movement& m : kMovements) {
        grid->addWidget(new QLabel(localized(m.title), w), row, 0);
        // Made without a range or a value: the constructor sets the ranges for laid-out and built
        // controls alike, and configure() fills in the values.
        auto* slider = new QSlider(Qt::Horizontal, w);
        slider->setObjectName(QString::fromLatin1(m.slider));
        grid->addWidget(slider, row, 1);
        auto* field = new QLineEdit(w);
        field->setObjectName(QString::fromLatin1(m.field));
        grid->addWidget(field, row, 2);
        ++row;
    }
    for (const Setting& s : kSettings) {
        grid->addWidget(new QLabel(localized(s.title), w), row, 0);
        auto* field = new QLineEdit(w);
        field->setObjectName(QString::fromLatin1(s.field));
        grid->addWidget(field, row, 1);
        auto* box = new QDoubleSpinBox(w);
        box->setObjectName(QString::fromLatin1(s.stepper));
        grid->addWidget(box, row, 2);
        ++row;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* pick = new QPushButton(localized("Add Occlusal Points"), w);
    pick->setObjectName(QStringLiteral("addOcclusalPointsButton"));
    pick->setAutoDefault(false);
    buttons->addWidget(pick);
    layout->addLayout(buttons);
}

void MXArticulatorWindowController::connectControls() {
    // The controller is the context object of the connections made here, so they end with it even
    // where the destructor lets the window live on. A control that the layout lacks is skipped.
    if (openingSlider_) QObject::connect(openingSlider_, &QSlider::valueChanged, this, [this] { sliderOpeningAction(); });
    if (protrusionSlider_) QObject::connect(protrusionSlider_, &QSlider::valueChanged, this, [this] { sliderProtrusionAction(); });
    if (laterotrusionSlider_) QObject::connect(laterotrusionSlider_, &QSlider::valueChanged, this, [this] { sliderLaterotrusionAction(); });
    for (const Movement& m : kMovements)
        if (QLineEdit* f = field(m.field)) QObject::connect(f, &QLineEdit::editingFinished, this, [this, f] { controlTextDidEndEditing(f); });
    for (const Setting& s : kSettings) {
        QLineEdit* f = field(s.field);
        QDoubleSpinBox* box = stepper(s.stepper);
        if (f) QObject::connect(f, &QLineEdit::editingFinished, this, [this, f] { controlTextDidEndEditing(f); });
        // A stepper is connected only when its field exists too, because stepperAction() passes
        // the value through the field's text. qOverload picks the signal that carries the number.
        if (box && f) QObject::connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this, box, f] { stepperAction(box, f); });
    }
    if (auto* pick = window_->findChild<QPushButton*>(QStringLiteral("addOcclusalPointsButton")))
        QObject::connect(pick, &QPushButton::clicked, this, [this] { addOcclusalPoints(); });
}

QLineEdit* MXArticulatorWindowController::field(const char* name) const {
    // Null when the window has no such control, which the callers in the table loops test for.
    return window_ ? window_->findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
}

QDoubleSpinBox* MXArticulatorWindowController::stepper(const char* name) const {
    return window_ ? window_->findChild<QDoubleSpinBox*>(QString::fromLatin1(name)) : nullptr;
}

// Six significant digits without trailing zeros: 110.0 gives "110" and 104.16667 gives "104.167".
// The decimal sign is a point in every locale.
QString MXArticulatorWindowController::numberText(double value) { return QString::number(value, 'g', 6); }

bool MXArticulatorWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MXArticulatorWindowController::showWindow() {
    configure();
    // No value was entered, but true makes the antagonist take up the movements the articulator
    // already holds.
    afterChange(true);
    ContentSize::showWindow(window_.get());
}

// Closing a visible window passes through eventFilter(), which ends the articulator in the view.
// For a hidden window that part is skipped.
void MXArticulatorWindowController::close() {
    if (window_) window_->close();
}

void MXArticulatorWindowController::detach() {
    srView_ = nullptr;
    // A plain pointer does not notice the articulator's end as the QPointer to the view does, so
    // it has to be cleared by hand.
    articu_ = nullptr;
}

void MXArticulatorWindowController::setArticulator(MXArticulator* articulator) {
    // With null the controls keep the values they last showed, because configure() then returns at
    // once.
    articu_ = articulator;
    configure();
}

void MXArticulatorWindowController::configure() {
    if (!articu_) return;
    for (const Movement& m : kMovements) {
        const double value = ArticulatorEditor::value(*articu_, m.value);
        if (auto* slider = window_->findChild<QSlider*>(QString::fromLatin1(m.slider))) {
            // Without the block, setValue() would emit valueChanged and write the rounded step
            // back: a typed 12.36 would turn into 12.4 merely by being shown. The text fields need
            // no block, since setText() does not emit editingFinished.
            const QSignalBlocker block(slider);
            slider->setValue(sliderSteps(value));
        }
        if (QLineEdit* f = field(m.field)) f->setText(numberText(value));
    }
    for (const Setting& s : kSettings) {
        const double value = ArticulatorEditor::value(*articu_, s.value);
        if (QDoubleSpinBox* box = stepper(s.stepper)) {
            // Blocked for the same reason: the stepper holds one decimal and would replace a finer
            // value with its own rounding.
            const QSignalBlocker block(box);
            box->setValue(value);
        }
        if (QLineEdit* f = field(s.field)) f->setText(numberText(value));
    }
}

// The actors are redrawn in either case, but the antagonist moves only for a taken value. After
// detach() the drawing is skipped.
void MXArticulatorWindowController::afterChange(bool accepted) {
    if (srView_ && articu_) {
        SRViewMXArticulator articulator(srView_);
        articulator.displayArticulatorActors();
        if (accepted) articulator.applyJawMovements();
    }
    // A taken value is announced, and the window shows it with the announcement; a refused one
    // changed nothing, and the window shows the kept value again.
    if (!accepted) configure();
}

// Step 37 is handed over as 3.7 mm. The divisor is a double, so the tenths survive the division of
// the integer step.
void MXArticulatorWindowController::sliderAction(QSlider* slider, analysis::ArticulatorValue which) {
    if (!articu_ || !slider) return;
    // A value the articulator refuses leaves it, and the antagonist, as they were.
    const bool accepted = ArticulatorEditor(*articu_, srView_).set(which, slider->value() / kSliderStepsPerUnit);
    afterChange(accepted);
}

void MXArticulatorWindowController::sliderOpeningAction() { sliderAction(openingSlider_, ArticulatorValue::Opening); }
void MXArticulatorWindowController::sliderProtrusionAction() { sliderAction(protrusionSlider_, ArticulatorValue::Protrusion); }
void MXArticulatorWindowController::sliderLaterotrusionAction() { sliderAction(laterotrusionSlider_, ArticulatorValue::Laterotrusion); }

// Finds the edited field in the two tables by comparing pointers, checks its text against the
// range found there and offers the number to the articulator. A field that is in neither table
// leaves `which` empty and ends as a refused value.
void MXArticulatorWindowController::controlTextDidEndEditing(QLineEdit* edited) {
    if (!articu_ || !edited) return;
    // The field's value, its caption and range (its slider's or stepper's) and the value it shows.
    std::optional<ArticulatorValue> which;
    const char* caption = nullptr;
    MXNumberRange range;
    double shown = 0.0;
    for (const Movement& m : kMovements)
        if (edited == field(m.field)) {
            which = m.value;
            caption = m.title;
            range = {m.minimum, m.maximum};
            shown = ArticulatorEditor::value(*articu_, m.value);
        }
    for (const Setting& s : kSettings)
        if (edited == field(s.field)) {
            which = s.value;
            caption = s.title;
            range = {s.minimum, s.maximum};
            shown = ArticulatorEditor::value(*articu_, s.value);
        }
    bool accepted = false;
    if (which) {
        const MXNumberField::Taken typed = MXNumberField::take(edited->text(), QString::fromUtf8(caption), range, shown);
        if (!typed.accepted) {
            // Refused: the articulator keeps its value, and the field shows it again.
            configure();
            // Nothing changed, so nothing needs to be redrawn or moved.
            return;
        }
        // A number within the range can still be refused here by the articulator, and `accepted`
        // carries that answer on to afterChange().
        accepted = ArticulatorEditor(*articu_, srView_).set(*which, typed.value);
    }
    // A typed value moves the antagonist as the sliders do; a refused one leaves everything.
    afterChange(accepted);
}

// Writes the stepper's value into the field and treats it as typed, so both ways of entry pass the
// same checks: a stepper at 12.0 leaves "12" in the field. The handler is called directly because
// setText() does not emit editingFinished. The announcement that may follow refills the stepper
// with its signals blocked, so it does not lead back here.
void MXArticulatorWindowController::stepperAction(QDoubleSpinBox* box, QLineEdit* edited) {
    edited->setText(numberText(box->value()));
    controlTextDidEndEditing(edited);
}

// Like the other named stepper actions, this hands over the value the stepper already shows and
// does not step it.
void MXArticulatorWindowController::sagittalAngleStepperAction() {
    stepperAction(stepper("sagittalAngleStepper"), field("sagittalAngleTextField"));
}
void MXArticulatorWindowController::sideShiftStepperAction() { stepperAction(stepper("sideShiftStepper"), field("sideShiftTextField")); }
void MXArticulatorWindowController::balwillAngleStepperAction() {
    // The strings must be the object names of the settings table, whose spelling differs from this
    // method's name.
    stepperAction(stepper("balkwillAngleStepper"), field("balkwillAngleTextField"));
}
void MXArticulatorWindowController::condylarAngleStepperAction() {
    stepperAction(stepper("condylarAngleStepper"), field("condylarAngleTextField"));
}
void MXArticulatorWindowController::bonwillSideDistanceStepperAction() {
    stepperAction(stepper("bonwillSideDistanceStepper"), field("bonwillSideDistanceTextField"));
}
void MXArticulatorWindowController::intercondylarDistanceStepperAction() {
    stepperAction(stepper("intercondylarDistanceStepper"), field("intercondylarDistanceTextField"));
}

void MXArticulatorWindowController::addOcclusalPoints() {
    // The picking itself runs in the view, and the window only starts it.
    if (srView_) SRViewMXArticulator(srView_).startAddingPoints();
}

void MXArticulatorWindowController::windowShouldClose() {
    if (srView_) SRViewMXArticulator(srView_).endMXArticulator();
}

// The filter sees the close event before the window handles it, so a window being closed by the
// user still counts as visible, while one already hidden does not end the articulator again.
bool MXArticulatorWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Close && window_->isVisible() && !closing_) {
        // Set while the articulator ends, so that another close event arriving during that call
        // does not start the ending a second time.
        closing_ = true;
        windowShouldClose();
        closing_ = false;
    }
    // The event is passed on rather than consumed, so the window really closes after the
    // articulator has ended.
    return QObject::eventFilter(watched, event);
}

}  // namespace mx
