#pragma once
// The plug-in's extension of the host 3D window controller (SRController): the window's set-up for
// planning and its tear-down, the mini toolbar and the copy of the host toolbar, the surface
// presets, the plug-in's 3D tool number, the actions of the toolbar matrices and the method hooks on
// the 3D view. Made on the spot on the controller: SRControllerMXAdd(controller).surfacePresetBone().
// It holds nothing itself; its state lives in the state of the controller's view
// (MXSRViewPlanState) and in MXSRViewProcessState.
//
// Toolbar actions take the sending button matrix and read the tag of its selected cell; a null
// sender, or a tag not listed, does nothing.
//
// Main thread only.
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include "host/records/ROI.h"
#include "platform/NotificationCenter.h"

class ButtonMatrix;
class QAction;
class QMainWindow;
class SRController;
class SRView;
class Toolbar;

namespace mx {

// Identifiers of the items of the mini toolbar (and of the bone-supported guide item, which the
// item factory knows but the mini toolbar does not show).
inline constexpr char MXSRMiniTbTools[] = "MXSRMiniTbTools";
inline constexpr char MXSRMiniTbMode[] = "MXSRMiniTbMode";
inline constexpr char MXSRMiniTbBSTool[] = "MXSRMiniTbBSTool";
inline constexpr char MXSRMiniTbOrientation[] = "MXSRMiniTbOrientation";
inline constexpr char MXSRMiniTbMXTools[] = "MXSRMiniTbMXTools";
inline constexpr char MXSRMiniTbTranspTool[] = "MXSRMiniTbTranspTool";
// The plug-in's copy of the host toolbar and its mini toolbar.
inline constexpr char MXNormalToolbarIdentifier[] = "Maxillon SR Toolbar Id2";
inline constexpr char MXMiniToolbarIdentifier[] = "Maxillon Mini SR Toolbar Id2";
// The window's application-deactivation notice (object: the application).
inline constexpr char MXApplicationDidResignActiveNotification[] = "NSApplicationDidResignActiveNotification";

// The smallest minimum width of the 3D window (screen points).
inline constexpr int MX3DViewerMinSize = 850;
// The state given to the 3D window's close button: always disabled.
inline constexpr bool MXSRViewWindowCloseButtonIsEnabled = false;

// The plug-in's 3D tools are numbered from 100 (below 100: host tools of the 3D view); each feature
// defines its numbers and registers them (view3d::Tools, MXSRTools.h).
// The host tool of the mini toolbar's "Camera Move" button.
inline constexpr long MXSRToolCameraMove = 18;

class SRControllerMXAdd {
public:
    explicit SRControllerMXAdd(SRController* controller);

    SRController* controller() const { return controller_; }
    // The controller of the open 3D workspace (null outside one).
    static SRController* srControllerForBlock();

    // ==== The window ============================================================================

    // Sets the window up for planning, in this order: the controller becomes the open one, no
    // plug-in toolbars yet, no hooks, no tool; the window placed beside the panoramic window
    // (frameBesidePanoramicWindow) and floating; the 3D view moved into the section slider's
    // container, in the place the view had; the title "Maxillon - 3D View"; the mini toolbar; the
    // window-will-close and application-deactivation observers; the hooks on the view; the minimum
    // width (the larger of half the screen width and 850, no more than the screen's usable width).
    // The controller's window delegate becomes the plug-in's (close question, miniaturising).
    void mx_configure();
    // The 3D window's frame beside the panoramic window (frames in screen coordinates, y downwards).
    // The placement counts y upwards from the screen's bottom edge: x = panoramic x + 30, lower edge
    // = the panoramic window's lower edge + half its height + 10, width = the larger of half the
    // screen width and 850, height = half the screen height + 20. So the window covers the upper
    // half of the panoramic window, its lower edge 10 points above the panoramic window's middle.
    // The frame is then moved (and shrunk only where it is larger) to lie inside the screen's usable
    // area `available` (the whole `screen` when empty), with `titleBar` points above it kept on the
    // screen for the window's title bar.
    static QRect frameBesidePanoramicWindow(const QRect& panoramic, const QRect& screen, const QRect& available,
                                            int titleBar = 0);
    // Applies the controller's saved surface settings, shows the coronal view, the Default surface
    // preset, starts the view's workspace (SRViewMXAdd::mx_configure), refreshes the panoramic marks,
    // the nerves and the plan's implants in 3D.
    void mx_setSettings();
    // Stores the frame, gives it to the window and makes the window floating (nothing for an empty
    // rectangle).
    void mx_minimizeWindowToRect(const QRect& rect);
    // The window's delegate: the close button stays disabled across miniaturising; the close
    // question (asked while a planning run is active and not stopping, the application does not
    // quit, and the preference "askForClosingSRViewKey" is on); a window that may close is torn
    // down first.
    void windowWillMiniaturize();
    void windowDidDeminiaturize();
    bool windowShouldClose();
    // A window closes: this controller's window is torn down.
    void mx_windowWillCloseNotificationObserver(const platform::Notification& notification);
    // The application was deactivated: the floating window is miniaturised while the panoramic
    // window fills more than 80 % of the screen in both directions.
    void mx_applicationDidResignActiveNotification(const platform::Notification& notification);
    // Undoes the set-up: the hooks, the host's toolbar back, the observers, the 3D view back where it
    // was (the container goes), the view's workspace ends, the plug-in toolbars go.
    void windowWillClose();
    // The close button of a window on or off; its state.
    static void setCloseButtonEnabled(QMainWindow* window, bool enabled);
    static bool isCloseButtonEnabled(const QMainWindow* window);

