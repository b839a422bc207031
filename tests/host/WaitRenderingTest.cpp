// The wait windows: shown, changed and closed on the main thread whether asked from the main
// thread or from a worker, in the order asked, and gone with their owner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "host/widgets/Wait.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Dispatch.h"

namespace {

// The wait windows that exist now (visible or not).
QList<QWidget*> waitWindows() {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("WaitRendering")) found << w;
    return found;
}

QString messageOf(QWidget* window) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("message"));
    return label ? label->text() : QString();
}

// Runs `task` on a worker and waits for it (serving the main queue meanwhile, as the app does).
void onWorker(const std::function<void()>& task) {
    platform::Dispatch::globalAsync([task] { task(); });
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
}

}  // namespace

TEST(WaitRendering, RequestedFromAWorkerAppearsAndClosesOnTheMainThread) {
    std::unique_ptr<WaitRendering> wait;
    bool workerIsMain = true;
    platform::Dispatch::globalAsync([&] {
        workerIsMain = platform::Dispatch::isMainThread();
        wait = std::make_unique<WaitRendering>(QStringLiteral("Computing Calibration Drill Guide..."));
        wait->showWindow();
    });
    // Nothing is touched off the main thread: the window exists only once the main queue ran.
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_FALSE(workerIsMain);
    ASSERT_EQ(waitWindows().size(), 1);
    QWidget* window = waitWindows().first();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->thread(), QApplication::instance()->thread());
    EXPECT_EQ(messageOf(window), QStringLiteral("Computing Calibration Drill Guide..."));

    onWorker([&] { wait->setString(QStringLiteral("Cancelling Drill Guide Build...")); });
    EXPECT_EQ(messageOf(window), QStringLiteral("Cancelling Drill Guide Build..."));
    EXPECT_EQ(wait->string(), QStringLiteral("Cancelling Drill Guide Build..."));

    onWorker([&] { wait->close(); });
    EXPECT_TRUE(waitWindows().isEmpty());

    // Released on the worker right after a show: the queued requests leave no window behind.
    onWorker([&] {
        wait->showWindow();
        wait.reset();
    });
    EXPECT_TRUE(waitWindows().isEmpty());
}

TEST(WaitRendering, AShowQueuedByAWorkerDoesNotReviveAWindowClosedSince) {
    Wait wait(QStringLiteral("Extraction..."));
    std::atomic<bool> asked{false};
    platform::Dispatch::globalAsync([&] {
        wait.showWindow();
        asked = true;
    });
    while (!asked) QThread::msleep(1);
    EXPECT_TRUE(waitWindows().isEmpty());  // handed to the main queue, not run yet
    wait.close();                          // on the main thread: acts at once
    mxtest::clock().drain();
    EXPECT_TRUE(waitWindows().isEmpty());

    // Queued on the main queue (as the extraction does): shown, then closed, in that order.
    int shownBetween = -1;
    platform::Dispatch::mainAsync([&] { wait.showWindow(); });
    platform::Dispatch::mainAsync([&] {
        shownBetween = int(waitWindows().size());
        wait.close();
    });
    mxtest::clock().drain();
    EXPECT_EQ(shownBetween, 1);
    EXPECT_TRUE(waitWindows().isEmpty());
}

TEST(WaitRendering, OnTheMainThreadItShowsAtOnceOverTheGivenWindow) {
    QWidget owner;
    owner.setGeometry(120, 80, 600, 400);
    owner.show();
    {
        WaitRendering wait(QStringLiteral("Saving..."));
        EXPECT_TRUE(waitWindows().isEmpty());  // not shown before showWindow
        wait.showWindow(&owner);
        ASSERT_EQ(waitWindows().size(), 1);  // without serving the main queue
        QWidget* window = waitWindows().first();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isModal());
        EXPECT_LE((window->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);

        // Closed and shown again: one window, the current text.
        wait.close();
        EXPECT_TRUE(waitWindows().isEmpty());
        wait.setString(QStringLiteral("Saving... 2"));
        wait.showWindow(&owner);
        ASSERT_EQ(waitWindows().size(), 1);
        EXPECT_EQ(messageOf(waitWindows().first()), QStringLiteral("Saving... 2"));
    }
    // Destroyed without close: the window goes with it.
    EXPECT_TRUE(waitWindows().isEmpty());
}
