// The plan of a series written to and restored from "3DSTATE" by real starts and stops of the
// plug-in on the jaw phantom, the arch positions, the planarity check and the safety of the files.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/STLFiles.h"
#include "tests/support/plugin/PluginFixture.h"
#include "platform/Log.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXPlanArchiveEntries.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "host/plugins/HostNotifications.h"
#include "platform/NotificationCenter.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/hub/PlanArchive.h"
#include "plugin/models/RunRecords.h"
#include "host/records/CPRCurvedPath.h"

namespace {

using pluginfx::archNodes;

using pluginfx::fileBytes;
using PlanArchive = pluginfx::PlanRunTest;

// Shared by the two key-order tests, which walk it front to back, so the sequence here is part of
// what they check and not just the names. The test without a 3D window also expects the stored map
// to hold exactly twelve entries, so a key added to this side of the file must be put here in its
// place and that count raised.
const char* const kAlwaysWritten[] = {"MXSessionIdKey", "MXCPRXFlippedKey", "MXCPRYFlippedKey", "MXTransverseViewDataDicKey",
                                      "MXRightNervePointDicKey", "MXLeftNervePointDicKey", "MXNerveRadiusDicKey",
                                      "MX3DPointsRightNerveDicKey", "MX3DPointsLeftNerveDicKey", "MXModelsDicKey",
                                      "MXPlaneClippingArrayKey", "MXCurvedPathKey"};

// Position of each key in the file text, in order; -1 when one is missing or out of order.
int lastKeyInOrder(const QByteArray& text, const std::vector<const char*>& keys) {
    // The search position doubles as the result. It starts at 0, moves to each hit and is handed
    // back at the end, so a caller needs no more than a check for 0 or above.
    int at = 0;
    for (const char* key : keys) {
        // The key is searched with its quotes and colon, so a string value with the same text does
        // not match. Searching from the previous hit makes order count: for keys A, B in a text
        // holding B before A, A is found, B is not found after it, and the result is -1. Other
        // keys may stand between two listed ones.
        const int found = text.indexOf(QByteArray("\"") + key + "\":", at);
        if (found < 0) return -1;
        at = found;
    }
    return at;
}

// Checks the written file twice, as text for the order of the keys and as an unarchived map for
// their number, since a QVariantMap sorts its keys and would hide the order.
TEST_F(PlanArchive, WithoutA3DWindowTheObjectsFileHoldsTheTwelveKeysInOrder) {
    startWithoutCurve();  // no curve at start: no 3D window is prepared
    ASSERT_EQ(filter->srController(), nullptr);
    // The curve is filled after the start, so the run has a plan to write but no 3D side. Five
    // nodes are more than the two a stored plan needs. The edit is reported by hand on the next
    // line because the nodes are put straight into the curve.
    for (const N3Vector& node : archNodes(5)) filter->cprController()->curvedPath()->addPatientNode(node);
    filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    stop();
    const QByteArray text = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));
    EXPECT_GE(lastKeyInOrder(text, std::vector<const char*>(std::begin(kAlwaysWritten), std::end(kAlwaysWritten))), 0) << text.constData();
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    // Keys in the right order could still be joined by further ones, which the text search skips.
    // The exact size rules that out.
    EXPECT_EQ(objects.size(), 12);
    // The last one is the curve itself (the plan is one file).
    const auto curve = platform::recordCast<CPRCurvedPath>(objects.value(QStringLiteral("MXCurvedPathKey")));
    // The cast gives null when the entry is missing or holds something else, so this must stop the
    // test before the curve is dereferenced.
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->nodeCount(), 5);
    // Compares the stored type itself, because a conversion such as toInt() would also accept a
    // long or a numeric string.
    EXPECT_EQ(objects.value(QStringLiteral("MXSessionIdKey")).userType(), int(QMetaType::Int));
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-CP"))));
}

TEST_F(PlanArchive, ThePlanCarriesTheSecondsFromThe2001ReferenceToTheRunsStart) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // The start is bracketed by two readings of the clock in whole seconds, one taken before it
    // and one just after. With readings of 100 and 101, a stored value of 100 or 101 passes. The
    // upper reading is taken before the edit and the stop, so the value has to stem from the start
    // and not from the time of writing.
    const qint64 before = reference.secsTo(QDateTime::currentDateTimeUtc());
    startWithoutCurve();
    const qint64 started = reference.secsTo(QDateTime::currentDateTimeUtc());
    for (const N3Vector& node : archNodes(5)) filter->cprController()->curvedPath()->addPatientNode(node);
    filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    stop();
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    const qint64 session = objects.value(QStringLiteral("MXSessionIdKey")).toLongLong();
    EXPECT_GE(session, before);
    EXPECT_LE(session, started);
}

TEST_F(PlanArchive, WithA3DWindowThe3DObjectsFollowInOrder) {
    writePlan();  // the stored curve prepares a (hidden) 3D window at start
    const QByteArray text = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));
    std::vector<const char*> keys(std::begin(kAlwaysWritten), std::end(kAlwaysWritten));
    // These are not all the 3D keys. The forward search passes over others that stand between
    // them, and the complete order is checked by the test of the registered entries.
    for (const char* key : {"MXAllMeasurementsKey", "MXAllMeasurements1Key", "MXAllMeasurements2Key", "MXLockStudyModelKey",
                            "MXLockWaxUpKey", "MXLockAntagonistKey", "MXIsMaxillaryUndefinedKey", "MXIsMaxillaryKey"})
        keys.push_back(key);
    EXPECT_GE(lastKeyInOrder(text, keys), 0) << text.constData();
}

// Sets a lock, the jaw and one ruler in a first run, stops so that they are written, and looks for
// them in the view of a second run. The wax-up lock, which was not set, has to come back open, so
// a mix-up of the lock entries shows.
TEST_F(PlanArchive, The3DObjectsComeBackWhenThe3DViewIsConfigured) {
    storeCurve(archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    // A working model (with its model file) to lock.
    ASSERT_TRUE(mx::models::Import(filter->getSRView())
                    .addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::boxMesh(), false, QStringLiteral("/scans/Scan.stl")));
    mx::models::Locks(filter->getSRView()).lockStudyModel(true);
    mx::models::Jaw(filter->getSRView()).setIsMaxillary(true);
    // The call yields a reference to the ruler's own array, so assigning to it changes the ruler
    // in the view directly.
    mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray() = {QVariant::fromValue(platform::Point3D{1, 2, 3})};
    stop();
    start();
    // The stop ended the first run with its view, so the view is asked for again here and tested
    // before use.
    ASSERT_NE(filter->getSRView(), nullptr);
    EXPECT_TRUE(mx::models::Locks(filter->getSRView()).isStudyModelLocked());
    EXPECT_FALSE(mx::models::Locks(filter->getSRView()).isWaxUpLocked());
    EXPECT_FALSE(mx::models::Jaw(filter->getSRView()).getIsMaxillaryUndefined());
    EXPECT_TRUE(mx::models::Jaw(filter->getSRView()).getIsMaxillary());
    const QVariantList points = mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray();
    // The size is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points.front().value<platform::Point3D>(), (platform::Point3D{1, 2, 3}));
}

