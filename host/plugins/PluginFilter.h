#pragma once
// The plug-in protocol. A plug-in is a shared library that exports one C entry point,
// `mx_createPluginFilter`, returning a new instance of its PluginFilter subclass; the library's
// bundle (its "resources" folder beside the library) holds an Info.json whose "MenuTitles" name the
// entries of the Plugins menu.
//
// The host calls, on the main thread:
// - initPlugin() once after loading the library;
// - filterImage(menuName) when the user starts the plug-in from a 2D viewer, after setting
//   `viewerController` to that viewer; the result is 0 on success;
// - handleEvent(event, viewer) for every key and mouse event of its viewers before handling them
//   itself; true means the plug-in consumed the event;
// - toolbarItemForItemIdentifier(identifier, viewer) when a toolbar needs a plug-in item.
#include <QString>

namespace platform {
class Event;
}
class QAction;
class QObject;
class ViewerController;

class PluginFilter {
public:
    virtual ~PluginFilter() = default;

    // The 2D viewer the current run was started from.
    ViewerController* viewerController = nullptr;

    virtual void initPlugin() {}
    virtual long filterImage(const QString& menuName) = 0;
    virtual bool handleEvent(const platform::Event& event, QObject* viewer) {
        (void)event;
        (void)viewer;
        return false;
    }
    // A toolbar item for the identifier, owned by the caller's toolbar; nullptr when the plug-in
    // offers none.
    virtual QAction* toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer) {
        (void)identifier;
        (void)viewer;
        return nullptr;
    }
};

// The entry point every plug-in library exports.
extern "C" {
typedef PluginFilter* (*MXCreatePluginFilterFunction)();
}
#define MX_PLUGIN_ENTRY_POINT "mx_createPluginFilter"
