// The plan's delayed write on its worker, when its work throws: told as a save that failed, and the
// next delayed write writes the plan.
#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <new>

#include "platform/Dispatch.h"
#include "platform/FileReplacement.h"
#include "platform/KeyedArchive.h"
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

}  // namespace delayedplanwrite_test