// The features register the 3D side's entries from static registrars of their own files, which run
// when the plug-in library loads; their numbers give the file's order.
TEST(PlanArchiveEntries, EveryFeatureRegistersItsKeysInTheFilesOrder) {
    // Compares the complete list in order, so a feature that adds, drops or renumbers an entry has
    // to change this list too. The sixteen keys include ones that a given plan may leave out, such
    // as the single teeth.
    EXPECT_EQ(mx::PlanArchiveEntries::keys(),
              (QStringList{"MXAllTeethPropsKey", "MXSmileLineKey", "MXToothArchKey", "MXToothPathKey", "MXGlassBallKey",
                           "MXGlassBallRadiusKey", "MXAllMeasurementsKey", "MXAllMeasurements1Key", "MXAllMeasurements2Key", "MXDrillGuideKey",
                           "MXLockStudyModelKey", "MXLockWaxUpKey", "MXLockAntagonistKey", "MXIsMaxillaryUndefinedKey",
                           "MXIsMaxillaryKey", "MXArticulatorKey"}));
}

// The plan is written by the close on the main thread and by delayed saves on workers, each from a
// snapshot taken on the main thread. A worker that ends after a newer snapshot was written (a busy
// machine) leaves the newer plan and curve in place; a still newer snapshot is written again.
TEST(PlanWriteOrder, AnOlderSnapshotEndingLaterLeavesTheNewerPlan) {
    // The folder and the files in it go away with this object, so it has to outlive the writes and
    // the reads below.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString objects = folder.filePath(QStringLiteral("objects"));
    const QString curve = folder.filePath(QStringLiteral("curve"));
    using Archive = mx::hub::PlanArchive;
    // Makes a plan of one entry whose list length tells which write reached the disk: plan(2)
    // stores [0, 1] and is read back as 2.
    auto plan = [](int measurements) {
        QVariantList list;
        for (int i = 0; i < measurements; ++i) list << QVariant(i);
        return std::vector<std::pair<QString, QVariant>>{{QStringLiteral("MXAllMeasurementsKey"), list}};
    };
    // Reads the file anew at each call, so it reports what is on disk. A missing file or key
    // converts to an empty list and gives 0, which matches none of the sizes expected below.
    auto storedMeasurements = [&] {
        return platform::KeyedUnarchiver::unarchiveObjectFromFile(objects).toMap().value(QStringLiteral("MXAllMeasurementsKey")).toList().size();
    };
    // Gives -1 when no curve can be read, which keeps a failed read apart from a curve without
    // nodes.
    auto storedNodes = [&] {
        const std::shared_ptr<CPRCurvedPath> read = CPRCurvedPath::curvedPathFromFile(curve);
        return read ? int(read->nodes().size()) : -1;
    };
    const CPRCurvedPath twoNodes({N3VectorMake(0, 0, 0), N3VectorMake(10, 0, 0)});
    const CPRCurvedPath threeNodes({N3VectorMake(0, 0, 0), N3VectorMake(10, 0, 0), N3VectorMake(20, 5, 0)});

    // The numbers are taken in the order of the snapshots, while the writes below run the other
    // way round. This plays a slow worker without needing threads.
    const quint64 older = Archive::takePlanSnapshotNumber();
    const quint64 newer = Archive::takePlanSnapshotNumber();
    ASSERT_LT(older, newer);
    // The newer snapshot lands first, with two measurements and three nodes, so that the older one
    // has something it must not replace.
    ASSERT_TRUE(Archive::writePluginObjects(plan(2), objects, newer));
    ASSERT_TRUE(Archive::writeCurve(threeNodes, curve, newer));
    // A declined write still answers true: the file already holds a newer plan, so the caller has
    // no failure to handle. The stored sizes below, not this answer, show that the write was left
    // out.
    EXPECT_TRUE(Archive::writePluginObjects(plan(1), objects, older));
    EXPECT_TRUE(Archive::writeCurve(twoNodes, curve, older));
    EXPECT_EQ(storedMeasurements(), 2);
    EXPECT_EQ(storedNodes(), 3);
    // The declined writes left no temporary file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{QStringLiteral("curve"), QStringLiteral("objects")}));

    // The same snapshot written again, and a newer one, are written.
    EXPECT_TRUE(Archive::writePluginObjects(plan(3), objects, newer));
    // Equal numbers are accepted, so just a strictly older snapshot is declined. Here the number
    // that stored two measurements is used again and the file now holds three.
    EXPECT_EQ(storedMeasurements(), 3);
    const quint64 newest = Archive::takePlanSnapshotNumber();
    EXPECT_TRUE(Archive::writePluginObjects(plan(4), objects, newest));
    EXPECT_TRUE(Archive::writeCurve(twoNodes, curve, newest));
    EXPECT_EQ(storedMeasurements(), 4);
    // The curve shrinks from three nodes to two, which shows that the snapshot number decides and
    // not the amount of data.
    EXPECT_EQ(storedNodes(), 2);
}

// Every object of the 3D view, each with values of its own, for the tests of the objects file's 3D side.
// (The single teeth cannot be placed yet, so their entry is never written.)
QVariantList points3D(std::initializer_list<platform::Point3D> points) {
    // Each point is wrapped in a QVariant because the restore calls and the getters deal in
    // QVariantList. The same helper builds the input and the expected value, so lists can be
    // compared whole.
    QVariantList list;
    for (const platform::Point3D& point : points) list.push_back(QVariant::fromValue(point));
    return list;
}

// The values set here are tied to both the expected text file and the read-back test, so a change
// must be made in all three places. The function is void because ASSERT macros return without a
// value. A failed one leaves this function but not the calling test, which goes on. The fractions
// used are exact in binary, so they can be compared without a tolerance.
void fillEvery3DObject(SRView* view) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::boxMesh(), false, QStringLiteral("/scans/Scan.stl")));
    // The lock follows the import because it needs a working model to act on.
    mx::models::Locks(view).lockStudyModel(true);
    // The lower jaw is chosen here, so together with the tests that set the upper jaw both values
    // of a defined jaw are covered.
    mx::models::Jaw(view).setIsMaxillary(false);
    mx::SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(points3D({{1.5, 2, 3}, {-4, 5.25, 6}}));
    auto arch = std::make_shared<mx::MX3DTeeth>();
    arch->isMaxillary = false;
    arch->numberOfTeeth = 12;
    arch->xOffset = 1.25;
    mx::SRViewMXTooth(view).set3DTeeth(arch);
    mx::SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(points3D({{7, 8, 9}, {10, 11, 12.5}, {13, 14, 15}}));
    mx::SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(points3D({{-1, -2, -3}}));
    mx::SRViewMXRuler rulers(view);
    // The index goes into the points so that swapped rulers are noticed: ruler 0 gets (0, 1, 2)
    // and (3, 0.5, 5), ruler 2 gets (2, 1, 2) and (3, 2.5, 5).
    for (int i = 0; i < 3; ++i)
        mx::analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(points3D({{double(i), 1, 2}, {3, double(i) + 0.5, 5}}), i);
    auto guide = std::make_shared<mx::MXDrillGuide>();
    // The type is set before the sizes because it brings a width and an offset of its own. Set
    // afterwards, it would replace the zeros given below and the written text would change.
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guide->setThickness(2.5f);
    guide->setWidth(0.0f);  // the type's width and offset back to the values the file has always held
    guide->setAxialOffset(0.0f);
    guide->point3DPositionArray = {platform::boxed(platform::Point3D(1.5, -2.25, 30.125)), platform::boxed(platform::Point3D(-4, 5, 6.5))};
    mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
    mx::SRViewMXArticulator articulator(view);
    // The articulator has to be loaded before it can be asked for, and the assertion covers the
    // case that loading gave none.
    articulator.loadMXArticulator();
    ASSERT_NE(articulator.getArticulator(), nullptr);
    QVariantList properties = articulator.getArticulator()->getArticulatorProperties();
    ASSERT_FALSE(properties.isEmpty());
    // Shifting one value by 1.5 makes the set differ from what loading gave, so a restore that
    // merely brought the initial values back would not pass. The list is a copy, hence the call
    // that hands it back to the articulator.
    properties[0] = QVariant(properties[0].toDouble() + 1.5);
    articulator.getArticulator()->setArticulatorPropertiesWithArray(properties);
}

