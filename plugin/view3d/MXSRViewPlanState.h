#pragma once
// The plug-in's state of one host 3D view (SRView): what the 3D view's own extensions (SRViewMXAdd,
// SRControllerMXAdd) keep between calls, and a registry in which every 3D feature (models, guide,
// teeth, measurement) keeps its own state for the view. The extensions are made on the spot for
// each use and hold nothing themselves.
//
// One state per view: forView makes it at the first request and attaches it to the view as a child
// object named "MXSRViewPlanState", so it is destroyed with the view. The view is then already
// being torn down: the state's destructor (and the features' states) do not touch it (sphere actors
// of the point tools stay with the view's renderer, which releases them).
//
// A feature defines its state as a subclass of MXSRViewFeatureState (constructible from the view)
// in its own folder and reaches it with state.feature<T>(); the 3D view knows no feature and calls
// the features' states only through MXSRViewFeatureState.
//
// Main thread only, except where a member says otherwise.
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <vtkActor.h>
#include <vtkInteractorObserver.h>
#include <vtkSmartPointer.h>

#include "platform/Hooks.h"
#include "plugin/core/TypeRegistry.h"

class SRController;
class SRView;
class SRWindowDelegate;
class Toolbar;
class vtkActor;
class vtkProp;

namespace mx {

class MXModelOutlineCache;
class MXSRDisplayWindowController;
class MXSRViewActors;
class MXSRViewContainerController;

// A 3D feature's own state for one view.
class MXSRViewFeatureState {
public:
    virtual ~MXSRViewFeatureState() = default;
    // The 3D window starts a new workspace (SRViewMXAdd::mx_configure): reset what a new workspace
    // starts without.
    virtual void workspaceWillStart() {}
    // The view's delete-all (view3d::PlanActors::mx_deleteAllActors): removes the feature's actors from the
    // view, and the objects the delete-all clears (markers, measures, smile line...) with them.
    virtual void deleteAllActors() {}
};

struct MXSRViewPlanState {
    // The state of `view` (not null), made and attached at the first request.
    static MXSRViewPlanState& forView(SRView* view);
    // The state of `view` when it has one; null otherwise (nothing is made).
    static MXSRViewPlanState* existingForView(const SRView* view);

    explicit MXSRViewPlanState(SRView* view);
    ~MXSRViewPlanState();
    MXSRViewPlanState(const MXSRViewPlanState&) = delete;
    MXSRViewPlanState& operator=(const MXSRViewPlanState&) = delete;

    SRView* const view;  // the owner

    // ---- Workspace ----
    // View mode: 0 plain viewing, 1 tooth-supported guide design, 2 bone-supported guide design,
    // 3 model matching.
    long mode = 0;
    // Set while and after the 3D window closes, until the next workspace start.
    bool windowIsClosing = false;
    // Opacity preset number of the view (view3d::OpacityPreset, OpacityPresetKinds.h; None: none
    // chosen).
    int transparencyPreset = 0;
    // The actor registry of the workspace (none outside a workspace).
    std::unique_ptr<MXSRViewActors> actors;
    // The implant selected in the 3D view (its section key; empty: none).
    QString selectedImplantKey;
    // The plane of the current transverse section (not in the registry), the curve point of that
    // section (patient mm) and its position along the curve, as last drawn.
    vtkSmartPointer<vtkActor> tspPlaneActor;
    std::array<double, 3> tspCenter{};
    float currentTsp = 0.0f;
    // The display panel of the view (made by the first showOpacityPanel; none after the window closed).
    std::unique_ptr<MXSRDisplayWindowController> displayWindowController;
    // The transverse outlines of model slots 0 to 3: a cache per slot (section key -> contours) and
    // its background build (MXModelOutlineCache, SRViewMXAddOutlines.cpp).
    std::array<std::shared_ptr<MXModelOutlineCache>, 4> modelOutlineCaches;

    // ---- Input of the view ----
    // The actor style is the interactor's style (the A key is held).
    bool isTrackballInteractorStyleActor = false;
    // The A key is down (its repeats are ignored).
    bool aKeyDidDown = false;
    // A mouse button is down in the actor style.
    bool mouseDownDidOccured = false;
    // The clipping preview shows its cap (false while a mouse button is down).
    bool showCapDuringPreview = false;
    // "Actor Mode Disabled" was shown since the last mouse-up.
    bool oneShotAlertActorModeDisableFlag = false;
    // The prop pressed in the actor style (compared with the working model at a release).
    vtkProp* pickedActor = nullptr;
    // The interactor's style before the actor style took its place (the view's camera style).
    vtkSmartPointer<vtkInteractorObserver> hostInteractorStyle;
    // While above 0, host yaws of the view are not carried out (the window's set-up).
    int suppressHostYaw = 0;

    // ---- Window controller (SRControllerMXAdd) ----
    // The plug-in's 3D tool number (values of 0 or less: none set yet) and the one set last.
    long mxCurrentTool = -1000;
    long previousTool = 0;
    // The last frame given to the window (screen points).
    QRect minimizedRect;
    // The container of the 3D view with the section slider (a widget of the window; none outside
    // the set-up).
    QPointer<MXSRViewContainerController> srViewContainerController;
    // The plug-in's mini toolbar and its copy of the host toolbar (owned; none outside the set-up),
    // and whether the next swap is the first of the window.
    QPointer<Toolbar> miniToolbar;
    QPointer<Toolbar> normalToolbar;
    bool start = true;
    // The host's own toolbar, given back at the tear-down.
    QPointer<Toolbar> hostToolbar;
    // Hook tokens: the eight method hooks of the view, and its four key and mouse hooks.
    std::vector<platform::HookToken> aspects;
    std::vector<platform::HookToken> aspectsMouseEvent;
    // The window's delegate (close question, miniaturising), given to the controller at set-up.
    std::unique_ptr<SRWindowDelegate> windowDelegate;
    QPointer<SRController> delegateController;
    // The application quits (its windows close without asking).
    bool applicationIsTerminating = false;

    // ---- Features ----
    // The feature state of type T, made from the view at the first request.
    template <class T>
    T& feature() {
        return features_.get<T>(view);
    }
    // The feature state of type T when it was made; null otherwise.
    template <class T>
    T* existingFeature() const {
        return features_.find<T>();
    }
    // Calls `action` with every feature state made so far, in the order they were made.
    void forEachFeature(const std::function<void(MXSRViewFeatureState&)>& action);

private:
    TypeRegistry<MXSRViewFeatureState> features_;
};

// State of the 3D view that lives for the whole plug-in process (one 3D window at a time): the open
// view and its controller for queued blocks and the opacity of the plug-in's actor groups (the
// features keep their own process-wide state in their folders).
struct MXSRViewProcessState {
    static MXSRViewProcessState& shared();

    // The view of the open 3D workspace (set by SRViewMXAdd::mx_configure, cleared when it ends)
    // and its window controller (set by SRControllerMXAdd::mx_configure).
    QPointer<SRView> selfForBlock;
    QPointer<SRController> srControllerForBlock;

    // Opacity of the actor groups by group id (0 hidden .. 1 opaque; view3d::Opacity): a group
    // absent from the map has its initial value.
    std::map<QString, double> groupOpacity;
    // The copy a temporary tool restores when it ends (view3d::Opacity::restoreSaved), by group id.
    using SavedOpacities = std::map<QString, double>;
    SavedOpacities previous;
};

}  // namespace mx
