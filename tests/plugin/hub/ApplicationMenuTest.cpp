// The "Maxillon" application menu of a planning run: the built menu against its table, the enabling
// of its items with and without the 3D window and per model slot, installing and removing it, the
// Undo and Redo items, and the commands its items run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <vtkActor.h>
#include <vtkNew.h>
#include <vtkSphereSource.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/surface/SRView.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/implant/ImplantUndo.h"
#include "plugin/guide/GuideCalibration.h"
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/models/MXBooleanWindowController.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/services/MXCommands.h"
#include "plugin/services/MXModelServices.h"
#include "tests/support/plugin/ServiceDoubles.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/plugin/ModelMeshes.h"

using mx::MaxillonPluginFilter;

namespace {

// Every item of the menu (submenu items included).
std::vector<QAction*> allItems(const QMenu* menu) {
    std::vector<QAction*> items;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        items.push_back(a);
        if (a->menu())
            for (QAction* inner : allItems(a->menu())) items.push_back(inner);
    }
    return items;
}

QAction* itemTitled(const QMenu* menu, const QString& title) {
    for (QAction* a : allItems(menu))
        if (a->text() == title) return a;
    return nullptr;
}

// Model slots answered by the test: the 3D view's model services answer from the view's own slots
// and locks, where the models keep them (the models' own commands read them there).
class SlotServices : public mxtest::NullModelServices {
public:
    void setICPMode(SRView*, long) override {}
    vtkActor* importedActorAtIndex(SRView* view, int slot) const override { return mx::SRViewMXModels(view).importedActorAtIndex(slot); }
    vtkPolyData* modelMeshAtIndex(SRView* view, int slot) const override {
        return slot >= 0 && slot < 7 ? mx::SRViewMXModels(view).state().slotRecords[size_t(slot)].mesh.Get() : nullptr;
    }
    bool isWaxUpLocked(SRView* view) const override { return mx::models::Locks(view).isWaxUpLocked(); }
};

// Tells whether an object was freed by its deferred deletion, which the event loop carries out once
// the events under way are over, or at once (also inside an event it is handling).
class DeletionWatch : public QObject {
public:
    explicit DeletionWatch(QObject* watched) {
        watched->installEventFilter(this);
        connect(watched, &QObject::destroyed, this, [this] { freedAfterItsEvents = deferredDeletion_; });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete) deferredDeletion_ = true;
        return false;
    }
    bool freedAfterItsEvents = false;

private:
    bool deferredDeletion_ = false;
};