// The objects file's text from its first 3D key on (the keys before it hold the session id).
QByteArray the3DSideOf(const QByteArray& text) {
    // The smile line is the first 3D entry in these files because the single teeth, which come
    // before it in the order, are not written. Should they be written one day, their entry would
    // be cut off here. A text without the key gives an empty result, which the caller asserts
    // against.
    const int at = text.indexOf("\"MXSmileLineKey\":");
    return at < 0 ? QByteArray() : text.mid(at);
}

QString expected3DSidePath() {
    // MX_SOURCE_DIR has to name the source tree. When it is not set the path is relative, so the
    // file is looked for under the current directory.
    return QDir(qEnvironmentVariable("MX_SOURCE_DIR")).filePath(QStringLiteral("tests/plugin/hub/PlanArchive3DSide.expected"));
}

// Every 3D object is written under its key, in its place and in its form, exactly as the file the
// 3D side's entries have always produced (the expected text was written by that code).
TEST_F(PlanArchive, Every3DObjectIsWrittenAsBefore) {
    storeCurve(archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    fillEvery3DObject(filter->getSRView());
    stop();
    const QByteArray written = the3DSideOf(fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    // Stops before the block below could store an empty text as the expected one.
    ASSERT_FALSE(written.isEmpty());
    // A run with this variable set, even to an empty value, replaces the expected file. The
    // comparison after it then reads what was just written, so such a run says nothing about a
    // change of format. The block ends before that read so that the QFile is closed and its data
    // flushed.
    if (qEnvironmentVariableIsSet("MX_WRITE_EXPECTED")) {
        QFile out(expected3DSidePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
    }
    EXPECT_EQ(written, fileBytes(expected3DSidePath()));
}

// The same file read back gives every object of the 3D view its stored value again.
TEST_F(PlanArchive, Every3DObjectIsReadBack) {
    storeCurve(archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    fillEvery3DObject(filter->getSRView());
    // The values are taken while the first run's view still exists, and after the shift made when
    // filling it, so they are the ones the stop is about to store.
    const QVariantList articulatorValues = mx::SRViewMXArticulator(filter->getSRView()).getArticulator()->getArticulatorProperties();
    stop();
    start();
    // A new start has its own view, so the pointer is fetched after it and not carried over from
    // the first run.
    SRView* view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    // The getter may give no value at all. Falling back to an empty list turns that into a plain
    // mismatch instead of an exception.
    EXPECT_EQ(mx::SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray().value_or(QVariantList()), points3D({{1.5, 2, 3}, {-4, 5.25, 6}}));
    const auto arch = mx::SRViewMXTooth(view).get3DTeeth();
    ASSERT_NE(arch, nullptr);
    EXPECT_FALSE(arch->isMaxillary);
    EXPECT_EQ(arch->numberOfTeeth, 12);
    EXPECT_EQ(arch->xOffset, 1.25);
    EXPECT_EQ(mx::SRViewMXToothPath(view).getTeethPathPoint3DPositionArray().value_or(QVariantList()),
              points3D({{7, 8, 9}, {10, 11, 12.5}, {13, 14, 15}}));
    EXPECT_EQ(mx::SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray().value_or(QVariantList()), points3D({{-1, -2, -3}}));
    mx::SRViewMXRuler rulers(view);
    // Puts the three getters in index order, so that the loop can match ruler i with the points
    // that the filling made for index i.
    mx::MXRuler* ruler[] = {rulers.getRuler0(), rulers.getRuler1(), rulers.getRuler2()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(ruler[i], nullptr) << i;
        EXPECT_EQ(ruler[i]->point3DPositionArray(), points3D({{double(i), 1, 2}, {3, double(i) + 0.5, 5}})) << i;
    }
    const auto guide = mx::SRViewMXDrillGuide(view).getDrillGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->type(), mx::MXDrillGuideTypeToothSupported);
    EXPECT_EQ(guide->thickness(), 2.5f);
    EXPECT_EQ(guide->point3DPositionArray.size(), 2);
    EXPECT_TRUE(mx::models::Locks(view).isStudyModelLocked());
    EXPECT_FALSE(mx::models::Locks(view).isWaxUpLocked());
    EXPECT_FALSE(mx::models::Locks(view).isAntagonistLocked());
    EXPECT_FALSE(mx::models::Jaw(view).getIsMaxillaryUndefined());
    EXPECT_FALSE(mx::models::Jaw(view).getIsMaxillary());
    mx::SRViewMXArticulator articulator(view);
    // The articulator is loaded here just as when the values were set, and loading must give the
    // stored values. Entry 0 was shifted by 1.5, so a set of initial values would be noticed.
    articulator.loadMXArticulator();
    ASSERT_NE(articulator.getArticulator(), nullptr);
    EXPECT_EQ(articulator.getArticulator()->getArticulatorProperties(), articulatorValues);
}

// The 3D side of a plan (rulers, locks, the jaw) outlives a 3D window that closes before the
// workspace: when the application quits (its windows close in any order) and when the user closes
// the 3D window, then the workspace. The next start restores it.
TEST_F(PlanArchive, The3DSideSurvivesA3DWindowClosedBeforeTheWorkspace) {
    // Both ways run through the same checks below. The name goes into the failure messages, since
    // a line number alone would not tell which way failed.
    const struct {
        const char* name;
        std::function<void(mx::MaxillonPluginFilter*)> close3D;
    } ways[] = {
        {"the application quits",
         [](mx::MaxillonPluginFilter* f) {
             // The notification goes out before the window closes, as at a real quit, so the close
             // happens with the plug-in already told that the application ends.
             platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSApplicationWillTerminateNotification),
                                                                static_cast<const void*>(QCoreApplication::instance()));
             f->srController()->window()->close();
         }},
        {"the user closes the 3D window", [](mx::MaxillonPluginFilter* f) { pluginfx::close3DWindow(f); }},
    };
    for (const auto& way : ways) {
        storeCurve(archNodes(5));
        start();
        ASSERT_NE(filter->getSRView(), nullptr) << way.name;
        ASSERT_TRUE(mx::models::Import(filter->getSRView()).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::boxMesh(), false, QStringLiteral("/scans/Scan.stl")));
        mx::models::Locks(filter->getSRView()).lockStudyModel(true);
        mx::models::Jaw(filter->getSRView()).setIsMaxillary(true);
        mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray() = {QVariant::fromValue(platform::Point3D{1, 2, 3})};
        way.close3D(filter);
        // Makes sure that the stop below runs without a 3D window. The 3D entries it writes must
        // then come from what was kept at the close, since there is no view left to read them
        // from.
        ASSERT_EQ(filter->srController(), nullptr) << way.name;
        stop();
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
        EXPECT_TRUE(objects.value(QStringLiteral("MXLockStudyModelKey")).toBool()) << way.name;
        // The default of true makes a missing key count as an undefined jaw, so the check fails if
        // the entry was not written.
        EXPECT_FALSE(objects.value(QStringLiteral("MXIsMaxillaryUndefinedKey"), true).toBool()) << way.name;
        EXPECT_TRUE(objects.value(QStringLiteral("MXIsMaxillaryKey")).toBool()) << way.name;
        EXPECT_EQ(objects.value(QStringLiteral("MXAllMeasurements1Key")).toList().size(), 1) << way.name;
        start();
        ASSERT_NE(filter->getSRView(), nullptr) << way.name;
        EXPECT_TRUE(mx::models::Locks(filter->getSRView()).isStudyModelLocked()) << way.name;
        EXPECT_FALSE(mx::models::Jaw(filter->getSRView()).getIsMaxillaryUndefined()) << way.name;
        EXPECT_TRUE(mx::models::Jaw(filter->getSRView()).getIsMaxillary()) << way.name;
        const QVariantList points = mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray();
        ASSERT_EQ(points.size(), 1) << way.name;
        EXPECT_EQ(points.front().value<platform::Point3D>(), (platform::Point3D{1, 2, 3})) << way.name;
        // Opened again in the same run, the 3D window shows what it showed when it closed.
        mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray() = {QVariant::fromValue(platform::Point3D{4, 5, 6})};
        // The ruler was just moved to (4, 5, 6) while the last stop stored (1, 2, 3), so the
        // reopened window cannot pass by showing the values from the start of the run.
        pluginfx::close3DWindow(filter);
        filter->view3DWindow().openSRViewer();
        ASSERT_NE(filter->getSRView(), nullptr) << way.name;
        const QVariantList again = mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray();
        ASSERT_EQ(again.size(), 1) << way.name;
        EXPECT_EQ(again.front().value<platform::Point3D>(), (platform::Point3D{4, 5, 6})) << way.name;
        stop();
        // Both ways use the same documents folder. Without removing the state, the second way
        // would find the plan of the first and could pass on it.
        for (const char* folder : {"3DSTATE", "MAXILLON"}) ASSERT_TRUE(QDir(QDir(documents()).filePath(QLatin1String(folder))).removeRecursively());
    }
}

