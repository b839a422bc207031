/*
 * Builds and drives the controls that show and edit one implant's drill sleeve. A typed value is
 * checked against its field's range first; a stepper or preset writes its number into the field
 * and hands it on directly, and both end in the host's `edited` callback. State comes back through
 * configure(), which reads the run's section records and fills the controls with the steppers'
 * signals blocked, so that showing a value is not taken for an edit. It also sets the selected
 * sleeve, which the range check and the fit popover read later. The controls must be built before
 * they are connected.
 */
#include "plugin/guide/GuideSleevePanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "plugin/guide/MXFitFactorPopoverViewController.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/SettingsEdits.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXRun.h"

namespace mx::guide {

namespace {

QString number(double value) { return QString::number(value, 'g', 6); }

// The tooth number shown for an implant without one (the implant module's null number).
const QString kImplantNumberNull = QStringLiteral("--");

// The run's section records while a run is on (null otherwise).
const TransverseViewDataDic* runRecords() { return MXRun::isOn() ? MXRun::sectionRecords() : nullptr; }

// Styles the sleeve tab's steppers: a spin box shown as its arrows alone, beside the field that
// shows its value (18 pixels wide, its own text not drawn, so that the arrows never cover digits).
void showArrowsOnly(QAbstractSpinBox* stepper) {
    stepper->setFixedWidth(18);
    // The type selector also matches subclasses, so it reaches the QDoubleSpinBox steppers. The
    // selection colour is needed too: selected digits are drawn in that colour, not in the plain
    // one.
    stepper->setStyleSheet(QStringLiteral("QAbstractSpinBox { color: transparent; selection-color: transparent; }"));
}

}  // namespace

// The control pointers are set by build() and owned by Qt through `root`, their parent; nothing
// here deletes them.
struct SleevePanel::Impl {
    SRView* view = nullptr;
    Host host;
    QWidget* root = nullptr;

    // The sleeve shown and the key of its record; null and empty without implant.
    MXDrillSleevePtr selected;
    // Not the same as a null `selected`: an implant can be chosen while its record, or the sleeve
    // in that record, is absent.
    bool noImplant = true;
    // Turns null by itself if the popover is destroyed elsewhere, so the null tests before its use
    // stay valid.
    QPointer<MXFitFactorPopoverViewController> popover;

    // Row i stands for sortedKeys[i] of the last configure(), so a row index serves directly as an
    // implant index.
    QComboBox* popUp = nullptr;
    // The outer diameter and the implant length are read-only and have no stepper; the other five
    // can be edited.
    QLineEdit *outerDiameter = nullptr, *innerDiameter = nullptr, *length = nullptr, *distance = nullptr,
              *implantLength = nullptr, *drillLength = nullptr, *thickness = nullptr;
    QDoubleSpinBox *innerDiameterStepper = nullptr, *lengthStepper = nullptr, *distanceStepper = nullptr,
                   *drillLengthStepper = nullptr, *thicknessStepper = nullptr;
    // The lower bound of the inner diameter is a constant written once in build(); the other seven
    // are filled by configure() when the sleeve has bounds.
    QLabel *minInnerDiameter = nullptr, *maxInnerDiameter = nullptr, *minDistance = nullptr, *maxDistance = nullptr,
           *minDrillLength = nullptr, *maxDrillLength = nullptr, *minThickness = nullptr, *maxThickness = nullptr;
    QPushButton *smallDrill = nullptr, *mediumDrill = nullptr, *longDrill = nullptr, *narrowDrill = nullptr,
                *wideDrill = nullptr, *calibrate = nullptr;
    // Kept as members because they are recoloured after they are made. The outer diameter's
    // caption never changes, so it stays local to build().
    QLabel *implantLengthLabel = nullptr, *drillLengthLabel = nullptr, *distanceLabel = nullptr,
           *innerDiameterLabel = nullptr, *thicknessLabel = nullptr, *lengthLabel = nullptr;

    // The two looks of a caption and of a field.
    QColor labelColor, readOnlyColor, readOnlyBackground, editableText, editableBase;