class ApplicationMenu : public pluginfx::PluginRunTest {
protected:
    void startWith3DWindow() {
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        ASSERT_NE(filter->srController(), nullptr);
        view = filter->srController()->view();
        ASSERT_NE(view, nullptr);
        mxtest::clock().drain();
    }
    void startWithout3DWindow() {
        startWithoutCurve();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        ASSERT_EQ(filter->srController(), nullptr);
        mxtest::clock().drain();
    }
    QMenu* menu() const { return filter->menu().applicationMenu(); }
    QMenuBar* menuBar() const { return filter->window()->menuBar(); }
    bool enabled(const char* reference) const {
        QAction* a = filter->menu().menuItem(QString::fromLatin1(reference));
        EXPECT_NE(a, nullptr) << reference;
        return a && a->isEnabled() && !a->data().toString().isEmpty();
    }
    // Whether an item's command acts in this build.
    bool available(const char* reference) const {
        QAction* a = filter->menu().menuItem(QString::fromLatin1(reference));
        return a && mx::hub::Menu::menuCommandIsAvailable(a->property("mxTableAction").toString());
    }
    void choose(const QString& title) {
        QAction* a = itemTitled(menu(), title);
        ASSERT_NE(a, nullptr) << title.toStdString();
        filter->menu().performMenuItem(a);
    }
    // Chooses an item of the menu's first level with the mouse, through the window system's path
    // (the windows' own mouse handling): a click on the menu's title in the workspace window's menu
    // bar drops the menu down, a click on the item chooses it.
    void clickMenuItem(const QString& title) {
        QMainWindow* window = filter->window();
        ASSERT_TRUE(pluginfx::processEventsUntil([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        QMenu* dropDown = menu();
        QAction* item = nullptr;
        for (QAction* a : dropDown->actions())
            if (a->text() == title) item = a;
        ASSERT_NE(item, nullptr) << title.toStdString();
        QMenuBar* bar = menuBar();
        const QPoint titleAt = bar->mapTo(window, bar->actionGeometry(dropDown->menuAction()).center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, titleAt);
        ASSERT_TRUE(pluginfx::processEventsUntil([dropDown] { return dropDown->isVisible() && dropDown->windowHandle(); }));
        const QRect at = dropDown->actionGeometry(item);
        ASSERT_TRUE(dropDown->rect().contains(at)) << "the item lies outside the dropped-down menu";
        QTest::mouseClick(dropDown->windowHandle(), Qt::LeftButton, Qt::NoModifier, at.center());
    }

    SRView* view = nullptr;
};

// The enabling rule of each item the filter keeps, from the 3D window and the slots (0 to 3).
struct Rule {
    const char* reference;
    std::function<bool(bool has3D, const std::set<int>& slots)> enabled;
};
const std::vector<Rule>& enablingRules() {
    static const auto always3D = [](bool has3D, const std::set<int>&) { return has3D; };
    static const auto slot = [](int n) {
        return [n](bool has3D, const std::set<int>& s) { return has3D && s.count(n) > 0; };
    };
    static const std::vector<Rule> rules = {
        {"_SRExportIsoSTLMenuItem", always3D},
        {"_SRExportOBJMenuItem", always3D},
        {"_SRSurfaceSettingMenuItem", always3D},
        {"_SRClipIsoSurfaceMenuItem", always3D},
        {"_SRDeleteClipIsoSurfaceMenuItem", [](bool, const std::set<int>&) { return false; }},  // nothing clipped
        {"_SRPresetTeethAndBoneMenuItem", always3D},
        {"_SRPresetBoneMenuItem", always3D},
        {"_SRPresetMetalArtifactMenuItem", always3D},
        {"_SRPresetDuplicateMenuItem", always3D},
        {"_SRObjectOpacityPanelMenuItem", always3D},
        {"_SR3DToothMenuItem", always3D},
        {"_SR3DToothToWaxUpMenuItem", always3D},
        {"_SR3DToothToTemporaryCrown", always3D},
        {"_SRArticulatorMenuItem", always3D},
        {"_SRRulerMenuItem", always3D},
        {"_SROrthoRulerMenuItem", always3D},
        {"_SRBooleanMenuItem", always3D},
        {"_SRToothSupportedDrillGuideMenuItem", always3D},
        {"_SRRemoveAll3DPointsMenuItem", always3D},
        {"_SRCalibrationDrillGuideMenuItem", always3D},
        {"_SRStudyModelDeleteMenuItem", slot(0)},
        {"_SRStudyModelFlipVertMenuItem", slot(0)},
        {"_SRStudyModelFlipHorizMenuItem", slot(0)},
        {"_SRStudyModelRotate90XMenuItem", slot(0)},
        {"_SRExportStudyModelMenuItem", slot(0)},
        {"_SRStudyModelOrientationMenuItem", slot(0)},
        {"_SRStudyModelLockMenuItem", slot(0)},
        {"_SRWaxUpModelDeleteMenuItem", slot(1)},
        {"_SRWaxUpModelFlipVertMenuItem", slot(1)},
        {"_SRWaxUpModelFlipHorizMenuItem", slot(1)},
        {"_SRExportWaxUpMenuItem", slot(1)},
        {"_SRWaxUpLockMenuItem", slot(1)},
        {"_SRAntagonistModelDeleteMenuItem", slot(2)},
        {"_SRAntagonistModelFlipVertMenuItem", slot(2)},
        {"_SRAntagonistModelFlipHorizMenuItem", slot(2)},
        {"_SRAntagonistExportModelMenuItem", slot(2)},
        {"_SRAntagonistLockMenuItem", slot(2)},
        {"_SROcclusionDeleteMenuItem", slot(3)},
        {"_SROcclusionExportModelMenuItem", slot(3)},
        {"_SROcclusionMatchBiteOnStudyMenuItem", slot(3)},
        {"_SROcclusionMatchAntagonistOnBiteMenuItem", slot(3)},
        {"_SRMatchModelOnIsoSurfaceMenuItem", [](bool has3D, const std::set<int>& s) { return has3D && (s.count(0) || s.count(1)); }},
        {"_SRWaxUpModelMatchOnStudyModelMenuItem",
         [](bool has3D, const std::set<int>& s) { return has3D && s.count(0) && s.count(1); }},
    };
    return rules;
}

}  // namespace

// The menu's table lives in one place (the hub's menu); the built menu is judged by what a wrong
// table would break: its place in the menu bar, an item whose action nothing runs, a command no
// item reaches, a reference given twice, a target nobody answers, separators left dangling, the
// model slots' submenus no longer alike, more than the one key equivalent.
TEST_F(ApplicationMenu, IsBuiltFirstInTheWorkspaceMenuBarAndEveryItemReachesItsCommand) {
    startWithout3DWindow();
    ASSERT_NE(menu(), nullptr);
    const QList<QAction*> bar = menuBar()->actions();
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar[0], menu()->menuAction());
    EXPECT_EQ(bar[0]->text(), QStringLiteral("Maxillon"));
    EXPECT_TRUE(bar[1]->isSeparator());

    // The actions the hub, the CPR window and the undo manager run themselves; every other action
    // is a feature's registered command.
    const std::set<QString> ownActions = {"undo", "redo", "defaultSplitView", "frameZoomMiddleTransverseView", "frameZoomCprView",
                                          "centerViews", "mx_resetViews", "computeCurvedPath", "invertCurvedPath",
                                          "deleteCurrentCurvedPath", "showImplantInformationPanel", "openSRViewer",
                                          "launchImageExportWindow", "_addBlankCT", "_openPreferencesWindow", "_checkForUpdates",
                                          "openHelpUrl", "sendBugReportMail", "_openAboutWindow", "close"};
    const std::set<QString> targets = {"filter", "cprController", "mprView3", "undoManager"};
    std::map<QString, int> actionUses;
    std::set<QString> references;
    for (QAction* a : allItems(menu())) {
        const QString title = a->text(), action = a->property("mxTableAction").toString();
        EXPECT_FALSE(title.trimmed().isEmpty());
        if (!a->objectName().isEmpty()) {
            EXPECT_TRUE(references.insert(a->objectName()).second) << "reference given twice: " << a->objectName().toStdString();
            EXPECT_EQ(filter->menu().menuItem(a->objectName()), a) << a->objectName().toStdString();
        }
        if (a->menu()) {
            EXPECT_TRUE(action.isEmpty()) << title.toStdString();
            const QList<QAction*> inner = a->menu()->actions();
            ASSERT_FALSE(inner.isEmpty()) << title.toStdString();
            EXPECT_FALSE(inner.first()->isSeparator() || inner.last()->isSeparator()) << title.toStdString();
            for (int i = 1; i < inner.size(); ++i)
                EXPECT_FALSE(inner[i]->isSeparator() && inner[i - 1]->isSeparator()) << title.toStdString();
            continue;
        }
        ASSERT_FALSE(action.isEmpty()) << title.toStdString();
        ++actionUses[action];
        EXPECT_TRUE(ownActions.count(action) || mx::services::Commands::find(action)) << "nothing runs " << action.toStdString();
        EXPECT_TRUE(targets.count(a->property("mxTarget").toString())) << title.toStdString();
    }
    for (const auto& [action, uses] : actionUses) EXPECT_EQ(uses, 1) << action.toStdString();
    for (const auto& own : ownActions) EXPECT_EQ(actionUses.count(own), 1u) << own.toStdString();
    // Every feature command but the boolean window's difference (run from its window) has its item.
    for (const QString& command : mx::services::Commands::actions())
        if (command != QLatin1String("_differenceWaxUpStudyModel"))
            EXPECT_EQ(actionUses.count(command), 1u) << "no item runs " << command.toStdString();
    const QList<QAction*> top = menu()->actions();
    EXPECT_FALSE(top.first()->isSeparator() || top.last()->isSeparator());
    EXPECT_EQ(top.last()->text(), QStringLiteral("Quit Maxillon"));

    // The model slots' submenus are alike but for their model's name and what follows from it
    // (the working model also turns a quarter turn and sets its orientation).
    const auto shape = [&](const char* title, const QString& model) {
        QAction* sub = itemTitled(menu(), QString::fromLatin1(title));
        QStringList rows;
        if (!sub || !sub->menu()) return rows;
        for (QAction* a : sub->menu()->actions())
            rows << (a->isSeparator() ? QStringLiteral("-") : QString(a->text()).replace(model, QStringLiteral("<model>")));
        return rows;
    };
    QStringList working = shape("Working Model", QStringLiteral("Working Model"));
    working.removeAll(QStringLiteral("Rotate <model> 90 degree around X axis"));
    const int orientation = int(working.indexOf(QStringLiteral("Model Orientation...")));
    ASSERT_GE(orientation, 0);
    working.removeAt(orientation + 1);  // its separator
    working.removeAt(orientation);
    EXPECT_EQ(working, (QStringList{"Import a <model> (.stl)...", "Delete <model>", "-", "Flip Vertically <model>",
                                    "Flip Horizontally <model>", "-", "Export as STL (.stl)...", "-", "Lock <model>"}));
    QStringList antagonist = shape("Antagonist Model", QStringLiteral("Antagonist Model"));
    ASSERT_FALSE(antagonist.isEmpty());
    EXPECT_EQ(antagonist[0], QStringLiteral("Import an <model> (.stl)..."));
    antagonist.replace(0, working[0]);
    EXPECT_EQ(shape("Wax-up Model", QStringLiteral("Wax-up Model")), working);
    EXPECT_EQ(antagonist, working);

    // One key equivalent in the whole menu; lock items carry check marks.
    int shortcuts = 0;
    for (QAction* a : allItems(menu())) shortcuts += a->shortcut().isEmpty() ? 0 : 1;
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(itemTitled(menu(), QStringLiteral("Center Axial View"))->shortcut().toString(), QStringLiteral("Ctrl+Shift+C"));
    for (const char* lock : {"_SRStudyModelLockMenuItem", "_SRWaxUpLockMenuItem", "_SRAntagonistLockMenuItem"})
        EXPECT_TRUE(filter->menu().menuItem(QString::fromLatin1(lock))->isCheckable()) << lock;
}

// The features' commands come from the features' own registrars (linked into the plug-in with
// their folders); the commands whose work does not exist yet are registered as not available.
TEST_F(ApplicationMenu, FeatureCommandsAreRegisteredByTheirFeatures) {
    const QStringList notAvailable = {"_changeSRSettings"};
    QStringList expected = {
        // models
        "_clipIsoSurface", "_deleteClippedIsoSurface", "_exportIsoAsSTL", "_exportAsOBJ", "_importSTL0", "_importSTL1",
        "_importSTL2", "_importBiteModel", "_deleteImportedActor0", "_deleteImportedActor1", "_deleteImportedActor2",
        "_deleteBite", "_rotateYImportedObject0", "_rotateYImportedObject1", "_rotateYImportedObject2",
        "_rotateZImportedObject0", "_rotateZImportedObject1", "_rotateZImportedObject2", "_rotate90XStudyModel",
        "_exportStudyModel", "_exportWaxUpModel", "_exportAntagonistModel", "_exportBiteModel", "_studyModelSetOrientation",
        "_lockStudyModel", "_lockWaxUpModel", "_lockAntagonistModel", "_loadBoolean", "_differenceWaxUpStudyModel",
        "_matchStudyModelOnIsoSurface", "_matchWaxUpOnStudyModel", "_matchBiteOnStudyModel", "_matchAntagonistOnBite",
        // guide, teeth, measurements and articulator
        "_drillGuide", "_calibrationDrillGuide", "_add3DTooth", "_buildWaxUp", "_buildTemporaryCrown", "_loadRuler",
        "_loadOrthoRuler", "_showArticulator",
        // the 3D view itself
        "_changeSRSettings", "_srDefaultSurfacePreset", "_srBoneSurfacePreset", "_srArtifactSurfacePreset",
        "_srDuplicateSurfacePreset", "_showOpacityPanel", "_removeAll3DPoints"};
    expected.sort();
    EXPECT_EQ(mx::services::Commands::actions(), expected);
    for (const QString& action : expected) {
        const mx::services::Command* command = mx::services::Commands::find(action);
        ASSERT_NE(command, nullptr) << action.toStdString();
        EXPECT_EQ(command->available, !notAvailable.contains(action)) << action.toStdString();
        EXPECT_EQ(mx::hub::Menu::menuCommandIsAvailable(action), !notAvailable.contains(action)) << action.toStdString();
    }
    // The actions of the other targets act; an action nobody registered runs nothing.
    for (const char* action : {"undo", "centerViews", "deleteCurrentCurvedPath", "openSRViewer"})
        EXPECT_TRUE(mx::hub::Menu::menuCommandIsAvailable(QString::fromLatin1(action))) << action;
    startWithout3DWindow();
    EXPECT_FALSE(filter->menu().runCommand(QStringLiteral("_noSuchCommand")));
}

// A test may swap a command for its scope: the menu runs the replacement, then the original again.
TEST_F(ApplicationMenu, CommandsSwappedForAScopeComeBack) {
    startWith3DWindow();
    int runs = 0;
    const mx::services::Command* original = mx::services::Commands::find(QStringLiteral("_loadOrthoRuler"));
    ASSERT_NE(original, nullptr);
    QAction* ortho = filter->menu().menuItem(QStringLiteral("_SROrthoRulerMenuItem"));
    ASSERT_NE(ortho, nullptr);
    {
        mx::services::Commands::Scope scope;
        mx::services::Command replacement;
        replacement.run = [&](mx::services::CommandContext& context) {
            ++runs;
            EXPECT_EQ(context.view, view);
            EXPECT_EQ(context.hub, filter);
        };
        mx::services::Commands::add(QStringLiteral("_loadOrthoRuler"), std::move(replacement));
        filter->menu().performMenuItem(ortho);
        EXPECT_EQ(runs, 1);
        EXPECT_NE(mx::MXSRViewPlanState::forView(view).mxCurrentTool, 107);
        // An empty command removes the action.
        mx::services::Commands::add(QStringLiteral("_loadOrthoRuler"), mx::services::Command{});
        EXPECT_EQ(mx::services::Commands::find(QStringLiteral("_loadOrthoRuler")), nullptr);
    }
    ASSERT_NE(mx::services::Commands::find(QStringLiteral("_loadOrthoRuler")), nullptr);
    filter->menu().performMenuItem(ortho);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(mx::MXSRViewPlanState::forView(view).mxCurrentTool, 107);
}

TEST_F(ApplicationMenu, EnablingFollowsThe3DWindowAndTheModelSlots) {
    // Without the 3D window: every 3D item is off; the workspace items that act are on.
    startWithout3DWindow();
    for (const Rule& rule : enablingRules()) EXPECT_FALSE(enabled(rule.reference)) << rule.reference;
    EXPECT_TRUE(filter->menu().menuItem(QStringLiteral("_SRPresetMenuItem"))->isEnabled());
    for (const char* title : {"3D View", "Implant Info Panel", "Preferences...", "About Maxillon", "Quit Maxillon", "Invert"})
        EXPECT_TRUE(itemTitled(menu(), QString::fromLatin1(title))->isEnabled()) << title;
    // The JPEG export and the automatic curve work without the 3D window.
    for (const char* title : {"Export as JPEG...", "Automatic drawing"})
        EXPECT_TRUE(itemTitled(menu(), QString::fromLatin1(title))->isEnabled()) << title;
    stop();

    // With the 3D window, for each filling of the slots.
    startWith3DWindow();
    mx::MXModelServices* original = mx::MXModelServices::shared();
    SlotServices services;
    const std::vector<std::set<int>> fillings = {{}, {0}, {1}, {2}, {3}, {0, 1}, {0, 1, 2, 3}};
    mx::MXModelServices::setShared(&services);
    // The view's slots hold a model each (its own actor); the working model and the antagonist are
    // locked (a locked model cannot be dragged).
    std::array<vtkNew<vtkActor>, 4> slotActors;
    slotActors[0]->DragableOff();
    slotActors[2]->DragableOff();
    auto& viewSlots = mx::SRViewMXModels(view).state().slotActors;
    for (const std::set<int>& filling : fillings) {
        for (int slot = 0; slot < 4; ++slot) viewSlots[size_t(slot)] = filling.count(slot) ? slotActors[size_t(slot)].Get() : nullptr;
        filter->menu().configureMenuItems();
        for (const Rule& rule : enablingRules()) {
            const bool expected = rule.enabled(true, filling) && available(rule.reference);
            EXPECT_EQ(enabled(rule.reference), expected) << rule.reference << " with " << filling.size() << " slots";
        }
        // A lock's check mark: the slot's model is there and locked.
        EXPECT_EQ(filter->menu().menuItem(QStringLiteral("_SRStudyModelLockMenuItem"))->isChecked(), filling.count(0) > 0);
        EXPECT_FALSE(filter->menu().menuItem(QStringLiteral("_SRWaxUpLockMenuItem"))->isChecked());
        EXPECT_EQ(filter->menu().menuItem(QStringLiteral("_SRAntagonistLockMenuItem"))->isChecked(), filling.count(2) > 0);
    }
    for (int slot = 0; slot < 4; ++slot) viewSlots[size_t(slot)] = nullptr;
    mx::MXModelServices::setShared(original);
    // The presets, the rulers, the guide design and the point removal act now.
    for (const char* reference : {"_SRPresetBoneMenuItem", "_SRRulerMenuItem", "_SROrthoRulerMenuItem",
                                  "_SRToothSupportedDrillGuideMenuItem", "_SRRemoveAll3DPointsMenuItem"})
        EXPECT_TRUE(enabled(reference)) << reference;

    // Closing the 3D window turns its items off again, by itself.
    pluginfx::close3DWindow(filter);
    mxtest::clock().drain();
    ASSERT_EQ(filter->srController(), nullptr);
    for (const Rule& rule : enablingRules()) EXPECT_FALSE(enabled(rule.reference)) << rule.reference;
    EXPECT_TRUE(itemTitled(menu(), QStringLiteral("3D View"))->isEnabled());
}

TEST_F(ApplicationMenu, RemovingLeavesTheHostMenuBarAsItWas) {
    startWithout3DWindow();
    QMenuBar* bar = menuBar();
    filter->menu().removeMenu();
    // The host's own menus, with a separator of its own after the first.
    bar->addMenu(QStringLiteral("Host"));
    bar->addSeparator();
    bar->addMenu(QStringLiteral("Other"));
    const QList<QAction*> host = bar->actions();

    filter->menu().addMenu();
    filter->menu().addMenu();  // a second call adds nothing
    QList<QAction*> withMenu = bar->actions();
    ASSERT_EQ(withMenu.size(), host.size() + 2);
    EXPECT_EQ(withMenu[0]->text(), QStringLiteral("Maxillon"));
    EXPECT_TRUE(withMenu[1]->isSeparator());
    EXPECT_EQ(withMenu.mid(2), host);

    filter->menu().removeMenu();
    EXPECT_EQ(bar->actions(), host);
    EXPECT_EQ(filter->menu().applicationMenu(), nullptr);
    // Without the plug-in's menu nothing goes, not even the host's separator at index 1.
    filter->menu().removeMenu();
    EXPECT_EQ(bar->actions(), host);
    filter->menu().addMenu();
}

// "Quit Maxillon" chosen with the mouse, with and without the 3D window: the run ends inside the
// menu's own mouse release, and the menu stays whole until that event is over (it is freed after
// it; the sanitizer build reports a menu freed while the window system still works in it).
TEST_F(ApplicationMenu, QuitChosenWithTheMouseEndsTheRunAndFreesTheMenuAfterItsClick) {
    for (const bool with3D : {false, true}) {
        SCOPED_TRACE(with3D ? "with the 3D window" : "without the 3D window");
        if (with3D)
            startWith3DWindow();
        else
            startWithout3DWindow();
        ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
        // The focus on a view that closes the window at once (a transverse view delays the close).
        filter->cprController()->mprView1->setFocus(Qt::OtherFocusReason);
        QMenuBar* bar = menuBar();
        QPointer<QMenu> dropDown = menu();
        ASSERT_TRUE(dropDown);
        const QPointer<QAction> top = dropDown->menuAction();
        DeletionWatch watch(dropDown);
        clickMenuItem(QStringLiteral("Quit Maxillon"));
        EXPECT_FALSE(MaxillonPluginFilter::isPluginON());
        EXPECT_FALSE(filter->cprController() && filter->cprController()->window() && filter->cprController()->window()->isVisible());
        EXPECT_EQ(filter->menu().applicationMenu(), nullptr);
        EXPECT_FALSE(bar->actions().contains(top.data()));
        // The menu goes once the events of the click are over, by its deferred deletion: never
        // inside the click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dropDown.isNull());
        EXPECT_TRUE(watch.freedAfterItsEvents) << "the menu was freed inside its own click";
        mxtest::clock().drain();
    }
}

TEST_F(ApplicationMenu, UndoItemsShowTheHistory) {
    startWithout3DWindow();
    QAction* undoItem = filter->menu().menuItem(QStringLiteral("_undoMenuItem"));
    QAction* redoItem = filter->menu().menuItem(QStringLiteral("_redoMenuItem"));
    // A fresh history: both off, empty names.
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo "));
    EXPECT_EQ(redoItem->text(), QStringLiteral("Redo "));

    mx::implant::Undo::registerAtKey(filter->undoManager(), QString());
    mxtest::clock().drain();
    EXPECT_TRUE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->data().toString(), QStringLiteral("undo"));
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo Implant Change"));
    EXPECT_FALSE(redoItem->isEnabled());

