// hub::Menu (MaxillonPluginFilter's menu before): the application menu of a run, the "Maxillon"
// menu built from its table, the dispatch of a chosen item to its target, the Undo and Redo items
// that follow the undo history, the maximise items, and the replacement and switching off of the
// undo manager around model changes and long builds. The commands of the features are registered
// by the features (services::Commands) with the enabling rules of their items; configureMenuItems
// asks those rules.
//
// An item has an action exactly when it is enabled: clearing its action (data() empty) disables it,
// giving it back enables it. Items whose command does nothing yet in this build (its work belongs to
// a part of the plug-in that does not exist yet) never get their action.
#include "plugin/hub/Menu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSet>

#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceAutoCurve.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/hub/Alerts.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/services/MXCommands.h"

namespace mx {

namespace {

constexpr char kTitle[] = "Maxillon";
constexpr char kTargetProperty[] = "mxTarget";
// The action an item has in the table (the one enabling gives back).
constexpr char kTableActionProperty[] = "mxTableAction";

// One row of the menu table. Kinds: an item, a submenu (its items follow one level deeper), a
// separator, or the submenus of the model slots (kModelSlotMenus). A title with a key is looked up
// by the key with the English default, otherwise by the English text.
struct MenuRow {
    enum Kind { Item, Submenu, Separator, ModelSlots } kind;
    int level;
    const char* title;
    const char* key;
    const char* action;
    const char* target;
    const char* reference;
};

constexpr MenuRow item(int level, const char* title, const char* action, const char* target, const char* reference = nullptr,
                       const char* key = nullptr) {
    return {MenuRow::Item, level, title, key, action, target, reference};
}
constexpr MenuRow submenu(int level, const char* title, const char* reference = nullptr, const char* key = nullptr) {
    return {MenuRow::Submenu, level, title, key, nullptr, nullptr, reference};
}
constexpr MenuRow separator(int level) { return {MenuRow::Separator, level, nullptr, nullptr, nullptr, nullptr, nullptr}; }
constexpr MenuRow modelSlotMenus() { return {MenuRow::ModelSlots, 0, nullptr, nullptr, nullptr, nullptr, nullptr}; }

constexpr const char* F = "filter";
constexpr const char* CPR = "cprController";

const MenuRow kMenuTable[] = {
    submenu(0, "Edit"),
    item(1, "Undo", "undo", nullptr, "_undoMenuItem"),
    item(1, "Redo", "redo", nullptr, "_redoMenuItem"),
    separator(0),
    submenu(0, "View"),
    item(1, "Default Split View", "defaultSplitView", CPR),
    separator(1),
    item(1, "Maximize Middle Transverse View", "frameZoomMiddleTransverseView", nullptr, "_maximizeTransverseViewMenuItem"),
    item(1, "Maximize Panoramic View", "frameZoomCprView", nullptr, "_maximizeCPRViewMenuItem"),
    separator(1),
    item(1, "Center Axial View", "centerViews", CPR, nullptr, "APP_MENU_CENTER_VIEWS"),
    item(1, "Center All MPR Views", "mx_resetViews", CPR),
    separator(1),
    item(1, "Implant Info Panel", "showImplantInformationPanel", F),
    item(1, "3D View", "openSRViewer", F),
    item(1, "3D Opacity Panel", "_showOpacityPanel", F, "_SRObjectOpacityPanelMenuItem"),
    separator(0),
    submenu(0, "3D Curved Path", nullptr, "APP_MENU_PATH"),
    item(1, "Automatic drawing", "computeCurvedPath", CPR, nullptr, "APP_MENU_AUTO_PATH"),
    separator(1),
    item(1, "Invert", "invertCurvedPath", CPR, nullptr, "APP_MENU_INVERT_PATH"),
    item(1, "Delete", "deleteCurrentCurvedPath", "mprView3", nullptr, "APP_MENU_DELETE_PATH"),
    separator(0),
    submenu(0, "3D Surface"),
    item(1, "Clip Iso Surface...", "_clipIsoSurface", F, "_SRClipIsoSurfaceMenuItem"),
    item(1, "Delete Clipped 3D Surface", "_deleteClippedIsoSurface", F, "_SRDeleteClipIsoSurfaceMenuItem"),
    separator(1),
    item(1, "3D Surface Settings...", "_changeSRSettings", F, "_SRSurfaceSettingMenuItem"),
    separator(1),
    submenu(1, "3D Surface Presets", "_SRPresetMenuItem"),
    item(2, "Teeth and Bone", "_srDefaultSurfacePreset", F, "_SRPresetTeethAndBoneMenuItem"),
    item(2, "Bone", "_srBoneSurfacePreset", F, "_SRPresetBoneMenuItem"),
    item(2, "Metal Artifact Reduction", "_srArtifactSurfacePreset", F, "_SRPresetMetalArtifactMenuItem"),
    separator(2),
    item(2, "Resin Denture", "_srDuplicateSurfacePreset", F, "_SRPresetDuplicateMenuItem"),
    separator(0),
    modelSlotMenus(),
    submenu(0, "Occlusion"),
    item(1, "Import Occlusion Registration (.stl)", "_importBiteModel", F, "_SROcclusionImportMenuItem"),
    item(1, "Delete Occlusion", "_deleteBite", F, "_SROcclusionDeleteMenuItem"),
    separator(1),
    item(1, "Export as STL (.stl)...", "_exportBiteModel", F, "_SROcclusionExportModelMenuItem"),
    separator(0),
    submenu(0, "Matching"),
    item(1, "Match Model on Iso Surface", "_matchStudyModelOnIsoSurface", F, "_SRMatchModelOnIsoSurfaceMenuItem"),
    item(1, "Match Wax-up Model on Working Model...", "_matchWaxUpOnStudyModel", F, "_SRWaxUpModelMatchOnStudyModelMenuItem"),
    separator(1),
    item(1, "Match Occlusion on Working Model", "_matchBiteOnStudyModel", F, "_SROcclusionMatchBiteOnStudyMenuItem"),
    item(1, "Match Antagonist on Occlusion", "_matchAntagonistOnBite", F, "_SROcclusionMatchAntagonistOnBiteMenuItem"),
    separator(0),
    item(0, "Drill Guide...", "_drillGuide", F, "_SRToothSupportedDrillGuideMenuItem"),
    item(0, "Calibration Drill Guide...", "_calibrationDrillGuide", F, "_SRCalibrationDrillGuideMenuItem"),
    separator(0),
    submenu(0, "3D Tooth"),
    item(1, "Add a 3D Tooth...", "_add3DTooth", F, "_SR3DToothMenuItem"),
    item(1, "Convert to Wax-up", "_buildWaxUp", F, "_SR3DToothToWaxUpMenuItem"),
    item(1, "Export...", "_buildTemporaryCrown", F, "_SR3DToothToTemporaryCrown"),
    separator(0),
    item(0, "Articulator", "_showArticulator", F, "_SRArticulatorMenuItem"),
    separator(0),
    submenu(0, "Study Export"),
    item(1, "Export as JPEG...", "launchImageExportWindow", F),
    separator(1),
    item(1, "Export this Series as STL (.stl)...", "_exportIsoAsSTL", F, "_SRExportIsoSTLMenuItem"),
    item(1, "Export this Scene as Wavefront (.obj)...", "_exportAsOBJ", F, "_SRExportOBJMenuItem"),
    separator(0),
    submenu(0, "3D Measurement Tools"),
    item(1, "3D Measurement Tool...", "_loadRuler", F, "_SRRulerMenuItem"),
    item(1, "3D Orthodontic Measurement Tool...", "_loadOrthoRuler", F, "_SROrthoRulerMenuItem"),
    separator(0),
    item(0, "Boolean...", "_loadBoolean", F, "_SRBooleanMenuItem"),
    separator(0),
    item(0, "Remove all 3D Points", "_removeAll3DPoints", F, "_SRRemoveAll3DPointsMenuItem"),
    separator(0),
    item(0, "Add new Patient to Database...", "_addBlankCT", F),
    separator(0),
    item(0, "Preferences...", "_openPreferencesWindow", F),
    item(0, "Check for Updates", "_checkForUpdates", F),
    item(0, "Help...", "openHelpUrl", F),
    item(0, "Report a Bug...", "sendBugReportMail", F),
    item(0, "About Maxillon", "_openAboutWindow", F, nullptr, "APP_MENU_ABOUT"),
    separator(0),
    item(0, "Quit Maxillon", "close", F, nullptr, "APP_MENU_QUIT"),
};

// The submenus of model slots 0 to 2, alike but for their model: its name (the submenu's title and
// part of its items'), the article of the import item, the name in the export, lock and turn
// commands and the delete, flip and turn items' references (_export<name>, _SR<name>DeleteMenuItem),
// and the export and lock items' references. The working model's submenu also turns the model a
// quarter turn and sets its orientation.
struct ModelSlotMenu {
    int slot;
    const char* model;
    const char* article;
    const char* name;
    const char* exportItem;
    const char* lockItem;
    bool turns;
};

constexpr ModelSlotMenu kModelSlotMenus[] = {
    {0, "Working Model", "a", "StudyModel", "_SRExportStudyModelMenuItem", "_SRStudyModelLockMenuItem", true},
    {1, "Wax-up Model", "a", "WaxUpModel", "_SRExportWaxUpMenuItem", "_SRWaxUpLockMenuItem", false},
    {2, "Antagonist Model", "an", "AntagonistModel", "_SRAntagonistExportModelMenuItem", "_SRAntagonistLockMenuItem", false},
};

// A row of the menu as it is built: the table's rows with the model slots' submenus written out.
struct MenuEntry {
    MenuRow::Kind kind;
    int level;
    QString title;
    QString key;
    QString action;
    QString target;
    QString reference;
};

void appendModelSlotMenu(std::vector<MenuEntry>& entries, const ModelSlotMenu& menu) {
    const QString model = QString::fromLatin1(menu.model), name = QString::fromLatin1(menu.name);
    const QString slot = QString::number(menu.slot), target = QString::fromLatin1(F);
    const auto item = [&](const QString& title, const QString& action, const QString& reference) {
        entries.push_back({MenuRow::Item, 1, title, QString(), action, target, reference});
    };
    const auto separator = [&] { entries.push_back({MenuRow::Separator, 1, {}, {}, {}, {}, {}}); };
    const auto reference = [&](const char* what) { return QStringLiteral("_SR%1%2MenuItem").arg(name, QLatin1String(what)); };

    entries.push_back({MenuRow::Submenu, 0, model, {}, {}, {}, {}});
    item(QStringLiteral("Import %1 %2 (.stl)...").arg(QLatin1String(menu.article), model), "_importSTL" + slot, QString());
    item("Delete " + model, "_deleteImportedActor" + slot, reference("Delete"));
    separator();
    item("Flip Vertically " + model, "_rotateYImportedObject" + slot, reference("FlipVert"));
    item("Flip Horizontally " + model, "_rotateZImportedObject" + slot, reference("FlipHoriz"));
    if (menu.turns) item(QStringLiteral("Rotate %1 90 degree around X axis").arg(model), "_rotate90X" + name, reference("Rotate90X"));
    separator();
    item(QStringLiteral("Export as STL (.stl)..."), "_export" + name, QString::fromLatin1(menu.exportItem));
    separator();
    if (menu.turns) {
        item(QStringLiteral("Model Orientation..."), QStringLiteral("_studyModelSetOrientation"), reference("Orientation"));
        separator();
    }
    item("Lock " + model, "_lock" + name, QString::fromLatin1(menu.lockItem));
}

// The menu's rows in order.
std::vector<MenuEntry> menuEntries() {
    std::vector<MenuEntry> entries;
    for (const MenuRow& row : kMenuTable) {
        if (row.kind == MenuRow::ModelSlots) {
            for (const ModelSlotMenu& menu : kModelSlotMenus) appendModelSlotMenu(entries, menu);
            continue;
        }
        entries.push_back({row.kind, row.level, QString::fromLatin1(row.title), QString::fromLatin1(row.key),
                           QString::fromLatin1(row.action), QString::fromLatin1(row.target), QString::fromLatin1(row.reference)});
    }
    return entries;
}

// The hub's own commands (windows of the run and of the application), by action; the features'
// commands are registered with services::Commands.
using Command = void (*)(MaxillonPluginFilter&);
const QMap<QString, Command>& filterCommands() {
    static const QMap<QString, Command> commands = {
        {"showImplantInformationPanel", [](MaxillonPluginFilter& filter) { filter.implantPanel().showImplantInformationPanel(); }},
        {"openSRViewer", [](MaxillonPluginFilter& filter) { filter.view3DWindow().openSRViewer(); }},
        {"launchImageExportWindow", [](MaxillonPluginFilter& filter) { cpr::ImageExportHolder::launch(filter); }},
        {"_addBlankCT", [](MaxillonPluginFilter& filter) { filter.appWindows().addBlankCT(); }},
        {"_openPreferencesWindow", [](MaxillonPluginFilter& filter) { filter.appWindows().openPreferencesWindow(); }},
        {"_checkForUpdates", [](MaxillonPluginFilter& filter) { filter.updates().checkNow(); }},
        {"openHelpUrl", [](MaxillonPluginFilter&) { hub::AppWindows::openHelpUrl(); }},
        {"sendBugReportMail", [](MaxillonPluginFilter&) { hub::AppWindows::sendBugReportMail(); }},
        {"_openAboutWindow", [](MaxillonPluginFilter& filter) { filter.appWindows().openAboutWindow(); }},
        {"close", [](MaxillonPluginFilter& filter) { filter.run().close(); }},
    };
    return commands;
}

// The commands of the CPR window's extension, by action.
using CprCommand = void (*)(CPRControllerMXAdd&);
const QMap<QString, CprCommand>& cprCommands() {
    static const QMap<QString, CprCommand> commands = {
        {"defaultSplitView", [](CPRControllerMXAdd& x) { x.splitViews().defaultSplitView(); }},
        {"frameZoomMiddleTransverseView", [](CPRControllerMXAdd& x) { x.splitViews().frameZoomMiddleTransverseView(); }},
        {"frameZoomCprView", [](CPRControllerMXAdd& x) { x.splitViews().frameZoomCprView(); }},
        {"centerViews", [](CPRControllerMXAdd& x) { x.commands().centerViews(); }},
        {"mx_resetViews", [](CPRControllerMXAdd& x) { x.commands().mx_resetViews(); }},
        {"invertCurvedPath", [](CPRControllerMXAdd& x) { x.commands().invertCurvedPath(); }},
        {"computeCurvedPath", [](CPRControllerMXAdd& x) { x.autoCurve().computeCurvedPath(); }},
    };
    return commands;
}

// The workspace window's menu bar: the host menu that receives the plug-in's menu.
QMenuBar* hostMenuOf(QMainWindow* window) { return window ? window->menuBar() : nullptr; }

// Gives an item its action, or clears it; an item has an action exactly when it is enabled.
void setItemAction(QAction* item, const QString& action) {
    if (!item) return;
    item->setData(action);
    item->setEnabled(!action.isEmpty());
}

}  // namespace

bool hub::Menu::menuCommandIsAvailable(const QString& action) {
    // A registered command answers for itself (a feature whose work does not exist yet registers
    // its command as not available); the hub's own, the CPR window's and the undo manager's act.
    const services::Command* command = services::Commands::find(action);
    return !command || command->available;
}

// ---- Installing and removing ------------------------------------------------------------------------

void hub::Menu::addMenu() {
    QMenuBar* hostMenu = hostMenuOf(filter_.window());
    if (!hostMenu) return;
    const QList<QAction*> existing = hostMenu->actions();
    if (!existing.isEmpty() && existing.first()->text() == QLatin1String(kTitle)) return;

    auto* menu = new QMenu(QString::fromLatin1(kTitle), hostMenu);
    menuItems_.clear();
    std::vector<QMenu*> levels{menu};
    for (const MenuEntry& row : menuEntries()) {
        levels.resize(size_t(row.level) + 1);
        QMenu* parent = levels.back();
        if (row.kind == MenuRow::Separator) {
            parent->addSeparator();
            continue;
        }
        const QString title = row.key.isNull() ? hub::L(row.title) : hub::LK(row.key, row.title);
        QAction* entry = nullptr;
        if (row.kind == MenuRow::Submenu) {
            QMenu* sub = parent->addMenu(title);
            entry = sub->menuAction();
            levels.push_back(sub);
        } else {
            entry = parent->addAction(title);
            entry->setProperty(kTableActionProperty, row.action);
            if (!row.target.isNull()) entry->setProperty(kTargetProperty, row.target);
            setItemAction(entry, menuCommandIsAvailable(row.action) ? row.action : QString());
            QObject::connect(entry, &QAction::triggered, menu, [this, entry] { performMenuItem(entry); });
        }
        if (!row.reference.isNull()) {
            entry->setObjectName(row.reference);
            menuItems_.insert(row.reference, entry);
        }
    }
    // The only key equivalent: an upper-case "C" with the default modifier, so Shift as well.
    for (QAction* entry : menu->findChildren<QAction*>())
        if (entry->property(kTableActionProperty).toString() == QLatin1String("centerViews"))
            entry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The items whose command has a check mark (the model locks) carry one.
    for (QAction* entry : menu->findChildren<QAction*>()) {
        const services::Command* command = services::Commands::find(entry->property(kTableActionProperty).toString());
        if (command && command->checked) entry->setCheckable(true);
    }

    QAction* top = menu->menuAction();
    QAction* before = existing.isEmpty() ? nullptr : existing.first();
    hostMenu->insertAction(before, top);
    appMenuSeparator_ = hostMenu->insertSeparator(before);
    appMenu_ = menu;
    configureMenuItems();
}

void hub::Menu::removeMenu() {
    QMenuBar* hostMenu = hostMenuOf(filter_.window());
    if (hostMenu && appMenu_) {
        // Only what addMenu added goes: the plug-in's menu first, and the separator after it when it
        // is still the one added with it.
        const QList<QAction*> actions = hostMenu->actions();
        if (!actions.isEmpty() && actions.first() == appMenu_->menuAction()) {
            hostMenu->removeAction(actions.first());
            if (actions.size() > 1 && actions.at(1)->isSeparator() && actions.at(1) == appMenuSeparator_.data()) {
                hostMenu->removeAction(actions.at(1));
                actions.at(1)->deleteLater();
            }
        }
    }
    // The menu leaves the menu bar at once but is freed only once the event under way is over: the
    // run ends from one of its own items ("Quit Maxillon"), and the menu is still handling that click
    // when the run's end removes it.
    if (appMenu_) appMenu_->deleteLater();
    appMenu_.clear();
    appMenuSeparator_.clear();
    menuItems_.clear();
}

void hub::Menu::setMenuItemEnabled(const QString& reference, bool enabled) {
    QAction* entry = menuItem(reference);
    if (!entry) return;
    const QString action = entry->property(kTableActionProperty).toString();
    setItemAction(entry, enabled && menuCommandIsAvailable(action) ? action : QString());
}

// ---- Choosing an item -----------------------------------------------------------------------------

void hub::Menu::performMenuItem(QAction* entry) {
    if (!entry) return;
    const QString action = entry->data().toString();
    const QString target = entry->property(kTargetProperty).toString();
    if (action.isEmpty() || target.isEmpty()) return;
    if (target == QLatin1String("undoManager")) {
        if (!host_.undoManager) return;
        if (action == QLatin1String("undo"))
            host_.undoManager->undo();
        else if (action == QLatin1String("redo"))
            host_.undoManager->redo();
    } else if (target == QLatin1String("cprController")) {
        const CprCommand command = cprCommands().value(action);
        if (command && filter_.cprExtensions()) command(*filter_.cprExtensions());
    } else if (target == QLatin1String("mprView3")) {
        if (action == QLatin1String("deleteCurrentCurvedPath")) deleteCurrentCurvedPath();
    } else if (target == QLatin1String("filter")) {
        if (const Command command = filterCommands().value(action))
            command(filter_);
        else
            runCommand(action);
    }
}

// ---- The features' commands ---------------------------------------------------------------------

bool hub::Menu::menuCommandHas3DWindow() {
    if (host_.srController && host_.srController->view()) return true;
    // The command is not carried out, also when the user opens the 3D window now.
    hub::Alerts(filter_).alertSRControllerShouldOpen();
    return false;
}

bool hub::Menu::runCommand(const QString& action) {
    const services::Command* found = services::Commands::find(action);
    if (!found) return false;
    // A copy: the command may change the table (a test's scope) while it runs.
    const services::Command command = *found;
    if (command.needs == services::Command::Needs::Controller) {
        // The presets need the 3D window but never ask for it.
        if (!host_.srController) return true;
    } else if (!menuCommandHas3DWindow()) {
        return true;
    }
    services::CommandContext context;
    context.hub = &filter_;
    context.controller = host_.srController.data();
    context.view = host_.srController ? host_.srController->view() : nullptr;
    context.setChecked = [this, action](bool on) {
        for (const QPointer<QAction>& entry : std::as_const(menuItems_))
            if (entry && entry->property(kTableActionProperty).toString() == action) entry->setChecked(on);
    };
    command.run(context);
    return true;
}

// The enabling of the items whose command has a rule: off without the 3D window, else as the rule
// answers with the open 3D view, with the check mark where the command has one.
void hub::Menu::configureMenuItems() {
    if (flags_.isClosing) return;
    SRView* view = host_.srController ? host_.srController->view() : nullptr;
    for (auto it = menuItems_.cbegin(); it != menuItems_.cend(); ++it) {
        QAction* entry = it.value().data();
        if (!entry) continue;
        const services::Command* command = services::Commands::find(entry->property(kTableActionProperty).toString());
        if (!command || !command->enabled) continue;
        setMenuItemEnabled(it.key(), view && command->enabled(view));
        if (view && command->checked) entry->setChecked(command->checked(view));
    }
    configureMaximizeViewMenuItems();
}

// ---- The curve's delete ------------------------------------------------------------------------------

void hub::Menu::deleteCurrentCurvedPath() {
    CPRMPRDCMView* view = host_.cprController ? host_.cprController->mprView3 : nullptr;
    if (!view) return;
    CPRCurvedPath* curve = host_.cprController->curvedPath();
    if (curve && curve->nodeCount() > 0 && !curvedPathDeletionConfirmed()) return;
    view->deleteCurrentCurvedPath();
}

// Deleting the curve deletes the plan of its arch position with its files: the menu's command and
// the Delete key of the curve tool ask first, and on "No" everything stays.
bool hub::Menu::curvedPathDeletionConfirmed() {
    return MXAlert::alertWithLocalizedTitle(
               hub::LK(QStringLiteral("CURVE_DELETE_QUESTION_TITLE"), QStringLiteral("Delete Curve")),
               hub::LK(QStringLiteral("CURVE_DELETE_QUESTION_MESSAGE"),
                       QStringLiteral("Deleting the curve also deletes the plan of this arch position (implants, nerves and "
                                      "their saved files). Do you want to delete the curve?")),
               QStringLiteral("Yes"), QStringLiteral("No")) == platform::AlertFirstButton;
}

// ---- Undo and Redo items ----------------------------------------------------------------------------

void hub::Menu::configureUndoMenuItems() {
    platform::Dispatch::mainAsync([] {
        if (MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock) filter->menu().configureUndoMenuItemsNow();
    });
}

void hub::Menu::configureUndoMenuItemsNow() {
    if (flags_.isClosing || !host_.undoManager) return;
    platform::UndoManager* manager = host_.undoManager->undoManager();
    if (QAction* undoItem = menuItem(QStringLiteral("_undoMenuItem"))) {
        undoItem->setProperty(kTargetProperty, QStringLiteral("undoManager"));
        setItemAction(undoItem, manager->canUndo() ? QStringLiteral("undo") : QString());
        undoItem->setText(QStringLiteral("Undo %1").arg(manager->undoActionName()));
    }
    if (QAction* redoItem = menuItem(QStringLiteral("_redoMenuItem"))) {
        redoItem->setProperty(kTargetProperty, QStringLiteral("undoManager"));
        setItemAction(redoItem, manager->canRedo() ? QStringLiteral("redo") : QString());
        redoItem->setText(QStringLiteral("Redo %1").arg(manager->redoActionName()));
    }
}

void hub::Menu::undoManagerCheckpointNotificationObserver(const platform::Notification& notification) {
    if (flags_.isClosing || !host_.undoManager) return;
    if (notification.objectAddress() != host_.undoManager->undoManager()) return;
    configureUndoMenuItems();
}

void hub::Menu::resetUndoManager() {
    host_.undoManager = std::make_unique<MXUndoManager>();
    configureUndoMenuItems();
}

void hub::Menu::disableUndoManager() {
    platform::Dispatch::mainAsync([] {
        MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock;
        if (!filter) return;
        setItemAction(filter->menu().menuItem(QStringLiteral("_undoMenuItem")), QString());
        setItemAction(filter->menu().menuItem(QStringLiteral("_redoMenuItem")), QString());
    });
}

void hub::Menu::enableUndoManager() {
    platform::Dispatch::mainAsync([] {
        MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock;
        if (!filter) return;
        // The actions come back whatever the history holds.
        setItemAction(filter->menu().menuItem(QStringLiteral("_undoMenuItem")), QStringLiteral("undo"));
        setItemAction(filter->menu().menuItem(QStringLiteral("_redoMenuItem")), QStringLiteral("redo"));
    });
}

// ---- Maximise items ---------------------------------------------------------------------------------

void hub::Menu::configureMaximizeViewMenuItemsNow() {
    QAction* transverse = menuItem(QStringLiteral("_maximizeTransverseViewMenuItem"));
    QAction* panoramic = menuItem(QStringLiteral("_maximizeCPRViewMenuItem"));
    if (!host_.cprController || !transverse || !filter_.cprExtensions()) return;
    transverse->setProperty(kTargetProperty, QStringLiteral("cprController"));
    setItemAction(transverse, QStringLiteral("frameZoomMiddleTransverseView"));
    transverse->setText(filter_.cprExtensions()->splitViews().isMiddleTransverseViewZoomed() ? hub::L(QStringLiteral("Minimize Transverse View"))
                                                                      : hub::L(QStringLiteral("Maximize Middle Transverse View")));
    if (panoramic) {
        panoramic->setProperty(kTargetProperty, QStringLiteral("cprController"));
        setItemAction(panoramic, QStringLiteral("frameZoomCprView"));
        panoramic->setText(filter_.cprExtensions()->splitViews().isCPRViewFrameZoomed() ? hub::L(QStringLiteral("Minimize Panoramic View"))
                                                                  : hub::L(QStringLiteral("Maximize Panoramic View")));
    }
}

// ---- The filter's undo and redo (the panels' keys) ---------------------------------------------------

void hub::Menu::undo() {
    QAction* entry = menuItem(QStringLiteral("_undoMenuItem"));
    if (host_.undoManager && entry && !entry->data().toString().isEmpty())
        host_.undoManager->undo();
    else
        QApplication::beep();
}

void hub::Menu::redo() {
    QAction* entry = menuItem(QStringLiteral("_redoMenuItem"));
    if (host_.undoManager && entry && !entry->data().toString().isEmpty())
        host_.undoManager->redo();
    else
        QApplication::beep();
}

// ---- A picture of the open menu ----------------------------------------------------------------------

bool hub::Menu::saveMenuPicture(const QString& path) {
    QMainWindow* window = filter_.window();
    QMenu* menu = appMenu_.data();
    if (!window || !menu) {
        platform::logError(QStringLiteral("saveMenuPicture: no application menu"));
        return false;
    }
    window->show();
    window->raise();
    QMenuBar* bar = window->menuBar();
    QAction* top = menu->menuAction();
    // The menu drops down from its title, as the user opens it; the title shows highlighted.
    bar->setActiveAction(top);
    if (!menu->isVisible()) menu->popup(bar->mapToGlobal(bar->actionGeometry(top).bottomLeft()));
    platform::Dispatch::runMainQueueUntil([menu] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return menu->isVisible();
    }, 3000);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The window and the menu are separate windows: the menu is drawn onto the window's picture
    // where it shows on the screen, on a canvas large enough for both.
    const QPixmap windowPicture = window->grab();
    const QPixmap menuPicture = menu->isVisible() ? menu->grab() : QPixmap();
    const QPoint menuOffset = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    const QRect canvasRect = QRect(QPoint(0, 0), windowPicture.size()).united(QRect(menuOffset, menuPicture.size()));
    QPixmap canvas(canvasRect.size());
    canvas.fill(Qt::darkGray);
    {
        QPainter painter(&canvas);
        painter.drawPixmap(-canvasRect.topLeft(), windowPicture);
        if (!menuPicture.isNull()) painter.drawPixmap(menuOffset - canvasRect.topLeft(), menuPicture);
    }
    menu->hide();
    bar->setActiveAction(nullptr);
    const bool ok = !menuPicture.isNull() && canvas.save(path, "PNG");
    if (ok)
        platform::log(QStringLiteral("Screenshot saved : %1").arg(path));
    else
        platform::logError(QStringLiteral("Screenshot not saved : %1").arg(path));
    return ok;
}

// The maximise items follow the frame-zoom flags once the change is done (queued).
void hub::Menu::configureMaximizeViewMenuItems() {
    platform::Dispatch::mainAsync([] {
        if (MaxillonPluginFilter* filter = MaxillonPluginFilter::selfForBlock) filter->menu().configureMaximizeViewMenuItemsNow();
    });
}

}  // namespace mx