    // Makes a child of `root`. The object name is how code outside the panel finds the control, so
    // changing one breaks such a lookup.
    template <class W>
    W* make(const char* name) {
        W* w = new W(root);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    QLineEdit* field(const char* name) {
        QLineEdit* f = make<QLineEdit>(name);
        f->setAlignment(Qt::AlignRight);
        f->setMaximumWidth(80);
        return f;
    }
    // The range is fixed and is not the sleeve's own bounds. With two decimals the spin box rounds
    // what it is given: a field reading 3.456 leaves its stepper at 3.46.
    QDoubleSpinBox* stepper(const char* name, double step) {
        QDoubleSpinBox* s = make<QDoubleSpinBox>(name);
        s->setRange(-1000.0, 1000.0);
        s->setDecimals(2);
        s->setSingleStep(step);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        showArrowsOnly(s);
        return s;
    }
    QLabel* caption(const char* name, const QString& text) {
        QLabel* l = make<QLabel>(name);
        l->setText(text);
        return l;
    }
    QPushButton* button(const char* name, const QString& text) {
        QPushButton* b = make<QPushButton>(name);
        b->setText(text);
        return b;
    }

    void build();
    void connectActions();
    // Changes only the text colour in a copy of the label's palette, so its other colours stay as
    // they are.
    void setCaption(QLabel* label, bool systemColor) const {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, systemColor ? labelColor : readOnlyColor);
        label->setPalette(p);
    }
    // Changes colours only. Whether the field takes input is set separately, through setReadOnly()
    // or setEnabled().
    void setFieldLook(QLineEdit* f, bool editable) const {
        QPalette p = f->palette();
        p.setColor(QPalette::Text, editable ? editableText : readOnlyColor);
        p.setColor(QPalette::Base, editable ? editableBase : readOnlyBackground);
        f->setPalette(p);
    }
    // Sets a stepper without its valueChanged signal. Unblocked, the signal would run
    // putAndApply(), and a mere refresh would be applied to the sleeve as an edit.
    static void setValue(QDoubleSpinBox* s, double value) {
        const QSignalBlocker blocker(s);
        s->setValue(value);
    }
    // Text that is empty or no number reads as 0.
    static double valueOf(const QLineEdit* f) { return f->text().toDouble(); }

