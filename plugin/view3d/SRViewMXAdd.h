#pragma once
// The plug-in's extension of the host 3D view (SRView): the host-facing entries of the 3D view (the
// workspace's start and end, the view modes, the hooked input, the picked points, the yaw), its
// queries, the opacities of its own groups and its questions and messages. The entries hand their
// work to role classes with one job each: view3d::PlanActors (the planning actors), view3d::Input
// (keys, mouse, actor interaction), view3d::Picking (picked points), view3d::SectionCuts (the
// transverse-plane outlines), view3d::Camera (camera placements, yaw, bounds); the view's modes and
// workspace steps run through view3d::Modes and view3d::WorkspaceSteps. It is made on the spot on
// the view, SRViewMXAdd(view).mx_setMode(1),
// holds no state of its own and works on the view's MXSRViewPlanState (and the process-wide
// MXSRViewProcessState). The 3D features extend the view in their own classes and folders; this
// class reaches them only through what they register (view3d::Tools, Modes, WorkspaceSteps,
// ActorHandlers, Opacity, SharedAlerts, ModelSlots), the model services and the feature states'
// virtuals.
//
// Units: points and lengths in millimetres in the view's patient space, angles in degrees.
//
// Main thread only, except alertWithLocalizedTitle (any thread).
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <optional>

#include <vtkSmartPointer.h>

#include "platform/Events.h"
#include "plugin/view3d/MXSRViewActors.h"

class CPRCurvedPath;
class SRController;
class SRView;
class vtkActor;
class vtkPolyData;
class vtkProp;

namespace mx {

class MX3DPointTool;
class MXSRDisplayWindowController;
class MXSRViewActors;
struct MXSRViewPlanState;

// Posted with the configured view as object at the end of mx_configure.
inline constexpr char MXSRViewDidOpenNotification[] = "SRViewDidOpenNotification";
// Posted with the view as object when its window closes (mx_windowWillClose).
inline constexpr char MXSRViewDidCloseNotification[] = "SRViewDidCloseNotification";

// View modes.
inline constexpr long MXSRModeNone = 0;
inline constexpr long MXSRModeToothSupportedDrillGuide = 1;
inline constexpr long MXSRModeBoneSupportedDrillGuide = 2;
inline constexpr long MXSRModeICP = 3;

// The colour of implant bodies (0..1).
inline constexpr float MXImplantActorRed = 100.0f / 255.0f;
inline constexpr float MXImplantActorGreen = 100.0f / 255.0f;
inline constexpr float MXImplantActorBlue = 216.0f / 255.0f;
// The offset at which imported models are placed beside the patient (mm).
inline constexpr double MXImportedObjectStartPoint[3] = {70.0, 0.0, 0.0};

class SRViewMXAdd {
public:
    explicit SRViewMXAdd(SRView* view);

    SRView* view() const { return view_; }
    MXSRViewPlanState& state() const;
    // The view of the open workspace (null outside one).
    static SRView* selfForBlock();

    // ==== Workspace: start, end, modes ============================================================

