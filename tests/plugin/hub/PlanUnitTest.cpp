// The plan on disk is one unit: its objects file carries the curve its section records lie along.
// A save killed at any of its write steps (or in the middle of a file) leaves, as the next start
// reads it, the plan saved before whole or the new one whole, never the curve of one save with the
// records of the other. A curve file that does not go with its plan file (the rest of a save that
// did not end, a damaged or foreign one) is told, kept aside, and the plan is read whole; plans
// stored before the objects file carried the curve are still read.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"
#include "plugin/hub/PlanArchive.h"
#include "plugin/plan/TransverseViewData.h"
#include "tests/support/KillPoints.h"
#include "tests/support/plugin/PluginFixture.h"

namespace planunit_test {

using pluginfx::archNodes;
using pluginfx::fileBytes;

// A plan as the next start reads it: the curve's nodes and each section's implant length.
struct StoredPlan {
    std::vector<N3Vector> nodes;
    QMap<QString, float> lengths;
    bool operator==(const StoredPlan& other) const {
        if (nodes.size() != other.nodes.size() || lengths != other.lengths) return false;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (std::abs(nodes[i].x - other.nodes[i].x) > 1e-9 || std::abs(nodes[i].y - other.nodes[i].y) > 1e-9 ||
                std::abs(nodes[i].z - other.nodes[i].z) > 1e-9)
                return false;
        return true;
    }
    std::string describe() const {
        std::string text = std::to_string(nodes.size()) + " nodes" + (nodes.empty() ? "" : " (first z " + std::to_string(nodes.front().z) + ")");
        for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) text += ", " + it.key().toStdString() + ": " + std::to_string(it.value());
        return text;
    }
};

class PlanUnit : public pluginfx::PlanRunTest {
protected:
    QString objectsFile() const { return stateFile(QStringLiteral("DENTAL-OBJECTS")); }
    QString curveFile() const { return stateFile(QStringLiteral("DENTAL-CP")); }
    QString folder() const { return QFileInfo(objectsFile()).path(); }
    QVariantMap storedObjects() const { return platform::KeyedUnarchiver::unarchiveObjectFromFile(objectsFile()).toMap(); }

