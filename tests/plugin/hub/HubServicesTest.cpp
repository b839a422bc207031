// Small services of the principal class: number and key formats, version comparison, the hub's
// alerts with their texts and answers, the diagnostic message, the update checks (without a server,
// against a loopback server answering newer and older versions, and one that never answers).
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <atomic>

#include <functional>

#include "TestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "plugin/hub/Alerts.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGuideServices.h"
#include "tests/support/plugin/ServiceDoubles.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXView3DServices.h"

namespace {

using mx::MaxillonPluginFilter;

TEST(HubServices, FormatFloatUsesTwoDecimalsAndAPointInEveryLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(MaxillonPluginFilter::formatFloat(1234.5f), QStringLiteral("1234.50"));
    EXPECT_EQ(MaxillonPluginFilter::formatFloat(0.0f), QStringLiteral("0.00"));
    EXPECT_EQ(MaxillonPluginFilter::formatFloat(-3.456f), QStringLiteral("-3.46"));
    // 2.005 sits on the rounding edge: whichever way it rounds, two decimals after a point.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2\\.0[01]$")).match(MaxillonPluginFilter::formatFloat(2.005f)).hasMatch());
    QLocale::setDefault(previous);
}

// A guide subsystem that counts what it is asked.
struct CountingGuide : mxtest::NullGuideServices {
    std::shared_ptr<mx::MXDrillGuide> getDrillGuide(SRView*) const override { return nullptr; }
    void generateDrillGuideForPreview(SRView*, bool) override { ++previews; }
    bool isRenderedDrillGuide(SRView*) const override {
        ++questions;
        return true;
    }
    int previews = 0;
    mutable int questions = 0;
};

// The guide's preview and its built-guide question need a 3D view: without one the guide is not asked.
TEST(HubServices, WithoutA3DViewTheGuideIsNotAsked) {
    CountingGuide counting;
    mx::MXGuideServices* previous = mx::MXGuideServices::shared();
    mx::MXGuideServices::setShared(&counting);
    const bool allowed = mx::MXGuideServices::checkDrillGuideRenderingAllowsEditing(nullptr);
    mx::MXGuideServices::generateDrillGuideForPreview(nullptr);
    mx::MXGuideServices::setShared(previous);
    EXPECT_TRUE(allowed);
    EXPECT_EQ(counting.questions, 0);
    EXPECT_EQ(counting.previews, 0);
}

// A filter is the services of its own run and 3D view (not those of the loaded filter); without a
// workspace or a 3D window they answer "none".
TEST(HubServices, AFiltersRunAndView3DServicesAreItsOwnAndAnswerNoneWithoutWindows) {
    MaxillonPluginFilter filter;
    mx::MXPluginHub& hub = filter;
    EXPECT_EQ(&mx::MXRunServices::of(hub), &filter.runServices());
    mx::MXView3DServices& view3D = mx::MXView3DServices::of(hub);
    EXPECT_EQ(&view3D, &filter.view3DServices());
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(view3D.cachedModelOutlineAtTsp(0.5f, slot).has_value()) << slot;
        EXPECT_FALSE(view3D.modelOutlineAtTsp(0.5f, slot).has_value()) << slot;
        EXPECT_EQ(view3D.importedModelOpacity(slot), 1.0f) << slot;
    }
    EXPECT_FALSE(view3D.isInMatchingMode());
    EXPECT_TRUE(view3D.matchedModelSlots().isEmpty());
    EXPECT_TRUE(view3D.implantContoursAtCurrentTsp().isEmpty());
    // No workspace window: a host tool, and no zoom (a zoom request goes nowhere).
    mx::MXCprServices* cpr = mx::MXCprServices::shared();
    ASSERT_NE(cpr, nullptr);
    EXPECT_EQ(cpr->currentMXTool(hub), 1000);
    cpr->setTransverseViewIsZooming(hub, true);
    EXPECT_FALSE(cpr->transverseViewIsZooming(hub));
    // No 3D view: no built guide to lose, no question.
    EXPECT_TRUE(mx::MXGuideServices::checkDrillGuideRenderingAllowsEditing(nullptr));
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

TEST(HubServices, SectionKeysRoundHalfAwayFromZeroToTwoDecimals) {
    const struct {
        float position;
        const char* key;
    } cases[] = {{0.25f, "0.250000"}, {0.0f, "0.000000"}, {1.0f, "1.000000"}, {0.126f, "0.130000"},
                 {0.124f, "0.120000"}, {0.995f, "1.000000"}, {-0.126f, "-0.130000"}, {0.5f, "0.500000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(MaxillonPluginFilter::ftspKeyWithFtsp(c.position), QString::fromLatin1(c.key));
    }
}

TEST(HubServices, VersionComparisonIsNumericPerComponent) {
    const struct {
        const char* a;
        const char* b;
        bool lower;
    } cases[] = {
        {"14.0.0", "14.0.1", true},  {"14.0.1", "14.0.1", false}, {"14.1.1", "14.1.0", false}, {"14.1.0", "14.1.1", true},
        {"9.5", "14.0.1", true},     {"14.10.0", "14.9.0", false}, {"14.1", "14.1.5", false},  // patch only when both have one
        {"13", "14.0.1", true},      {"7.0.0", "7.1.2", true},     {"7.1.2", "7.0.0", false},  {"7.0.0b2", "7.0.1", true},
        {"", "0.0.1", false},        {"x.y", "0.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(mx::hub::Updates::isVersionLower(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.lower);
    }
}

TEST(HubServices, MessageShowsTheTextVerbatimWithItsNumbers) {
    mxtest::expectAlert()
        .message(QStringLiteral("Info"))
        .informative(QStringLiteral("100% %s %n %@ float:1.500 integer:7"))
        .buttons({QStringLiteral("OK")});
    mx::hub::Alerts::message(QStringLiteral("100% %s %n %@"), 1.5f, 7);
}

struct HubAlertCase {
    const char* name;
    std::function<void(MaxillonPluginFilter&)> call;
    QString title;
    QString text;
    QStringList buttons;
};

TEST(HubServices, HubAlertsShowTheirExactTexts) {
    const QStringList ok = {QStringLiteral("OK")};
    const HubAlertCase cases[] = {
        {"update available", [](MaxillonPluginFilter&) { mx::hub::Alerts::alertPluginUpdateAvailable(QStringLiteral("7.1.2")); },
         QStringLiteral("New Version Available"), QStringLiteral("A new version of Maxillon is available: version 7.1.2."), ok},
        {"up to date", [](MaxillonPluginFilter&) { mx::hub::Alerts::alertPluginIsUpToDate(); }, QStringLiteral("No Update Available"),
         QStringLiteral("Maxillon is up to date."), ok},
        {"update error", [](MaxillonPluginFilter&) { mx::hub::Alerts::alertPluginUpdateError(); }, QStringLiteral("Unable to Check for Update"),
         QStringLiteral("An error occured while checking for update. Please check your internet connection, or try again later."), ok},
        {"single nerve point", [](MaxillonPluginFilter&) { mx::cpr::NerveMarks::alertSingleNervePoint(); }, QStringLiteral("Invalid Nerve Point"),
         QStringLiteral("You can draw only one nerve per transverse view."), ok},
        {"cross nerves", [](MaxillonPluginFilter&) { mx::cpr::NerveMarks::alertCrossNerves(); }, QStringLiteral("Invalid Nerve Point"),
         QStringLiteral("You can't cross the nerves."), ok},
        {"horos", [](MaxillonPluginFilter&) { mx::hub::Alerts::alertHoros(); }, QStringLiteral("Maxillon for OsiriX"),
         QStringLiteral("This version of Maxillon is not compatible with Horos. Please uninstall the plugin and install Maxillon "
                        "for Horos instead."),
         ok},
        {"pixel data", [](MaxillonPluginFilter&) { mx::hub::Alerts::alertChangePixDataError(); }, QStringLiteral("Error"),
         QStringLiteral("Slice interval can't be fixed. Distortion in 3D representations and in measurements still remain."), ok},
        {"3D view", [](MaxillonPluginFilter& f) { mx::hub::Alerts(f).alertSRControllerShouldOpen(); }, QStringLiteral("No 3D View"),
         QStringLiteral("This feature requires a 3D View. Do you want to open a 3D View now?"), {QStringLiteral("Yes"), QStringLiteral("No")}},
    };
    MaxillonPluginFilter filter;
    for (const HubAlertCase& c : cases) {
        SCOPED_TRACE(c.name);
        mxtest::expectAlert().message(c.title).informative(c.text).buttons(c.buttons).press(c.buttons.last());
        c.call(filter);
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    }
    // "No" to the 3D question opens nothing.
    EXPECT_EQ(filter.srController(), nullptr);
    EXPECT_EQ(filter.getSRView(), nullptr);
}

TEST(HubServices, ImplantDeletionAsksAndDeletesOnlyOnYesAfterTheAlert) {
    MaxillonPluginFilter filter;
    const QString key = QStringLiteral("0.250000");
    auto record = std::make_shared<mx::TransverseViewData>(nullptr, 0.25f);
    record->parentROIRelativePoints() = {platform::Point2D{0, 0}, platform::Point2D{0, 10}};
    filter.implantRecords().transverseViewDataDic.insert(key, record);

    mxtest::expectAlert()
        .message(QStringLiteral("Delete Implant"))
        .informative(QStringLiteral("Are you sure you want to delete this Implant?"))
        .buttons({QStringLiteral("Yes"), QStringLiteral("No")})
        .press(QStringLiteral("No"));
    mx::hub::Alerts(filter).alertImplantDeletionForTspKey(key);
    mxtest::clock().drain();
    EXPECT_TRUE(filter.implantRecords().transverseViewDataDic.contains(key));

    QString changed;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXImplantDidChangeNotification), nullptr, &filter,
        [&](const platform::Notification& n) { changed = n.object.toString(); });
    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
    mx::hub::Alerts(filter).alertImplantDeletionForTspKey(key);
    EXPECT_TRUE(filter.implantRecords().transverseViewDataDic.contains(key));  // deleted after the alert, on the main queue
    mxtest::clock().drain();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(filter.implantRecords().transverseViewDataDic.contains(key));
    EXPECT_EQ(changed, key);
    EXPECT_TRUE(filter.implantRecords().implant3DKeysToDelete.contains(key));
}

TEST(HubServices, ImplantDeletionKeepsTheSectionOfOtherRegions) {
    MaxillonPluginFilter filter;
    auto regions = std::make_shared<ROIList>();
    regions->push_back(std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0)));
    auto record = std::make_shared<mx::TransverseViewData>(regions, 0.4f);
    record->parentROIRelativePoints() = {platform::Point2D{0, 0}, platform::Point2D{0, 10}};
    filter.implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), record);
    mx::implant::Entries(filter).deleteImplant(QStringLiteral("0.400000"));
    ASSERT_TRUE(filter.implantRecords().transverseViewDataDic.contains(QStringLiteral("0.400000")));
    EXPECT_FALSE(record->containsImplant());
    EXPECT_EQ(record->roiList()->size(), 1u);
}

