// The key and mouse events of the planning workspace, as the host hands them to the plug-in: one
// row per line of the key and mouse tables (the service called and the answer returned), the
// repeat guard of the arrow keys, the drill-volume warning, the built-guide question of the Delete
// key, and the nerve point and circle drags with their clamp and cap.
#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <functional>

#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/surface/SRController.h"
#include "host/widgets/SplitView.h"
#include "platform/Log.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXWorkspaceEvents.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/implant/ImplantEntries.h"

namespace {

using platform::Event;
using platform::EventType;
namespace Key = platform::KeyCode;
namespace Flag = platform::ModifierFlag;

class WorkspaceEvents : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        storeCurve(pluginfx::archNodes(7));
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(pluginfx::processEventsUntil([this] { return filter->cprRecords().transverseView.data() != nullptr; }));
        mxtest::clock().drain();
        filter->implantRecords().currentImplant.ROIVolume = nullptr;
        mx::MXGlobals::nervePointIsDragged = false;
        mx::MXGlobals::needEditCurvedPath = false;
        // Event times grow through the program, as the system's do (the filter keeps the time of
        // its last guarded action from run to run).
        time_ = filter->workspaceInput().lastEventTimestamp() + 100.0;
    }
    void TearDown() override {
        filter->implantRecords().currentImplant.ROIVolume = nullptr;
        mx::MXGlobals::nervePointIsDragged = false;
        // A transverse view with the focus would postpone the window's close.
        if (mx::MaxillonPluginFilter::isPluginON() && controller()) controller()->mprView2->setFocus();
        PluginRunTest::TearDown();
    }

    CPRController* controller() const { return filter->cprController(); }
    CPRTransverseView* transverse() const { return filter->cprRecords().transverseView.data(); }
    CPRStraightenedView* panoramic() const { return controller()->cprView->reformationView(); }
    mx::CPRControllerMXAdd* extensions() const { return filter->cprExtensions(); }
    QWidget* window() const { return controller()->window(); }

    // Events a second apart unless told otherwise (the repeat guard then always passes).
    double nextTime(double step = 1.0) { return time_ += step; }
    Event key(int code, quint64 flags, double step = 1.0) {
        return Event::keyEvent(EventType::KeyDown, flags | Flag::DeviceBase, QString(), QString(), code, false, nextTime(step), window());
    }
    static constexpr quint64 kArrow = Flag::NumericPad | Flag::Function;
    Event mouse(EventType type, DCMView* view, QPointF imagePoint, int clicks = 1, double step = 1.0) {
        const QPointF inView = view->ConvertFromGL2NSView(imagePoint);
        const QPointF inWindow = inView + QPointF(view->mapTo(window(), QPoint(0, 0)));
        return Event::mouseEvent(type, inWindow, Flag::DeviceBase, clicks, nextTime(step), window());
    }
    QPointF centreOf(DCMView* view) const {
        return QPointF(view->curDCM()->pwidth() / 2.0, view->curDCM()->pheight() / 2.0);
    }
    bool handle(const Event& event) { return filter->handleEvent(event, controller()); }

    // An implant on the current section: its axis drawn on the middle transverse view.
    mx::TransverseViewDataPtr placeImplant() {
        const QPointF c = centreOf(transverse());
        auto axis = std::make_shared<ROI>(5, transverse()->pixelSpacingX(), transverse()->pixelSpacingY(), QPointF(0, 0));
        axis->setPoints({MyPoint::point(c - QPointF(0, 20)), MyPoint::point(c + QPointF(0, 30))});
        axis->setComments(QString::fromLatin1(mx::MXROICommentImplantGuideTitle));
        transverse()->curRoiList().push_back(axis);
        mx::implant::Entries(*filter).saveAxis(axis);
        mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey);
        record->setImplantLength(1.0f);
        record->roiList()->push_back(axis);
        return record;
    }
    QPointF axisStart(const mx::TransverseViewDataPtr& record) const { return record->parentROI()->points()[0]->point(); }

    double time_ = 0.0;
};

// ---- Keys -----------------------------------------------------------------------------------------

TEST_F(WorkspaceEvents, NoEventIsHandledOutsideARun) {
    const Event c = key(Key::C, 0);
    stop();
    EXPECT_FALSE(filter->handleEvent(c, nullptr));
    EXPECT_FALSE(filter->handleEvent(Event::mouseEvent(EventType::LeftMouseDown, QPointF(10, 10)), nullptr));
}