    // The stored plan as read here, apart from the program: the curve the objects file carries, or
    // the curve file's for a plan that carries none.
    StoredPlan readStored() const {
        StoredPlan plan;
        const QVariantMap objects = storedObjects();
        std::shared_ptr<CPRCurvedPath> curve = platform::recordCast<CPRCurvedPath>(objects.value(QStringLiteral("MXCurvedPathKey")));
        if (!curve) curve = CPRCurvedPath::curvedPathFromFile(curveFile());
        if (curve) plan.nodes = curve->nodes();
        const QVariantMap records = objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap();
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            if (auto record = platform::recordCast<mx::TransverseViewData>(it.value())) plan.lengths.insert(it.key(), record->implantLength());
        return plan;
    }
    // The plan of the running workspace.
    StoredPlan shown() const {
        StoredPlan plan;
        if (CPRCurvedPath* curve = filter->cprController()->curvedPath()) plan.nodes = curve->nodes();
        for (auto it = filter->implantRecords().transverseViewDataDic.cbegin(); it != filter->implantRecords().transverseViewDataDic.cend(); ++it)
            if (it.value()) plan.lengths.insert(it.key(), it.value()->implantLength());
        return plan;
    }
    // The workspace's curve replaced by `nodes` (as a drawn curve is).
    void replaceCurve(const std::vector<N3Vector>& nodes) {
        CPRCurvedPath* curve = filter->cprController()->curvedPath();
        ASSERT_NE(curve, nullptr);
        curve->clearPath();
        for (const N3Vector& node : nodes) curve->addPatientNode(node);
        filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    }
    // The stored plan of writePlan (a curve of 5 nodes, an implant at 0.25), opened, then changed:
    // the curve 2 mm higher, the implant longer, a second implant.
    void openAndChangeThePlan() {
        QDir(folder()).removeRecursively();
        writePlan();
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        replaceCurve(archNodes(5, 2.0));
        filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"))->setImplantLength(1.5f);
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.700000"), implantRecord(0.7f, 0));
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
    // The files kept beside the curve file ("<file>.damaged-<date>").
    QStringList curveFilesKeptAside() const {
        return QDir(folder()).entryList({QFileInfo(curveFile()).fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    }
};

// A save of the changed plan (the curve and the records) killed after each of its write steps, and
// in the middle of each file: the next start reads the old plan whole or the new plan whole. The
// objects file, which carries the curve, is replaced first; a kill before the curve file follows
// leaves the older curve file, which the start tells and keeps aside.
TEST_F(PlanUnit, AKilledSaveLeavesTheOldPlanWholeOrTheNewOneWhole) {
    openAndChangeThePlan();
    const StoredPlan before = readStored();
    ASSERT_EQ(before.lengths.keys(), QStringList{QStringLiteral("0.250000")});
    const QByteArray curveBefore = fileBytes(curveFile());
    const killpoints::FolderSnapshot stored({folder()}, QDir(mxtest::homeDir()).filePath(QStringLiteral("kept")));
    const auto save = [this] { return filter->planArchive().archivePluginObjects(); };
    const killpoints::ChildEnd full = killpoints::runChild(save);
    ASSERT_FALSE(full.killed);
    ASSERT_EQ(full.exitCode, 0);
    // The objects file written and replaced, then the curve file.
    ASSERT_EQ(full.steps, 4);
    const StoredPlan after = readStored();
    EXPECT_EQ(after, shown());
    ASSERT_FALSE(after == before);
    ASSERT_NE(after.nodes.front().z, before.nodes.front().z);
    const qint64 largest = std::max(QFileInfo(objectsFile()).size(), QFileInfo(curveFile()).size());

    std::vector<killpoints::KillPoint> points;
    for (int step = 1; step <= full.steps; ++step) points.push_back({step, 0});
    for (const killpoints::KillPoint& drawn : killpoints::drawKillPoints(2480u, 12, full.steps, largest)) points.push_back(drawn);
    int oldPlan = 0, newPlan = 0, curveFileBehind = 0;
    for (const killpoints::KillPoint& point : points) {
        stored.restore();
        SCOPED_TRACE("killed at step " + std::to_string(point.step) + " / bytes " + std::to_string(point.bytes));
        killpoints::runChild(save, point);
        const StoredPlan left = readStored();
        EXPECT_TRUE(left == before || left == after) << left.describe();
        oldPlan += left == before;
        newPlan += left == after;
        curveFileBehind += left == after && fileBytes(curveFile()) == curveBefore;
    }
    EXPECT_GT(oldPlan, 0);
    EXPECT_GT(newPlan, 0);
    EXPECT_GT(curveFileBehind, 0);  // killed after the objects file, before the curve file

    // The start after such a kill (after the objects file was replaced): the new plan whole, the
    // older curve file told and kept aside, and the stop saves the pair anew.
    stored.restore();
    ASSERT_TRUE(killpoints::runChild(save, {2, 0}).killed);
    const killpoints::FolderSnapshot killed({folder()}, QDir(mxtest::homeDir()).filePath(QStringLiteral("killed")));
    stop();
    killed.restore();
    ASSERT_EQ(readStored(), after);
    ASSERT_EQ(fileBytes(curveFile()), curveBefore);
    const QString keptAs = QFileInfo(curveFile()).fileName() + QStringLiteral(".damaged-") +
                           platform::Dispatch::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral(
        "The Panoramic Curve file of this series holds another curve than its plan file (the last save may not have ended). The plan "
        "is shown whole, with the curve saved in its plan file. A copy of that curve file is kept beside it as %1.").arg(keptAs));
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_EQ(shown(), after) << shown().describe();
    EXPECT_EQ(curveFilesKeptAside(), QStringList{keptAs});
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(keptAs)), curveBefore);
    stop();
    EXPECT_EQ(readStored(), after);
    const auto curve = CPRCurvedPath::curvedPathFromFile(curveFile());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ((StoredPlan{curve->nodes(), after.lengths}), after);
}

