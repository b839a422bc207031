/*
 * Moves ruler values into the window's widgets and the user's changes back to the rulers. A widget
 * signal connected in connectControls() reaches an action, which hands the new value to an editor
 * of the view's RulerSet and then asks for a redraw; the labels and tables follow when the
 * announcement observed in the constructor runs configure(). Since configure() sets the same
 * widgets whose signals start the actions, signal blockers and the configuring_ flag keep a
 * refresh from being taken for an edit. Sliders and Bolton cells are driven by the constant tables
 * at the top, and any widget the layout lacks is skipped.
 */
#include "plugin/analysis/MXOrthoRulerWindowController.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/QtLog.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/logic/OrthodonticTables.h"
#include "plugin/analysis/logic/RulerEditor.h"
#include "plugin/analysis/logic/ToothNumbers.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/plan/MXRuler.h"

namespace mx {

namespace {

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

// The arch settings: slider, its steps per unit of the ruler's field, the field's range.
struct SliderSetting {
    const char* slider;
    // QSlider holds only integers, so a position is the value times this factor: expansion from
    // -5.0 to 5.0 at 10 steps runs from -50 to 50, midline from 0.0 to 1.0 at 100 steps from 0 to
    // 100.
    double stepsPerUnit;
    double minimum, maximum;
    analysis::ArchSetting setting;
};
// The constructor, connectControls(), configure() and orthodonticSliderDidChange() all loop over
// this table, so range, signal, refresh and edit of a slider stay in step through its one row.
const SliderSetting kSliders[] = {
    {"aligningSlider", 10.0, 0.0, 5.0, analysis::ArchSetting::Aligning},
    {"levelingSlider", 10.0, 0.0, 5.0, analysis::ArchSetting::Leveling},
    // Stripping in tenths of a millimetre.
    {"strippingSlider", 1.0, 0.0, 10.0, analysis::ArchSetting::Stripping},
    {"strippingRightSlider", 1.0, 0.0, 10.0, analysis::ArchSetting::StrippingRight},
    {"expansionSlider", 10.0, -5.0, 5.0, analysis::ArchSetting::ExpansionX},
    {"expansionYSlider", 10.0, -5.0, 5.0, analysis::ArchSetting::ExpansionY},
    {"midlineSlider", 100.0, 0.0, 1.0, analysis::ArchSetting::Midline},
};

// Rounds to the nearest step, because a plain cast would cut binary fractions down: 0.29 * 100 is
// slightly below 29 and would become 28, moving the slider one step off its value.
int sliderSteps(const SliderSetting& s, double value) { return int(std::lround(value * s.stepsPerUnit)); }

// The Bolton results of ruler 1: ratio cell, discrepancy cell and the result they show.
struct BoltonCell {
    const char* ratioCell;
    const char* discrepancyCell;
    analysis::OrthodonticTables::Bolton result;
};
using Bolton = analysis::OrthodonticTables::Bolton;
// Each row is asked of OrthodonticTables::bolton() once and fills both of its labels, so a ratio
// and its discrepancy always come from the same result.
const BoltonCell kBoltonCells[] = {
    {"bolton3TextView", "bolton3DiscrepancyTextView", Bolton::Anterior},
    {"bolton6TextView", "bolton6DiscrepancyTextView", Bolton::Overall},
    {"bolton3RTextView", "bolton3RDiscrepancyTextView", Bolton::AnteriorRight},
    {"bolton3LTextView", "bolton3LDiscrepancyTextView", Bolton::AnteriorLeft},
    {"bolton6RTextView", "bolton6RDiscrepancyTextView", Bolton::OverallRight},
    {"bolton6LTextView", "bolton6LDiscrepancyTextView", Bolton::OverallLeft},
    {"boltonRatio12View", "boltonRatio12DiscrepancyView", Bolton::Ratio12},
    {"boltonRatio13View", "boltonRatio13DiscrepancyView", Bolton::Ratio13},
    {"boltonRatio22View", "boltonRatio22DiscrepancyView", Bolton::Ratio22},
    {"boltonRatio23View", "boltonRatio23DiscrepancyView", Bolton::Ratio23},
};

// The tab items of the two tab views, by jaw.
const char* const kMandibularItems[] = {"tabViewMandibular", "tabViewMandibular2"};
// Both arrays need exactly two names: selectTabItems() and tabViewDidSelectTabViewItem() read
// entries 0 and 1 without any length.
const char* const kMaxillaryItems[] = {"tabViewMaxillary", "tabViewMaxillary2"};

// Two decimals; a negative zero shows as 0.00.
QString formatDiscrepancy(double value) {
    QString text = QString::number(value, 'f', 2);
    // The sign is tested after rounding: -0.004 becomes "-0.00" and loses its sign, while -0.006
    // becomes "-0.01" and keeps it.
    if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
    return text;
}

void setTextColor(QLabel* label, const QColor& color) {
    if (!label) return;
    // Works on a copy of the label's palette and changes one role, so its other colours survive.
    // textColor() reads the same role back.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Returns -1 for a null table or an empty selection. prepareTable() allows a single selected row,
// so the top of the first range is that row.
int selectedRow(const QTableWidget* table) {
    const QList<QTableWidgetSelectionRange> ranges = table ? table->selectedRanges() : QList<QTableWidgetSelectionRange>();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void prepareTable(QTableWidget* table, int columns) {
    if (!table) return;
    // Only ever adds columns: a layout that brings more than asked keeps them, and the fill loops
    // run up to columnCount().
    table->setColumnCount(std::max(columns, table->columnCount()));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are for display; no signal connected here would carry a typed text back to a ruler.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ContentSize::fitColumns(table);
}

}  // namespace

MXOrthoRulerWindowController::MXOrthoRulerWindowController(SRView* view, MXRuler* ruler)
    : MXRulerPanel(view, QStringLiteral("MXOrthoRulerWindowController")), ruler_(ruler) {
    analysis::Announcements::observe(view, analysis::AnalysisChange::OrthodonticRulers, this, [this] { configure(); });
    // Without the layout the base panel supplies an empty widget, so the window still exists but
    // every control lookup returns null. This is why the code below tests each control before
    // using it.
    if (!loadedLayout()) platform::logError(QStringLiteral("the layout of the orthodontic window is missing from the bundle"));
    window_->setWindowTitle(L("Orthodontic Measurement"));
    prepareTable(tableView2(), 3);
    prepareTable(tableView3(), 5);
    // The ranges must be set before connectControls(): setRange() can move the position into the
    // new range and emit valueChanged, which would then be written to the ruler as an edit.
    for (const SliderSetting& s : kSliders)
        if (QSlider* control = slider(s.slider)) control->setRange(sliderSteps(s, s.minimum), sliderSteps(s, s.maximum));
    connectControls();
}

// Searches the whole widget tree by object name and type on every call, so no widget pointer is
// cached. Null means that the window is gone, the name is missing or the widget is of another
// type.
template <typename T>
T* MXOrthoRulerWindowController::control(const char* name) const {
    return window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QTableWidget* MXOrthoRulerWindowController::tableView2() const { return control<QTableWidget>("tableView2"); }
QTableWidget* MXOrthoRulerWindowController::tableView3() const { return control<QTableWidget>("tableView3"); }
QComboBox* MXOrthoRulerWindowController::rangePopUpButton() const { return control<QComboBox>("rangePopUpButton"); }
QComboBox* MXOrthoRulerWindowController::startPointPopUp() const { return control<QComboBox>("startPointPopUp"); }
QComboBox* MXOrthoRulerWindowController::endPointPopUp() const { return control<QComboBox>("endPointPopUp"); }
QCheckBox* MXOrthoRulerWindowController::showCurveCheckBox() const { return control<QCheckBox>("showCurveCheckBox"); }
QCheckBox* MXOrthoRulerWindowController::showMeasuresCheckBox() const { return control<QCheckBox>("showMeasuresCheckBox"); }
QPushButton* MXOrthoRulerWindowController::deleteButton2() const { return control<QPushButton>("deleteButton2"); }
QPushButton* MXOrthoRulerWindowController::levelButton() const { return control<QPushButton>("levelButton"); }
QTabWidget* MXOrthoRulerWindowController::tabView() const { return control<QTabWidget>("tabView"); }
QTabWidget* MXOrthoRulerWindowController::tabView2() const { return control<QTabWidget>("tabView2"); }
// Asks for a plain QWidget, so a tab page is found whatever its widget class is.
QWidget* MXOrthoRulerWindowController::tabItem(const char* name) const { return control<QWidget>(name); }
QSlider* MXOrthoRulerWindowController::slider(const char* name) const { return control<QSlider>(name); }
QLabel* MXOrthoRulerWindowController::label(const char* name) const { return control<QLabel>(name); }

// Passing this as the context ties each connection to the controller: Qt drops it when the
// controller dies, and the panel's destructor can cut it earlier with disconnect(this).
void MXOrthoRulerWindowController::connectControls() {
    // The signal carries an index, which the lambda turns into the page itself, because the action
    // recognises a jaw by the page's object name. Index -1 gives a null page, which the action
    // accepts.
    for (QTabWidget* tabs : {tabView(), tabView2()})
        if (tabs) QObject::connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) { tabViewDidSelectTabViewItem(tabs->widget(index)); });
    // Both tables share one action; the captured table tells it which list the row belongs to.
    for (QTableWidget* table : {tableView2(), tableView3()})
        if (table) QObject::connect(table, &QTableWidget::itemSelectionChanged, this, [this, table] { tableView2DidSelectRow(table); });
    if (QComboBox* range = rangePopUpButton())
        QObject::connect(range, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { rangePopUpButtonDidChange(); });
    for (QComboBox* popUp : {startPointPopUp(), endPointPopUp()})
        if (popUp) QObject::connect(popUp, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, popUp] { pointDidChange(popUp); });
    if (QCheckBox* box = showMeasuresCheckBox()) QObject::connect(box, &QCheckBox::toggled, this, [this] { showMeasures(); });
    if (QCheckBox* box = showCurveCheckBox()) QObject::connect(box, &QCheckBox::toggled, this, [this] { showCurveDidCheck(); });
    // The slider is captured, and orthodonticSliderDidChange() finds its table row again by
    // comparing pointers.
    for (const SliderSetting& s : kSliders)
        if (QSlider* control = slider(s.slider))
            QObject::connect(control, &QSlider::valueChanged, this, [this, control] { orthodonticSliderDidChange(control); });
    if (QPushButton* button = deleteButton2()) QObject::connect(button, &QPushButton::clicked, this, [this] { delete2(); });
    if (QPushButton* button = levelButton()) QObject::connect(button, &QPushButton::clicked, this, [this] { levelAllMeasuringPoints(); });
}

// ---- Rulers ---------------------------------------------------------------------------------------

MXRuler* MXOrthoRulerWindowController::currentRuler() const { return srView_ ? SRViewMXRuler(srView_).getRuler() : ruler_; }

// Looked up from the view on each call, so the range, the Bolton results and the width table come
// from ruler 1 even while ruler_ is ruler 2.
MXRuler* MXOrthoRulerWindowController::ruler1() const {
    return srView_ ? analysis::RulerSet(srView_).ruler(MXRuler::Mandibular) : ruler_;
}

void MXOrthoRulerWindowController::redisplay() {
    if (srView_) SRViewMXRuler(srView_).displayMeasure();
}

// ---- Tooth numbers --------------------------------------------------------------------------------

QString MXOrthoRulerWindowController::toothNumberFromRow(int row, const QTableWidget* table) const {
    // The jaw is decided by comparing the shown ruler with the view's mandibular one, not by a
    // property of the ruler. The range below is ruler 1's for either jaw.
    const bool mandibularRuler = srView_ && ruler_ == analysis::RulerSet(srView_).ruler(MXRuler::Mandibular);
    return analysis::toothNumber(row, table && table == tableView3(), mandibularRuler, ruler1()->orthoRange());
}

// ---- Refresh --------------------------------------------------------------------------------------

void MXOrthoRulerWindowController::configure() {
    // Once the view is gone, the rulers are too.
    if (!srView_) return;
    // Must come first: the sliders, fields, tables and tabs below are all read through ruler_.
    ruler_ = currentRuler();
    // While this is set, the actions that test it return at once. It is reset only at the end, so
    // a return added in between would leave those actions ignoring the user.
    configuring_ = true;
    const MXRuler* r1 = ruler1();
    if (QComboBox* range = rangePopUpButton()) {
        // setCurrentIndex() emits the same signal as a choice by the user. Unblocked, each refresh
        // would also call the action; the other blockers in this method serve the same purpose.
        const QSignalBlocker block(range);
        // The item's index is the range value itself, here and in rangePopUpButtonDidChange(), so
        // the order of the items in the layout matters.
        range->setCurrentIndex(int(r1->orthoRange()));
    }
    const QString total = formatNumber(ruler_->totalLength());
    for (const char* sum : {"sumTextField2", "sumTextField3"})
        if (QLabel* field = label(sum)) field->setText(total);
    if (QCheckBox* box = showCurveCheckBox()) {
        const QSignalBlocker block(box);
        box->setChecked(ruler_->isCurveEnabled);
    }
    for (const SliderSetting& s : kSliders)
        if (QSlider* control = slider(s.slider)) {
            const QSignalBlocker block(control);
            // QSlider limits the position to its range. An aligning value of 2.5 lands on 25, one
            // of 7.0 would stop at 50; as signals are blocked, the limited position is not written
            // back to the ruler.
            control->setValue(sliderSteps(s, analysis::RulerEditor::archSetting(*ruler_, s.setting)));
        }
    // Stripping is kept in tenths, so 7 is divided to 0.7 and shown as "0.7 mm"; the expansions
    // are already in millimetres.
    const struct {
        const char* field;
        double value;
    } fields[] = {{"strippingTextField", ruler_->stripping() / 10.0},
                  {"strippingRightTextField", ruler_->strippingRight() / 10.0},
                  {"expansionTextField", ruler_->expansionX()},
                  {"expansionYTextField", ruler_->expansionY()}};
    for (const auto& f : fields)
        if (QLabel* field = label(f.field)) field->setText(formatLength(f.value));
    if (QLabel* difference = label("differenceTextField")) difference->setText(formatNumber(ruler_->lengthDiscrepancy));
    configureMeasureTable();
    configureBolton();
    configureBoltonTable();
    // The text is set on every refresh, so the empty string removes a warning left by an earlier
    // one.
    if (QLabel* warning = label("warningLabel"))
        warning->setText(r1->boltonNormalizedWidths.empty() ? L("Unable to perform analysis") : QString());
    configureIndexPoint();
    configureTabs();
    configuring_ = false;
}

void MXOrthoRulerWindowController::configureMeasureTable() {
    // The base panel fills the rows; only the title of the first column is supplied here. The
    // lambda is used during this call, so capturing the table pointer is enough.
    if (QTableWidget* table = tableView2()) fillMeasureTable(table, *ruler_, [this, table](int row) { return toothNumberFromRow(row, table); });
}

void MXOrthoRulerWindowController::configureBolton() {
    const MXRuler* r1 = ruler1();
    for (const BoltonCell& cell : kBoltonCells) {
        const analysis::OrthodonticTables::BoltonValue value = analysis::OrthodonticTables::bolton(*r1, cell.result);
        // Black is set explicitly because the labels are reused: without it a cell would stay red
        // after its value came back within the limit.
        const QColor color = value.beyondLimit ? QColor(Qt::red) : QColor(Qt::black);
        if (QLabel* ratio = label(cell.ratioCell)) {
            ratio->setText(formatNumber(value.percent));
            setTextColor(ratio, color);
        }
        if (QLabel* field = label(cell.discrepancyCell)) {
            // Two decimals here against one for the ratio: 0.553 shows as 0.55, where
            // formatNumber() would give 0.6.
            field->setText(formatDiscrepancy(value.discrepancy));
            setTextColor(field, color);
        }
    }
}

void MXOrthoRulerWindowController::configureBoltonTable() {
    QTableWidget* table = tableView3();
    if (!table) return;
    const MXRuler* r1 = ruler1();
    // clearSelection() and selectRow() emit itemSelectionChanged. Unblocked, that signal would
    // call the action that sets the reference tooth, so a refresh could count as a choice.
    const QSignalBlocker block(table);
    table->clearSelection();
    const int rows = numberOfRows(table);
    // Also drops rows left over from a longer earlier list; the rows that remain are overwritten
    // below.
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const analysis::OrthodonticTables::WidthRow widths = analysis::OrthodonticTables::widthRow(*r1, row);
        setTextCell(table, row, 0, toothNumberFromRow(row, table));
        // A width that is not there leaves the cell empty rather than showing 0.0, which would
        // read as a measured value. The next columns do the same.
        setTextCell(table, row, 1, widths.patient ? formatNumber(*widths.patient) : QString());
        setTextCell(table, row, 2, widths.standard ? formatNumber(*widths.standard) : QString());
        setTextCell(table, row, 3, widths.normalized ? formatNumber(*widths.normalized) : QString());
        // prepareTable() guarantees at least five columns, so column 4 exists; any further column
        // of the layout repeats the difference.
        for (int column = 4; column < table->columnCount(); ++column) {
            setTextCell(table, row, column, widths.difference ? formatNumber(*widths.difference) : QString());
            // setTextCell() has just placed a new item here, so item() is not null, and the colour
            // has to be set again on each refresh.
            table->item(row, column)->setForeground(widths.beyondLimit ? QColor(Qt::red) : QColor(Qt::black));
        }
    }
    ContentSize::fitColumns(table);
    // The reference tooth may be the first row too.
    const int64_t reference = ruler_->indexOfReferenceTooth;
    // The index belongs to the shown ruler but the row count to ruler 1, hence the check against
    // both ends. With 12 rows, 0 to 11 are selected; -1 or 12 leaves the table without a
    // selection.
    if (reference >= 0 && reference < rows) table->selectRow(int(reference));
}

