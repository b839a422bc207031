#pragma once
// The 3D view of the host's surface-rendering window: a VTK renderer in a Qt OpenGL widget that
// shows the iso-surfaces of the series (first = bone, second = teeth), the outline box of the
// volume, the host's 3D points and whatever actors plug-ins add to its renderer.
//
// Coordinates: the renderer's world is patient space in millimetres (DICOM: +x patient left,
// +y posterior, +z superior). Display coordinates are VTK's: pixels of the render window,
// origin bottom-left, y UP. Event locations are in their window's coordinates (Qt's: origin
// top-left, y down); displayPointForEvent converts.
//
// Tools (`currentTool`, a 16-bit host tool number) decide what the left button does:
// 1 move (pan), 2 zoom, 3 rotate about the line of sight, 7 3D rotation (trackball), 16 3D point;
// other numbers rotate like 7. getTool answers the tool of an event: with Option held it is 7,
// with Command 1, with Shift 2, without an event (or a modifier) the current tool.
// - With the 3D point tool a left click calls throw3DPointOnSurface with the click's display
//   position: a click on one of the host's 3D points selects it, a click on any other surface
//   adds a 3D point there (add3DPoint) and its 2D point on the nearest slice
//   (SRController::add2DPoint). Delete or Backspace removes the selected 3D point.
// - Left and Right arrows turn the camera about its view-up by 10 degrees (yaw).
// - Other keys go to the VTK interactor ("r" resets the camera onto the visible objects).
//
// 3D points: eight parallel lists hold, per point, its sphere actor (in the renderer), position,
// radius, colour, display position, position text, text colour and text size. add3DPoint appends
// exactly one entry to each list and one actor to the renderer. Each actor pointer in
// point3DActorArray holds one reference to its actor: whoever takes an entry out of the lists
// takes over that reference (and removes the actor from the renderer when done with it); the
// view releases the references of the entries still listed when it goes.
//
// Iso-surface actors: iso(0) (bone) and iso(1) (teeth), each null while absent. changeActor
// replaces the actor of a surface with a new one built from the series at the given level;
// deleteActor removes it. SRController::renderSurfaces calls them for both surfaces.
//
// Hook points (platform/Hooks.h), class name "SRView", install them with the view as SRView*:
// - "squareView:" void(QObject*)                 the host's "make the view square" command
// - "mouseEntered:" EventSignature               the pointer entered the view
// - "getTool:" GetToolSignature                  the tool of a mouse press (a before-hook may reset
//                                                the event: the current tool is then used)
// - "setCurrentTool:" void(short)
// - "yaw:" void(float)                           turn the camera about its view-up (degrees)
// - "changeActor:::::::::::" ChangeActorSignature a surface was (re)built
// - "deleteActor:" void(long)                    a surface was removed
// - "throw3DPointOnSurface::" void(double, double) a 3D point click (display x, y)
// - "keyDown:", "keyUp:", "mouseDown:", "mouseUp:" EventSignature: the key and left-button
//   input of the view. An event a before-hook resets is not handled.
// Real input reaches them through the VTK widget: key presses and releases, left-button presses
// (and double clicks) and releases, and the pointer entering the widget. Moves, drags, the other
// buttons and the wheel go straight to the VTK interactor.
//
// The view is a plain widget: it can be moved into another container (setParent, a layout) and
// back, also while shown.
//
// Main thread only.
#include <QColor>
#include <QCursor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <vtkSmartPointer.h>

#include "platform/BoxedValues.h"
#include "platform/Events.h"

class QEvent;
class QVTKOpenGLNativeWidget;
class SRController;
class vtkActor;
class vtkCamera;
class vtkGenericOpenGLRenderWindow;
class vtkOrientationMarkerWidget;
class vtkPolyData;
class vtkRenderer;
class vtkRenderWindow;
class vtkRenderWindowInteractor;

// Host tool numbers of the 3D view.
enum SRViewTool : short {
    SRToolMove = 1,
    SRToolZoom = 2,
    SRToolRotate = 3,
    SRTool3DRotate = 7,
    SRTool3DPoint = 16,
};

