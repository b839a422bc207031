#pragma once
// The automatic-curve button of the workspace's toolbar (item "MXAutoCurvedPath"), loaded from the
// layout "MXAutoCurvedPathTbiController": it asks the extensions of the run's window to compute the
// arch curve (computeCurvedPath).
//
// The controller keeps its view; when the view went with its toolbar item, view() loads a new one.
// Main thread only.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace mx {

class MXPluginHub;

class MXAutoCurvedPathTbiController {
public:
    // `hub`: the principal class whose run's window the button works on.
    explicit MXAutoCurvedPathTbiController(MXPluginHub* hub);
    ~MXAutoCurvedPathTbiController();
    MXAutoCurvedPathTbiController(const MXAutoCurvedPathTbiController&) = delete;
    MXAutoCurvedPathTbiController& operator=(const MXAutoCurvedPathTbiController&) = delete;

    QWidget* view();
    QAbstractButton* button() const { return button_.data(); }
    // The button's action.
    void computeAutoCurvedPath();

private:
    void load();

    MXPluginHub* hub_;
    QPointer<QWidget> view_;
    QPointer<QAbstractButton> button_;
    QMetaObject::Connection connection_;
};

}  // namespace mx
