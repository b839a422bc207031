#pragma once
// The ruler window: the measures of the general ruler (ruler 0) while points are picked in the 3D
// view. One row per measure (number, length "#0.0 mm", a delete button), the total, "delete all" and
// the choice between continuous and paired measuring.
//
// Layout "MXRulerWindowController" of the plug-in bundle when there is one, else the controls are
// made in code; either way they are found by their object names (continuousRadio,
// discontinuousRadio, tableView1, sumTextField1, deleteButton1). The window observes
// "PluginOffNotification" and "SRViewDidCloseNotification" (both close it); closing tells the view
// (analysis::RulerWindows::rulerDidClose). Cmd+Z (left Command key, raw flags 0x100108) undoes,
// Cmd+Shift+Z (left keys, 0x12010A) redoes; the same keys typed with right-hand modifiers do nothing.
// The view announces the general ruler's redraw (analysis::Announcements); the window observes it
// and refreshes itself.
//
// Main thread only.
#include <QString>

#include "plugin/analysis/MXRulerPanel.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class SRView;

namespace mx {

class MXRuler;

class MXRulerWindowController : public MXRulerPanel {
public:
    MXRulerWindowController(SRView* view, MXRuler* ruler);

    // The total, the table (one row per measure) and the selected row from the ruler.
    void configure() override;
    int numberOfRows() const;
    // The texts of a cell (column 0 the number, column 1 the length).
    QString cellText(int row, int column) const;
    QPushButton* deleteButtonAtRow(int row) const;

    // ---- Actions ----
    void tableView1DidSelectRow();
    void delete1();
    void radioModeDidChange();
    void windowWillClose() override;

    QRadioButton* continuousRadio() const;
    QRadioButton* discontinuousRadio() const;
    QTableWidget* tableView1() const;
    QLabel* sumTextField1() const;
    QPushButton* deleteButton1() const;

protected:
    QTableWidget* measureTable() const override { return tableView1(); }

private:
    void buildControls();
    void connectControls();

    MXRuler* ruler_;
    bool configuring_ = false;
};

}  // namespace mx