    // Starts the workspace of a newly set-up 3D window: runs the Start steps registered with
    // view3d::WorkspaceSteps (the view's own and the features'). In this order it clears the guide's
    // surface-volume flags (every feature state resets what a new workspace starts without), marks
    // the window open, makes this view the open one, a new actor registry, mode 0, no previous guide
    // mode, model opacities 1, the camera style flag off, matching pair 0; switches the mode toolbar
    // item off; the default opacity preset; restores the imported models; sets up the rulers, the
    // 3D teeth, the radiographic markers, the smile line, the teeth-path tool and the articulator;
    // lets the principal class restore the 3D side of the plan; loads the extraction previews;
    // opacity preset 0 and the default preset again; the arch curve actors at the stored curve
    // opacity; the plug-in menu; posts MXSRViewDidOpenNotification with the view; starts the guide's
    // surface volume when a working model or a wax-up exists and the jaw is known (log "Maxillon :
    // Pre Compute Surface VolumeData"); offers to delete host 3D points left in the view
    // (checkOld3DPoints); and 3 s later loads the transverse outlines of models 0 to 3.
    void mx_configure();
    // Ends the workspace: runs the End steps registered with view3d::WorkspaceSteps. In this order
    // it saves the imported models; marks the window closing and
    // asks running guide builds to stop; closes the guide window, the 3D teeth, the display panel and
    // the clipping window; saves the models again; deletes every planning actor; deletes models 0 to
    // 3 (not asked by the user); forgets the open view and leaves the actor style; releases the
    // guide, the clipping actors, the rulers, the teeth-path tool, the smile line, the markers, the
    // matching landmarks and window, the matching target, the built guide mesh and the guide's
    // surface volume; releases the actor registry, the selected implant and the tooth export; the
    // plug-in menu; posts MXSRViewDidCloseNotification with the view. The closing mark stays set
    // until the next mx_configure (queries answer false, the autosave stops).
    void mx_windowWillClose();
    // Switches the view mode (0 plain viewing, 1 tooth-supported guide design, 2 bone-supported
    // guide design, 3 model matching): the switch steps and the mode's entry registered with
    // view3d::Modes, with the checks, questions and alerts of each mode; a failed
    // check inside modes 1 to 3 ends in mode 0, a missing model (mode 1) or a "No" to the guide
    // deletion keeps the current mode. A request for the current mode is ignored (log "Maxillon :
    // Set same MXSRMode") only while the matching pair was not changed since the last switch.
    void mx_setMode(long mode);
    long mx_getMode() const;
    // "3D Points Found": offers to delete the host's 3D points of the view.
    void checkOld3DPoints();
    // Reloads the display panel's table when a panel exists and the window is not closing.
    void shouldUpdateDisplayWindowController();

    // ---- Queries (false while the window closes, except mx_isClippedIso* and mx_isIso*; the
    // features answer their own in their folders) ----
    bool mx_isClippedIso0() const;
    bool mx_isClippedIso1() const;
    bool mx_isIso0() const;
    bool mx_isIso1() const;
    bool mx_isImplants() const;
    bool mx_isNerves() const;
    bool mx_isUndercutsModel() const;
    // The model that matching moves (the slot view3d::ModelSlots names), null when absent.
    vtkActor* importedActorForICP() const;

    // ==== Plan actors =============================================================================

    // (The actors of the arch curve, the implants, the nerves, the section plane and the selection
    // outlines: view3d::PlanActors.) The principal class's entries:
    void renderAllImplants();
    void deleteAllImplantActors();
    void mx_deleteAllActors();

    // ==== Opacities ==============================================================================

