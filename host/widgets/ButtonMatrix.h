#pragma once
// A one-row matrix of buttons (cells), each known by an integer tag: the host's tool selectors and
// the buttons of toolbar items are made of them.
//
// Cells are checkable actions shown as tool buttons. In a radio matrix (the default) at most one
// cell is on at a time; in a toggle matrix every cell has its own state. A click on a cell selects
// it (a radio matrix switches the others off), turns it on (a toggle matrix flips it) and then
// sends the matrix's action with the matrix as sender. selectCellWithTag and the state setters
// change the cells without sending the action.
//
// `selectedTag` is the tag of the cell selected last (by a click or selectCellWithTag), -1 before
// any; `selectedColumn` its column.
//
// Main thread only.
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QHBoxLayout;
class QToolButton;

class ButtonMatrix : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void(ButtonMatrix* sender)>;

    explicit ButtonMatrix(QWidget* parent = nullptr);
    ~ButtonMatrix() override;

    // A matrix in place of the buttons of a loaded layout: every button that is a direct child of
    // `container` becomes a cell, in the order of the container's layout (of the children when it
    // has none), with the button's dynamic property "tag" (int; -1 without), text, tool tip and
    // icon, and the button's object name as the cell's object name. The buttons are deleted and
    // the matrix (a child of `container`, named "matrix") takes their place in the layout. The
    // container's dynamic property "radio" (bool, true when absent) chooses a radio or a toggle
    // matrix. Null for a null container.
    static ButtonMatrix* replacingButtonsOf(QWidget* container);

    // Appends a cell; answers its action (owned by the matrix).
    QAction* addCell(int tag, const QString& title, const QString& toolTip = QString(), const QIcon& icon = QIcon());
    int numberOfColumns() const;
    QAction* cellAtColumn(int column) const;  // null outside 0 .. numberOfColumns - 1
    QAction* cellWithTag(int tag) const;       // the first cell with the tag, or null
    static int tagOfCell(const QAction* cell);

    // Radio (true, the default) or toggle matrix.
    void setRadio(bool radio);
    bool isRadio() const;

    // Selects the cell with the tag and, in a radio matrix, switches it on and the others off;
    // false (nothing changes) when no cell has the tag. Sends no action.
    bool selectCellWithTag(int tag);
    int selectedTag() const;
    int selectedColumn() const;
    // State of one cell (on / off), without sending the action.
    void setStateOfCellAtColumn(int column, bool on);
    bool stateOfCellAtColumn(int column) const;
    // Switches every cell off (the selection is kept).
    void setAllCellsOff();

    void setToolTipForColumn(int column, const QString& toolTip);

    // The action sent when the user clicks a cell (replaces the previous one; empty: none).
    void setAction(Action action);
    // Acts as a click on the cell at `column` (selection, state, action).
    void performClickOnColumn(int column);

private:
    void cellTriggered(QAction* cell);

    QHBoxLayout* layout_ = nullptr;
    QActionGroup* group_ = nullptr;
    QList<QAction*> cells_;
    QList<QToolButton*> buttons_;
    int selectedColumn_ = -1;
    Action action_;

public:
    // ---- Column editing ----
    // The matrix has one row: row 0. Positions outside the matrix change nothing (false / null).
    int numberOfRows() const { return 1; }
    QAction* cellAtRow(int row, int column) const;
    // Removes the column and its cell (deleted). The selection moves with the cells after it; it is
    // lost (-1) when its own column goes.
    bool removeColumn(int column);
    // Inserts a column holding a new empty cell (no title, no tag: tagOfCell answers -1, so no
    // tag look-up finds it; disabled) before `column` (0 .. numberOfColumns; numberOfColumns
    // appends).
    bool insertColumn(int column);
    // Puts `cell` at the position in place of the cell there (deleted); the matrix takes the cell
    // over. A null cell puts a new empty cell (as insertColumn makes). A cell without a tag is
    // never found by a tag. The selection stays on the column.
    bool putCell(QAction* cell, int row, int column);
};
