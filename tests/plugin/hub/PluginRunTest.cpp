// Planning runs of the plug-in in the real host: the library loaded by the host's plug-in manager,
// started from a 2D viewer on the jaw phantom and stopped by closing its workspace.
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/database/DatabaseWindow.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/plugins/HostNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXBurnedVolumes.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/models/RunRecords.h"

namespace {

using pluginfx::archNodes;

// The suite adds no members of its own. The fixture base supplies the filter, the starts and
// stops, the stored curve and the crash flag that the tests share, and HostVersionWindow below
// builds on the same base to add a parameter.
class PluginStartStop : public pluginfx::PluginRunTest {};

// Index of the first captured line containing `fragment` at or after `from`; -1 when none.
int indexOf(const platform::LogCapture& log, const std::string& fragment, int from = 0) {
    // One copy of the lines is taken for the whole search, so the bound of the loop and the
    // entries read belong to the same state of the log. A start index at or past the end skips the
    // loop and gives -1.
    const auto lines = log.lines();
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[size_t(i)].text.find(fragment) != std::string::npos) return i;
    return -1;
}

// Checks that the fragments occur in the given order, with other lines allowed between them. The
// return type has to stay void because of the ASSERT inside, which on failure leaves only this
// helper; the calling test goes on with its next statement.
void expectInOrder(const platform::LogCapture& log, const std::vector<std::string>& fragments) {
    int at = 0;
    for (const std::string& fragment : fragments) {
        const int found = indexOf(log, fragment, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << fragment;
        at = found + 1;
    }
}

TEST_F(PluginStartStop, LoadRegistersTheFilterUnderTheBundleTitleAndWritesTheLoadFlag) {
    EXPECT_EQ(filter, mx::MaxillonPluginFilter::plugin());
    // The key is the same title that PluginManager::startPlugin is given in the tests that start
    // without the fixture's helper, so a different title here would leave those starts without a
    // filter to find.
    EXPECT_EQ(PluginManager::shared().plugins().value(QStringLiteral("Maxillon")), filter);
    EXPECT_EQ(mx::MaxillonPluginFilter::pluginVersion(), QStringLiteral("7.0.0"));
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    // The registered defaults are in place after the load.
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey(QStringLiteral("MPRImplantIdKey")).isValid());
}

TEST_F(PluginStartStop, StartWithoutCurveShowsThePanelOnceSelectsTheCurveToolAndBuildsTheWorkspace) {
    // The capture has to exist before the start, because the messages checked at the end of the
    // test are written while the start runs.
    platform::LogCapture log;
    EXPECT_EQ(startWithoutCurve(), 0);
    // verify() returns the expectations still unmet, so an empty list means the expected panel did
    // appear. Its texts are joined into the failure message to show which one is missing.
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    CPRController* controller = filter->cprController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->toolIndex(), 28);
    EXPECT_EQ(controller->toolsMatrix->selectedTag(), 28);
    EXPECT_TRUE(filter->shouldOpenSRViewAfterCurvedPathEdit());
    // The delayed steps of the start (focus, toolbar) leave the curve tool selected.
    mxtest::clock().advance(1.0);
    EXPECT_EQ(controller->toolIndex(), 28);
    EXPECT_EQ(controller->toolsMatrix->selectedTag(), 28);
    EXPECT_EQ(filter->window(), controller->window());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Maxillon 7.0.0"));
    EXPECT_GE(controller->window()->minimumWidth(), 630);
    EXPECT_EQ(controller->cprType(), 0);
    EXPECT_DOUBLE_EQ(controller->clippingRangeThickness(), 1.0);
    EXPECT_NE(filter->catalogue(), nullptr);
    EXPECT_NE(filter->undoManager(), nullptr);
    // 1001 is the plug-in's own tool state after a start without a curve. It falls to 1000 once a
    // host tool is chosen, as HostToolChoiceEndsThePluginTool checks.
    EXPECT_EQ(filter->cprExtensions()->tools().currentMXTool(), 1001);
    // Only the hooks of the start itself are counted here. A fifth is added at the first draw of
    // the middle transverse view, so processing draw events before this line could change the
    // number.
    EXPECT_EQ(filter->hostHooks().aspectArray().size(), 4u);
    ASSERT_NE(filter->menu().applicationMenu(), nullptr);
    EXPECT_EQ(filter->menu().applicationMenu()->title(), QStringLiteral("Maxillon"));
    EXPECT_EQ(crashFlag(), QStringLiteral("YES"));
    expectInOrder(log, {"Maxillon : Language : ", "Maxillon : ON", "Maxillon : Add notifications observers",
                        "Maxillon : Start unarchive objects", "Maxillon : End unarchive : no curvedPath",
                        "Maxillon : End unarchive objects", "Maxillon : curvedPath.nodes.count == 0",
                        "Maxillon : OsiriX Methods Hook", "Maxillon : AddMenu"});
}

