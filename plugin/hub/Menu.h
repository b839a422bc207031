#pragma once
// hub::Menu (MaxillonPluginFilter's menu before): the "Maxillon" application menu of one run, built
// from its table; the dispatch of a chosen item to its target, the enabling of the items, the Undo
// and Redo items that follow the undo history, the maximise items, and the replacement and
// switching off of the undo manager around model changes and long builds. Owned by the principal
// class, which forwards to it where the host or other subsystems call.
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QString>

#include "plugin/services/MXRunState.h"

class QAction;

namespace platform {
struct Notification;
}

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class Menu {
public:
    Menu(MaxillonPluginFilter& filter, MXRunHostObjects& host, const MXRunFlags& flags) : filter_(filter), host_(host), flags_(flags) {}
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // The "Maxillon" menu goes first into the workspace window's menu bar, followed by a separator;
    // once per run. Each item carries the name of its action in data() (empty: the item has no action
    // and is disabled) and its target in the property "mxTarget" ("filter", "cprController",
    // "mprView3", "undoManager"; none for submenus); the items whose state changes later are named
    // (objectName) after the reference the menu keeps ("_undoMenuItem", ...).
    void addMenu();
    // Takes the menu (and its separator) out of the menu bar at once; both are freed once the event
    // under way is over, since the run may end from one of the menu's own items.
    void removeMenu();
    QMenu* applicationMenu() const { return appMenu_.data(); }
    // A kept item by its reference name (null when the menu does not exist).
    QAction* menuItem(const QString& reference) const { return menuItems_.value(reference).data(); }
    // Gives a kept item its table action back (enabled; not when its command is not available yet)
    // or clears it (disabled).
    void setMenuItemEnabled(const QString& reference, bool enabled);
    // Chooses an item as the user does: runs its action on its target (nothing without an action).
    void performMenuItem(QAction* item);
    // Whether the action's command does something in this build (a command whose work is not
    // available yet keeps its item disabled).
    static bool menuCommandIsAvailable(const QString& action);
    // A PNG picture of the workspace window with the menu dropped down from its title; false (logged)
    // without a menu or when the picture cannot be written. The application's screenshots call it.
    bool saveMenuPicture(const QString& path);

    // The enabling of the items whose command has a rule (see the .cpp file).
    void configureMenuItems();
    // The Undo and Redo items follow the undo history: queued on the main thread, and at once.
    void configureUndoMenuItems();
    void configureUndoMenuItemsNow();
    // The maximise items follow the frame-zoom flags: queued on the main thread, and at once.
    void configureMaximizeViewMenuItems();
    void configureMaximizeViewMenuItemsNow();
    void undoManagerCheckpointNotificationObserver(const platform::Notification& notification);
    void resetUndoManager();
    void disableUndoManager();
    void enableUndoManager();
    // The filter's undo and redo (the panels' keys): a beep when the item has no action.
    void undo();
    void redo();

    // Runs the registered command of a menu action as its item does: the guard first (a command
    // that needs the 3D window asks to open it and runs nothing else), then the command. False
    // when no command is registered under the action.
    bool runCommand(const QString& action);
    // The curve's "Delete": asks first, since the plan of the arch position goes with the curve.
    void deleteCurrentCurvedPath();
    // Asks before the curve (and with it the plan of its arch position) is deleted; true on "Yes".
    static bool curvedPathDeletionConfirmed();

private:
    // The 3D-window guard of the menu commands: false (after the "No 3D View" question) without one.
    bool menuCommandHas3DWindow();

    MaxillonPluginFilter& filter_;
    MXRunHostObjects& host_;
    const MXRunFlags& flags_;
    QPointer<QMenu> appMenu_;
    QPointer<QAction> appMenuSeparator_;
    QMap<QString, QPointer<QAction>> menuItems_;
};

}  // namespace mx::hub
