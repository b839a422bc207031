#pragma once
// The host's image view: shows one image of a slice list with a window/level grey scale, zoom and
// pan, draws the regions of that image over it, and lets the user draw and edit regions with the
// mouse. The 2D viewer (ViewerController) holds one; the curved-reformation views derive from it.
//
// Coordinates:
// - View coordinates are the widget's (Qt): origin top-left, y DOWN, in view pixels.
// - Image coordinates are those of regions and DCMPix: pixels, y down, (i, j) the CENTRE of the
//   pixel in column i and row j. ConvertFromNSView2GL and ConvertFromGL2NSView convert between the
//   two; an event's locationInWindow is first brought into the view with convertPoint(p, nullptr).
// - Placement: the image centre lies at the view centre moved by `origin` (in image pixels, x to
//   the right, y down) times the zoom; `scaleValue` is view pixels per image column; rows are drawn
//   pixelSpacingY / pixelSpacingX times as high, so the image shows in its true proportions.
// - Patient coordinates are millimetres (DICOM patient space) through the current image.
//
// Tools (`currentTool`, the numbers the plug-ins use): 0 window/level, 1 move, 2 zoom, 4 scroll
// (browse the images); region tools 5 length line, 9 oval, 10 open polygon, 11 closed polygon,
// 13 text, 19 2D point (the tool number is the type of the region it draws). Other numbers do
// nothing with the mouse in this view (subclasses give them a meaning).
//
// Region tools, left button:
// - a press on a handle of a selected region (a point of a line or polygon, an end of an oval's
//   axis) drags that handle; a press on a region selects it (mode 2; a region in mode 3 stays in 3),
//   deselects the others, posts OsirixROISelectedNotification and drags the whole region; a double
//   click on a region opens its information window (ROIWindow). A region changed by a drag is in
//   mode 3 (selected for editing) and posts OsirixROIChangeNotification while it moves;
// - a press elsewhere deselects every region and draws a new one of the tool's type: a length line
//   from the press to the release, an oval centred on the press whose semi-axes follow the
//   pointer, a text ("Text") or 2D point at the press (dragged while the button is down), or a
//   polygon: each click adds a point, a double click or Return ends it (Escape drops it). A new
//   region is in mode 3 while it is drawn; when it is finished it is selected (mode 2) and
//   OsirixROISelectedNotification is posted. A click that draws nothing (a line or oval of no size,
//   a polygon of too few points) leaves no region and posts nothing.
// - Delete or Backspace removes the selected regions of the image and posts
//   OsirixROIRemovedFromArrayNotification for each (see HostNotifications.h for what posts it).
// Other tools: 0 drags the window level (right: wider, down: higher level), 1 pans, 2 zooms (up:
// larger), 4 browses the images. The wheel and the Up / Down / Page Up / Page Down keys browse the
// images in every tool.
//
// Events: every key and mouse event (presses, drags, releases, moves, wheel, enter and exit) goes
// first to the loaded plug-ins (PluginManager::dispatchEvent, with `eventViewer()` as the viewer)
// while it is the current event; an event a plug-in consumes goes no further. The rest reach
// mouseDown / mouseDragged / mouseUp / scrollWheel / keyDown.
//
// Hook points (platform/Hooks.h), class name "DCMView", for every view of this class and its
// subclasses (install them with the object as a DCMView*):
// - "mouseDown:", "mouseDragged:", "scrollWheel:": DCMView::EventSignature
//   (void(std::optional<platform::Event>)); a before-hook may replace the event or reset it, and
//   the view then handles no event;
// - "setOriginX:Y:": void(float, float);
// - "drawRect:": void(QRectF), the drawing of the image and regions (the rectangle to redraw).
// OsirixDrawObjectsNotification (object: this view as a DCMView*) is posted after every draw,
// after the "drawRect:" hooks.
//
// Main thread only.
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/imaging/N3Geometry.h"
#include "host/records/ROI.h"
#include "platform/Events.h"

class QPainter;
class QPolygonF;
class Viewer2D;

// Host tool numbers.
enum DCMViewTool : int {
    DCMToolWindowLevel = 0,
    DCMToolMove = 1,
    DCMToolZoom = 2,
    DCMToolScroll = 4,
    DCMToolLength = 5,
    DCMToolOval = 9,
    DCMToolOpenPolygon = 10,
    DCMToolClosedPolygon = 11,
    DCMToolText = 13,
    DCMToolPoint2D = 19,
};

class DCMView : public QWidget {
    Q_OBJECT

public:
    // The signature of the event hook points.
    using EventSignature = void(std::optional<platform::Event>);

