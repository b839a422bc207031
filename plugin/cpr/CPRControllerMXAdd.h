#pragma once
// The plug-in's extensions of the host's curved-reformation window (CPRController): the entry that
// prepares a freshly opened window for planning, the pane arrangement, the toolbar, the plug-in
// tools and the window's own hooks. One instance per planning run, made by the principal class
// for the run's controller; it holds the state the extensions share.
//
// This first form prepares the window's tools: the planning layouts, the plug-in toolbar and the
// CPR views' mouse hooks join it later, and until then those entries leave the host's window as
// it is.
#include <QPointer>
#include <QtGlobal>

#include <vector>

#include "host/cpr/CPRController.h"
#include "platform/Hooks.h"

namespace mx {

class CPRControllerMXAdd {
public:
    explicit CPRControllerMXAdd(CPRController* controller);
    ~CPRControllerMXAdd();
    CPRControllerMXAdd(const CPRControllerMXAdd&) = delete;
    CPRControllerMXAdd& operator=(const CPRControllerMXAdd&) = delete;

    CPRController* controller() const { return controller_.data(); }

    // Prepares the freshly opened window (resets the shared state, keeps the plug-in tool).
    void configure();
    // Re-parents the panes into the planning arrangement.
    void reorderSplitViews();
    // Puts the plug-in toolbar in place of the host's.
    void swapToolbars();
    // Layouts without and with an arch curve.
    void splitViewForNoCurvedPath();
    void splitViewForCurvedPath();
    // Centres the views on the curve.
    void centerViews();
    // Gives the curve-height slider the curve's relative height.
    void configureCPRViewSlider();
    // Redraws the window after a curve change.
    void refresh();

    // The plug-in tool (1000 none, 1001 implant, 1002, 1003 the other planning tools).
    void setMXTool(int tool);
    int currentMXTool() const { return currentMXTool_; }
    // The arch position shown by the curve-position toolbar item.
    void setCurvedPathPosition(qint64 position) { curvedPathPosition_ = position; }
    qint64 curvedPathPosition() const { return curvedPathPosition_; }
    // Selects the tools-matrix cell of a host tool.
    void selectToolsMatrixCellWithTag(int tag);

    // The CPR views' mouse hooks, installed at start and removed when the plug-in closes.
    void hookMprViewsMouseEvents();
    void pluginWillClose();
    const std::vector<platform::HookToken>& hookTokens() const { return hookTokens_; }

private:
    QPointer<CPRController> controller_;
    int currentMXTool_ = 1000;
    qint64 curvedPathPosition_ = 0;
    std::vector<platform::HookToken> hookTokens_;
};

}  // namespace mx
