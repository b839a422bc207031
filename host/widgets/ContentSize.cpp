#include "host/widgets/ContentSize.h"

#include <algorithm>

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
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
    size = size.boundedTo(window->maximumSize());
    if (const QScreen* screen = window->screen()) size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void ContentSize::showWindow(QWidget* window) {
    if (!window) return;
    const bool first = !window->property(kSizedProperty).toBool();
    window->show();
    if (first) {
        window->setProperty(kSizedProperty, true);
        // Shown (so polished, its pop-ups sized to their items), the window takes its content's size.
        window->resize(forWindow(window));
    }
    window->raise();
}

void ContentSize::fitColumns(QTableView* table) {
    if (!table) return;
    QHeaderView* header = table->horizontalHeader();
    const bool stretch = header->stretchLastSection();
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
        columns += std::max(content, header->sectionResizeMode(column) == QHeaderView::Stretch ? 0 : header->sectionSize(column));
    }
    tree->setMinimumWidth(columns + tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth());
}
