#pragma once
// The panoramic (straightened) view of the curved-reformation window: the panoramic image of its
// own copy of the curve, with marks where the three transverse sections lie. Its frame is
// observable ("frame", read as "self.frame"; told inside every move or resize of the view).
// `waitUntilPixUpdate` recomputes the image synchronously from the view's curve.
//
// The view is a DCMView (regions, conversions, tools, hook points, draw notification); its regions
// stay with it when its image is recomputed.
//
// Moving the sections (the image's x is proportional to the position along the curve: x = W * s
// for an image W pixels wide), left button, through the window (CPRController::
// moveTransverseSectionTo):
// - a press within kSectionMarkGrabDistance view pixels of the middle section's mark, or anywhere
//   with the scroll tool (4), takes the sections to the pointer and drags them along while the
//   button is down; not with a region tool on a region (the press selects or edits the region),
//   not while a polygon is being drawn, not on a double click;
// - a click elsewhere (released within kClickDistance view pixels of the press) with any tool
//   puts the sections where it was released, unless it dealt with a region: pressed on a region
//   with a region tool, drew one (a text, a 2D point, a polygon's point) or a polygon is being
//   drawn. The pointer's moves within kClickDistance of the press reach no tool (a click whose
//   hand shook draws no tiny line); a press that moves further does what its tool does (window
//   level, pan, zoom, a region), as before.
//
// Main thread only.
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <optional>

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

    static constexpr double kSectionMarkGrabDistance = 4.0;
    static constexpr double kClickDistance = 3.0;
    // The sections are being dragged along the curve.
    bool isDraggingSection() const { return sectionDrag_; }

protected:
    void mouseDownHandler(const std::optional<platform::Event>& event) override;
    void mouseDraggedHandler(const std::optional<platform::Event>& event) override;
    void mouseUpHandler(const std::optional<platform::Event>& event) override;
    void drawRect(const QRectF& rect) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QTransform imageToView() const override;

private:
    // The relative position along the curve shown at a view point (its image x over the width).
    std::optional<double> sectionPositionAt(const QPointF& viewPoint) const;
    void moveSectionsTo(const platform::Event& event);

    CPRController* controller_ = nullptr;
    std::unique_ptr<CPRCurvedPath> curvedPath_;
    // The press under way: it drags the sections, or it may end as a click that moves them.
    bool sectionDrag_ = false;
    bool clickMayMoveSections_ = false;
    QPointF pressPoint_;
    size_t regionsAtPress_ = 0;
    bool xFlipped_ = false;
    bool yFlipped_ = false;
};
