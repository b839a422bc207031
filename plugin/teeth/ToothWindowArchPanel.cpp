/*
 * Ties the tooth window's arch controls to the shown arch in both directions. The constructor
 * finds the controls by name and connects them; a user's change then reads its control and hands
 * an edit to the window's editArch. The other way, configureButtons and configureFields write the
 * arch's values into the controls without sending their actions, so a refresh does not come back
 * as an edit. The X-offset sliders and symmetry boxes sit in two containers that the refresh and
 * the handlers share. Picking arch points is a mode held in one flag, which the refresh turns into
 * the button's text and the progress bar.
 */
#include "plugin/teeth/ToothWindowArchPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "plugin/core/MXLocalization.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/teeth/ToothWindowSingleTeethPanel.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/ToothArchCurve.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"

namespace mx::teeth {

namespace {

using toothwindow::isChecked;
using toothwindow::isLeftMouseDown;
using toothwindow::setAnimated;
using toothwindow::setChecked;
using toothwindow::setEnabled;
using toothwindow::setSliderValue;
using toothwindow::sliderValue;
using toothwindow::tagOf;

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// At the call sites the returned array is a temporary: its constData() is valid until the end of
// the full expression, so a callee must not keep the pointer.
QByteArray nameOf(const QString& name) { return name.toLatin1(); }

// The arch's values that a slider shows and edits on its own.
struct ValueSlider {
    // The object name of the slider in the window's layout.
    const char* name;
    // Read by configureFields to place the slider.
    double MX3DTeeth::*shown;
    // Called with the slider's value when the user moves it.
    void (RecordEditor::*edit)(double);
};
// Each row serves both directions, so its two members must belong to the same value: otherwise an
// edit would change one value and the next refresh would place the slider by another.
constexpr ValueSlider kValueSliders[] = {
    {"archX", &MX3DTeeth::xOffset, &RecordEditor::setShiftX},
    {"archY", &MX3DTeeth::yOffset, &RecordEditor::setShiftY},
    {"archZ", &MX3DTeeth::zOffset, &RecordEditor::setShiftZ},
    {"archXTiltSlider", &MX3DTeeth::xTilt, &RecordEditor::setXTilt},
    {"archYTiltSlider", &MX3DTeeth::yTilt, &RecordEditor::setYTilt},
    {"midPosition", &MX3DTeeth::midOffset, &RecordEditor::setMidOffset},
    {"archInterProximalOffsetSlider", &MX3DTeeth::interProximalOffset, &RecordEditor::setInterProximalOffset},
    {"archSpeeOffsetSlider", &MX3DTeeth::speeOffset, &RecordEditor::setSpeeOffset},
    {"archInterIncisalZLevelOffsetSlider", &MX3DTeeth::interIncisalZLevel, &RecordEditor::setInterIncisalLevel},
    {"archIncisorsLevelSlider", &MX3DTeeth::incisorsZLevel, &RecordEditor::setIncisorsLevel},
    {"archIncisorsVersionAngleSlider", &MX3DTeeth::incisorsVersionAngleLevel, &RecordEditor::setIncisorsVersionAngle},
    {"archPostTeethVersionAngleSlider", &MX3DTeeth::postTeethVersionAngleLevel, &RecordEditor::setPostTeethVersionAngle},
    {"archZSmoothSlider", &MX3DTeeth::smoothZCoefficient, &RecordEditor::setZSmoothing}};

}  // namespace

// Connects the controls first and fills the two containers afterwards; the handlers need the
// containers only once a user acts. The lambdas hold this panel, so it must stay alive as long as
// the window can deliver their signals.
ArchPanel::ArchPanel(MXToothWindowController& window) : window_(window) {
    MXToothWindowController* w = &window_;
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so the
    // refresh of the count cannot trigger an edit.
    if (auto* popUp = window_.control<QComboBox>("archNumberOfTeethPopUpButton"))
        QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), w, [this, popUp](int) { archNumberOfTeethDidChange(popUp); });
    if (QAbstractButton* b = window_.control<QAbstractButton>("archAddStopButton")) QObject::connect(b, &QAbstractButton::clicked, w, [this] { archAddStopButtonAction(); });
    if (QAbstractButton* b = window_.control<QAbstractButton>("archDeleteButton")) QObject::connect(b, &QAbstractButton::clicked, w, [this] { archDelete(); });
    // The radios share one handler, which tells them apart by object name; kinds without an arch
    // radio are passed over.
    for (const ShapeKindRow& row : kShapeKinds)
        if (row.archRadio) window_.connectButton(row.archRadio, [this](QObject* sender) { archToothShapeDidChange(sender); });
    window_.connectSlider("archSize", [this](QObject*) { archSizeDidChange(); });
    window_.connectButton("archAutoScaleCheckBox", [this](QObject* sender) { archAutoScaleCheckBoxDidChange(sender); });
    for (const ValueSlider& s : kValueSliders) {
        // Points into the table, which has static storage, so the lambda may keep it after the
        // loop has ended.
        const ValueSlider* slider = &s;
        window_.connectSlider(s.name, [this, slider](QObject* sender) {
            const double value = sliderValue(qobject_cast<QSlider*>(sender));
            window_.editArch([slider, value](RecordEditor& edit) { (edit.*(slider->edit))(value); });
        });
    }
    window_.connectSlider("arch0OffsetSlider", [this](QObject* sender) { archPointOffsetSliderDidChange(sender); });
    // Position 3, for example, connects arch3ROffsetSlider, arch3LOffsetSlider and
    // arch3OffsetCheckBox.
    for (int p = 1; p <= 7; ++p) {
        for (const char side : {'R', 'L'})
            window_.connectSlider(nameOf(QStringLiteral("arch%1%2OffsetSlider").arg(p).arg(QLatin1Char(side))).constData(),
                                  [this](QObject* sender) { archPointOffsetSliderDidChange(sender); });
        window_.connectButton(nameOf(QStringLiteral("arch%1OffsetCheckBox").arg(p)).constData(), [this](QObject* sender) { archPointOffsetCheckBoxDidChange(sender); });
    }
    window_.connectButton("archMakeXOffsetsSymmetricalButton", [this](QObject*) { archMakeXOffsetsSymmetrical(); });
    window_.connectButton("archResetAllXOffsetButton", [this](QObject*) { archResetAllXOffsetSlider(); });
    window_.connectButton("resetAllPositionSlidersButton", [this](QObject*) { resetAllPositionSliders(); });
    window_.connectButton("resetAllShape2SlidersButton", [this](QObject*) { resetAllShape2Sliders(); });
    window_.connectButton("archHelpButton", [this](QObject* sender) { archHelpButtonAction(sender); });

    // A missing box is appended as null, so that the box of position p stays at index p - 1.
    for (int p = 1; p <= 7; ++p) offsetCheckBoxArray_.append(window_.control<QCheckBox>(nameOf(QStringLiteral("arch%1OffsetCheckBox").arg(p)).constData()));
    offsetSliderDictionary_.insert(QStringLiteral("0"), window_.control<QSlider>("arch0OffsetSlider"));
    for (int p = 1; p <= 7; ++p) {
        // The keys are those of the arch's X-offset dictionary: a leading 1 for the R slider and 2
        // for the L slider, so position 3 has the keys 13 and 23.
        offsetSliderDictionary_.insert(QStringLiteral("1%1").arg(p), window_.control<QSlider>(nameOf(QStringLiteral("arch%1ROffsetSlider").arg(p)).constData()));
        offsetSliderDictionary_.insert(QStringLiteral("2%1").arg(p), window_.control<QSlider>(nameOf(QStringLiteral("arch%1LOffsetSlider").arg(p)).constData()));
    }
}

