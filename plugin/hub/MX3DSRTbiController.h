#pragma once
// The 3D-window button of the workspace's toolbar (item "MXSRViewer"), loaded from the layout
// "MX3DSRTbiController" of the plug-in bundle: it asks the running filter to open (or show) the 3D
// window.
//
// The controller keeps its view; when the view went with its toolbar item, view() loads a new one.
// Main thread only.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace mx {

class MX3DSRTbiController {
public:
    MX3DSRTbiController();
    ~MX3DSRTbiController();
    MX3DSRTbiController(const MX3DSRTbiController&) = delete;
    MX3DSRTbiController& operator=(const MX3DSRTbiController&) = delete;

    QWidget* view();
    QAbstractButton* button() const { return button_.data(); }
    // Wires the loaded layout.
    void viewDidLoad();
    // The button's action.
    void openSRViewer();

private:
    QPointer<QWidget> view_;
    QPointer<QAbstractButton> button_;
    QMetaObject::Connection connection_;
};

}  // namespace mx
