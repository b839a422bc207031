/*
 * Shows a row of checkable tool buttons, where each cell is an action and its button displays that
 * action. The lists of cells and buttons run parallel to the layout, so one index means the same
 * column in all three, and the editing methods must change them together. Clicks, real or
 * simulated, reach cellTriggered through the action group, which records the column and then runs
 * the matrix's action. Setting a state or selection from code does not run it.
 */
#include "host/widgets/ButtonMatrix.h"

#include <QAction>
#include <QAbstractButton>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>

#include <algorithm>

namespace {
const char* const kTagProperty = "mxCellTag";
}

ButtonMatrix::ButtonMatrix(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    group_ = new QActionGroup(this);
    // At most one cell is on, and none may be. This policy also lets a click switch off the lit
    // cell, which cellTriggered undoes.
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The connection is to the group, so a cell added later needs only to join the group for its
    // clicks to be handled.
    connect(group_, &QActionGroup::triggered, this, &ButtonMatrix::cellTriggered);
}

ButtonMatrix::~ButtonMatrix() = default;

ButtonMatrix* ButtonMatrix::replacingButtonsOf(QWidget* container) {
    if (!container) return nullptr;
    QList<QAbstractButton*> buttons;
    QLayout* layout = container->layout();
    // With a layout, the buttons are taken in layout order, and those in nested layouts are left
    // alone; without one, the direct child buttons are used.
    if (layout) {
        for (int i = 0; i < layout->count(); ++i)
            if (auto* button = qobject_cast<QAbstractButton*>(layout->itemAt(i)->widget())) buttons << button;
    } else {
        buttons = container->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
    auto* matrix = new ButtonMatrix(container);
    matrix->setObjectName(QStringLiteral("matrix"));
    // A container without the "radio" property gives a radio matrix; only a property that reads as
    // false turns this off.
    const QVariant radio = container->property("radio");
    matrix->setRadio(!radio.isValid() || radio.toBool());
    for (QAbstractButton* button : buttons) {
        bool ok = false;
        const int tag = button->property("tag").toInt(&ok);
        // The cell copies the button's tag, text, tooltip and icon; a missing or non-numeric tag
        // becomes -1. Connections made to the old button are not carried over.
        QAction* cell = matrix->addCell(ok ? tag : -1, button->text(), button->toolTip(), button->icon());
        cell->setObjectName(button->objectName());
        if (!button->iconSize().isEmpty()) matrix->buttons_.last()->setIconSize(button->iconSize());
    }
    // The position must be read before the buttons are deleted, because deletion also takes them
    // out of the layout.
    const int at = layout && !buttons.isEmpty() ? layout->indexOf(buttons.first()) : -1;
    for (QAbstractButton* button : buttons) delete button;
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->insertWidget(std::max(at, 0), matrix);
    else if (layout)
        layout->addWidget(matrix);
    else
        (new QHBoxLayout(container))->addWidget(matrix);
    // `layout` still holds the state from before the change, so margins are cleared only on the
    // layout just created here.
    if (!layout) container->layout()->setContentsMargins(0, 0, 0, 0);
    return matrix;
}

QAction* ButtonMatrix::addCell(int tag, const QString& title, const QString& toolTip, const QIcon& icon) {
    auto* cell = new QAction(icon, title, this);
    cell->setCheckable(true);
    cell->setProperty(kTagProperty, tag);
    if (!toolTip.isEmpty()) cell->setToolTip(toolTip);
    group_->addAction(cell);
    auto* button = new QToolButton(this);
    // The default action ties the button to the cell: text, icon, tooltip and checked state follow
    // the action, so later changes are made on the cell alone.
    button->setDefaultAction(cell);
    button->setAutoRaise(true);
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    layout_->addWidget(button);
    cells_ << cell;
    buttons_ << button;
    return cell;
}

int ButtonMatrix::numberOfColumns() const { return static_cast<int>(cells_.size()); }

QAction* ButtonMatrix::cellAtColumn(int column) const {
    return column >= 0 && column < cells_.size() ? cells_[column] : nullptr;
}

// The first match in column order wins. Looking for -1 finds the first cell without a tag, such as
// one made by insertColumn.
QAction* ButtonMatrix::cellWithTag(int tag) const {
    for (QAction* cell : cells_)
        if (tagOfCell(cell) == tag) return cell;
    return nullptr;
}

int ButtonMatrix::tagOfCell(const QAction* cell) {
    if (!cell) return -1;
    bool ok = false;
    const int tag = cell->property(kTagProperty).toInt(&ok);
    return ok ? tag : -1;
}

void ButtonMatrix::setRadio(bool radio) {
    group_->setExclusionPolicy(radio ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                                     : QActionGroup::ExclusionPolicy::None);
}

bool ButtonMatrix::isRadio() const { return group_->exclusionPolicy() != QActionGroup::ExclusionPolicy::None; }

// Selects without running the action, since setChecked does not emit `triggered`. Outside radio
// mode only the selected column moves and the cell's on/off state stays as it was.
bool ButtonMatrix::selectCellWithTag(int tag) {
    QAction* cell = cellWithTag(tag);
    if (!cell) return false;
    selectedColumn_ = static_cast<int>(cells_.indexOf(cell));
    if (isRadio()) cell->setChecked(true);  // the exclusive group switches the others off
    return true;
}

// Answers -1 when no column is selected, because cellAtColumn gives null for an index out of
// range.
int ButtonMatrix::selectedTag() const { return tagOfCell(cellAtColumn(selectedColumn_)); }

int ButtonMatrix::selectedColumn() const { return selectedColumn_; }

void ButtonMatrix::setStateOfCellAtColumn(int column, bool on) {
    if (QAction* cell = cellAtColumn(column)) cell->setChecked(on);
}

bool ButtonMatrix::stateOfCellAtColumn(int column) const {
    const QAction* cell = cellAtColumn(column);
    return cell && cell->isChecked();
}

// The selected column is kept, so selectedTag can still name a cell that is now off.
void ButtonMatrix::setAllCellsOff() {
    for (QAction* cell : cells_) cell->setChecked(false);
}

void ButtonMatrix::setToolTipForColumn(int column, const QString& toolTip) {
    if (QAction* cell = cellAtColumn(column)) cell->setToolTip(toolTip);
}

void ButtonMatrix::setAction(Action action) { action_ = std::move(action); }

void ButtonMatrix::performClickOnColumn(int column) {
    if (QAction* cell = cellAtColumn(column)) cell->trigger();
}

// A click: the action group has already switched the cell (and, exclusively, the others).
void ButtonMatrix::cellTriggered(QAction* cell) {
    selectedColumn_ = static_cast<int>(cells_.indexOf(cell));
    // A radio cell clicked while on stays on (the optional exclusion would switch it off).
    if (isRadio() && !cell->isChecked()) cell->setChecked(true);
    // Runs last, so the action already sees the new selection and cell states.
    if (action_) {
        Action action = action_;  // the action may replace itself
        action(this);
    }
}

// ---- Column editing ----

QAction* ButtonMatrix::cellAtRow(int row, int column) const { return row == 0 ? cellAtColumn(column) : nullptr; }

bool ButtonMatrix::removeColumn(int column) {
    if (column < 0 || column >= cells_.size()) return false;
    QAction* cell = cells_.takeAt(column);
    QToolButton* button = buttons_.takeAt(column);
    layout_->removeWidget(button);
    // The button goes before the cell whose action it displays.
    delete button;
    group_->removeAction(cell);
    delete cell;
    // Keeps the selection on the same cell: with column 3 selected, removing column 1 makes it 2,
    // while removing column 3 leaves none (-1).
    if (selectedColumn_ == column)
        selectedColumn_ = -1;
    else if (selectedColumn_ > column)
        --selectedColumn_;
    return true;
}

// Adds a blank, disabled cell without a tag, which putCell can replace. A column equal to the
// number of cells appends at the end.
bool ButtonMatrix::insertColumn(int column) {
    if (column < 0 || column > cells_.size()) return false;
    auto* cell = new QAction(this);
    cell->setCheckable(true);
    cell->setEnabled(false);
    group_->addAction(cell);
    auto* button = new QToolButton(this);
    button->setDefaultAction(cell);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout_->insertWidget(column, button);
    cells_.insert(column, cell);
    buttons_.insert(column, button);
    // With column 2 selected, inserting at 2 moves the selection to 3, where its cell now sits.
    if (selectedColumn_ >= column) ++selectedColumn_;
    return true;
}

// The matrix takes ownership of the new cell and deletes the one it replaces, so pointers to the
// old cell become invalid. Null puts in a blank, disabled cell. The selected column number does
// not change.
bool ButtonMatrix::putCell(QAction* cell, int row, int column) {
    if (row != 0 || column < 0 || column >= cells_.size()) return false;
    // Without this check, putting a cell where it already is would end in deleting it while it is
    // still in use.
    if (cell == cells_[column]) return true;
    if (!cell) {
        cell = new QAction(this);
        cell->setEnabled(false);
    } else {
        cell->setParent(this);
    }
    cell->setCheckable(true);
    QAction* old = cells_[column];
    group_->removeAction(old);
    group_->addAction(cell);
    cells_[column] = cell;
    // The button is switched to the new cell before the old one is deleted below.
    buttons_[column]->setDefaultAction(cell);
    buttons_[column]->setToolButtonStyle(cell->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    delete old;
    return true;
}
