#pragma once
// cpr::Tools: the tools of the curved-reformation workspace (they were part of CPRControllerMXAdd):
// the plug-in tool, the host tool of all the window's views, the MPR views' cross lines and the
// host tools matrix. Held by the window's extensions: CPRControllerMXAdd::tools().
//
// Main thread only.
#include <QObject>
#include <QPointer>

#include "host/cpr/CPRController.h"

namespace mx {

class CPRControllerMXAdd;

namespace cpr {

class Tools {
public:
    explicit Tools(CPRControllerMXAdd& extensions);

    // The plug-in tool. 1000 tells the principal class that a host tool was chosen; another tool
    // puts every view of the window on host tool 5 once the plug-in toolbar has its delegate.
    void setMXTool(int tool);
    int currentMXTool() const { return currentMXTool_; }
    // A press on a nerve circle of the middle transverse view started a drag of its radius (until
    // the release).
    bool nerveRadiusIsDragged() const { return nerveRadiusIsDragged_; }
    void setNerveRadiusIsDragged(bool flag) { nerveRadiusIsDragged_ = flag; }
    // The host tool of the seven views and of the MPR views' renderers, without the controller's
    // setToolIndex (so the plug-in tool stays).
    void mx_setToolIndex(int tool);
    // Shows the MPR views' cross lines.
    void _mx_showAxis();
    // Toggles each MPR view's cross lines on its own.
    void mx_toogleAxisVisibility(QObject* sender = nullptr);
    // Selects the cell of the host tools matrix with the tag.
    void selectToolsMatrixCellWithTag(int tag);

private:
    CPRControllerMXAdd& extensions_;
    QPointer<CPRController> controller_;
    int currentMXTool_ = 1000;
    bool nerveRadiusIsDragged_ = false;
};

}  // namespace cpr
}  // namespace mx
