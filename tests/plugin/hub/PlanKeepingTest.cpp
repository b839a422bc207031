// Nothing of a stored plan is lost: a damaged curve keeps the plan it carried, damaged entries are
// kept aside before a plan without them is written, a failed save is reported, saving asks
// nothing; and the run's resets and restores touch only what they own (records and marks, nerves
// and radii, the 3D window's side of the plan).
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/surface/SRController.h"
#include "platform/Dispatch.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/hub/Alerts.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/services/MXGuideServices.h"

namespace {

using pluginfx::archNodes;
using pluginfx::fileBytes;

class PlanKeeping : public pluginfx::PlanRunTest {
protected:
    QVariantMap storedObjects(const QString& item = QStringLiteral("DENTAL-OBJECTS")) const {
        return platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(item)).toMap();
    }
    // The copies kept beside a stored file ("<file>.damaged-<date>").
    QStringList damagedCopies(const QString& item) const {
        const QFileInfo file(stateFile(item));
        return QDir(file.path()).entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    }
    void writeObjects(const QVariantMap& objects) {
        std::vector<std::pair<QString, QVariant>> entries;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) entries.emplace_back(it.key(), it.value());
        ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")),
                                                  platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));
    }
    void drawCurve(const std::vector<N3Vector>& nodes) {
        for (const N3Vector& node : nodes) filter->cprController()->curvedPath()->addPatientNode(node);
        filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    }
    int curveNodesStored(const QString& item = QStringLiteral("DENTAL-CP")) const {
        const auto curve = CPRCurvedPath::curvedPathFromFile(stateFile(item));
        return curve ? int(curve->nodeCount()) : -1;
    }
};

// ---- Damaged files ------------------------------------------------------------------------------

// (A plan stored the earlier way, whose objects file does not carry the curve: a plan that carries
// it comes back whole, tests/plugin/hub/PlanUnitTest.cpp.)
TEST_F(PlanKeeping, ADamagedCurveKeepsThePlanItCarried) {
    // With the curve the host window still has, and with a curve the user draws in a new viewer.
    for (const bool userDrawsTheCurve : {false, true}) {
        SCOPED_TRACE(userDrawsTheCurve ? "a curve the user draws" : "the host's curve");
        QDir(QFileInfo(stateFile(QStringLiteral("DENTAL-CP"))).path()).removeRecursively();
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
        writePlan();
        start();
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.700000"), implantRecord(0.7f, 0));
        stop();
        storeTheEarlierWay();  // a plan whose objects file does not carry its curve
        const QByteArray plan = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));
        ASSERT_EQ(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().size(), 2);
        const QByteArray curve = fileBytes(stateFile(QStringLiteral("DENTAL-CP")));
        const QByteArray halfCurve = curve.left(curve.size() / 2);
        ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-CP")), halfCurve));

        // The start says so, and the workspace shows no plan.
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral(
            "The stored Panoramic Curve of this series could not be read. Its plan is kept on disk until you make a new one, and a "
            "copy of the damaged curve file is kept beside it."));
        if (userDrawsTheCurve) {
            viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);  // no curve in the host window
            startWithoutCurve();
            drawCurve(archNodes(6));
        } else {
            start();
            ASSERT_EQ(filter->cprController()->curvedPath()->nodeCount(), 5);
        }
        EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
        stop();
        // The stored plan of two implants is still there; the damaged curve is kept beside its file.
        EXPECT_EQ(fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS"))), plan);
        EXPECT_EQ(curveNodesStored(), userDrawsTheCurve ? 6 : 5);
        const QStringList copies = damagedCopies(QStringLiteral("DENTAL-CP"));
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(fileBytes(QFileInfo(stateFile(QStringLiteral("DENTAL-CP"))).dir().filePath(copies.first())), halfCurve);
    }
}