ArchPanel::~ArchPanel() {
    // The pointer is null when the pop-up has already been deleted, by its closing or with the
    // window that is its parent; an open one is deleted here.
    if (helpPopover_) delete helpPopover_.data();
}

// ---- configure ------------------------------------------------------------------------------------

void ArchPanel::configureButtons(bool hasCurve) {
    const std::shared_ptr<MX3DTeeth>& shown = window_.shownArch();
    if (auto* count = window_.control<QComboBox>("archNumberOfTeethPopUpButton")) {
        const QSignalBlocker block(count);
        // Without a shown arch the default count is displayed. The entry is found by its text, and
        // a count that the list does not have leaves the selection as it was.
        const int index = count->findText(QString::asprintf("%i", shown ? shown->numberOfTeeth : MX3DTeeth::kDefaultNumberOfTeeth));
        if (index >= 0) count->setCurrentIndex(index);
    }
    setEnabled(window_.control<QWidget>("archAddStopButton"), SRViewMXToothPath(window_.view()).allowAddTeethPathPoints());
    setEnabled(window_.control<QWidget>("archDeleteButton"), hasCurve);
    setEnabled(window_.control<QWidget>("exportButton2"), hasCurve);
}

void ArchPanel::configureFields() {
    // The arch-point entry's display.
    if (auto* add = window_.control<QPushButton>("archAddStopButton")) add->setText(addingArchPoints_ ? QStringLiteral("Stop") : L("Add arch points"));
    setAnimated(window_.control<QProgressBar>("archProgressIndicator"), addingArchPoints_);

    const std::shared_ptr<MX3DTeeth>& shown = window_.shownArch();
    // Without an arch the controls below keep their last values and their enabled state.
    if (!shown) return;
    const MX3DTeeth& t = *shown;
    setChecked(window_.control<QCheckBox>("archAutoScaleCheckBox"), t.isScaleAuto);
    for (const ShapeKindRow& row : kShapeKinds) {
        if (!row.archRadio) continue;
        // A kind without a digit becomes an empty string and so matches an arch whose shape number
        // is empty.
        const QString digit = row.digit ? QString(QLatin1Char(row.digit)) : QString();
        setChecked(window_.control<QRadioButton>(row.archRadio), t.toothShapeNumber == digit);
    }
    const std::array<double, 3> viewScale = SRViewMXTooth(window_.view()).getToothScale();
    // The size comes from the view, not from the arch's record: ten times the mean of the three
    // axis scales, so 1.0, 1.1 and 1.2 give 11.
    setSliderValue(window_.control<QSlider>("archSize"), 10.0 * (viewScale[0] + viewScale[1] + viewScale[2]) / 3.0);
    for (const ValueSlider& s : kValueSliders) setSliderValue(window_.control<QSlider>(s.name), t.*(s.shown));
    // A key that the dictionary does not have reads as 0 and centres nothing else: its slider
    // simply goes to the value 0.
    for (auto it = offsetSliderDictionary_.cbegin(); it != offsetSliderDictionary_.cend(); ++it)
        setSliderValue(it.value(), t.xOffsetsDictionary.value(it.key()).toDouble());

    // X offsets of the positions the count of teeth reaches.
    const int n = t.numberOfTeeth;
    // Pairs of a position and the smallest count of teeth that reaches it. With 12 teeth the
    // positions 5 and 6 are switched on and 7 is off; positions 1 to 4 are not touched here.
    const std::pair<int, int> reach[] = {{7, 14}, {6, 12}, {5, 10}};
    for (const auto& [position, minimum] : reach) {
        const bool on = n >= minimum;
        setEnabled(offsetSliderDictionary_.value(QStringLiteral("1%1").arg(position)), on);
        setEnabled(offsetSliderDictionary_.value(QStringLiteral("2%1").arg(position)), on);
        if (position - 1 < offsetCheckBoxArray_.size()) setEnabled(offsetCheckBoxArray_[position - 1], on);
    }
}

