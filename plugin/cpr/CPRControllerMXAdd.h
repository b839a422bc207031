#pragma once
// The plug-in's extensions of the host's curved-reformation window (CPRController), which turn it
// into the planning workspace: the window's set-up and close, the plug-in tools, the plug-in
// toolbar, the pane arrangement with its layouts and frame zoom, the view and curve commands, and
// the method hooks on the window's views. One instance per planning run, made by the principal
// class for the run's controller; it holds the state these extensions share (the plug-in tool, the
// toolbar and its delegate, the panoramic container, the zoom flags, the hook tokens). Other parts
// of the plug-in find it with forController.
//
// Pane arrangement after reorderSplitViews (the host's split views, addressed by divider index):
//   verticalSplit (side by side):   horizontalSplit1 | horizontalSplit2
//   horizontalSplit1 (stacked):     mprView2 | the panoramic container (panoramic view and slider)
//   horizontalSplit2 (stacked):     mprView3 | mprView1 | the transverse cluster (MXCPRClusterView)
//
// Tool numbers: host tools below 1000 (0 window level, 1 move, 2 zoom, 3 rotate, 5 length, 12
// angle, 14 arrow, 28 curve drawing); plug-in tools 1000 none, 1001 implant, 1002 left nerve point,
// 1003 right nerve point. A plug-in tool puts every view of the window on host tool 5; choosing a
// host tool ends the plug-in tool (through the principal class's hook on setToolIndex).
//
// Main thread only. Delayed work (the postponed close, the zoom flag, full detail after centring)
// goes through the platform's main-queue dispatch.
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "host/cpr/CPRController.h"
#include "platform/Hooks.h"
#include "plugin/cpr/MXCPRClusterView.h"

class CPRMPRDCMView;
class CPRTransverseView;
class SplitView;
class Toolbar;

namespace mx {

class CPRControllerToolbarDelegate;
class MXCPRViewContainerController;
class MXPluginHub;

// The preference that holds the plug-in version whose default toolbar was last applied.
inline constexpr char MXNewFeatureImplantToolbarItemPreference[] = "MPRNewFeatureImplantToolbarItem";
// The identifier (and saved configuration name) of the plug-in toolbar.
inline constexpr char MXToolbarIdentifier[] = "Maxillon Toolbar Id";

class CPRControllerMXAdd {
public:
    explicit CPRControllerMXAdd(CPRController* controller);
    ~CPRControllerMXAdd();
    CPRControllerMXAdd(const CPRControllerMXAdd&) = delete;
    CPRControllerMXAdd& operator=(const CPRControllerMXAdd&) = delete;

    // The extensions made for a controller (null when there are none).
    static CPRControllerMXAdd* forController(const CPRController* controller);

    CPRController* controller() const { return controller_.data(); }

    // ---- Set-up and close ------------------------------------------------------------------------
    // Prepares the freshly opened window: resets the shared state (the plug-in tool, the toolbar
    // and its delegate stay), shows the cross lines, sets the tool tips of the host tools, mends
    // the length item of the region pop-up and drops the host tool with tag 32 (its column becomes
    // an empty cell at column 0). Also answers the window's close requests from now on.
    void configure();
    // The answer to a close request: while a transverse view has the keyboard focus the close is
    // postponed by 0.1 s (the focus goes to mprView1); otherwise, or when no run is active, yes.
    bool windowShouldClose(QObject* sender);
    // Gives the curve to the middle transverse view and announces a curve edit, so that the
    // panoramic and transverse images are recomputed.
    void refresh();
    // Rebuilds the curve (mx_changeNodes) and refreshes.
    void mx_refresh();
    // Deletes the curve through the host and posts the host's curve-deleted notification.
    void mx_deleteCurvedPath();

    // ---- Tools -----------------------------------------------------------------------------------
    // The plug-in tool. 1000 tells the principal class that a host tool was chosen; another tool
    // puts every view of the window on host tool 5 once the plug-in toolbar has its delegate.
    void setMXTool(int tool);
    int currentMXTool() const { return currentMXTool_; }
    // The host tool of the seven views and of the MPR views' renderers, without the controller's
    // setToolIndex (so the plug-in tool stays).
    void mx_setToolIndex(int tool);
    // Shows the MPR views' cross lines.
    void _mx_showAxis();
    // Toggles each MPR view's cross lines on its own.
    void mx_toogleAxisVisibility(QObject* sender = nullptr);
    // Selects the cell of the host tools matrix with the tag.
    void selectToolsMatrixCellWithTag(int tag);

    // ---- Toolbar ---------------------------------------------------------------------------------
    // Puts the plug-in toolbar ("Maxillon Toolbar Id", customisable, saving its arrangement) in
    // place of the host's; then applies the default arrangement once per plug-in version, adds the
    // missing plug-in items at the left and removes the items that are not allowed.
    void swapToolbars();
    Toolbar* pluginToolbar() const { return pluginToolbar_.data(); }
    CPRControllerToolbarDelegate* toolbarDelegate() const { return toolbarDelegate_.get(); }
    void loadPluginDefaultToolbarItem();
    void loadPluginToolbarItems();
    void removeNotAllowedToolbarItems();
    // Removes every item; ends when an item cannot be removed (logged), never loops forever.
    void toolbarRemoveAllItems();
    QStringList toolbarCurrentItemIdentifiers() const;