// A stored file that cannot be read at all (cut in half, garbage, empty, or a sound archive that
// holds no plan: the curve or the objects file, of the maxilla's or the mandible's arch position):
// the start tells the user once, the file is kept aside exactly as it was before anything is written,
// no save writes the empty plan in memory over it, and the plan the user makes then is saved with
// the copy still there.
TEST_F(PlanKeeping, AnUnreadablePlanFileIsToldOnceKeptAsItWasAndNoEmptyPlanReplacesIt) {
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
    } damages[] = {
        {"cut in half", [](const QByteArray& stored) { return stored.left(stored.size() / 2); }},
        {"garbage", [](const QByteArray&) { return QByteArray("\x89\x01 not an archive \xff\xfe"); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"an archive of no plan",
         [](const QByteArray&) { return platform::KeyedArchiver::archivedData(QVariant(QVariantList{1, QStringLiteral("two"), 3.0})); }},
    };
    const struct {
        qint64 position;
        const char* prefix;
    } positions[] = {{1, "DENTAL-MAX-"}, {2, "DENTAL-MAND-"}};
    const QString curveMessage = QStringLiteral(
        "The stored Panoramic Curve of this series could not be read. Its plan is kept on disk until you make a new one, and a copy "
        "of the damaged curve file is kept beside it.");
    const QString planMessage = QStringLiteral(
        "The stored plan of this series could not be read. It is kept on disk until you change the plan, and a copy of the damaged "
        "plan file is kept beside it.");
    for (const auto& p : positions) {
        const QString curveItem = QLatin1String(p.prefix) + QStringLiteral("CP"), objectsItem = QLatin1String(p.prefix) + QStringLiteral("OBJECTS");
        for (const bool curve : {false, true}) {
            const QString item = curve ? curveItem : objectsItem;
            for (const auto& d : damages) {
                SCOPED_TRACE((item + QStringLiteral(" ") + QLatin1String(d.name)).toStdString());
                // A plan of an implant and a nerve stored at that arch position.
                QDir(QFileInfo(stateFile(item)).path()).removeRecursively();
                storeCurve(archNodes(5), curveItem);
                ASSERT_TRUE(platform::KeyedArchiver::archiveRootObjectToFile(QVariant(qlonglong(p.position)), stateFile(QStringLiteral("DENTAL-CPT"))));
                start();
                ASSERT_EQ(filter->currentCurvedPathPosition(), p.position);
                filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
                filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.300000"), platform::Point2D{1.5, -2.5});
                stop();
                ASSERT_EQ(storedObjects(objectsItem).value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().size(), 1);
                if (curve) storeTheEarlierWay(objectsItem);  // a plan whose objects file does not carry its curve
                const QByteArray storedPlan = fileBytes(stateFile(objectsItem));
                const QByteArray damaged = d.damage(fileBytes(stateFile(item)));
                ASSERT_TRUE(platform::writeFileAtomically(stateFile(item), damaged));

                // The start: one alert about the file; the curve's position asks whether to take the
                // host's curve, as for a position without a curve.
                mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(curve ? curveMessage : planMessage).buttons({QStringLiteral("OK")});
                if (curve) mxtest::expectAlert().press(QStringLiteral("Yes"));
                const size_t before = mxtest::responder().shown().size();
                start();
                ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
                EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
                int told = 0;
                for (size_t i = before; i < mxtest::responder().shown().size(); ++i) {
                    const QString text = mxtest::responder().shown()[i].request.alert.informativeText;
                    if (text == curveMessage || text == planMessage || text.contains(QStringLiteral("could not be read"))) ++told;
                }
                EXPECT_EQ(told, 1);
                EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
                const QStringList copies = damagedCopies(item);
                ASSERT_EQ(copies.size(), 1);
                const QString copy = QFileInfo(stateFile(item)).dir().filePath(copies.first());
                EXPECT_EQ(fileBytes(copy), damaged);
                // Nothing is written over the stored plan while the plan in memory is the empty one
                // (the 3D view's saves neither).
                filter->planArchive().archivePluginObjects();
                EXPECT_EQ(fileBytes(stateFile(objectsItem)), curve ? storedPlan : damaged);

                // The user plans an implant: the save writes it, and the copy stays as it was.
                filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.600000"), implantRecord(0.6f, 0));
                stop();
                EXPECT_TRUE(storedObjects(objectsItem).value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.600000")));
                EXPECT_EQ(damagedCopies(item), copies);
                EXPECT_EQ(fileBytes(copy), damaged);
            }
        }
    }
}

// The 3D side read by a new 3D window from a plan file that cannot be read any more: the window
// shows the 3D side the run holds, the user is told once in the run (however many windows read
// it), and the file is kept aside as it was.
TEST_F(PlanKeeping, AnUnreadable3DSideIsToldOnceAndTheFileIsKeptAsItWas) {
    writePlan();
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    const QByteArray stored = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));
    const QByteArray damaged = stored.left(stored.size() / 3);
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")), damaged));
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) could not be read. "
                                    "The 3D side this workspace holds is shown and saved in its place. A copy of the damaged plan file "
                                    "is kept beside it."))
        .buttons({QStringLiteral("OK")});
    for (int window = 0; window < 2; ++window) filter->planArchive().unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const QStringList copies = damagedCopies(QStringLiteral("DENTAL-OBJECTS"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(fileBytes(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).dir().filePath(copies.first())), damaged);
}

