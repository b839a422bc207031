#pragma once
// Sizes that follow what a window shows. A window opens at the size its layout asks for (its size
// hint, at least its minimum size hint), kept within the available area of its screen; Qt's own
// first size is at most two thirds of the screen, which cuts a window whose content needs more.
// The user's later resizing is kept: only the first showing sizes the window. A table's columns
// take the width of their titles and cells, and the table (or tree) never gets narrower than its
// columns. A pop-up that sizes to its items is never narrower than its widest item shows whole.
//
// Main thread only.
#include <QSize>

class QComboBox;
class QTableView;
class QTreeView;
class QWidget;

class ContentSize {
public:
    // The size `window` opens with.
    static QSize forWindow(const QWidget* window);
    // Shows `window` in front; the first time at forWindow's size.
    static void showWindow(QWidget* window);
    // `popUp` at least as wide as its widest item's text (with the item's icon) needs where its style
    // draws the chosen item: within its edit field less a pixel each side, left of its arrow. (Qt's
    // own measure of a pop-up's items takes their ink, which leaves out the last character's side
    // bearing and the style's margins, so that its widest item loses its last pixels.)
    static void fitPopUp(QComboBox* popUp);
    // Every column of `table` as wide as its title and its cells (cell widgets included), and the
    // table at least as wide as its columns with the vertical scroll bar beside them. A stretched
    // last column still takes the room left over.
    static void fitColumns(QTableView* table);
    // The same for a tree (its expanded rows, the first column's indentation included): every
    // column that the user sizes as wide as its title and its cells; a stretched column keeps its
    // stretch and counts with its content's width in the tree's least width.
    static void fitColumns(QTreeView* tree);
};