// The start restores the 2D side first; a delayed archive then (the restored section holds an
// implant) writes before the 3D window has restored its side: it keeps the stored 3D side.
TEST_F(PlanArchive, AnArchiveBeforeThe3DRestoreKeepsThe3DSide) {
    storeCurve(archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    // The implant is put at the section whose key the implant records hold at the moment, so the
    // next start restores a section with an implant and thereby sets off the early archive. Its
    // position is read back from that key, which keeps the key and the record in agreement.
    filter->implantRecords().transverseViewDataDic.insert(filter->implantRecords().ftspKey, implantRecord(filter->implantRecords().ftspKey.toFloat(), 0));
    mx::models::Jaw(filter->getSRView()).setIsMaxillary(true);
    mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray() = {QVariant::fromValue(platform::Point3D{1, 2, 3})};
    stop();
    const QString path = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    start();
    // Lets the background write finish first. Without the wait the file could still be the one
    // from the earlier stop, and the checks on it would prove nothing.
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    ASSERT_NE(filter->getSRView(), nullptr);
    EXPECT_EQ(mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray().size(), 1);
    EXPECT_FALSE(mx::models::Jaw(filter->getSRView()).getIsMaxillaryUndefined());
    // Whatever was written meanwhile still holds the 3D side.
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(path).toMap();
    EXPECT_EQ(objects.value(QStringLiteral("MXAllMeasurements1Key")).toList().size(), 1);
    // Asked with a default of true, so an early write that dropped the 3D side would read as
    // undefined and fail.
    EXPECT_FALSE(objects.value(QStringLiteral("MXIsMaxillaryUndefinedKey"), true).toBool());
    EXPECT_TRUE(objects.value(QStringLiteral("MXIsMaxillaryKey")).toBool());
}

// A plan written while the 3D window is being set up (here while the user reads that a model did
// not come back, before the rulers, locks and jaw are loaded into the view) keeps the stored 3D
// side, and the view then restores it.
TEST_F(PlanArchive, APlanWrittenDuringThe3DSetUpKeepsThe3DSide) {
    storeCurve(archNodes(5));
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    ASSERT_TRUE(mx::models::Import(filter->getSRView()).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::boxMesh(), false, QStringLiteral("/scans/Scan.stl")));
    mx::models::Jaw(filter->getSRView()).setIsMaxillary(true);
    mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray() = {QVariant::fromValue(platform::Point3D{1, 2, 3})};
    // The path of the stored model comes from the run's records, so it is read before the stop.
    // The file is damaged between the two runs.
    const QString modelFile = mx::models::RunRecords::of(*filter).modelsDictionary.value(QStringLiteral("MXSRTSStudyModelKey")).toString();
    stop();
    // Bytes that are no model make the restore fail, and that raises the alert during which the
    // plan is written.
    ASSERT_TRUE(mxtest::writeBytes(modelFile, "not a model"));
    bool written = false;
    // The action runs while the alert is up, that is inside the start below and before the rulers,
    // locks and jaw reach the view. It writes to a local variable by reference, which is still
    // alive then.
    mxtest::expectAlert().message(QStringLiteral("Model Not Restored")).whileShown([&] { written = filter->planArchive().archivePluginObjects(); });
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    // The flag began as false, so this shows both that the action ran and that its save reported
    // success.
    EXPECT_TRUE(written);
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    EXPECT_EQ(objects.value(QStringLiteral("MXAllMeasurements1Key")).toList().size(), 1);
    EXPECT_TRUE(objects.value(QStringLiteral("MXIsMaxillaryKey")).toBool());
    EXPECT_EQ(mx::SRViewMXRuler(filter->getSRView()).getRuler1()->point3DPositionArray().size(), 1);
    EXPECT_TRUE(mx::models::Jaw(filter->getSRView()).getIsMaxillary());
}