TEST_F(PlanKeeping, DamagedEntriesAreLoggedAndTheOriginalIsKeptBesideIt) {
    writePlan();
    QVariantMap objects = storedObjects();
    QVariantMap records = objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap();
    records.insert(QStringLiteral("0.700000"), platform::recordVariant(mx::MX3DPoint::pointWithX(1, 2, 3)));  // a foreign record
    objects.insert(QStringLiteral("MXTransverseViewDataDicKey"), records);
    QVariantMap radii = objects.value(QStringLiteral("MXNerveRadiusDicKey")).toMap();
    radii.insert(QStringLiteral("0.400000"), QStringLiteral("1,5"));  // a radius as text
    objects.insert(QStringLiteral("MXNerveRadiusDicKey"), radii);
    objects.insert(QStringLiteral("MXModelsDicKey"), QVariantList{QStringLiteral("slot0")});  // models as a list
    writeObjects(objects);
    const QByteArray original = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));

    platform::LogCapture log;
    // The record and the value left out are named in one alert.
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: "
                                    "section 0.70: the whole record (left out: it cannot be read); "
                                    "the nerves: the radius at section 0.40 (left out)."
                                    " A copy of the damaged plan file is kept beside it."))
        .buttons({QStringLiteral("OK")});
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    for (const char* entry : {"section record 0.700000", "nerve radius 0.400000", "MXModelsDicKey"})
        EXPECT_TRUE(log.contains(entry)) << entry;
    // What could be read came back.
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.contains(QStringLiteral("0.250000")));
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.300000")), 2.0f);
    stop();

    const QStringList copies = damagedCopies(QStringLiteral("DENTAL-OBJECTS"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(fileBytes(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).dir().filePath(copies.first())), original);
    EXPECT_TRUE(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.250000")));
}

TEST_F(PlanKeeping, AFailedSaveIsLoggedAndToldToTheUser) {
    storeCurve(archNodes(5));
    start();
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    // A folder stands where the objects file goes: the close asks, and the user closes without saving.
    ASSERT_TRUE(QDir().mkpath(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).press(QStringLiteral("Close Without Saving"));
    platform::LogCapture log;
    stop();
    EXPECT_TRUE(log.contains("plan not saved to")) << "no log line";
    EXPECT_TRUE(log.contains("OFF (the plan could not be saved)"));
    const QStringList shown = mxtest::responder().shownMessages();
    ASSERT_FALSE(mxtest::responder().shown().empty());
    EXPECT_TRUE(mxtest::responder().shown().back().request.alert.informativeText.contains(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
}

// A save that fails on a worker (the 3D view's autosave) is told on the main thread and counts as a
// failed save of the run, as one on the main thread does.
TEST_F(PlanKeeping, AFailedBackgroundSaveIsToldAndCountsAsAFailedSave) {
    storeCurve(archNodes(5));
    start();
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    ASSERT_TRUE(QDir().mkpath(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    ASSERT_FALSE(filter->planArchive().planSaveFailed());
    mxtest::expectAlert().message(QStringLiteral("Maxillon"));
    std::atomic<bool> done{false};
    platform::Dispatch::globalAsync([&] {
        filter->planArchive().archivePluginObjects();
        done = true;
    });
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return done.load(); }));
    mxtest::clock().drain();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(mxtest::responder().shown().back().request.alert.informativeText.contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(filter->planArchive().planSaveFailed());
    ASSERT_TRUE(QDir(stateFile(QStringLiteral("DENTAL-OBJECTS"))).removeRecursively());
}

// The arch-position file holds an integer: one of either width is the position restored; a number
// of another kind or a text is no position, and the start takes position 0.
TEST_F(PlanKeeping, TheArchPositionFileGivesThePositionOnlyAsAnInteger) {
    const struct {
        const char* what;
        QVariant stored;
        qint64 position;
    } cases[] = {{"a 64-bit integer", QVariant(qlonglong(2)), 2},
                 {"a 32-bit integer", QVariant(qint32(1)), 1},
                 {"a real number", QVariant(2.0), 0},
                 {"a text", QVariant(QStringLiteral("2")), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(stateFile(QStringLiteral("DENTAL-CPT"))).path());
        ASSERT_TRUE(platform::KeyedArchiver::archiveRootObjectToFile(c.stored, stateFile(QStringLiteral("DENTAL-CPT"))));
        startWithoutCurve();
        EXPECT_EQ(filter->currentCurvedPathPosition(), c.position);
        stop();
    }
}

// ---- Archives --------------------------------------------------------------------------------------

TEST_F(PlanKeeping, ArchivingWritesTheCurveWithTheRecords) {
    storeCurve(archNodes(5));
    start();
    // The curve changes (six nodes), then records are added and the plan is archived on request.
    filter->cprController()->curvedPath()->clearPath();
    drawCurve(archNodes(6));
    ASSERT_EQ(filter->cprController()->cprView->reformationView()->curvedPath()->nodeCount(), 6);
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    filter->planArchive().archivePluginObjects();
    EXPECT_EQ(curveNodesStored(), 6);
    EXPECT_TRUE(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.250000")));
    // The same from the background (the 3D view's autosave).
    filter->cprController()->curvedPath()->clearPath();
    drawCurve(archNodes(7));
    std::atomic<bool> done{false};
    platform::Dispatch::globalAsync([&] {
        filter->planArchive().archivePluginObjects();
        done = true;
    });
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return done.load(); }));
    EXPECT_EQ(curveNodesStored(), 7);
}

TEST_F(PlanKeeping, SwitchingPositionsLeavesTheOldRadiiBehind) {
    writePlan();  // position 0 has a nerve radius at 0.300000
    start();
    ASSERT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.300000")), 2.0f);
    mxtest::expectAlert()
        .message(QStringLiteral("There is no Curved Path for that position. Do you want to use a copy of the current Curved Path as new path ?"))
        .press(QStringLiteral("Yes"));
    filter->archPositions().setCurrentCurvedPathPosition(2);
    EXPECT_TRUE(filter->cprRecords().nerveRadiusDic.isEmpty());
    stop();
    EXPECT_TRUE(storedObjects(QStringLiteral("DENTAL-MAND-OBJECTS")).value(QStringLiteral("MXNerveRadiusDicKey")).toMap().isEmpty());
    EXPECT_FALSE(storedObjects().value(QStringLiteral("MXNerveRadiusDicKey")).toMap().isEmpty());
}

// ---- Resets and restores ----------------------------------------------------------------------------

TEST_F(PlanKeeping, ResetClearsRecordsNervesRadiiAndRegions) {
    writePlan();
    start();
    CPRStraightenedView* panoramic = filter->cprController()->cprView->reformationView();
    panoramic->curRoiList().push_back(std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0)));
    // A volume region the current implant still holds (no burned volume of the run's): it goes too.
    filter->implantRecords().currentImplant.ROIVolume = std::make_shared<ROI>(9, 0.5, 0.5, QPointF(0, 0));
    platform::LogCapture log;
    filter->archPositions().resetData();
    EXPECT_EQ(filter->implantRecords().currentImplant.ROIVolume, nullptr);
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nerve3DPointsDicLeft.isEmpty());
    EXPECT_TRUE(filter->cprRecords().nerveRadiusDic.isEmpty());
    EXPECT_TRUE(panoramic->curRoiList().empty());
    EXPECT_TRUE(log.contains("End reset data"));
}

