/*
 * Finds plug-in libraries, creates a filter from each, and routes menu starts and events to the
 * filters. Loading runs from folder scan to library checks to registration, which records a filter
 * in an owning list, a title map and a load-order list. Menu starts look the filter up in the
 * title map, while events walk the load-order list. The libraries are held separately, because a
 * filter's code has to stay mapped for as long as the filter exists.
 */
#include "host/plugins/PluginManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QVariant>

#include "platform/Bundle.h"
#include "platform/QtLog.h"

// Defined here, where QLibrary is a complete type; the header only forward-declares it, and the
// unique_ptr members need the full type to be destroyed.
PluginManager::PluginManager() = default;

PluginManager::~PluginManager() { unloadAll(); }

void PluginManager::unloadAll() {
    // Filters are destroyed before the libraries that hold their code.
    plugins_.clear();
    // These entries hold raw pointers to the filters, so they go before owned_ destroys the
    // objects.
    loaded_.clear();
    owned_.clear();
    // Destroying a QLibrary does not unload it, so the unload is explicit. A second call, from the
    // destructor after the application's exit routine, finds empty lists and does nothing.
    for (auto& library : libraries_) library->unload();
    libraries_.clear();
}

PluginManager& PluginManager::shared() {
    static PluginManager manager;
    // The plug-ins go when the application object goes, while every service they use in their
    // destructors (notifications, hooks, defaults) still exists: at exit those services, made
    // after the manager, would be destroyed before it.
    static const bool unloadsWithTheApplication = [] {
        // qAddPostRoutine takes a plain function pointer, so the lambda captures nothing and
        // reaches the manager through shared(). The check runs on the first call alone: without an
        // application object at that time no routine is added, and the destructor does the
        // unloading.
        if (QCoreApplication::instance()) qAddPostRoutine([] { shared().unloadAll(); });
        return true;
    }();
    (void)unloadsWithTheApplication;
    return manager;
}

int PluginManager::loadPluginsFromFolder(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        platform::log(QStringLiteral("No plug-ins folder at %1").arg(folder));
        return 0;
    }
    int count = 0;
    // Sorting by name fixes the load order, and with it the order in which filters are offered
    // events.
    const QStringList libraries = dir.entryList({QStringLiteral("lib*.so")}, QDir::Files, QDir::Name);
    for (const QString& name : libraries)
        if (loadPlugin(dir.filePath(name))) ++count;
    return count;
}

QString PluginManager::bundleFolderForLibrary(const QString& libraryPath) {
    const QFileInfo info(libraryPath);
    // Only the last suffix is dropped: libMaxillon.so gives "libMaxillon", then "Maxillon", and
    // the first candidate is "Maxillon.resources".
    QString base = info.completeBaseName();  // libMaxillon
    if (base.startsWith(QLatin1String("lib"))) base = base.mid(3);
    const QStringList candidates = {info.dir().filePath(base + QStringLiteral(".resources")),
                                    info.dir().filePath(QStringLiteral("resources"))};
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("Info.json")))) return candidate;
    return QString();
}

// The library is checked step by step, and create() runs only once the bundle and its titles are
// known to be usable. Each failure after a successful load unloads the library again before
// returning.
bool PluginManager::loadPlugin(const QString& libraryPath) {
    auto library = std::make_unique<QLibrary>(libraryPath);
    if (!library->load()) {
        platform::logError(QStringLiteral("Plug-in %1 cannot be loaded: %2").arg(libraryPath, library->errorString()));
        return false;
    }
    auto create = reinterpret_cast<MXCreatePluginFilterFunction>(library->resolve(MX_PLUGIN_ENTRY_POINT));
    if (!create) {
        platform::logError(QStringLiteral("Plug-in %1 has no entry point %2").arg(libraryPath, MX_PLUGIN_ENTRY_POINT));
        library->unload();
        return false;
    }
    const QString bundlePath = bundleFolderForLibrary(libraryPath);
    if (bundlePath.isEmpty()) {
        platform::logError(QStringLiteral("Plug-in %1 has no bundle (Info.json)").arg(libraryPath));
        library->unload();
        return false;
    }
    // A value that does not convert to a list of strings comes out as an empty list and is refused
    // below.
    const QStringList titles = platform::Bundle(bundlePath).objectForInfoDictionaryKey(QStringLiteral("MenuTitles")).toStringList();
    if (titles.isEmpty()) {
        platform::logError(QStringLiteral("Plug-in %1 has no menu titles").arg(libraryPath));
        library->unload();
        return false;
    }
    std::unique_ptr<PluginFilter> filter(create());
    if (!filter) {
        platform::logError(QStringLiteral("Plug-in %1 made no filter").arg(libraryPath));
        library->unload();
        return false;
    }
    // The library is stored before registration, so its owner is already in place when
    // initPlugin() runs.
    libraries_.push_back(std::move(library));
    registerFilter(std::move(filter), titles, bundlePath);
    // registerFilter leaves the path empty because in-process filters have none; the entry it has
    // just appended is completed here.
    loaded_.back().libraryPath = libraryPath;
    return true;
}

// The filter must not be null, since initPlugin() is called on it unchecked.
void PluginManager::registerFilter(std::unique_ptr<PluginFilter> filter, const QStringList& menuTitles,
                                   const QString& bundlePath) {
    PluginFilter* raw = filter.get();
    owned_.push_back(std::move(filter));
    for (const QString& title : menuTitles) {
        if (plugins_.contains(title))
            platform::logError(QStringLiteral("Two plug-ins use the menu title %1: the later one wins").arg(title));
        // With a repeated title the insert replaces the earlier pointer. The earlier filter stays
        // owned and listed, so it still receives events.
        plugins_.insert(title, raw);
    }
    loaded_.push_back({QString(), bundlePath, menuTitles, raw});
    // Called last, so that the plug-in finds its own titles registered if it consults the manager.
    raw->initPlugin();
}

// An empty result can also mean a filter that was registered without a bundle path.
QString PluginManager::bundlePathForMenuTitle(const QString& menuTitle) const {
    for (const LoadedPlugin& plugin : loaded_)
        if (plugin.menuTitles.contains(menuTitle)) return plugin.bundlePath;
    return QString();
}

long PluginManager::startPlugin(const QString& menuTitle, ViewerController* viewer) {
    // value() yields a null pointer for an unknown title and adds nothing to the map.
    PluginFilter* filter = plugins_.value(menuTitle);
    if (!filter) {
        platform::logError(QStringLiteral("No plug-in named %1").arg(menuTitle));
        return -1;
    }
    filter->viewerController = viewer;
    return filter->filterImage(menuTitle);
}

bool PluginManager::dispatchEvent(const platform::Event& event, QObject* viewer) {
    // Walking loaded_ instead of the title map offers the event once to a filter with several
    // titles, and in load order rather than alphabetical order.
    for (const LoadedPlugin& plugin : loaded_)
        if (plugin.filter && plugin.filter->handleEvent(event, viewer)) return true;
    return false;
}
