/*
 * Connects a table of radio buttons and a preset pop-up to the opacities of one 3D view. A radio
 * click goes from its cell to radioButtonDidCheck, which turns the tag into an opacity and writes
 * it to the view; reloadTable goes the other way, from the view's opacities to the radios. Updates
 * made by the code block the controls' signals, so showing a value never counts as a choice. The
 * cells are built once in the constructor and afterwards only updated. Observers are registered
 * there too, dropped when the user closes the window and registered again by showWindow.
 */
#include "plugin/view3d/MXSRDisplayWindowController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/OpacityPresetEditor.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/view3d/View3DAnnouncements.h"

namespace mx {

namespace {

// Gives an empty widget when the layout can't be loaded, so a cell always has a widget to place.
// Its label or radios may then be null, which is why the cell methods test them.
QWidget* loadCell(const QString& name) {
    QWidget* widget = platform::Bundle::plugin().loadLayout(name, MXLocalization::currentLanguage());
    return widget ? widget : new QWidget;
}

}  // namespace

// ---- Cells -----------------------------------------------------------------------------------------------

MXSRDisplayTableCellView::MXSRDisplayTableCellView(QWidget* widget) : widget_(widget) {
    for (int i = 0; i < 3; ++i) {
        auto* radio = platform::findControl<QAbstractButton>(widget, QStringLiteral("radio%1").arg(i + 1));
        radios_[size_t(i)] = radio;
        // clicked, unlike toggled, is not emitted by setChecked, so only an actual click reaches
        // the controller. With the widget as context, the connection ends when the widget is
        // destroyed.
        if (radio) QObject::connect(radio, &QAbstractButton::clicked, widget, [this, radio] { radioButtonAction(radio); });
    }
}

void MXSRDisplayTableCellView::setEnabled(bool enabled) {
    enabled_ = enabled;
    for (QAbstractButton* radio : radios_)
        if (radio) radio->setEnabled(enabled);
}

void MXSRDisplayTableCellView::setOnStateForRadioButtonAtIndex(int index) {
    // A missing target radio also returns here, before the others are switched off, so the row
    // keeps the selection it had.
    if (index < 0 || index > 2 || !radios_[size_t(index)]) return;
    for (int i = 0; i < 3; ++i)
        if (QAbstractButton* radio = radios_[size_t(i)]) {
            // Silences the radio until the end of this pass, so that showing a state sends no
            // signals.
            const QSignalBlocker block(radio);
            radio->setChecked(i == index);
        }
}

int MXSRDisplayTableCellView::onIndex() const {
    for (int i = 0; i < 3; ++i)
        if (radios_[size_t(i)] && radios_[size_t(i)]->isChecked()) return i;
    return -1;
}

void MXSRDisplayTableCellView::radioButtonAction(QAbstractButton* radio) {
    if (!windowController_) return;
    windowController_->radioButtonDidCheck(radio->property("tag").toInt(), row_);
}

MXSRDisplayTextTableCellView::MXSRDisplayTextTableCellView(QWidget* widget) : widget_(widget) {
    title_ = platform::findControl<QLabel>(widget, QStringLiteral("title"));
}

void MXSRDisplayTextTableCellView::setEnabled(bool enabled) {
    // Stored before the label is tested, so enabled() is right even for a cell without a title.
    enabled_ = enabled;
    if (!title_) return;
    QPalette palette = title_->palette();
    const double grey = enabled ? 0.0 : 0.6;
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(grey, grey, grey, 1.0));
    title_->setPalette(palette);
}

// ---- The panel -------------------------------------------------------------------------------------------