    // A value shown in its field and handed to the window's edit.
    void putAndApply(QLineEdit* f, double value) {
        // The text is set first, so the field already shows the new value while the host handles
        // the edit. setText() does not emit editingFinished, so the edit is not sent a second
        // time.
        f->setText(number(value));
        if (host.edited) host.edited(f, value);
    }
    // The number typed into `f` when it lies within its range for the selected sleeve (none after
    // the refusal's alert); without a sleeve, which takes nothing anyway, the text as it reads.
    std::optional<double> typedValue(QLineEdit* f) const;
    std::optional<SleeveField> fieldOf(const QObject* f) const;
    void popUpAction(int index);
    void calibrateInnerSleeve();
};

// Compares by identity, so the two read-only fields and any foreign object give none. The null
// test comes first because the members themselves are null until build() has run.
std::optional<SleeveField> SleevePanel::Impl::fieldOf(const QObject* f) const {
    if (!f) return std::nullopt;
    if (f == thickness) return SleeveField::Thickness;
    if (f == innerDiameter) return SleeveField::InnerDiameter;
    if (f == length) return SleeveField::Length;
    if (f == distance) return SleeveField::DistanceFromCollar;
    if (f == drillLength) return SleeveField::DrillLength;
    return std::nullopt;
}

std::optional<double> SleevePanel::Impl::typedValue(QLineEdit* f) const {
    const std::optional<SleeveField> which = fieldOf(f);
    // This path has no range check and shows no alert. Text that is no number gives 0, and the
    // detour through float makes 4.1 about 4.0999999.
    if (!selected || !which) return double(f->text().toFloat());
    SettingsEdits::FieldState state;
    state.sleeve = selected.get();
    // The dereference relies on SettingsEdits::fieldOf() knowing each of the five values that
    // fieldOf() above can return, so a new sleeve field has to be added in both places.
    return SettingsEdits::take(*SettingsEdits::fieldOf(*which), f->text(), state);
}

// Creates the controls, gives the fixed ones their look and lays them out. It connects nothing and
// needs only `root`, so values set here cannot reach the host.
void SleevePanel::Impl::build() {
    const QPalette base = root->palette();
    // The looks are read once from the palette of `root` and kept. The read-only look borrows the
    // disabled text colour and the window background, so such a field blends into the page.
    labelColor = base.color(QPalette::Active, QPalette::WindowText);
    readOnlyColor = base.color(QPalette::Disabled, QPalette::WindowText);
    readOnlyBackground = base.color(QPalette::Active, QPalette::Window);
    editableText = base.color(QPalette::Active, QPalette::Text);
    editableBase = base.color(QPalette::Active, QPalette::Base);

    popUp = make<QComboBox>("drillSleevePopUp");
    outerDiameter = field("outerDiameterTextField");
    outerDiameter->setReadOnly(true);
    innerDiameter = field("innerDiameterTextField");
    // One click moves diameter and wall thickness by 0.1, sleeve length and distance by 0.5, and
    // the drill length by 1.
    innerDiameterStepper = stepper("innerDiameterStepper", 0.1);
    length = field("lengthTextField");
    lengthStepper = stepper("drillSleeveLengthStepper", 0.5);
    distance = field("distanceFromCollarTextField");
    distanceStepper = stepper("distanceFromCollarStepper", 0.5);
    implantLength = field("implantLengthTextField");
    implantLength->setReadOnly(true);
    drillLength = field("drillLengthTextField");
    drillLengthStepper = stepper("drillLengthStepper", 1.0);
    thickness = field("drillSleeveThicknessTextField");
    thicknessStepper = stepper("drillSleeveThicknessStepper", 0.1);

    minInnerDiameter = caption("minInnerDiameter", number(SleevePanelRules::kMinInnerDiameter));
    maxInnerDiameter = caption("maxInnerDiameter", QString());
    minDistance = caption("minDistanceFromCollar", QString());
    maxDistance = caption("maxDistanceFromCollar", QString());
    minDrillLength = caption("minDrillLength", QString());
    maxDrillLength = caption("maxDrillLength", QString());
    minThickness = caption("minDrillSleeveThickness", QString());
    maxThickness = caption("maxDrillSleeveThickness", QString());

    smallDrill = button("smallDrillButton", QObject::tr("Short"));
    mediumDrill = button("mediumDrillButton", QObject::tr("Medium"));
    longDrill = button("longDrillButton", QObject::tr("Long"));
    narrowDrill = button("narrowDrillButton", QObject::tr("Narrow"));
    wideDrill = button("wideDrillButton", QObject::tr("Wide"));
    calibrate = button("calibrateButton", QObject::tr("Fit..."));

    implantLengthLabel = caption("implantLengthLabel", QObject::tr("Implant length (mm)"));
    drillLengthLabel = caption("drillLengthLabel", QObject::tr("Drill length (mm)"));
    distanceLabel = caption("distanceFromImplantLabel", QObject::tr("Distance from implant (mm)"));
    innerDiameterLabel = caption("innerSleeveDiameterLabel", QObject::tr("Inner diameter (mm)"));
    thicknessLabel = caption("drillSleeveThicknessLabel", QObject::tr("Wall thickness (mm)"));
    lengthLabel = caption("drillSleeveLengthLabel", QObject::tr("Sleeve length (mm)"));
    auto* outerLabel = caption("outerDiameterLabel", QObject::tr("Outer diameter (mm)"));

    // The implant-length caption carries the read-only look that other captions and fields take.
    implantLengthLabel->setAutoFillBackground(true);
    // The background colour set below shows only because auto-fill is on; by default a label does
    // not paint its own background.
    QPalette p = implantLengthLabel->palette();
    p.setColor(QPalette::WindowText, readOnlyColor);
    p.setColor(QPalette::Window, readOnlyBackground);
    implantLengthLabel->setPalette(p);
    setFieldLook(implantLength, false);
    setFieldLook(outerDiameter, false);

    // Columns are caption, field, stepper, lower bound, upper bound. A null argument leaves its
    // cell empty, so the columns stay aligned in rows without stepper or bounds.
    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](QLabel* label, QLineEdit* f, QDoubleSpinBox* s, QLabel* lo, QLabel* hi) {
        grid->addWidget(label, row, 0);
        grid->addWidget(f, row, 1);
        if (s) grid->addWidget(s, row, 2);
        if (lo) grid->addWidget(lo, row, 3);
        if (hi) grid->addWidget(hi, row, 4);
        ++row;
    };
    addRow(implantLengthLabel, implantLength, nullptr, nullptr, nullptr);
    addRow(drillLengthLabel, drillLength, drillLengthStepper, minDrillLength, maxDrillLength);
    addRow(distanceLabel, distance, distanceStepper, minDistance, maxDistance);
    addRow(lengthLabel, length, lengthStepper, nullptr, nullptr);
    addRow(innerDiameterLabel, innerDiameter, innerDiameterStepper, minInnerDiameter, maxInnerDiameter);
    addRow(thicknessLabel, thickness, thicknessStepper, minThickness, maxThickness);
    addRow(outerLabel, outerDiameter, nullptr, nullptr, nullptr);