TEST_F(PluginStartStop, StoredCurveOfThreeNodesSelectsTheLengthToolWithoutPanel) {
    // The curve must be stored before the start, since the start is what reads it back. Three
    // nodes are enough for it to be restored, whereas a curve of two is dropped, as a later test
    // shows.
    storeCurve(archNodes(3));
    platform::LogCapture log;
    EXPECT_EQ(start(), 0);  // an unexpected panel would fail the test
    CPRController* controller = filter->cprController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->toolIndex(), 5);
    ASSERT_NE(controller->curvedPath(), nullptr);
    EXPECT_EQ(controller->curvedPath()->nodeCount(), 3);
    // The curve is normalised: normal (0, 0, -1), nodes running right to left (first x < last x).
    EXPECT_DOUBLE_EQ(controller->curvedPath()->initialNormal().z, -1.0);
    EXPECT_LT(controller->curvedPath()->nodes().front().x, controller->curvedPath()->nodes().back().x);
    // With a curve already there, no first edit is awaited that should open the 3D view. The start
    // without a curve sets this same flag to true.
    EXPECT_FALSE(filter->shouldOpenSRViewAfterCurvedPathEdit());
    EXPECT_TRUE(log.contains("Maxillon : Load new curvedPath"));
    // Without the preference to show it, the 3D window is prepared but stays hidden.
    ASSERT_NE(filter->srController(), nullptr);
    EXPECT_FALSE(filter->srController()->window()->isVisible());
}

TEST_F(PluginStartStop, FirstDrawOfTheMiddleTransverseViewBindsThePanoramicViews) {
    storeCurve(archNodes(5));
    start();
    // Straight after the start nothing is bound yet: the binding waits for a draw, and draws come
    // only when events are processed. This check therefore has to stand before the event loop is
    // run on the next line.
    EXPECT_EQ(mx::cpr::RunRecords::transverseViewCurvedPath(*filter), nullptr);
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->cprRecords().transverseView.data() != nullptr; }));
    EXPECT_EQ(filter->cprRecords().transverseView.data(), filter->cprController()->middleTransverseView);
    EXPECT_EQ(filter->cprRecords().cprView.data(), filter->cprController()->cprView);
    EXPECT_NE(mx::cpr::RunRecords::transverseViewCurvedPath(*filter), nullptr);
    // Hook 5, the panoramic view's mouse-down, joins the four of the start.
    EXPECT_EQ(filter->hostHooks().aspectArray().size(), 5u);
}

TEST_F(PluginStartStop, StartPostsNoSectionChangeOfItsOwn) {
    // A run leaves its curve in the host window; the next start finds it there, unchanged.
    storeCurve(pluginfx::archNodes(5));
    start();
    // The position is set on the live curve of the first run, so the second start has a value
    // other than the default to find. It comes back at the end of the test as the section key: 0.3
    // gives "0.300000", with six decimals.
    filter->cprController()->curvedPath()->setTransverseSectionPosition(0.3);
    stop();
    // The stop writes the plan files, so they can be removed only after it. With their folder gone
    // the second start can't read the curve from disk, and the five nodes counted below must come
    // from the host window.
    QDir(QFileInfo(stateFile(QStringLiteral("DENTAL-CP"))).path()).removeRecursively();
    int changes = 0;
    // The observer is added only now, after the position was set in the first run, so the counter
    // sees nothing but posts made during the second start.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("TSPChanged"), nullptr, this, [&](const platform::Notification&) { ++changes; });
    start();
    // The observer goes before the first ASSERT, which may leave the test early. The block writes
    // to the local counter by reference and must not be called once that counter is gone.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(filter->cprController()->curvedPath()->nodeCount(), 5);
    EXPECT_EQ(changes, 0);
    // The run knows its current section all the same.
    EXPECT_EQ(filter->implantRecords().ftspKey, QStringLiteral("0.300000"));
}