MXSRDisplayWindowController::MXSRDisplayWindowController(SRView* view) : view_(view) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXSRDisplayWindowController"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    tableView_ = platform::findControl<QTableWidget>(window_.get(), QStringLiteral("tableView"));
    presetPopUp_ = platform::findControl<QComboBox>(window_.get(), QStringLiteral("presetPopUp"));
    if (!tableView_) {
        // Without its layout the panel still works: a plain table and pop-up.
        auto* layout = new QVBoxLayout(window_.get());
        presetPopUp_ = new QComboBox(window_.get());
        for (const view3d::OpacityPresetRow& row : view3d::kOpacityPresets)
            if (row.offered) presetPopUp_->addItem(QString::number(row.preset), int(row.preset));
        tableView_ = new QTableWidget(window_.get());
        tableView_->setColumnCount(2);
        layout->addWidget(presetPopUp_);
        layout->addWidget(tableView_);
    }
    // Must come before buildCells, because a cell widget can only be placed in a row that exists.
    tableView_->setRowCount(kRowCount);
    // The layout's pop-up items, in order: no preset (0), then the presets 1 to 10.
    if (loaded && presetPopUp_)
        for (int i = 0; i < presetPopUp_->count(); ++i) presetPopUp_->setItemData(i, i);
    // activated fires only for a choice by the user, also when the same item is picked again, so a
    // preset can be applied a second time.
    if (presetPopUp_)
        QObject::connect(presetPopUp_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { presetPopUpAction(); });
    window_->installEventFilter(this);
    shouldRelease_ = false;
    observe();
    buildCells();
}

MXSRDisplayWindowController::~MXSRDisplayWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (window_) window_->removeEventFilter(this);
    // Widgets must not be destroyed once the application object is gone or going, so the window is
    // then given up instead of deleted.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
    platform::log(QStringLiteral("MXSRDisplayWindowController dealloc"));
}

void MXSRDisplayWindowController::observe() {
    // The constructor and every showWindow call this; the flag keeps the observers from being
    // registered twice.
    if (observing_) return;
    observing_ = true;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
    center.addObserver(QString::fromLatin1(MXSRViewDidCloseNotification), QVariant(), this,
                       [this](const platform::Notification&) { close(); });
    // The view announces its preset number; the pop-up shows it (the showing configures it too).
    view3d::Announcements::observe(view_, view3d::View3DChange::OpacityPreset, this, [this] { configure(); });
}

void MXSRDisplayWindowController::showWindow(int level) {
    (void)level;  // the tool window floats above the 3D window (window level 25 of the host)
    observe();
    ContentSize::showWindow(window_.get());
}

void MXSRDisplayWindowController::close() {
    // Hiding sends no close event, so eventFilter does not run: the observers stay and the toolbar
    // button is not touched.
    if (window_) window_->hide();
}

bool MXSRDisplayWindowController::windowShouldClose() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // Lets the next showWindow register the observers again; without the reset, observe() would
    // return at once.
    observing_ = false;
    if (SRController* controller = view_ ? view_->controller() : nullptr)
        SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarTranspItemStateOff();
    return true;
}

bool MXSRDisplayWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Close && window_->isVisible()) {
        // A close by the user (spontaneous); the panel's own close only hides the window.
        if (event->spontaneous() && !windowShouldClose()) {
            event->ignore();
            return true;
        }
    }
    // The close event is passed on after windowShouldClose has run, so Qt still closes the window
    // itself.
    return QObject::eventFilter(watched, event);
}

void MXSRDisplayWindowController::configure() {
    if (!presetPopUp_ || !view_) return;
    const int preset = view3d::OpacityPresets(view_).transparencyPreset();
    const QSignalBlocker block(presetPopUp_);
    // findData gives -1 when no item carries the preset number, and index -1 leaves the pop-up
    // without a selection.
    presetPopUp_->setCurrentIndex(presetPopUp_->findData(preset));
}

QString MXSRDisplayWindowController::titleForRow(int row) {
    const view3d::OpacityGroup* group = view3d::Opacity::groupAtRow(row);
    return row < kRowCount && group ? group->title : QString();
}

bool MXSRDisplayWindowController::isRowEnabled(int row) const {
    if (!view_) return false;
    const view3d::OpacityGroup* group = view3d::Opacity::groupAtRow(row);
    // Only a group with a presence test that fails disables its row; a row without a group, or a
    // group without a test, counts as enabled.
    return !group || !group->present || group->present(view_);
}

double MXSRDisplayWindowController::valueForRow(int row) const {
    if (!view_) return 1.0;
    const view3d::OpacityGroup* group = view3d::Opacity::groupAtRow(row);
    // A row without a group reads as fully opaque, so its third radio is shown.
    return group ? view3d::Opacity::get(view_, group->id) : 1.0;
}

