/*
 * Shows up to two isosurface meshes, an outline box of the volume and pickable sphere markers in
 * one VTK renderer inside a Qt widget. Key, left-button and enter events of the inner VTK widget
 * reach handleWidgetEvent, become platform events and pass through hookable methods to their Impl
 * bodies; what those do not consume is handed to VTK by forwardToInteractor. prepareSurfaces can
 * extract both meshes ahead, and a changeActor call with equal settings then takes the finished
 * mesh. The markers live in parallel lists that share one index. Scene changes ask for a render
 * through setNeedsDisplay, which merges requests into one queued render.
 */
#include "host/surface/SRView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QVBoxLayout>

#include <QVTKInteractor.h>
#include <QVTKOpenGLNativeWidget.h>
#include <vtkActor.h>
#include <vtkAxesActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkImageData.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkOrientationMarkerWidget.h>
#include <vtkOutlineSource.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <algorithm>
#include <cmath>
#include <future>

#include "host/imaging/IsoSurface.h"
#include "host/surface/SRController.h"
#include "host/widgets/ButtonMatrix.h"
#include "platform/Hooks.h"
#include "platform/Log.h"

namespace {

const QColor kPointColor(255, 40, 40);
const QColor kSelectedPointColor(255, 230, 0);
const QColor kPointTextColor(255, 255, 255);
constexpr float kPointTextSize = 12.0f;
constexpr float kYawStep = 10.0f;

// Command becomes Qt's Control and Control becomes Qt's Meta, the pairing Qt itself uses on macOS.
// Each flag is tested on its own, so Shift with Option yields both Qt modifiers.
Qt::KeyboardModifiers qtModifiers(quint64 flags) {
    Qt::KeyboardModifiers modifiers;
    if (flags & platform::ModifierFlag::Shift) modifiers |= Qt::ShiftModifier;
    if (flags & platform::ModifierFlag::Command) modifiers |= Qt::ControlModifier;
    if (flags & platform::ModifierFlag::Option) modifiers |= Qt::AltModifier;
    if (flags & platform::ModifierFlag::Control) modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Shared by changeActorImpl and prepareSurfaces, so a mesh made ahead and one made on demand get
// identical options from the same settings.
IsoSurfaceOptions optionsOf(bool useDecimate, float decimate, bool useSmooth, int smooth, float isoValue) {
    IsoSurfaceOptions options;
    options.level = isoValue;
    options.decimate = useDecimate;
    options.decimateReduction = decimate;
    options.smooth = useSmooth;
    options.smoothIterations = smooth;
    return options;
}

// VTK wants colour components from 0 to 1, hence the F getters: 255, 40, 40 becomes about 1.0,
// 0.157, 0.157. A null actor is ignored.
void setActorColor(vtkActor* actor, const QColor& color) {
    if (actor) actor->GetProperty()->SetColor(color.redF(), color.greenF(), color.blueF());
}

}  // namespace

// The VTK widget of the view: hands key and left-button input to the view's hookable members
// and everything else to VTK.
class SRVTKWidget : public QVTKOpenGLNativeWidget {
public:
    SRVTKWidget(SRView* view, QWidget* parent) : QVTKOpenGLNativeWidget(parent), view_(view) {}
    // Calls the base class directly and so skips the override below. forwardToInteractor relies on
    // this: sent through event() instead, a forwarded key or click would come back to
    // handleWidgetEvent and recurse.
    bool interactorEvent(QEvent* event) { return QVTKOpenGLNativeWidget::event(event); }

protected:
    // Events the view declines, such as mouse moves and the other buttons, go straight to VTK. A
    // drag therefore begins with a forwarded press and continues with moves that the view does not
    // touch.
    bool event(QEvent* event) override {
        if (view_->handleWidgetEvent(event)) return true;
        return QVTKOpenGLNativeWidget::event(event);
    }

private:
    SRView* view_;
};

// The host's camera style: the left button moves the camera as the view's tool says.
class SRView::InteractorStyle : public vtkInteractorStyleTrackballCamera {
public:
    static InteractorStyle* New();
    vtkTypeMacro(InteractorStyle, vtkInteractorStyleTrackballCamera);

    // Set by mouseDownImpl just before it forwards the press. It is read only when the button goes
    // down, so a drag keeps the motion it started with.
    short leftButtonTool = SRTool3DRotate;

