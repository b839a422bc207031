// cpr::PluginToolbar: the plug-in toolbar of the curved-reformation window: it replaces the host's
// toolbar, saves the user's arrangement by itself, gets the default arrangement once per plug-in
// version, gets its missing plug-in items back at the left at every start and loses the items that
// are not allowed.
#include "plugin/cpr/WorkspacePluginToolbar.h"

#include <QMainWindow>

#include <exception>

#include "host/widgets/Toolbar.h"
#include "platform/Bundle.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRControllerToolbarDelegate.h"

namespace mx::cpr {

namespace {

using platform::log;
using platform::logError;

QString pluginVersion() {
    return platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

QString exceptionText(const std::exception& exception) { return QString::fromLocal8Bit(exception.what()); }

}  // namespace

PluginToolbar::PluginToolbar(CPRController* controller) : controller_(controller) {}

PluginToolbar::~PluginToolbar() = default;

void PluginToolbar::swapToolbars() {
    CPRController* controller = controller_.data();
    QMainWindow* window = controller ? controller->window() : nullptr;
    if (!window) return;
    // The host's toolbar leaves the window.
    if (Toolbar* host = controller->toolbar) {
        host->setDelegate(nullptr);
        window->removeToolBar(host);
    }
    // The plug-in toolbar, customisable, saving its arrangement under its identifier.
    auto* toolbar = new Toolbar(QString::fromLatin1(MXToolbarIdentifier), window);
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
    toolbar->setDisplayMode(Toolbar::DisplayModeIconAndLabel);
    pluginToolbar_ = toolbar;
    // The delegate fills the toolbar (the saved arrangement, else the defaults); the window has no
    // toolbar button to hide.
    toolbarDelegate_ = std::make_unique<CPRControllerToolbarDelegate>(toolbar, controller);
    toolbar->setDelegate(toolbarDelegate_.get());
    window->addToolBar(toolbar);
    loadPluginDefaultToolbarItem();
    loadPluginToolbarItems();
    removeNotAllowedToolbarItems();
}

void PluginToolbar::loadPluginDefaultToolbarItem() {
    log(QStringLiteral("ToolbarCheck #2: _loadPluginDefaultToolbarItem"));
    Toolbar* toolbar = pluginToolbar_.data();
    if (!toolbar) return;
    const QString version = pluginVersion();
    auto& defaults = platform::UserDefaults::standard();
    const QString key = QString::fromLatin1(MXNewFeatureImplantToolbarItemPreference);
    if (defaults.stringForKey(key) == version) return;
    log(QStringLiteral("Load default toolbar"));
    defaults.setString(version, key);
    toolbarRemoveAllItems();
    for (const QString& identifier : CPRControllerToolbarDelegate::defaultItemIdentifiers()) {
        try {
            toolbar->insertItemWithItemIdentifier(identifier, int(toolbar->items().size()));
        } catch (const std::exception& exception) {
            logError(QStringLiteral("ToolBar insert exception : %1 (%2)").arg(identifier, exceptionText(exception)));
        }
    }
}

void PluginToolbar::loadPluginToolbarItems() {
    log(QStringLiteral("ToolbarCheck #3: _loadPluginToolbarItems"));
    Toolbar* toolbar = pluginToolbar_.data();
    if (!toolbar) return;
    const QStringList current = toolbarCurrentItemIdentifiers();
    // Each missing plug-in item goes to the front: they end up in the reverse of the list order.
    for (const QString& identifier : CPRControllerToolbarDelegate::toolbarPluginItemsIdentifiers()) {
        if (current.contains(identifier)) continue;
        try {
            toolbar->insertItemWithItemIdentifier(identifier, 0);
        } catch (const std::exception& exception) {
            log(QStringLiteral("ToolBar insert exception : %1 (%2)").arg(identifier, exceptionText(exception)));
        }
    }
}

void PluginToolbar::removeNotAllowedToolbarItems() {
    log(QStringLiteral("ToolbarCheck #4: _removeNotAllowedToolbarItems"));
    Toolbar* toolbar = pluginToolbar_.data();
    if (!toolbar) return;
    const QStringList& allowed = CPRControllerToolbarDelegate::allowedItemIdentifiers();
    for (int index = int(toolbar->items().size()) - 1; index >= 0; --index) {
        const QString identifier = Toolbar::itemIdentifier(toolbar->items().value(index));
        if (allowed.contains(identifier)) continue;
        try {
            toolbar->removeItemAtIndex(index);
        } catch (const std::exception& exception) {
            log(QStringLiteral("Toolbar remove exception for itemIdentifier : %1 (%2)").arg(identifier, exceptionText(exception)));
        }
    }
}

void PluginToolbar::toolbarRemoveAllItems() {
    log(QStringLiteral("ToolbarCheck : _toolbarRemoveAllItems"));
    Toolbar* toolbar = pluginToolbar_.data();
    if (!toolbar) return;
    // One removal per item at most: an item that stays where it was will not go by asking again.
    for (int attempts = int(toolbar->items().size()); attempts > 0 && !toolbar->items().isEmpty(); --attempts) {
        const int before = int(toolbar->items().size());
        try {
            toolbar->removeItemAtIndex(0);
        } catch (const std::exception& exception) {
            logError(QStringLiteral("Toolbar removAllItems exception : %1").arg(exceptionText(exception)));
        }
        if (int(toolbar->items().size()) >= before) {
            logError(QStringLiteral("Toolbar removAllItems : %1 item(s) could not be removed").arg(before));
            return;
        }
    }
}

QStringList PluginToolbar::toolbarCurrentItemIdentifiers() const {
    log(QStringLiteral("ToolbarCheck : _toolbarCurrentItemIdentifiers"));
    return pluginToolbar_ ? pluginToolbar_->itemIdentifiers() : QStringList();
}

void PluginToolbar::releaseToolbar() {
    if (pluginToolbar_) pluginToolbar_->setDelegate(nullptr);
    if (Toolbar* toolbar = pluginToolbar_.data()) {
        if (auto* window = qobject_cast<QMainWindow*>(toolbar->parentWidget())) window->removeToolBar(toolbar);
        toolbar->deleteLater();
    }
    pluginToolbar_.clear();
    toolbarDelegate_.reset();
}

}  // namespace mx::cpr
