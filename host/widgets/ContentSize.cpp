#include "host/widgets/ContentSize.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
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
