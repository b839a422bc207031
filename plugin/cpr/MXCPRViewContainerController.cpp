/*
 * Keeps a slider and the height of the arch curve in step in both directions. An announcement of a
 * new curve height runs configure, which sets the slider silently; a slider move runs
 * sliderAction, which shifts the curve by the change since currentZ_. Both end by updating
 * currentZ_, the base for the next difference. The view may be deleted first or may outlive the
 * controller, so the widgets are held by QPointer.
 */
#include "plugin/cpr/MXCPRViewContainerController.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/CurveMove.h"
#include "plugin/cpr/MXCPRViewContainerView.h"
#include "plugin/cpr/WorkspaceAnnouncements.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

MXCPRViewContainerController::MXCPRViewContainerController(MXPluginHub* hub, const CPRControllerMXAdd* workspace) : hub_(hub) {
    cpr::Announcements::observe(workspace, cpr::WorkspaceChange::CurveHeight, this, [this] { configure(); });
    auto* view = new MXCPRViewContainerView;
    view->setObjectName(QStringLiteral("MXCPRViewContainerView"));
    containerView_ = view;
    QWidget* content =
        platform::Bundle::plugin().loadLayout(QStringLiteral("MXCPRViewContainerController"), MXLocalization::currentLanguage(), view);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
    awakeFromNib();
}

MXCPRViewContainerController::~MXCPRViewContainerController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // The lambda captures this but lives as long as the view, so a view that stays with its window
    // would otherwise call a destroyed controller.
    QObject::disconnect(sliderConnection_);
    if (MXCPRViewContainerView* view = containerView_.data()) {
        view->setController(nullptr);
        // A view placed in a window belongs to the window (it holds the host's panoramic view).
        if (!view->parent()) delete view;
    }
}

void MXCPRViewContainerController::awakeFromNib() {
    MXCPRViewContainerView* view = containerView_.data();
    if (!view) return;
    view->setController(this);
    cprViewContainerView_ = platform::findControl<QWidget>(view, QStringLiteral("cprViewContainerView"));
    slider_ = platform::findControl<QSlider>(view, QStringLiteral("slider"));
    if (QSlider* slider = slider_.data())
        sliderConnection_ = QObject::connect(slider, &QSlider::valueChanged, view, [this, slider](int) { sliderAction(slider); });
}

double MXCPRViewContainerController::sliderValue() const { return slider_ ? slider_->value() / kSliderScale : 0.0; }

void MXCPRViewContainerController::configure() {
    MXPluginHub* filter = plugin();
    if (slider_) {
        const float height = filter ? cpr::CurveMove(*filter, CPRControllerMXAdd::forController(filter->cprController())).relativeHeight() : 0.0f;
        const QSignalBlocker quiet(slider_.data());  // setting the value moves no curve
        // Rounds to whole slider steps: a height of 0.2504 becomes 250. Without a hub the slider
        // goes to the centre, 0.
        slider_->setValue(int(std::lround(double(height) * kSliderScale)));
    }
    // Read back from the slider, not from the height, so that rounding is not mistaken for a user
    // move: 0.2504 is kept as 0.25.
    currentZ_ = float(sliderValue());
}

void MXCPRViewContainerController::sliderAction(QSlider* sender) {
    if (!sender) return;
    const float value = float(sender->value() / kSliderScale);
    // Only the difference is applied, with its sign turned: from 0.20 to 0.35 the curve is moved
    // by -0.15.
    if (MXPluginHub* filter = plugin())
        cpr::CurveHeightEditor(filter, CPRControllerMXAdd::forController(filter->cprController())).moveRelative(-(value - currentZ_));
    currentZ_ = value;
}

void MXCPRViewContainerController::setSliderWidth(int width) {
    if (!slider_) return;
    // Equal minimum and maximum fix the width, so the layout cannot stretch or squeeze the slider.
    slider_->setMinimumWidth(width);
    slider_->setMaximumWidth(width);
    slider_->setVisible(width > 0);
}

void MXCPRViewContainerController::expandSliderWidth() { setSliderWidth(kSliderWidth); }

void MXCPRViewContainerController::collapseSliderWidth() { setSliderWidth(0); }

// isVisibleTo ignores whether the window itself is shown, so an expanded slider reports its width
// even before the window appears.
int MXCPRViewContainerController::sliderWidth() const { return slider_ && slider_->isVisibleTo(slider_->parentWidget()) ? slider_->maximumWidth() : 0; }

}  // namespace mx
