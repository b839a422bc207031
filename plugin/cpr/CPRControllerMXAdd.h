#pragma once
// The plug-in's extensions of the host's curved-reformation window (CPRController), which turn it
// into the planning workspace. One instance per planning run, made by the principal class for the
// run's controller (the roles reach the run through the principal class it is given); other parts of the plug-in find it with forController. It does the window's
// set-up and close itself; the rest is done by the roles it holds: cpr::Tools (the plug-in tool and
// the host tool of the views), cpr::PluginToolbar (the plug-in toolbar), cpr::SplitViews (the pane
// arrangement with its layouts and frame zoom), cpr::Commands (the view and curve commands),
// cpr::AutoCurve (the automatic arch curve) and cpr::ViewHooks (the method hooks on the window's
// views).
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
#include <QObject>
#include <QPointer>

#include <memory>

#include "host/cpr/CPRController.h"

namespace mx {

namespace cpr {
class AutoCurve;
class Commands;
class PluginToolbar;
class SplitViews;
class Tools;
class ViewHooks;
}  // namespace cpr

class MXPluginHub;

// The preference that holds the plug-in version whose default toolbar was last applied.
inline constexpr char MXNewFeatureImplantToolbarItemPreference[] = "MPRNewFeatureImplantToolbarItem";
// The identifier (and saved configuration name) of the plug-in toolbar.
inline constexpr char MXToolbarIdentifier[] = "Maxillon Toolbar Id";

class CPRControllerMXAdd {
public:
    // `hub`: the principal class of the run; without one (a window set up outside a run), the
    // registered principal class, if any.
    explicit CPRControllerMXAdd(CPRController* controller, MXPluginHub* hub = nullptr);
    ~CPRControllerMXAdd();
    CPRControllerMXAdd(const CPRControllerMXAdd&) = delete;
    CPRControllerMXAdd& operator=(const CPRControllerMXAdd&) = delete;

    // The extensions made for a controller (null when there are none).
    static CPRControllerMXAdd* forController(const CPRController* controller);

    CPRController* controller() const { return controller_.data(); }
    // The principal class of the run the workspace belongs to (null without one).
    MXPluginHub* hub() const { return hub_; }

    // Prepares the freshly opened window: resets the shared state (the plug-in tool, the toolbar
    // and its delegate stay), shows the cross lines, sets the tool tips of the host tools, mends
    // the length item of the region pop-up and drops the host tool with tag 32 (its column becomes
    // an empty cell at column 0). Also answers the window's close requests from now on. The window's
    // set-up, once per run: no refresh (what the workspace shows follows its announcements,
    // cpr::Announcements).
    void setUpWindow();
    // The answer to a close request: while a transverse view has the keyboard focus the close is
    // postponed by 0.1 s (the focus goes to mprView1); otherwise, or when no run is active, yes.
    bool windowShouldClose(QObject* sender);
    // The end of the run: a pending automatic curve ends, the hooks go, the toolbar's delegate is
    // cleared and the toolbar released.
    void pluginWillClose();

    // The roles (they live as long as the extensions).
    cpr::Tools& tools() const { return *tools_; }
    cpr::PluginToolbar& toolbar() const { return *toolbar_; }
    cpr::SplitViews& splitViews() const { return *splitViews_; }
    cpr::Commands& commands() const { return *commands_; }
    cpr::AutoCurve& autoCurve() const { return *autoCurve_; }
    cpr::ViewHooks& hooks() const { return *hooks_; }


private:
    QPointer<CPRController> controller_;
    MXPluginHub* hub_;

    std::unique_ptr<cpr::Tools> tools_;
    std::unique_ptr<cpr::PluginToolbar> toolbar_;
    std::unique_ptr<cpr::SplitViews> splitViews_;
    std::unique_ptr<cpr::Commands> commands_;
    std::unique_ptr<cpr::AutoCurve> autoCurve_;
    std::unique_ptr<cpr::ViewHooks> hooks_;

    // Close.
    bool closingDirectly_ = false;

    // The state of the pending delayed calls dies with the object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mx