    // ==== Toolbars ==============================================================================

    // Swaps between the mini toolbar and the copy of the host toolbar (made at the first swap; the
    // first swap of a window fills the mini toolbar and shows it).
    void swapToolbars();
    // The copy of the host toolbar is the current toolbar.
    bool hasOsiriXToolbar() const;
    // Gives the controller the host's toolbar back when the mini toolbar is current.
    void restoreOsiriXToolBar();
    // The identifiers inserted, each at position 0, into the mini toolbar.
    static QStringList miniToolbarItemIdentifiers();
    static void toolbarRemoveAllItemsForToolbar(Toolbar* toolbar);
    // Every cell of the mode item / the panels item of the current toolbar off.
    void toolbarSetMXSRMiniToolbarItemStateOff();
    void toolbarSetMXSRMiniToolbarTranspItemStateOff();
    // The controller's 2D point regions that mirror the host's 3D points.
    ROIList& mx_getRoi2DPointsArray();

    // ==== Surface presets: set the surface settings, store them (_mx_saveSettings) and rebuild the
    // surfaces. ====
    // Bone 500 and teeth 1100, both white and opaque; resolution 0.6, decimation 0.2, smoothing 10.
    void surfacePresetDefault();
    // Bone 450, white and opaque, teeth off; resolution 0.5, decimation 0.2, smoothing 10.
    void surfacePresetBone();
    // Bone 500 and teeth 1200, both white and opaque; resolution 0.5, decimation 0.2, smoothing 10.
    void surfacePresetArtifacts();
    // One surface at -550, white and opaque, second off; resolution 1.0, decimation 0.1; smoothing
    // unchanged.
    void surfacePresetDuplicate();
    // Stores the 13 surface settings under their names in the controller's settings (its blending
    // settings while its fusion settings flag is set).
    void _mx_saveSettings();

    // ==== 3D tools ==============================================================================
    // Makes 3D tool `tool` current. Nothing when it is the tool set last. Below 100 (and not
    // negative) it becomes the view's host tool; from 100 on the tool's `selected` handler runs
    // (MXSRTools.h; registered by the feature) and the view takes the host's 3D point tool (16).
    // A negative number changes no host tool. The tool left behind gets its `ended` handler (the
    // new number already stored as the previous tool). The number is then stored.
    void mx_setMxCurrentTool(long tool);
    // The current 3D tool: the stored number when above 0, else the tag selected in the tools matrix
    // of the current toolbar ("MXSRMiniTbTools"), else -1.
    long mx_getMXCurrentTool();
    // Selects a tool as if its button was pressed: stores the number; a tool registered as chosen
    // through the host's 3D point tool (ToolHandlers::hostPointTool) only makes that tool current;
    // any other number selects the cell with that tag in every tools matrix of the current toolbar
    // (when it has one) and makes the tool current (mx_setMxCurrentTool).
    void mx_selectToolsMatrixCellWithTag(int tag);

    // ==== Toolbar actions ========================================================================
    // Any tag t: mx_setMxCurrentTool(t).
    void mx_setDefaultTool(ButtonMatrix* sender);
    // The action a feature registered for the tag (the models' matching pairs, the guide's design
    // modes); nothing for another tag.
    void mx_setMode(ButtonMatrix* sender);
    // Registers the action of a mode button tag: false (and an error logged, nothing changed) when
    // the tag is registered already or the action is empty. Main thread only.
    static bool addModeAction(int tag, std::function<void(SRView*)> action);
    // Removes the action of a mode button tag (tests).
    static void removeModeAction(int tag);
    // 0: axial view, 1: coronal, 2: sagittal, 3: opposite sagittal (the host view's axView, coView,
    // saView, saViewOpposite), 9: opposite axial (view3d::Camera::mx_axViewOpposite).
    void mx_setOrientation(ButtonMatrix* sender);
    // 1: cycles the opacity of the iso-surfaces 1 -> 0.2 -> 0 -> 1 (toggleIsoSurfaceTransparency);
    // 2, 3, 4: the working model's, wax-up's and antagonist's opacity (1 -> 0.5 -> 0 -> 1, for a
    // slot that holds a model); then, for every tag, the view's opacity preset becomes 0.
    void mx_toggleTransparency(ButtonMatrix* sender);
    // 1: the display panel; 2: the implant information panel; other tags: the action a feature
    // registered for them (3: the tooth window).
    void mx_miniTool(ButtonMatrix* sender);
    // Registers the action of a mini-tool button tag (replacing the one it had); an empty action
    // removes it. Main thread only.
    static void setMiniToolAction(int tag, std::function<void(SRView*)> action);

    // The iso-surface opacity cycle 1 -> 0.2 -> 0 -> 1: from the clipped first surface's opacity
    // (the clipped second's) when a surface is clipped, else from the first surface's (the
    // second's; nothing without either). The next value goes to both clipped surfaces, or else to
    // both surfaces and to the controller's first transparency setting.
    void toggleIsoSurfaceTransparency();

    // ==== Hooks on the view ======================================================================
    // The eight method hooks on the view (square view, pointer entering, tool query, tool change,
    // yaw, surface rebuilt and removed, 3D point click), then aspectHookMouseEvents. A hook that
    // cannot be installed is logged ("Maxillon : SRC aspect<n> is nil").
    void aspectHook();
    // The key and mouse hooks (keyDown, keyUp, mouseDown, mouseUp), unless they are installed.
    void aspectHookMouseEvents();
    void removeAspectHookMouseEvents();

private:
    SRController* controller_;
};

}  // namespace mx