// ---- Called through the window ---------------------------------------------------------------------

void ArchPanel::stopAddingArchPoints() {
    // Cleared before the refresh, which reads the flag for the button's text and the progress bar.
    addingArchPoints_ = false;
    window_.configure();
}

// Also leaves the picking mode, so that the button offers to add points again once the curve is
// deleted.
void ArchPanel::archDelete() {
    if (!window_.view()) return;
    Arch(window_.view()).deleteToothPath();
    stopAddingArchPoints();
}

// ---- Actions ---------------------------------------------------------------------------------------

void ArchPanel::archAddStopButtonAction() {
    SRView* view = window_.view();
    if (!view) return;
    // The flag is flipped first, so the branches below go by the new state: true means that
    // picking is to start.
    addingArchPoints_ = !addingArchPoints_;
    if (addingArchPoints_) {
        // The arch is laid out on the jaw the window shows.
        window_.singleTeeth().forwardJaw();
        // A refusal takes the flag back, so the window does not show a picking mode that has not
        // started.
        if (Placement(view).addTeethArchAllowed())
            SRViewMXToothPath(view).startMXTeethPointTool();
        else
            addingArchPoints_ = false;
    } else {
        // Stops the tool in the view; stopAddingArchPoints itself only clears the flag and
        // refreshes the window.
        ToolModes(view).stopAddingArchPoints();
        stopAddingArchPoints();
    }
    // Needed for a start, granted or refused; the stop has already refreshed the window.
    window_.configure();
}

