#pragma once
// The container the plug-in puts around the host's 3D view while its window is set up for planning:
// the area that receives the 3D view (containerView) and, below it, the transverse-section slider.
//
// The slider covers the section positions 0 to 1 along the arch curve. Moving it moves the section
// (MXRunServices::moveTransverseSection); releasing it also shows the matching outline on the
// transverse views (MXCprServices::displayTransverseViewICPModelUniqueOutline). The slider follows
// the section: it observes the section position of the running planning run's curve
// ("self.curvedPath.transverseSectionPosition" of its CPR controller) from its making to its end.
//
// The container is a widget: the window's set-up puts it where the 3D view was and the tear-down
// deletes it after taking the 3D view out (SRControllerMXAdd).
//
// Main thread only.
#include <QPointer>
#include <QWidget>

#include "platform/Observable.h"

class CPRController;
class QSlider;

namespace mx {

class MXSRViewContainerController : public QWidget {
public:
    // Steps of the slider between the positions 0 and 1.
    static constexpr int kSliderSteps = 1000;

    explicit MXSRViewContainerController(QWidget* parent = nullptr);
    ~MXSRViewContainerController() override;

    QWidget* containerView() const { return containerView_; }
    QSlider* slider() const { return slider_; }
    // The slider's position 0..1.
    float sliderValue() const;
    void setSliderValue(float position);

    // The slider was moved (true: by the end of a drag, a left mouse-up).
    void sliderAction(bool mouseUp);
    // The section position changed: the slider takes it.
    void observeValueForKeyPath();

private:
    QWidget* containerView_ = nullptr;
    QSlider* slider_ = nullptr;
    QPointer<CPRController> observed_;
    platform::ObservationToken observation_;
    bool settingValue_ = false;
};

}  // namespace mx