    auto* drills = new QHBoxLayout;
    for (QPushButton* b : {smallDrill, mediumDrill, longDrill}) drills->addWidget(b);
    auto* sleeves = new QHBoxLayout;
    for (QPushButton* b : {narrowDrill, wideDrill, calibrate}) sleeves->addWidget(b);

    auto* layout = new QVBoxLayout(root);
    layout->addWidget(popUp);
    layout->addLayout(grid);
    layout->addLayout(drills);
    layout->addLayout(sleeves);
    // Takes up the spare height, so the controls stay together at the top of the page.
    layout->addStretch(1);
}

// `root` is the context object of the connections, so Qt drops them when it is destroyed.
void SleevePanel::Impl::connectActions() {
    // `activated` comes only from a choice by the user, even of the row already current, and not
    // from the setCurrentIndex() call in configure().
    QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), root, [this](int index) { popUpAction(index); });
    // A value typed into an editable field (Return, or the field left) goes to the window's edit,
    // as the window's own fields do, once it is found within the field's range; a refused one
    // leaves the sleeve as it was, and the refresh shows its value again.
    for (QLineEdit* f : {innerDiameter, length, distance, drillLength, thickness})
        QObject::connect(f, &QLineEdit::editingFinished, root, [this, f] {
            // Disabling a field that has the focus takes the focus away and so ends its editing,
            // which is not an edit by the user; isReady() filters that out. The read-only test
            // matters for the length, which configure() switches between typed and derived.
            if (f->isReadOnly() || (host.isReady && !host.isReady())) return;
            const std::optional<double> typed = typedValue(f);
            if (!typed) {
                if (host.configure) host.configure();
                return;
            }
            if (host.edited) host.edited(f, *typed);
        });
    // The steppers copy their value into their field and apply it.
    const std::pair<QDoubleSpinBox*, QLineEdit*> plain[] = {
        {innerDiameterStepper, innerDiameter}, {distanceStepper, distance},
        {thicknessStepper, thickness},         {lengthStepper, length}};
    // The init-capture `f = f` is there because C++17 does not let a lambda capture a structured
    // binding directly. It copies the pointer, so the local table may go out of scope.
    for (const auto& [s, f] : plain) {
        QObject::connect(s, QOverload<double>::of(&QDoubleSpinBox::valueChanged), root,
                         [this, f = f](double value) { putAndApply(f, value); });
    }
    // The drill-length stepper moves a length ending in .5 to the neighbouring whole millimetre.
    QObject::connect(drillLengthStepper, QOverload<double>::of(&QDoubleSpinBox::valueChanged), root,
                     [this](double value) {
                         // The field still holds the old length here, since putAndApply()
                         // overwrites it only afterwards. With 20.5 shown, one click up passes
                         // 20.5 and 21.5, so the rule sees both where the length was and where it
                         // is going.
                         putAndApply(drillLength, SleevePanelRules::snappedDrillLength(valueOf(drillLength), value));
                     });
    // Presets go the way of the steppers: the number from MXDrillSleeve is written into the field
    // and applied, without typedValue().
    QObject::connect(smallDrill, &QPushButton::clicked, root,
                     [this] { putAndApply(drillLength, MXDrillSleeve::smallDrillLength()); });
    QObject::connect(mediumDrill, &QPushButton::clicked, root,
                     [this] { putAndApply(drillLength, MXDrillSleeve::mediumDrillLength()); });
    QObject::connect(longDrill, &QPushButton::clicked, root,
                     [this] { putAndApply(drillLength, MXDrillSleeve::longDrillLength()); });
    QObject::connect(narrowDrill, &QPushButton::clicked, root,
                     [this] { putAndApply(innerDiameter, MXDrillSleeve::narrowInnerDiameter()); });
    QObject::connect(wideDrill, &QPushButton::clicked, root,
                     [this] { putAndApply(innerDiameter, MXDrillSleeve::wideInnerDiameter()); });
    QObject::connect(calibrate, &QPushButton::clicked, root, [this] { calibrateInnerSleeve(); });
}