TEST_F(PlanKeeping, AnUndoRestoreReplacesTheRecordsOnly) {
    writePlan();
    start();
    filter->implantPanel().showImplantInformationPanel();
    mx::TransverseViewDataDic snapshot;
    snapshot.insert(QStringLiteral("0.600000"), implantRecord(0.6f, 0));
    filter->runServices().restoreTVDWithTVD(snapshot, QStringLiteral("0.600000"));
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.keys(), QStringList{QStringLiteral("0.600000")});
    // Nerves and radii are not part of an implant snapshot.
    EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.contains(QStringLiteral("0.300000")));
    EXPECT_TRUE(filter->cprRecords().nerve3DPointsDicLeft.contains(QStringLiteral("0.300000")));
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.300000")), 2.0f);
    // The implant panel selects the key and gives it to the filter.
    EXPECT_EQ(filter->implantPanel().implantInfoWindowController()->selectedFtspKey(), QStringLiteral("0.600000"));
    EXPECT_EQ(filter->implantRecords().selectedFtspKey, QStringLiteral("0.600000"));
    EXPECT_FALSE(filter->implantRecords().isRestoringTVD);
}

TEST_F(PlanKeeping, TheRestoresFrameNudgeComesBackOnTheSameView) {
    storeCurve(archNodes(5));
    start();
    ASSERT_TRUE(pluginfx::processEventsUntil([] { return !mx::MXGlobals::needCPRViewRrefresh; }));
    CPRView* container = filter->cprController()->cprView;
    CPRStraightenedView* panoramic = container->reformationView();
    const int containerHeight = container->frame().height(), panoramicHeight = panoramic->frame().height();
    filter->archPositions().unarchiveCurvedPathForCurvedPathPosition(0);
    EXPECT_NE(panoramic->curDCM(), nullptr);  // the panoramic image was computed for the restored curve
    ASSERT_TRUE(pluginfx::processEventsUntil([] { return !mx::MXGlobals::needCPRViewRrefresh; }));
    EXPECT_EQ(container->frame().height(), containerHeight);
    EXPECT_EQ(panoramic->frame().height(), panoramicHeight);
}

