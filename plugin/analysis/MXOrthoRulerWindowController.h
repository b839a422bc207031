#pragma once
// The orthodontic window: the control panel of the orthodontic arch and Bolton analysis on the
// mandibular ruler (ruler 1) and the maxillary ruler (ruler 2).
//
// - Two tab views, each with a mandibular and a maxillary item: choosing an item of either selects
//   the same jaw in the other and makes that jaw's ruler current (and active).
// - The measured teeth of the current ruler (tableView2): FDI number, width "#0.0 mm", a delete
//   button; choosing a row selects the measure. Range pop-up (item i: 6 - i teeth per side, ruler
//   1's orthoRange serves both jaws), first and last tooth of the analysed range.
// - The arch settings of the current ruler on seven sliders: aligning and levelling (passes, steps
//   of 0.1), stripping per side (tenths of a millimetre; the fields show millimetres; the row
//   "Stripping right" holds strippingSlider, the patient's right, "Stripping left" holds
//   strippingRightSlider, the patient's left, as the arch alignment applies them), transverse and
//   sagittal expansion (millimetres, steps of 0.1), midline (0 to 1, steps of 0.01); the arch-length
//   discrepancy; show measures, show arch, level, delete all.
// - Both tables keep every column as wide as its title and cells, and at least their columns wide,
//   so that the window never cuts the last one.
// - The Bolton results of ruler 1: ten ratios (in percent) with their discrepancies (mm), red when
//   a discrepancy's magnitude is above 1.0 (anterior, overall and the four incisor and canine
//   proportions) or above 0.55 (the four side values); the width table (tableView3: tooth,
//   patient, standard, normalised width and patient - normalised, red above 0.5 in magnitude);
//   choosing a row makes it the reference tooth; "Unable to perform analysis" while ruler 1 has no
//   normalised widths.
//
// The window holds no planning data: every action forwards its edit to analysis::RulerEditor (or
// the view's ruler roles), which announces the orthodontic rulers' change (analysis::Announcements),
// and has the view redraw (analysis::RulerDrawing::displayMeasure). The window observes its view's
// announcements and refreshes itself: configure() reads everything back and sets the controls,
// nothing else; no action refreshes the window itself.
//
// Layout "MXOrthoRulerWindowController" of the plug-in bundle; controls are found by object name.
//
// Main thread only.
#include <QColor>
#include <QString>

#include <cstdint>

#include "plugin/analysis/MXRulerPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;

namespace mx {

class MXRuler;

class MXOrthoRulerWindowController : public MXRulerPanel {
public:
    // initWithSRView:ruler: the window (hidden) for `view`; `ruler` is shown until the first
    // configure.
    MXOrthoRulerWindowController(SRView* view, MXRuler* ruler);

    // The ruler shown (the view's current ruler at the last configure).
    MXRuler* ruler() const { return ruler_; }

    // The FDI number of a row of `table` (analysis::toothNumber), or "-" past the measured teeth.
    QString toothNumberFromRow(int row, const QTableWidget* table) const;

    // Everything from the rulers: the shown ruler, the range, totals, check box, sliders and fields,
    // the tables with their selections, the Bolton cells, the warning and the range pop-ups.
    void configure() override;
    // The first- and last-tooth pop-ups from the shown ruler's measures and range.
    void configureIndexPoint();

    int numberOfRows(const QTableWidget* table) const;
    // The text and colour of a cell of either table.
    QString cellText(const QTableWidget* table, int row, int column) const;
    QColor cellColor(const QTableWidget* table, int row, int column) const;
    QPushButton* deleteButtonAtRow(int row) const;
    // The text colour of a label (a Bolton cell).
    static QColor textColor(const QLabel* label);

    // ---- Actions ----
    // A tab item was chosen (either tab view).
    void tabViewDidSelectTabViewItem(QWidget* item);
    void tableView2DidSelectRow(const QTableWidget* sender);
    void delete2();
    void levelAllMeasuringPoints();
    void showMeasures();
    void showCurveDidCheck();
    void orthodonticSliderDidChange(const QObject* sender);
    void pointDidChange(const QComboBox* sender);
    void rangePopUpButtonDidChange();
    void windowWillClose() override;

    // ---- Controls ----
    QTableWidget* tableView2() const;
    QTableWidget* tableView3() const;
    QComboBox* rangePopUpButton() const;
    QComboBox* startPointPopUp() const;
    QComboBox* endPointPopUp() const;
    QCheckBox* showCurveCheckBox() const;
    QCheckBox* showMeasuresCheckBox() const;
    QPushButton* deleteButton2() const;
    QPushButton* levelButton() const;
    QTabWidget* tabView() const;
    QTabWidget* tabView2() const;
    QWidget* tabItem(const char* name) const;
    QSlider* slider(const char* name) const;
    QLabel* label(const char* name) const;

protected:
    QTableWidget* measureTable() const override { return tableView2(); }

private:
    template <typename T>
    T* control(const char* name) const;
    void connectControls();
    void configureMeasureTable();
    void configureBolton();
    void configureBoltonTable();
    void configureTabs();
    // Selects the tab item of each tab view named in `items` (two names).
    void selectTabItems(const char* const* items);
    // The view draws the rulers again (the edit announced itself: the refresh follows).
    void redisplay();
    MXRuler* currentRuler() const;
    MXRuler* ruler1() const;

    MXRuler* ruler_;
    bool configuring_ = false;
};

}  // namespace mx