void MXOrthoRulerWindowController::configureIndexPoint() {
    QComboBox* start = startPointPopUp();
    QComboBox* end = endPointPopUp();
    if (!start || !end) return;
    // Both blockers must be in place before clear(): emptying and refilling a pop-up changes its
    // current index, which would otherwise reach pointDidChange() as a new start or end.
    const QSignalBlocker blockStart(start), blockEnd(end);
    start->clear();
    end->clear();
    const int64_t m = ruler_->measureCount();
    // Item titles are measure numbers from 1: an item titled k stands for measure k - 1.
    for (int64_t k = 1; k <= m - 1; ++k) start->addItem(QString::number(k));
    const int64_t last = std::max<int64_t>(m, 0);
    // The end list begins one measure after the start. With 6 measures and startMeasure 1 it holds
    // 3 to 6, while the start list holds 1 to 5. The minimum keeps one item when the start is
    // late: for startMeasure 5 it is min(7, 6), so the list holds just 6.
    for (int64_t k = std::min<int64_t>(ruler_->startMeasure + 2, last); k <= last; ++k) end->addItem(QString::number(k));
    start->setCurrentIndex(int(ruler_->startMeasure));
    // Index 0 of this list is the measure after the start, so the offset is taken off. With
    // startMeasure 1 and endMeasure 4 the index is 2, the item titled 5, which stands for measure
    // 4.
    end->setCurrentIndex(int(ruler_->endMeasure - ruler_->startMeasure - 1));
}

