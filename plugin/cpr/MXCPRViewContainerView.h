#pragma once
// The view of the panoramic container (MXCPRViewContainerController): whenever it is more than 30
// pixels wide its controller's slider is given back its width, so the slider returns with the
// panoramic pane (the frame zoom of mprView1 or mprView3 collapses it).
//
// Main thread only.
#include <QRect>
#include <QWidget>

class QResizeEvent;

namespace mx {

class MXCPRViewContainerController;

class MXCPRViewContainerView : public QWidget {
public:
    explicit MXCPRViewContainerView(QWidget* parent = nullptr);
    ~MXCPRViewContainerView() override;

    // The controller (not owned).
    MXCPRViewContainerController* controller() const { return controller_; }
    void setController(MXCPRViewContainerController* controller) { controller_ = controller; }

    // Expands the slider when the new width is above 30, then takes the frame.
    void setFrame(const QRect& frame);

    // The width above which the slider is shown.
    static constexpr int kSliderMinimumContainerWidth = 30;

protected:
    // A frame change made by a split view takes the same path.
    void resizeEvent(QResizeEvent* event) override;

private:
    MXCPRViewContainerController* controller_ = nullptr;
};

}  // namespace mx