    explicit DCMView(QWidget* parent = nullptr);
    ~DCMView() override;

    // ---- Images and regions ----
    // Shows `pixList` with one region list per image in `roiLists` (made to match when null or
    // shorter); both are shared with the caller. Keeps the current index when it is still valid,
    // else shows the first image.
    void setPixels(std::shared_ptr<DCMPixList> pixList, std::shared_ptr<std::vector<ROIList>> roiLists);
    std::shared_ptr<DCMPixList> dcmPixList() const { return pixList_; }
    std::shared_ptr<std::vector<ROIList>> dcmRoiList() const { return roiLists_; }
    long numberOfImages() const;
    // Index of the image shown; -1 without images.
    long curImage() const { return curImage_; }
    // Shows image `index` (limited to the list); emits indexChanged when it changes.
    void setIndex(long index);
    // The image shown, or null.
    DCMPix* curDCM() const;
    // The same, shared (for a region that keeps its image).
    std::shared_ptr<DCMPix> sharedCurDCM() const;
    // The regions of the image shown (a list that belongs to no image when there is none).
    ROIList& curRoiList();
    // The current image's pixel spacings (mm); 0 without an image.
    double pixelSpacingX() const;
    double pixelSpacingY() const;
    // The regions of the current image in mode 2 or 3, in list order.
    ROIList selectedROIs() const;
    // The topmost selectable region of the current image under the image point (within 5 view
    // pixels of a line, inside or on an oval or closed polygon, on a text's label), or null.
    ROIPtr clickInROI(const QPointF& imagePoint) const;
    // Where a text region's text is drawn, in view coordinates: its lines from the region's point
    // (the start of the first line's baseline), with their shadow. While that point lies inside the
    // view the box is moved in as far as needed to lie inside the view too (the left and top edges
    // win over the right and bottom ones), so that a label placed near an edge is not cut.
    QRectF textRegionRect(const ROI& roi) const;
    // Sets every region of the current image to mode 0.
    void deselectAllROIs();

    // ---- Display ----
    float curWL() const { return wl_; }
    float curWW() const { return ww_; }
    // Window level and width (the width is at least 1).
    void setWLWW(float wl, float ww);
    // Level and width that span the values of the current image.
    void setFullDynamicWLWW();

    float scaleValue() const { return scale_; }
    void setScaleValue(float scale);
    // Zoom and pan that show the whole image centred.
    void scaleToFit();
    QPointF origin() const { return origin_; }
    void setOrigin(const QPointF& origin);
    // Sets the origin; hook point "setOriginX:Y:".
    void setOriginX(float x, float y);

    // Schedules a redraw (with true); `display` redraws now.
    void setNeedsDisplay(bool flag = true);
    void display();
    // Place in the parent (or on the screen for a window) and the view's own rectangle.
    QRect frame() const { return geometry(); }
    QRect bounds() const { return rect(); }

    // ---- Tools ----
    int currentTool() const { return currentTool_; }
    // Selects a tool; a polygon being drawn is finished first.
    void setCurrentTool(int tool);
    // The tool of the mouse action under way (set at each press).
    int currentMouseEventTool() const { return currentMouseEventTool_; }
    void setCurrentMouseEventTool(int tool) { currentMouseEventTool_ = tool; }
    // The tool an event works with: the current tool.
    int getTool(const platform::Event& event) const;
    // True for the tools that draw regions (5, 9, 10, 11, 13, 19).
    bool roiTool(int tool) const;
    // A polygon is being drawn click by click.
    bool isDrawingPolygon() const { return polygon_ != nullptr; }

    // ---- Conversions ----
    // A point of `fromView` (the view's window when null) in this view's coordinates.
    QPointF convertPoint(const QPointF& point, const QWidget* fromView) const;
    // View point -> image point, and back.
    QPointF ConvertFromNSView2GL(const QPointF& viewPoint) const;
    QPointF ConvertFromGL2NSView(const QPointF& imagePoint) const;
    // View point -> patient point through the current image (false without an image).
    bool ConvertFromNSView2DICOM(const QPointF& viewPoint, double dicom[3]) const;
    // Patient point -> view point of its projection onto the current image's plane.
    QPointF ConvertFromDICOM2NSView(const double dicom[3]) const;
    // The same as transforms of (x, y, z): view -> image (z unchanged) and image -> patient (z in
    // mm along the image normal), through the current image (identity without one).
    N3AffineTransform viewToPixTransform() const;
    N3AffineTransform pixToDicomTransform() const;
    // The angle between two vectors in radians, [0, pi]; 0 when either is the zero vector.
    static double angleBetweenVector(N3Vector a, N3Vector b);

