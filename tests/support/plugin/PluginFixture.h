#pragma once
// The real host with the plug-in library loaded by the host's plug-in manager, a 2D viewer on the
// jaw phantom, and helpers to start and stop planning runs and to read the files they write.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/viewer/ViewerController.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Hooks.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"
#include "platform/BoxedValues.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/models/RunRecords.h"
#include "tests/support/host/ViewerFixtures.h"
#include "tests/support/TestSupport.h"

namespace pluginfx {

// Loads build/plugins/libMaxillon.so once per test program, as the host does at start-up, and runs
// the load's queued blocks.
inline mx::MaxillonPluginFilter* loadedPlugin() {
    static bool loaded = [] {
        const QString library = mxtest::binaryDir() + QStringLiteral("/plugins/libMaxillon.so");
        return PluginManager::shared().loadPlugin(library);
    }();
    mxtest::clock().drain();
    return loaded ? mx::MaxillonPluginFilter::plugin() : nullptr;
}

// Closes the run's 3D window, answering its close question with "Yes".
inline void close3DWindow(mx::MaxillonPluginFilter* filter) {
    if (!filter->srController() || !filter->srController()->window()) return;
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Are you sure you want to close the Surface Rendering Window?"))
        .press(QStringLiteral("Yes"));
    filter->srController()->window()->close();
}

// Lets the window system deliver its events (paints, resizes) until `done` answers true (false
// only when the guard of minutes ran out).
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = mxtest::kGuardMs) {
    return mxtest::clock().runUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }, timeoutMs);
}

inline const viewerfx::SharedPhantom& phantom() { return viewerfx::cprPhantom(); }

// Nodes across the phantom's arch at the bone's mid-height, right end to left end.
inline std::vector<N3Vector> archNodes(int count, double zOffset = 0.0) {
    return viewerfx::archNodes(phantom().volume.geometry, count, 0.0, zOffset);
}

class PluginRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        filter = loadedPlugin();
        ASSERT_NE(filter, nullptr);
        viewer = std::make_unique<ViewerController>(phantom().series);
        // The phantom is taller than one jaw: the 3D window's opening would offer to clip its
        // surfaces. Runs that test the offer switch it on again.
        platform::UserDefaults::standard().setBool(false, QStringLiteral("askForClippingKey"));
    }
    void TearDown() override {
        if (mx::MaxillonPluginFilter::isPluginON()) stop();
        mxtest::clock().drain();
        viewer.reset();
        platform::Hooks::removeAll();
    }

    long start() { return PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), viewer.get()); }
    // Starts expecting the no-curve panel.
    long startWithoutCurve() {
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("Please build a curvedPath.")).press(
            QStringLiteral("OK"));
        return start();
    }
    // Closes the planning window as the user does. With a transverse view in focus the window gives
    // the focus up first and closes a tenth of a second later: the clock is moved past that.
    void stop() {
        if (filter->cprController() && filter->cprController()->window()) filter->cprController()->window()->close();
        mxtest::clock().drain();
        if (mx::MaxillonPluginFilter::isPluginON()) mxtest::clock().advance(0.2);
    }

    QString documents() const { return BrowserController::currentBrowser()->documentsDirectory(); }
    QString uniqueName() const { return phantom().series.fileList.front()->uniqueFilename; }
    QString stateFile(const QString& item) const {
        return QDir(documents()).filePath(QStringLiteral("3DSTATE/%1-%2").arg(item, uniqueName()));
    }
    QString crashFlag(const QString& name = QStringLiteral("crashFlag.tmp")) const {
        QFile file(QDir(documents()).filePath(QStringLiteral("MAXILLON/") + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Stores a curve for an arch position as a previous run would have.
    void storeCurve(const std::vector<N3Vector>& nodes, const QString& item = QStringLiteral("DENTAL-CP")) {
        storeCurveUnder(nodes, QFileInfo(stateFile(item)).fileName());
    }
    // Starts a run on a stored curve through the arch, with its 3D view.
    void startWith3DView() {
        storeCurve(archNodes(5));
        start();
        ASSERT_NE(filter->getSRView(), nullptr);
    }
    // The curve file `fileName` ("DENTAL-CP-<series>", ...); a stored plan of that arch position
    // ("DENTAL-OBJECTS-<series>") lies along that curve from now on (its objects file carries it).
    void storeCurveUnder(const std::vector<N3Vector>& nodes, const QString& fileName) {
        const QString folder = QDir(documents()).filePath(QStringLiteral("3DSTATE"));
        QDir().mkpath(folder);
        CPRCurvedPath curve(nodes);
        ASSERT_TRUE(CPRCurvedPath::saveBezierPathToFile(curve, QDir(folder).filePath(fileName)));
        QString objectsName = fileName;
        objectsName.replace(QRegularExpression(QStringLiteral("^(DENTAL(-MAX|-MAND)?)-CP-")), QStringLiteral("\\1-OBJECTS-"));
        const QString objectsFile = QDir(folder).filePath(objectsName);
        if (objectsName == fileName) return;
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(objectsFile).toMap();
        if (!objects.contains(QStringLiteral("MXCurvedPathKey"))) return;
        std::vector<std::pair<QString, QVariant>> entries;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            entries.emplace_back(it.key(), it.key() == QLatin1String("MXCurvedPathKey") ? platform::recordVariant(std::make_shared<CPRCurvedPath>(nodes))
                                                                                     : it.value());
        ASSERT_TRUE(platform::writeFileAtomically(objectsFile, platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));
    }
    void setHostVersion(const QString& version) {
        platform::UserDefaults::standard().setString(version, QStringLiteral("HostVersion"));
    }

    mx::MaxillonPluginFilter* filter = nullptr;
    std::unique_ptr<ViewerController> viewer;
};

// The bytes of a file, empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs with a plan: section records with implants and a stored plan of position 0.
class PlanRunTest : public PluginRunTest {
protected:
    // A section record holding one region and an implant of catalogue system `implantId`.
    mx::TransverseViewDataPtr implantRecord(float position, qint64 implantId) {
        auto regions = std::make_shared<ROIList>();
        regions->push_back(std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0)));
        auto record = std::make_shared<mx::TransverseViewData>(regions, position);
        record->setImplantId(implantId);
        record->setImplantName(QStringLiteral("Stored implant"));
        record->setImplantLength(1.2f);
        record->parentROIRelativePoints() = {platform::Point2D{0.0, -5.0}, platform::Point2D{1.0, 6.0}};
        return record;
    }
    // Starts on a stored curve, fills a plan, stops: the files of position 0 are written.
    void writePlan() {
        storeCurve(archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
        filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.300000"), platform::Point2D{1.5, -2.5});
        filter->cprRecords().nerve3DPointsDicLeft.insert(QStringLiteral("0.300000"), mx::MX3DPoint::pointWithX(1, 2, 3));
        filter->cprRecords().nerveRadiusDic.insert(QStringLiteral("0.300000"), 2.0f);
        mx::models::RunRecords::of(*filter).modelsDictionary.insert(QStringLiteral("slot0"), QStringLiteral("/models/study.stl"));
        stop();
    }
    // The stored objects file of `item` without the curve it carries, as versions before it carried
    // one wrote it (the curve then comes from the curve file alone).
    void storeTheEarlierWay(const QString& item = QStringLiteral("DENTAL-OBJECTS")) {
        std::vector<std::pair<QString, QVariant>> entries;
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(item)).toMap();
        ASSERT_TRUE(objects.contains(QStringLiteral("MXCurvedPathKey")));
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            if (it.key() != QLatin1String("MXCurvedPathKey")) entries.emplace_back(it.key(), it.value());
        ASSERT_TRUE(platform::writeFileAtomically(stateFile(item), platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries)));
    }
};

}  // namespace pluginfx