// The first stop writes a plan without 3D entries and the second one writes them from a view that
// had nothing to restore. The jaw has to stay undefined through both.
TEST_F(PlanArchive, APlanSavedWithoutA3DWindowLeavesTheJawUndefined) {
    startWithoutCurve();
    for (const N3Vector& node : archNodes(5)) filter->cprController()->curvedPath()->addPatientNode(node);
    filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    stop();
    start();  // the stored curve prepares the 3D window, which restores its side of the plan
    ASSERT_NE(filter->getSRView(), nullptr);
    EXPECT_TRUE(mx::models::Jaw(filter->getSRView()).getIsMaxillaryUndefined());
    // Saving never asks which jaw it is (an unexpected alert fails the test): the jaw is stored as
    // it stands, undefined.
    stop();
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    // The undefined flag is the one that proves the entry was written, as a missing key would
    // convert to false. The check on the next line would also hold without its key.
    EXPECT_TRUE(objects.value(QStringLiteral("MXIsMaxillaryUndefinedKey")).toBool());
    EXPECT_FALSE(objects.value(QStringLiteral("MXIsMaxillaryKey")).toBool());
}

TEST_F(PlanArchive, NextStartRestoresThePlan) {
    writePlan();
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    ASSERT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);
    // Sections are keyed by their position written with six decimals, so 0.25 is stored as
    // "0.250000". A lookup with a shorter form such as "0.25" finds nothing.
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->containsImplant());
    EXPECT_FLOAT_EQ(record->implantLength(), 1.2f);
    ASSERT_NE(record->drillSleeve(), nullptr);
    // The expected length is multiplied in float and widened afterwards. In float, 1.2f times 10
    // rounds to 12.0, whereas the same product in double is about 12.0000005, which this
    // comparison would reject.
    EXPECT_DOUBLE_EQ(record->drillSleeve()->implantLength(), double(1.2f * 10.0f));
    EXPECT_EQ(record->roiList()->size(), 1u);
    EXPECT_EQ(filter->cprRecords().nervePointDicLeft.value(QStringLiteral("0.300000")), (platform::Point2D{1.5, -2.5}));
    // A missing key gives a null pointer here, so this has to hold before z() is read.
    ASSERT_TRUE(filter->cprRecords().nerve3DPointsDicLeft.value(QStringLiteral("0.300000")));
    EXPECT_DOUBLE_EQ(filter->cprRecords().nerve3DPointsDicLeft.value(QStringLiteral("0.300000"))->z(), 3.0);
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.300000")), 2.0f);
    EXPECT_EQ(mx::models::RunRecords::of(*filter).modelsDictionary.value(QStringLiteral("slot0")).toString(), QStringLiteral("/models/study.stl"));
    EXPECT_EQ(filter->cprController()->curvedPath()->nodeCount(), 5);
}

// One node short of the two that a plan needs. Neither the curve nor the objects may be written
// then, as either file alone would leave half a plan for the next start.
TEST_F(PlanArchive, CurveOfOneNodeIsNeverWritten) {
    startWithoutCurve();
    filter->cprController()->curvedPath()->addPatientNode(archNodes(1).front());
    filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    // The capture has to exist before the stop, because the message is logged during it.
    platform::LogCapture log;
    stop();
    // The text speaks of a count of 0, yet it is logged for this curve of one node as well. The
    // test matches the wording, so rephrasing the message means changing it here.
    EXPECT_TRUE(log.contains("Maxillon : *** CurvedPath.nodes.count == 0 : nothing to archive"));
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-CP"))));
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
}

// A save asked for by a feature (the models' files) is told whether the plan was stored: without a
// curve of two nodes nothing is, and the model files it replaced must stay.
TEST_F(PlanArchive, ASaveWithoutACurveOfTwoNodesAnswersThatNothingWasStored) {
    startWithoutCurve();
    mx::MXRunServices& run = filter->runServices();
    // Follows the threshold step by step with the same calls: no nodes gives false, one node gives
    // false, two nodes give true. The file has to agree with the answer at both ends.
    EXPECT_FALSE(run.archivePluginObjects());
    const std::vector<N3Vector> nodes = archNodes(2);
    filter->cprController()->curvedPath()->addPatientNode(nodes[0]);
    filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    EXPECT_FALSE(run.archivePluginObjects());
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    filter->cprController()->curvedPath()->addPatientNode(nodes[1]);
    filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
    EXPECT_TRUE(run.archivePluginObjects());
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
}

// Two missing keys are treated differently: without its entry the models' dictionary is emptied,
// while the nerve radii keep what is in memory. Both are given a value first so that the
// difference shows.
TEST_F(PlanArchive, MissingKeysEmptyTheModelsAndLeaveTheRadii) {
    storeCurve(archNodes(5));
    start();
    mx::models::RunRecords::of(*filter).modelsDictionary.insert(QStringLiteral("slot0"), QStringLiteral("model"));
    filter->cprRecords().nerveRadiusDic.insert(QStringLiteral("0.500000"), 3.0f);
    QDir().mkpath(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).path());
    // The file is a valid archive holding the session id alone, so it is read normally and the
    // other keys are truly absent. This is not the path that damaged files take.
    ASSERT_TRUE(platform::writeFileAtomically(
        stateFile(QStringLiteral("DENTAL-OBJECTS")), platform::KeyedArchiver::archivedDataWithOrderedDictionary({{QStringLiteral("MXSessionIdKey"), QVariant(qint32(1))}})));
    // Read directly during the run instead of by a new start, so the values set in memory above
    // are still there when the missing keys are met.
    filter->planArchive().unarchivePluginObjectsForCurvedPathPosition(0);
    EXPECT_TRUE(mx::models::RunRecords::of(*filter).modelsDictionary.isEmpty());
    EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.500000")), 3.0f);
}

TEST_F(PlanArchive, UnknownImplantIsReplacedByTheDefaultAfterOneAlert) {
    writePlan();
    // Rewrite the stored record with a system the catalogue does not have.
    QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    QVariantMap records;
    // Two records differ in the implant id: 9999 is not in the catalogue and 0 is. The second one
    // shows that the replacement stays with the record that needs it.
    records.insert(QStringLiteral("0.250000"), platform::recordVariant(implantRecord(0.25f, 9999)));
    records.insert(QStringLiteral("0.600000"), platform::recordVariant(implantRecord(0.6f, 0)));
    objects.insert(QStringLiteral("MXTransverseViewDataDicKey"), records);
    std::vector<std::pair<QString, QVariant>> entries;
    // The map gives its keys in alphabetical order, so the rewritten file does not have the order
    // that the plug-in writes. Reading goes by key, so the order does not matter here.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) entries.emplace_back(it.key(), it.value());
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")), platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));

    // The expectation is set before the start, because the alert comes up while the plan is being
    // restored.
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Saved implant not found. It will be replaced by ") + filter->implantRecords().currentImplant.defaultImplant)
        .buttons({QStringLiteral("OK")});
    start();
    // The responder returns a list of complaints, and an empty one means that the expected alert
    // came. The joined text is what a failing run prints.
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const mx::TransverseViewDataPtr replaced = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->implantId(), filter->implantRecords().currentImplant.defaultImplantId);
    // The old name is cleared along with the id. Kept, it would go on naming the implant that was
    // replaced.
    EXPECT_TRUE(replaced->implantName().isEmpty());
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.600000"))->implantName(), QStringLiteral("Stored implant"));
}

