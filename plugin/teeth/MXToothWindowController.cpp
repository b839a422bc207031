#include "plugin/teeth/MXToothWindowController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/cpr/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethCustomPositions.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/ToothArchCurve.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethScale.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/TeethToothWindow.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/MXSROpacity.h"

namespace mx {

namespace {

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// The tooth pop-up's lists (16 items each).
const QStringList& toothList(bool maxillary) {
    static const QStringList upper = QStringLiteral("18 17 16 15 14 13 12 11 21 22 23 24 25 26 27 28").split(QLatin1Char(' '));
    static const QStringList lower = QStringLiteral("48 47 46 45 44 43 42 41 31 32 33 34 35 36 37 38").split(QLatin1Char(' '));
    return maxillary ? upper : lower;
}

// The axis sliders' limits under the master adjustment, and the reset value (factors x 10).
constexpr double kMinScaleSlider = 6.0;
constexpr double kMaxScaleSlider = 16.0;
constexpr double kDefaultScaleSlider = 11.0;
// The axis value that leaves each tooth's own factor on that axis.
constexpr double kKeepOwnScale = -999.0;

// The opacity presets of the extraction preview: the working model and wax-up hidden, the teeth
// to extract shown (on), and everything back (off).
constexpr int kExtractorModeOnPreset = 12;
constexpr int kExtractorModeOffPreset = 13;

// Modifier flags of the undo keys: Command (left key), and Shift with Command (left keys).

platform::EventType currentEventType() {
    const platform::Event* event = platform::Event::current();
    return event ? event->type() : platform::EventType::None;
}
bool isLeftMouseDown() { return currentEventType() == platform::EventType::LeftMouseDown; }
bool isLeftMouseUp() { return currentEventType() == platform::EventType::LeftMouseUp; }

using toothwindow::isChecked;
using toothwindow::setChecked;
using toothwindow::setEnabled;
void setShown(QWidget* widget, bool on) {
    if (widget) widget->setVisible(on);
}
// An indeterminate progress bar animates while it shows; hidden it is stopped.
void setAnimated(QProgressBar* bar, bool on) {
    if (!bar) return;
    bar->setRange(0, on ? 0 : 1);
    bar->setVisible(on);
}
int tagOf(const QObject* object) { return object ? object->property("tag").toInt() : 0; }

// The arch's undo snapshot, which the record edits take before they change the arch.
void snapshotArch() {
    MXPluginHub* hub = MXPluginHub::plugin();
    teeth::Undo::registerArchChange(hub ? hub->undoManager() : nullptr);
}

// The record edits of `arch`, with the arch's undo snapshot.
teeth::RecordEditor editorOf(std::shared_ptr<MX3DTeeth> arch) { return teeth::RecordEditor(std::move(arch), snapshotArch); }

// The view's tooth visibility: the teeth of both jaws at `opacity` (the jaws' opacity groups),
// then wedge-shaped teeth at 0.2 when `hideWedges` and extractor-shaped teeth at `extractorOpacity`.
void applyToothVisibility(SRView* view, double opacity, bool hideWedges, double extractorOpacity) {
    view3d::Opacity::set(view, QStringLiteral("teethMaxillary"), opacity);
    view3d::Opacity::set(view, QStringLiteral("teethMandibular"), opacity);
    const teeth::ActorSet* set = teeth::actorsOf(view);
    if (!set) return;
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i) {
        const QString& number = set->toothActorNumbers[i];
        vtkActor* actor = set->toothActors[i];
        if (!actor) continue;
        if (teeth::Placement::isExtractorShapeNumber(number))
            actor->GetProperty()->SetOpacity(extractorOpacity);
        else if (hideWedges && teeth::Placement::isWedgeShapeNumber(number))
            actor->GetProperty()->SetOpacity(std::min(opacity, 0.2));
    }
    view->setNeedsDisplay(true);
}

}  // namespace

// ---- Creation and window handling ------------------------------------------------------------------

MXToothWindowController::MXToothWindowController(SRView* view) : srView_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXToothWindowController"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Tool);
    window_->setWindowTitle(L("3D Teeth"));
    window_->installEventFilter(this);
    connectControls();
    awakeFromNib();
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
}

MXToothWindowController::~MXToothWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (window_) window_->removeEventFilter(this);
    if (helpPopover_) delete helpPopover_.data();
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

void MXToothWindowController::awakeFromNib() {
    MXModelServices* models = MXModelServices::shared();
    isMaxillary_ = models && srView_ ? models->getIsMaxillary(srView_) : true;
    for (const char* name : {"globalCheckBox", "globalXCheckBox", "globalYCheckBox", "globalZCheckBox"}) setChecked(control<QCheckBox>(name), false);
    for (const char* name : {"showWedgesCheckBox", "showTeethCheckBox", "showExtractorsCheckBox"}) setChecked(control<QCheckBox>(name), true);
    addingToothPoint_ = false;
    addingArchPoints_ = false;
    setChecked(control<QRadioButton>("crownRadioButton"), true);
    configure();
    if (auto* popUp = control<QComboBox>("toothPopUp")) {
        const QSignalBlocker block(popUp);
        popUp->setCurrentIndex(2);
    }
    offsetCheckBoxArray_.clear();
    for (int p = 1; p <= 7; ++p) offsetCheckBoxArray_.append(control<QCheckBox>(QStringLiteral("arch%1OffsetCheckBox").arg(p).toLatin1().constData()));
    offsetSliderDictionary_.clear();
    offsetSliderDictionary_.insert(QStringLiteral("0"), control<QSlider>("arch0OffsetSlider"));
    for (int p = 1; p <= 7; ++p) {
        offsetSliderDictionary_.insert(QStringLiteral("1%1").arg(p), control<QSlider>(QStringLiteral("arch%1ROffsetSlider").arg(p).toLatin1().constData()));
        offsetSliderDictionary_.insert(QStringLiteral("2%1").arg(p), control<QSlider>(QStringLiteral("arch%1LOffsetSlider").arg(p).toLatin1().constData()));
    }
    // The X-offset sliders take their values now that they are listed.
    configure();
}

