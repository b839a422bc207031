#pragma once
// The panoramic (straightened) view of the curved-reformation window: the panoramic image of its
// own copy of the curve, with marks where the three transverse sections lie. Its frame is
// observable ("frame", read as "self.frame"; told inside every move or resize of the view).
// `waitUntilPixUpdate` recomputes the image synchronously from the view's curve.
//
// The view is a DCMView (regions, conversions, tools, hook points, draw notification); its regions
// stay with it when its image is recomputed.
//
// Main thread only.
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <memory>

#include "host/cpr/CPRObservableFrame.h"
#include "host/view2d/DCMView.h"

class CPRController;
class CPRCurvedPath;
class QMoveEvent;
class QObject;
class QResizeEvent;

class CPRStraightenedView : public DCMView, public CPRObservableFrame {
    Q_OBJECT

public:
    explicit CPRStraightenedView(QWidget* parent = nullptr);
    ~CPRStraightenedView() override;

    void setWindowController(CPRController* controller) { controller_ = controller; }
    CPRController* windowController() const { return controller_; }

    // The view's own curve (never null).
    CPRCurvedPath* curvedPath() const { return curvedPath_.get(); }
    // Takes a copy of `path` (observers of the view's curve stay with the view's curve).
    void setCurvedPath(const CPRCurvedPath& path);

    // Moves and resizes the view (observers of "frame" are told inside).
    void setFrame(const QRect& frame) { setGeometry(frame); }
    // Recomputes the panoramic image of the view's curve now.
    void waitUntilPixUpdate();

    // Mirrors of the picture: xFlipped draws it mirrored left to right, yFlipped upside down,
    // each about the image centre. The conversions between view and image follow, so a region
    // (kept in image coordinates) stays on the same anatomy and a click lands on the image point
    // drawn under it.
    bool xFlipped() const { return xFlipped_; }
    bool yFlipped() const { return yFlipped_; }
    void setXFlipped(bool flag);
    void setYFlipped(bool flag);
    void flipHorizontal(QObject* sender = nullptr) { (void)sender; setXFlipped(!xFlipped_); }
    void flipVertical(QObject* sender = nullptr) { (void)sender; setYFlipped(!yFlipped_); }

protected:
    void drawRect(const QRectF& rect) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QTransform imageToView() const override;

private:
    CPRController* controller_ = nullptr;
    std::unique_ptr<CPRCurvedPath> curvedPath_;
    bool xFlipped_ = false;
    bool yFlipped_ = false;
};