// Implant values that are not numbers: one alert at the start names every record repaired (the
// drawings of the implants then raise none), the angles become 0, an implant whose axis is not a
// number is removed, and the file is kept aside before the repaired plan replaces it.
TEST_F(PlanArchive, ImplantValuesThatAreNotNumbersAreRepairedAfterOneAlertNamingTheRecord) {
    writePlan();
    QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    QVariantMap records;
    mx::TransverseViewDataPtr angle = implantRecord(0.25f, 0);
    // The records cover one bad angle, two bad angles in one record, a bad axis and a record with
    // sound values. Infinity is used beside NaN because both count as values that are not numbers.
    angle->setImplantMDAngle(std::nanf(""));
    mx::TransverseViewDataPtr both = implantRecord(0.5f, 0);
    both->setImplantMDAngle(INFINITY);
    both->setImplantBLAngle(std::nanf(""));
    mx::TransverseViewDataPtr axis = implantRecord(0.4f, 0);
    // One coordinate of one axis point is enough. An angle can fall back to 0, but an axis has no
    // such neutral value, which is why this implant is removed instead of repaired.
    axis->parentROIRelativePoints()[1] = platform::Point2D{std::nan(""), 6.0};
    mx::TransverseViewDataPtr sound = implantRecord(0.6f, 0);
    sound->setImplantMDAngle(12.0f);
    // The map sorts by key, so the alert names the sections as 0.25, 0.40 and 0.50 whatever the
    // order of insertion. The sound record at 0.60 must not be named.
    records.insert(QStringLiteral("0.250000"), platform::recordVariant(angle));
    records.insert(QStringLiteral("0.400000"), platform::recordVariant(axis));
    records.insert(QStringLiteral("0.500000"), platform::recordVariant(both));
    records.insert(QStringLiteral("0.600000"), platform::recordVariant(sound));
    objects.insert(QStringLiteral("MXTransverseViewDataDicKey"), records);
    std::vector<std::pair<QString, QVariant>> entries;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) entries.emplace_back(it.key(), it.value());
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")), platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));

    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values of implants in the stored plan are not numbers and were replaced. Please check these implants: "
                                    "section 0.25: the mesio-distal angle (now 0); section 0.40: the axis (the implant was removed); "
                                    "section 0.50: the mesio-distal angle, the bucco-lingual angle (now 0)."
                                    " A copy of the damaged plan file is kept beside it."))
        .buttons({QStringLiteral("OK")});
    start();
    // Drawing the implants (sections, panoramic marks, a refresh) raises nothing more.
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
    // Runs what is still pending, so an alert raised by a delayed drawing would come before the
    // check below and not slip past it.
    mxtest::clock().drain();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const auto& dic = filter->implantRecords().transverseViewDataDic;
    // Removing an implant leaves its record in place, so the count stays at four and the section
    // at 0.40 merely reports that it holds none.
    ASSERT_EQ(dic.size(), 4);
    EXPECT_EQ(dic.value(QStringLiteral("0.250000"))->implantMDAngle(), 0.0f);
    EXPECT_TRUE(dic.value(QStringLiteral("0.250000"))->containsImplant());
    EXPECT_FALSE(dic.value(QStringLiteral("0.400000"))->containsImplant());
    EXPECT_EQ(dic.value(QStringLiteral("0.500000"))->implantMDAngle(), 0.0f);
    EXPECT_TRUE(std::isfinite(dic.value(QStringLiteral("0.500000"))->implantBLAngle()));
    EXPECT_FLOAT_EQ(dic.value(QStringLiteral("0.600000"))->implantMDAngle(), 12.0f);
    // The copy is looked for beside the plan file by name, the plan's own name followed by
    // ".damaged-" and a varying part. Exactly one is expected, so repairing several records must
    // not make several copies.
    const QStringList kept = QDir(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).path())
                                 .entryList({QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).fileName() + QStringLiteral(".damaged-*")});
    EXPECT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
}

TEST_F(PlanArchive, CorruptObjectsFileIsSkippedAndKeptOnDisk) {
    storeCurve(archNodes(5));
    QDir().mkpath(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).path());
    // The text begins as a proper archive and breaks off inside a key, as a file cut short would,
    // so the failure comes while parsing and not at the first byte.
    const QByteArray damaged = QByteArrayLiteral("{\"archive\":\"Maxillon keyed archive\",\"version\":1,\"top\":{\"root\":{\"dict\":{\"MXT");
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")), damaged));
    platform::LogCapture log;
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("The stored plan of this series could not be read. It is kept on disk until you change the plan, and a "
                                    "copy of the damaged plan file is kept beside it."));
    start();
    // A plan that cannot be read does not keep the plug-in from starting. It runs with an empty
    // plan.
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(log.contains("skipped (kept on disk)"));
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    stop();
    // The plan was not changed during the run, so the stop must leave the damaged bytes as they
    // were. The next test covers the other case, a run that does change the plan.
    EXPECT_EQ(fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS"))), damaged);
    // A foreign file (a keyed archive of something else) is treated the same way.
    const QByteArray foreign = platform::KeyedArchiver::archivedData(QVariant(QStringLiteral("not a plan")));
    // This file parses without error but its root is a string and not a map of plan keys, so the
    // content has to be checked as well as the syntax.
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")), foreign));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral(
        "The stored plan of this series could not be read. It is kept on disk until you change the plan, and a copy of the damaged "
        "plan file is kept beside it."));
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    stop();
    EXPECT_EQ(fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS"))), foreign);
}

TEST_F(PlanArchive, NewPlanAfterACorruptFileReplacesIt) {
    storeCurve(archNodes(5));
    QDir().mkpath(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).path());
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-OBJECTS")), QByteArrayLiteral("garbage")));
    mxtest::expectAlert().message(QStringLiteral("Maxillon"));  // the stored plan could not be read
    start();
    // Adding a record is the change that allows the stop to replace the unreadable file. Without
    // it the file would stay, as in the test before.
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
    stop();
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    EXPECT_TRUE(objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.400000")));
}

