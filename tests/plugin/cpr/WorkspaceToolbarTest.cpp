// The workspace's toolbar: the default arrangement once per plug-in version, the user's arrangement
// kept otherwise, missing plug-in items back at the left, items that are not allowed removed,
// removals and insertions that fail, the item factory, the arch-position pop-up, the implant panel
// button, the 3D window's mini toolbars and the plan queries.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QWidgetAction>

#include <stdexcept>

#include "host/surface/SRController.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "plugin/cpr/CPRControllerToolbarDelegate.h"
#include "plugin/cpr/MXCurvedPathToolbarItemViewController.h"
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "plugin/hub/PlanQueries.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "tests/support/plugin/WorkspaceFixture.h"

namespace {

using mx::CPRControllerToolbarDelegate;
using workspacefx::WorkspaceTest;

// saveArrangement writes straight to this settings key, so a test can put an arrangement in place
// before any toolbar exists.
const QString kConfiguration = Toolbar::configurationKey(QStringLiteral("Maxillon Toolbar Id"));
// Holds the plug-in version an arrangement was made with. A value other than the running version
// makes the start load the defaults, and an equal one keeps the saved arrangement.
const QString kVersionKey = QStringLiteral("MPRNewFeatureImplantToolbarItem");

// The helpers that read the toolbar go through extensions(), so they need startOnCurve() first.
// saveArrangement touches nothing but the user defaults and has to run before the start that
// should find its values.
class WorkspaceToolbar : public WorkspaceTest {
protected:
    // An arrangement the user saved in an earlier run, and the version it was made with.
    void saveArrangement(const QStringList& identifiers, const QString& version) {
        QVariantList list;
        for (const QString& identifier : identifiers) list << identifier;
        platform::UserDefaults::standard().setObject(list, kConfiguration);
        platform::UserDefaults::standard().setString(version, kVersionKey);
    }
    QStringList identifiers() const { return extensions()->toolbar().pluginToolbar()->itemIdentifiers(); }
    // Returns the first match, or nullptr when the toolbar lacks the item, so callers assert the
    // result before they use it. The pointer goes stale once the item is removed and must then be
    // looked up again.
    QAction* item(const QString& identifier) const {
        for (QAction* action : extensions()->toolbar().pluginToolbar()->items())
            if (Toolbar::itemIdentifier(action) == identifier) return action;
        return nullptr;
    }
    // Compares the rendered 32-pixel images, since QIcon has no equality of its own.
    bool showsImage(QAction* action, const char* name) const {
        const QString path = platform::Bundle::plugin().pathForResource(QString::fromLatin1(name), QStringLiteral("png"),
                                                                        QStringLiteral("images"), QString());
        // Without the check for an empty path, a picture missing from the bundle would give a null
        // image, which equals the null image of an action that has no icon, and the comparison
        // would pass.
        return !path.isEmpty() && action->icon().pixmap(32).toImage() == QIcon(path).pixmap(32).toImage();
    }
};

TEST_F(WorkspaceToolbar, AFirstStartOfANewVersionGetsExactlyTheFifteenDefaults) {
    // The old version has to differ from pluginVersion(), otherwise these three items would count
    // as the user's current arrangement and be kept.
    saveArrangement({QStringLiteral("tbWLWW"), QStringLiteral("MXCurvedPath"), QStringLiteral("Export.icns")}, QStringLiteral("6.9.0"));
    platform::LogCapture log;
    startOnCurve();
    EXPECT_EQ(identifiers(), CPRControllerToolbarDelegate::defaultItemIdentifiers());
    // The comparison above takes its expectation from the same list the plug-in uses, so it cannot
    // notice an item lost from that list. The literal count does.
    EXPECT_EQ(identifiers().size(), 15);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(kVersionKey), mx::MaxillonPluginFilter::pluginVersion());
    EXPECT_TRUE(log.contains("Maxillon : Load default toolbar"));
    // The arrangement is saved as it is now.
    EXPECT_EQ(extensions()->toolbar().pluginToolbar()->savedItemIdentifiers(), identifiers());
}