TEST_F(PluginStartStop, StoredCurveOfTwoNodesIsNotRestored) {
    storeCurve(archNodes(2));
    // The helper for a start without a curve is used although one is stored, because two nodes
    // count as no curve: the panel comes up and the curve tool, 28, is selected. The controller
    // still holds a curve object, only with no nodes.
    startWithoutCurve();
    ASSERT_NE(filter->cprController(), nullptr);
    EXPECT_EQ(filter->cprController()->curvedPath()->nodeCount(), 0);
    EXPECT_EQ(filter->cprController()->toolIndex(), 28);
}

TEST_F(PluginStartStop, StopRemovesEverythingOfTheRunInOrderAndWritesTheCrashFlagLast) {
    // Hooks and observers are compared with their counts before the run, not with zero, so those
    // that exist independently of the run don't disturb the check.
    const int hooksBefore = platform::Hooks::installedCount();
    const size_t observersBefore = platform::NotificationCenter::defaultCenter().observerCount();
    storeCurve(archNodes(5));
    start();
    CPRController* controller = filter->cprController();
    ASSERT_NE(controller, nullptr);
    // A guarded pointer turns null when the menu is deleted, which is how the test later tells a
    // menu that was freed from one merely taken out of the menu bar.
    QPointer<QMenu> menu = filter->menu().applicationMenu();
    ASSERT_TRUE(menu);
    const QPointer<QAction> menuTitle = menu->menuAction();
    EXPECT_GT(platform::Hooks::installedCount(), hooksBefore);
    EXPECT_GT(platform::NotificationCenter::defaultCenter().observerCount(), observersBefore);
    // The controller observes its own curve; the run adds its four observations and the 3D window's
    // section slider its one.
    EXPECT_EQ(controller->observationCount(), 6u);

    int offPosts = 0;
    bool flagAtOff = false;
    // The block runs inside the post, so it can read the crash flag at that very moment. Reading
    // it after stop() would show only the final "NO" and say nothing about the order of the two
    // steps.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXPluginOffNotification), nullptr, this, [&](const platform::Notification& n) {
            ++offPosts;
            EXPECT_EQ(n.objectAddress(), static_cast<const void*>(filter));
            flagAtOff = crashFlag() == QLatin1String("YES");  // "NO" comes after the notification
        });
    platform::LogCapture log;
    stop();
    // This must come before the observer counts are compared. The test's own observer was added
    // after observersBefore was taken and would make the count one too high.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(offPosts, 1);
    EXPECT_TRUE(flagAtOff);
    EXPECT_EQ(crashFlag(), QStringLiteral("NO"));
    // The menu leaves the menu bar at once; it is freed once the events under way are over.
    EXPECT_EQ(filter->menu().applicationMenu(), nullptr);
    // The check stands before the deferred deletes are sent. The action belongs to the menu and
    // dies with it; after that the guarded pointer would be null and the check would pass without
    // proving anything.
    EXPECT_FALSE(controller->window()->menuBar()->actions().contains(menuTitle.data()));
    // Objects released with deleteLater() are freed when control returns to an event loop. The
    // test body doesn't return to one here, so the pending deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu);
    EXPECT_EQ(platform::Hooks::installedCount(), hooksBefore);
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observersBefore);
    // Of the six observations, the run's four and the slider's one are gone, which leaves the
    // controller's observation of its own curve. That one belongs to the window and not to the
    // run.
    EXPECT_EQ(controller->observationCount(), 1u);
    EXPECT_TRUE(filter->hostHooks().aspectArray().empty());
    EXPECT_EQ(filter->catalogue(), nullptr);
    EXPECT_EQ(filter->srController(), nullptr);
    EXPECT_FALSE(filter->containersExist());
    // The current section goes with the run.
    EXPECT_EQ(filter->implantRecords().ftsp, 0.0f);
    EXPECT_TRUE(filter->implantRecords().ftspKey.isEmpty());
    // The plan is archived before the run is reported as off, while the curve and its objects are
    // still there to be written.
    expectInOrder(log, {"Maxillon : _restoreROIVolumesPixels", "Maxillon : archivePluginObjectsForCurvedPathPosition",
                        "Maxillon : archive cp for position : 0", "Maxillon : OFF"});
    // The plan files and the arch position are on disk.
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-CP"))));
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-CPT"))));
    // The host reads the clipping mode as a keyed archive of the integer 3.
    const QVariant mode = platform::KeyedUnarchiver::unarchiveObject(
        platform::UserDefaults::standard().dataForKey(QStringLiteral("MPRClippingRangeThicknessMode")));
    EXPECT_EQ(mode, QVariant(qint32(3)));
    // The language is released with the run.
    EXPECT_TRUE(mx::MXLocalization::language().isEmpty());
}