void ArchPanel::archNumberOfTeethDidChange(QObject* sender) {
    const auto* popUp = qobject_cast<const QComboBox*>(sender);
    // The count is the entry's text, not its index: the entry "12" sets 12 teeth.
    if (popUp) window_.editArch([count = popUp->currentText().toInt()](RecordEditor& edit) { edit.setNumberOfTeeth(count); });
}

void ArchPanel::archToothShapeDidChange(QObject* sender) {
    // The kind of the sender's radio (the shell's for any other sender).
    QString shapeNumber;
    for (const ShapeKindRow& row : kShapeKinds)
        if (row.archRadio && row.digit && sender && sender->objectName() == QLatin1String(row.archRadio)) shapeNumber = QString(QLatin1Char(row.digit));
    // The lambda refers to the local string, which relies on editArch running the edit before it
    // returns.
    window_.editArch([&shapeNumber](RecordEditor& edit) { edit.setToothShapeNumber(shapeNumber); });
}

// The arch's size has no edit of its own: the single-teeth side's scale does the work, with the
// global box ticked beforehand. The value is copied in slider units, not positions, so the two
// sliders may have different steps: position 110 at a step of 0.1 is 11, which is position 22 at a
// step of 0.5. Since the copy sends no action, setScale is called directly.
void ArchPanel::archSizeDidChange() {
    setChecked(window_.control<QCheckBox>("globalCheckBox"), true);
    setSliderValue(window_.control<QSlider>("scaleSlider"), sliderValue(window_.control<QSlider>("archSize")));
    window_.singleTeeth().setScale(window_.control<QSlider>("scaleSlider"));
}

void ArchPanel::archAutoScaleCheckBoxDidChange(QObject* sender) {
    const bool automatic = isChecked(qobject_cast<QAbstractButton*>(sender));
    window_.editArch([automatic](RecordEditor& edit) { edit.setScaleAuto(automatic); });
}

void ArchPanel::archPointOffsetSliderDidChange(QObject* sender) {
    auto* slider = qobject_cast<QSlider*>(sender);
    if (!slider) return;
    // Node 0 has no partner on the other side, so it is edited alone and its symmetry is not
    // looked at.
    if (slider == offsetSliderDictionary_.value(QStringLiteral("0"))) {
        window_.editArch([value = sliderValue(slider)](RecordEditor& edit) { edit.setXOffset(QStringLiteral("0"), value); });
        return;
    }
    // The last digit of the tag is the position: the tags 13 and 23 both give 3.
    const int n = tagOf(slider) % 10;
    QSlider* right = offsetSliderDictionary_.value(QStringLiteral("1%1").arg(n));
    QSlider* left = offsetSliderDictionary_.value(QStringLiteral("2%1").arg(n));
    QCheckBox* box = n >= 1 && n <= offsetCheckBoxArray_.size() ? offsetCheckBoxArray_[n - 1] : nullptr;
    if (isChecked(box)) {
        // The slider that was moved leads and its partner takes the opposite sign: left at 2 puts
        // right at -2. The partner is set without its action, so this handler is not entered a
        // second time.
        if (slider == left)
            setSliderValue(right, -sliderValue(left));
        else if (slider == right)
            setSliderValue(left, -sliderValue(right));
    }
    // Both values are read back from the sliders, so a mirrored partner enters the arch as its
    // slider shows it, rounded to its step and kept within its range.
    window_.editArch([n, r = sliderValue(right), l = sliderValue(left)](RecordEditor& edit) { edit.setXOffsetPair(n, r, l); });
}