void MXOrthoRulerWindowController::configureTabs() {
    // The tab items show the jaw of the ruler shown (reopening the window shows ruler 1 again).
    if (!srView_) return;
    const analysis::RulerSet rulers(srView_);
    // If the shown ruler is neither of the two, the tabs stay as they are.
    if (ruler_ == rulers.ruler(MXRuler::Mandibular))
        selectTabItems(kMandibularItems);
    else if (ruler_ == rulers.ruler(MXRuler::Maxillary))
        selectTabItems(kMaxillaryItems);
}

void MXOrthoRulerWindowController::selectTabItems(const char* const* items) {
    for (int i = 0; i < 2; ++i) {
        QWidget* item = tabItem(items[i]);
        // Each name is tried in both tab views and indexOf() finds the one that holds it, so the
        // order of the names does not matter.
        for (QTabWidget* tabs : {tabView(), tabView2()})
            if (item && tabs && tabs->indexOf(item) >= 0) {
                // Without the blocker, selecting the jaw in the other tab view would call
                // tabViewDidSelectTabViewItem() again from within itself.
                const QSignalBlocker block(tabs);
                tabs->setCurrentWidget(item);
            }
    }
}

// The width table counts ruler 1's rows; any other table, null included, gets the measures of the
// shown ruler.
int MXOrthoRulerWindowController::numberOfRows(const QTableWidget* table) const {
    if (table && table == tableView3()) return analysis::OrthodonticTables::widthRowCount(*ruler1());
    return ruler_->measureCount();
}