TEST_F(PluginStartStop, StopWithoutCurveStoresPositionZeroAndNoObjects) {
    startWithoutCurve();
    platform::LogCapture log;
    stop();
    EXPECT_TRUE(log.contains("Maxillon : window will close : no curvedPath to archive"));
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    const QVariant position = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-CPT")));
    EXPECT_EQ(position.toLongLong(), 0);
}

TEST_F(PluginStartStop, QuitItemOfTheMenuStopsTheRun) {
    startWithoutCurve();
    ASSERT_NE(filter->menu().applicationMenu(), nullptr);
    const QList<QAction*> items = filter->menu().applicationMenu()->actions();
    ASSERT_FALSE(items.isEmpty());
    // The last item of the menu.
    EXPECT_EQ(items.last()->text(), QStringLiteral("Quit Maxillon"));
    items.last()->trigger();
    // The pending work of the test clock is run before the checks, so they hold whether the menu
    // item ends the run at once or in a later step.
    mxtest::clock().drain();
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(crashFlag(), QStringLiteral("NO"));
}

TEST_F(PluginStartStop, CloseOutsideARunDoesNothing) {
    // Loaded, never started: no workspace window to close.
    filter->run().close();
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(filter->cprController(), nullptr);
}

TEST_F(PluginStartStop, ClosingAnotherWindowDoesNotStopTheRun) {
    startWithoutCurve();
    QMainWindow other;
    other.show();
    // The other window is really shown and closed, so a genuine close takes place while a run is
    // on. The run has to tell its own workspace window from any other one before it stops.
    other.close();
    mxtest::clock().drain();
    EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(crashFlag(), QStringLiteral("YES"));
}

TEST_F(PluginStartStop, SecondStartLeavesTheRunningRunUntouched) {
    storeCurve(archNodes(4));
    start();
    CPRController* controller = filter->cprController();
    mx::MXCatalogueDyn* catalogue = filter->catalogue();
    const QString language = mx::MXLocalization::language();
    const int hooks = platform::Hooks::installedCount();
    ASSERT_NE(controller, nullptr);

    // The expectation has to be set before the second start, because the alert is shown and
    // answered while that call is still running.
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("You can run only one instance of Maxillon.")).buttons(
        {QStringLiteral("OK")});
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    // The return value is 0 for a refused start as well as for a successful one, so it can't show
    // what happened. The same controller and catalogue addresses, the same language and an equal
    // number of hooks show that nothing was built anew.
    EXPECT_EQ(filter->cprController(), controller);
    EXPECT_EQ(filter->catalogue(), catalogue);
    EXPECT_EQ(mx::MXLocalization::language(), language);
    EXPECT_EQ(platform::Hooks::installedCount(), hooks);
    EXPECT_TRUE(controller->window()->isVisible());
    // The running run's flag still says "running", so a crash of that run is still noticed.
    EXPECT_EQ(crashFlag(), QStringLiteral("YES"));
}