void SleevePanel::Impl::popUpAction(int index) {
    if (index < 0) return;
    // The choice is announced by the guide's editor, and the window shows it from there. Without a
    // guide there is nothing to select: the guide snapshot alone is registered and the window is
    // asked to refresh (the settings window's refresh does nothing without a guide).
    if (const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).getDrillGuide()) {
        // The editor is a temporary working on a reference to the guide; the shared pointer held
        // by the `if` keeps the guide alive through the call.
        SettingsEdits(*guide, view, {host.registerUndoDrillGuideChange}).chooseSleeve(index);
        return;
    }
    if (host.registerUndoDrillGuideChange) host.registerUndoDrillGuideChange();
    if (host.configure) host.configure();
}

// The question about a built guide comes first, even before the test for an implant. A "no"
// refreshes the window and stops; an unset callback counts as "yes".
void SleevePanel::Impl::calibrateInnerSleeve() {
    if (host.allowsBuiltDrillGuideDeletion && !host.allowsBuiltDrillGuideDeletion()) {
        if (host.configure) host.configure();
        return;
    }
    // Both tests are needed: an implant may be selected whose record has no sleeve, and the
    // popover works on a sleeve.
    if (noImplant || !selected) return;
    if (!popover) popover = new MXFitFactorPopoverViewController(selected, view, calibrate, host.preview);
    // Beside the button, on its right edge.
    popover->popUp(calibrate->mapToGlobal(QPoint(calibrate->width(), 0)));
}

// The order matters: build() needs `root`, connectActions() needs the controls, and the closing
// configure() writes into them.
SleevePanel::SleevePanel(SRView* view, QWidget* page, Host host) : d_(std::make_unique<Impl>()) {
    d_->view = view;
    d_->host = std::move(host);
    d_->root = new QWidget(page);
    d_->root->setObjectName(QStringLiteral("drillSleevePanel"));
    d_->build();
    d_->connectActions();
    // `root` is placed only on a page without a layout. Where the page already has one, placing it
    // is left to the caller, through widget().
    if (page && !page->layout()) (new QVBoxLayout(page))->addWidget(d_->root);
    // Starts the panel in the state without implant, before the window's first refresh.
    configure({}, -1);
}

SleevePanel::~SleevePanel() {
    if (d_->popover) d_->popover->close();
}

