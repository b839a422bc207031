#pragma once
// A transverse section across the curve of the curved-reformation window. `sectionType` 0 is the
// middle section at the curve's transverseSectionPosition, 1 the top section
// (transverseSectionSpacing mm before it) and 2 the bottom one (that far after it). After every new
// image the view's origin is reset through setOriginX(0, y) (the "setOriginX:Y:" hook point of
// DCMView), keeping the vertical pan.
//
// The window computes each section at twice the view's pixel density while the view is shown (see
// CPRController::updateTransverseImage) and again whenever the view is resized or shown; the view's
// zoom starts at 0.5 (view pixels per image pixel), where that section fills the view. When a
// new image of the same section has other pixels (another size or spacing), the regions of the
// view are carried over to it (ROI::moveToImage about the image centres), so they stay on the same
// anatomy and keep their lengths.
//
// The view is a DCMView (regions, conversions, tools, hook points, draw notification); its regions
// stay with it when its image is recomputed.
//
// Moving along the curve: over any of the three views the wheel moves the sections one step
// (CPRController::kTransverseSectionStep) per notch, towards the curve's end when turned away from
// the user, and Page Up / Page Down move them a page of steps (kTransverseSectionPageSteps),
// towards the end and the start; always within the curve (CPRController::stepTransverseSection).
// The other keys, and the mouse, work as in every image view.
//
// Main thread only.
#include <QRectF>
#include <QTransform>

#include <memory>
#include <optional>

#include "host/imaging/DCMPix.h"
#include "host/view2d/DCMView.h"

class CPRController;
class CPRCurvedPath;
class QObject;
class QResizeEvent;
class QShowEvent;

class CPRTransverseView : public DCMView {
    Q_OBJECT

public:
    enum SectionType { Middle = 0, Top = 1, Bottom = 2 };

    explicit CPRTransverseView(int sectionType = Middle, QWidget* parent = nullptr);
    ~CPRTransverseView() override;

    int sectionType() const { return sectionType_; }
    void setWindowController(CPRController* controller) { controller_ = controller; }
    CPRController* windowController() const { return controller_; }

    CPRCurvedPath* curvedPath() const { return curvedPath_.get(); }
    void setCurvedPath(const CPRCurvedPath& path);
    // The relative position of the section shown (set with each new image).
    double sectionPosition() const { return sectionPosition_; }
    // Shows a new section image at relative position `s`, keeping the regions; then resets the
    // horizontal origin through setOriginX(0, y).
    void setSectionImage(std::shared_ptr<DCMPix> pix, double s);

    // The pixel spacing of the section (square pixels); 0 without an image.
    double pixelSpacing() const { return pixelSpacingX(); }
    // Zoom before the last scale change.
    float previousScale = 1.0f;
    void setScaleValueCentered(float scale);
    void applyNewScaleValue() { update(); }

    // Vertical mirror of the picture about the image centre (upside down); the conversions follow
    // as in CPRStraightenedView.
    bool yFlipped() const { return yFlipped_; }
    void flipVertical(QObject* sender = nullptr) { (void)sender; setYFlipped(!yFlipped_); }
    void setYFlipped(bool flag) { yFlipped_ = flag; update(); }

protected:
    void scrollWheelHandler(const std::optional<platform::Event>& event) override;
    void keyDownHandler(const platform::Event& event) override;
    void drawRect(const QRectF& rect) override;
    QTransform imageToView() const override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Takes the keys when the pointer comes over the view, so that Page Up and Page Down step the
    // sections without a click first (not while the user types in a field of the window).
    void enterEvent(QEvent* event) override;

private:
    CPRController* controller_ = nullptr;
    int sectionType_ = Middle;
    std::unique_ptr<CPRCurvedPath> curvedPath_;
    double sectionPosition_ = 0.0;
    bool yFlipped_ = false;
    // The wheel's turn not yet stepped, in notches: a high-resolution wheel or a touchpad sends a
    // notch as several small deltas, gathered here until they make a whole one.
    double wheelTurn_ = 0.0;
};