TEST_F(PluginStartStop, ANewRunStartsWithNoneOfTheRecordsLeftBefore) {
    startWithoutCurve();
    stop();
    ASSERT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    // What the stop leaves in place (3D nerve points, radii, burned volumes, point marks) and more.
    const QString key = mx::MaxillonPluginFilter::ftspKeyWithFtsp(12.5f);
    // The filter and its records outlive a run, so values can be planted in them between two runs.
    // Each container filled here is one that the next start must empty.
    filter->cprRecords().nerve3DPointsDicLeft.insert(key, std::make_shared<mx::MX3DPoint>(1.0, 2.0, 3.0));
    filter->cprRecords().nerve3DPointsDicRight.insert(key, std::make_shared<mx::MX3DPoint>(4.0, 5.0, 6.0));
    filter->cprRecords().nerveRadiusDic.insert(key, 2.5f);
    filter->cprRecords().nervePointDicLeft.insert(key, platform::Point2D{1.0, 2.0});
    mx::models::RunRecords::of(*filter).modelsDictionary.insert(QStringLiteral("model"), QVariant(1));
    mx::models::RunRecords::of(*filter).clippingPlanePositionArray.append(QVariant(1.0));
    filter->implantRecords().implant3DKeysToDelete.append(key);
    filter->cprRecords().burnedVolumes.add(mx::MXBurnedVolume{key, nullptr, nullptr});
    // Two calls move the counter on, so without a reset the call after the next start would not
    // return 1. That last call is itself a count, so it must be made only once in the check.
    filter->implantRecords().nextMeasureCount();
    filter->implantRecords().nextMeasureCount();

    startWithoutCurve();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_TRUE(filter->containersExist());
    EXPECT_TRUE(filter->cprRecords().nerve3DPointsDicLeft.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nerve3DPointsDicRight.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nerveRadiusDic.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.isEmpty());
    EXPECT_TRUE(mx::models::RunRecords::of(*filter).modelsDictionary.isEmpty());
    EXPECT_TRUE(mx::models::RunRecords::of(*filter).clippingPlanePositionArray.isEmpty());
    EXPECT_TRUE(filter->implantRecords().implant3DKeysToDelete.isEmpty());
    EXPECT_TRUE(filter->cprRecords().burnedVolumes.isEmpty());
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    // The point marks of the run are numbered from 1 again.
    EXPECT_EQ(filter->implantRecords().nextMeasureCount(), 1);
}

// The run's current implant takes the defaults the preferences hold at each start, whatever it held
// before (an earlier run's implant, defaults changed since): the preferences keep the defaults
// between runs, the run's record holds them during the run.
TEST_F(PluginStartStop, EachStartGivesTheRunsCurrentImplantTheDefaultsOfThePreferences) {
    const mx::MXCatalogueDyn catalogue;
    struct Case {
        qint64 implantId;
        bool automatic;
        double favorite;  // mm
        float width;      // cm, 0: automatic
    };
    // A fixed favourite diameter is converted from millimetres to centimetres, so 4.5 gives 0.45
    // and 3.3 gives 0.33. With the automatic choice on, the width is 0 whatever the favourite is,
    // which is why 3.8 does not show up in the second case.
    const Case cases[] = {{5, false, 4.5, 0.45f}, {16, true, 3.8, 0.0f}, {0, false, 3.3, 0.33f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.implantId);
        mx::MXUserDefaults::setInteger(c.implantId, QStringLiteral("MPRImplantIdKey"));
        mx::MXUserDefaults::setBOOL(c.automatic, QStringLiteral("implantAutoDiameterKey"));
        mx::MXUserDefaults::setDouble(c.favorite, QStringLiteral("favoriteImplantDiameterKey"));
        mx::implant::CurrentImplantRecord& current = filter->implantRecords().currentImplant;
        // The record is filled with values that differ from what the case expects: id 7 and width
        // 0.9 occur in no case, and the automatic flag is the opposite of the wanted one. A field
        // the start forgets is therefore noticed.
        current.defaultImplantId = 7;
        current.defaultImplant = current.implant = QStringLiteral("Earlier implant");
        current.defaultImplantWidth = current.drillWidth = 0.9f;
        current.autoWidth = !c.automatic;
        current.number = QStringLiteral("36");
        current.ROIVolume = std::make_shared<ROI>(9, 0.5, 0.5, QPointF(0, 0));

        startWithoutCurve();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        // The start must fill the existing record and not replace it, since other code may hold a
        // reference to it, as this test does. The checks that follow read through that reference.
        EXPECT_EQ(&filter->implantRecords().currentImplant, &current);
        EXPECT_EQ(current.defaultImplantId, c.implantId);
        // The expected name is looked up by id in a catalogue made by the test, so the check stays
        // valid if the names in the catalogue change.
        EXPECT_EQ(current.defaultImplant, catalogue.stringForImplantId(c.implantId));
        EXPECT_EQ(current.implant, current.defaultImplant);
        EXPECT_FLOAT_EQ(current.defaultImplantWidth, c.width);
        EXPECT_FLOAT_EQ(current.drillWidth, c.width);
        EXPECT_EQ(current.autoWidth, c.automatic);
        EXPECT_EQ(current.number, QStringLiteral("--"));
        EXPECT_EQ(current.ROIVolume, nullptr);
        // Each case has to end its run. Otherwise the next start would be refused as a second
        // instance and would leave the record untouched.
        stop();
    }
}

