#pragma once
// The sleeve fit popover: a small transient window in which the user sets, as a percentage, how
// much wider than the sleeve's nominal inner radius the guide's bore is (the sleeve's fit factor),
// for the sleeve it was opened for or for every implant's sleeve at once. It closes when the user
// clicks elsewhere and deletes itself then; the guide window makes a new one for the sleeve
// selected at the next opening.
//
// The slider sends its value while it moves: the sleeve takes the factor at every step, and the
// guide preview is rebuilt once, with the new factor, when the slider is released.
//
// Main thread only.
#include <QWidget>

#include <functional>
#include <memory>

#include "plugin/plan/MXDrillSleeve.h"

class QLineEdit;
class QPushButton;
class QSlider;
class SRView;

namespace mx {

namespace guide {
class FitPopover;
}

class MXFitFactorPopoverViewController : public QWidget {
public:
    // Slider positions per percent (the slider moves in tenths of a percent).
    static constexpr int kSliderStepsPerPercent = 10;

    // Edits `drillSleeve` (kept alive while the popover lives); previews with `askPreview`, or when it
    // is empty the guide of `view`.
    MXFitFactorPopoverViewController(MXDrillSleevePtr drillSleeve, SRView* view, QWidget* parent = nullptr,
                                     std::function<void()> askPreview = {});
    ~MXFitFactorPopoverViewController() override;

    // Shows the popover with its top-left corner at `globalPoint`.
    void popUp(const QPoint& globalPoint);

    // The factor being edited.
    float fitFactor() const;
    // The percentage the slider stands at.
    float sliderValue() const;

    QSlider* fitSlider() const { return fitSlider_; }
    QLineEdit* fitTextField() const { return fitTextField_; }
    QLineEdit* innerDiameterTextField() const { return innerDiameterTextField_; }
    QPushButton* applyToAllButton() const { return applyToAllButton_; }

private:
    void configure();
    void sliderMessage(bool released);
    void applyToAll();
    void preview();

    MXDrillSleevePtr drillSleeve_;
    SRView* view_ = nullptr;
    std::function<void()> preview_;
    std::unique_ptr<guide::FitPopover> popover_;
    QSlider* fitSlider_ = nullptr;
    QLineEdit* fitTextField_ = nullptr;
    QLineEdit* innerDiameterTextField_ = nullptr;
    QPushButton* applyToAllButton_ = nullptr;
};

}  // namespace mx