void ArchPanel::archPointOffsetCheckBoxDidChange(QObject* sender) {
    auto* box = qobject_cast<QCheckBox*>(sender);
    // Only ticking the box changes the offsets; clearing it leaves both as they are and merely
    // unties the pair.
    if (!box || !box->isChecked()) return;
    const int n = tagOf(box);
    QSlider* right = offsetSliderDictionary_.value(QStringLiteral("1%1").arg(n));
    QSlider* left = offsetSliderDictionary_.value(QStringLiteral("2%1").arg(n));
    if (!right || !left) return;
    // The pair keeps its mirrored part: a shift of both nodes across the midline is dropped.
    const auto [r, l] = ArchCurve::symmetricPair(sliderValue(right), sliderValue(left));
    setSliderValue(right, r);
    setSliderValue(left, l);
    // The sliders were set without their actions, so the edit is started by hand. As the box is
    // ticked, the handler sets left to the negative of right again and then passes both in one
    // edit.
    archPointOffsetSliderDidChange(right);
}

void ArchPanel::archMakeXOffsetsSymmetrical() {
    // Clearing the boxes sends no action and unties the pairs; the offsets themselves change in
    // the single edit below.
    for (QCheckBox* box : offsetCheckBoxArray_) setChecked(box, false);
    window_.editArch([](RecordEditor& edit) { edit.makeXOffsetsSymmetrical(); });
}

void ArchPanel::archResetAllXOffsetSlider() {
    // Ticking the boxes this way does not run their handler, so there is no edit per pair. It
    // leaves the pairs tied: the next move of one slider is mirrored to its partner.
    for (QCheckBox* box : offsetCheckBoxArray_) setChecked(box, true);
    window_.editArch([](RecordEditor& edit) { edit.resetXOffsets(); });
}

void ArchPanel::resetAllPositionSliders() {
    // At a mouse-down the arch's new layout takes the snapshot; at any other event the reset does.
    window_.editArch([](RecordEditor& edit) { edit.resetPosition(!isLeftMouseDown()); });
}

void ArchPanel::resetAllShape2Sliders() {
    // Passes true at any event but a left mouse-down, by the same snapshot rule as
    // resetAllPositionSliders.
    window_.editArch([](RecordEditor& edit) { edit.resetShape(!isLeftMouseDown()); });
}

void ArchPanel::archHelpButtonAction(QObject* sender) {
    auto* anchor = qobject_cast<QWidget*>(sender);
    if (!helpPopover_) {
        // A transient pop-up: it closes when the user clicks elsewhere, and is made anew next time.
        auto* popover = new QFrame(window_.window(), Qt::Popup);
        popover->setObjectName(QStringLiteral("MXTeethArchHelpPopoverViewController"));
        // Closing deletes the frame, which sets helpPopover_ to null; that is how the next request
        // knows to build a new one.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popover);
        auto* text = new QLabel(L("Add arch points: pick three to seven points along the crests of the arch, from one side to the "
                                  "other. The arch of teeth is laid out along the curve through them.\n"
                                  "The sliders move, tilt and shape the arch; each X offset moves one contact point along the arch, "
                                  "and a symmetry box keeps the two sides mirrored."),
                                popover);
        text->setWordWrap(true);
        text->setMaximumWidth(320);
        layout->addWidget(text);
        helpPopover_ = popover;
    }
    // Puts the pop-up's top left corner at the button's top right corner, in screen coordinates. A
    // sender that is no widget leaves the position alone.
    if (anchor) helpPopover_->move(anchor->mapToGlobal(QPoint(anchor->width(), 0)));
    helpPopover_->show();
}

}  // namespace mx::teeth
