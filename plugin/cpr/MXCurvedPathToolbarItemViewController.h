#pragma once
// The arch-position pop-up of the workspace's toolbar (item "MXCurvedPath"), loaded from the
// layout "MXCurvedPathToolbarItemViewController": items 0 undefined arch, 1 maxilla, 2 mandible.
// Choosing another position than the one shown switches the run's arch position (the old
// position's plan is archived and the new one's loaded); choosing the shown one does nothing.
//
// The controller keeps its view; when the view went with its toolbar item, view() loads a new one
// showing the kept position. Main thread only.
#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

namespace mx {

class MXPluginHub;

class MXCurvedPathToolbarItemViewController {
public:
    explicit MXCurvedPathToolbarItemViewController(MXPluginHub* plugin);
    ~MXCurvedPathToolbarItemViewController();
    MXCurvedPathToolbarItemViewController(const MXCurvedPathToolbarItemViewController&) = delete;
    MXCurvedPathToolbarItemViewController& operator=(const MXCurvedPathToolbarItemViewController&) = delete;

    QWidget* view();
    QComboBox* popUp() const { return popUp_.data(); }
    MXPluginHub* plugin() const { return plugin_; }

    qint64 curvedPathPosition() const { return curvedPathPosition_; }
    // Selects the pop-up item of the position and keeps it.
    void setCurvedPathPosition(qint64 position);
    // The user chose an item.
    void popUpAction(QComboBox* sender);

private:
    void load();

    MXPluginHub* plugin_;
    QPointer<QWidget> view_;
    QPointer<QComboBox> popUp_;
    qint64 curvedPathPosition_ = 0;
    QMetaObject::Connection connection_;
};

}  // namespace mx