// ---- The 3D window ----------------------------------------------------------------------------------

TEST_F(PlanKeeping, The3DWindowIsSetUpForPlanningAndForgottenWhenItCloses) {
    storeCurve(archNodes(5));
    int opened = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXSRViewDidOpenNotification), nullptr, this, [&](const platform::Notification&) { ++opened; });
    start();  // the stored curve prepares the 3D window
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_NE(filter->getSRView(), nullptr);
    EXPECT_EQ(opened, 1);
    // The user closes the window during the run: asked first.
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Are you sure you want to close the Surface Rendering Window?"))
        .press(QStringLiteral("Yes"));
    filter->srController()->window()->close();
    EXPECT_EQ(filter->getSRView(), nullptr);
    EXPECT_EQ(filter->srController(), nullptr);
    stop();
    // The plan saved after the window closed keeps the 3D side the window had.
    EXPECT_TRUE(storedObjects().contains(QStringLiteral("MXLockStudyModelKey")));
    EXPECT_TRUE(storedObjects().contains(QStringLiteral("MXIsMaxillaryUndefinedKey")));
}

TEST_F(PlanKeeping, OnlyABuiltGuideAsksBeforeAnImplantEdit) {
    storeCurve(archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    auto guide = std::make_shared<mx::MXDrillGuide>();
    mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(guide);
    ASSERT_FALSE(mx::SRViewMXDrillGuide(filter->getSRView()).isRenderedDrillGuide());
    EXPECT_TRUE(mx::MXGuideServices::checkDrillGuideRenderingAllowsEditing(filter->getSRView()));  // a preview guide: no question
    guide->renderMode = 0;                                        // a built guide
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    EXPECT_FALSE(mx::MXGuideServices::checkDrillGuideRenderingAllowsEditing(filter->getSRView()));
    // The implant deletion asks the same question first: "No" keeps the implant.
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    mx::implant::Entries(*filter).deleteImplant(QStringLiteral("0.250000"));
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"))->containsImplant());
}

TEST_F(PlanKeeping, TheImplantDeletionQuestionIsASheetOnTheOpenPanel) {
    storeCurve(archNodes(5));
    start();
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    filter->implantPanel().showImplantInformationPanel();
    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
    mx::hub::Alerts(*filter).alertImplantDeletionForTspKey(QStringLiteral("0.250000"));
    mxtest::clock().drain();
    ASSERT_FALSE(mxtest::responder().shown().empty());
    EXPECT_EQ(mxtest::responder().shown().back().request.kind, platform::DialogKind::Sheet);
    EXPECT_FALSE(filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"))->containsImplant());
    EXPECT_TRUE(filter->implantPanel().implantInfoWindowController()->sortedKeys().isEmpty());
}

}  // namespace