// Refills the pop-up, looks up the selected sleeve, then derives values and control states from it
// and writes them to the controls. The sleeve and its record are only read.
void SleevePanel::configure(const QStringList& sortedKeys, int selectedIndex) {
    Impl& d = *d_;
    {
        const QSignalBlocker blocker(d.popUp);
        d.popUp->clear();
    }
    // Null while no run is on. The pop-up then still gets its rows, but no sleeve is found and the
    // values are those for a null sleeve.
    const TransverseViewDataDic* records = runRecords();
    MXCatalogueDyn* catalogue = records ? MXRun::catalogue() : nullptr;
    // An index past the end counts as no implant: with three keys, 2 is the last one accepted, and
    // 3 or -1 empties the panel.
    d.noImplant = sortedKeys.isEmpty() || selectedIndex < 0 || selectedIndex >= sortedKeys.size();
    d.selected = nullptr;
    TransverseViewDataPtr selectedRecord;

    if (!d.noImplant) {
        QStringList titles;
        // A key without a record still gets a title, with an empty label and "--" as its number.
        // Skipping it would shift the later rows away from their keys.
        for (int i = 0; i < sortedKeys.size(); ++i) {
            const TransverseViewDataPtr record = records ? records->value(sortedKeys[i]) : nullptr;
            const QString label = record && catalogue ? catalogue->stringForImplantId(record->implantId()) : QString();
            QString implantNumber = record ? record->implantNumber() : QString();
            if (implantNumber.isEmpty()) implantNumber = kImplantNumberNull;
            // Titles count from 1 while rows count from 0: the row at index 0 is numbered 1.
            titles << SleevePanelRules::popUpTitle(i + 1, label, implantNumber);
        }
        const QSignalBlocker blocker(d.popUp);
        d.popUp->addItems(titles);
        // Adding items to an empty combo box makes the first one current, so the index is set
        // after them.
        d.popUp->setCurrentIndex(selectedIndex);
        selectedRecord = records ? records->value(sortedKeys[selectedIndex]) : nullptr;
        d.selected = selectedRecord ? selectedRecord->drillSleeve() : nullptr;
    }

    // From here on the sleeve may be null: the three rule calls take that case too, and the code
    // below writes whatever they return.
    const SleeveKind kind = SleevePanelRules::kindOf(d.selected.get());
    const SleevePanelValues v =
        SleevePanelRules::values(d.selected.get(), selectedRecord ? double(selectedRecord->implantLength()) : 0.0);
    const SleevePanelControls c = SleevePanelRules::controls(kind);

    d.outerDiameter->setText(number(v.outerDiameter));
    d.innerDiameter->setText(number(v.innerDiameter));
    d.length->setText(number(v.length));
    d.distance->setText(number(v.distance));
    d.thickness->setText(number(v.thickness));
    d.implantLength->setText(number(v.implantLength));
    d.drillLength->setText(number(v.drillLength));
    // These three read back the text set just above, so the fields have to be filled first. A
    // length of 10.123456 shows as "10.1235" and puts its stepper at 10.12.
    Impl::setValue(d.lengthStepper, Impl::valueOf(d.length));
    Impl::setValue(d.innerDiameterStepper, Impl::valueOf(d.innerDiameter));
    Impl::setValue(d.distanceStepper, Impl::valueOf(d.distance));
    Impl::setValue(d.drillLengthStepper, v.drillLength);
    Impl::setValue(d.thicknessStepper, v.thickness);

    if (v.hasBounds) {
        d.maxInnerDiameter->setText(number(v.maxInnerDiameter));
        d.minDrillLength->setText(number(v.minDrillLength));
        d.maxDrillLength->setText(number(v.maxDrillLength));
        d.minDistance->setText(number(v.minDistance));
        d.maxDistance->setText(number(v.maxDistance));
        d.minThickness->setText(number(v.minThickness));
        d.maxThickness->setText(number(v.maxThickness));
    }

    // A field that has the focus and is disabled here ends its editing; the handler in
    // connectActions() then asks isReady() before taking the value.
    d.popUp->setEnabled(c.popUp);
    for (QWidget* w : {static_cast<QWidget*>(d.drillLength), static_cast<QWidget*>(d.drillLengthStepper)})
        w->setEnabled(c.drillLength);
    for (QWidget* w : {static_cast<QWidget*>(d.distance), static_cast<QWidget*>(d.distanceStepper)})
        w->setEnabled(c.distance);
    for (QWidget* w : {d.smallDrill, d.mediumDrill, d.longDrill}) w->setEnabled(c.drillPresets);
    for (QWidget* w : {static_cast<QWidget*>(d.innerDiameter), static_cast<QWidget*>(d.innerDiameterStepper)})
        w->setEnabled(c.innerDiameter);
    for (QWidget* w : {d.narrowDrill, d.wideDrill}) w->setEnabled(c.sleevePresets);
    for (QWidget* w : {static_cast<QWidget*>(d.thickness), static_cast<QWidget*>(d.thicknessStepper)})
        w->setEnabled(c.thickness);
    // Hidden rather than disabled, unlike the other steppers. The length field beside it stays
    // enabled and changes only between read-only and typed.
    d.lengthStepper->setVisible(c.lengthStepperShown);

    d.setFieldLook(d.length, c.lengthFieldEditable);
    // The derived length of a standard sleeve is shown, not typed.
    d.length->setReadOnly(!c.lengthFieldEditable);
    // Only the colours change here; whether the field takes input was set above from
    // `c.drillLength`, so the two can differ.
    d.setFieldLook(d.drillLength, c.drillLengthFieldEditable);
    d.setCaption(d.drillLengthLabel, c.drillLengthLabel);
    d.setCaption(d.distanceLabel, c.distanceLabel);
    d.setCaption(d.lengthLabel, c.sleeveLengthLabel);
    d.setCaption(d.innerDiameterLabel, c.innerDiameterLabel);
    d.setCaption(d.thicknessLabel, c.thicknessLabel);
}

std::optional<SleeveField> SleevePanel::fieldOf(const QObject* field) const { return d_->fieldOf(field); }

// Borrowed from the panel, whose hold on the sleeve is replaced by each configure(); fetch it
// again after a refresh instead of keeping it.
MXDrillSleeve* SleevePanel::selectedDrillSleeve() const { return d_->selected.get(); }

QWidget* SleevePanel::widget() const { return d_->root; }

}  // namespace mx::guide