class SRView : public QWidget {
    Q_OBJECT

public:
    using EventSignature = void(std::optional<platform::Event>);
    using GetToolSignature = short(std::optional<platform::Event>);
    // index (0 first, 1 second), decimate?, decimation (fraction removed), smooth?, smoothing
    // iterations, iso level, resolution, red, green, blue (0..1), opacity.
    using ChangeActorSignature = void(long, bool, float, bool, int, float, float, float, float, float, float);

    // The OpenGL surface format the VTK widget needs (OpenGL 3.2 core, depth and stencil buffers,
    // no multisampling), made the application default. Called by the constructor; call it before
    // the QApplication exists where possible. Idempotent.
    static void prepareSurfaceFormat();

    explicit SRView(SRController* controller, QWidget* parent = nullptr);
    ~SRView() override;
    SRView(const SRView&) = delete;
    SRView& operator=(const SRView&) = delete;

    // ---- Scene ----
    vtkRenderer* aRenderer() const;
    vtkCamera* aCamera() const;
    SRController* controller() const;
    // The outline box of the volume (null without a volume).
    vtkActor* outlineRect() const;
    // Iso-surface actor 0 (first, bone) or 1 (second, teeth); null when absent or out of range.
    // Builds the controller's first surfaces when they are still to be built.
    vtkActor* iso(int index) const;
    // Rebuilds the outline box from the controller's volume.
    void updateOutline();

    // ---- Rendering ----
    // true: redraw at the next paint.
    void setNeedsDisplay(bool flag);
    // Renders now (nothing while the widget has no OpenGL context, i.e. was never shown).
    void display();
    QVTKOpenGLNativeWidget* vtkWidget() const { return vtkWidget_; }
    vtkRenderWindow* renderWindow() const;
    vtkRenderWindowInteractor* getInteractor() const;

    // ---- Orientation widget (axes in the lower-left corner) ----
    void switchOrientationWidget(QObject* sender = nullptr);
    bool isOrientationWidgetOn() const;

    // ---- Camera ----
    // Standard views: axial (from below, anterior up), coronal (from the front, superior up),
    // sagittal (from the patient's left, superior up) and the opposite sagittal (from the right);
    // each shows every visible object (the camera is reset onto them) and redraws.
    void axView(QObject* sender = nullptr);
    void coView(QObject* sender = nullptr);
    void saView(QObject* sender = nullptr);
    void saViewOpposite(QObject* sender = nullptr);
    void yaw(float degrees);
    // Resizes the window so that the view is square (the smaller side).
    void squareView(QObject* sender = nullptr);

    // ---- Surfaces ----
    // What the controller asks for one surface (see changeActor's arguments).
    struct SurfaceRequest {
        bool wanted = false;
        bool useDecimate = false;
        float decimate = 0.0f;
        bool useSmooth = false;
        int smooth = 0;
        float isoValue = 0.0f;
        float resolution = 1.0f;
    };
    // Extracts the wanted surfaces of the two requests at the same time (the second on a worker
    // thread) from the controller's grid; changeActor then takes the prepared mesh whose arguments
    // match instead of extracting it again. discardPreparedSurfaces drops what is left.
    void prepareSurfaces(const SurfaceRequest (&requests)[2]);
    void discardPreparedSurfaces();
    void changeActor(long index, bool useDecimate, float decimate, bool useSmooth, int smooth, float isoValue,
                     float resolution, float red, float green, float blue, float opacity);
    void deleteActor(long index);

    // ---- Tools and cursor ----
    short currentTool() const { return currentTool_; }
    void setCurrentTool(short tool);
    short getTool(std::optional<platform::Event> event);
    // The cursor of the view's tool (the VTK widget shows it); hides QWidget::cursor.
    QCursor cursor() const { return cursor_; }
    bool cursorSet() const { return cursorSet_; }
    void setCursorSet(bool set) { cursorSet_ = set; }
    // Takes the cursor of the tool and shows it on the view.
    void setCursorForView(long tool);