// The first start records the current version along with the defaults, so the second start finds
// an arrangement of its own version and must leave it alone.
TEST_F(WorkspaceToolbar, ASecondStartKeepsTheUsersArrangement) {
    startOnCurve();
    Toolbar* toolbar = extensions()->toolbar().pluginToolbar();
    // The user drops the last item, brings the reset button to the front and adds a space.
    toolbar->removeItemAtIndex(int(toolbar->items().size()) - 1);
    // The index is looked up after the removal above rather than before it, because every removal
    // shifts the items behind it.
    toolbar->removeItemAtIndex(int(identifiers().indexOf(QStringLiteral("Reset.pdf"))));
    toolbar->insertItemWithItemIdentifier(QStringLiteral("Reset.pdf"), 0);
    toolbar->insertItemWithItemIdentifier(Toolbar::flexibleSpaceItemIdentifier(), 3);
    // For this list to survive the restart, the item dropped at the end must not be one that a
    // start puts back at the left.
    const QStringList arranged = identifiers();
    stop();
    // Capturing begins after the first run has stopped. A message about loading defaults from that
    // run would otherwise fail the check below.
    platform::LogCapture log;
    startOnCurve();
    EXPECT_EQ(identifiers(), arranged);
    EXPECT_FALSE(log.contains("Load default toolbar"));
}

TEST_F(WorkspaceToolbar, MissingPluginItemsComeBackAtTheLeftAndForbiddenOnesGo) {
    QStringList saved = CPRControllerToolbarDelegate::defaultItemIdentifiers();
    saved.removeAll(QStringLiteral("MXCurvedPath"));
    saved.removeAll(QStringLiteral("MXSRViewer"));
    saved.insert(4, QStringLiteral("tbCPRType"));  // a host item the workspace does not allow
    saved.append(QStringLiteral("testDelNode"));
    // Saved with the running version, so that the list is repaired item by item. With an older
    // version the defaults would replace it and neither rule would be exercised.
    saveArrangement(saved, mx::MaxillonPluginFilter::pluginVersion());
    startOnCurve();
    // The two restored items are expected in front, in this order, and not at the places they have
    // among the defaults.
    QStringList expected = {QStringLiteral("MXCurvedPath"), QStringLiteral("MXSRViewer")};
    // The rest keeps its saved order. The plug-in's own list decides what is dropped, so tbCPRType
    // goes, and testDelNode stays or goes by the same rule.
    for (const QString& identifier : saved)
        if (CPRControllerToolbarDelegate::allowedItemIdentifiers().contains(identifier)) expected << identifier;
    EXPECT_EQ(identifiers(), expected);
}

