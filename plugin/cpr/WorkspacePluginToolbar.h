#pragma once
// cpr::PluginToolbar: the plug-in toolbar of the curved-reformation workspace (it was part of
// CPRControllerMXAdd). It replaces the host's toolbar, saves the user's arrangement by itself, gets
// the default arrangement once per plug-in version, gets its missing plug-in items back at the left
// at every start and loses the items that are not allowed. Held by the window's extensions:
// CPRControllerMXAdd::toolbar().
//
// Main thread only.
#include <QPointer>
#include <QStringList>

#include <memory>

#include "host/cpr/CPRController.h"

class Toolbar;

namespace mx {

class CPRControllerToolbarDelegate;

namespace cpr {

class PluginToolbar {
public:
    explicit PluginToolbar(CPRController* controller);
    ~PluginToolbar();
    PluginToolbar(const PluginToolbar&) = delete;
    PluginToolbar& operator=(const PluginToolbar&) = delete;

    // Puts the plug-in toolbar ("Maxillon Toolbar Id", customisable, saving its arrangement) in
    // place of the host's; then applies the default arrangement once per plug-in version, adds the
    // missing plug-in items at the left and removes the items that are not allowed.
    void swapToolbars();
    Toolbar* pluginToolbar() const { return pluginToolbar_.data(); }
    CPRControllerToolbarDelegate* toolbarDelegate() const { return toolbarDelegate_.get(); }
    void loadPluginDefaultToolbarItem();
    void loadPluginToolbarItems();
    void removeNotAllowedToolbarItems();
    // Removes every item; ends when an item cannot be removed (logged), never loops forever.
    void toolbarRemoveAllItems();
    QStringList toolbarCurrentItemIdentifiers() const;
    // The end of the run: the toolbar's delegate is cleared, the toolbar leaves its window and goes.
    void releaseToolbar();

private:
    QPointer<CPRController> controller_;
    QPointer<Toolbar> pluginToolbar_;
    std::unique_ptr<CPRControllerToolbarDelegate> toolbarDelegate_;
};

}  // namespace cpr
}  // namespace mx
