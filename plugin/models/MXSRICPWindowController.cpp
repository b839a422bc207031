// MXSRICPWindowController: the matching window of the 3D view.
#include "plugin/models/MXSRICPWindowController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <cmath>
#include <utility>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/ModelsAnnouncements.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/view3d/SectionCuts.h"

namespace mx {

namespace {

QString L(const QString& english) { return MXLocalization::localizedString(english); }

// The slider holds tenths, so 125 gives 12.5; the scale is a double, which keeps the fraction. A
// slider that is not there counts as 0.
double valueOf(const QSlider* slider) { return slider ? slider->value() / MXSRICPWindowController::kSliderScale : 0.0; }

}  // namespace

// The order of the steps matters: build() must have filled the control pointers before
// connectControls() wires them, and the first configure() comes last because it writes into those
// controls.
MXSRICPWindowController::MXSRICPWindowController(SRView* view) : view_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXSRICPWindowController"), MXLocalization::currentLanguage());
    // An empty widget stands in when no layout is loaded, so window_ is set from here on and
    // build() has something to fill.
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    window_->setWindowTitle(L(QStringLiteral("Matching")));
    window_->setObjectName(QStringLiteral("MXSRICPWindowController"));
    build();
    connectControls();
    // The window's Close event is caught in eventFilter(), so the close box and close() run
    // through the same windowWillClose().
    window_->installEventFilter(this);
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    // The matching's landmarks and placement are shown as the matching announces them.
    models::Announcements::observe(view_, models::ModelsChange::Matching, this, [this] { configure(); });
    // awakeFromNib
    configure();
}

MXSRICPWindowController::~MXSRICPWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // The window is a member and goes after this body has run. Without its filter, events it gets
    // while being destroyed no longer reach a controller that is half gone.
    window_->removeEventFilter(this);
    for (QSlider* slider : {translateXSlider_, translateYSlider_, translateZSlider_, rotateXSlider_, rotateYSlider_, rotateZSlider_})
        if (slider) slider->removeEventFilter(this);
    // Qt widgets must not be destroyed without a live application object, so at that stage the
    // window is given up undeleted instead of being destroyed with the member.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// Takes the controls from the loaded layout by object name, and creates the whole panel in code
