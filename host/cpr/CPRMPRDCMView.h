#pragma once
// One of the three orthogonal MPR views of the curved-reformation window (CPRController).
// `mprView2` shows the axial image through the window's MPR centre and draws the curve over it;
// with the curve tool (28) a click adds a node to the window's curve (CPRCurvedPath::addNode with
// this view's view-to-patient transform, see viewToDicomTransform), a press on a node drags it
// (CPRCurvedPath::moveControlToken), and a double click (or a click after the curve has its nodes)
// ends the creation mode. Delete with the curve tool removes the curve (deleteCurrentCurvedPath,
// hook point "CPRMPRDCMView" "deleteCurrentCurvedPath", void()).
//
// MPR planes (CPRController.h): the view shows its orientation's plane through the window's MPR
// centre and, while its cross lines are shown, the lines where the other two planes cut it (each
// plane in its own colour, planeLineColor). The plane of the view moves along its normal, slice by
// slice: the wheel by one slice per notch (away from the user: along the normal, +z, +y or +x),
// Up and Down by one slice, Page Up and Page Down by kMprPageSlices (Up and Page Up along the
// normal). Dragging a line moves that plane so that its line follows the pointer. A drag starts
// only at a single left press
// - with any tool but the curve tool (28), whose presses add and move curve nodes wherever they
//   fall, so that a line never takes a press meant for the curve;
// - within kPlaneLineGrabDistance view pixels of a line (the nearest line when several are that
//   close);
// - not on a region of the view when the tool is a region tool (such a press selects or edits
//   the region, as everywhere), and not while a polygon is being drawn (the press adds its point).
// Any other press goes to the tool as before.
//
// The view is a DCMView: regions, conversions, tools, the DCMView hook points ("mouseDown:",
// "mouseDragged:", "scrollWheel:", "setOriginX:Y:", "drawRect:") and the draw notification. Its
// camera (CPRCamera) places the picture; its renderer object (CPRVRView) carries the renderer's
// settings and commands.
//
// Main thread only.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

#include "host/cpr/CPRCamera.h"
#include "host/cpr/CPRVRView.h"
#include "host/imaging/CPRGenerator.h"  // MprOrientation
#include "host/imaging/DCMPix.h"
#include "host/imaging/N3Geometry.h"
#include "host/view2d/DCMView.h"
#include "platform/Events.h"

class CPRController;
class CPRCurvedPath;

// The host tool that draws and edits the curve on the MPR views.
inline constexpr int CPRCurvedPathTool = 28;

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

    // ---- The other planes' lines ----
    struct PlaneLine {
        MprOrientation plane;  // the plane the line belongs to
        QPointF from, to;      // its ends across the volume, in view coordinates
    };
    // The lines drawn over this view (none while the cross lines are hidden, without an image or
    // without a window).
    std::vector<PlaneLine> planeLines() const;
    // The plane whose line lies nearest the view point, within kPlaneLineGrabDistance.
    std::optional<MprOrientation> planeLineAt(const QPointF& viewPoint) const;
    static constexpr double kPlaneLineGrabDistance = 4.0;
    static QColor planeLineColor(MprOrientation plane);
    // The plane being dragged by its line, if any.
    std::optional<MprOrientation> draggedPlane() const { return draggedPlane_; }

protected:
    void mouseDownHandler(const std::optional<platform::Event>& event) override;
    void mouseDraggedHandler(const std::optional<platform::Event>& event) override;
    void mouseUpHandler(const std::optional<platform::Event>& event) override;
    void scrollWheelHandler(const std::optional<platform::Event>& event) override;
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
    std::optional<MprOrientation> draggedPlane_;
};
