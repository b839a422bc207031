#pragma once
// The delegate of the plug-in toolbar of the curved-reformation window: its identifier lists and
// its items, which it asks of the window's controller (the controller builds its own items and asks
// the plug-in's filter for the plug-in's). The toolbar argument of the constructor is not kept.
//
// Main thread only.
#include <QPointer>
#include <QString>
#include <QStringList>

#include "host/cpr/CPRController.h"
#include "host/widgets/ToolbarDelegate.h"

class QAction;
class Toolbar;

namespace mx {

class CPRControllerToolbarDelegate : public ToolbarDelegate {
public:
    CPRControllerToolbarDelegate(Toolbar* toolbar, CPRController* viewer);

    CPRController* viewer() const { return viewer_.data(); }

    QAction* toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) override;
    // The same call as the controller's toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:.
    QAction* toolbar_itemForItemIdentifier(Toolbar* toolbar, const QString& identifier, bool willBeInserted);
    QStringList toolbarDefaultItemIdentifiers(Toolbar* toolbar) override;
    QStringList toolbarAllowedItemIdentifiers(Toolbar* toolbar) override;

    // The 15 items of the default arrangement, in order.
    static const QStringList& defaultItemIdentifiers();
    // The 20 items the toolbar may hold (the system's customize, flexible space, space and separator
    // items last).
    static const QStringList& allowedItemIdentifiers();
    // The 7 items the plug-in builds.
    static const QStringList& toolbarPluginItemsIdentifiers();
    // The host's 17 default items of the window.
    static const QStringList& defaultToolbarPluginItemIdentifiers();

    // The system's identifiers.
    static QString customizeToolbarItemIdentifier() { return QStringLiteral("NSToolbarCustomizeToolbarItem"); }
    static QString spaceItemIdentifier() { return QStringLiteral("NSToolbarSpaceItem"); }
    static QString separatorItemIdentifier() { return QStringLiteral("NSToolbarSeparatorItem"); }

private:
    QPointer<CPRController> viewer_;
};

}  // namespace mx