// The current implant is the records' of one principal class: another's records are made empty,
// with none of the run's values, and the two never share a write.
TEST_F(PluginStartStop, AnotherPrincipalClassesCurrentImplantSharesNothingWithTheRuns) {
    // One run is started and stopped so that the record holds real values. The stop leaves them in
    // place, which the two ASSERT lines below rely on.
    startWithoutCurve();
    stop();
    mx::implant::CurrentImplantRecord& run = filter->implantRecords().currentImplant;
    ASSERT_FALSE(run.defaultImplant.isEmpty());
    ASSERT_EQ(run.number, QStringLiteral("--"));
    const qint64 runDefault = run.defaultImplantId;
    const float runAngle = run.MDAngle;
    {
        // The second filter lives only inside this block, so the checks after it also cover its
        // destruction.
        mx::MaxillonPluginFilter other;
        mx::implant::CurrentImplantRecord& others = other.implantRecords().currentImplant;
        ASSERT_NE(&others, &run);
        EXPECT_TRUE(others.defaultImplant.isEmpty());
        EXPECT_TRUE(others.implant.isEmpty());
        EXPECT_TRUE(others.number.isEmpty());
        // Writes are made in both directions: three fields of the other record, then the width of
        // the run's. Each is then looked for on the opposite side. The id is the run's plus one,
        // so the two can't be equal by chance.
        others.number = QStringLiteral("11");
        others.defaultImplantId = runDefault + 1;
        others.MDAngle = 12.0f;
        run.width = 0.41f;
        EXPECT_EQ(run.number, QStringLiteral("--"));
        EXPECT_EQ(run.defaultImplantId, runDefault);
        EXPECT_FLOAT_EQ(run.MDAngle, runAngle);
        EXPECT_FLOAT_EQ(others.width, 0.0f);
    }
    // The other's going leaves the run's record as it was.
    EXPECT_EQ(run.number, QStringLiteral("--"));
    EXPECT_FLOAT_EQ(run.width, 0.41f);
    EXPECT_EQ(&filter->implantRecords().currentImplant, &run);
}

// One host version and what the start must do with it. The message is read only when the version
// is refused.
struct VersionCase {
    const char* version;
    bool accepted;
    const char* message;
};

// Joins the fixture with a test parameter, so each version is a test of its own with a newly
// set-up fixture.
class HostVersionWindow : public pluginfx::PluginRunTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(HostVersionWindow, AcceptsOnlyVersionsInsideTheWindow) {
    const VersionCase& c = GetParam();
    setHostVersion(QString::fromLatin1(c.version));
    if (c.accepted) {
        startWithoutCurve();
        EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_EQ(crashFlag(), QStringLiteral("YES"));
    } else {
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QString::fromUtf8(c.message)).buttons({QStringLiteral("OK")});
        EXPECT_EQ(start(), 0);
        EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_EQ(filter->cprController(), nullptr);
        // A refused start must not leave "YES" behind, because the next start would take that for
        // a crash and ask about a report.
        EXPECT_EQ(crashFlag(), QStringLiteral("NO"));
    }
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

// The window includes both of its ends: 14.0.1 and 14.1.0 pass, while 14.0.0 and 14.1.1 are
// refused with different messages. A missing part counts as zero, so "14.1" is accepted like
// 14.1.0, and "13" lies below the window.
INSTANTIATE_TEST_SUITE_P(
    Versions, HostVersionWindow,
    ::testing::Values(VersionCase{"14.0.0", false, "Maxillon requires OsiriX 14.0.1 or higher. Please update OsiriX."},
                      VersionCase{"14.1.1", false,
                                  "The current version of Maxillon is not compatible with your version of OsiriX. Please update Maxillon."},
                      VersionCase{"13", false, "Maxillon requires OsiriX 14.0.1 or higher. Please update OsiriX."},
                      VersionCase{"14.0.1", true, ""}, VersionCase{"14.1.0", true, ""}, VersionCase{"14.1", true, ""}));