// The events run through the event table: cpr, implant and the hub register their rows from their
// own sources, in the order of the workspace's control flow.
TEST_F(WorkspaceEvents, EventsRunThroughTheRowsInTheirOrder) {
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::KeyDown),
              QStringList({"curve delete guard", "centre views", "3D window", "nerve delete", "implant delete", "image export",
                           "reset question", "implant arrows"}));
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::RightMouseDown), QStringList({"transverse menu", "panoramic menu"}));
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::LeftMouseUp),
              QStringList({"held axis release", "section outline", "curve restore", "nerve add", "drag end", "nerve draw", "edited axis"}));
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::LeftMouseDragged), QStringList({"held axis drag"}));
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::LeftMouseDown),
              QStringList({"press guard", "double click", "panoramic nerve add", "nerve drag start", "curve edit question",
                           "axis press"}));
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::MouseEntered), QStringList({"window crossing"}));
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::MouseExited), QStringList({"window crossing"}));
    EXPECT_TRUE(mx::services::WorkspaceEvents::names(EventType::MouseMoved).isEmpty());

    // A row swapped in for a scope answers before the later rows; the table comes back after it.
    int seen = 0;
    SRController* before = filter->srController();
    {
        mx::services::WorkspaceEvents::Scope scope;
        mx::services::WorkspaceEvents::add({EventType::KeyDown, 30, QStringLiteral("3D window"), {}});
        mx::services::WorkspaceEvents::add({EventType::KeyDown, 30, QStringLiteral("3D window"), [&](mx::services::EventContext& c) {
                                                ++seen;
                                                EXPECT_EQ(&c.hub, filter);
                                                return c.event.keyCode() == Key::D ? mx::services::EventAnswer::HandedOn
                                                                                   : mx::services::EventAnswer::NotMine;
                                            }});
        EXPECT_FALSE(handle(key(Key::D, 0)));
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(filter->srController(), before);
    }
    EXPECT_EQ(mx::services::WorkspaceEvents::names(EventType::KeyDown).size(), 8);
    EXPECT_EQ(seen, 1);
}

