#pragma once
// What a toolbar asks of its delegate (Toolbar::setDelegate): the items it shows, made on request.
#include <QString>
#include <QStringList>

class QAction;
class Toolbar;

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    // A new item for the identifier (the toolbar takes it over), or null when there is none.
    virtual QAction* toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) = 0;
    // The identifiers a new toolbar shows when it has no saved arrangement (none by default).
    virtual QStringList toolbarDefaultItemIdentifiers(Toolbar* toolbar) {
        (void)toolbar;
        return {};
    }
    // The identifiers the toolbar may show (empty: any).
    virtual QStringList toolbarAllowedItemIdentifiers(Toolbar* toolbar) {
        (void)toolbar;
        return {};
    }
};