TEST_F(PluginStartStop, AWorkspaceThatCannotOpenLeavesNoRun) {
    // A viewer without images cannot open the curved-reformation window.
    ViewerController empty;
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("Unable to launch the CPR Viewer.")).buttons(
        {QStringLiteral("OK")});
    // The start goes through the manager directly, because it needs the empty viewer in place of
    // the fixture's own. The flag and the controller are then checked for traces of a run that got
    // only part of the way.
    PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), &empty);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(filter->cprController(), nullptr);
    EXPECT_EQ(crashFlag(), QStringLiteral("NO"));
    // The next start, on a series, runs.
    startWithoutCurve();
    EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
}

TEST_F(PluginStartStop, StartAfterACrashSchedulesTheReport) {
    QDir().mkpath(QDir(documents()).filePath(QStringLiteral("MAXILLON")));
    QFile flag(QDir(documents()).filePath(QStringLiteral("MAXILLON/crashFlag.tmp")));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    // "YES" is what a run keeps in this file while it lasts and replaces with "NO" at its stop.
    // Found at a start, it means that the previous run never reached its stop.
    flag.write("YES");
    flag.close();
    startWithoutCurve();
    EXPECT_EQ(crashFlag(), QStringLiteral("YES"));
    // 2 s later the report question comes.
    mxtest::expectAlert().press(QStringLiteral("Don't Save"));
    // The two steps enclose the delay of 2 s: at 1.9 s the question is still outstanding, and at
    // 2.1 s it has been shown and answered.
    mxtest::clock().advance(1.9);
    EXPECT_FALSE(mxtest::responder().verify().isEmpty());
    mxtest::clock().advance(0.2);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

TEST_F(PluginStartStop, HostToolChoiceEndsThePluginTool) {
    startWithoutCurve();
    CPRController* controller = filter->cprController();
    ASSERT_EQ(filter->cprExtensions()->tools().currentMXTool(), 1001);
    // The tool is set on the host's controller and not through the plug-in, so the plug-in must
    // notice the change by itself. The clock is drained afterwards to let a delayed reaction
    // finish.
    controller->setToolIndex(2);
    mxtest::clock().drain();
    EXPECT_EQ(filter->cprExtensions()->tools().currentMXTool(), 1000);
}

TEST_F(PluginStartStop, HostCurveDeletionPostsTheDeletionNotificationOnce) {
    storeCurve(archNodes(4));
    start();
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXDeletedCurvedPathNotification), nullptr, this, [&](const platform::Notification&) { ++posts; });
    filter->cprController()->mprView2->deleteCurrentCurvedPath();
    // The block counts into a local variable by reference, so the observer is removed before the
    // test ends and the fixture takes the run down.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
}

// While a run lasts the database window's move to another screen no longer runs the host's handler
// (which would pull the window back inside the screen); after the stop it runs again.
TEST_F(PluginStartStop, TheDatabaseWindowsScreenChangeIsNotHandledWhileARunLasts) {
    BrowserController* browser = BrowserController::currentBrowser();
    DatabaseWindow* window = browser->window();
    ASSERT_NE(window->screen(), nullptr);
    // The area is read while the window is still on its screen. After the move it may belong to no
    // screen, and there would be nothing to compare with.
    const QRect area = window->screen()->availableGeometry();
    platform::Notification note;
    note.name = QStringLiteral("NSWindowDidChangeScreenNotification");
    storeCurve(archNodes(4));
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    // The window is placed 500 pixels beyond the lower right corner and the host's handler is then
    // called by hand, so the test needs no second screen.
    window->move(area.right() + 500, area.bottom() + 500);
    browser->windowDidChangeScreen(note);
    mxtest::clock().drain();
    EXPECT_FALSE(area.contains(window->frameGeometry().topLeft()));
    stop();
    // The same call is made again with no move in between. The window was outside the area until
    // now, so its return shows that the host's handler is working again after the stop.
    browser->windowDidChangeScreen(note);
    EXPECT_TRUE(area.contains(window->frameGeometry().topLeft()));
}

}  // namespace