TEST_F(WorkspaceEvents, CommandKeysAnswerYesAndCallTheirService) {
    struct Case {
        const char* name;
        int code;
        std::function<void()> prepare;
        bool result;
        std::function<bool()> done;
    };
    platform::LogCapture log;
    const Case cases[] = {
        {"C centres the views", Key::C, [] {}, true, [&] { return controller()->lowLOD; }},
        {"D opens the 3D window", Key::D, [] {}, true,
         [&] { return filter->srController() && filter->srController()->window()->isVisible(); }},
        {"P opens the JPEG export", Key::P, [] {}, true,
         [&] {
             const auto exporter = mx::cpr::ImageExportHolder::current();
             const bool shown = exporter && exporter->settingsWindow();
             if (exporter) exporter->settingsWindowDidCancel();
             mxtest::clock().drain();
             return shown && !mx::cpr::ImageExportHolder::current();
         }},
        {"X without a section record", Key::X, [] {}, false, [] { return true; }},
        {"X with a section record asks first", Key::X,
         [&] {
             filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.900000"), std::make_shared<mx::TransverseViewData>(nullptr, 0.9f));
             mxtest::expectAlert().message(QStringLiteral("Reset")).press(1000);  // the first button: no
         },
         true, [&] { return filter->implantRecords().transverseViewDataDic.size() == 1; }},
        {"an unused letter", Key::Q, [] {}, false, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(handle(key(c.code, Flag::Command)), c.result);
        EXPECT_TRUE(c.done());
    }
}

TEST_F(WorkspaceEvents, DeleteNearANerveOpensTheNerveMenuAndOnTheAxisDeletesTheImplant) {
    transverse()->setFocus();
    platform::LogCapture log;
    // Nerve tools: the menu only near a nerve region.
    extensions()->tools().setMXTool(1002);
    EXPECT_FALSE(handle(key(Key::Delete, 0)));
    ROIPtr nerve = mx::cpr::NerveMarks(*filter).regionWithPoint(centreOf(transverse()), 2.0f);
    nerve->setComments(QStringLiteral("NerveL"));
    transverse()->curRoiList().push_back(nerve);
    const QPointF near = centreOf(transverse()) + QPointF(transverse()->ConvertFromNSView2GL(QPointF()).x() * 0, 0);
    int menus = 0;
    mx::CPRTransverseViewMD::setMenuPresenter([&](QMenu&) { ++menus; });
    EXPECT_TRUE(filter->handleEvent(
        Event::keyEvent(EventType::KeyDown, Flag::DeviceBase, QString(), QString(), Key::Delete, false, nextTime(), window(),
                        transverse()->ConvertFromGL2NSView(near) + QPointF(transverse()->mapTo(window(), QPoint(0, 0)))),
        controller()));
    mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
    EXPECT_EQ(menus, 1);  // the nerve commands' delete menu
    transverse()->curRoiList().clear();
    // Another tool with the implant axis selected: asked first, then the implant goes (with its
    // axis); the host has nothing left to delete.
    extensions()->tools().setMXTool(1001);
    mx::TransverseViewDataPtr record = placeImplant();
    record->parentROI()->setROIMode(2);
    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
    EXPECT_TRUE(handle(key(Key::Delete, 0)));
    mxtest::clock().drain();
    EXPECT_FALSE(record->containsImplant());
}

// With either nerve tool the Delete key belongs to the nerve commands: a nerve away from the key's
// point opens no menu, and the selected implant axis is not asked about (the key goes on).
TEST_F(WorkspaceEvents, WithANerveToolTheDeleteKeyNeverAsksAboutTheSelectedImplant) {
    transverse()->setFocus();
    mx::TransverseViewDataPtr record = placeImplant();
    record->parentROI()->setROIMode(2);
    ROIPtr nerve = mx::cpr::NerveMarks(*filter).regionWithPoint(centreOf(transverse()) + QPointF(80, 0), 2.0f);
    nerve->setComments(QStringLiteral("NerveL"));
    transverse()->curRoiList().push_back(nerve);
    int menus = 0;
    mx::CPRTransverseViewMD::setMenuPresenter([&](QMenu&) { ++menus; });
    for (const int tool : {1002, 1003}) {
        SCOPED_TRACE(tool);
        extensions()->tools().setMXTool(tool);
        EXPECT_FALSE(handle(key(Key::Delete, 0)));
        mxtest::clock().drain();
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(record->containsImplant());
    }
    mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
    EXPECT_EQ(menus, 0);
    transverse()->curRoiList().erase(std::find(transverse()->curRoiList().begin(), transverse()->curRoiList().end(), nerve));
    extensions()->tools().setMXTool(1001);
}

TEST_F(WorkspaceEvents, AnImplantTheBuiltGuideQuestionKeptKeepsItsAxis) {
    transverse()->setFocus();
    mx::TransverseViewDataPtr record = placeImplant();
    record->parentROI()->setROIMode(2);
    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->renderMode = 0;  // built
    mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(guide);
    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    EXPECT_TRUE(handle(key(Key::Delete, 0)));  // the host does not delete the axis region
    mxtest::clock().drain();
    EXPECT_TRUE(record->containsImplant());
}

// The arrow keys move and tilt the current section's implant; an action carried out is not handed
// on to the host.
TEST_F(WorkspaceEvents, ArrowKeysMoveAndTiltTheImplant) {
    mx::TransverseViewDataPtr record = placeImplant();
    struct Case {
        const char* name;
        DCMView* focus;
        int code;
        quint64 flags;
        bool result;
        std::function<bool(QPointF before)> moved;
    };
    const auto x = [&](double dx) { return [&, dx](QPointF before) { return std::fabs(axisStart(record).x() - before.x() - dx) < 1e-9; }; };
    const auto y = [&](double dy) { return [&, dy](QPointF before) { return std::fabs(axisStart(record).y() - before.y() - dy) < 1e-9; }; };
    const Case cases[] = {
        {"left in the transverse view", transverse(), Key::LeftArrow, kArrow, true, x(-2.0)},
        {"right in the transverse view", transverse(), Key::RightArrow, kArrow, true, x(2.0)},
        {"down whatever the focus", controller()->mprView2, Key::DownArrow, kArrow, true, y(2.0)},
        {"up whatever the focus", transverse(), Key::UpArrow, kArrow, true, y(-2.0)},
        {"shift and up: nothing", transverse(), Key::UpArrow, kArrow | Flag::Shift, false, y(0.0)},
        {"control without shift: nothing", transverse(), Key::LeftArrow, kArrow | Flag::Control, false, x(0.0)},
        {"control and shift without the pad flag: nothing", transverse(), Key::LeftArrow, Flag::Control | Flag::Shift, false, x(0.0)},
        {"no flag: nothing", transverse(), Key::LeftArrow, 0, false, x(0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus();
        const QPointF before = axisStart(record);
        EXPECT_EQ(handle(key(c.code, c.flags)), c.result);
        EXPECT_TRUE(c.moved(before)) << axisStart(record).x() << ", " << axisStart(record).y();
    }
    // The tilts: Shift bucco-lingual, Control and Shift mesio-distal, one degree each.
    transverse()->setFocus();
    const float bl = record->implantBLAngle(), md = record->implantMDAngle();
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow | Flag::Shift)));
    EXPECT_FLOAT_EQ(record->implantBLAngle(), bl + 1.0f);
    EXPECT_TRUE(handle(key(Key::LeftArrow, kArrow | Flag::Shift | Flag::Control)));
    EXPECT_FLOAT_EQ(record->implantMDAngle(), md - 1.0f);
    EXPECT_FLOAT_EQ(record->implantBLAngle(), bl + 1.0f);
    // Along the arch on the panoramic view: the record and the section go 0.001 further.
    panoramic()->setFocus();
    const float from = record->transverseSectionPosition();
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow)));
    EXPECT_FLOAT_EQ(record->transverseSectionPosition(), from + 0.001f);
    EXPECT_FLOAT_EQ(controller()->curvedPath()->transverseSectionPosition(), from + 0.001f);
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey), record);
}