void MXToothWindowController::connectControls() {
    using Action = void (MXToothWindowController::*)(QObject*);
    using Plain = void (MXToothWindowController::*)();
    const auto slider = [this](const char* name, Action action) { connectSlider(name, action); };
    const auto button = [this](const char* name, Action action) { connectButton(name, action); };
    const auto plain = [this](const char* name, Plain action) {
        if (QAbstractButton* b = control<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    };

    if (auto* popUp = control<QComboBox>("toothPopUp")) connect(popUp, QOverload<int>::of(&QComboBox::activated), this, [this](int) { setToothNumber(); });
    if (auto* popUp = control<QComboBox>("archNumberOfTeethPopUpButton"))
        connect(popUp, QOverload<int>::of(&QComboBox::activated), this, [this, popUp](int) { archNumberOfTeethDidChange(popUp); });
    for (const char* name : {"maxillaryRadioButton", "mandibularRadioButton"}) plain(name, &MXToothWindowController::locationRadioDidChange);
    for (const char* name : {"waxUpShellRadioButton", "crownRadioButton", "ponticRadioButton", "dentureRadioButton", "wedgeRadioButton", "extractorRadioButton"})
        plain(name, &MXToothWindowController::shapeRadioDidChange);
    slider("scaleSlider", &MXToothWindowController::setScale);
    slider("scaleXSlider", &MXToothWindowController::setScaleX);
    slider("scaleYSlider", &MXToothWindowController::setScaleY);
    slider("scaleZSlider", &MXToothWindowController::setScaleZ);
    button("resetScaleSLiderButton", &MXToothWindowController::resetSliderScale);
    button("resetScaleXSliderButton", &MXToothWindowController::resetSliderScaleX);
    button("resetScaleYSliderButton", &MXToothWindowController::resetSliderScaleY);
    button("resetScaleZSliderButton", &MXToothWindowController::resetSliderScaleZ);
    for (const char* name : {"globalCheckBox", "globalXCheckBox", "globalYCheckBox", "globalZCheckBox"}) button(name, &MXToothWindowController::globalCheckBoxDidChange);
    plain("addToothButton", &MXToothWindowController::addTooth);
    plain("deleteButton", &MXToothWindowController::deleteTooth);
    plain("deleteAllButton", &MXToothWindowController::deleteAllTeeth);
    plain("customPositionButton", &MXToothWindowController::removeCustomPosition);
    plain("exportButton1", &MXToothWindowController::exportTooth);
    plain("exportButton2", &MXToothWindowController::exportTooth);
    for (const char* name : {"showTeethCheckBox", "showWedgesCheckBox", "showExtractorsCheckBox", "extractPreviewSwitch"})
        button(name, &MXToothWindowController::showTeethCheckBoxesDidChange);
    plain("extractCheckBox", &MXToothWindowController::extractCheckBoxDidChange);
    plain("extractButton", &MXToothWindowController::extractButtonAction);

    plain("archAddStopButton", &MXToothWindowController::archAddStopButtonAction);
    plain("archDeleteButton", &MXToothWindowController::archDelete);
    for (const char* name : {"archWaxUpShellRadioButton", "archCrownRadioButton", "archDentureRadioButton"}) button(name, &MXToothWindowController::archToothShapeDidChange);
    slider("archSize", &MXToothWindowController::archSizeDidChange);
    button("archAutoScaleCheckBox", &MXToothWindowController::archAutoScaleCheckBoxDidChange);
    slider("archX", &MXToothWindowController::translateX);
    slider("archY", &MXToothWindowController::translateY);
    slider("archZ", &MXToothWindowController::translateZ);
    slider("midPosition", &MXToothWindowController::changeMidPosition);
    slider("archXTiltSlider", &MXToothWindowController::changeXTilt);
    slider("archYTiltSlider", &MXToothWindowController::changeYTilt);
    slider("archInterProximalOffsetSlider", &MXToothWindowController::changeInterProximalOffset);
    slider("arch0OffsetSlider", &MXToothWindowController::archPointOffsetSliderDidChange);
    for (int p = 1; p <= 7; ++p) {
        for (const char side : {'R', 'L'})
            slider(QStringLiteral("arch%1%2OffsetSlider").arg(p).arg(QLatin1Char(side)).toLatin1().constData(),
                   &MXToothWindowController::archPointOffsetSliderDidChange);
        button(QStringLiteral("arch%1OffsetCheckBox").arg(p).toLatin1().constData(), &MXToothWindowController::archPointOffsetCheckBoxDidChange);
    }
    button("archMakeXOffsetsSymmetricalButton", &MXToothWindowController::archMakeXOffsetsSymmetrical);
    button("archResetAllXOffsetButton", &MXToothWindowController::archResetAllXOffsetSlider);
    slider("archIncisorsVersionAngleSlider", &MXToothWindowController::archIncisorsVersionAngleSliderDidChange);
    slider("archIncisorsLevelSlider", &MXToothWindowController::archIncisorsLevelSlider);
    slider("archPostTeethVersionAngleSlider", &MXToothWindowController::archPostTeethVersionAngleSliderDidChange);
    slider("archSpeeOffsetSlider", &MXToothWindowController::archSpeeOfssetSliderDidChange);
    slider("archInterIncisalZLevelOffsetSlider", &MXToothWindowController::archInterIncisalZLevelOffsetSliderDidChange);
    slider("archZSmoothSlider", &MXToothWindowController::archZSmoothSliderDidChange);
    button("resetAllPositionSlidersButton", &MXToothWindowController::resetAllPositionSliders);
    button("resetAllShape2SlidersButton", &MXToothWindowController::resetAllShape2Sliders);
    button("archHelpButton", &MXToothWindowController::archHelpButtonAction);
    connectGumBarControls();
}

void MXToothWindowController::connectSlider(const char* name, SenderAction action) {
    QSlider* s = control<QSlider>(name);
    if (!s) return;
    // Continuous: the action with the left-mouse-down, each drag step and the left-mouse-up.
    const auto send = [this, s, action](platform::EventType type) {
        const platform::CurrentEventScope scope(platform::Event::mouseEvent(type, {}, platform::ModifierFlag::DeviceBase, 1, 0, window_.get()));
        (this->*action)(s);
    };
    connect(s, &QSlider::sliderPressed, this, [send] { send(platform::EventType::LeftMouseDown); });
    connect(s, &QSlider::sliderReleased, this, [send] { send(platform::EventType::LeftMouseUp); });
    connect(s, &QSlider::valueChanged, this, [this, s, send, action](int) {
        if (s->isSliderDown())
            send(platform::EventType::LeftMouseDragged);
        else
            (this->*action)(s);
    });
}

void MXToothWindowController::connectButton(const char* name, SenderAction action) {
    if (QAbstractButton* b = control<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, [this, b, action] { (this->*action)(b); });
}

void MXToothWindowController::connectPopUp(const char* name, SenderAction action) {
    if (auto* popUp = control<QComboBox>(name)) connect(popUp, QOverload<int>::of(&QComboBox::activated), this, [this, popUp, action](int) { (this->*action)(popUp); });
}

bool MXToothWindowController::windowShouldClose() {
    // Leaving the window leaves the extraction preview: the models get their opacities back.
    if (isChecked(control<QCheckBox>("extractPreviewSwitch")) && srView_) view3d::Opacity::applyPreset(srView_, kExtractorModeOffPreset);
    setChecked(control<QCheckBox>("extractPreviewSwitch"), false);
    if (srView_) teeth::ToothWindow(srView_).toothWindowDidClose();
    configure();
    if (srView_) applyToothVisibility(srView_, isChecked(control<QCheckBox>("showTeethCheckBox")) ? 1.0 : 0.0,
                                      !isChecked(control<QCheckBox>("showWedgesCheckBox")), 0.0);
    return true;
}

bool MXToothWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        if (event->type() == QEvent::Close && window_->isVisible() && !closing_) {
            closing_ = true;
            windowShouldClose();
            closing_ = false;
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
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
    if (c == QLatin1String("a") || c == QLatin1String("A")) {
        if (srView_) view3d::Input(srView_).keyAKeyDown();
        return;
    }
    const int shortcut = panelUndoShortcutForEvent(event);
    MXRunServices* run = MXRunServices::shared();
    if (shortcut == 0 || !run) return;
    shortcut == 1 ? run->undo() : run->redo();
}

void MXToothWindowController::keyUp(const platform::Event& event) {
    const QString c = event.characters();
    if ((c == QLatin1String("a") || c == QLatin1String("A")) && srView_) view3d::Input(srView_).keyAKeyUp();
}

// ---- Helpers --------------------------------------------------------------------------------------

double MXToothWindowController::sliderValue(const QSlider* slider) {
    if (!slider) return 0.0;
    const QVariant step = slider->property("mxStep");
    return slider->value() * (step.isValid() ? step.toDouble() : 1.0);
}

void MXToothWindowController::setSliderValue(QSlider* slider, double value) {
    if (!slider) return;
    const QVariant step = slider->property("mxStep");
    const double s = step.isValid() && step.toDouble() > 0 ? step.toDouble() : 1.0;
    const QSignalBlocker block(slider);
    slider->setValue(int(std::lround(value / s)));
}

double MXToothWindowController::value(const char* slider) const { return sliderValue(control<QSlider>(slider)); }

std::shared_ptr<MX3DTeeth> MXToothWindowController::arch() const {
    // The view may have replaced the arch since the last configure (undo, a restored plan).
    if (srView_) return SRViewMXTooth(srView_).get3DTeeth();
    return mxTeeth_;
}

teeth::RecordEditor MXToothWindowController::editor() const { return editorOf(arch()); }

bool MXToothWindowController::archHasCurve() const {
    const std::shared_ptr<MX3DTeeth> teeth = arch();
    return teeth && teeth->curvedPath;
}

QString MXToothWindowController::shapeSuffix() const {
    if (isChecked(control<QRadioButton>("crownRadioButton"))) return QStringLiteral("1");
    if (isChecked(control<QRadioButton>("ponticRadioButton"))) return QStringLiteral("2");
    if (isChecked(control<QRadioButton>("dentureRadioButton"))) return QStringLiteral("3");
    if (isChecked(control<QRadioButton>("extractorRadioButton"))) return QStringLiteral("8");
    if (isChecked(control<QRadioButton>("wedgeRadioButton"))) return QStringLiteral("9");
    return QString();
}

QString MXToothWindowController::toothShapeNumber() const {
    const QComboBox* popUp = control<QComboBox>("toothPopUp");
    return (popUp ? popUp->currentText() : QString()) + shapeSuffix();
}

void MXToothWindowController::setSelectedToothShapeNumber() {
    if (srView_) teeth::Placement(srView_).setCurrentToothActorShapeNumber(toothShapeNumber());
}

// ---- configure ------------------------------------------------------------------------------------

void MXToothWindowController::configure() {
    if (!srView_ || !window_) return;
    SRViewMXTooth tooth(srView_);
    mxTeeth_ = tooth.get3DTeeth();
    vtkActor* selected = teeth::Selection(srView_).getSelectedToothActor();
    const bool hasCurve = mxTeeth_ && mxTeeth_->curvedPath;
    const teeth::ActorSet* set = teeth::actorsOf(srView_);
    const bool extractorOn = isChecked(control<QRadioButton>("extractorRadioButton"));

    // 2-3. The tooth list of the jaw and the jaw radios.
    if (auto* popUp = control<QComboBox>("toothPopUp")) {
        const QSignalBlocker block(popUp);
        const int index = popUp->currentIndex();
        popUp->setEnabled(true);
        popUp->clear();
        popUp->addItems(toothList(isMaxillary_));
        popUp->setCurrentIndex(index < 0 ? 0 : index);
    }
    setChecked(control<QRadioButton>("maxillaryRadioButton"), isMaxillary_);
    setChecked(control<QRadioButton>("mandibularRadioButton"), !isMaxillary_);

    // 4. Scale availability: a selected tooth, or the arch's teeth all together.
    bool scaleAvailable = selected != nullptr;
    const char* const globals[] = {"globalCheckBox", "globalXCheckBox", "globalYCheckBox", "globalZCheckBox"};
    if (hasCurve && !selected) {
        scaleAvailable = true;
        for (const char* name : globals) setChecked(control<QCheckBox>(name), true);
    }
    for (const char* name : globals) setEnabled(control<QCheckBox>(name), scaleAvailable && !extractorOn);
    for (const char* name : {"scaleSlider", "scaleXSlider", "scaleYSlider", "scaleZSlider", "resetScaleSLiderButton", "resetScaleXSliderButton",
                             "resetScaleYSliderButton", "resetScaleZSliderButton"})
        setEnabled(control<QWidget>(name), scaleAvailable);

    // 5. A dragged arch tooth's custom position can be removed.
    setEnabled(control<QWidget>("customPositionButton"), selected && teeth::CustomPositions(srView_).isExtraPropsForToothActor(selected));

    // 6.
    const bool hasTeeth = set && !set->toothActors.isEmpty();
    setEnabled(control<QWidget>("addToothButton"), true);
    setEnabled(control<QWidget>("deleteAllButton"), hasTeeth);
    setEnabled(control<QWidget>("exportButton1"), hasTeeth);

    // 7. The add mode's display.
    if (auto* add = control<QPushButton>("addToothButton")) add->setText(addingToothPoint_ ? QStringLiteral("Stop") : L("Add a Tooth"));
    setAnimated(control<QProgressBar>("progressIndicator"), addingToothPoint_);
    setShown(control<QWidget>("waitingLabel"), addingToothPoint_);
    setShown(control<QWidget>("infoLabel"), selected != nullptr);

    // 8. Extraction: marking is for single teeth; the extraction needs the selected tooth's preview.
    const bool marked = selected && teeth::Placement(srView_).isToothActorToExtract(selected);
    if (auto* box = control<QCheckBox>("extractCheckBox")) {
        box->setEnabled(selected && !hasCurve && !extractorOn);
        setChecked(box, marked);
    }
    if (auto* preview = control<QCheckBox>("extractPreviewSwitch")) {
        preview->setEnabled(marked);
        // A switch turned off here also leaves the preview: the models would stay hidden otherwise.
        if (!marked && preview->isChecked()) view3d::Opacity::applyPreset(srView_, kExtractorModeOffPreset);
        if (!marked) setChecked(preview, false);
    }
    setEnabled(control<QWidget>("extractButton"), teeth::Extraction(srView_).allowedExtractForCurrentTooth());

    // 9. Scale values: the selected tooth's own, else the scale of new teeth.
    std::array<double, 3> s = tooth.getToothScale();
    if (selected) {
        double own[3];
        selected->GetScale(own);
        s = {own[0], own[1], own[2]};
    }
    setSliderValue(control<QSlider>("scaleXSlider"), 10.0 * s[0]);
    setSliderValue(control<QSlider>("scaleYSlider"), 10.0 * s[1]);
    setSliderValue(control<QSlider>("scaleZSlider"), 10.0 * s[2]);
    setSliderValue(control<QSlider>("scaleSlider"), 10.0 * (s[0] + s[1] + s[2]) / 3.0);
    previousScale_ = value("scaleSlider");

    // 10-11. The arch's jaw and count; the arch buttons.
    editorOf(mxTeeth_).setMaxillary(isMaxillary_);
    if (auto* count = control<QComboBox>("archNumberOfTeethPopUpButton")) {
        const QSignalBlocker block(count);
        const int index = count->findText(QString::asprintf("%i", mxTeeth_ ? mxTeeth_->numberOfTeeth : MX3DTeeth::kDefaultNumberOfTeeth));
        if (index >= 0) count->setCurrentIndex(index);
    }
    setEnabled(control<QWidget>("archAddStopButton"), SRViewMXToothPath(srView_).allowAddTeethPathPoints());
    setEnabled(control<QWidget>("archDeleteButton"), hasCurve);
    setEnabled(control<QWidget>("exportButton2"), hasCurve);

    // 12. An arch tooth keeps its number and shape; without a selection the arch has no single number.
    for (const char* name : {"showWedgesCheckBox", "showExtractorsCheckBox", "deleteButton"}) setEnabled(control<QWidget>(name), selected != nullptr);
    const char* const shapeRadios[] = {"waxUpShellRadioButton", "crownRadioButton", "ponticRadioButton", "dentureRadioButton", "wedgeRadioButton", "extractorRadioButton"};
    setEnabled(control<QWidget>("toothPopUp"), true);
    for (const char* name : shapeRadios) setEnabled(control<QWidget>(name), true);
    if (selected && hasCurve) {
        setEnabled(control<QWidget>("deleteButton"), false);
        setEnabled(control<QWidget>("toothPopUp"), false);
        for (const char* name : shapeRadios) setEnabled(control<QWidget>(name), false);
    } else if (!selected && hasCurve) {
        setEnabled(control<QWidget>("toothPopUp"), false);
    }

    // 13. Visibility.
    applyVisibility();

    // 14. While the extraction preview of an extractor is computed its scale and shape stay as
    // they are: the preview is cut for the tooth as it stands.
    const bool previewComputing = extractorOn && !teeth::Extraction(srView_).isExtractBufferReady();
    setAnimated(control<QProgressBar>("extractPreviewIndicator"), previewComputing);
    if (previewComputing) {
        for (const char* name : {"scaleSlider", "scaleXSlider", "scaleYSlider", "scaleZSlider", "resetScaleSLiderButton", "resetScaleXSliderButton",
                                 "resetScaleYSliderButton", "resetScaleZSliderButton"})
            setEnabled(control<QWidget>(name), false);
        for (const char* name : shapeRadios) setEnabled(control<QWidget>(name), false);
    }

    // 15. The arch-point entry's display.
    if (auto* add = control<QPushButton>("archAddStopButton")) add->setText(addingArchPoints_ ? QStringLiteral("Stop") : L("Add arch points"));
    setAnimated(control<QProgressBar>("archProgressIndicator"), addingArchPoints_);

    // 16. The arch's fields.
    if (mxTeeth_) {
        const MX3DTeeth& t = *mxTeeth_;
        setChecked(control<QCheckBox>("archAutoScaleCheckBox"), t.isScaleAuto);
        setChecked(control<QRadioButton>("archWaxUpShellRadioButton"), t.toothShapeNumber.isEmpty());
        setChecked(control<QRadioButton>("archCrownRadioButton"), t.toothShapeNumber == QLatin1String("1"));
        setChecked(control<QRadioButton>("archDentureRadioButton"), t.toothShapeNumber == QLatin1String("3"));
        const std::array<double, 3> viewScale = tooth.getToothScale();
        setSliderValue(control<QSlider>("archSize"), 10.0 * (viewScale[0] + viewScale[1] + viewScale[2]) / 3.0);
        const struct {
            const char* slider;
            double value;
        } fields[] = {{"archX", t.xOffset},
                      {"archY", t.yOffset},
                      {"archZ", t.zOffset},
                      {"archXTiltSlider", t.xTilt},
                      {"archYTiltSlider", t.yTilt},
                      {"midPosition", t.midOffset},
                      {"archInterProximalOffsetSlider", t.interProximalOffset},
                      {"archSpeeOffsetSlider", t.speeOffset},
                      {"archInterIncisalZLevelOffsetSlider", t.interIncisalZLevel},
                      {"archIncisorsLevelSlider", t.incisorsZLevel},
                      {"archIncisorsVersionAngleSlider", t.incisorsVersionAngleLevel},
                      {"archPostTeethVersionAngleSlider", t.postTeethVersionAngleLevel},
                      {"archZSmoothSlider", t.smoothZCoefficient}};
        for (const auto& f : fields) setSliderValue(control<QSlider>(f.slider), f.value);
        for (auto it = offsetSliderDictionary_.cbegin(); it != offsetSliderDictionary_.cend(); ++it)
            setSliderValue(it.value(), t.xOffsetsDictionary.value(it.key()).toDouble());

        // 17. X offsets of the positions the count of teeth reaches.
        const int n = t.numberOfTeeth;
        const std::pair<int, int> reach[] = {{7, 14}, {6, 12}, {5, 10}};
        for (const auto& [position, minimum] : reach) {
            const bool on = n >= minimum;
            setEnabled(offsetSliderDictionary_.value(QStringLiteral("1%1").arg(position)), on);
            setEnabled(offsetSliderDictionary_.value(QStringLiteral("2%1").arg(position)), on);
            if (position - 1 < offsetCheckBoxArray_.size()) setEnabled(offsetCheckBoxArray_[position - 1], on);
        }
    }

    // 18. The gum bar and the anchor-pin connectors.
    configureGumBar();
}

void MXToothWindowController::applyVisibility() {
    if (!srView_) return;
    applyToothVisibility(srView_, isChecked(control<QCheckBox>("showTeethCheckBox")) ? 1.0 : 0.0, !isChecked(control<QCheckBox>("showWedgesCheckBox")),
                         isChecked(control<QCheckBox>("showExtractorsCheckBox")) ? 0.5 : 0.0);
}

// ---- Called by the view ---------------------------------------------------------------------------

void MXToothWindowController::selectToothWithShapeNumber(const QString& shapeNumber) {
    for (const char* name : {"globalCheckBox", "globalXCheckBox", "globalYCheckBox", "globalZCheckBox"}) setChecked(control<QCheckBox>(name), false);
    const char* radio = "waxUpShellRadioButton";
    if (shapeNumber.size() != 2) {
        switch (shapeNumber.isEmpty() ? u'\0' : shapeNumber.back().unicode()) {
        case '1': radio = "crownRadioButton"; break;
        case '2': radio = "ponticRadioButton"; break;
        case '3': radio = "dentureRadioButton"; break;
        case '8': radio = "extractorRadioButton"; break;
        case '9': radio = "wedgeRadioButton"; break;
        default: break;
        }
    }
    setChecked(control<QRadioButton>(radio), true);
    const QString number = shapeNumber.left(2);
    auto* popUp = control<QComboBox>("toothPopUp");
    if (!popUp) return;
    if (popUp->findText(number) < 0) {
        isMaxillary_ = !isMaxillary_;
        configure();
    }
    const QSignalBlocker block(popUp);
    const int index = popUp->findText(number);
    if (index >= 0) popUp->setCurrentIndex(index);
}

void MXToothWindowController::stopAddingToothPoint() {
    addingToothPoint_ = false;
    configure();
}

void MXToothWindowController::stopAddingArchPoints() {
    addingArchPoints_ = false;
    configure();
}

// ---- The update path and the scale ----------------------------------------------------------------

void MXToothWindowController::hideGum() {
    teeth::RecordEditor edit = editor();
    if (!edit.hasArch()) return;
    if (isLeftMouseDown()) {
        currentShowGum_ = edit.hideGumForDrag();
    } else if (isLeftMouseUp() && currentShowGum_) {
        edit.setShowGum(true);
        currentShowGum_ = false;
    }
}

void MXToothWindowController::updateTeethPathFromSender(QObject* sender, bool undoTaken) {
    (void)sender;
    if (!srView_) return;
    hideGum();
    SRViewMXToothPath(srView_).updateTeethPathRegisterUndo(isLeftMouseDown() && !undoTaken);
}

void MXToothWindowController::updateScaleFromSender(QObject* sender) {
    if (!srView_) return;
    SRViewMXTooth tooth(srView_);
    vtkActor* selected = teeth::Selection(srView_).getSelectedToothActor();
    if (!selected) return;
    const std::array<double, 3> s{value("scaleXSlider") / 10.0, value("scaleYSlider") / 10.0, value("scaleZSlider") / 10.0};
    const bool down = isLeftMouseDown();
    const auto box = [this](const char* name) { return isChecked(control<QCheckBox>(name)); };
    const auto is = [this, sender](const char* name) { return sender && sender == control<QObject>(name); };
    const bool x = box("globalXCheckBox"), y = box("globalYCheckBox"), z = box("globalZCheckBox");
    // The scale of new teeth follows the sliders once the teeth have taken their scale: the undo
    // step of the teeth keeps the scale of new teeth as it was before.
    if (box("globalCheckBox")) {
        teeth::Scale(srView_).setScaleToAllTeeth(s);
        tooth.setToothScale(s);
    } else if (((is("globalXCheckBox") || is("scaleXSlider")) && x) || ((is("globalYCheckBox") || is("scaleYSlider")) && y) ||
               ((is("globalZCheckBox") || is("scaleZSlider")) && z)) {
        teeth::Scale(srView_).setScaleToAllTeeth({x ? s[0] : kKeepOwnScale, y ? s[1] : kKeepOwnScale, z ? s[2] : kKeepOwnScale});
        tooth.setToothScale(s);
        if (teeth::RecordEditor edit = editor(); edit.hasCurve()) {
            setChecked(control<QCheckBox>("archAutoScaleCheckBox"), false);
            edit.setScaleAuto(false);
        }
    } else {
        teeth::Scale(srView_).setScale(s, selected, down);
        tooth.setToothScale(s);
        teeth::CustomPositions(srView_).updateExtraPropsForToothActor(selected);
        if (is("scaleXSlider") && archHasCurve() && isLeftMouseUp()) updateTeethPathFromSender(sender);
        // The shown extraction preview is cut again for the tooth's new size once the drag ends;
        // meanwhile it shows as out of date.
        if (isChecked(control<QCheckBox>("extractPreviewSwitch"))) {
            if (isLeftMouseUp())
                teeth::Extraction(srView_).generateSelectedExtractToothActorRender(true);
            else if (down)
                teeth::Extraction(srView_).setExtractorPreviewDisableForSelectedTooth();
        }
    }
    srView_->setNeedsDisplay(true);
    if (!is("scaleSlider")) configure();
}

void MXToothWindowController::updateArchScaleFromSender(QObject* sender) {
    if (!srView_) return;
    teeth::RecordEditor edit = editor();
    const bool undoTaken = edit.registerUndoAtPress(isLeftMouseDown());
    setChecked(control<QCheckBox>("archAutoScaleCheckBox"), false);
    edit.setScaleAuto(false);
    SRViewMXTooth tooth(srView_);
    std::array<double, 3> s = tooth.getToothScale();
    const double v = sliderValue(qobject_cast<QSlider*>(sender)) / 10.0;
    if (sender && sender == control<QObject>("scaleXSlider"))
        s[0] = v;
    else if (sender && sender == control<QObject>("scaleYSlider"))
        s[1] = v;
    else
        s[2] = v;
    tooth.setToothScale(s);
    updateTeethPathFromSender(sender, undoTaken);
}

void MXToothWindowController::updateScaleCheckBox(QObject* sender) {
    QCheckBox* all = control<QCheckBox>("globalCheckBox");
    QCheckBox* axes[] = {control<QCheckBox>("globalXCheckBox"), control<QCheckBox>("globalYCheckBox"), control<QCheckBox>("globalZCheckBox")};
    if (sender && sender == all) {
        for (QCheckBox* box : axes) setChecked(box, isChecked(all));
    } else {
        setChecked(all, isChecked(axes[0]) && isChecked(axes[1]) && isChecked(axes[2]));
    }
}

// ---- Single-teeth actions -------------------------------------------------------------------------

void MXToothWindowController::setToothNumber() { setSelectedToothShapeNumber(); }

void MXToothWindowController::locationRadioDidChange() {
    isMaxillary_ = isChecked(control<QRadioButton>("maxillaryRadioButton"));
    configure();
    setSelectedToothShapeNumber();
    if (archHasCurve()) updateTeethPathFromSender(control<QObject>("maxillaryRadioButton"));
}

void MXToothWindowController::shapeRadioDidChange() {
    checkToothTypeRadioButton();
    setSelectedToothShapeNumber();
    configure();
}

void MXToothWindowController::setScale(QObject* sender) {
    QSlider* master = control<QSlider>("scaleSlider");
    const double d = sliderValue(master) - previousScale_;
    previousScale_ = sliderValue(master);
    for (const char* name : {"scaleXSlider", "scaleYSlider", "scaleZSlider"}) {
        QSlider* axis = control<QSlider>(name);
        const double v = sliderValue(axis) + d;
        setSliderValue(axis, v >= kMaxScaleSlider ? kMaxScaleSlider : (v <= kMinScaleSlider ? kMinScaleSlider : v));
    }
    teeth::RecordEditor edit = editor();
    if (edit.hasCurve() && isChecked(control<QCheckBox>("globalCheckBox"))) {
        const bool undoTaken = edit.registerUndoAtPress(isLeftMouseDown());
        setChecked(control<QCheckBox>("archAutoScaleCheckBox"), false);
        edit.setScaleAuto(false);
        if (srView_) SRViewMXTooth(srView_).setToothScale({value("scaleXSlider") / 10.0, value("scaleYSlider") / 10.0, value("scaleZSlider") / 10.0});
        updateTeethPathFromSender(sender, undoTaken);
    } else {
        updateScaleFromSender(master);
    }
}

void MXToothWindowController::setScaleX(QObject* sender) {
    if (archHasCurve() && isChecked(control<QCheckBox>("globalXCheckBox")))
        updateArchScaleFromSender(sender);
    else
        updateScaleFromSender(sender);
}

void MXToothWindowController::setScaleY(QObject* sender) {
    if (archHasCurve() && isChecked(control<QCheckBox>("globalYCheckBox")))
        updateArchScaleFromSender(sender);
    else
        updateScaleFromSender(sender);
}

void MXToothWindowController::setScaleZ(QObject* sender) {
    if (archHasCurve() && isChecked(control<QCheckBox>("globalZCheckBox")))
        updateArchScaleFromSender(sender);
    else
        updateScaleFromSender(sender);
}

void MXToothWindowController::resetSliderScale(QObject* sender) {
    for (const char* name : {"scaleXSlider", "scaleYSlider", "scaleZSlider", "scaleSlider"}) setSliderValue(control<QSlider>(name), kDefaultScaleSlider);
    updateScaleFromSender(sender);
}

void MXToothWindowController::resetSliderScaleX(QObject* sender) {
    setSliderValue(control<QSlider>("scaleXSlider"), kDefaultScaleSlider);
    updateScaleFromSender(sender);
}

void MXToothWindowController::resetSliderScaleY(QObject* sender) {
    setSliderValue(control<QSlider>("scaleYSlider"), kDefaultScaleSlider);
    updateScaleFromSender(sender);
}

void MXToothWindowController::resetSliderScaleZ(QObject* sender) {
    setSliderValue(control<QSlider>("scaleZSlider"), kDefaultScaleSlider);
    updateScaleFromSender(sender);
}

void MXToothWindowController::globalCheckBoxDidChange(QObject* sender) {
    updateScaleCheckBox(sender);
    updateScaleFromSender(sender);
}

void MXToothWindowController::addTooth() {
    if (!srView_) return;
    addingToothPoint_ = !addingToothPoint_;
    if (addingToothPoint_) {
        if (teeth::Placement(srView_).addToothAllowed()) {
            checkToothTypeRadioButton();
            teeth::ToolModes(srView_).setShouldAddTooth(true);
        } else {
            addingToothPoint_ = false;
            configure();
        }
    } else {
        teeth::ToolModes(srView_).setShouldAddTooth(false);
        teeth::ToolModes(srView_).stopAddingToothPoint();
        teeth::Selection(srView_).selectLastToothActor();
    }
}

void MXToothWindowController::checkToothTypeRadioButton() {
    if (!addingToothPoint_) return;
    const auto on = [this](const char* name) { return isChecked(control<QRadioButton>(name)); };
    if (on("crownRadioButton") || on("ponticRadioButton") || on("dentureRadioButton") || on("waxUpShellRadioButton"))
        setChecked(control<QCheckBox>("showTeethCheckBox"), true);
    if (on("wedgeRadioButton")) setChecked(control<QCheckBox>("showWedgesCheckBox"), true);
    if (on("extractorRadioButton")) setChecked(control<QCheckBox>("showExtractorsCheckBox"), true);
    configure();
}

void MXToothWindowController::deleteTooth() {
    if (srView_) teeth::Deletion(srView_).deleteCurrentToothActor();
    configure();
}

void MXToothWindowController::deleteAllTeeth() {
    if (!srView_) return;
    teeth::Deletion(srView_).deleteAllToothActorsAndRegisterUndo(true);
    teeth::ToolModes(srView_).setShouldAddTooth(false);
    archDelete();
    configure();
}

void MXToothWindowController::removeCustomPosition() {
    if (!srView_) return;
    vtkActor* selected = teeth::Selection(srView_).getSelectedToothActor();
    if (!selected) return;
    // The tooth goes back to its place in the arch; the position the user dragged it to can be
    // brought back with undo (a mouse-down has the update path take the snapshot).
    teeth::CustomPositions positions(srView_);
    if (positions.isExtraPropsForToothActor(selected) && !isLeftMouseDown()) editor().registerUndo();
    positions.removeCustomPositionForToothActor(selected);
    updateTeethPathFromSender(control<QObject>("customPositionButton"));
}

void MXToothWindowController::exportTooth() {
    if (srView_) teeth::Crown(srView_).loadTemporaryCrownWC();
}

void MXToothWindowController::showTeethCheckBoxesDidChange(QObject* sender) {
    auto* preview = control<QCheckBox>("extractPreviewSwitch");
    if (sender && sender == preview && srView_) {
        view3d::Opacity::applyPreset(srView_, preview->isChecked() ? kExtractorModeOnPreset : kExtractorModeOffPreset);
        // The preview mode hides every preview: the selected tooth's shows.
        if (preview->isChecked()) teeth::Extraction(srView_).selectExtractActorForSelectedTooth();
    }
    configure();
}

void MXToothWindowController::extractCheckBoxDidChange() {
    if (!srView_) return;
    if (vtkActor* selected = teeth::Selection(srView_).getSelectedToothActor()) teeth::Placement(srView_).setToothActorToExtract(selected, isChecked(control<QCheckBox>("extractCheckBox")));
    configure();
}

void MXToothWindowController::extractButtonAction() {
    setEnabled(control<QWidget>("extractButton"), false);
    if (!srView_) return;
    teeth::Extraction(srView_).extractCurrentTooth();
    // A refused or failed extraction leaves the tooth: the button comes back.
    configure();
}

// ---- Arch actions ---------------------------------------------------------------------------------

void MXToothWindowController::archAddStopButtonAction() {
    if (!srView_) return;
    addingArchPoints_ = !addingArchPoints_;
    if (addingArchPoints_) {
        if (teeth::Placement(srView_).addTeethArchAllowed())
            SRViewMXToothPath(srView_).startMXTeethPointTool();
        else
            addingArchPoints_ = false;
    } else {
        teeth::ToolModes(srView_).stopAddingArchPoints();
        stopAddingArchPoints();
    }
    configure();
}

void MXToothWindowController::archDelete() {
    if (!srView_) return;
    teeth::Arch(srView_).deleteToothPath();
    stopAddingArchPoints();
}

void MXToothWindowController::archNumberOfTeethDidChange(QObject* sender) {
    const auto* popUp = qobject_cast<const QComboBox*>(sender);
    if (popUp) editor().setNumberOfTeeth(popUp->currentText().toInt());
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::archToothShapeDidChange(QObject* sender) {
    const int tag = tagOf(sender);
    editor().setToothShapeNumber(tag == 1 ? QStringLiteral("1") : (tag == 3 ? QStringLiteral("3") : QString()));
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::archSizeDidChange(QObject* sender) {
    (void)sender;
    setChecked(control<QCheckBox>("globalCheckBox"), true);
    setSliderValue(control<QSlider>("scaleSlider"), value("archSize"));
    setScale(control<QSlider>("scaleSlider"));
}

void MXToothWindowController::archAutoScaleCheckBoxDidChange(QObject* sender) {
    editor().setScaleAuto(isChecked(qobject_cast<QAbstractButton*>(sender)));
    updateTeethPathFromSender(sender);
}

void MXToothWindowController::setArchValue(double MX3DTeeth::*field, QObject* sender) {
    editor().setValue(field, sliderValue(qobject_cast<QSlider*>(sender)));
}

void MXToothWindowController::translateX(QObject* sender) {
    setArchValue(&MX3DTeeth::xOffset, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::translateY(QObject* sender) {
    setArchValue(&MX3DTeeth::yOffset, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::translateZ(QObject* sender) {
    setArchValue(&MX3DTeeth::zOffset, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::changeMidPosition(QObject* sender) {
    setArchValue(&MX3DTeeth::midOffset, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::changeXTilt(QObject* sender) {
    setArchValue(&MX3DTeeth::xTilt, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::changeYTilt(QObject* sender) {
    setArchValue(&MX3DTeeth::yTilt, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::changeInterProximalOffset(QObject* sender) {
    setArchValue(&MX3DTeeth::interProximalOffset, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::archIncisorsVersionAngleSliderDidChange(QObject* sender) {
    setArchValue(&MX3DTeeth::incisorsVersionAngleLevel, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::archIncisorsLevelSlider(QObject* sender) {
    setArchValue(&MX3DTeeth::incisorsZLevel, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::archPostTeethVersionAngleSliderDidChange(QObject* sender) {
    setArchValue(&MX3DTeeth::postTeethVersionAngleLevel, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::archSpeeOfssetSliderDidChange(QObject* sender) {
    setArchValue(&MX3DTeeth::speeOffset, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::archInterIncisalZLevelOffsetSliderDidChange(QObject* sender) {
    setArchValue(&MX3DTeeth::interIncisalZLevel, sender);
    updateTeethPathFromSender(sender);
}
void MXToothWindowController::archZSmoothSliderDidChange(QObject* sender) {
    setArchValue(&MX3DTeeth::smoothZCoefficient, sender);
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::archPointOffsetSliderDidChange(QObject* sender) {
    teeth::RecordEditor edit = editor();
    auto* slider = qobject_cast<QSlider*>(sender);
    if (!slider) return;
    if (slider == offsetSliderDictionary_.value(QStringLiteral("0"))) {
        edit.setXOffset(QStringLiteral("0"), sliderValue(slider));
        updateTeethPathFromSender(sender);
        return;
    }
    const int n = tagOf(slider) % 10;
    QSlider* right = offsetSliderDictionary_.value(QStringLiteral("1%1").arg(n));
    QSlider* left = offsetSliderDictionary_.value(QStringLiteral("2%1").arg(n));
    QCheckBox* box = n >= 1 && n <= offsetCheckBoxArray_.size() ? offsetCheckBoxArray_[n - 1] : nullptr;
    if (isChecked(box)) {
        if (slider == left)
            setSliderValue(right, -sliderValue(left));
        else if (slider == right)
            setSliderValue(left, -sliderValue(right));
    }
    edit.setXOffsetPair(n, sliderValue(right), sliderValue(left));
    updateTeethPathFromSender(sender);
}

void MXToothWindowController::archPointOffsetCheckBoxDidChange(QObject* sender) {
    auto* box = qobject_cast<QCheckBox*>(sender);
    if (!box || !box->isChecked()) return;
    const int n = tagOf(box);
    QSlider* right = offsetSliderDictionary_.value(QStringLiteral("1%1").arg(n));
    QSlider* left = offsetSliderDictionary_.value(QStringLiteral("2%1").arg(n));
    if (!right || !left) return;
    // The pair keeps its mirrored part: a shift of both nodes across the midline is dropped.
    const auto [r, l] = teeth::ArchCurve::symmetricPair(sliderValue(right), sliderValue(left));
    setSliderValue(right, r);
    setSliderValue(left, l);
    archPointOffsetSliderDidChange(right);
}

void MXToothWindowController::archMakeXOffsetsSymmetrical(QObject* sender) {
    for (QCheckBox* box : offsetCheckBoxArray_) setChecked(box, false);
    editor().makeXOffsetsSymmetrical();
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::archResetAllXOffsetSlider(QObject* sender) {
    for (QCheckBox* box : offsetCheckBoxArray_) setChecked(box, true);
    editor().resetXOffsets();
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::resetAllPositionSliders(QObject* sender) {
    // A mouse-down would have the update path take the snapshot; any other event takes it here.
    editor().resetPosition(!isLeftMouseDown());
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::resetAllShape2Sliders(QObject* sender) {
    editor().resetShape(!isLeftMouseDown());
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::archHelpButtonAction(QObject* sender) {
    auto* anchor = qobject_cast<QWidget*>(sender);
    if (!helpPopover_) {
        // A transient pop-up: it closes when the user clicks elsewhere, and is made anew next time.
        auto* popover = new QFrame(window_.get(), Qt::Popup);
        popover->setObjectName(QStringLiteral("MXTeethArchHelpPopoverViewController"));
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
    if (anchor) helpPopover_->move(anchor->mapToGlobal(QPoint(anchor->width(), 0)));
    helpPopover_->show();
}

}  // namespace mx