    filter->menu().performMenuItem(undoItem);
    mxtest::clock().drain();
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo "));
    EXPECT_TRUE(redoItem->isEnabled());
    EXPECT_EQ(redoItem->text(), QStringLiteral("Redo Implant Change"));

    // The filter's undo with the item off changes nothing (it beeps).
    const int requests = filter->undoManager()->undoRequests();
    filter->menu().undo();
    EXPECT_EQ(filter->undoManager()->undoRequests(), requests);

    // A checkpoint of another undo manager is not this history's.
    platform::UndoManager other;
    other.registerUndo([] {});
    other.setActionName(QStringLiteral("Foreign"));
    mxtest::clock().drain();
    EXPECT_EQ(redoItem->text(), QStringLiteral("Redo Implant Change"));

    // A reset: a new empty history, both items off with empty names.
    mx::MXUndoManager* before = filter->undoManager();
    filter->menu().resetUndoManager();
    mxtest::clock().drain();
    EXPECT_NE(filter->undoManager(), before);
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_FALSE(redoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo "));
    EXPECT_EQ(redoItem->text(), QStringLiteral("Redo "));

    // Around a long build the items lose their actions and get them back.
    mx::implant::Undo::registerAtKey(filter->undoManager(), QString());
    mxtest::clock().drain();
    filter->menu().disableUndoManager();
    EXPECT_TRUE(undoItem->isEnabled());  // queued
    mxtest::clock().drain();
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_FALSE(redoItem->isEnabled());
    // Meanwhile another undo manager's checkpoint does not touch them.
    {
        platform::UndoManager other;
        other.registerUndo([] {});
        mxtest::clock().drain();
        EXPECT_FALSE(undoItem->isEnabled());
        EXPECT_FALSE(redoItem->isEnabled());
    }
    filter->menu().enableUndoManager();
    mxtest::clock().drain();
    EXPECT_TRUE(undoItem->isEnabled());
    EXPECT_TRUE(redoItem->isEnabled());
}

TEST_F(ApplicationMenu, SleeveEditsAreNamedWithTheirOwnUndoText) {
    startWithout3DWindow();
    int guideWindow = 0;
    mx::implant::Undo::registerFromSender(filter->undoManager(), &guideWindow);
    mxtest::clock().drain();
    EXPECT_EQ(filter->menu().menuItem(QStringLiteral("_undoMenuItem"))->text(), QStringLiteral("Undo Undo Drill Sleeve Change"));
}

TEST_F(ApplicationMenu, MaximiseItemsFollowTheFrameZoom) {
    startWith3DWindow();
    QAction* transverse = filter->menu().menuItem(QStringLiteral("_maximizeTransverseViewMenuItem"));
    EXPECT_EQ(transverse->text(), QStringLiteral("Maximize Middle Transverse View"));
    filter->menu().performMenuItem(transverse);
    mxtest::clock().drain();
    EXPECT_EQ(transverse->text(), QStringLiteral("Minimize Transverse View"));
    filter->menu().performMenuItem(transverse);
    mxtest::clock().drain();
    EXPECT_EQ(transverse->text(), QStringLiteral("Maximize Middle Transverse View"));
}

TEST_F(ApplicationMenu, CommandsWithoutThe3DWindowAskForItAndDoNothingElse) {
    startWithout3DWindow();
    const char* commands[] = {"_clipIsoSurface",      "_deleteClippedIsoSurface", "_changeSRSettings", "_showOpacityPanel",
                              "_exportIsoAsSTL",      "_exportAsOBJ",             "_removeAll3DPoints", "_importSTL0",
                              "_importBiteModel",     "_deleteImportedActor1",    "_rotateYImportedObject2",
                              "_rotate90XStudyModel", "_exportBiteModel",         "_studyModelSetOrientation",
                              "_lockWaxUpModel",      "_loadBoolean",             "_matchStudyModelOnIsoSurface",
                              "_matchAntagonistOnBite", "_drillGuide",            "_calibrationDrillGuide",
                              "_add3DTooth",          "_buildWaxUp",              "_buildTemporaryCrown",
                              "_loadRuler",           "_loadOrthoRuler",          "_showArticulator"};
    const QMap<QString, QAction*> byAction = [&] {
        QMap<QString, QAction*> map;
        for (QAction* a : allItems(menu())) map.insert(a->property("mxTableAction").toString(), a);
        return map;
    }();
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        QAction* a = byAction.value(QString::fromLatin1(command));
        ASSERT_NE(a, nullptr);
        // Chosen with its action given (the item itself is off without the 3D window).
        a->setData(a->property("mxTableAction"));
        platform::LogCapture log;
        mxtest::expectAlert()
            .message(QStringLiteral("No 3D View"))
            .informative(QStringLiteral("This feature requires a 3D View. Do you want to open a 3D View now?"))
            .press(QStringLiteral("No"));
        filter->menu().performMenuItem(a);
        EXPECT_FALSE(log.contains("not available yet"));
        EXPECT_EQ(filter->srController(), nullptr);
    }
    // The presets ask nothing and do nothing.
    for (const char* preset : {"Teeth and Bone", "Bone", "Metal Artifact Reduction", "Resin Denture"}) {
        QAction* a = itemTitled(menu(), QString::fromLatin1(preset));
        a->setData(a->property("mxTableAction"));
        filter->menu().performMenuItem(a);
    }
    EXPECT_EQ(filter->srController(), nullptr);