TEST_F(WorkspaceEvents, ArrowPressesWithin0Point3SecondsMoveTheImplantOnce) {
    mx::TransverseViewDataPtr record = placeImplant();
    transverse()->setFocus();
    const QPointF start = axisStart(record);
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow)));
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow, 0.2)));  // swallowed, no move
    EXPECT_DOUBLE_EQ(axisStart(record).x(), start.x() + 2.0);
    EXPECT_TRUE(handle(key(Key::DownArrow, kArrow, 0.09)));  // 0.29 s after the move: swallowed
    EXPECT_DOUBLE_EQ(axisStart(record).y(), start.y());
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow, 0.02)));  // 0.31 s after it
    EXPECT_DOUBLE_EQ(axisStart(record).x(), start.x() + 4.0);
    // Without an implant nothing moves; the guard still swallows a quick press. Up and down then go
    // on to the host (whose MPR views move their planes with them).
    filter->implantRecords().transverseViewDataDic.clear();
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow, 0.1)));
    EXPECT_FALSE(handle(key(Key::RightArrow, kArrow, 1.0)));
    controller()->mprView2->setFocus();
    EXPECT_FALSE(handle(key(Key::UpArrow, kArrow, 1.0)));
    EXPECT_FALSE(handle(key(Key::DownArrow, kArrow, 1.0)));
}

// After the drill-volume warning "No" leaves the implant where it is; "Yes" erases the volume and
// the implant moves.
TEST_F(WorkspaceEvents, TheDrillVolumeWarningDecidesWhetherTheImplantMoves) {
    mx::TransverseViewDataPtr record = placeImplant();
    transverse()->setFocus();
    filter->implantRecords().currentImplant.ROIVolume = std::make_shared<ROI>(9, 0.5, 0.5, QPointF(0, 0));
    const QPointF start = axisStart(record);
    mxtest::expectAlert().message(QStringLiteral("Drill Volume")).press(QStringLiteral("No"));
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow)));
    EXPECT_EQ(axisStart(record), start);
    mxtest::expectAlert().message(QStringLiteral("Drill Volume")).press(QStringLiteral("Yes"));
    EXPECT_TRUE(handle(key(Key::RightArrow, kArrow)));
    EXPECT_DOUBLE_EQ(axisStart(record).x(), start.x() + 2.0);
}

// ---- Mouse ----------------------------------------------------------------------------------------

TEST_F(WorkspaceEvents, RightClicksOpenTheContextMenusOfTheFocusedView) {
    platform::LogCapture log;
    transverse()->setFocus();
    int menus = 0;
    mx::CPRTransverseViewMD::setMenuPresenter([&](QMenu&) { ++menus; });
    EXPECT_FALSE(handle(mouse(EventType::RightMouseDown, transverse(), centreOf(transverse()))));
    mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
    EXPECT_EQ(menus, 1);  // the transverse view's context menu
    EXPECT_EQ(filter->workspaceInput().lastEventTimestamp(), time_);
    panoramic()->setFocus();
    EXPECT_FALSE(handle(mouse(EventType::RightMouseDown, panoramic(), centreOf(panoramic()))));
    QMenu* menu = panoramic()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 2);
    menu->close();
    // Within 0.3 s nothing opens.
    EXPECT_FALSE(handle(mouse(EventType::RightMouseDown, panoramic(), centreOf(panoramic()), 1, 0.1)));
}