// when the essential ones are not all found.
void MXSRICPWindowController::build() {
    QWidget* w = window_.get();
    auto find = [w](auto*& field, const char* name) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
        // The type searched for comes from the field itself, QSlider for a QSlider* field. A name
        // that is missing, or belongs to a widget of another type, leaves the field null.
        field = w->findChild<T*>(QString::fromLatin1(name));
    };
    find(translateXSlider_, "translateXSlider");
    find(translateYSlider_, "translateYSlider");
    find(translateZSlider_, "translateZSlider");
    find(rotateXSlider_, "rotateXSlider");
    find(rotateYSlider_, "rotateYSlider");
    find(rotateZSlider_, "rotateZSlider");
    find(matchButton2_, "matchButton2");
    find(resetButton_, "resetButton");
    find(resetSlidersButton_, "resetSlidersButton");
    find(cancelButton_, "cancelButton");
    find(isoSurfaceCounter_, "isoSurfaceCounter");
    find(importedObjectCounter_, "importedObjectCounter");
    // Five controls decide whether the layout is accepted. The others may still be null after this
    // return, which is why the code that uses the controls later tests each pointer first.
    if (matchButton2_ && translateXSlider_ && rotateZSlider_ && isoSurfaceCounter_ && importedObjectCounter_) return;

    // No layout in the bundle: the panel is built here.
    auto* layout = new QVBoxLayout(w);
    auto* counters = new QGridLayout;
    counters->addWidget(new QLabel(L(QStringLiteral("Target Landmarks:")), w), 0, 0);
    isoSurfaceCounter_ = new QLabel(QStringLiteral("0"), w);
    counters->addWidget(isoSurfaceCounter_, 0, 1);
    counters->addWidget(new QLabel(L(QStringLiteral("Model Landmarks:")), w), 1, 0);
    importedObjectCounter_ = new QLabel(QStringLiteral("0"), w);
    counters->addWidget(importedObjectCounter_, 1, 1);
    layout->addLayout(counters);
    auto* landmarkButtons = new QHBoxLayout;
    resetButton_ = new QPushButton(L(QStringLiteral("Reset")), w);
    matchButton2_ = new QPushButton(L(QStringLiteral("Match")), w);
    landmarkButtons->addWidget(resetButton_);
    landmarkButtons->addWidget(matchButton2_);
    layout->addLayout(landmarkButtons);
    auto* sliders = new QGridLayout;
    int row = 0;
    // Adds one labelled row and moves `row` on, so the order of the calls below is the order on
    // screen.
    auto slider = [&](QSlider*& field, const char* name, const char* title, double range) {
        sliders->addWidget(new QLabel(L(QString::fromLatin1(title)), w), row, 0);
        field = new QSlider(Qt::Horizontal, w);
        field->setObjectName(QString::fromLatin1(name));
        // The range is given in mm or degrees and stored in tenths: 50 mm becomes -500 to 500, 180
        // degrees becomes -1800 to 1800. An arrow key then moves by 1 unit, a page step by 10.
        const int limit = int(range * kSliderScale);
        field->setRange(-limit, limit);
        field->setSingleStep(int(kSliderScale));
        field->setPageStep(int(10 * kSliderScale));
        field->setValue(0);
        field->setMinimumWidth(180);
        sliders->addWidget(field, row, 1);
        ++row;
    };
    slider(translateXSlider_, "translateXSlider", "Translate X", kTranslateRange);
    slider(translateYSlider_, "translateYSlider", "Translate Y", kTranslateRange);
    slider(translateZSlider_, "translateZSlider", "Translate Z", kTranslateRange);
    slider(rotateXSlider_, "rotateXSlider", "Rotate X", kRotateRange);
    slider(rotateYSlider_, "rotateYSlider", "Rotate Y", kRotateRange);
    slider(rotateZSlider_, "rotateZSlider", "Rotate Z", kRotateRange);
    layout->addLayout(sliders);
    auto* bottom = new QHBoxLayout;
    resetSlidersButton_ = new QPushButton(L(QStringLiteral("Reset Position")), w);
    cancelButton_ = new QPushButton(L(QStringLiteral("Cancel")), w);
    bottom->addWidget(resetSlidersButton_);
    bottom->addWidget(cancelButton_);
    layout->addLayout(bottom);
    // These are the same names the search above uses, so the controls can be found by name
    // whichever way the panel was made.
    matchButton2_->setObjectName(QStringLiteral("matchButton2"));
    resetButton_->setObjectName(QStringLiteral("resetButton"));
    resetSlidersButton_->setObjectName(QStringLiteral("resetSlidersButton"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    isoSurfaceCounter_->setObjectName(QStringLiteral("isoSurfaceCounter"));
    importedObjectCounter_->setObjectName(QStringLiteral("importedObjectCounter"));
}

void MXSRICPWindowController::connectControls() {
    QWidget* owner = window_.get();
    auto onClick = [&](QPushButton* button, void (MXSRICPWindowController::*action)()) {
        // The window is the context object, so the connection ends with it. `action` is captured
        // by copy because the enclosing lambda's parameters are gone by the time of a click.
        if (button) connect(button, &QPushButton::clicked, owner, [this, action] { (this->*action)(); });
    };
    onClick(matchButton2_, &MXSRICPWindowController::match2);
    onClick(resetButton_, &MXSRICPWindowController::reset);
    onClick(resetSlidersButton_, &MXSRICPWindowController::resetSliders);
    onClick(cancelButton_, &MXSRICPWindowController::cancel);
    auto onSlide = [&](QSlider* slider, void (MXSRICPWindowController::*action)(QSlider*)) {
        if (!slider) return;
        // valueChanged also fires when code sets the value, not just when the user drags. Code
        // that only wants to show a value therefore has to block the slider's signals, or the
        // model would move.
        connect(slider, &QSlider::valueChanged, owner, [this, action, slider] { (this->*action)(slider); });
        // The filter sees press, double-click and release, which valueChanged cannot tell apart;
        // they control the outline and the return to 0.
        slider->installEventFilter(this);
    };
    onSlide(translateXSlider_, &MXSRICPWindowController::translateX);
    onSlide(translateYSlider_, &MXSRICPWindowController::translateY);
    onSlide(translateZSlider_, &MXSRICPWindowController::translateZ);
    onSlide(rotateXSlider_, &MXSRICPWindowController::rotateXSlider);
    onSlide(rotateYSlider_, &MXSRICPWindowController::rotateYSlider);
    onSlide(rotateZSlider_, &MXSRICPWindowController::rotateZSlider);
}

bool MXSRICPWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MXSRICPWindowController::showWindow(int level) {
    (void)level;  // a tool window that stays above the 3D window
    ContentSize::showWindow(window_.get());
}

// ---- State of the controls -------------------------------------------------------------------------

void MXSRICPWindowController::configure() {
    const SRViewMXMatching matching(view_);
    const int targets = matching.targetLandmarkCount(), sources = matching.sourceLandmarkCount();
    if (isoSurfaceCounter_) isoSurfaceCounter_->setText(QString::number(targets));
    if (importedObjectCounter_) importedObjectCounter_->setText(QString::number(sources));
    if (matchButton2_) matchButton2_->setEnabled(targets > 0 && sources > 0);
    const bool slidersEnabled = sources == 0;
    const std::array<double, 3> shift = matching.placementShift(), turn = matching.placementTurn();
    // Shift and turn are both ordered x, y, z, matching the sliders they are paired with.
    const std::pair<QSlider*, double> shown[] = {{translateXSlider_, shift[0]}, {translateYSlider_, shift[1]}, {translateZSlider_, shift[2]},
                                                 {rotateXSlider_, turn[0]},     {rotateYSlider_, turn[1]},     {rotateZSlider_, turn[2]}};
    for (const auto& [slider, value] : shown) {
        if (!slider) continue;
        slider->setEnabled(slidersEnabled);
        // Shown only: the model is where the placement put it.
        const QSignalBlocker block(slider);
        // Rounded to the nearest tenth: 12.34 becomes 123 and reads back as 12.3. QSlider also
        // limits the value to its range, so a larger placement shows at the end stop.
        slider->setValue(int(std::lround(value * kSliderScale)));
    }
}

// ---- Closing ---------------------------------------------------------------------------------------

void MXSRICPWindowController::forcedClose() {
    // The flag has to be set before close(), because the Close event is handled inside that call
    // and windowWillClose() reads the flag there.
    forcedClose_ = true;
    close();
    // A window that was not shown has no closing to clear the flag.
    forcedClose_ = false;
}

void MXSRICPWindowController::close() {
    // Qt sends a Close event even to a hidden widget. Without this test, a plug-in-off
    // notification for a window already closed would run the whole follow-up again and switch the
    // view's mode.
    if (!isVisible()) return;
    window_->close();
}

void MXSRICPWindowController::windowWillClose() {
    // If one of the steps below leads to another closing of this window, the nested call returns
    // here and the follow-up runs once.
    if (closing_) return;
    closing_ = true;
    if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->deleteTransverseViewICPModelOutline(*h);
    SRViewMXMatching(view_).removeAllICP3DPoints();
    // In a forced closing the view is already changing its mode, so setting MXSRModeNone here
    // would interfere with that change. The flag is used up by this one closing.
    if (forcedClose_)
        forcedClose_ = false;
    else
        SRViewMXAdd(view_).mx_setMode(MXSRModeNone);
    // The sliders to 0, the model stays.
    SRViewMXMatching(view_).restartPlacement();
    view3d::OpacityPresets(view_).loadPreviousActorsOpacity();
    // The controller outlives a closing and can be shown again, so the guard must be released for
    // the next one.
    closing_ = false;
}

// ---- Actions ---------------------------------------------------------------------------------------

void MXSRICPWindowController::match2() {
    // The run clears the landmarks and restarts the placement (announced: the counters show 0 and
    // the sliders 0 after every run); a run refused before it started (a model missing) keeps its
    // landmarks, and the counters keep showing them.
    SRViewMXMatching(view_).runICPWithNewClipFeature(true);
    // Asked for after the run, so the outline is made from the model's position at that point.
    // With no running plug-in hub this step is skipped.
    if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->displayTransverseViewICPModelUniqueOutline(*h);
}

// Only the landmarks go; the placement is left alone. The counters, Match and the sliders follow
// through the announcement and configure(), not from here.
void MXSRICPWindowController::reset() { SRViewMXMatching(view_).removeAllICP3DPoints(); }

// The old outline is dropped before the model moves and the outlines are requested again
// afterwards, so none is made from the position being left.
void MXSRICPWindowController::resetSliders() {
    view3d::SectionCuts(view_).deleteTransverseViewICPOutline();
    // Shift and turn are absolute, so three zeros mean the starting position and not "no
    // movement". The sliders are not touched here; they follow through the announcement.
    SRViewMXMatching(view_).translateImportedActorWithX(0.0, 0.0, 0.0);
    SRViewMXMatching(view_).rotateImportedActorWithX(0.0, 0.0, 0.0);
    if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->displayTransverseViewICPModelUniqueOutline(*h);
    view3d::SectionCuts(view_).loadOutlineAfterDelayForModelAtIndex(MXImportedActorWaxUp);
}

void MXSRICPWindowController::cancel() {
    // Deleted here as well as in windowWillClose(), since close() does nothing when the window is
    // not visible.
    if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->deleteTransverseViewICPModelOutline(*h);
    close();
}

void MXSRICPWindowController::_translateImportedActor(QSlider* sender) {
    (void)sender;
    // The shift is absolute, so all three sliders are read whichever one moved. With X at 125, Y
    // at 0 and Z at -30 the model is placed at 12.5, 0 and -3 mm.
    SRViewMXMatching(view_).translateImportedActorWithX(valueOf(translateXSlider_), valueOf(translateYSlider_), valueOf(translateZSlider_));
}

void MXSRICPWindowController::_rotateImportedActor(QSlider* sender) {
    (void)sender;
    // As for the shift, the three angles are sent together: 900 on one slider is 90 degrees about
    // its axis, and the other two keep their values.
    SRViewMXMatching(view_).rotateImportedActorWithX(valueOf(rotateXSlider_), valueOf(rotateYSlider_), valueOf(rotateZSlider_));
}

bool MXSRICPWindowController::isTranslateSlider(QObject* object) const {
    // The null test is needed because a slider missing from the layout is a null pointer too, and
    // a null object would otherwise match it.
    return object && (object == translateXSlider_ || object == translateYSlider_ || object == translateZSlider_);
}

bool MXSRICPWindowController::isRotateSlider(QObject* object) const {
    return object && (object == rotateXSlider_ || object == rotateYSlider_ || object == rotateZSlider_);
}

bool MXSRICPWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Close) {
        windowWillClose();
        // False lets the window go on and close; the follow-up has already run by then.
        return false;
    }
    const bool translate = isTranslateSlider(watched), rotate = isRotateSlider(watched);
    if (!translate && !rotate) return QObject::eventFilter(watched, event);
    auto* slider = static_cast<QSlider*>(watched);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Mouse moves report no button and leave here; a drag reaches the model through valueChanged.
    // Filters also see events of disabled widgets, so without the isEnabled() test a double-click
    // could move the model while source landmarks exist.
    if (!mouse || mouse->button() != Qt::LeftButton || !slider->isEnabled()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Every press drops the moved model's transverse outline; it is made again at the release.
        view3d::SectionCuts(view_).deleteTransverseViewICPOutline();
        return false;
    // Qt delivers press, release, double-click, release. The first release has already made the
    // outline again, so it has to be dropped once more before the model moves.
    case QEvent::MouseButtonDblClick: {
        // A double-click returns that one axis to 0 and moves the model accordingly.
        view3d::SectionCuts(view_).deleteTransverseViewICPOutline();
        {
            // With signals blocked, the explicit call below is the single update, and it also
            // happens when the slider already stood at 0. From X 125 and Y 40, a double-click on X
            // sends 0 and 4 mm.
            const QSignalBlocker block(slider);
            slider->setValue(0);
        }
        if (translate)
            _translateImportedActor(slider);
        else
            _rotateImportedActor(slider);
        view3d::SectionCuts(view_).displayTransverseViewICPOutline();
        // The event is consumed because Qt treats an unhandled double-click as another press,
        // which could move the slider away from 0.
        return true;
    }
    case QEvent::MouseButtonRelease:
        view3d::SectionCuts(view_).displayTransverseViewICPOutline();
        return false;
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace mx