// The plug-in loaded as the host loads it, on a new database and again on the same one: a load
// that follows no crash logs none (the reporter is asked, finds nothing and says so).
TEST(HubServices, ALoadAfterNoCrashLogsNone) {
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        platform::LogCapture log;
        MaxillonPluginFilter filter;
        filter.initPlugin();
        mxtest::clock().drain();
        EXPECT_TRUE(log.contains("Maxillon : Setup Crash Reporter"));
        EXPECT_FALSE(log.contains("Found crash"));
        EXPECT_TRUE(log.contains("Maxillon : FeedBackReporter found no crash"));
    }
}

TEST(HubServices, UpdateCheckWithoutAServerShowsNothingAndChecksAgainNextTime) {
    MaxillonPluginFilter filter;
    filter.initPlugin();
    mxtest::clock().drain();
    auto& defaults = platform::UserDefaults::standard();
    // A fresh installation stores its version and does not ask.
    filter.updates().checkAtStart();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("pluginVersionUpdateWarningFlagKey")), QStringLiteral("7.0.0"));
    // After an update of the plug-in the check runs; without a server it fails silently and keeps
    // the old value so that the next start checks again.
    defaults.setString(QStringLiteral("6.9.0"), QStringLiteral("pluginVersionUpdateWarningFlagKey"));
    int error = -1;
    EXPECT_FALSE(filter.updates().latestVersion(&error).has_value());
    EXPECT_EQ(error, 1);
    filter.updates().checkAtStart();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("pluginVersionUpdateWarningFlagKey")), QStringLiteral("6.9.0"));
    // The usage ping records the first session.
    filter.updates().ping();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("MPRFirstPluginSession")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("pluginVersionAtFirstSessionKey")), QStringLiteral("7.0.0"));
}

