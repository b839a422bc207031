#pragma once
// The 2D tool bar of the workspace's toolbar (item "MXCPRTools"): one row of eleven cells loaded
// from the layout "MXCPRBarTools" of the plug-in bundle, in this column order with these tool tips
// and effects:
//   0 "Implant"       plug-in tool 1001 (the two nerve cells go off)
//   1 "Nerve Left"    plug-in tool 1002 (the implant and right nerve cells go off)
//   2 "Nerve Right"   plug-in tool 1003 (the left nerve and implant cells go off)
//   3 "Length" 5, 4 "Angle" 12, 5 "Arrow" 14, 6 "Panoramic Curve" 28, 7 "Move" 1, 8 "Zoom" 2,
//   9 "Rotate" 3, 10 "Brightness" 0: host tools, set for the whole window through the controller's
//   setToolIndex (the principal class then ends the plug-in tool, and the plug-in cells go off).
// At most one of the three plug-in cells is on; at start the implant cell is.
//
// The controller keeps its view; when the view went with its toolbar item, view() loads a new one.
// Main thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "host/widgets/ButtonMatrix.h"

class QAction;

namespace mx {

class MXPluginHub;

class MXCPRBarTools {
public:
    // Loads the layout; keeps `hub`, the principal class whose run's window the tools work on.
    explicit MXCPRBarTools(MXPluginHub* hub);
    ~MXCPRBarTools();
    MXCPRBarTools(const MXCPRBarTools&) = delete;
    MXCPRBarTools& operator=(const MXCPRBarTools&) = delete;

    // The view (loaded again when it was deleted).
    QWidget* view();
    MXPluginHub* plugin() const { return plugin_; }
    ButtonMatrix* matrix() const { return matrix_.data(); }
    QAction* imlantButtonCell() const { return cell(0); }
    QAction* nerveLButtonCell() const { return cell(1); }
    QAction* nerveRButtonCell() const { return cell(2); }
    QAction* tMesureButtonCell() const { return cell(3); }
    QAction* tAngleButtonCell() const { return cell(4); }
    QAction* tArrowButtonCell() const { return cell(5); }
    QAction* curveButtonCell() const { return cell(6); }
    QAction* moveButtonCell() const { return cell(7); }
    QAction* zoomButtonCell() const { return cell(8); }
    QAction* rotateButtonCell() const { return cell(9); }
    QAction* levelButtonCell() const { return cell(10); }

    // Tool tips of the cells, then the implant cell on.
    void awakeFromNib();
    // The left nerve, implant and right nerve cells off.
    void deselectAllButtons();

    void implantButtonAction();
    void nervelButtonAction();
    void nerveRButtonAction();
    void tMesureButtonAction();
    void tAngleButtonAction();
    void tArrowButtonAction();
    void curveButtonAction();
    void moveButtonAction();
    void zoomButtonAction();
    void rotateButtonAction();
    void levelButtonAction();

    // The English tool tips of the columns, in order.
    static const QStringList& toolTips();

private:
    void load();
    QAction* cell(int column) const;
    void setPluginTool(int tool);
    void setHostTool(int tool);
    void switchOff(QAction* cell);

    MXPluginHub* plugin_ = nullptr;
    QPointer<QWidget> view_;
    QPointer<ButtonMatrix> matrix_;
};

}  // namespace mx