TEST_F(PlanArchive, CraftedUniqueFileNameStaysInsideTheArchiveFolder) {
    DicomSeries series = pluginfx::phantom().series;
    // The list holds shared pointers, so the first image is copied before its name is changed.
    // Changing it in place would alter the phantom for other tests too.
    auto first = std::make_shared<DicomImageFile>(*series.fileList.front());
    first->uniqueFilename = QStringLiteral("../../../escaped/x");
    series.fileList.front() = first;
    // The viewer is replaced before the start, so that the plug-in run opens the altered series.
    viewer = std::make_unique<ViewerController>(series);
    // Each slash of "../../../escaped/x" becomes an underscore and the dots stay, which gives
    // ".._.._.._escaped_x". Without separators it is one plain file name and cannot lead out of
    // the folder.
    storeCurveUnder(archNodes(5), QStringLiteral("DENTAL-CP-.._.._.._escaped_x"));
    start();
    ASSERT_EQ(filter->cprController()->curvedPath()->nodeCount(), 5);  // found under the safe name
    stop();
    const QString folder = QDir(documents()).filePath(QStringLiteral("3DSTATE"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/DENTAL-OBJECTS-.._.._.._escaped_x")));
    // Joined unchanged to "DENTAL-CP-", the name would lead from the state folder up to "escaped"
    // in the documents folder. The parent folder is checked as well.
    EXPECT_FALSE(QDir(documents()).exists(QStringLiteral("escaped")));
    EXPECT_FALSE(QDir(QDir(documents()).filePath(QStringLiteral(".."))).exists(QStringLiteral("escaped")));
    // Slash, backslash, space and colon each turn into an underscore, while the two dots inside
    // the name are kept.
    EXPECT_EQ(mx::sanitizedUniqueFileName(QStringLiteral("a/b\\c d:e..f")), QStringLiteral("a_b_c_d_e..f"));
}

// At an arch switch too, the alert names the default system and the record takes it, whichever
// implant is the current one then.
TEST_F(PlanArchive, AnUnknownImplantOfAnotherArchPositionIsReplacedByTheDefault) {
    writePlan();
    QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
    QVariantMap records;
    records.insert(QStringLiteral("0.250000"), platform::recordVariant(implantRecord(0.25f, 9999)));
    objects.insert(QStringLiteral("MXTransverseViewDataDicKey"), records);
    std::vector<std::pair<QString, QVariant>> entries;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) entries.emplace_back(it.key(), it.value());
    // The record with the unknown implant goes into the mandible's file alone. The undefined
    // position keeps its good plan, so the start raises no alert and the one expected can come
    // from the switch only.
    ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-MAND-OBJECTS")),
                                              platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));
    // The mandible gets a curve too, since otherwise the switch would first ask whether to copy
    // the one on screen.
    storeCurve(archNodes(5), QStringLiteral("DENTAL-MAND-CP"));
    start();
    ASSERT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    mx::implant::CurrentImplantRecord& current = filter->implantRecords().currentImplant;
    // The current implant is made different from the default one. If both were the same, a
    // replacement that wrongly took the current implant would go unnoticed.
    current.implant = QStringLiteral("Stored implant");
    current.implantId = 3;
    ASSERT_NE(current.implant, current.defaultImplant);
    ASSERT_NE(current.implantId, current.defaultImplantId);

    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Saved implant not found. It will be replaced by ") + current.defaultImplant)
        .buttons({QStringLiteral("OK")});
    // The expectation above is set after the start, so the alert is tied to this switch.
    filter->archPositions().setCurrentCurvedPathPosition(2);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    ASSERT_EQ(filter->currentCurvedPathPosition(), 2);
    const mx::TransverseViewDataPtr replaced = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->implantId(), current.defaultImplantId);
}

TEST_F(PlanArchive, SwitchingArchPositionsArchivesTheOldPlanFirst) {
    writePlan();
    start();
    ASSERT_EQ(filter->currentCurvedPathPosition(), 0);
    // The capture covers the switch to the position already shown, and the missing archive message
    // proves that it did no work.
    platform::LogCapture log;
    filter->archPositions().setCurrentCurvedPathPosition(0);  // the position shown: nothing happens
    EXPECT_FALSE(log.contains("archivePluginObjectsForCurvedPathPosition"));

    // The mandible has no curve yet: the curve on screen is offered for it ("Yes" keeps it).
    mxtest::expectAlert()
        .message(QStringLiteral("There is no Curved Path for that position. Do you want to use a copy of the current Curved Path as new path ?"))
        .informative(QStringLiteral("Select No if you want to draw a new curved path."))
        .buttons({QStringLiteral("Yes"), QStringLiteral("No")})  // the English table's entries for the keys
        .press(QStringLiteral("Yes"));
    filter->archPositions().setCurrentCurvedPathPosition(2);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_EQ(filter->currentCurvedPathPosition(), 2);
    // The copied curve is the one thing the new position takes over. Implants belong to the
    // position they were planned for, so the list starts empty.
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    EXPECT_EQ(filter->cprController()->curvedPath()->nodeCount(), 5);
    stop();
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-MAND-CP"))));
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-MAND-OBJECTS"))));
    // The position is kept in a file of its own, and the start below relies on it to return to the
    // mandible without being told.
    EXPECT_EQ(platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-CPT"))).toLongLong(), 2);
    // The undefined position's plan is still on disk, and the next start comes back to the mandible.
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS")))
                    .toMap()
                    .value(QStringLiteral("MXTransverseViewDataDicKey"))
                    .toMap()
                    .contains(QStringLiteral("0.250000")));
    start();
    EXPECT_EQ(filter->currentCurvedPathPosition(), 2);
    filter->archPositions().setCurrentCurvedPathPosition(0);
    // Going back reads the first position's plan from disk, so the single implant proves that the
    // earlier switch had stored it.
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);
}

TEST_F(PlanArchive, SwitchingDeletesTheOldLayoutFilesOfTheNewPosition) {
    storeCurve(archNodes(5));
    // Both positions have a curve, so the switch raises no question and the test needs no expected
    // alert.
    storeCurve(archNodes(5), QStringLiteral("DENTAL-MAND-CP"));
    const QStringList old = {QStringLiteral("DENTAL-MAND-TVDD"), QStringLiteral("DENTAL-MAND-CPR-XF"), QStringLiteral("DENTAL-MAND-NDR"),
                             QStringLiteral("DENTAL-MAND-NDL"), QStringLiteral("DENTAL-MAND-3DNDR"), QStringLiteral("DENTAL-MAND-3DNDL"),
                             QStringLiteral("DENTAL-MAND-CPR-YF")};
    for (const QString& item : old) ASSERT_TRUE(platform::writeFileAtomically(stateFile(item), QByteArrayLiteral("old")));
    start();
    platform::LogCapture log;
    filter->archPositions().setCurrentCurvedPathPosition(2);
    // The first six names must go. The seventh entry of the list is left out of this loop because
    // it has to stay, as checked below.
    for (const QString& item : old.mid(0, 6)) EXPECT_FALSE(QFile::exists(stateFile(item))) << item.toStdString();
    // The mandible never had a vertical-flip item: a file of that name is not one of its layouts.
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-MAND-CPR-YF"))));
    EXPECT_TRUE(log.contains("Maxillon : depreciated tvPath deleted"));
    EXPECT_TRUE(log.contains("Maxillon : depreciated left3DNervePath deleted"));
}

TEST_F(PlanArchive, AnsweringNoForANewPositionClearsTheCurve) {
    storeCurve(archNodes(5));
    start();
    mxtest::expectAlert().press(QStringLiteral("No"));
    // Position 1 has no stored curve, so the switch asks. With "Yes" the five nodes would be
    // copied, while "No" has to leave a curve without nodes.
    filter->archPositions().setCurrentCurvedPathPosition(1);
    EXPECT_EQ(filter->cprController()->curvedPath()->nodeCount(), 0);
    EXPECT_EQ(filter->cprController()->toolIndex(), 28);
}

TEST_F(PlanArchive, CurveDeletionRemovesTheStoredPlanOfThatPositionOnly) {
    writePlan();
    start();
    // "DENTAL-CPT" stores position 0, the current one: it goes with the plan.
    filter->planArchive().resetArchivedPluginObjects();
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-CP"))));
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-OBJECTS"))));
    EXPECT_FALSE(QFile::exists(stateFile(QStringLiteral("DENTAL-CPT"))));
    // A position file naming another position stays.
    ASSERT_TRUE(platform::KeyedArchiver::archiveRootObjectToFile(QVariant(qlonglong(2)), stateFile(QStringLiteral("DENTAL-CPT"))));
    // The run is still at position 0 while the file names position 2. Removing the file here would
    // lose the choice of another position, whose plan is not being deleted.
    filter->planArchive().resetArchivedPluginObjects();
    EXPECT_TRUE(QFile::exists(stateFile(QStringLiteral("DENTAL-CPT"))));
}