TEST(HubServices, UsagePingAsksForTheFixedPathOfThisBuild) {
    mxtest::LoopbackServer server(mxtest::LoopbackServer::answer(200, "ok"));
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(server.url(QString()).toString(), QStringLiteral("MXUpdateServerURL"));
    MaxillonPluginFilter filter;  // not loaded: it has no bundle version of its own
    filter.updates().ping();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    defaults.removeObjectForKey(QStringLiteral("MXUpdateServerURL"));
    EXPECT_EQ(server.requestLines(), QStringList{QStringLiteral("GET /maxillon/version/7-0-0.txt HTTP/1.1")});
}

// The update server's answer against the running version 7.0.0, through the menu's check and the
// automatic check of a start after an update of the plug-in (stored version 6.9.0).
TEST(HubServices, UpdateChecksCompareTheServersVersionAtBothSides) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* menuTitle;    // the menu's answer
        const char* menuText;
        bool announced;           // the automatic check announces it and stores the running version
    } cases[] = {
        {"newer patch", 200, "7.0.1", "New Version Available", "A new version of Maxillon is available: version 7.0.1.", true},
        {"newer, numerically", 200, "7.0.10", "New Version Available", "A new version of Maxillon is available: version 7.0.10.", true},
        {"newer minor", 200, "7.1", "New Version Available", "A new version of Maxillon is available: version 7.1.", true},
        {"the same", 200, "7.0.0", "No Update Available", "Maxillon is up to date.", false},
        {"older patch", 200, "6.99.99", "No Update Available", "Maxillon is up to date.", false},
        {"older", 200, "6.9.9", "No Update Available", "Maxillon is up to date.", false},
        {"server error", 404, "7.9.9", "Unable to Check for Update",
         "An error occured while checking for update. Please check your internet connection, or try again later.", false},
    };
    MaxillonPluginFilter filter;
    filter.initPlugin();
    mxtest::clock().drain();
    ASSERT_EQ(MaxillonPluginFilter::pluginVersion(), QStringLiteral("7.0.0"));
    auto& defaults = platform::UserDefaults::standard();
    const QString flag = QStringLiteral("pluginVersionUpdateWarningFlagKey");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mxtest::LoopbackServer server(mxtest::LoopbackServer::answer(c.status, c.body));
        defaults.setString(server.url(QString()).toString(), QStringLiteral("MXUpdateServerURL"));
        // The menu: asked without waiting; the answer comes once the worker has it.
        filter.updates().checkNow();
        mxtest::expectAlert().message(QString::fromLatin1(c.menuTitle)).informative(QString::fromLatin1(c.menuText));
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        // The automatic check.
        defaults.setString(QStringLiteral("6.9.0"), flag);
        filter.updates().checkAtStart();
        if (c.announced) mxtest::expectAlert().message(QStringLiteral("New Version Available")).informative(QString::fromLatin1(c.menuText));
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        EXPECT_EQ(defaults.stringForKey(flag), c.announced ? QStringLiteral("7.0.0") : QStringLiteral("6.9.0"));
        EXPECT_EQ(server.requestLines(), QStringList({QStringLiteral("GET /maxillon/version.txt HTTP/1.1"), QStringLiteral("GET /maxillon/version.txt HTTP/1.1")}));
    }
    defaults.removeObjectForKey(QStringLiteral("MXUpdateServerURL"));
}

