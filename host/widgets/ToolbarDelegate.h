#pragma once
// What a toolbar asks of its delegate (Toolbar::setDelegate): the items it shows, made on request.
#include <QString>

class QAction;
class Toolbar;

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    // A new item for the identifier (the toolbar takes it over), or null when there is none.
    virtual QAction* toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) = 0;
};