    // ---- Events ----
    // The object given to plug-ins as the viewer of this view's events; the window when unset.
    void setEventViewer(QObject* viewer) { eventViewer_ = viewer; }
    QObject* eventViewer() const;
    // The 2D viewer the view belongs to (its event viewer when that is one), or null.
    Viewer2D* viewerController() const;

    // The view's handling of the events that the plug-ins left (see the top of this file).
    void mouseDown(const platform::Event& event);
    void mouseDragged(const platform::Event& event);
    void mouseUp(const platform::Event& event);
    void scrollWheel(const platform::Event& event);
    void keyDown(const platform::Event& event);

signals:
    void indexChanged(long index);
    void windowLevelChanged(float wl, float ww);
    void toolChanged(int tool);

protected:
    // What the event methods do after their hook points.
    virtual void mouseDownHandler(const std::optional<platform::Event>& event);
    virtual void mouseDraggedHandler(const std::optional<platform::Event>& event);
    virtual void mouseUpHandler(const std::optional<platform::Event>& event);
    virtual void scrollWheelHandler(const std::optional<platform::Event>& event);
    virtual void keyDownHandler(const platform::Event& event);
    virtual void setOriginHandler(float x, float y);
    // Draws the image and the regions (behind the "drawRect:" hook point).
    virtual void drawRect(const QRectF& rect);
    void drawImage(QPainter& painter);
    void drawROIs(QPainter& painter);

    // Offers an event to the plug-ins; true when one consumed it.
    bool offerToPlugins(const platform::Event& event);

    // Image (drawn frame: pixel (i, j) covers [i, i + 1)) -> view. The drawing, the conversions
    // and the region handling all go through it, so a subclass that mirrors or shifts the picture
    // here keeps them consistent.
    virtual QTransform imageToView() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { None, WindowLevel, Pan, Zoom, Scroll, NewRegion, MoveRegion, MoveHandle };
    struct DragState {
        Drag kind = Drag::None;
        QPointF startView;
        QPointF lastView;
        ROIPtr roi;
        int handle = -1;
        bool creating = false;  // the region is being drawn
        bool changed = false;
        float startWL = 0, startWW = 0, startScale = 1;
        QPointF startOrigin;
        long startIndex = 0;
    };

    void handleQtMouse(QMouseEvent* event);
    // Offers an event of the widget to the plug-ins while it is the current event; what they leave
    // goes to `handle` (null: nowhere).
    void deliverEvent(const platform::Event& event, void (DCMView::*handle)(const platform::Event&));
    // Offers the pointer entering or leaving the view to the plug-ins.
    void offerCrossing(platform::EventType type);
    QPointF eventViewPoint(const platform::Event& event) const;
    // Handle index of a selected region under the view point (roi out), -1 when none.
    int handleAt(const QPointF& viewPoint, ROIPtr& roi) const;
    std::vector<QPointF> handlesOf(const ROI& roi) const;
    // A region's outline in view coordinates: an oval's ellipse as a polygon, the points of a line
    // or polygon; empty for a text or 2D point.
    QPolygonF regionOutline(const ROI& roi) const;
    void startRegion(int tool, const QPointF& imagePoint);
    void dragRegion(const QPointF& viewPoint);
    void finishDrag();
    void finishPolygon();
    void keepNewRegion(const ROIPtr& roi, bool keep);
    void cancelPolygon();
    void removeFromCurrentList(const ROIPtr& roi);
    void selectOnly(const ROIPtr& roi);
    void deleteSelectedROIs();
    void openInfoWindow(const ROIPtr& roi);
    void postSelected(const ROIPtr& roi);
    void postChanged(const ROIPtr& roi);
    void drawROI(QPainter& painter, const ROI& roi) const;
    double imageRatio() const;

    std::shared_ptr<DCMPixList> pixList_;
    std::shared_ptr<std::vector<ROIList>> roiLists_;
    ROIList noImageRois_;
    long curImage_ = -1;

    float wl_ = 0.0f;
    float ww_ = 0.0f;
    float scale_ = 1.0f;
    QPointF origin_;
    bool fitted_ = true;  // zoom follows the view size until the user zooms or pans

    int currentTool_ = DCMToolWindowLevel;
    int currentMouseEventTool_ = DCMToolWindowLevel;
    DragState drag_;
    ROIPtr polygon_;  // polygon being drawn, click by click

    QPointer<QObject> eventViewer_;
};