    // ---- Split views, layouts and frame zoom ---------------------------------------------------
    void reorderSplitViews();
    // The divider constraint: the first column is collapsed or at least a quarter of the window
    // wide; the panoramic container collapsed or at least a quarter of its range high.
    double splitViewConstrainSplitPosition(SplitView* splitView, double proposed, int dividerIndex);
    void splitViewForNoCurvedPath();
    void splitViewForCurvedPath();
    void splitViewForCurvedPathCreationMode();
    void defaultSplitView();
    void frameZoomMprView(CPRMPRDCMView* view);
    void frameZoomCprView();
    void frameZoomMiddleTransverseView();
    void frameZoomForTransverseView(CPRTransverseView* view);
    void forceTransverseViewFrameZoomed();
    bool isMiddleTransverseViewZoomed() const { return isTVFrameZoomed_; }
    bool isCPRViewFrameZoomed() const { return isCPRViewFrameZoomed_; }
    bool isFrameZoomed() const { return isFrameZoomed_; }
    bool transverseViewIsZooming() const { return transverseViewIsZooming_; }
    // Sets the flag 0.2 s later; a call while a change is pending is ignored.
    void setTransverseViewIsZooming(bool zooming);
    void saveSplitPositions();
    void expandSplitViews();
    // The middle transverse view enlarged or not: the flag, and the cluster lays its views out for it.
    void setTVFrameZoomed(bool zoomed);
    // The divider positions saved before the last frame zoom ([0] verticalSplit, [1]
    // horizontalSplit1, [2] and [3] horizontalSplit2); empty before the first.
    const std::optional<std::array<double, 4>>& mprSplitPosition() const { return mprSplitPosition_; }
    MXCPRViewContainerController* cprViewContainerController() const { return cprViewContainerController_.get(); }
    MXCPRClusterView* clusterView() const;

    // ---- View and curve commands ---------------------------------------------------------------
    void centerViews();
    void mx_resetViews();
    void resetMprViewsScales();
    void configureCPRViewSlider();
    // Reverses the curve unless the plan has section records or the panoramic view has regions
    // (then an alert says so).
    void invertCurvedPath();
    void nodesReverse();
    void tiltDownCurvedPath();
    void tiltUpCurvedPath();
    // Tilts the curve by `angle` radians about the line through its first and last nodes (the
    // curve stays where it is); with plan objects only the curve-editing question is asked.
    void tiltCurvedPath(float angle);
    // The automatic arch curve (the toolbar's button; CPRControllerMXAddAutoCurve.cpp). Asks first
    // when a curve exists; the current curve and plan are replaced only when a new curve is found.
    void computeCurvedPath();
    void startComputeCurvedPath();
    void stopComputeCurvedPath();
    void showCurvedPathWaitRendering();
    // Ends a pending or running automatic curve without a change (the run closes).
    static void cancelComputeCurvedPath();

    // ---- Hooks on the window's views ---------------------------------------------------------
    void hookMprViewsMouseEvents();
    void hookNodeMove();
    void removeHookNodeMove();
    // The end of the run: the hooks go, the toolbar's delegate is cleared and the toolbar released.
    void pluginWillClose();
    void removeHooks();
    const std::vector<platform::HookToken>& hookTokens() const { return aspectArray_; }
    CPRController* cprControllerForBlock() const { return cprControllerForBlock_.data(); }

private:
    void _splitViewForNoCurvedPath();
    void _splitViewForCurvedPath();
    void _computeCurvedPath();
    static MXPluginHub* hub();
    // Moves divider `index` of `split` (when it has one) to `position`.
    void moveDivider(SplitView* split, double position, int index);

    QPointer<CPRController> controller_;
    int currentMXTool_ = 1000;

    // Toolbar.
    QPointer<Toolbar> pluginToolbar_;
    std::unique_ptr<CPRControllerToolbarDelegate> toolbarDelegate_;

    // Panes and zoom.
    std::unique_ptr<MXCPRViewContainerController> cprViewContainerController_;
    QPointer<MXCPRClusterView> clusterView_;
    bool isFrameZoomed_ = false;
    bool isTVFrameZoomed_ = false;
    bool isCPRViewFrameZoomed_ = false;
    bool transverseViewIsZooming_ = false;
    bool transverseViewIsZoomingWaitForChange_ = false;
    std::optional<std::array<double, 4>> mprSplitPosition_;

    // Close.
    bool closingDirectly_ = false;

    // Hooks.
    QPointer<CPRController> cprControllerForBlock_;
    std::vector<platform::HookToken> aspectArray_;
    bool aspectArrayExists_ = false;
    platform::HookToken nodeMoveAspect_;

    // The state of the pending delayed calls dies with the object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mx