// A server that never answers: the checks return at once, and the time-out (on the main thread's
// clock) ends them: the menu's check says it could not check, the automatic one shows nothing.
TEST(HubServices, UpdateChecksDoNotWaitForAServerThatNeverAnswers) {
    mxtest::LoopbackServer server([](QTcpSocket&, const std::atomic<bool>& stopping) {
        while (!stopping) QThread::msleep(5);
    });
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(server.url(QString()).toString(), QStringLiteral("MXUpdateServerURL"));
    MaxillonPluginFilter filter;
    filter.initPlugin();
    mxtest::clock().drain();
    filter.updates().checkNow();  // no alert may show while the request is under way
    defaults.setString(QStringLiteral("6.9.0"), QStringLiteral("pluginVersionUpdateWarningFlagKey"));
    filter.updates().checkAtStart();
    // The main thread goes on serving its queue meanwhile.
    bool served = false;
    platform::Dispatch::mainAsync([&served] { served = true; });
    mxtest::clock().drain();
    EXPECT_TRUE(served);
    const double timeout = mx::hub::Updates::kRequestTimeoutMs / 1000.0;
    EXPECT_LE(timeout, 10.0);
    mxtest::clock().advance(timeout - 0.1);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    mxtest::expectAlert().message(QStringLiteral("Unable to Check for Update"));
    mxtest::clock().advance(0.1);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("pluginVersionUpdateWarningFlagKey")), QStringLiteral("6.9.0"));
    defaults.removeObjectForKey(QStringLiteral("MXUpdateServerURL"));
}

}  // namespace