    // "Yes" opens the 3D window, but the command is not carried out.
    QAction* ruler = filter->menu().menuItem(QStringLiteral("_SRRulerMenuItem"));
    ruler->setData(ruler->property("mxTableAction"));
    mxtest::expectAlert().message(QStringLiteral("No 3D View")).press(QStringLiteral("Yes"));
    filter->menu().performMenuItem(ruler);
    ASSERT_NE(filter->srController(), nullptr);
    SRView* opened = filter->srController()->view();
    EXPECT_FALSE(mx::analysis::RulerWindows(opened).isForceOpenRuler());
    EXPECT_NE(mx::MXSRViewPlanState::forView(opened).mxCurrentTool, 100);
}

TEST_F(ApplicationMenu, CommandsWithThe3DWindowReachTheirServicesWithTheirArguments) {
    startWith3DWindow();
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    struct Case {
        const char* action;
        std::function<void()> check;
        // The notice of the service reached, when it has one in this state (no implant, no model).
        const char* notice = nullptr;
        // The dialog the command shows: "open" or "save" (a panel, cancelled), else an alert's
        // button to press.
        const char* dialog = nullptr;
    };
    const auto logged = [](platform::LogCapture& log, const char* line) { EXPECT_TRUE(log.contains(line)) << line; };
    platform::LogCapture* log = nullptr;
    const std::vector<Case> cases = {
        {"_drillGuide", [] {}, "Implant Not Found"},
        // The forced opening is used up by the ruler tool, which shows the ruler window on ruler 0.
        {"_loadRuler", [&] {
             EXPECT_FALSE(mx::analysis::RulerWindows(view).isForceOpenRuler());
             EXPECT_EQ(state.mxCurrentTool, 100);
             ASSERT_NE(mx::SRViewMXRuler(view).rulerWindowController(), nullptr);
             EXPECT_TRUE(mx::SRViewMXRuler(view).rulerWindowController()->isVisible());
             EXPECT_EQ(mx::SRViewMXRuler(view).currentRulerIndex(), 0);
         }},
        {"_loadOrthoRuler", [&] { EXPECT_EQ(state.mxCurrentTool, 107); }},
        {"_srBoneSurfacePreset", [&] { EXPECT_FLOAT_EQ(filter->srController()->firstSurface(), 450.0f); }},
        {"_matchBiteOnStudyModel", [&] { EXPECT_EQ(mx::SRViewMXModels(view).icpMode(), 2); }, "Model Not Found"},
        {"_matchAntagonistOnBite", [&] { EXPECT_EQ(mx::SRViewMXModels(view).icpMode(), 3); }, "Model Not Found"},
        // The model commands reach the models: an import offers its open panel (cancelled here,
        // the slot stays empty), an export its save panel.
        {"_importSTL1", [&] { EXPECT_EQ(mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr); }, nullptr, "open"},
        {"_importBiteModel", [&] { EXPECT_EQ(mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorBite), nullptr); }, nullptr, "open"},
        // Clipping starts with its window (closed again: the clipping is cancelled); the plan holds
        // no saved plane pose, and the log says so.
        {"_clipIsoSurface", [&] {
             logged(*log, "Maxillon : *** No Clipping Plane Position saved");
             mx::MXClipPlaneWindowController* window = mx::SRViewMXClipping(view).clipPlaneWindowController();
             ASSERT_NE(window, nullptr);
             EXPECT_TRUE(window->isVisible());
             EXPECT_NE(mx::SRViewMXClipping(view).clippingPlaneActor(), nullptr);
             window->cancel();
             ASSERT_TRUE(mxtest::clock().waitForWorkers());
             EXPECT_EQ(mx::SRViewMXClipping(view).clippingPlaneActor(), nullptr);
         }},
        {"_exportIsoAsSTL", [] {}, nullptr, "save"},
        {"_exportAsOBJ", [] {}, nullptr, "save"},
        {"_studyModelSetOrientation", [&] { EXPECT_FALSE(mx::models::Jaw(view).getIsMaxillaryUndefined()); EXPECT_FALSE(mx::models::Jaw(view).getIsMaxillary()); },
         nullptr, "Mandibular"},
        {"_loadBoolean", [&] {
             ASSERT_NE(mx::models::Booleans(view).booleanWindowController(), nullptr);
             EXPECT_TRUE(mx::models::Booleans(view).booleanWindowController()->window()->isVisible());
             mx::models::Booleans(view).closeBooleanWindow();
         }},
        {"_calibrationDrillGuide", [&] { EXPECT_FALSE(mx::guide::Calibration(view).isRunning()); }, nullptr, "Cancel"},
        {"_add3DTooth", [&] {
             bool shown = false;
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->objectName() == QLatin1String("MXToothWindowController") && w->isVisible()) shown = true;
             EXPECT_TRUE(shown);
         }},
        // Without a tooth the wax-up says so and builds nothing.
        {"_buildWaxUp", [&] { EXPECT_FALSE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning()); }, "No 3D Tooth"},
        // Without a tooth the temporary crown window says so and does not open.
        {"_buildTemporaryCrown", [&] { EXPECT_EQ(mx::teeth::Crown(view).toothExportWindow(), nullptr); }, "3D Teeth required"},
        {"_showOpacityPanel", [&] {
             ASSERT_NE(mx::view3d::DisplayPanel(view).controller(), nullptr);
             EXPECT_TRUE(mx::view3d::DisplayPanel(view).controller()->window()->isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        platform::LogCapture capture;
        log = &capture;
        QAction* a = nullptr;
        for (QAction* item : allItems(menu()))
            if (item->property("mxTableAction").toString() == QLatin1String(c.action)) a = item;
        ASSERT_NE(a, nullptr);
        a->setData(a->property("mxTableAction"));
        if (c.notice) mxtest::expectAlert().message(QString::fromLatin1(c.notice)).press(QStringLiteral("OK"));
        const QString dialog = QString::fromLatin1(c.dialog);
        if (dialog == QLatin1String("open"))
            mxtest::expectOpenPanel().cancel();
        else if (dialog == QLatin1String("save"))
            mxtest::expectSavePanel().cancel();
        else if (!dialog.isEmpty())
            mxtest::expectAlert().press(dialog);
        filter->menu().performMenuItem(a);
        c.check();
        // Each command reaches a service of its own, none a placeholder.
        EXPECT_FALSE(capture.contains("not available yet"));
    }

    // The wax-up difference without the models: the notice, nothing computed.
    {
        mxtest::expectAlert().message(QStringLiteral("Model Not Found")).press(QStringLiteral("OK"));
        filter->menu().runCommand(QStringLiteral("_differenceWaxUpStudyModel"));
        EXPECT_TRUE(mxtest::responder().problems().isEmpty());
    }

    // The articulator without both models: the notice, then the articulator's window all the same.
    {
        mx::models::Jaw(view).setIsMaxillary(false);
        mxtest::expectAlert().message(QStringLiteral("Model required")).press(QStringLiteral("OK"));
        filter->menu().runCommand(QStringLiteral("_showArticulator"));
        mx::MXArticulatorWindowController* window = mx::SRViewMXArticulator(view).articulatorWindowController();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        window->close();
    }
}

// The flips turn their slot's model half a turn about its centre of mass, "Flip Vertically" about
// the Y axis and "Flip Horizontally" about the Z axis; "Rotate ... 90 degree around X axis" a
// quarter turn about X. The other slots stay (none is locked to another here).
TEST_F(ApplicationMenu, FlipAndTurnCommandsTurnTheirModelAboutTheirAxis) {
    startWith3DWindow();
    mx::SRViewMXModels models(view);
    for (int slot = 0; slot < 3; ++slot)
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(slot, mxtest::boxMesh(2.0 * slot, 12.0 + slot, -3, 5, 1, 7 + slot), false, QString()));
    mx::models::Locks(view).lockWaxUp(false);
    mx::models::Locks(view).lockAntagonist(false);
    filter->menu().configureMenuItems();
    auto pointsOf = [&](int slot) {
        std::vector<std::array<double, 3>> points;
        vtkSmartPointer<vtkPolyData> mesh = models.worldMeshAtIndex(slot);
        for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
            std::array<double, 3> p{};
            mesh->GetPoint(i, p.data());
            points.push_back(p);
        }
        return points;
    };
    const struct {
        const char* action;
        int slot;
        int axis;  // 0 x, 1 y, 2 z
        int quarterTurns;
    } cases[] = {
        {"_rotateYImportedObject0", 0, 1, 2}, {"_rotateZImportedObject0", 0, 2, 2}, {"_rotate90XStudyModel", 0, 0, 1},
        {"_rotateYImportedObject1", 1, 1, 2}, {"_rotateZImportedObject1", 1, 2, 2},
        {"_rotateYImportedObject2", 2, 1, 2}, {"_rotateZImportedObject2", 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        std::vector<std::array<double, 3>> before[3];
        for (int slot = 0; slot < 3; ++slot) before[slot] = pointsOf(slot);
        double centre[3];
        mx::SRViewMXPolydata::centerOfMass(centre, models.worldMeshAtIndex(c.slot));
        QAction* item = nullptr;
        for (QAction* a : allItems(menu()))
            if (a->property("mxTableAction").toString() == QLatin1String(c.action)) item = a;
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        filter->menu().performMenuItem(item);
        for (int slot = 0; slot < 3; ++slot) {
            const std::vector<std::array<double, 3>> after = pointsOf(slot);
            ASSERT_EQ(after.size(), before[slot].size());
            for (size_t i = 0; i < after.size(); ++i) {
                std::array<double, 3> expected = before[slot][i];
                if (slot == c.slot) {
                    // About the axis: the two other coordinates (a, b) turn to (-a, -b) by a half
                    // turn, to (-b, a) by a quarter turn (right-handed).
                    const int a = (c.axis + 1) % 3, b = (c.axis + 2) % 3;
                    const double da = expected[size_t(a)] - centre[a], db = expected[size_t(b)] - centre[b];
                    expected[size_t(a)] = centre[a] + (c.quarterTurns == 2 ? -da : -db);
                    expected[size_t(b)] = centre[b] + (c.quarterTurns == 2 ? -db : da);
                }
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[i][size_t(k)], expected[size_t(k)], 1e-6) << "slot " << slot << " point " << i;
            }
        }
    }
}

