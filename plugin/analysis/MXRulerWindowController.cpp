#include "plugin/analysis/MXRulerWindowController.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

QString L(const char* english) { return MXLocalization::localizedString(QString::fromUtf8(english)); }

}  // namespace

MXRulerWindowController::MXRulerWindowController(SRView* view, MXRuler* ruler) : srView_(view), ruler_(ruler) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXRulerWindowController"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    if (!loaded || !tableView1()) buildControls();
    if (QTableWidget* table = tableView1()) {
        table->setColumnCount(std::max(3, table->columnCount()));
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The radios show the ruler's mode.
    if (QRadioButton* radio = ruler_->mode == MXRuler::Continuous ? continuousRadio() : discontinuousRadio()) radio->setChecked(true);
    connectControls();
    window_->installEventFilter(this);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
    center.addObserver(QString::fromLatin1(MXSRViewDidCloseNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
}

MXRulerWindowController::~MXRulerWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    srView_.clear();
    if (window_) {
        window_->removeEventFilter(this);
        window_->hide();
    }
}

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
                if (on) radioModeDidChange();
            });
}

QRadioButton* MXRulerWindowController::continuousRadio() const { return window_->findChild<QRadioButton*>(QStringLiteral("continuousRadio")); }
QRadioButton* MXRulerWindowController::discontinuousRadio() const { return window_->findChild<QRadioButton*>(QStringLiteral("discontinuousRadio")); }
QTableWidget* MXRulerWindowController::tableView1() const { return window_->findChild<QTableWidget*>(QStringLiteral("tableView1")); }
QLabel* MXRulerWindowController::sumTextField1() const { return window_->findChild<QLabel*>(QStringLiteral("sumTextField1")); }
QPushButton* MXRulerWindowController::deleteButton1() const { return window_->findChild<QPushButton*>(QStringLiteral("deleteButton1")); }

bool MXRulerWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MXRulerWindowController::showWindow() {
    window_->show();
    window_->raise();
}

void MXRulerWindowController::setWindowLevel(int level) {
    windowLevel_ = level;
    // Qt has no numbered levels: a floating level keeps the panel above the 3D window.
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, level > 0);
}

void MXRulerWindowController::close() {
    if (window_ && window_->isVisible()) window_->close();
}

QString MXRulerWindowController::formatLength(double length) {
    const float value = float(length);
    // "#0.0": at least one integer digit, one decimal, no grouping, halves to the even tenth; a
    // negative zero shows as 0.0.
    const double tenths = std::nearbyint(double(value) * 10.0);
    QString text = QString::number(tenths / 10.0, 'f', 1);
    if (text == QLatin1String("-0.0")) text = QStringLiteral("0.0");
    return QStringLiteral("%1 mm").arg(text);
}

int MXRulerWindowController::numberOfRows() const { return ruler_->measureCount(); }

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
    configuring_ = true;
    if (QLabel* sum = sumTextField1()) sum->setText(formatLength(ruler_->totalLength()));
    if (QTableWidget* table = tableView1()) {
        const QSignalBlocker block(table);
        table->clearSelection();
        const int rows = numberOfRows();
        table->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            table->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            table->setItem(row, 1, new QTableWidgetItem(formatLength(ruler_->measureAtIndex(row))));
            for (int column = 2; column < table->columnCount(); ++column) {
                auto* button = new QPushButton(QStringLiteral("x"));
                button->setObjectName(QStringLiteral("DeleteViewCellId"));
                QObject::connect(button, &QPushButton::clicked, this, [this, row] { deleteButtonDidPushAtRow(row); });
                table->setCellWidget(row, column, button);
            }
        }
        if (ruler_->indexOfSelectedMeasure >= 0 && ruler_->indexOfSelectedMeasure < rows) table->selectRow(ruler_->indexOfSelectedMeasure);
    }
    configuring_ = false;
}

void MXRulerWindowController::tableView1DidSelectRow() {
    if (configuring_) return;
    QTableWidget* table = tableView1();
    const QList<QTableWidgetSelectionRange> ranges = table ? table->selectedRanges() : QList<QTableWidgetSelectionRange>();
    ruler_->indexOfSelectedMeasure = ranges.isEmpty() ? -1 : ranges.first().topRow();
    if (srView_) SRViewMXRuler(srView_).displayMeasure();
}

void MXRulerWindowController::deleteButtonDidPushAtRow(int row) {
    if (srView_) SRViewMXRuler(srView_).deleteMeasureAtIndex(row);
    if (QTableWidget* table = tableView1()) {
        const QSignalBlocker block(table);
        table->clearSelection();
    }
    configure();
}

void MXRulerWindowController::delete1() {
    if (srView_) SRViewMXRuler(srView_).deleteAllMeasures();
    configure();
}

void MXRulerWindowController::radioModeDidChange() {
    QRadioButton* continuous = continuousRadio();
    ruler_->mode = continuous && continuous->isChecked() ? MXRuler::Continuous : MXRuler::Paired;
    ruler_->indexOfSelectedMeasure = -1;
    if (srView_) SRViewMXRuler(srView_).displayMeasure();
    configure();
}

bool MXRulerWindowController::keyDown(const platform::Event& event) {
    const int shortcut = panelUndoShortcutForEvent(event);
    if (shortcut == 0) return false;
    if (MXRunServices* run = MXRunServices::shared()) shortcut == 1 ? run->undo() : run->redo();
    return true;
}

void MXRulerWindowController::windowWillClose() {
    if (srView_) SRViewMXRuler(srView_).rulerDidClose();
}

bool MXRulerWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Close && window_->isVisible() && !closing_) {
        closing_ = true;
        windowWillClose();
        closing_ = false;
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const platform::Event key = platform::Event::fromQKeyEvent(static_cast<const QKeyEvent&>(*event), window_.get());
        // Other keys are not passed on either.
        keyDown(key);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace mx
