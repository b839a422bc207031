#pragma once
// The display panel of the 3D view: a floating window listing twenty display groups of the 3D scene,
// each with three radio buttons (hidden, transparent, opaque), and a pop-up of the opacity presets.
// It reads the groups' opacities through view3d::Opacity (each group's registered getter), disables the rows of
// absent groups, and sets a group (or all groups, through a preset) when the user clicks. The view
// reloads the table at every opacity change.
//
// Layouts of the plug-in bundle: "MXSRDisplayWindowController" (a table "tableView" with the title
// column first and the opacity column after it, a pop-up "presetPopUp" whose items carry the preset
// numbers 1 to 10 as their "tag" data), "MXSRDisplayTextTableCellView" (a label "title") and
// "MXSRDisplayTableCellView" (radio buttons "radio1" to "radio3", tags 1 to 3).
//
// The panel observes "PluginOffNotification" and "SRViewDidCloseNotification" (any object) while it
// is shown and closes on either, and its view's announcements of the preset number
// (view3d::Announcements), on which it selects the pop-up item again; closing it by the user stops the observations and switches off the
// panels button of the 3D window's mini toolbar; showing it again registers them again.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLabel;
class QTableWidget;
class SRView;

namespace mx {

class MXSRDisplayWindowController;

// The cell of the opacity column: three radio buttons of one group.
class MXSRDisplayTableCellView {
public:
    explicit MXSRDisplayTableCellView(QWidget* widget);
    QWidget* widget() const { return widget_; }
    bool enabled() const { return enabled_; }
    // Stores the flag and enables or disables the three radios.
    void setEnabled(bool enabled);
    // 0 turns radio1 on, 1 radio2, 2 radio3 (the others go off); any other index does nothing.
    void setOnStateForRadioButtonAtIndex(int index);
    // The radio that is on (0..2), -1 for none.
    int onIndex() const;
    int row() const { return row_; }
    void setRow(int row) { row_ = row; }
    void setWindowController(MXSRDisplayWindowController* controller) { windowController_ = controller; }
    QAbstractButton* radio(int index) const { return radios_[size_t(index)]; }

private:
    void radioButtonAction(QAbstractButton* radio);

    QPointer<QWidget> widget_;
    std::array<QAbstractButton*, 3> radios_{};
    bool enabled_ = true;
    int row_ = 0;
    MXSRDisplayWindowController* windowController_ = nullptr;
};

// The cell of the title column.
class MXSRDisplayTextTableCellView {
public:
    explicit MXSRDisplayTextTableCellView(QWidget* widget);
    QWidget* widget() const { return widget_; }
    bool enabled() const { return enabled_; }
    // Stores the flag and colours the title black (enabled) or grey 0.6 (disabled).
    void setEnabled(bool enabled);
    QLabel* title() const { return title_; }

private:
    QPointer<QWidget> widget_;
    QLabel* title_ = nullptr;
    bool enabled_ = true;
};

class MXSRDisplayWindowController : public QObject {
public:
    static constexpr int kRowCount = 20;

    // initWithSRView: loads the window from its layout and observes the end of the run and of the
    // 3D window.
    explicit MXSRDisplayWindowController(SRView* view);
    ~MXSRDisplayWindowController() override;

    SRView* srView() const { return view_; }
    QWidget* window() const { return window_.get(); }
    QTableWidget* tableView() const { return tableView_; }
    QComboBox* presetPopUp() const { return presetPopUp_; }
    bool shouldRelease() const { return shouldRelease_; }
    void setShouldRelease(bool flag) { shouldRelease_ = flag; }

    // Shows the window at a window level (above the 3D window), observing again when it was closed.
    void showWindow(int level);
    void close();
    // Selects the pop-up item of the view's preset number.
    void configure();
    static int numberOfRowsInTableView() { return kRowCount; }
    // Builds every row's cells again with their enabled state and value (none while releasing).
    void reloadTable();
    // A row's cells (the title cell of column 0, the radio cell otherwise); null while releasing.
    MXSRDisplayTextTableCellView* titleCellForRow(int row) const;
    MXSRDisplayTableCellView* radioCellForRow(int row) const;
    // The radio of a row was clicked (tag 1 hidden, 2 transparent, 3 opaque).
    void radioButtonDidCheck(int tag, int row);
    // Applies the preset of the selected pop-up item (tags 1 to 10; others do nothing).
    void presetPopUpAction();
    // The user closes the window: observations stop, the toolbar's panels button goes off.
    bool windowShouldClose();

    // The radio index a value shows: 0 for 0, 1 above 0 and below 0.65, 2 otherwise.
    static int radioIndexForValue(double value);
    // The value a radio tag gives a row.
    static double valueForRadioTag(int row, int tag);
    // Row titles (English) and whether / what the view shows for a row.
    static QString titleForRow(int row);
    bool isRowEnabled(int row) const;
    double valueForRow(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observe();
    void buildCells();

    SRView* view_;
    std::unique_ptr<QWidget> window_;
    QTableWidget* tableView_ = nullptr;
    QComboBox* presetPopUp_ = nullptr;
    bool shouldRelease_ = false;
    bool observing_ = false;
    std::array<std::unique_ptr<MXSRDisplayTextTableCellView>, kRowCount> titleCells_;
    std::array<std::unique_ptr<MXSRDisplayTableCellView>, kRowCount> radioCells_;
};

}  // namespace mx