TEST_F(ApplicationMenu, LockItemsToggleTheLockAndTheirCheckMark) {
    startWith3DWindow();
    struct Lock {
        const char* reference;
        const char* command;
        std::function<bool()> locked;
    };
    const Lock locks[] = {
        {"_SRStudyModelLockMenuItem", "_lockStudyModel", [&] { return mx::models::Locks(view).isStudyModelLocked(); }},
        {"_SRWaxUpLockMenuItem", "_lockWaxUpModel", [&] { return mx::models::Locks(view).isWaxUpLocked(); }},
        {"_SRAntagonistLockMenuItem", "_lockAntagonistModel",
         [&] { return mx::models::Locks(view).isAntagonistLocked(); }},
    };
    // An empty slot is never locked: each slot holds a model.
    for (int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp, mx::MXImportedActorAntagonist}) {
        vtkNew<vtkSphereSource> sphere;
        sphere->SetRadius(5.0);
        sphere->Update();
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(slot, sphere->GetOutput(), false, QStringLiteral("sphere.stl")));
    }
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.reference);
        QAction* item = filter->menu().menuItem(QString::fromLatin1(lock.reference));
        const bool first = lock.locked();
        ASSERT_TRUE(filter->menu().runCommand(QString::fromLatin1(lock.command)));
        EXPECT_EQ(lock.locked(), !first);
        EXPECT_EQ(item->isChecked(), !first);
        ASSERT_TRUE(filter->menu().runCommand(QString::fromLatin1(lock.command)));
        EXPECT_EQ(lock.locked(), first);
        EXPECT_EQ(item->isChecked(), first);
    }
}