std::vector<N3Vector> tiltedNodes() {
    std::vector<N3Vector> nodes = archNodes(5);
    // The z values grow by 0, 3, 6, 9 and 12 along a bent arch. Because the rise follows the index
    // and not a direction in space, the nodes do not share a plane.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].z += 3.0 * double(i);  // rises along the arch
    return nodes;
}

TEST_F(PlanArchive, NotPlanarCurveIsOfferedTheFixAndKeepsThePlan) {
    writePlan();
    // Replaces the curve file alone. The plan written before stays on disk, which is the state
    // that the planarity check has to handle.
    storeCurve(tiltedNodes());
    mxtest::expectAlert()
        .message(QStringLiteral("Panoramic Curve error"))
        .informative(QStringLiteral("The Panoramic Curve is not planar. Fix the curve to enable plugin features, or draw a new Panoramic Curve."))
        .buttons({QStringLiteral("Fix"), QStringLiteral("Ok")})
        .press(QStringLiteral("Fix"));
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const auto& nodes = filter->cprController()->curvedPath()->nodes();
    ASSERT_EQ(nodes.size(), 5u);
    // After the fix the nodes lie at one height. They are compared with the first node and not
    // with a given value, so the test does not prescribe which height that is.
    for (const N3Vector& node : nodes) EXPECT_NEAR(node.z, nodes.front().z, 1e-9);
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.size(), 1);  // the plan stays after the fix
    // The check passes on the fixed curve.
    EXPECT_TRUE(filter->archPositions().isCurvedPathAPlaneCurve());
}

TEST_F(PlanArchive, NotPlanarCurveClearsThePlanOnlyWithConsentAndKeepsTheFiles) {
    writePlan();
    storeCurve(tiltedNodes());
    // Taken before the start, so that the comparison at the end covers whatever the start and the
    // stop do to the file.
    const QByteArray stored = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));
    // Two alerts with the same message follow each other: the first offers the fix and is
    // declined, the second asks for consent to clear the plan. The buttons given for the second
    // tell them apart.
    mxtest::expectAlert().message(QStringLiteral("Panoramic Curve error")).press(QStringLiteral("Ok"));
    mxtest::expectAlert().message(QStringLiteral("Panoramic Curve error")).buttons({QStringLiteral("Keep"), QStringLiteral("Clear")}).press(
        QStringLiteral("Clear"));
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
    // Clearing affects the plan in memory and marks the stored one as protected. This mark is what
    // keeps the stop below from writing the empty plan over the file.
    EXPECT_TRUE(filter->planArchive().storedPlanProtected());
    stop();
    EXPECT_EQ(fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS"))), stored);
}

TEST_F(PlanArchive, ArchiveOfAProtectedPlanWritesNoObjectsAndSaysSo) {
    writePlan();
    storeCurve(tiltedNodes());
    const QByteArray stored = fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS")));
    mxtest::expectAlert().message(QStringLiteral("Panoramic Curve error")).press(QStringLiteral("Ok"));
    mxtest::expectAlert().message(QStringLiteral("Panoramic Curve error")).buttons({QStringLiteral("Keep"), QStringLiteral("Clear")}).press(
        QStringLiteral("Clear"));
    start();
    // Establishes the protected state first, since the refused write below would otherwise have no
    // known cause.
    ASSERT_TRUE(filter->planArchive().storedPlanProtected());
    // The plan in memory (cleared) is not written over the stored one, and the archive says so.
    EXPECT_FALSE(filter->planArchive().archivePluginObjectsForCurvedPathPosition(filter->currentCurvedPathPosition()));
    EXPECT_EQ(fileBytes(stateFile(QStringLiteral("DENTAL-OBJECTS"))), stored);
    stop();
}

TEST_F(PlanArchive, PlanarCurveThePanoramicViewCannotMeasureShowsTheFixAlert) {
    // Nodes in one plane tilted well away from the horizontal.
    std::vector<N3Vector> nodes = archNodes(5);
    // The rise follows y, so the nodes stay in one plane, tilted by a slope of 1.5, about 56
    // degrees. A rise by index, as in the helper above, would break the plane instead.
    for (N3Vector& node : nodes) node.z += 1.5 * (node.y - nodes.front().y);
    storeCurve(nodes);
    mxtest::expectAlert().message(QStringLiteral("Panoramic Curve error")).press(QStringLiteral("Ok"));
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    // Every planning operation asks again; "Fix" flattens the curve, the operation still stops.
    mxtest::expectAlert().message(QStringLiteral("Panoramic Curve error")).press(QStringLiteral("Fix"));
    // The answer for this call stays false even though "Fix" was pressed and the curve is now
    // flat, so the operation that asked has to be started again. The second call finds the flat
    // curve, returns true and raises no alert.
    EXPECT_FALSE(filter->archPositions().isCurvedPathAPlaneCurve());
    EXPECT_TRUE(filter->archPositions().isCurvedPathAPlaneCurve());
}

TEST_F(PlanArchive, EmptyCurvePassesThePlanarityCheck) {
    startWithoutCurve();
    // No alert is expected either, so a missing curve does not count as a faulty one. Code that
    // needs nodes has to check for them itself.
    EXPECT_TRUE(filter->archPositions().isCurvedPathAPlaneCurve());
}

TEST_F(PlanArchive, DelayedArchiveWritesAtMostOnceEveryTenSecondsFromASnapshot) {
    storeCurve(archNodes(5));
    start();
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    const QString path = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    filter->planArchive().archivePluginObjectsAfterDelay();
    // The snapshot was taken now: a change made before the background write lands is not in it.
    filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"))->setImplantName(QStringLiteral("changed later"));
    // The write runs on a worker, so the file may not exist until this wait is over.
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    ASSERT_TRUE(QFile::exists(path));
    // Unarchives the file at each call, so the checks below see what was last written and not the
    // record in memory.
    auto written = [&] {
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(path).toMap();
        return platform::recordCast<mx::TransverseViewData>(
            objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().value(QStringLiteral("0.250000")));
    };
    ASSERT_NE(written(), nullptr);
    // The record in memory already has the new name, so the old one on disk shows that the
    // snapshot holds a copy and not the shared record.
    EXPECT_EQ(written()->implantName(), QStringLiteral("Stored implant"));
    // Within 10 s nothing more is written; afterwards the next request writes.
    mxtest::clock().advance(5.0);
    filter->planArchive().archivePluginObjectsAfterDelay();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    // Five seconds after the first write the request is passed over, so the file still has the old
    // name although the plan in memory has changed.
    EXPECT_EQ(written()->implantName(), QStringLiteral("Stored implant"));
    // Brings the time since the first write to 11 seconds, past the limit of 10, so the request
    // that follows is carried out.
    mxtest::clock().advance(6.0);
    filter->planArchive().archivePluginObjectsAfterDelay();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(written()->implantName(), QStringLiteral("changed later"));
}

}  // namespace
