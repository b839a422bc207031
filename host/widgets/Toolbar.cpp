#include "host/widgets/Toolbar.h"

#include <QAction>
#include <QSizePolicy>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>

namespace {
const char* const kIdentifierProperty = "mxToolbarItemIdentifier";

// The stretching spacer of the flexible space item.
class FlexibleSpaceAction : public QWidgetAction {
public:
    explicit FlexibleSpaceAction(QObject* parent) : QWidgetAction(parent) {}

protected:
    QWidget* createWidget(QWidget* parent) override {
        auto* spacer = new QWidget(parent);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return spacer;
    }
};
}  // namespace

QString Toolbar::flexibleSpaceItemIdentifier() { return QStringLiteral("NSToolbarFlexibleSpaceItem"); }

Toolbar::Toolbar(const QString& identifier, QWidget* parent) : QToolBar(parent), identifier_(identifier) {
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
}

Toolbar::~Toolbar() = default;

void Toolbar::setDisplayMode(int mode) {
    displayMode_ = mode;
    switch (mode) {
    case DisplayModeIconAndLabel: setToolButtonStyle(Qt::ToolButtonTextUnderIcon); break;
    case DisplayModeIconOnly: setToolButtonStyle(Qt::ToolButtonIconOnly); break;
    case DisplayModeLabelOnly: setToolButtonStyle(Qt::ToolButtonTextOnly); break;
    default: setToolButtonStyle(Qt::ToolButtonFollowStyle); break;
    }
}

QStringList Toolbar::itemIdentifiers() const {
    QStringList identifiers;
    for (const QAction* item : items_) identifiers << itemIdentifier(item);
    return identifiers;
}

bool Toolbar::insertItemWithItemIdentifier(const QString& identifier, int index) {
    QAction* item = nullptr;
    if (identifier == flexibleSpaceItemIdentifier())
        item = new FlexibleSpaceAction(this);
    else if (delegate_)
        item = delegate_->toolbarItemForItemIdentifier(this, identifier);
    if (!item) return false;
    if (!item->parent() || item->parent() != this) item->setParent(this);
    item->setProperty(kIdentifierProperty, identifier);
    index = std::clamp(index, 0, static_cast<int>(items_.size()));
    QAction* before = index < items_.size() ? items_[index] : nullptr;
    insertAction(before, item);
    items_.insert(index, item);
    return true;
}

void Toolbar::removeItemAtIndex(int index) {
    if (index < 0 || index >= items_.size()) return;
    QAction* item = items_.takeAt(index);
    removeAction(item);
    delete item;
}

QString Toolbar::itemIdentifier(const QAction* item) {
    return item ? item->property(kIdentifierProperty).toString() : QString();
}

QWidget* Toolbar::viewOfItem(QAction* item) const {
    if (!item || !items_.contains(item)) return nullptr;
    if (!qobject_cast<QWidgetAction*>(item)) return nullptr;
    return widgetForAction(item);
}