    // Replaces the base style's own choice by Shift and Ctrl, since getToolImpl has already turned
    // the modifiers into a tool. No matching release handler is needed: the base class ends
    // whichever motion is running.
    void OnLeftButtonDown() override {
        const int* position = this->Interactor->GetEventPosition();
        this->FindPokedRenderer(position[0], position[1]);
        if (!this->CurrentRenderer) return;
        // Directs the following moves and the release to this style until the base class lets go
        // of the focus on button up.
        this->GrabFocus(this->EventCallbackCommand);
        switch (leftButtonTool) {
        case SRToolMove: this->StartPan(); break;
        case SRToolZoom: this->StartDolly(); break;
        case SRToolRotate: this->StartSpin(); break;
        default: this->StartRotate(); break;
        }
    }

    // Only "r" (reset the camera onto the visible objects); VTK's other keys stay off.
    void OnChar() override {
        const char key = this->Interactor->GetKeyCode();
        if (key != 'r' && key != 'R') return;
        const int* position = this->Interactor->GetEventPosition();
        this->FindPokedRenderer(position[0], position[1]);
        if (!this->CurrentRenderer) return;
        this->CurrentRenderer->ResetCamera();
        this->Interactor->Render();
    }
};
vtkStandardNewMacro(SRView::InteractorStyle);

// The default format only affects surfaces created after it is set, so the constructor calls this
// before it makes the VTK widget. The static flag turns later calls into no-ops.
void SRView::prepareSurfaceFormat() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    QSurfaceFormat format = QVTKOpenGLNativeWidget::defaultFormat();
    // Software OpenGL (Xvfb, Mesa) renders fastest and picks exactly without multisampling.
    format.setSamples(0);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

// The order matters: the interactor is reached through the render window, so the style and the
// axes marker can be attached only after the VTK widget has been given that window.
SRView::SRView(SRController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    prepareSurfaceFormat();
    setObjectName(QStringLiteral("SRView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    vtkWidget_ = new SRVTKWidget(this, this);
    vtkWidget_->setFormat(QSurfaceFormat::defaultFormat());
    vtkWidget_->setObjectName(QStringLiteral("SRViewVTKWidget"));
    vtkWidget_->setFocusPolicy(Qt::StrongFocus);
    vtkWidget_->setMouseTracking(true);
    layout->addWidget(vtkWidget_);
    setMinimumSize(200, 150);

    renderWindow_ = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    renderWindow_->SetMultiSamples(0);
    vtkWidget_->setRenderWindow(renderWindow_.Get());
    renderer_ = vtkSmartPointer<vtkRenderer>::New();
    renderer_->SetBackground(0.0, 0.0, 0.0);
    renderWindow_->AddRenderer(renderer_);

    style_ = vtkSmartPointer<InteractorStyle>::New();
    style_->SetDefaultRenderer(renderer_);
    if (vtkRenderWindowInteractor* interactor = getInteractor()) interactor->SetInteractorStyle(style_);

    // The patient axes in the lower-left corner: L (+x), P (+y), S (+z).
    auto axes = vtkSmartPointer<vtkAxesActor>::New();
    axes->SetXAxisLabelText("L");
    axes->SetYAxisLabelText("P");
    axes->SetZAxisLabelText("S");
    orientationWidget_ = vtkSmartPointer<vtkOrientationMarkerWidget>::New();
    orientationWidget_->SetOrientationMarker(axes);
    if (vtkRenderWindowInteractor* interactor = getInteractor()) {
        orientationWidget_->SetInteractor(interactor);
        orientationWidget_->SetDefaultRenderer(renderer_);
        orientationWidget_->SetCurrentRenderer(renderer_);
        orientationWidget_->SetViewport(0.0, 0.0, 0.18, 0.18);
        orientationWidget_->SetEnabled(1);
        // Keeps the marker from being dragged or resized with the mouse.
        orientationWidget_->InteractiveOff();
    }

    setCursorForView(currentTool_);
    // Comes before coView so that the first camera placement has the volume's box to frame.
    updateOutline();
    coView(nullptr);
}

SRView::~SRView() {
    // The references the 3D point lists still hold.
    for (vtkActor* actor : point3DActors_) {
        if (!actor) continue;
        renderer_->RemoveActor(actor);
        // Gives up the reference that add3DPoint got from vtkActor::New; RemoveActor only releases
        // the renderer's own.
        actor->Delete();
    }
    point3DActors_.clear();
    // Switched off and detached while the interactor and the renderer still exist, as disabling
    // the marker works on both.
    if (orientationWidget_) {
        orientationWidget_->SetEnabled(0);
        orientationWidget_->SetInteractor(nullptr);
        orientationWidget_ = nullptr;
    }
}

SRController* SRView::controller() const { return controller_.data(); }

vtkRenderer* SRView::aRenderer() const { return renderer_.Get(); }

vtkActor* SRView::outlineRect() const { return outline_.Get(); }

vtkCamera* SRView::aCamera() const { return renderer_->GetActiveCamera(); }

// Not a plain read: the controller's ensureSurfaces runs first. The result is null for an index
// other than 0 or 1 and for a slot without a surface.
vtkActor* SRView::iso(int index) const {
    if (controller_) controller_->ensureSurfaces();
    return index >= 0 && index < 2 ? iso_[index].Get() : nullptr;
}

void SRView::showEvent(QShowEvent* event) {
    // Right after the event, so that settings applied as the window opens are built only once.
    QPointer<SRController> controller(controller_);
    // With this as the context object, Qt drops the queued call if the view is destroyed first;
    // the QPointer covers the controller going away.
    QMetaObject::invokeMethod(
        this,
        [controller] {
            if (controller) controller->ensureSurfaces();
        },
        Qt::QueuedConnection);
    QWidget::showEvent(event);
}

// Rebuilds the box from the controller's current volume, or leaves none if there is no valid
// volume. It neither requests a render nor moves the camera, so the caller decides on both.
void SRView::updateOutline() {
    if (outline_) {
        renderer_->RemoveActor(outline_);
        outline_ = nullptr;
    }
    if (!controller_ || !controller_->volume().isValid()) return;
    // Eight corners with three coordinates each.
    double corners[24];
    controller_->volume().patientCorners(corners);
    auto source = vtkSmartPointer<vtkOutlineSource>::New();
    // The oriented type draws the box from the eight corners rather than from axis-aligned bounds,
    // so it follows a tilted volume.
    source->SetBoxTypeToOriented();
    source->SetCorners(corners);
    // The mapper receives the output data and not a pipeline connection, so the source has to be
    // run by hand here and may be released on return.
    source->Update();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    mapper->SetInputData(source->GetOutput());
    outline_ = vtkSmartPointer<vtkActor>::New();
    outline_->SetMapper(mapper);
    // Otherwise a pick in throw3DPointOnSurfaceImpl could hit an edge of the box instead of the
    // surface.
    outline_->PickableOff();
    outline_->GetProperty()->SetColor(0.6, 0.6, 0.6);
    renderer_->AddActor(outline_);
}

// ---- Rendering ----

void SRView::setNeedsDisplay(bool flag) {
    // Passing false does not cancel a render that is already queued.
    if (!flag) return;
    // One render for the requests made until the event loop runs again.
    if (renderPending_) return;
    renderPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before drawing, so a request made during the render queues another one
            // instead of being swallowed.
            renderPending_ = false;
            display();
        },
        Qt::QueuedConnection);
}

void SRView::display() {
    if (renderWindow_) renderWindow_->Render();
}

vtkRenderWindow* SRView::renderWindow() const { return renderWindow_.Get(); }

vtkRenderWindowInteractor* SRView::getInteractor() const { return renderWindow_ ? renderWindow_->GetInteractor() : nullptr; }

void SRView::switchOrientationWidget(QObject* sender) {
    (void)sender;
    if (!orientationWidget_ || !orientationWidget_->GetInteractor()) return;
    orientationWidget_->SetEnabled(orientationWidget_->GetEnabled() ? 0 : 1);
    if (orientationWidget_->GetEnabled()) orientationWidget_->InteractiveOff();
    setNeedsDisplay(true);
}

bool SRView::isOrientationWidgetOn() const { return orientationWidget_ && orientationWidget_->GetEnabled(); }

// ---- Camera ----

void SRView::placeCamera(const double direction[3], const double viewUp[3]) {
    // Expects direction as a unit vector pointing from the camera towards the scene. With
    // direction (0, 1, 0), centre (0, 0, 0) and distance 500 the camera lands at (0, -500, 0) and
    // looks along +y.
    vtkCamera* camera = aCamera();
    double bounds[6];
    renderer_->ComputeVisiblePropBounds(bounds);
    double centre[3] = {0, 0, 0};
    // With nothing visible VTK returns inverted bounds, minimum above maximum, and the centre
    // stays at the origin.
    if (bounds[0] <= bounds[1])
        for (int a = 0; a < 3; ++a) centre[a] = (bounds[2 * a] + bounds[2 * a + 1]) / 2;
    // Only a provisional distance, since ResetCamera below moves the camera to fit the scene. The
    // minimum of 1 keeps the position apart from the focal point, without which there would be no
    // view direction.
    const double distance = std::max(camera->GetDistance(), 1.0);
    camera->SetFocalPoint(centre);
    camera->SetPosition(centre[0] - direction[0] * distance, centre[1] - direction[1] * distance,
                        centre[2] - direction[2] * distance);
    camera->SetViewUp(viewUp);
    camera->OrthogonalizeViewUp();
    renderer_->ResetCamera();
    renderer_->ResetCameraClippingRange();
    setNeedsDisplay(true);
}

void SRView::axView(QObject* sender) {
    (void)sender;
    // Looks from the feet towards the head with the front of the body up, which puts the patient's
    // left (+x) on the right of the screen.
    const double direction[3] = {0, 0, 1}, up[3] = {0, -1, 0};
    placeCamera(direction, up);
}

void SRView::coView(QObject* sender) {
    (void)sender;
    // Looks from the front towards the back with the head up; the patient's left is again on the
    // right of the screen.
    const double direction[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    placeCamera(direction, up);
}

void SRView::saView(QObject* sender) {
    (void)sender;
    // Looks from the patient's left side towards the right, so the back (+y) is on the right of
    // the screen.
    const double direction[3] = {-1, 0, 0}, up[3] = {0, 0, 1};
    placeCamera(direction, up);
}

void SRView::saViewOpposite(QObject* sender) {
    (void)sender;
    // The mirror of saView: seen from the patient's right side, with the front on the right of the
    // screen.
    const double direction[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    placeCamera(direction, up);
}

// The pattern of all hookable members here: the public method passes a name, a signature and its
// Impl to hookPoint. Calling an Impl directly would bypass the hook, which is why keyDownImpl
// calls yaw and mouseDownImpl calls getTool.
void SRView::yaw(float degrees) { platform::hookPoint<"SRView", "yaw:", void(float)>(this, &SRView::yawImpl, degrees); }

void SRView::yawImpl(float degrees) {
    vtkCamera* camera = aCamera();
    // VTK's Yaw swings the focal point around the camera, so the camera turns on the spot and the
    // scene slides sideways rather than rotating about its centre.
    camera->Yaw(degrees);
    camera->OrthogonalizeViewUp();
    // The near and far planes were fitted to the old direction and could cut into the surfaces
    // after the turn.
    renderer_->ResetCameraClippingRange();
    setNeedsDisplay(true);
}

void SRView::squareView(QObject* sender) {
    platform::hookPoint<"SRView", "squareView:", void(QObject*)>(this, &SRView::squareViewImpl, sender);
}

void SRView::squareViewImpl(QObject* sender) {
    (void)sender;
    QWidget* top = window();
    const int side = std::min(width(), height());
    if (!top || top == this || side <= 0) return;
    // Changes the top-level window by the difference between the view's size and the square. A
    // view of 800 x 600 in a window of 1000 x 700 gives 800 x 700, which makes the view square if
    // the layout passes the whole change on to it.
    top->resize(top->size() - size() + QSize(side, side));
}

// ---- Surfaces ----

void SRView::changeActor(long index, bool useDecimate, float decimate, bool useSmooth, int smooth, float isoValue,
                         float resolution, float red, float green, float blue, float opacity) {
    platform::hookPoint<"SRView", "changeActor:::::::::::", ChangeActorSignature>(
        this, &SRView::changeActorImpl, index, useDecimate, decimate, useSmooth, smooth, isoValue, resolution, red, green,
        blue, opacity);
}

void SRView::changeActorImpl(long index, bool useDecimate, float decimate, bool useSmooth, int smooth, float isoValue,
                             float resolution, float red, float green, float blue, float opacity) {
    if (index < 0 || index > 1) {
        platform::logError("SRView: no surface " + std::to_string(index));
        return;
    }
    // The old actor goes first, so each early return below leaves the slot empty rather than
    // showing a surface with outdated settings.
    removeIsoActor(static_cast<int>(index));
    setNeedsDisplay(true);
    if (!controller_) return;
    vtkSmartPointer<vtkPolyData> mesh;
    std::optional<PreparedSurface>& prepared = prepared_[index];
    // Every setting that shapes the mesh must match exactly, floats included. Colour and opacity
    // are left out because they are applied to the actor afterwards.
    if (prepared && prepared->request.useDecimate == useDecimate && prepared->request.decimate == decimate &&
        prepared->request.useSmooth == useSmooth && prepared->request.smooth == smooth && prepared->request.isoValue == isoValue &&
        prepared->request.resolution == resolution) {
        mesh = prepared->mesh;
        // A prepared mesh is used once. One that does not match stays in its slot until it is
        // taken, replaced or discarded.
        prepared.reset();
    } else {
        vtkImageData* grid = controller_->volumeAtResolution(resolution);
        if (!grid) return;
        mesh = IsoSurface::extract(grid, optionsOf(useDecimate, decimate, useSmooth, smooth, isoValue), controller_->volume().toPatient);
    }
    if (!mesh) return;
    if (mesh->GetNumberOfPoints() == 0) {
        platform::log("SRView: no surface at level " + std::to_string(isoValue));
        return;
    }
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    mapper->SetInputData(mesh);
    // Makes the actor's colour count even if the mesh carries scalars, which the mapper would
    // otherwise colour by.
    mapper->ScalarVisibilityOff();
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    vtkProperty* property = actor->GetProperty();
    property->SetColor(red, green, blue);
    property->SetOpacity(opacity);
    property->SetAmbient(0.1);
    property->SetDiffuse(0.9);
    property->SetSpecular(0.2);
    property->SetSpecularPower(20);
    renderer_->AddActor(actor);
    iso_[index] = actor;
}

void SRView::prepareSurfaces(const SurfaceRequest (&requests)[2]) {
    // Old results are dropped even if nothing new can be made. The call blocks until both
    // extractions are done, and a slot that was not wanted or has no grid stays empty, so
    // changeActorImpl extracts that surface itself.
    discardPreparedSurfaces();
    if (!controller_) return;
    // The grids of the wanted resolutions are made here (the controller keeps them); each
    // extraction reads its own shallow copy of its grid.
    vtkSmartPointer<vtkImageData> grids[2];
    for (int index = 0; index < 2; ++index) {
        if (!requests[index].wanted) continue;
        vtkImageData* grid = controller_->volumeAtResolution(requests[index].resolution);
        if (!grid) continue;
        grids[index] = vtkSmartPointer<vtkImageData>::New();
        grids[index]->ShallowCopy(grid);
    }
    vtkMatrix4x4* toPatient = controller_->volume().toPatient;
    auto extract = [toPatient](vtkImageData* grid, const SurfaceRequest& r) {
        return IsoSurface::extract(grid, optionsOf(r.useDecimate, r.decimate, r.useSmooth, r.smooth, r.isoValue), toPatient);
    };
    std::future<vtkSmartPointer<vtkPolyData>> second;
    // Started before the calling thread begins its own extraction, so the two run side by side.
    // The worker gets a raw grid pointer, which holds because grids is declared before the future
    // and outlives it; the request is copied into the task.
    if (grids[1]) second = std::async(std::launch::async, extract, grids[1].Get(), requests[1]);
    if (grids[0]) prepared_[0] = PreparedSurface{requests[0], extract(grids[0], requests[0])};
    // The future is valid only if a worker was started; get() waits for its mesh.
    if (second.valid()) prepared_[1] = PreparedSurface{requests[1], second.get()};
}

void SRView::discardPreparedSurfaces() {
    prepared_[0].reset();
    prepared_[1].reset();
}

void SRView::deleteActor(long index) {
    platform::hookPoint<"SRView", "deleteActor:", void(long)>(this, &SRView::deleteActorImpl, index);
}

void SRView::deleteActorImpl(long index) {
    if (index < 0 || index > 1) return;
    removeIsoActor(static_cast<int>(index));
    setNeedsDisplay(true);
}

void SRView::removeIsoActor(int index) {
    if (!iso_[index]) return;
    renderer_->RemoveActor(iso_[index]);
    iso_[index] = nullptr;
}

// ---- Tools and cursor ----

void SRView::setCurrentTool(short tool) {
    platform::hookPoint<"SRView", "setCurrentTool:", void(short)>(this, &SRView::setCurrentToolImpl, tool);
}

void SRView::setCurrentToolImpl(short tool) {
    currentTool_ = tool;
    // Passes the tool on to the controller's button matrices. The cursor is not set by this method
    // itself; that is the job of setCursorForView.
    if (controller_) controller_->selectToolInMatrices(tool);
}

short SRView::getTool(std::optional<platform::Event> event) {
    return platform::hookPoint<"SRView", "getTool:", GetToolSignature>(this, &SRView::getToolImpl, std::move(event));
}

// Option wins over Command and Command over Shift, so Shift with Command gives SRToolMove. A
// modifier also overrides the point tool: an Option click rotates instead of placing a point. With
// no event, or none of these keys, the current tool applies.
short SRView::getToolImpl(std::optional<platform::Event> event) {
    if (event) {
        const quint64 flags = event->modifierFlags();
        if (flags & platform::ModifierFlag::Option) return SRTool3DRotate;
        if (flags & platform::ModifierFlag::Command) return SRToolMove;
        if (flags & platform::ModifierFlag::Shift) return SRToolZoom;
    }
    return currentTool_;
}

void SRView::setCursorForView(long tool) {
    switch (tool) {
    case SRToolMove: cursor_ = QCursor(Qt::OpenHandCursor); break;
    case SRToolZoom: cursor_ = QCursor(Qt::SizeVerCursor); break;
    case SRToolRotate:
    case SRTool3DRotate: cursor_ = QCursor(Qt::SizeAllCursor); break;
    case SRTool3DPoint: cursor_ = QCursor(Qt::CrossCursor); break;
    default: cursor_ = QCursor(Qt::ArrowCursor); break;
    }
    // The cursor is also kept in cursor_, from which mouseEnteredImpl sets it again when the
    // pointer returns.
    vtkWidget_->setCursor(cursor_);
}

// ---- 3D points ----

void SRView::add3DPoint(double x, double y, double z) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetCenter(x, y, z);
    sphere->SetRadius(point3DDefaultRadius_);
    sphere->SetThetaResolution(16);
    sphere->SetPhiResolution(16);
    sphere->Update();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    mapper->SetInputData(sphere->GetOutput());
    vtkActor* actor = vtkActor::New();  // the list's reference
    actor->SetMapper(mapper);
    setActorColor(actor, kPointColor);
    renderer_->AddActor(actor);

    double display[3];
    displayPointOf(x, y, z, display);

    // Eight lists get one entry each, and the same index means the same point in all of them. A
    // new per-point list has to be filled here and trimmed in remove3DPointAtIndex.
    point3DActors_ << actor;
    point3DPositions_ << platform::Point3D(x, y, z);
    point3DRadii_ << point3DDefaultRadius_;
    point3DColors_ << kPointColor;
    // Calculated for the camera as it stands now; placeCamera and yawImpl do not recalculate it.
    point3DDisplayPositions_ << platform::Point3D(display[0], display[1], display[2]);
    point3DPositionStrings_ << QString::asprintf("%.2f, %.2f, %.2f", x, y, z);
    point3DTextColors_ << kPointTextColor;
    point3DTextSizes_ << kPointTextSize;
    setNeedsDisplay(true);
}

void SRView::displayPointOf(double x, double y, double z, double display[3]) const {
    // World to view through the camera's own projection (the one the renderer uses), then view to
    // display. The renderer's cached world-to-view matrix is not used: this toolkit version compares
    // the aspect it was made for, never set before its first use, when it is asked for the first
    // time (a point added before the view was ever drawn, as the guide's nodes of a reopened plan).
    const double world[4] = {x, y, z, 1.0};
    double view[4];
    renderer_->GetActiveCamera()->GetCompositeProjectionTransformMatrix(renderer_->GetTiledAspectRatio(), 0.0, 1.0)->MultiplyPoint(world, view);
    // The perspective divide: (2, 1, 4, 4) becomes (0.5, 0.25, 1). It is skipped for a zero fourth
    // component, which would divide by zero.
    if (view[3] != 0.0)
        for (int i = 0; i < 3; ++i) view[i] /= view[3];
    renderer_->SetViewPoint(view[0], view[1], view[2]);
    renderer_->ViewToDisplay();
    renderer_->GetDisplayPoint(display);
}

void SRView::remove3DPointAtIndex(int index) {
    if (index < 0 || index >= point3DActors_.size()) return;
    vtkActor* actor = point3DActors_.takeAt(index);
    if (actor) {
        renderer_->RemoveActor(actor);
        actor->Delete();
    }
    // The check per list tolerates one that is shorter than the actor list.
    auto drop = [index](auto& list) {
        if (index < list.size()) list.removeAt(index);
    };
    drop(point3DPositions_);
    drop(point3DRadii_);
    drop(point3DColors_);
    drop(point3DDisplayPositions_);
    drop(point3DPositionStrings_);
    drop(point3DTextColors_);
    drop(point3DTextSizes_);
    // Keeps the selection on the same point after the lists close up: with point 3 selected,
    // removing 1 makes it 2, removing 3 clears it and removing 5 leaves it alone.
    if (selectedPoint_ == index)
        selectedPoint_ = -1;
    else if (selectedPoint_ > index)
        --selectedPoint_;
    setNeedsDisplay(true);
}

void SRView::select3DPointAtIndex(int index) {
    // Runs before the index check, so an invalid index such as -1 clears the selection. It also
    // queues the render, which happens after the new colour is set below.
    unselectAllActors();
    if (index < 0 || index >= point3DActors_.size() || !point3DActors_[index]) return;
    setActorColor(point3DActors_[index], kSelectedPointColor);
    selectedPoint_ = index;
}

void SRView::unselectAllActors() {
    for (int k = 0; k < point3DActors_.size(); ++k)
        setActorColor(point3DActors_[k], k < point3DColors_.size() ? point3DColors_[k] : kPointColor);
    selectedPoint_ = -1;
    setNeedsDisplay(true);
}

void SRView::throw3DPointOnSurface(double x, double y) {
    platform::hookPoint<"SRView", "throw3DPointOnSurface::", void(double, double)>(
        this, &SRView::throw3DPointOnSurfaceImpl, x, y);
}

// Takes display coordinates as made by displayPointForEvent: device pixels counted from the bottom
// left. A hit on an existing marker selects it, a hit on anything else pickable adds a marker
// there, and a miss changes nothing.
void SRView::throw3DPointOnSurfaceImpl(double x, double y) {
    auto picker = vtkSmartPointer<vtkCellPicker>::New();
    // A fraction of the window's diagonal: at 1000 pixels this is half a pixel.
    picker->SetTolerance(0.0005);
    if (!picker->Pick(x, y, 0, renderer_)) return;
    const int index = static_cast<int>(point3DActors_.indexOf(picker->GetActor()));
    if (index >= 0) {
        select3DPointAtIndex(index);
        return;
    }
    double p[3];
    picker->GetPickPosition(p);
    add3DPoint(p[0], p[1], p[2]);
    // The same position goes to the controller as well, narrowed to float.
    if (controller_)
        controller_->add2DPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    setNeedsDisplay(true);
}

// ---- Input ----

void SRView::keyDown(std::optional<platform::Event> event) {
    platform::hookPoint<"SRView", "keyDown:", EventSignature>(this, &SRView::keyDownImpl, std::move(event));
}

void SRView::keyDownImpl(std::optional<platform::Event> event) {
    if (!event) return;
    switch (event->keyCode()) {
    case platform::KeyCode::Delete:
    case platform::KeyCode::ForwardDelete:
        // The key is consumed even when no point is selected, and does not reach VTK.
        if (selectedPoint_ >= 0) remove3DPointAtIndex(selectedPoint_);
        return;
    case platform::KeyCode::LeftArrow: yaw(kYawStep); return;
    case platform::KeyCode::RightArrow: yaw(-kYawStep); return;
    default: forwardToInteractor(*event, QEvent::KeyPress); return;
    }
}

void SRView::keyUp(std::optional<platform::Event> event) {
    platform::hookPoint<"SRView", "keyUp:", EventSignature>(this, &SRView::keyUpImpl, std::move(event));
}

void SRView::keyUpImpl(std::optional<platform::Event> event) {
    if (event) forwardToInteractor(*event, QEvent::KeyRelease);
}

void SRView::mouseDown(std::optional<platform::Event> event) {
    platform::hookPoint<"SRView", "mouseDown:", EventSignature>(this, &SRView::mouseDownImpl, std::move(event));
}

void SRView::mouseDownImpl(std::optional<platform::Event> event) {
    if (!event) return;
    const short tool = getTool(event);
    if (tool == SRTool3DPoint) {
        const QPointF display = displayPointForEvent(*event);
        // No press is forwarded for the point tool, so no camera motion starts. The release still
        // goes to VTK through mouseUpImpl and finds no motion to end.
        throw3DPointOnSurface(display.x(), display.y());
        return;
    }
    // Must be set before forwarding, because OnLeftButtonDown reads it during that call.
    style_->leftButtonTool = tool;
    forwardToInteractor(*event, QEvent::MouseButtonPress);
}

void SRView::mouseUp(std::optional<platform::Event> event) {
    platform::hookPoint<"SRView", "mouseUp:", EventSignature>(this, &SRView::mouseUpImpl, std::move(event));
}

void SRView::mouseUpImpl(std::optional<platform::Event> event) {
    if (event) forwardToInteractor(*event, QEvent::MouseButtonRelease);
}

void SRView::mouseEntered(std::optional<platform::Event> event) {
    platform::hookPoint<"SRView", "mouseEntered:", EventSignature>(this, &SRView::mouseEnteredImpl, std::move(event));
}

void SRView::mouseEnteredImpl(std::optional<platform::Event> event) {
    (void)event;
    vtkWidget_->setCursor(cursor_);
}

QPointF SRView::widgetPointForEvent(const platform::Event& event) const {
    QWidget* window = event.window() ? event.window() : this->window();
    const QPointF location = event.locationInWindow();
    if (window == vtkWidget_) return location;
    // Mapping the window's origin into the widget gives the negated offset: for a widget at (10,
    // 30) it is (-10, -30), so window point (110, 130) becomes (100, 100).
    if (window->isAncestorOf(vtkWidget_)) return location + QPointF(vtkWidget_->mapFrom(window, QPoint(0, 0)));
    // A window that does not contain the widget has no parent chain to map through, so the way
    // leads over screen coordinates.
    return location + QPointF(vtkWidget_->mapFromGlobal(window->mapToGlobal(QPoint(0, 0))));
}

QPointF SRView::displayPointForEvent(const platform::Event& event) const {
    const QPointF p = widgetPointForEvent(event);
    const double ratio = vtkWidget_->effectiveDevicePixelRatio();
    const int* size = renderWindow_->GetSize();
    // The render window may have no size yet, in which case the widget's height in device pixels
    // stands in.
    const double height = size[1] > 0 ? size[1] : vtkWidget_->height() * ratio;
    // Qt counts logical pixels from the top, VTK device pixels from the bottom. At ratio 2 and
    // height 600, point (100, 50) becomes (200, 499); the -1 maps the top row to 599 rather than
    // 600.
    return QPointF(p.x() * ratio, height - p.y() * ratio - 1);
}

void SRView::forwardToInteractor(const platform::Event& event, int qtType) {
    auto* widget = static_cast<SRVTKWidget*>(vtkWidget_);
    const Qt::KeyboardModifiers modifiers = qtModifiers(event.modifierFlags());
    if (qtType == QEvent::KeyPress || qtType == QEvent::KeyRelease) {
        // While a Qt key event is being handled, the original is passed on, because it still has
        // its key code. The type check keeps a press from being answered with a pending release.
        if (pendingKeyEvent_ && pendingKeyEvent_->type() == qtType) {
            widget->interactorEvent(pendingKeyEvent_);
            return;
        }
        // An event that did not come from Qt has only its characters and modifiers to offer, so
        // the key code is 0.
        QKeyEvent key(static_cast<QEvent::Type>(qtType), 0, modifiers, event.characters());
        widget->interactorEvent(&key);
        return;
    }
    const QPointF local = widgetPointForEvent(event);
    const QPointF inWindow = local + QPointF(vtkWidget_->mapTo(window(), QPoint(0, 0)));
    const QPointF onScreen = local + QPointF(vtkWidget_->mapToGlobal(QPoint(0, 0)));
    // Qt reports the buttons held after the event, so a release of the left button lists none.
    const Qt::MouseButtons buttons = qtType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent mouse(static_cast<QEvent::Type>(qtType), local, inWindow, onScreen, Qt::LeftButton, buttons, modifiers);
    widget->interactorEvent(&mouse);
}

bool SRView::handleWidgetEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const platform::Event converted = platform::Event::fromQKeyEvent(*key, window());
        platform::CurrentEventScope scope(converted);
        // Saved and restored so that a key event handled inside another one does not lose the
        // outer one, and so that no pointer to a finished event remains.
        QEvent* previous = pendingKeyEvent_;
        pendingKeyEvent_ = event;
        if (event->type() == QEvent::KeyPress)
            keyDown(converted);
        else
            keyUp(converted);
        pendingKeyEvent_ = previous;
        // Keys always count as handled, so VTK sees only those that forwardToInteractor passes on.
        return true;
    }
    case QEvent::MouseButtonPress:
    // A double click counts as another press; mouseDownImpl forwards it to VTK as an ordinary
    // MouseButtonPress.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const platform::Event converted = platform::Event::fromQMouseEvent(*mouse, window());
        platform::CurrentEventScope scope(converted);
        if (event->type() == QEvent::MouseButtonRelease)
            mouseUp(converted);
        else
            mouseDown(converted);
        return true;
    }
    case QEvent::Enter: {
        // The position is taken from the global cursor and mapped through the widget into window
        // coordinates, the form in which platform events carry it.
        const QPointF inWindow = QPointF(vtkWidget_->mapTo(window(), vtkWidget_->mapFromGlobal(QCursor::pos())));
        const platform::Event converted = platform::Event::mouseEvent(
            platform::EventType::MouseEntered, inWindow, platform::Event::modifierFlagsFromQt(QGuiApplication::keyboardModifiers()),
            0, 0, window());
        platform::CurrentEventScope scope(converted);
        mouseEntered(converted);
        return false;  // VTK sees the pointer enter too
    }
    default: return false;
    }
}