// A curve file beside a plan that carries its curve: the same curve or none is no news; another
// curve, one cut short or one that cannot be opened is told once, the plan comes back whole with
// its own curve, and the curve file is kept aside (copied at the start, or, when it cannot be
// opened, moved aside by the first save) before the plan's curve is saved over it.
TEST_F(PlanUnit, ACurveFileThatDoesNotGoWithItsPlanIsToldAndKeptAside) {
    const QString told = QStringLiteral(" The plan is shown whole, with the curve saved in its plan file. A copy of that curve file is "
                                        "kept beside it as %1.");
    const struct {
        const char* what;
        std::function<void(const QString& curve)> make;
        // What the alert begins with (empty: no alert) and whether that is all before `told`.
        QString begins;
        bool whole;
    } cases[] = {
        {"the same curve", [](const QString&) {}, QString(), true},
        {"no curve file", [](const QString& curve) { ASSERT_TRUE(QFile::remove(curve)); }, QString(), true},
        {"another curve",
         [](const QString& curve) { ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(CPRCurvedPath(archNodes(6, -3.0)), curve)); },
         QStringLiteral("The Panoramic Curve file of this series holds another curve than its plan file (the last save may not have ended)."),
         true},
        {"a curve file cut short",
         [](const QString& curve) {
             const QByteArray bytes = fileBytes(curve);
             ASSERT_TRUE(platform::writeFileAtomically(curve, bytes.left(bytes.size() / 2)));
         },
         QStringLiteral("The Panoramic Curve file of this series could not be read ("), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        writePlan();
        const StoredPlan plan = readStored();
        ASSERT_EQ(plan.nodes.size(), 5u);
        c.make(curveFile());
        const QByteArray curveBytes = fileBytes(curveFile());
        const QString keptAs = QFileInfo(curveFile()).fileName() + QStringLiteral(".damaged-") +
                               platform::Dispatch::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        const bool alert = !c.begins.isEmpty();
        if (alert) mxtest::expectAlert().message(QStringLiteral("Maxillon"));
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);  // no curve in the host's window
        start();
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        if (alert) {
            ASSERT_EQ(mxtest::responder().shown().size(), 1u);
            const QString text = mxtest::responder().shown().back().request.alert.informativeText;
            if (c.whole)
                EXPECT_EQ(text, c.begins + told.arg(keptAs));
            else
                EXPECT_TRUE(text.startsWith(c.begins) && text.endsWith(QStringLiteral(").") + told.arg(keptAs)) &&
                            !text.contains(QStringLiteral("()")))
                    << text.toStdString();
            EXPECT_EQ(curveFilesKeptAside(), QStringList{keptAs});
            EXPECT_EQ(fileBytes(QDir(folder()).filePath(keptAs)), curveBytes);
        } else {
            EXPECT_TRUE(mxtest::responder().shown().empty());
            EXPECT_TRUE(curveFilesKeptAside().isEmpty());
        }
        EXPECT_EQ(shown(), plan) << shown().describe();
        stop();
        EXPECT_EQ(readStored(), plan);
        const auto curve = CPRCurvedPath::curvedPathFromFile(curveFile());
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->nodes().size(), plan.nodes.size());
        if (alert) {
            EXPECT_EQ(fileBytes(QDir(folder()).filePath(keptAs)), curveBytes);
        }
        mxtest::responder().clear();
    }
}

// A symbolic link at the curve path of a plan that carries its curve: told (it is not read), the
// plan comes back whole, and the first save moves the link aside (never writing through it) and
// says so before it writes the plan's curve there.
TEST_F(PlanUnit, ALinkAtTheCurvePathIsNotReadAndTheWholePlanComesBack) {
    writePlan();
    const StoredPlan plan = readStored();
    const QString notes = QDir(mxtest::homeDir()).filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(platform::writeFileAtomically(notes, "the user's notes"));
    ASSERT_TRUE(QFile::remove(curveFile()));
    ASSERT_TRUE(QFile::link(notes, curveFile()));
    const QString link = QStringLiteral("it is a symbolic link, which is neither read nor written through");
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(
        QStringLiteral("The Panoramic Curve file of this series cannot be read: %1. The plan is shown whole, with the curve saved in its plan "
                       "file.").arg(link));
    viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
    start();
    EXPECT_EQ(shown(), plan) << shown().describe();
    const QString keptAs = QFileInfo(curveFile()).fileName() + QStringLiteral(".damaged-") +
                           platform::Dispatch::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(
        QStringLiteral("The stored curve file of this series, which could not be read (%1), was moved aside as %2 so that the plan can be "
                       "saved there.").arg(link, keptAs));
    stop();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo(curveFile()).isSymLink());
    const auto curve = CPRCurvedPath::curvedPathFromFile(curveFile());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ((StoredPlan{curve->nodes(), plan.lengths}), plan);
    EXPECT_EQ(QFile::symLinkTarget(QDir(folder()).filePath(keptAs)), notes);
    EXPECT_EQ(fileBytes(notes), QByteArray("the user's notes"));
}

// A plan stored before the objects file carried the curve (the curve in the curve file only) is
// read as it was; the next save stores it as one unit.
TEST_F(PlanUnit, APlanStoredTheEarlierWayIsStillRead) {
    writePlan();
    const StoredPlan plan = readStored();
    storeTheEarlierWay();
    ASSERT_FALSE(storedObjects().contains(QStringLiteral("MXCurvedPathKey")));
    ASSERT_EQ(readStored(), plan);
    start();
    EXPECT_EQ(shown(), plan) << shown().describe();
    EXPECT_TRUE(mxtest::responder().shown().empty());
    stop();
    ASSERT_TRUE(storedObjects().contains(QStringLiteral("MXCurvedPathKey")));
    EXPECT_EQ(readStored(), plan);
}

}  // namespace planunit_test