    // The arch curve: 0 deletes its actors; any other value renders them again at that opacity.
    void setCurvedPathActorsOpacity(double opacity);
    double getCurvedPathActorsOpacity() const;
    double getImplantActorsOpacity() const;
    double getImplantTubeActorsOpacity() const;
    // Iso-surfaces and their clipped forms: the actor's opacity (0 without the actor); a setter does
    // nothing without its actor.
    double getIso0SurfaceOpacity() const;
    double getIso1SurfaceOpacity() const;
    double getClippedIso0SurfaceOpacity() const;
    double getClippedIso1SurfaceOpacity() const;
    void setISOSurfaceOpacity(double opacity);
    void setISO1SurfaceOpacity(double opacity);
    void setClippedISOSurfaceOpacity(double opacity);
    void setClippedISO1SurfaceOpacity(double opacity);
    // Model slots 0..6: the stored value (0 outside the range); the setter stores and applies it
    // only when the slot holds a model.
    double getOpacityForImportedActorAtIndex(int slot) const;
    void setOpacity(double opacity, int slot);
    // The host's outline box at opacity 1 / 0 (nothing without one).
    void mx_showOutlineRect();
    void mx_hideOutlineRect();
    // The view's opacity preset number.
    void setTransparencyPreset(int preset);
    int transparencyPreset() const;
    // The 3D view's own groups (SRViewMXAddOpacity.cpp): each stores its value, sets its actors,
    // reloads the display panel and redraws. Every group, the features' too, is reached through
    // view3d::Opacity (MXSROpacity.h) by its id.
    void setImplantActorsOpacity(double opacity);
    void setImplantTubeActorsOpacity(double opacity);
    void setImplantLineActorsOpacity(double opacity);
    void setImplantDirectionLineActorsOpacity(double opacity);
    void setNerveActorsOpacity(double opacity);
    double getImplantLineActorsOpacity() const;
    double getImplantDirectionLineActorsOpacity() const;
    double getNerveActorsOpacity() const;
    int getTransparencyPreset() const { return transparencyPreset(); }
    // Presets of the table (view3d::Opacity::applyPreset): 1 the default, 9 the clipping plane,
    // 11 the boolean operations.
    void setOpacityPresetDefault();
    void setOpacityPresetClippingPlane();
    void setOpacityPresetBoolean();
    // The matching preset of a pair: 0 the model on the surface (7), 1 to 3 presets 14 to 16 (they
    // record 8); another pair is logged and taken as pair 1.
    void setOpacityPresetForICPMode(long icpMode);
    // Applies the preset of a display panel tag (1 to 10; any other tag does nothing).
    void applyOpacityPresetWithTag(int tag);
    // The copy of the opacities a temporary tool restores when it ends.
    void saveCurrentActorsOpacity();
    void loadPreviousActorsOpacity();
    // Model slot toggles: 1 -> 0.5 -> 0 -> 1 (any other value -> 1), only for a slot with a model.
    void toggleImportedActorOpacity();
    void toggleImportedActor2Opacity();
    void toggleOpacityForActorAtIndex(int slot);
    // Opens (made at the first call) and raises the display panel.
    void showOpacityPanel();
    MXSRDisplayWindowController* displayWindowController() const;

    // ==== Keys, mouse and actor interaction ========================================================

    // The handlers of the view's hooked input (SRControllerMXAdd::aspectHook): view3d::Input.
    void mx_keyDown(const std::optional<platform::Event>& event);
    void mx_keyUp(const std::optional<platform::Event>& event);
    void mx_mouseDown(const std::optional<platform::Event>& event);
    void mx_mouseUp(const std::optional<platform::Event>& event);
    // A 3D point click at display position (x, y): view3d::Picking::throw3DPointOnSurface.
    void mx_throw3DPointOnSurface(double x, double y);
    // (The A key, Backspace, the host's 3D points and the interactor's style: view3d::Input.)

    // ==== Questions and messages ==================================================================

    // A question with the localised title, message and two buttons: true when the answer is
    // `yesResponse` (platform::AlertFirstButton or AlertSecondButton).
    static bool askQuestion(const QString& title, const QString& message, const QString& first, const QString& second,
                            int yesResponse);
    // The questions of the 3D view (each feature's own are in its folder, those one feature shows
    // for another through view3d::SharedAlerts): true for the answer named "Yes".
    bool alertDeleteAll3DPoints();
    // Messages.
    void alertErrorTooBigDataVolume();
    void alertNeedOnePoint();
    void alertActorModeDisabledICP();
    void alertNoIso0();
    void alertNoIso1();
    void alertNoIso();
    // A modal message with the localised title and message and the button "OK"; from another
    // thread it is shown later on the main queue and the caller does not wait.
    static void alertWithLocalizedTitle(const QString& title, const QString& message);
    // The end of a long build: a notice titled "Maxillon" with the localised text (the system tray's
    // message where there is one; always the log line "Maxillon : Notice : <text>").
    static void postUserNotification(const QString& text);
    // Every notice is presented, also while the application is frontmost.
    static bool userNotificationCenterShouldPresentNotification() { return true; }

    // ==== Camera and accessors =====================================================================

    // Replaces the host's yaw (view3d::Camera::yaw; the camera placements and the bounds arithmetic
    // are view3d::Camera's).
    void mx_yaw(float angle);
    SRController* mx_getController() const;
    MXSRViewActors* getActors() const;
    // Makes host tool `tool` current on the view, with its cursor.
    void mx_setCurrentTool(int tool);

private:
    SRView* view_;
};

}  // namespace mx
