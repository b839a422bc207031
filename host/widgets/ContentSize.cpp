/*
 * Works out widths and sizes from what widgets currently show and applies them to windows,
 * pop-ups, tables and trees. The methods hold no state of their own; the one thing remembered is a
 * property on each window saying that it has had its first size. The fitting methods measure
 * contents at the moment of the call, so they have to run again after items, fonts or columns
 * change. They set minimum widths, which layouts then pass up into the size hint that forWindow
 * reads.
 */
#include "host/widgets/ContentSize.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

namespace {

// Set on a window once it has been given its first size.
const char* const kSizedProperty = "mxContentSized";

}  // namespace

QSize ContentSize::forWindow(const QWidget* window) {
    QSize size = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    // The bounds come after the hints and the screen comes last, so a hint of 1200 pixels on an
    // available width of 1000 gives 1000.
    size = size.boundedTo(window->maximumSize());
    if (const QScreen* screen = window->screen()) size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void ContentSize::showWindow(QWidget* window) {
    if (!window) return;
    // The mark lives on the window itself, so hiding and showing it again keeps the user's size,
    // while a newly made window starts afresh.
    const bool first = !window->property(kSizedProperty).toBool();
    window->show();
    if (first) {
        window->setProperty(kSizedProperty, true);
        // Shown (so polished, its pop-ups sized to their items), the window takes its content's size.
        window->resize(forWindow(window));
    }
    window->raise();
}

void ContentSize::fitPopUp(QComboBox* popUp) {
    if (!popUp) return;
    const QFontMetrics metrics = popUp->fontMetrics();
    int widest = 0;
    for (int i = 0; i < popUp->count(); ++i) {
        // Only items with an icon pay for its width and the 4 pixels beside it.
        const int icon = popUp->itemIcon(i).isNull() ? 0 : popUp->iconSize().width() + 4;
        widest = std::max(widest, metrics.horizontalAdvance(popUp->itemText(i)) + icon);
    }
    // The room the style leaves for the text in a pop-up of a known width gives its margins.
    constexpr int kProbeWidth = 1000;
    QStyleOptionComboBox option;
    option.initFrom(popUp);
    option.editable = popUp->isEditable();
    option.frame = popUp->hasFrame();
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, kProbeWidth, std::max(popUp->height(), popUp->sizeHint().height()));
    const QStyle* style = popUp->style();
    QRect room = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, popUp);
    if (!popUp->isEditable()) room.adjust(1, 0, -1, 0);
    const QRect arrow = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, popUp);
    if (arrow.isValid() && arrow.left() > room.left()) room.setRight(std::min(room.right(), arrow.left() - 1));
    // What the style takes from the probe width is its margins: if 960 of 1000 pixels remain for
    // the text, a widest item of 120 needs 120 + 40 = 160.
    const int needed = widest + (kProbeWidth - room.width());
    popUp->setMinimumWidth(std::max(needed, popUp->minimumSizeHint().width()));
}

void ContentSize::fitColumns(QTableView* table) {
    if (!table) return;
    QHeaderView* header = table->horizontalHeader();
    const bool stretch = header->stretchLastSection();
    // While the last section stretches, its width includes the room left over, and length() would
    // then make that filler part of the minimum width. The setting is put back once the sum is
    // taken.
    header->setStretchLastSection(false);
    table->resizeColumnsToContents();
    const int columns = header->length();
    header->setStretchLastSection(stretch);
    table->setMinimumWidth(columns + table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth());
}

void ContentSize::fitColumns(QTreeView* tree) {
    if (!tree) return;
    QHeaderView* header = tree->header();
    // The tree's own measure of a column (its rows' texts and the first column's indentation),
    // public as the item view's.
    const QAbstractItemView* view = tree;
    int columns = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const int content = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (header->sectionResizeMode(column) == QHeaderView::Interactive) header->resizeSection(column, content);
        // A stretched column counts with its content alone, as its present width is only leftover
        // room: content 80 in a section of 120 adds 80 when stretched, but 120 when fixed.
        columns += std::max(content, header->sectionResizeMode(column) == QHeaderView::Stretch ? 0 : header->sectionSize(column));
    }
    tree->setMinimumWidth(columns + tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth());
}
