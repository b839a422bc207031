/*
 * Drives the clipping plane of a 3D view from a small tool window with sliders, buttons, a pop-up
 * and a check box. A slider change goes through sliderAction to the translate or rotate method,
 * which sends the view the difference from the stored previous value and then asks for a preview.
 * Double-clicks and releases are caught in eventFilter, which publishes a platform event that
 * _doubleClickForEvent reads further down the same call. Those stored values and the slider
 * positions must be zeroed together, which _resetSliders does. Closing runs through eventFilter to
 * windowWillClose, where isClipping_ decides whether the plane is cancelled.
 */
#include "plugin/models/MXClipPlaneWindowController.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/ModelsAnnouncements.h"
#include "plugin/models/SRViewMXClipping.h"

namespace mx {

namespace {

// Slider ranges: +-50 mm along z, +-45 degrees of tilt.
constexpr int kTranslateRange = 500;
// Both ranges are in slider steps, not units: 450 / kSliderStepsPerUnit (10.0) is 45.0 degrees,
// and 500 is 50.0 mm.
constexpr int kRotateRange = 450;

QString localized(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// The range is symmetric, so 0 is the middle. Tracking makes valueChanged fire during a drag,
// which keeps the preview live; a single step is 0.1 unit and a page step 1.0.
QSlider* makeSlider(QWidget* parent, const char* name, int range) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(-range, range);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setValue(0);
    slider->setTracking(true);
    return slider;
}

// The object name is the only link between a button and its action: connectControls looks buttons
// up by it, and one whose name is not in its table stays unconnected.
QPushButton* makeButton(QWidget* parent, const char* name, const char* title) {
    auto* button = new QPushButton(localized(title), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// The text beside a slider that shows its value.
QLabel* makeValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for "-50.0 mm" and "-45.0°", so the sliders keep their length as the text changes.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-50.0 mm")) + 4);
    return label;
}

// With the signals blocked, sliderAction does not run, so the plane is not moved. The caller has
// to bring the stored previous value and the text into line itself.
void setSliderQuietly(QSlider* slider, int value) {
    if (!slider) return;
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

}  // namespace

MXClipPlaneWindowController::MXClipPlaneWindowController(SRView* view) : srView_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXClipPlaneWindowController"), MXLocalization::currentLanguage());
    // From here on window_ holds a widget whether or not a layout was loaded, which is why the
    // code below uses it unchecked.
    window_.reset(loaded ? loaded : new QWidget);
    // A tool window floating above the 3D window.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    window_->setWindowTitle(localized("Clipping Plane"));
    if (!loaded) buildControls();
    // The lookup serves a loaded layout and the built controls alike. A control that is not found
    // stays null, so later uses test for it.
    isoSurfacePopUp_ = window_->findChild<QComboBox*>(QStringLiteral("isoSurfacePopUp"));
    capCheckBox_ = window_->findChild<QCheckBox*>(QStringLiteral("capCheckBox"));
    translateZSlider_ = window_->findChild<QSlider*>(QStringLiteral("translateZSlider"));
    rotateXSlider_ = window_->findChild<QSlider*>(QStringLiteral("rotateXSlider"));
    rotateYSlider_ = window_->findChild<QSlider*>(QStringLiteral("rotateYSlider"));
    translateZValue_ = window_->findChild<QLabel*>(QStringLiteral("translateZValue"));
    rotateXValue_ = window_->findChild<QLabel*>(QStringLiteral("rotateXValue"));
    rotateYValue_ = window_->findChild<QLabel*>(QStringLiteral("rotateYValue"));
    // This needs the pointers found above; run earlier, it would skip the sliders, the pop-up and
    // the check box as absent.
    connectControls();
    // The value texts are still blank or as the layout left them, and no valueChanged comes before
    // the user moves something, so they are filled once here.
    _showSliderValues();
    window_->installEventFilter(this);
    isClipping_ = false;
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    // A preview started here may come back as an announcement. That cannot loop, because configure
    // only rewrites controls and does so with their signals blocked.
    models::Announcements::observe(view, models::ModelsChange::Clipping, this, [this] { configure(); });
}

MXClipPlaneWindowController::~MXClipPlaneWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // window_ is destroyed after this body, so the filter is taken off first; otherwise events of
    // the teardown could reach eventFilter on an object that is itself being destroyed.
    if (window_) window_->removeEventFilter(this);
    for (QSlider* slider : {translateZSlider_.data(), rotateXSlider_.data(), rotateYSlider_.data()})
        if (slider) slider->removeEventFilter(this);
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// Runs only when no layout was loaded. The object names given here must match the ones the
// constructor and connectControls search for.
void MXClipPlaneWindowController::buildControls() {
    QWidget* w = window_.get();
    auto* layout = new QVBoxLayout(w);
    auto* popUp = new QComboBox(w);
    popUp->setObjectName(QStringLiteral("isoSurfacePopUp"));
    popUp->addItem(localized("Surface #1 - Bone"));
    popUp->addItem(localized("Surface #2 - Tooth"));
    layout->addWidget(popUp);
    auto* grid = new QGridLayout;
    // One row per slider: caption, slider name, range in steps and the name of its value text.
    // Rotations share a range, translation has its own.
    const struct {
        const char* title;
        const char* name;
        int range;
        const char* valueName;
    } sliders[] = {{"Translate Z (mm)", "translateZSlider", kTranslateRange, "translateZValue"},
                   {"Rotate X (deg)", "rotateXSlider", kRotateRange, "rotateXValue"},
                   {"Rotate Y (deg)", "rotateYSlider", kRotateRange, "rotateYValue"}};
    int row = 0;
    for (const auto& s : sliders) {
        grid->addWidget(new QLabel(localized(s.title), w), row, 0);
        grid->addWidget(makeSlider(w, s.name, s.range), row, 1);
        grid->addWidget(makeValueLabel(w, s.valueName), row, 2);
        ++row;
    }
    layout->addLayout(grid);
    auto* options = new QHBoxLayout;
    options->addWidget(makeButton(w, "inverseButton", "Invert Clipping"));
    auto* capBox = new QCheckBox(localized("Cap"), w);
    capBox->setObjectName(QStringLiteral("capCheckBox"));
    options->addWidget(capBox);
    layout->addLayout(options);
    auto* resets = new QHBoxLayout;
    resets->addWidget(makeButton(w, "resetButton", "Reset"));
    resets->addWidget(makeButton(w, "resetSlidersButton", "Reset Sliders"));
    layout->addLayout(resets);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(makeButton(w, "cancelButton", "Cancel"));
    QPushButton* clipButton = makeButton(w, "clipButton", "Clip");
    clipButton->setDefault(true);
    buttons->addWidget(clipButton);
    layout->addLayout(buttons);
}

// Controls that are absent are passed over, so a layout may leave some out without breaking the
// rest.
void MXClipPlaneWindowController::connectControls() {
    for (QSlider* slider : {translateZSlider_.data(), rotateXSlider_.data(), rotateYSlider_.data()}) {
        if (!slider) continue;
        QObject::connect(slider, &QSlider::valueChanged, this, [this, slider](int) { sliderAction(slider); });
        // The filter sees double-clicks and releases before the slider does; valueChanged alone
        // could not tell the end of a drag from a change in its middle.
        slider->installEventFilter(this);
    }
    // The activated signal comes from a user's choice only, not from setCurrentIndex, so
    // refreshing the pop-up does not start a clip. The same holds for clicked and setChecked
    // below.
    if (isoSurfacePopUp_)
        QObject::connect(isoSurfacePopUp_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { selectIsoSurface(); });
    if (capCheckBox_) QObject::connect(capCheckBox_, &QCheckBox::clicked, this, [this](bool) { cap(); });
    const struct {
        const char* name;
        void (MXClipPlaneWindowController::*action)();
    } buttons[] = {{"inverseButton", &MXClipPlaneWindowController::inverseClipping},
                   {"resetButton", &MXClipPlaneWindowController::resetClippingPlane},
                   {"resetSlidersButton", &MXClipPlaneWindowController::resetSliders},
                   {"cancelButton", &MXClipPlaneWindowController::cancel},
                   {"clipButton", &MXClipPlaneWindowController::clip}};
    // The action is copied into the lambda because the table and the loop variable are gone by the
    // time a button is clicked.
    for (const auto& b : buttons)
        if (auto* button = window_->findChild<QPushButton*>(QString::fromLatin1(b.name)))
            QObject::connect(button, &QPushButton::clicked, this, [this, action = b.action](bool) { (this->*action)(); });
}

bool MXClipPlaneWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MXClipPlaneWindowController::showWindow() {
    configure();
    ContentSize::showWindow(window_.get());
}

// Only asks the widget to close. The follow-up happens in eventFilter when the Close event
// arrives, so this call, Cancel and the close box share one path.
void MXClipPlaneWindowController::close() {
    if (window_) window_->close();
}

bool MXClipPlaneWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        // Closing a window that shows (the close box, Cancel, Clip, the plug-in's end).
        if (event->type() == QEvent::Close && window_->isVisible() && !closing_) {
            // The filter runs before the widget handles the event, so the window still counts as
            // visible here. The flag keeps a second close arriving during windowWillClose from
            // running it again.
            closing_ = true;
            windowWillClose();
            closing_ = false;
        }
        // The base class answers false, so the Close event goes on and the window really closes.
        return QObject::eventFilter(watched, event);
    }
    auto* slider = qobject_cast<QSlider*>(watched);
    if (!slider) return QObject::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (mouse && mouse->button() == Qt::LeftButton) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The double-click sets the slider back to 0; the slider itself does nothing more.
            const platform::CurrentEventScope current(platform::Event::mouseEvent(
                platform::EventType::LeftMouseDown, mouse->localPos(), platform::Event::modifierFlagsFromQt(mouse->modifiers()), 2, 0,
                window_.get()));
            // Called while the scope above is alive, so _doubleClickForEvent finds a left press
            // with click count 2 and zeroes the slider. With the slider at 25 steps and previousZ_
            // at 2.5, the plane then moves by 0.0 - 2.5 = -2.5 mm.
            sliderAction(slider);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // The end of a drag: the change (usually none left) is applied with the cap.
            const platform::CurrentEventScope current(platform::Event::mouseEvent(
                platform::EventType::LeftMouseUp, mouse->localPos(), platform::Event::modifierFlagsFromQt(mouse->modifiers()), 1, 0,
                window_.get()));
            // Even when the difference is 0, this call matters: it turns the preview's cap on and
            // runs the preview once more. The event is then passed on so the slider can finish its
            // own drag.
            sliderAction(slider);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Signals are blocked while the controls are written, so a refresh never acts as a user's choice.
// Once the view is gone the controls keep their last state.
void MXClipPlaneWindowController::configure() {
    if (!srView_) return;
    SRViewMXClipping clipping(srView_);
    if (isoSurfacePopUp_) {
        const QSignalBlocker block(isoSurfacePopUp_);
        if (auto* model = qobject_cast<QStandardItemModel*>(isoSurfacePopUp_->model())) {
            if (QStandardItem* first = model->item(0)) first->setEnabled(clipping.mx_isIso0());
            if (QStandardItem* last = model->item(model->rowCount() - 1)) last->setEnabled(clipping.mx_isIso1());
        }
        // The surface the preview clips: the chosen one, or the only one there is.
        const bool first = clipping.mx_isIso0() && (clipping.getClipFirstIsoSurface() || !clipping.mx_isIso1());
        // With both surfaces present the view's choice decides; with only the first, index 0 is
        // taken whatever the choice says; otherwise the last item is selected. An empty pop-up
        // gives -1, which means no selection.
        isoSurfacePopUp_->setCurrentIndex(first ? 0 : isoSurfacePopUp_->count() - 1);
    }
    if (capCheckBox_) {
        const QSignalBlocker block(capCheckBox_);
        capCheckBox_->setChecked(clipping.getCapClippedSurfaces());
    }
}

// ---- Actions -----------------------------------------------------------------------------------------

double MXClipPlaneWindowController::unitsOfSlider(const QSlider* slider) { return slider ? slider->value() / kSliderStepsPerUnit : 0.0; }

// Adding 0.0 turns a negative zero into a plain zero, so no minus sign shows before it. A slider
// at 25 steps gives 2.5 and the text "2.5 mm".
QString MXClipPlaneWindowController::millimetreText(double value) { return QStringLiteral("%1 mm").arg(value + 0.0, 0, 'f', 1); }

// The degree sign is given by its code point, so the text does not depend on the source file's
// encoding. A slider at -75 steps gives -7.5.
QString MXClipPlaneWindowController::degreeText(double value) {
    return QStringLiteral("%1%2").arg(value + 0.0, 0, 'f', 1).arg(QChar(0x00B0));
}

// An absent slider reads as 0.0 through unitsOfSlider, so its text shows zero.
void MXClipPlaneWindowController::_showSliderValues() {
    if (translateZValue_) translateZValue_->setText(millimetreText(unitsOfSlider(translateZSlider_)));
    if (rotateXValue_) rotateXValue_->setText(degreeText(unitsOfSlider(rotateXSlider_)));
    if (rotateYValue_) rotateYValue_->setText(degreeText(unitsOfSlider(rotateYSlider_)));
}

// Both tilt sliders lead to one method because a rotation is worked out from the two of them
// together. A slider that is none of the three is ignored.
void MXClipPlaneWindowController::sliderAction(QSlider* slider) {
    if (slider == translateZSlider_)
        translateZ();
    else if (slider == rotateXSlider_ || slider == rotateYSlider_)
        _rotateClippingPlane(slider);
}

void MXClipPlaneWindowController::translateZ() { _translateClippingPlane(translateZSlider_); }
void MXClipPlaneWindowController::rotateX() { _rotateClippingPlane(rotateXSlider_); }
void MXClipPlaneWindowController::rotateY() { _rotateClippingPlane(rotateYSlider_); }

void MXClipPlaneWindowController::_translateClippingPlane(QSlider* sender) {
    if (!srView_ || !sender) return;
    // Must come before the slider is read: on a double-click it sets the slider to 0, and the
    // value below has to be that 0.
    _doubleClickForEvent(sender);
    SRViewMXClipping clipping(srView_);
    const double value = unitsOfSlider(sender);
    // Going from 25 to 40 steps sends 4.0 - 2.5 = 1.5 mm. Storing the new value straight after
    // keeps the next change from counting this one again.
    clipping.translateClippingPlaneWithZ(value - previousZ_);
    previousZ_ = value;
    _showSliderValues();
    clipping.mx_clipIsoSurfaceForPreview(true);
}

void MXClipPlaneWindowController::_rotateClippingPlane(QSlider* sender) {
    if (!srView_ || !sender) return;
    _doubleClickForEvent(sender);
    SRViewMXClipping clipping(srView_);
    const double x = unitsOfSlider(rotateXSlider_), y = unitsOfSlider(rotateYSlider_);
    // Both differences are sent each time, and the axis that did not move adds 0. Moving only x
    // from 0 to -75 steps sends -7.5 and 0.0.
    clipping.rotateClippingPlaneWithX(x - previousAngleX_, y - previousAngleY_);
    previousAngleX_ = x;
    previousAngleY_ = y;
    _showSliderValues();
    clipping.mx_clipIsoSurfaceForPreview(true);
}

// The cap flag is written on each call, before the caller runs its preview. With no current event,
// as for a change made by code, it is set to false.
bool MXClipPlaneWindowController::_doubleClickForEvent(QSlider* sender) {
    const platform::Event* event = platform::Event::current();
    const bool mouseUp = event && event->type() == platform::EventType::LeftMouseUp;
    if (srView_) SRViewMXClipping(srView_).setShowCapDuringPreview(mouseUp);
    if (event && event->type() == platform::EventType::LeftMouseDown && event->clickCount() == 2) {
        setSliderQuietly(sender, 0);
        return true;
    }
    return false;
}

void MXClipPlaneWindowController::selectIsoSurface() {
    if (!srView_ || !isoSurfacePopUp_) return;
    SRViewMXClipping clipping(srView_);
    // Any index other than 0, including -1 for no selection, counts as the second surface.
    if (isoSurfacePopUp_->currentIndex() == 0)
        clipping.mx_clipFirstIsoSurface();
    else
        clipping.mx_clipSecondIsoSurface();
    clipping.mx_clipIsoSurfaceForPreview(true);
}

void MXClipPlaneWindowController::inverseClipping() {
    if (srView_) SRViewMXClipping(srView_).mx_toggleClipIsoSurfaceBelow();
}

void MXClipPlaneWindowController::cap() {
    if (!srView_) return;
    SRViewMXClipping clipping(srView_);
    // An absent check box counts as unchecked, so the cap is then turned off.
    clipping.setCapClippedSurfaces(capCheckBox_ && capCheckBox_->isChecked());
    clipping.mx_clipIsoSurfaceForPreview(true);
}

// Sliders and plane are reset together so the texts stay true to the plane. With the slider left
// at 2.5 mm, a step to 2.6 would move a freshly reset plane by only 0.1 mm.
void MXClipPlaneWindowController::resetClippingPlane() {
    _resetSliders();
    if (srView_) SRViewMXClipping(srView_).mx_resetClippingPlane();
}

void MXClipPlaneWindowController::resetSliders() { _resetSliders(); }

void MXClipPlaneWindowController::clip() {
    // Set before close(), because windowWillClose reads it during that call and would otherwise
    // cancel the clip just made.
    isClipping_ = true;
    if (srView_) SRViewMXClipping(srView_).mx_clipIsoSurfaceForPreview(false);
    close();
    // A window already hidden has no closing to clear the flag.
    isClipping_ = false;
}

void MXClipPlaneWindowController::cancel() { close(); }

// The flag is tested before it is cleared, and the sliders are zeroed last, so the next showing
// starts counting from 0 after a clip and after a cancel alike.
void MXClipPlaneWindowController::windowWillClose() {
    if (!isClipping_ && srView_) SRViewMXClipping(srView_).mx_cancelClippingPlane();
    isClipping_ = false;
    _resetSliders();
}

void MXClipPlaneWindowController::_resetSliders() {
    previousZ_ = previousAngleX_ = previousAngleY_ = 0.0;
    setSliderQuietly(translateZSlider_, 0);
    setSliderQuietly(rotateXSlider_, 0);
    setSliderQuietly(rotateYSlider_, 0);
    _showSliderValues();
}

}  // namespace mx