TEST_F(ApplicationMenu, AboutAndPreferencesWindowsOpenOnce) {
    startWithout3DWindow();
    choose(QStringLiteral("About Maxillon"));
    mx::MXAboutWindowController* about = filter->appWindows().aboutWindowController();
    ASSERT_NE(about, nullptr);
    choose(QStringLiteral("About Maxillon"));
    EXPECT_EQ(filter->appWindows().aboutWindowController(), about);
    EXPECT_TRUE(about->window()->isVisible());

    choose(QStringLiteral("Preferences..."));
    mx::MXPreferences* preferences = filter->appWindows().preferencesWindowController();
    ASSERT_NE(preferences, nullptr);
    choose(QStringLiteral("Preferences..."));
    EXPECT_EQ(filter->appWindows().preferencesWindowController(), preferences);
    EXPECT_TRUE(preferences->window()->isVisible());
}

TEST_F(ApplicationMenu, DeletingTheCurveAsksFirstAndKeepsEverythingOnNo) {
    startWithout3DWindow();
    stop();
    storeCurve(pluginfx::archNodes(5));
    start();
    ASSERT_TRUE(MaxillonPluginFilter::isPluginON());
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), std::make_shared<mx::TransverseViewData>(nullptr, 0.25f));
    const int nodes = filter->curvedPath()->nodeCount();
    ASSERT_GT(nodes, 0);
    QAction* remove = itemTitled(menu(), QStringLiteral("Delete"));
    ASSERT_TRUE(remove->isEnabled());

    mxtest::expectAlert().message(QStringLiteral("Delete Curve")).press(QStringLiteral("No"));
    filter->menu().performMenuItem(remove);
    EXPECT_EQ(filter->curvedPath()->nodeCount(), nodes);
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);

    mxtest::expectAlert().message(QStringLiteral("Delete Curve")).press(QStringLiteral("Yes"));
    mxtest::expectAlert().message(QStringLiteral("Curve Deletion")).press(QStringLiteral("OK"));
    filter->menu().performMenuItem(remove);
    mxtest::clock().drain();
    EXPECT_EQ(filter->curvedPath()->nodeCount(), 0);
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
}
