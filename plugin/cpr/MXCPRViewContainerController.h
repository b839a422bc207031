#pragma once
// The panoramic container of the planning workspace: a view (MXCPRViewContainerView) loaded from
// the layout "MXCPRViewContainerController" of the plug-in bundle, holding the area that receives
// the panoramic view (`cprViewContainerView`) and beside it the slider that moves the arch curve up
// and down (`slider`, 20 pixels wide while shown, 0 when collapsed).
//
// The slider's value is the curve's place in the height of the MPR images, from their centre
// downwards (-1 top .. 1 bottom; the slider itself counts thousandths). The slider shows its
// minimum at the top, so its knob stands at the curve's height and moving the knob up moves the
// curve up. configure puts the slider on the curve's current place (on each announcement of the
// curve's height); a move of the slider by the
// user moves the curve by the difference (cpr::CurveMove::moveRelative with -(value - currentZ)) and
// takes the new value as currentZ, which is the place the curve then has.
//
// One instance per run, held by the window's panes (cpr::SplitViews). Main thread only.
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include "plugin/cpr/MXCPRViewContainerView.h"

namespace mx {

class CPRControllerMXAdd;
class MXPluginHub;

class MXCPRViewContainerController {
public:
    // Loads the layout into a new container view; `hub` is the principal class whose run's curve
    // the slider moves; the container observes the curve height's announcements of `workspace`
    // (cpr::Announcements) and refreshes its slider.
    MXCPRViewContainerController(MXPluginHub* hub, const CPRControllerMXAdd* workspace);
    ~MXCPRViewContainerController();
    MXCPRViewContainerController(const MXCPRViewContainerController&) = delete;
    MXCPRViewContainerController& operator=(const MXCPRViewContainerController&) = delete;

    // The controller's view (null once it was deleted with its window).
    MXCPRViewContainerView* view() const { return containerView_.data(); }
    MXCPRViewContainerView* containerView() const { return containerView_.data(); }
    QWidget* cprViewContainerView() const { return cprViewContainerView_.data(); }
    QSlider* slider() const { return slider_.data(); }
    // The principal class given at the making (null: the slider moves nothing).
    MXPluginHub* plugin() const { return hub_; }

    // The slider's value as a relative height.
    double sliderValue() const;
    // The value at the last curve move.
    float currentZ() const { return currentZ_; }

    // Wires the loaded layout (done by the constructor).
    void awakeFromNib();
    // The slider on the curve's current relative height.
    void configure();
    // The user moved the slider.
    void sliderAction(QSlider* sender);
    // The slider's width: 20 or 0 (collapsed).
    void expandSliderWidth();
    void collapseSliderWidth();
    int sliderWidth() const;

    static constexpr int kSliderWidth = 20;
    // Slider units per relative height.
    static constexpr double kSliderScale = 1000.0;

private:
    void setSliderWidth(int width);

    MXPluginHub* hub_;
    QPointer<MXCPRViewContainerView> containerView_;
    QPointer<QWidget> cprViewContainerView_;
    QPointer<QSlider> slider_;
    float currentZ_ = 0.0f;
    QMetaObject::Connection sliderConnection_;
};

}  // namespace mx