TEST_F(WorkspaceEvents, LeftPressesTable) {
    platform::LogCapture log;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<Event()> event;
        bool result;
        std::function<bool()> done;
    };
    const QPointF tc = centreOf(transverse());
    const Case cases[] = {
        {"the curve tool on a plan with objects warns before a curve edit",
         [&] {
             filter->cprRecords().nervePointDicRight.insert(QStringLiteral("0.900000"), platform::Point2D{0, 0});
             controller()->mprView2->setCurrentTool(28);
             controller()->mprView2->setFocus();
         },
         [&] {
             mxtest::expectAlert().message(QStringLiteral("Curved Path Editing")).press(1000);  // No
             return mouse(EventType::LeftMouseDown, controller()->mprView2, centreOf(controller()->mprView2));
         },
         true,
         [&] {
             const bool declined = filter->cprExtensions()->hooks().shouldRestoreCurvedPath();
             filter->cprExtensions()->hooks().setShouldRestoreCurvedPath(false);
             return declined;
         }},
        {"a double click with the curve tool too",
         [&] { log.clear(); },
         [&] {
             mxtest::expectAlert().message(QStringLiteral("Curved Path Editing")).press(1000);
             return mouse(EventType::LeftMouseDown, controller()->mprView2, centreOf(controller()->mprView2), 2);
         },
         true,
         [&] {
             const bool declined = filter->cprExtensions()->hooks().shouldRestoreCurvedPath();
             filter->cprExtensions()->hooks().setShouldRestoreCurvedPath(false);
             return declined;
         }},
        {"the nerve tool on the panoramic view adds a point there, then the guard swallows the click",
         [&] {
             filter->cprRecords().nervePointDicRight.clear();
             controller()->mprView2->setCurrentTool(5);
             extensions()->tools().setMXTool(1003);
             panoramic()->setFocus();
         },
         [&] { return mouse(EventType::LeftMouseDown, panoramic(), centreOf(panoramic())); }, true,
         [&] {
             const bool added = filter->cprRecords().nervePointDicRight.size() == 1 && filter->cprRecords().nerve3DPointsDicRight.size() == 1;
             mx::cpr::NerveMarks(*filter).deleteCanal(false);
             return added;
         }},
        {"a click on nothing goes to the host",
         [&] { extensions()->tools().setMXTool(1001); transverse()->setFocus(); },
         [&] { return mouse(EventType::LeftMouseDown, transverse(), tc + QPointF(60, 0)); }, false, [] { return true; }},
        {"on the implant axis: to the host, after the built-guide check",
         [&] { placeImplant(); },
         [&] { return mouse(EventType::LeftMouseDown, transverse(), tc); }, false, [] { return true; }},
        {"on the implant axis with a drill volume: warning and deselection",
         [&] {
             filter->implantRecords().currentImplant.ROIVolume = std::make_shared<ROI>(9, 0.5, 0.5, QPointF(0, 0));
             mxtest::expectAlert().message(QStringLiteral("Drill Volume")).press(QStringLiteral("No"));
             filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey)->parentROI()->setROIMode(2);
         },
         [&] { return mouse(EventType::LeftMouseDown, transverse(), tc); }, true,
         [&] { return filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey)->parentROI()->ROImode() == 0; }},
        {"while the curve-edit flag is set: the host's",
         [&] {
             filter->implantRecords().currentImplant.ROIVolume = nullptr;
             mx::MXGlobals::needEditCurvedPath = true;
         },
         [&] { return mouse(EventType::LeftMouseDown, transverse(), tc); }, false,
         [] {
             mx::MXGlobals::needEditCurvedPath = false;
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(handle(c.event()), c.result);
        EXPECT_TRUE(c.done());
    }
}

TEST_F(WorkspaceEvents, ADoubleClickOnThePanoramicViewExpandsOnlyWithoutCurve) {
    CPRController* c = controller();
    extensions()->splitViews().frameZoomMprView(c->mprView1);  // the panoramic column collapses
    mxtest::clock().drain();
    ASSERT_TRUE(c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1));
    // With a curve of nodes: nothing.
    EXPECT_FALSE(handle(mouse(EventType::LeftMouseDown, panoramic(), centreOf(panoramic()), 2)));
    mxtest::clock().drain();
    EXPECT_TRUE(c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1));
    // Without: the split views come back.
    const Event click = mouse(EventType::LeftMouseDown, panoramic(), centreOf(panoramic()), 2);
    c->curvedPath()->clearPath();
    EXPECT_FALSE(handle(click));
    mxtest::clock().drain();
    EXPECT_FALSE(c->verticalSplit->isSubviewCollapsed(c->horizontalSplit1));
}

