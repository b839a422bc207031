/*
 * Couples a slider and a CPR curve's section position in both directions. A user's move goes
 * through sliderAction to the hub that is running at that moment, while a change of the curve's
 * position comes back through observeValueForKeyPath into setSliderValue. The settingValue_ flag
 * keeps the second path from starting the first. The observed controller is picked once, in the
 * constructor.
 */
#include "plugin/view3d/MXSRViewContainerController.h"

#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXRunServices.h"

namespace mx {

namespace {

const QString kSectionKeyPath = QStringLiteral("self.curvedPath.transverseSectionPosition");

}  // namespace

MXSRViewContainerController::MXSRViewContainerController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MXSRViewContainerController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    containerView_ = new QWidget(this);
    containerView_->setObjectName(QStringLiteral("MXSRViewContainerView"));
    auto* containerLayout = new QVBoxLayout(containerView_);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(containerView_, 1);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("MXSRViewSectionSlider"));
    slider_->setRange(0, kSliderSteps);
    slider_->setTracking(true);
    layout->addWidget(slider_);
    // setValue emits valueChanged synchronously, so the flag is still set when a change made by
    // setSliderValue arrives here; without the test the slider would move the section it is only
    // following.
    connect(slider_, &QSlider::valueChanged, this, [this] {
        if (!settingValue_) sliderAction(false);
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { sliderAction(true); });

    // The section of the running planning run.
    MXPluginHub* hub = MXRun::running();
    observed_ = hub ? hub->cprController() : nullptr;
    if (observed_)
        observation_ = observed_->observe(kSectionKeyPath, [this](const platform::KeyValueChange&) { observeValueForKeyPath(); }, this);
    // Takes the position the curve already has, since the observation reports later changes.
    observeValueForKeyPath();
}

MXSRViewContainerController::~MXSRViewContainerController() {
    if (observed_) observation_.remove();
}

float MXSRViewContainerController::sliderValue() const { return float(slider_->value()) / float(kSliderSteps); }

void MXSRViewContainerController::setSliderValue(float position) {
    if (!std::isfinite(position)) return;
    settingValue_ = true;
    // Rounds to the nearest step: 0.2504 gives 250, read back as 0.25. QSlider clamps to its
    // range, so 1.2 ends at step 1000.
    slider_->setValue(int(std::lround(double(position) * kSliderSteps)));
    settingValue_ = false;
}

void MXSRViewContainerController::sliderAction(bool mouseUp) {
    MXPluginHub* hub = MXRun::running();
    if (!hub) return;
    MXRunServices::of(*hub).moveTransverseSection(sliderValue());
    if (mouseUp) MXCprServices::shared()->displayTransverseViewICPModelUniqueOutline(*hub);
}

void MXSRViewContainerController::observeValueForKeyPath() {
    CPRCurvedPath* curve = observed_ ? observed_->curvedPath() : nullptr;
    if (curve) setSliderValue(curve->transverseSectionPosition());
}

}  // namespace mx
