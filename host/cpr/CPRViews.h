#pragma once
// The views of the curved-reformation window (CPRController):
//
// - CPRMPRDCMView: one of the three orthogonal MPR views. `mprView2` shows the axial image through
//   the window's MPR centre and draws the curve over it; with the curve tool (28) a click adds a node
//   to the window's curve (CPRCurvedPath::addNode with this view's view-to-patient transform, see
//   viewToDicomTransform), a press on a node drags it (CPRCurvedPath::moveControlToken), and a
//   double click (or a click after the curve has its nodes) ends the creation mode. Delete with the
//   curve tool removes the curve (deleteCurrentCurvedPath, hook point "CPRMPRDCMView"
//   "deleteCurrentCurvedPath", void()).
// - CPRStraightenedView: the panoramic (straightened) image of its own copy of the curve. Its frame
//   is observable ("frame", read as "self.frame"; told inside every move or resize of the view).
//   `waitUntilPixUpdate` recomputes the image synchronously from the view's curve.
// - CPRView: the panoramic pane, holding the CPRStraightenedView `reformationView`; its frame is
//   observable the same way.
// - CPRTransverseView: a transverse section across the curve; `sectionType` 0 is the middle section
//   at the curve's transverseSectionPosition, 1 the top section (transverseSectionSpacing mm before
//   it) and 2 the bottom one (that far after it). After every new image the view's origin is reset
//   through setOriginX(0, y) (the "setOriginX:Y:" hook point of DCMView), keeping the vertical pan.
// - CPRClusterView: holds the three transverse views. Every resize goes through the virtual
//   setFrame, which lays the three views out side by side; subclasses override setFrame and
//   mainView.
//
// Every image view is a DCMView: regions, conversions, tools, the DCMView hook points ("mouseDown:",
// "mouseDragged:", "scrollWheel:", "setOriginX:Y:", "drawRect:") and the draw notification.
// Regions of a view stay with the view when its image is recomputed.
//
// Main thread only.
#include <QRect>
#include <QWidget>

#include <memory>

#include "host/imaging/CPRGenerator.h"
#include "host/view2d/DCMView.h"
#include "host/imaging/Point3D.h"
#include "platform/Observable.h"

class CPRController;
class CPRCurvedPath;
class CPRMPRDCMView;

// The camera of an MPR view: where its picture sits in the view and which way is up.
// - Window centre (x, y), in units of half the view's width and height, x to the right and y up:
//   the picture is drawn moved by (x * width / 2, -y * height / 2) view pixels, and the view's
//   conversions move with it. (0, 0) by default.
// - View-up vector (patient space) and roll angle (degrees): stored and read back as set. The
//   picture is drawn in its orientation's fixed frame, whose view-up reset() restores: (0, -1, 0)
//   for the axial view, (0, 0, 1) for the coronal and sagittal views.
// - Force update: setForceUpdate(true) asks the view to redraw; the flag stays set until that
//   drawing has happened.
class CPRCamera {
public:
    explicit CPRCamera(CPRMPRDCMView* view) : view_(view) {}

    double windowCenterX() const { return windowCenterX_; }
    double windowCenterY() const { return windowCenterY_; }
    void setWindowCenterX(double x);
    void setWindowCenterY(double y);
    void setWindowCenter(double x, double y);

    Point3D viewUp() const { return viewUp_; }
    void setViewUp(const Point3D& up) { viewUp_ = up; }
    double rollAngle() const { return rollAngle_; }
    void setRollAngle(double degrees) { rollAngle_ = degrees; }

    bool forceUpdate() const { return forceUpdate_; }
    void setForceUpdate(bool flag);
    // Called by the view once it has drawn.
    void didDraw() { forceUpdate_ = false; }

    // The orientation's view-up, roll 0 and window centre (0, 0).
    void reset();
    static Point3D defaultViewUp(MprOrientation orientation);

private:
    CPRMPRDCMView* view_;
    double windowCenterX_ = 0.0;
    double windowCenterY_ = 0.0;
    Point3D viewUp_{0.0f, -1.0f, 0.0f};
    double rollAngle_ = 0.0;
    bool forceUpdate_ = false;
};

// The renderer behind an MPR view (the view draws its picture itself; this object carries the
// renderer's settings and commands):
// - setCurrentTool / currentTool: the view's tool (CPRMPRDCMView::setCurrentTool).
// - setWindowCenter(p): p in the view's backing-store pixels (convertPointToBacking); pans the view
//   so that the picture point shown at p comes to the centre of the view. windowCenter() answers
//   the last point set.
// - resetImage: the view's picture back to its start: angle 0, camera reset, zoom and pan to fit.
// - lowResLODFactor: how much coarser the renderer draws at low detail; 1 (the view always draws
//   at full resolution) unless set.
class CPRVRView {
public:
    explicit CPRVRView(CPRMPRDCMView* view) : view_(view) {}

    int currentTool() const;
    void setCurrentTool(int tool);
    QPointF windowCenter() const { return windowCenter_; }
    void setWindowCenter(const QPointF& backingPoint);
    void resetImage(QObject* sender = nullptr);
    float lowResLODFactor() const { return lowResLODFactor_; }
    void setLowResLODFactor(float factor) { lowResLODFactor_ = factor; }

private:
    CPRMPRDCMView* view_;
    QPointF windowCenter_;
    float lowResLODFactor_ = 1.0f;
};