TEST_F(WorkspaceEvents, ReleasesTable) {
    platform::LogCapture log;
    transverse()->setFocus();
    const QPointF tc = centreOf(transverse());
    // The nerve tool without a drag adds a point.
    extensions()->tools().setMXTool(1002);
    EXPECT_FALSE(handle(mouse(EventType::LeftMouseUp, transverse(), tc)));
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.contains(filter->implantRecords().ftspKey));
    mx::cpr::NerveMarks(*filter).deleteCanal(true);
    // After a pan with the move tool: the vertical pan becomes a curve move, the origin is kept.
    extensions()->tools().setMXTool(1000);
    transverse()->setCurrentTool(1);
    transverse()->setOrigin(QPointF(7.0, 4.0));
    mx::cpr::NerveMarks(*filter).transverseDragged(QPointF(5, 5));
    ASSERT_TRUE(mx::MXGlobals::transverseViewIsDragging);
    log.clear();
    const double heightBefore = controller()->curvedPath()->nodes().front().z;
    EXPECT_FALSE(handle(mouse(EventType::LeftMouseUp, transverse(), tc)));
    // The curve moved down by the pan's height.
    EXPECT_NEAR(controller()->curvedPath()->nodes().front().z - heightBefore, -4.0 * controller()->middleTransverseView->pixelSpacingY(), 1e-3);
    EXPECT_FALSE(mx::MXGlobals::transverseViewIsDragging);
    EXPECT_TRUE(filter->cprExtensions()->hooks().topTransverseViewDidDrag() && filter->cprExtensions()->hooks().middleTransverseViewDidDrag() && filter->cprExtensions()->hooks().bottomTransverseViewDidDrag());
    EXPECT_FLOAT_EQ(filter->cprExtensions()->hooks().transverseViewOriginX(), 7.0f);
    // The zoom tool over regions: the interpolated nerve point is redrawn, and the host gets nothing.
    mx::TransverseViewDataPtr record = placeImplant();
    filter->cprRecords().nervePointDicLeft.insert(filter->implantRecords().ftspKey, platform::Point2D{1.0, 2.0});  // a nerve point to redraw
    transverse()->setCurrentTool(2);
    log.clear();
    EXPECT_TRUE(handle(mouse(EventType::LeftMouseUp, transverse(), tc)));
    EXPECT_TRUE(std::any_of(transverse()->curRoiList().begin(), transverse()->curRoiList().end(),
                            [](const ROIPtr& r) { return r && r->comments() == QLatin1String("NervePointL"); }));
    // The implant axis edited by the host (mode 3): stored relative to the section centre.
    transverse()->setCurrentTool(5);
    record->parentROI()->points()[1]->move(6.0, 0.0);
    record->parentROI()->setROIMode(3);
    const platform::Point2D before = record->parentROIRelativePoints()[1];
    EXPECT_FALSE(handle(mouse(EventType::LeftMouseUp, transverse(), tc)));
    EXPECT_NEAR(record->parentROIRelativePoints()[1].x, before.x + 6.0 * transverse()->pixelSpacingX(), 1e-9);
    EXPECT_EQ(record->parentROI()->ROImode(), 3);
}

TEST_F(WorkspaceEvents, EnteringAndLeavingTheWindowsIsLeftToTheHost) {
    filter->view3DWindow().openSRViewer();
    for (EventType type : {EventType::MouseEntered, EventType::MouseExited, EventType::MouseMoved})
        EXPECT_FALSE(handle(Event::mouseEvent(type, QPointF(20, 20), Flag::DeviceBase, 0, nextTime(), window())));
}

// Crossing the windows hands the key window over, the event still going on to the host: leaving
// at a point inside both frames makes the 3D window the key window; entering the workspace at a
// point outside the 3D window's frame, while the 3D window is key, gives the key back. Any other
// crossing (another window being key too), or a minimized 3D window, leaves the key window where it is.
TEST_F(WorkspaceEvents, CrossingTheWindowsHandsTheKeyWindowOver) {
    filter->view3DWindow().openSRViewer();
    QWidget* sr = filter->srController()->window();
    ASSERT_NE(sr, nullptr);
    window()->setGeometry(0, 0, 800, 600);
    sr->setGeometry(400, 300, 600, 500);
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return window()->isVisible() && sr->isVisible(); }));
    // In both frames, in the workspace's alone, in the 3D window's alone.
    const QPointF both(500, 400), workspaceOnly(100, 100), srOnly(900, 700);
    ASSERT_TRUE(window()->frameGeometry().contains(both.toPoint()) && sr->frameGeometry().contains(both.toPoint()));
    ASSERT_TRUE(!sr->frameGeometry().contains(workspaceOnly.toPoint()) && !window()->frameGeometry().contains(srOnly.toPoint()));
    QWidget other;
    other.setGeometry(1200, 900, 50, 50);
    other.show();
    const auto makeKey = [](QWidget* w) {
        w->activateWindow();
        return pluginfx::processEventsUntil([w] { return QApplication::activeWindow() == w; });
    };
    const struct {
        const char* name;
        QWidget* key;  // the key window before
        EventType type;
        QPointF at;
        QWidget* expected;
    } cases[] = {
        {"leaving inside both frames", window(), EventType::MouseExited, both, sr},
        {"leaving inside the workspace alone", window(), EventType::MouseExited, workspaceOnly, window()},
        {"entering outside the 3D window", sr, EventType::MouseEntered, workspaceOnly, window()},
        {"entering while another window is key", &other, EventType::MouseEntered, workspaceOnly, &other},
        {"entering inside both frames", sr, EventType::MouseEntered, both, sr},
        {"entering inside the 3D window alone", sr, EventType::MouseEntered, srOnly, sr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeKey(c.key));
        EXPECT_FALSE(handle(Event::mouseEvent(c.type, c.at, Flag::DeviceBase, 0, nextTime(), window())));
        // The activation requested is delivered with the next round of events.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), c.expected);
    }
    // A minimized 3D window is left alone.
    ASSERT_TRUE(makeKey(window()));
    sr->showMinimized();
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return sr->isMinimized(); }));
    EXPECT_FALSE(handle(Event::mouseEvent(EventType::MouseExited, both, Flag::DeviceBase, 0, nextTime(), window())));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), window());
    sr->showNormal();
}