// Removing every item ends even when a removal does not remove or raises.
TEST_F(WorkspaceToolbar, RemovingAllItemsEndsWhenARemovalFails) {
    startOnCurve();
    struct Case {
        const char* name;
        // Stands in for the toolbar's own removal and gets the toolbar and the index. Neither case
        // takes an item away.
        std::function<void(Toolbar*, int&)> removal;
        const char* logged;
    };
    const Case cases[] = {
        {"a removal that removes nothing", [](Toolbar*, int&) {}, "could not be removed"},
        {"a removal that raises", [](Toolbar*, int&) { throw std::runtime_error("stuck item"); }, "removAllItems exception : stuck item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = identifiers();
        // While this hook is in place the item count cannot fall, so a loop that waits for an
        // empty toolbar would never return. That the call below comes back at all is part of the
        // test.
        platform::HookToken stuck = platform::Hooks::instead<Toolbar, void(int)>("Toolbar", "removeItemAtIndex:", c.removal);
        ASSERT_TRUE(stuck);
        platform::LogCapture log;
        extensions()->toolbar().toolbarRemoveAllItems();
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(identifiers(), before);
        // The real removal has to be back before the next case installs its own hook and before
        // the final call after the loop.
        stuck.remove();
    }
    // The same call with the real removal empties the toolbar, which shows that the hooks alone
    // kept the items in place above.
    extensions()->toolbar().toolbarRemoveAllItems();
    EXPECT_TRUE(identifiers().isEmpty());
}

TEST_F(WorkspaceToolbar, AnInsertionThatRaisesIsLoggedAndTheOthersGoIn) {
    startOnCurve();
    // The hook runs ahead of the real insertion, so an exception thrown here keeps that one item
    // out while other identifiers pass through untouched.
    platform::HookToken raising = platform::Hooks::before<Toolbar, bool(QString, int)>(
        "Toolbar", "insertItemWithItemIdentifier:atIndex:", [](Toolbar*, QString& identifier, int&) {
            if (identifier == QLatin1String("MXJpegExport")) throw std::runtime_error("no export item");
        });
    ASSERT_TRUE(raising);
    // The start has already recorded the current version. Setting another one makes the default
    // arrangement load a second time, now with the hook active.
    platform::UserDefaults::standard().setString(QStringLiteral("0"), kVersionKey);
    platform::LogCapture log;
    extensions()->toolbar().loadPluginDefaultToolbarItem();
    // Runs after the defaults are loaded and finds MXJpegExport missing, so both steps meet the
    // failing insertion.
    extensions()->toolbar().loadPluginToolbarItems();
    QStringList expected = CPRControllerToolbarDelegate::defaultItemIdentifiers();
    expected.removeAll(QStringLiteral("MXJpegExport"));
    EXPECT_EQ(identifiers(), expected);
    // Neither of these two texts contains the other, because the asterisks follow the colon
    // directly. One logged message therefore cannot satisfy both checks.
    EXPECT_TRUE(log.contains("Maxillon : *** ToolBar insert exception : MXJpegExport"));
    EXPECT_TRUE(log.contains("Maxillon : ToolBar insert exception : MXJpegExport"));
}

TEST_F(WorkspaceToolbar, TheFactoryBuildsThePluginItemsForTheWorkspaceOnly) {
    EXPECT_EQ(filter->toolbarItemForItemIdentifier(QStringLiteral("MXCPRTools"), nullptr), nullptr);  // no run
    startOnCurve();
    struct Case {
        const char* identifier;
        const char* label;
        const char* paletteLabel;
        bool hasView;
    };
    // MXSRViewer is the one entry whose two labels differ, so it would reveal a factory that used
    // one text for both.
    const Case cases[] = {
        {"ImplantInfo", "Implant Info", "Implant Info", false},
        {"Reset.pdf", "Reset", "Reset", false},
        {"MXJpegExport", "JPEG", "JPEG", false},
        {"MXCurvedPath", "Curved Path Position", "Curved Path Position", true},
        {"MXAutoCurvedPath", "Auto Curve", "Auto Curve", true},
        {"MXCPRTools", "2D Tools", "2D Tools", true},
        {"MXSRViewer", "3D", "3D View", true},
        {"MXAxisShowHide", "Axis", "Axis", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        QAction* action = item(QString::fromLatin1(c.identifier));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(action->property("paletteLabel").toString(), QString::fromLatin1(c.paletteLabel));
        EXPECT_EQ(extensions()->toolbar().pluginToolbar()->viewOfItem(action) != nullptr, c.hasView);
    }
    // The buttons of the 3D window and of the automatic curve.
    auto* autoCurve = extensions()->toolbar().pluginToolbar()->viewOfItem(item(QStringLiteral("MXAutoCurvedPath")))->findChild<QAbstractButton*>();
    ASSERT_NE(autoCurve, nullptr);
    // The automatic curve asks first over the existing curve.
    mxtest::expectAlert().message(QStringLiteral("Automatic Panoramic Curve")).press(1001);
    // The answer to the alert is registered before the click, since the click is what raises the
    // alert.
    autoCurve->click();
    auto* open3D = extensions()->toolbar().pluginToolbar()->viewOfItem(item(QStringLiteral("MXSRViewer")))->findChild<QAbstractButton*>();
    ASSERT_NE(open3D, nullptr);
    open3D->click();
    ASSERT_NE(filter->srController(), nullptr);
    EXPECT_TRUE(filter->srController()->window()->isVisible());
    EXPECT_EQ(filter->toolbarItemForItemIdentifier(QStringLiteral("tbWLWW"), controller()), nullptr);  // the host's own
    // The workspace received an item for this identifier above, so the nullptr here is due to the
    // controller asking and not to the name.
    EXPECT_EQ(filter->toolbarItemForItemIdentifier(QStringLiteral("MXCPRTools"), viewer.get()), nullptr);
    // An item removed with its view comes back with a new one.
    Toolbar* toolbar = extensions()->toolbar().pluginToolbar();
    toolbar->removeItemAtIndex(int(identifiers().indexOf(QStringLiteral("MXCPRTools"))));
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier(QStringLiteral("MXCPRTools"), 0));
    // The action is looked up again because the earlier one left the toolbar together with its
    // view.
    EXPECT_NE(toolbar->viewOfItem(item(QStringLiteral("MXCPRTools"))), nullptr);
}

TEST_F(WorkspaceToolbar, TheArchPositionPopUpSwitchesOnlyToAnotherPosition) {
    startOnCurve();
    mx::MXCurvedPathToolbarItemViewController* popUp = filter->toolbar().curvedPathToolbarItemViewController();
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->popUp()->count(), 3);
    EXPECT_EQ(popUp->curvedPathPosition(), 0);
    EXPECT_EQ(popUp->popUp()->currentIndex(), 0);
    // This record serves as a marker: it is still there if the plan was left alone and gone if the
    // plan was exchanged.
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.500000"), std::make_shared<mx::TransverseViewData>(nullptr, 0.5f));
    // The shown position: nothing happens (the plan stays).
    popUp->popUpAction(popUp->popUp());
    EXPECT_EQ(filter->currentCurvedPathPosition(), 0);
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);
    // The mandible: the old position's plan is archived and the new one's loaded.
    mxtest::expectAlert().press(QStringLiteral("No"));  // no curve is stored for the mandible: a new one
    popUp->popUp()->setCurrentIndex(2);
    // popUpAction receives the pop-up and no position, so the new entry must be selected before
    // the call.
    popUp->popUpAction(popUp->popUp());
    EXPECT_EQ(filter->currentCurvedPathPosition(), 2);
    EXPECT_EQ(popUp->curvedPathPosition(), 2);
    EXPECT_EQ(popUp->popUp()->currentIndex(), 2);
    // The marker belonged to the old position, and nothing was stored for the new one, so the plan
    // shown is now empty.
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
}