// The host tool that draws and edits the curve on the MPR views.
inline constexpr int CPRCurvedPathTool = 28;

// An observable "frame" property that follows a widget's geometry: tell() is called from the
// widget's move and resize events and notifies synchronously with the frame before and after.
class CPRObservableFrame : public platform::Observable {
public:
    CPRObservableFrame();
    QRect observedFrame() const { return frame_; }

protected:
    void frameMayHaveChanged(const QRect& frame);

private:
    QRect frame_;
};

class CPRMPRDCMView : public DCMView {
    Q_OBJECT

public:
    explicit CPRMPRDCMView(QWidget* parent = nullptr);
    ~CPRMPRDCMView() override;

    // Set by the controller when the view is placed in its window.
    void setWindowController(CPRController* controller) { controller_ = controller; }
    CPRController* windowController() const { return controller_; }
    // Sets the orientation and resets the camera to it.
    void setOrientation(MprOrientation orientation);
    MprOrientation orientation() const { return orientation_; }

    // The window's curve (null without a controller).
    CPRCurvedPath* curvedPath() const;
    // Replaces the window's curve by a copy of `path`.
    void setCurvedPath(const CPRCurvedPath& path);
    // Removes every node of the window's curve and ends the creation mode. Hook point.
    void deleteCurrentCurvedPath();

    // View -> patient: viewToPixTransform followed by pixToDicomTransform.
    N3AffineTransform viewToDicomTransform() const;

    bool displayCrossLines() const { return displayCrossLines_; }
    void setDisplayCrossLines(bool display);
    float angleMPR() const { return angleMPR_; }
    void setAngleMPR(float angle) { angleMPR_ = angle; update(); }
    float LOD() const { return lod_; }
    void setLOD(float lod) { lod_ = lod; }
    void setDontUseAutoLOD(bool flag) { dontUseAutoLOD_ = flag; }
    bool dontUseAutoLOD() const { return dontUseAutoLOD_; }
    // Zoom and pan back to the whole image (the camera's window centre and view-up stay).
    void restoreCamera();
    CPRVRView* vrView() const { return vrView_.get(); }
    CPRCamera* camera() const { return camera_.get(); }
    // A point of the view in backing-store pixels (times the device pixel ratio).
    QPointF convertPointToBacking(const QPointF& point) const { return point * devicePixelRatioF(); }
    // Redraws with the window's current MPR image.
    void updateViewMPR();
    DCMPix* pix() const { return curDCM(); }

protected:
    void mouseDownHandler(const std::optional<platform::Event>& event) override;
    void mouseDraggedHandler(const std::optional<platform::Event>& event) override;
    void mouseUpHandler(const std::optional<platform::Event>& event) override;
    void keyDownHandler(const platform::Event& event) override;
    void drawRect(const QRectF& rect) override;
    // The picture moved by the camera's window centre.
    QTransform imageToView() const override;

private:
    void deleteCurrentCurvedPathImpl();

    std::unique_ptr<CPRCamera> camera_;
    std::unique_ptr<CPRVRView> vrView_;

    CPRController* controller_ = nullptr;
    MprOrientation orientation_ = MprOrientation::Axial;
    bool displayCrossLines_ = true;
    float angleMPR_ = 0.0f;
    float lod_ = 1.0f;
    bool dontUseAutoLOD_ = false;
    int draggedToken_ = -1;
};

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

class CPRView : public QWidget, public CPRObservableFrame {
    Q_OBJECT

public:
    explicit CPRView(QWidget* parent = nullptr);
    ~CPRView() override;
    CPRStraightenedView* reformationView() const { return reformationView_; }
    void setFrame(const QRect& frame) { setGeometry(frame); }
    QRect frame() const { return geometry(); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CPRStraightenedView* reformationView_ = nullptr;
};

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
    void drawRect(const QRectF& rect) override;
    QTransform imageToView() const override;

private:
    CPRController* controller_ = nullptr;
    int sectionType_ = Middle;
    std::unique_ptr<CPRCurvedPath> curvedPath_;
    double sectionPosition_ = 0.0;
    bool yFlipped_ = false;
};

class CPRClusterView : public QWidget {
    Q_OBJECT

public:
    explicit CPRClusterView(QWidget* parent = nullptr);
    ~CPRClusterView() override;

    // Takes the three transverse views as children (top, middle, bottom).
    void setTransverseViews(CPRTransverseView* top, CPRTransverseView* middle, CPRTransverseView* bottom);
    CPRTransverseView* topTransverseView() const { return top_; }
    CPRTransverseView* middleTransverseView() const { return middle_; }
    CPRTransverseView* bottomTransverseView() const { return bottom_; }

    // Moves and resizes the cluster, then lays the three views out side by side (every resize of
    // the cluster comes here). Subclasses lay them out their own way.
    virtual void setFrame(const QRect& frame);
    QRect frame() const { return geometry(); }
    // The view the cluster belongs to: the middle transverse view here.
    virtual QWidget* mainView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Draws the background between the views.
    virtual void drawRect(const QRectF& rect);

private:
    CPRTransverseView* top_ = nullptr;
    CPRTransverseView* middle_ = nullptr;
    CPRTransverseView* bottom_ = nullptr;
    bool inSetFrame_ = false;
};