// ---- Nerve drags ----------------------------------------------------------------------------------

TEST(WorkspaceNerveDrag, ThePointStays15InsideEveryEdgeAndTheRadiusAtMost7Point5) {
    struct Clamp {
        QPointF point;
        QSizeF size;
        QPointF expected;
    };
    const Clamp clamps[] = {
        {{100, 80}, {200, 160}, {100, 80}},    // inside
        {{-30, 500}, {200, 160}, {15, 145}},   // beyond the left and the bottom
        {{190, 5}, {200, 160}, {185, 15}},     // near the right and the top
        {{12, 12}, {20, 20}, {15, 15}},        // a view narrower than 30: 15 wins
    };
    for (const Clamp& c : clamps)
        EXPECT_EQ(mx::cpr::NerveCanals::clampedDragLocation(c.point, c.size), c.expected) << c.point.x() << ", " << c.point.y();
    struct Radius {
        QPointF to;
        double spacing;
        float expected;
    };
    const Radius radii[] = {{{13, 14}, 0.5, 2.5f}, {{10, 10}, 0.5, 0.0f}, {{400, 10}, 0.5, 7.5f}, {{25, 10}, 0.5, 7.5f}, {{24, 10}, 0.5, 7.0f}};
    for (const Radius& r : radii)
        EXPECT_FLOAT_EQ(mx::cpr::NerveCanals::radiusForDrag(QPointF(10, 10), r.to, r.spacing), r.expected) << r.to.x();
}

// Dragged beyond the view's edges, the nerve point stops 15 view pixels inside them (the view is
// zoomed in here, so that the image covers it up to its edges).
TEST_F(WorkspaceEvents, ADraggedNervePointStops15PixelsInsideTheView) {
    transverse()->setFocus();
    transverse()->setCurrentTool(5);
    const DCMPix* image = transverse()->curDCM();
    const QSizeF size(transverse()->frame().size());
    transverse()->setScaleValue(float(3.0 * std::max(size.width() / double(image->pwidth()), size.height() / double(image->pheight()))));
    transverse()->setOrigin(QPointF(0, 0));
    const QString key = filter->implantRecords().ftspKey;
    filter->cprRecords().nervePointDicLeft.insert(key, platform::Point2D{0.0, 0.0});
    const QPointF at = mx::cpr::NerveMarks(*filter).pointFromRelative(platform::Point2D{0.0, 0.0});
    ASSERT_TRUE(handle(mouse(EventType::LeftMouseDown, transverse(), at)));
    ASSERT_TRUE(mx::MXGlobals::nervePointIsDragged);
    const QPointF viewInWindow(transverse()->mapTo(window(), QPoint(0, 0)));
    const struct {
        QPointF dragged, kept;  // view coordinates
    } cases[] = {
        {{-40.0, size.height() / 2.0}, {15.0, size.height() / 2.0}},
        {{size.width() + 40.0, size.height() + 40.0}, {size.width() - 15.0, size.height() - 15.0}},
        {{size.width() / 2.0, -3.0}, {size.width() / 2.0, 15.0}},
    };
    for (const auto& c : cases) {
        platform::LogCapture log;
        mx::cpr::NerveMarks(*filter).transverseDragged(c.dragged + viewInWindow);
        EXPECT_EQ(log.errorCount(), 0u);
        const QPointF expected = transverse()->ConvertFromNSView2GL(c.kept);
        const QPointF now = mx::cpr::NerveMarks(*filter).pointFromRelative(filter->cprRecords().nervePointDicLeft.value(key));
        EXPECT_NEAR(now.x(), expected.x(), 1e-3) << c.dragged.x() << ", " << c.dragged.y();
        EXPECT_NEAR(now.y(), expected.y(), 1e-3) << c.dragged.x() << ", " << c.dragged.y();
    }
    handle(mouse(EventType::LeftMouseUp, transverse(), at));
    EXPECT_FALSE(mx::MXGlobals::nervePointIsDragged);
}

