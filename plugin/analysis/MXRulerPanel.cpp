/*
 * Gives ruler windows their common base: it loads a layout into a floating tool window, formats
 * numbers, fills the table of measures and handles closing and the undo keys. Close and key events
 * pass through eventFilter(), which calls windowWillClose() or keyDown(); a row's delete button
 * leads to RulerEditing for the view. window_ is owned here and srView_ is tested before each
 * edit, as the view may be gone first.
 */
#include "plugin/analysis/MXRulerPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <cmath>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

MXRulerPanel::MXRulerPanel(SRView* view, const QString& layoutName) : srView_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(layoutName, MXLocalization::currentLanguage());
    loadedLayout_ = loaded != nullptr;
    // An empty widget replaces a layout that did not load, so the code below can use window_
    // without a test; loadedLayout_ remembers the difference.
    window_.reset(loaded ? loaded : new QWidget);
    // A tool window floating above the 3D window.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Qt offers a key event that a child widget leaves unhandled to its parents, so this one
    // filter on the window sees those too.
    window_->installEventFilter(this);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
    center.addObserver(QString::fromLatin1(MXSRViewDidCloseNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
}

MXRulerPanel::~MXRulerPanel() {
    // Comes first so that no notification can call close() on a panel that is being destroyed.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    srView_.clear();
    if (!window_) return;
    // Without this, events sent while the window is hidden and deleted would still enter
    // eventFilter().
    window_->removeEventFilter(this);
    // The controls' signals must not reach the controller while the window is taken apart.
    for (QObject* control : window_->findChildren<QObject*>()) control->disconnect(this);
    // Widgets cannot be deleted once the application object is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        (void)window_.release();
        // window_ was released above, so its destruction as a member deletes nothing; hide() is
        // skipped as well.
        return;
    }
    window_->hide();
}

// Only the sign of the level affects the window: 1 and 3 look the same, 0 and below do not float.
// Qt hides a shown window when its flags change, so it has to be shown again afterwards.
void MXRulerPanel::setWindowLevel(int level) {
    windowLevel_ = level;
    // Qt has no numbered levels: a floating level keeps the panel above the 3D window.
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, level > 0);
}

void MXRulerPanel::close() {
    if (window_ && window_->isVisible()) window_->close();
}

QString MXRulerPanel::formatNumber(double value) {
    // Narrowing to float can decide a half: 0.35 becomes slightly less than 0.35 and shows as 0.3,
    // while the double times 10 would round to 3.5 and show 0.4. Exact halves go to the even
    // digit: 0.25 gives 0.2, 0.75 gives 0.8.
    const float single = float(value);
    // "#0.0": at least one integer digit, one decimal, no grouping, halves to the even tenth; a
    // negative zero shows as 0.0.
    const double tenths = std::nearbyint(double(single) * 10.0);
    QString text = QString::number(tenths / 10.0, 'f', 1);
    if (text == QLatin1String("-0.0")) text = QStringLiteral("0.0");
    return text;
}

QString MXRulerPanel::formatLength(double length) { return QStringLiteral("%1 mm").arg(formatNumber(length)); }

bool MXRulerPanel::keyDown(const platform::Event& event) {
    const int shortcut = panelUndoShortcutForEvent(event);
    if (shortcut == 0) return false;
    // 1 is undo and any other non-zero value redo. The key counts as handled even when there are
    // no run services to act on it.
    if (MXRunServices* run = MXRunServices::shared()) shortcut == 1 ? run->undo() : run->redo();
    return true;
}

void MXRulerPanel::setTextCell(QTableWidget* table, int row, int column, const QString& text) {
    // The table takes ownership of the new item and deletes the one it replaces.
    table->setItem(row, column, new QTableWidgetItem(text));
}

void MXRulerPanel::fillMeasureTable(QTableWidget* table, const MXRuler& ruler, const std::function<QString(int)>& title) {
    // Clearing and restoring the selection must not reach the subclass as a choice of a measure.
    const QSignalBlocker block(table);
    table->clearSelection();
    const int rows = ruler.measureCount();
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        setTextCell(table, row, 0, title(row));
        setTextCell(table, row, 1, formatLength(ruler.measureAtIndex(row)));
        // The delete cells ("DeleteViewCellId").
        for (int column = 2; column < table->columnCount(); ++column) {
            auto* button = new QPushButton(QStringLiteral("x"));
            button->setObjectName(QStringLiteral("DeleteViewCellId"));
            button->setAutoDefault(false);
            // The row is captured as a number, so it is right only until the measures change:
            // after row 2 is deleted, the old button of row 3 would name the wrong measure until
            // the table is filled again.
            QObject::connect(button, &QPushButton::clicked, this, [this, row] { deleteButtonDidPushAtRow(row); });
            table->setCellWidget(row, column, button);
        }
    }
    if (ruler.indexOfSelectedMeasure >= 0 && ruler.indexOfSelectedMeasure < rows) table->selectRow(ruler.indexOfSelectedMeasure);
    ContentSize::fitColumns(table);
}

void MXRulerPanel::deleteButtonDidPushAtRow(int row) {
    if (srView_) analysis::RulerEditing(srView_).deleteMeasureAtIndex(row);
    if (QTableWidget* table = measureTable()) {
        // Clears the highlight without emitting itemSelectionChanged, so it does not count as a
        // selection by the user.
        const QSignalBlocker block(table);
        table->clearSelection();
    }
}

void MXRulerPanel::deleteAllMeasure() {
    if (srView_) analysis::RulerEditing(srView_).deleteAllMeasures();
}

bool MXRulerPanel::eventFilter(QObject* watched, QEvent* event) {
    // closing_ stops a second call when windowWillClose() itself closes the window, which is still
    // visible at that moment. A hidden window is not reported at all.
    if (watched == window_.get() && event->type() == QEvent::Close && window_->isVisible() && !closing_) {
        closing_ = true;
        windowWillClose();
        closing_ = false;
        // The base filter returns false, so the window still receives the event and closes.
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