QString MXOrthoRulerWindowController::cellText(const QTableWidget* table, int row, int column) const {
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

// A missing cell gives an invalid QColor. A cell whose colour was never set gives the default
// brush's black, so the two can be told apart.
QColor MXOrthoRulerWindowController::cellColor(const QTableWidget* table, int row, int column) const {
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? item->foreground().color() : QColor();
}

QPushButton* MXOrthoRulerWindowController::deleteButtonAtRow(int row) const {
    QTableWidget* table = tableView2();
    // Column 2 is the first one that fillMeasureTable() gives a button. A row outside the table
    // has no cell widget and yields null.
    return table ? qobject_cast<QPushButton*>(table->cellWidget(row, 2)) : nullptr;
}

QColor MXOrthoRulerWindowController::textColor(const QLabel* label) { return label ? label->palette().color(QPalette::WindowText) : QColor(); }

// ---- Actions --------------------------------------------------------------------------------------

void MXOrthoRulerWindowController::tabViewDidSelectTabViewItem(QWidget* item) {
    if (configuring_ || !srView_) return;
    // Pages are recognised by object name. A null or unknown page changes neither tabs nor ruler
    // and only leads to a redraw.
    const QString name = item ? item->objectName() : QString();
    const auto isOneOf = [&name](const char* const* items) { return name == QLatin1String(items[0]) || name == QLatin1String(items[1]); };
    // Either tab view's item of a jaw selects that jaw's item in the other too.
    if (isOneOf(kMandibularItems)) {
        // This also covers the tab view that was clicked, where the page is already current and
        // nothing changes.
        selectTabItems(kMandibularItems);
        analysis::RulerSet(srView_).makeRuler1Current();
    } else if (isOneOf(kMaxillaryItems)) {
        selectTabItems(kMaxillaryItems);
        analysis::RulerSet(srView_).makeRuler2Current();
    }
    redisplay();
}

void MXOrthoRulerWindowController::tableView2DidSelectRow(const QTableWidget* sender) {
    if (configuring_ || !srView_) return;
    // When the selection is emptied this is -1, which is passed on to the ruler like any row
    // number.
    const int row = selectedRow(sender);
    if (sender && sender == tableView2())
        analysis::RulerSet(srView_).currentEditor().selectMeasure(row);
    else if (sender && sender == tableView3())
        analysis::RulerSet(srView_).setIndexOfReferenceTooth(row);
    redisplay();
}

// Deleting and levelling go through RulerEditing rather than a ruler editor, and unlike the other
// actions they do not call redisplay() here.
void MXOrthoRulerWindowController::delete2() { deleteAllMeasure(); }

void MXOrthoRulerWindowController::levelAllMeasuringPoints() {
    if (srView_) analysis::RulerEditing(srView_).zLevelAllMeasure3DPoints();
}

void MXOrthoRulerWindowController::showMeasures() {
    if (configuring_ || !srView_) return;
    if (QCheckBox* box = showMeasuresCheckBox()) analysis::RulerSet(srView_).currentEditor().setShowMeasures(box->isChecked());
    redisplay();
}

void MXOrthoRulerWindowController::showCurveDidCheck() {
    if (configuring_ || !srView_) return;
    if (QCheckBox* box = showCurveCheckBox()) analysis::RulerSet(srView_).currentEditor().setCurveEnabled(box->isChecked());
    redisplay();
}

// Turns a position back into a value, the inverse of sliderSteps(): aligning at 23 gives 2.3,
// midline at 37 gives 0.37. The refresh that follows rounds 2.3 back to 23, so the slider stays
// where the user put it.
void MXOrthoRulerWindowController::orthodonticSliderDidChange(const QObject* sender) {
    if (configuring_ || !srView_) return;
    for (const SliderSetting& s : kSliders)
        if (const QSlider* control = slider(s.slider); control && control == sender)
            analysis::RulerSet(srView_).currentEditor().setArchSetting(s.setting, control->value() / s.stepsPerUnit);
    redisplay();
}

// The start index is the measure's own number from 0, but the end index counts from the measure
// after the start, as configureIndexPoint() builds the list: with start 1, index 2 means measure
// 4.
void MXOrthoRulerWindowController::pointDidChange(const QComboBox* sender) {
    if (configuring_ || !sender || !srView_) return;
    if (sender == startPointPopUp())
        analysis::RulerSet(srView_).currentEditor().setStartMeasure(sender->currentIndex());
    else if (sender == endPointPopUp())
        analysis::RulerSet(srView_).currentEditor().setEndMeasureAfterStart(sender->currentIndex());
    redisplay();
}

void MXOrthoRulerWindowController::rangePopUpButtonDidChange() {
    if (configuring_ || !srView_) return;
    // Ruler 1's range serves both jaws.
    if (QComboBox* range = rangePopUpButton()) analysis::RulerSet(srView_).editor(MXRuler::Mandibular).setOrthoRange(range->currentIndex());
    redisplay();
}

// Reached from the base panel's event filter while the window is still visible, before it handles
// the close event itself.
void MXOrthoRulerWindowController::windowWillClose() {
    if (srView_) analysis::RulerWindows(srView_).orthoRulerDidClose();
}

}  // namespace mx