TEST_F(WorkspaceEvents, DraggingTheNerveCircleFarAwayGivesTheLargestRadius) {
    transverse()->setFocus();
    transverse()->setCurrentTool(5);
    const QString key = filter->implantRecords().ftspKey;
    filter->cprRecords().nervePointDicLeft.insert(key, platform::Point2D{0.0, 0.0});
    const QPointF centre = centreOf(transverse());
    // The circle around the point, as the nerve drawing puts it on the view (2.5 mm: farther out
    // than the point's grab margin of 10 image pixels, whatever the section's size on screen).
    ROIPtr circle = mx::cpr::NerveMarks(*filter).regionWithPoint(centre, 2.5f);
    circle->setComments(QStringLiteral("NerveL"));
    transverse()->curRoiList().push_back(circle);
    ASSERT_GT(2.5 / transverse()->pixelSpacingX(), 10.0);
    // A press on the circle (away from the point) starts the radius drag.
    const QPointF onCircle = centre + QPointF(2.5 / transverse()->pixelSpacingX(), 0);
    EXPECT_TRUE(handle(mouse(EventType::LeftMouseDown, transverse(), onCircle)));
    ASSERT_TRUE(filter->cprExtensions()->tools().nerveRadiusIsDragged());
    EXPECT_FALSE(mx::MXGlobals::nervePointIsDragged);
    const Event far = mouse(EventType::LeftMouseDragged, transverse(), centre + QPointF(500, 300));
    mx::cpr::NerveMarks(*filter).transverseDragged(far.locationInWindow());
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(key), 7.5f);
    const Event near = mouse(EventType::LeftMouseDragged, transverse(), centre + QPointF(3.0 / transverse()->pixelSpacingX(), 0));
    mx::cpr::NerveMarks(*filter).transverseDragged(near.locationInWindow());
    EXPECT_NEAR(filter->cprRecords().nerveRadiusDic.value(key), 3.0f, 1e-4);
    // The release ends the drag.
    handle(mouse(EventType::LeftMouseUp, transverse(), centre));
    EXPECT_FALSE(filter->cprExtensions()->tools().nerveRadiusIsDragged());
}

TEST_F(WorkspaceEvents, APressOnTheNervePointStartsItsDragAndTheDragMovesIt) {
    transverse()->setFocus();
    transverse()->setCurrentTool(5);
    const QString key = filter->implantRecords().ftspKey;
    filter->cprRecords().nervePointDicRight.insert(key, platform::Point2D{2.0, -1.0});
    const QPointF at = mx::cpr::NerveMarks(*filter).pointFromRelative(platform::Point2D{2.0, -1.0});
    ROIPtr measure = std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0));
    measure->setROIMode(2);
    transverse()->curRoiList().push_back(measure);
    EXPECT_TRUE(handle(mouse(EventType::LeftMouseDown, transverse(), at + QPointF(4, -3))));  // within 10 of the point
    EXPECT_TRUE(mx::MXGlobals::nervePointIsDragged);
    EXPECT_EQ(measure->ROImode(), 0);
    EXPECT_EQ(transverse()->currentMouseEventTool(), 5);
    platform::LogCapture log;
    // Zoomed out, so that the view's edges lie outside the image (at the default zoom the section
    // fills its view).
    transverse()->setScaleValue(0.25f);
    const Event outside = mouse(EventType::LeftMouseDragged, transverse(), centreOf(transverse()) + QPointF(1e4, 1e4));
    mx::cpr::NerveMarks(*filter).transverseDragged(outside.locationInWindow());
    // Dragged far outside: kept inside the view, which lies outside the image here, so the point is
    // refused with an error line and stays where it was.
    EXPECT_DOUBLE_EQ(filter->cprRecords().nervePointDicRight.value(key).x, 2.0);
    EXPECT_TRUE(log.contains("lies outside the transverse image"));
    handle(mouse(EventType::LeftMouseUp, transverse(), at));
    EXPECT_FALSE(mx::MXGlobals::nervePointIsDragged);
}

}  // namespace