    // ---- 3D points ----
    float point3DDefaultRadius() const { return point3DDefaultRadius_; }
    void setPoint3DDefaultRadius(float radius) { point3DDefaultRadius_ = radius; }
    QList<vtkActor*>& point3DActorArray() { return point3DActors_; }
    QList<platform::Point3D>& point3DPositionsArray() { return point3DPositions_; }
    QList<float>& point3DRadiusArray() { return point3DRadii_; }
    QList<QColor>& point3DColorsArray() { return point3DColors_; }
    QList<platform::Point3D>& point3DDisplayPositionArray() { return point3DDisplayPositions_; }
    // The display place (pixels, the toolkit's display frame) of a world point (mm), as the view
    // shows it now; read whether or not the view was ever drawn.
    void displayPointOf(double x, double y, double z, double display[3]) const;
    QStringList& point3DPositionsStringsArray() { return point3DPositionStrings_; }
    QList<QColor>& point3DTextColorsArray() { return point3DTextColors_; }
    QList<float>& point3DTextSizesArray() { return point3DTextSizes_; }
    // A sphere of point3DDefaultRadius at (x, y, z) in the renderer and one entry in every list.
    void add3DPoint(double x, double y, double z);
    // Removes point `index` from the renderer and from every list that has that entry.
    void remove3DPointAtIndex(int index);
    // The selected 3D point (-1: none); selecting shows it in the selection colour.
    int selected3DPointIndex() const { return selectedPoint_; }
    void select3DPointAtIndex(int index);
    // Deselects every 3D point (each takes its own colour again).
    void unselectAllActors();
    void throw3DPointOnSurface(double x, double y);

    // ---- Input ----
    void keyDown(std::optional<platform::Event> event);
    void keyUp(std::optional<platform::Event> event);
    void mouseDown(std::optional<platform::Event> event);
    void mouseUp(std::optional<platform::Event> event);
    void mouseEntered(std::optional<platform::Event> event);
    // The VTK display position (pixels, origin bottom-left) of an event's location (see the top).
    QPointF displayPointForEvent(const platform::Event& event) const;

private:
    friend class SRVTKWidget;

    void squareViewImpl(QObject* sender);
    void mouseEnteredImpl(std::optional<platform::Event> event);
    short getToolImpl(std::optional<platform::Event> event);
    void setCurrentToolImpl(short tool);
    void yawImpl(float degrees);
    void changeActorImpl(long index, bool useDecimate, float decimate, bool useSmooth, int smooth, float isoValue,
                         float resolution, float red, float green, float blue, float opacity);
    void deleteActorImpl(long index);
    void throw3DPointOnSurfaceImpl(double x, double y);
    void keyDownImpl(std::optional<platform::Event> event);
    void keyUpImpl(std::optional<platform::Event> event);
    void mouseDownImpl(std::optional<platform::Event> event);
    void mouseUpImpl(std::optional<platform::Event> event);

    // The controller's first surfaces are built when the event loop runs after the view was shown.
    void showEvent(QShowEvent* event) override;
    // Qt input of the VTK widget, turned into the hookable members; false: not handled here.
    bool handleWidgetEvent(QEvent* event);
    // Hands an event to the VTK interactor as a Qt event of `type`.
    void forwardToInteractor(const platform::Event& event, int qtType);
    QPointF widgetPointForEvent(const platform::Event& event) const;
    void placeCamera(const double direction[3], const double viewUp[3]);
    void removeIsoActor(int index);

    QPointer<SRController> controller_;
    QVTKOpenGLNativeWidget* vtkWidget_ = nullptr;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> renderWindow_;
    vtkSmartPointer<vtkRenderer> renderer_;
    vtkSmartPointer<vtkOrientationMarkerWidget> orientationWidget_;
    vtkSmartPointer<vtkActor> outline_;
    vtkSmartPointer<vtkActor> iso_[2];
    struct PreparedSurface {
        SurfaceRequest request;
        vtkSmartPointer<vtkPolyData> mesh;
    };
    std::optional<PreparedSurface> prepared_[2];
    class InteractorStyle;
    vtkSmartPointer<InteractorStyle> style_;  // the host's camera style (tools of the left button)
    QEvent* pendingKeyEvent_ = nullptr;  // the Qt key event being handled
    bool renderPending_ = false;

    short currentTool_ = SRTool3DRotate;
    QCursor cursor_;
    bool cursorSet_ = false;

    float point3DDefaultRadius_ = 1.0f;
    QList<vtkActor*> point3DActors_;
    QList<platform::Point3D> point3DPositions_;
    QList<float> point3DRadii_;
    QList<QColor> point3DColors_;
    QList<platform::Point3D> point3DDisplayPositions_;
    QStringList point3DPositionStrings_;
    QList<QColor> point3DTextColors_;
    QList<float> point3DTextSizes_;
    int selectedPoint_ = -1;
};
