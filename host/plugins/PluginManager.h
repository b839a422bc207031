#pragma once
// Loads the plug-in libraries of a folder and registers their filters by menu title.
//
// Each library "lib<Name>.so" of the plug-ins folder is loaded with its bundle: the folder
// "resources" beside it (or "<Name>.resources"). The library's entry point creates one filter;
// the filter is registered under every title of the bundle's "MenuTitles" and receives
// initPlugin(). A library that cannot be loaded, lacks the entry point or has no menu titles is
// reported in the log and skipped.
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "host/plugins/PluginFilter.h"

class QLibrary;

struct LoadedPlugin {
    QString libraryPath;
    QString bundlePath;
    QStringList menuTitles;
    PluginFilter* filter = nullptr;
};

class PluginManager {
public:
    PluginManager();
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // The manager of the running host (created on first use). Its plug-ins are unloaded when the
    // application object is destroyed.
    static PluginManager& shared();
    // Destroys every plug-in filter, then unloads the libraries.
    void unloadAll();

    // Loads every plug-in library of `folder`; returns how many were loaded.
    int loadPluginsFromFolder(const QString& folder);
    // The bundle folder of a plug-in library "lib<Name>.so": "<Name>.resources" beside it, else
    // "resources" beside it, whichever holds an Info.json; empty when neither does.
    static QString bundleFolderForLibrary(const QString& libraryPath);
    // Loads one library; false (with a log line) when it cannot be used.
    bool loadPlugin(const QString& libraryPath);
    // Registers a filter made in-process (the host's own tools, tests) under `menuTitles`.
    void registerFilter(std::unique_ptr<PluginFilter> filter, const QStringList& menuTitles,
                        const QString& bundlePath = QString());

    // Menu title -> filter.
    const QMap<QString, PluginFilter*>& plugins() const { return plugins_; }
    // The loaded plug-ins in load order (the Plugins menu lists their titles in this order).
    const std::vector<LoadedPlugin>& loadedPlugins() const { return loaded_; }
    // The bundle folder of the plug-in registered under `menuTitle` (empty when unknown).
    QString bundlePathForMenuTitle(const QString& menuTitle) const;

    // Starts the plug-in registered under `menuTitle` from `viewer`: sets its viewerController and
    // calls filterImage. Returns the filter's result, or -1 when no plug-in has that title.
    long startPlugin(const QString& menuTitle, ViewerController* viewer);

    // Offers an event to every loaded filter in load order until one consumes it.
    bool dispatchEvent(const platform::Event& event, QObject* viewer);

private:
    QMap<QString, PluginFilter*> plugins_;
    std::vector<LoadedPlugin> loaded_;
    std::vector<std::unique_ptr<PluginFilter>> owned_;
    std::vector<std::unique_ptr<QLibrary>> libraries_;
};