TEST_F(WorkspaceToolbar, TheImplantPanelButtonShowsThePanelsState) {
    startOnCurve();
    QAction* button = item(QStringLiteral("ImplantInfo"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(showsImage(button, "ImplantInfoDisabled"));
    button->trigger();
    ASSERT_NE(filter->implantPanel().implantInfoWindowController(), nullptr);
    EXPECT_TRUE(filter->implantPanel().implantInfoWindowController()->window()->isVisible());
    EXPECT_TRUE(showsImage(button, "ImplantInfo"));
    // Called directly while the window is still open, so that the picture changes on its own. The
    // trigger that follows then hides the window, so the button goes by the window's state and not
    // by its picture.
    filter->toolbar().toolBarUpdateShouldDisable(true);  // the panel closing
    EXPECT_TRUE(showsImage(button, "ImplantInfoDisabled"));
    button->trigger();
    EXPECT_FALSE(filter->implantPanel().implantInfoWindowController()->window()->isVisible());
    EXPECT_TRUE(showsImage(button, "ImplantInfoDisabled"));
}

TEST_F(WorkspaceToolbar, TheMiniToolbarsOfThe3DWindowAreMatricesWithTheirToolTips) {
    startOnCurve();
    SRController* sr = filter->srController();
    ASSERT_NE(sr, nullptr);
    for (const auto& [identifier, tips] : mx::hub::Toolbar::miniToolbarItems()) {
        SCOPED_TRACE(identifier.toStdString());
        // No toolbar takes this action over, so the test owns it and deletes it at the end of each
        // round.
        std::unique_ptr<QAction> action(filter->toolbarItemForItemIdentifier(identifier, sr));
        auto* widgetItem = qobject_cast<QWidgetAction*>(action.get());
        ASSERT_NE(widgetItem, nullptr);
        auto* matrix = widgetItem->defaultWidget()->findChild<ButtonMatrix*>(QStringLiteral("matrix"));
        ASSERT_NE(matrix, nullptr);
        // Has to stop the test on a mismatch, because the loop below uses one column number for
        // both the matrix and the tips.
        ASSERT_EQ(matrix->numberOfColumns(), tips.size());
        for (int column = 0; column < tips.size(); ++column) {
            EXPECT_EQ(matrix->cellAtColumn(column)->toolTip(), tips.at(column));
            EXPECT_GE(ButtonMatrix::tagOfCell(matrix->cellAtColumn(column)), 0);
            EXPECT_FALSE(matrix->cellAtColumn(column)->icon().isNull());
        }
    }
    // The counterpart of the workspace check: an item the workspace does get is refused to the 3D
    // window, as is an unknown name with the mini toolbars' prefix.
    EXPECT_EQ(filter->toolbarItemForItemIdentifier(QStringLiteral("MXCPRTools"), sr), nullptr);
    EXPECT_EQ(filter->toolbarItemForItemIdentifier(QStringLiteral("MXSRMiniTbUnknown"), sr), nullptr);
}

TEST_F(WorkspaceToolbar, PlanQueriesTellObjectsFromImplantsAndExcludedOnes) {
    startOnCurve();
    // What makes a record an implant here is its pair of parent points. Without them it still
    // counts as an object of the plan.
    const auto record = [](bool implant, bool excluded) {
        auto r = std::make_shared<mx::TransverseViewData>(nullptr, 0.5f);
        if (implant) r->parentROIRelativePoints() = {platform::Point2D{0.0, -5.0}, platform::Point2D{0.0, 6.0}};
        r->setDiscardFromDrillguide(excluded);
        return r;
    };
    struct Case {
        const char* name;
        std::vector<mx::TransverseViewDataPtr> records;
        bool nerve;
        // The expected answers of the three queries, in the order in which they are called below.
        bool objects, implant, guideImplant;
    };
    // The last two cases separate the queries: an excluded implant alone still counts for
    // containsImplant but not for containsImplantExcludedDiscard, which needs at least one that is
    // not excluded.
    const Case cases[] = {
        {"empty plan", {}, false, false, false, false},
        {"nerve points only", {}, true, true, false, false},
        {"a record without implant", {record(false, false)}, false, true, false, false},
        {"an implant", {record(true, false)}, false, true, true, true},
        {"only an excluded implant", {record(true, true)}, false, true, true, false},
        {"an excluded implant and another", {record(true, true), record(true, false)}, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one filter, so both dictionaries are emptied first. Otherwise the nerve
        // point of the second case would make later plans look filled.
        filter->implantRecords().transverseViewDataDic.clear();
        filter->cprRecords().nervePointDicRight.clear();
        // Each record gets its own key, from 0.1 for the first and 0.2 for the second, so that two
        // records in a case do not overwrite each other.
        for (size_t i = 0; i < c.records.size(); ++i)
            filter->implantRecords().transverseViewDataDic.insert(mx::MXPluginHub::ftspKeyWithFtsp(0.1f * float(i + 1)), c.records[i]);
        if (c.nerve) filter->cprRecords().nervePointDicRight.insert(QStringLiteral("0.400000"), platform::Point2D{1, 2});
        EXPECT_EQ(mx::hub::PlanQueries(*filter).containsObjects(), c.objects);
        EXPECT_EQ(mx::hub::PlanQueries(*filter).containsImplant(), c.implant);
        EXPECT_EQ(mx::hub::PlanQueries(*filter).containsImplantExcludedDiscard(), c.guideImplant);
    }
}

}  // namespace
