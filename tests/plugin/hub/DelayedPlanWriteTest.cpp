// The plan's delayed write on its worker: when its work throws, told as a save that failed, and the
// next delayed write writes the plan; a newer save that ends before it is not undone by it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/FileReplacement.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/PlanArchive.h"
#include "tests/support/plugin/PluginFixture.h"

namespace delayedplanwrite_test {

using pluginfx::archNodes;
using pluginfx::fileBytes;
using DelayedPlanWrite = pluginfx::PlanRunTest;

// The delayed write's worker fails by throwing while this is set (once).
std::atomic<bool> throwOnDelayedWrite{false};
void throwingWorkerWrite(const char*) {
    if (!platform::Dispatch::isMainThread() && throwOnDelayedWrite.exchange(false)) throw std::bad_alloc();
}

// A delayed write whose work throws is told as a save that failed, naming what stopped it; the file
// keeps what it held, and the next delayed write (10 s later) writes the plan.
TEST_F(DelayedPlanWrite, ADelayedArchiveWhoseWorkThrowsIsToldAndTheNextOneWrites) {
    storeCurve(archNodes(5));
    start();
    const QString path = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    filter->planArchive().archivePluginObjectsAfterDelay();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    struct Reset {
        ~Reset() {
            platform::writeSteps::setObserver(nullptr);
            throwOnDelayedWrite = false;
        }
    } reset;
    platform::writeSteps::setObserver(throwingWorkerWrite);
    throwOnDelayedWrite = true;
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    mxtest::clock().advance(11.0);
    mxtest::expectAlert().informative(
        QStringLiteral("The plan could not be saved to %1 (not enough memory). It is still open in the workspace.")
            .arg(QDir::toNativeSeparators(path)));
    filter->planArchive().archivePluginObjectsAfterDelay();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_FALSE(throwOnDelayedWrite);  // the write did throw
    EXPECT_TRUE(filter->planArchive().planSaveFailed());
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    mxtest::clock().advance(11.0);
    filter->planArchive().archivePluginObjectsAfterDelay();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(path).toMap();
    EXPECT_TRUE(objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.250000")));
}

// Holds the delayed write's worker once its data is on the disk, before it replaces the file, until
// the test lets it go on.
std::atomic<bool> holdDelayedWrite{false};
void holdWorkerBeforeReplacing(const char* step) {
    if (platform::Dispatch::isMainThread() || std::strcmp(step, "file written") != 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (holdDelayedWrite && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The delayed write carries the number of the snapshot taken when it was asked for, on the main
// thread: a save of a newer plan made before the delayed write runs, or while it is still writing,
// is not undone when the delayed write ends. (Numbered when its worker runs or when its write ends,
// it would put the older plan back over the newer one.)
TEST_F(DelayedPlanWrite, ANewerSaveEndingFirstIsNotUndoneByTheDelayedWrite) {
    storeCurve(archNodes(5));
    start();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    const QString path = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    // Every worker of the pool (platform::Dispatch runs this many at once) busy until let go: the
    // delayed write waits for one. Should the pool run more, it waits before replacing the file.
    const int pool = std::max(4, QThread::idealThreadCount());
    std::atomic<int> busy{0};
    std::atomic<bool> letGo{false};
    struct Reset {
        std::atomic<bool>& letGo;
        ~Reset() {
            letGo = true;
            holdDelayedWrite = false;
            platform::Dispatch::waitForWorkers();
            platform::writeSteps::setObserver(nullptr);
        }
    } reset{letGo};
    for (int i = 0; i < pool; ++i)
        platform::Dispatch::globalAsync([&busy, &letGo] {
            ++busy;
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!letGo && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    ASSERT_TRUE(mxtest::clock().runUntil([&busy, pool] { return busy.load() == pool; }, 120000));
    holdDelayedWrite = true;
    platform::writeSteps::setObserver(holdWorkerBeforeReplacing);

    // The older plan (one implant), asked of the delayed write.
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    mxtest::clock().advance(11.0);
    filter->planArchive().archivePluginObjectsAfterDelay();
    // The newer plan (a second implant), saved on the main thread meanwhile.
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
    ASSERT_TRUE(filter->planArchive().archivePluginObjectsDictionaryForCurrentCurvedPathPosition());
    const QByteArray newer = fileBytes(path);
    ASSERT_TRUE(platform::KeyedUnarchiver::unarchiveObject(newer).toMap().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(
        QStringLiteral("0.400000")));

    platform::LogCapture log;
    holdDelayedWrite = false;
    letGo = true;
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_EQ(fileBytes(path), newer);
    EXPECT_TRUE(log.contains(QStringLiteral("older plan snapshot not written over %1").arg(QFileInfo(path).fileName()).toStdString()));
    EXPECT_FALSE(filter->planArchive().planSaveFailed());
}

}  // namespace delayedplanwrite_test
