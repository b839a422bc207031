#pragma once
// A window toolbar whose items are made on request by a delegate and known by identifiers.
//
// Items are actions (plain buttons) or widget actions (an item with a view, such as a button
// matrix). insertItemWithItemIdentifier asks the delegate for a new item for the identifier, tags
// it with the identifier and inserts it; the toolbar owns its items and deletes an item it
// removes. The flexible space identifier is answered by the toolbar itself (a stretching spacer).
//
// Saved arrangement: a toolbar that autosaves its configuration writes the identifiers of its items
// to the user defaults (key configurationKey(identifier)) after every insertion and removal, and
// when it gets its delegate while it has no items it fills itself with the saved identifiers, or
// with the delegate's default identifiers when nothing is saved yet.
//
// Hook points (class "Toolbar"): "insertItemWithItemIdentifier:atIndex:" (bool(QString, int)) and
// "removeItemAtIndex:" (void(int)).
//
// Main thread only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include "host/widgets/ToolbarDelegate.h"

class QAction;

class Toolbar : public QToolBar {
    Q_OBJECT

public:
    // Display modes: what the items show.
    enum DisplayMode { DisplayModeDefault = 0, DisplayModeIconAndLabel = 1, DisplayModeIconOnly = 2, DisplayModeLabelOnly = 3 };

    static QString flexibleSpaceItemIdentifier();

    explicit Toolbar(const QString& identifier, QWidget* parent = nullptr);
    ~Toolbar() override;

    QString identifier() const { return identifier_; }

    // Sets the delegate; an autosaving toolbar without items then fills itself (see above).
    void setDelegate(ToolbarDelegate* delegate);
    ToolbarDelegate* delegate() const { return delegate_; }

    void setAllowsUserCustomization(bool allows) { allowsUserCustomization_ = allows; }
    bool allowsUserCustomization() const { return allowsUserCustomization_; }
    void setAutosavesConfiguration(bool autosaves) { autosavesConfiguration_ = autosaves; }
    bool autosavesConfiguration() const { return autosavesConfiguration_; }
    // The user-defaults key of the saved arrangement of the toolbar `identifier`.
    static QString configurationKey(const QString& identifier);
    // The saved identifiers of this toolbar (empty when none are saved).
    QStringList savedItemIdentifiers() const;
    void setDisplayMode(int mode);
    int displayMode() const { return displayMode_; }

    // The items in order, and their identifiers.
    QList<QAction*> items() const { return items_; }
    QStringList itemIdentifiers() const;
    // Inserts a new item for the identifier at `index` (clamped to 0 .. number of items); false
    // when the delegate has no item for it (or there is no delegate). Hook point.
    bool insertItemWithItemIdentifier(const QString& identifier, int index);
    // Removes and deletes the item at `index` (nothing outside the range). Hook point.
    void removeItemAtIndex(int index);

    // The identifier an item was inserted under (empty for an action that is no item).
    static QString itemIdentifier(const QAction* item);
    // The view of an item: the widget that shows a widget action in this toolbar (null for a plain
    // action or a foreign item).
    QWidget* viewOfItem(QAction* item) const;

private:
    bool insertItemImpl(const QString& identifier, int index);
    void removeItemImpl(int index);
    void saveConfiguration() const;

    QString identifier_;
    ToolbarDelegate* delegate_ = nullptr;
    bool allowsUserCustomization_ = false;
    bool autosavesConfiguration_ = false;
    int displayMode_ = DisplayModeDefault;
    QList<QAction*> items_;
};