int MXSRDisplayWindowController::radioIndexForValue(double value) {
    // Only an exact 0 counts as hidden: 0.01 and 0.5 give index 1, while 0.65, 1.0 and also a
    // negative value give 2.
    if (value == 0.0) return 0;
    if (value > 0.0 && value < 0.65) return 1;
    return 2;
}

double MXSRDisplayWindowController::valueForRadioTag(int row, int tag) {
    const view3d::OpacityGroup* group = view3d::Opacity::groupAtRow(row);
    const std::array<double, 3> choices = group ? group->choices : std::array<double, 3>{0.0, 0.5, 1.0};
    // Tags count from 1 and choices from 0. Without a group, tag 2 gives 0.5, which
    // radioIndexForValue maps back to index 1, the same radio. Any tag other than 1 or 2 takes the
    // last choice.
    return tag == 1 ? choices[0] : tag == 2 ? choices[1] : choices[2];
}

// Fills the table once. The cell objects belong to the two arrays, while their widgets pass to the
// table when they are placed; the cells hold them through QPointer, which turns null if the table
// deletes them.
void MXSRDisplayWindowController::buildCells() {
    for (int row = 0; row < kRowCount; ++row) {
        titleCells_[size_t(row)] = std::make_unique<MXSRDisplayTextTableCellView>(loadCell(QStringLiteral("MXSRDisplayTextTableCellView")));
        radioCells_[size_t(row)] = std::make_unique<MXSRDisplayTableCellView>(loadCell(QStringLiteral("MXSRDisplayTableCellView")));
        tableView_->setCellWidget(row, 0, titleCells_[size_t(row)]->widget());
        if (tableView_->columnCount() > 1) tableView_->setCellWidget(row, 1, radioCells_[size_t(row)]->widget());
        // The English title serves as the key for the translation.
        if (QLabel* title = titleCells_[size_t(row)]->title()) title->setText(MXLocalization::localizedString(titleForRow(row)));
        // A click reports this row number, and is dropped as long as no controller is set.
        radioCells_[size_t(row)]->setRow(row);
        radioCells_[size_t(row)]->setWindowController(this);
    }
    // Every row and column whole: the table asks for the room its cells need.
    tableView_->resizeRowsToContents();
    // Columns are fitted only now, when the cells have their widgets and translated titles to
    // measure.
    ContentSize::fitColumns(tableView_);
    tableView_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    reloadTable();
}

void MXSRDisplayWindowController::reloadTable() {
    // Set while the panel is being released; the cells are then left alone.
    if (shouldRelease_) return;
    for (int row = 0; row < kRowCount; ++row) {
        const bool enabled = isRowEnabled(row);
        if (auto& title = titleCells_[size_t(row)]) title->setEnabled(enabled);
        if (auto& radios = radioCells_[size_t(row)]) {
            // Disabled rows get their value too, so a row shows the right radio as soon as its
            // group is present again.
            radios->setOnStateForRadioButtonAtIndex(radioIndexForValue(valueForRow(row)));
            radios->setEnabled(enabled);
        }
    }
}

MXSRDisplayTextTableCellView* MXSRDisplayWindowController::titleCellForRow(int row) const {
    // The range is checked before the array is indexed, so any row number may be passed.
    if (shouldRelease_ || row < 0 || row >= kRowCount) return nullptr;
    return titleCells_[size_t(row)].get();
}

MXSRDisplayTableCellView* MXSRDisplayWindowController::radioCellForRow(int row) const {
    if (shouldRelease_ || row < 0 || row >= kRowCount) return nullptr;
    return radioCells_[size_t(row)].get();
}

void MXSRDisplayWindowController::radioButtonDidCheck(int tag, int row) {
    if (!view_) return;
    if (const view3d::OpacityGroup* group = view3d::Opacity::groupAtRow(row))
        view3d::Opacity::set(view_, group->id, valueForRadioTag(row, tag));
    // After a change by hand the opacities no longer stand for a preset, so the number is reset,
    // after the new value has been written.
    view3d::OpacityPresetEditor(view_).setPreset(view3d::OpacityPreset::None);
}

void MXSRDisplayWindowController::presetPopUpAction() {
    if (!presetPopUp_ || !view_) return;
    // With no item selected the data is invalid and toInt gives 0, which is no preset's number.
    view3d::OpacityPresets(view_).applyOpacityPresetWithTag(presetPopUp_->currentData().toInt());
}

}  // namespace mx
