/*
 * Shows the measures of one ruler in a floating window and passes what the user does there back to
 * the 3D view. The constructor uses the layout's controls or builds its own, sets them up and then
 * connects them. The controls are looked up by object name, so a control missing from a layout is
 * skipped. Data is read from ruler_ in configure(), which runs when the general ruler's change is
 * announced; row selections and mode changes go out through the view's RulerSet editor, followed
 * by a redraw. The configuring_ flag separates the two directions.
 */
#include "plugin/analysis/MXRulerWindowController.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/plan/MXRuler.h"

namespace mx {

namespace {

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

}  // namespace

// The ruler is dereferenced without a check, so it must not be null. It also has to be the view's
// general ruler: the window reads ruler_, while its edits go to RulerSet's MXRuler::General
// editor, and the two would drift apart otherwise.
MXRulerWindowController::MXRulerWindowController(SRView* view, MXRuler* ruler)
    : MXRulerPanel(view, QStringLiteral("MXRulerWindowController")), ruler_(ruler) {
    analysis::Announcements::observe(view, analysis::AnalysisChange::GeneralRuler, this, [this] { configure(); });
    if (!loadedLayout() || !tableView1()) buildControls();
    if (QTableWidget* table = tableView1()) {
        // Column 2 holds the delete buttons that deleteButtonAtRow() looks up, so a layout with
        // fewer than three columns is widened; one with more keeps its own count.
        table->setColumnCount(std::max(3, table->columnCount()));
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ContentSize::fitColumns(table);
    }
    // The radios show the ruler's mode.
    if (QRadioButton* radio = ruler_->mode == MXRuler::Continuous ? continuousRadio() : discontinuousRadio()) radio->setChecked(true);
    // Connected last, so that setChecked() above does not reach radioModeDidChange() and count as
    // an edit by the user.
    connectControls();
}

// The object names set here must match those in the lookup methods below, since the window keeps
// no pointers to its controls. Every control becomes a child of the window, which deletes it.
void MXRulerWindowController::buildControls() {
    window_->setWindowTitle(L("3D Measurement"));
    auto* layout = new QVBoxLayout(window_.get());
    auto* radios = new QHBoxLayout;
    auto* continuous = new QRadioButton(L("Continuous"), window_.get());
    continuous->setObjectName(QStringLiteral("continuousRadio"));
    auto* paired = new QRadioButton(L("Paired"), window_.get());
    paired->setObjectName(QStringLiteral("discontinuousRadio"));
    radios->addWidget(continuous);
    radios->addWidget(paired);
    layout->addLayout(radios);
    auto* table = new QTableWidget(0, 3, window_.get());
    table->setObjectName(QStringLiteral("tableView1"));
    table->setHorizontalHeaderLabels({L("#"), L("Length"), QString()});
    table->verticalHeader()->hide();
    layout->addWidget(table);
    auto* bottom = new QHBoxLayout;
    auto* sum = new QLabel(window_.get());
    sum->setObjectName(QStringLiteral("sumTextField1"));
    auto* deleteAll = new QPushButton(L("Delete All"), window_.get());
    deleteAll->setObjectName(QStringLiteral("deleteButton1"));
    bottom->addWidget(new QLabel(L("Total:"), window_.get()));
    bottom->addWidget(sum);
    bottom->addStretch();
    bottom->addWidget(deleteAll);
    layout->addLayout(bottom);
}

void MXRulerWindowController::connectControls() {
    if (QTableWidget* table = tableView1()) QObject::connect(table, &QTableWidget::itemSelectionChanged, this, [this] { tableView1DidSelectRow(); });
    if (QPushButton* button = deleteButton1()) QObject::connect(button, &QPushButton::clicked, this, [this] { delete1(); });
    for (QRadioButton* radio : {continuousRadio(), discontinuousRadio()})
        if (radio)
            QObject::connect(radio, &QRadioButton::toggled, this, [this](bool on) {
                // Switching modes toggles both radios, one off and one on; reacting to the one
                // turned on gives a single edit and redraw per switch.
                if (on) radioModeDidChange();
            });
}

QRadioButton* MXRulerWindowController::continuousRadio() const { return window_->findChild<QRadioButton*>(QStringLiteral("continuousRadio")); }
QRadioButton* MXRulerWindowController::discontinuousRadio() const { return window_->findChild<QRadioButton*>(QStringLiteral("discontinuousRadio")); }
QTableWidget* MXRulerWindowController::tableView1() const { return window_->findChild<QTableWidget*>(QStringLiteral("tableView1")); }
QLabel* MXRulerWindowController::sumTextField1() const { return window_->findChild<QLabel*>(QStringLiteral("sumTextField1")); }
QPushButton* MXRulerWindowController::deleteButton1() const { return window_->findChild<QPushButton*>(QStringLiteral("deleteButton1")); }

int MXRulerWindowController::numberOfRows() const { return ruler_->measureCount(); }

// Gives an empty string when the table or the item is missing, so callers need not check the row
// or column first.
QString MXRulerWindowController::cellText(int row, int column) const {
    QTableWidget* table = tableView1();
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

QPushButton* MXRulerWindowController::deleteButtonAtRow(int row) const {
    QTableWidget* table = tableView1();
    return table ? qobject_cast<QPushButton*>(table->cellWidget(row, 2)) : nullptr;
}

void MXRulerWindowController::configure() {
    // Refilling the table changes its selection, which emits itemSelectionChanged. While the flag
    // is set, tableView1DidSelectRow() ignores that signal; without it a refresh would select a
    // measure and redraw the view again.
    configuring_ = true;
    if (QLabel* sum = sumTextField1()) sum->setText(formatLength(ruler_->totalLength()));
    if (QTableWidget* table = tableView1()) fillMeasureTable(table, *ruler_, [](int row) { return QString::number(row + 1); });
    configuring_ = false;
}

void MXRulerWindowController::tableView1DidSelectRow() {
    if (configuring_ || !srView_) return;
    QTableWidget* table = tableView1();
    const QList<QTableWidgetSelectionRange> ranges = table ? table->selectedRanges() : QList<QTableWidgetSelectionRange>();
    // An empty selection is passed on as -1. Rows and measures share the same zero-based index,
    // although configure() shows row 0 as "1".
    analysis::RulerSet(srView_).editor(MXRuler::General).selectMeasure(ranges.isEmpty() ? -1 : ranges.first().topRow());
    SRViewMXRuler(srView_).displayMeasure();
}

void MXRulerWindowController::delete1() { deleteAllMeasure(); }

void MXRulerWindowController::radioModeDidChange() {
    if (!srView_) return;
    QRadioButton* continuous = continuousRadio();
    // A missing continuous radio counts as not continuous.
    analysis::RulerSet(srView_).editor(MXRuler::General).setContinuous(continuous && continuous->isChecked());
    SRViewMXRuler(srView_).displayMeasure();
}

void MXRulerWindowController::windowWillClose() {
    // srView_ is a QPointer and turns null once the view is destroyed, so a window that outlives
    // its view closes without telling anyone.
    if (srView_) analysis::RulerWindows(srView_).rulerDidClose();
}

}  // namespace mx
