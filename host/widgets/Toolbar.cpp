/*
 * Keeps an ordered list of toolbar items in step with the actions of the underlying QToolBar and
 * with the arrangement stored in the user defaults. Insertion and removal enter through hook
 * points, with the private Impl methods passed as the implementations; those change the list and
 * the actions, then save. Each item carries its identifier as a property, from which the saved
 * list is built. Filling from the store happens only in setDelegate, so autosaving has to be
 * switched on before the delegate is set.
 */
#include "host/widgets/Toolbar.h"

#include <QAction>
#include <QSizePolicy>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>

#include "platform/Hooks.h"
#include "platform/UserDefaults.h"

namespace {
const char* const kIdentifierProperty = "mxToolbarItemIdentifier";

// The stretching spacer of the flexible space item.
class FlexibleSpaceAction : public QWidgetAction {
public:
    explicit FlexibleSpaceAction(QObject* parent) : QWidgetAction(parent) {}

protected:
    // The spacer is created for the toolbar that shows the action and is its child; the expanding
    // horizontal policy makes it take up the free room.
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
    // The mode is stored as given, even an unknown one, which then follows the style.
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

// The key depends on the identifier alone, so toolbars with the same identifier share one saved
// arrangement.
QString Toolbar::configurationKey(const QString& identifier) {
    return QStringLiteral("NSToolbar Configuration ") + identifier;
}

QStringList Toolbar::savedItemIdentifiers() const {
    QStringList identifiers;
    for (const QVariant& value : platform::UserDefaults::standard().arrayForKey(configurationKey(identifier_)))
        identifiers << value.toString();
    return identifiers;
}

void Toolbar::saveConfiguration() const {
    if (!autosavesConfiguration_) return;
    QVariantList identifiers;
    for (const QString& identifier : itemIdentifiers()) identifiers << identifier;
    platform::UserDefaults::standard().setObject(QVariant(identifiers), configurationKey(identifier_));
}

void Toolbar::setDelegate(ToolbarDelegate* delegate) {
    delegate_ = delegate;
    // The check for existing items keeps a later change of delegate from filling the toolbar a
    // second time.
    if (!delegate_ || !autosavesConfiguration_ || !items_.isEmpty()) return;
    // A saved arrangement that is empty is kept as the user left it (an empty toolbar).
    const bool saved = platform::UserDefaults::standard().objectForKey(configurationKey(identifier_)).isValid();
    const QStringList identifiers = saved ? savedItemIdentifiers() : delegate_->toolbarDefaultItemIdentifiers(this);
    // The list was read beforehand, so the save after each insertion cannot disturb the loop.
    // Appending at the current size leaves no gap when an identifier yields no item: with A, B and
    // C saved and none for B, the toolbar shows A and C, and that is what the last save stores.
    for (const QString& identifier : identifiers) insertItemWithItemIdentifier(identifier, int(items_.size()));
}

bool Toolbar::insertItemWithItemIdentifier(const QString& identifier, int index) {
    return platform::hookPoint<"Toolbar", "insertItemWithItemIdentifier:atIndex:", bool(QString, int)>(
        this, &Toolbar::insertItemImpl, identifier, index);
}

bool Toolbar::insertItemImpl(const QString& identifier, int index) {
    QAction* item = nullptr;
    if (identifier == flexibleSpaceItemIdentifier())
        item = new FlexibleSpaceAction(this);
    else if (delegate_)
        item = delegate_->toolbarItemForItemIdentifier(this, identifier);
    if (!item) return false;
    // Parenting the item to the toolbar makes its lifetime end with the toolbar's at the latest.
    if (!item->parent() || item->parent() != this) item->setParent(this);
    // Has to be set before saveConfiguration, which reads the identifier back from the item.
    item->setProperty(kIdentifierProperty, identifier);
    // With three items, index 10 becomes 3 and -1 becomes 0; at 3 there is no item to insert
    // before, and a null `before` appends.
    index = std::clamp(index, 0, static_cast<int>(items_.size()));
    QAction* before = index < items_.size() ? items_[index] : nullptr;
    insertAction(before, item);
    items_.insert(index, item);
    saveConfiguration();
    return true;
}

void Toolbar::removeItemAtIndex(int index) {
    platform::hookPoint<"Toolbar", "removeItemAtIndex:", void(int)>(this, &Toolbar::removeItemImpl, index);
}

void Toolbar::removeItemImpl(int index) {
    if (index < 0 || index >= items_.size()) return;
    // Taken off the list first, so that the save below no longer writes its identifier and no
    // deleted pointer stays behind.
    QAction* item = items_.takeAt(index);
    removeAction(item);
    delete item;
    saveConfiguration();
}

QString Toolbar::itemIdentifier(const QAction* item) {
    return item ? item->property(kIdentifierProperty).toString() : QString();
}

QWidget* Toolbar::viewOfItem(QAction* item) const {
    // Membership is tested on the pointer before anything is read from the item.
    if (!item || !items_.contains(item)) return nullptr;
    if (!qobject_cast<QWidgetAction*>(item)) return nullptr;
    return widgetForAction(item);
}
