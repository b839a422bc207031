/*
 * Tests the log through a capture object that collects lines while it is in scope, and the memory
 * size as parsed from meminfo text, read from the machine or set by an override. Captures nest, so
 * each log test opens its own before it writes and then reads the lines back from it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/QtLog.h"

using platform::LogCapture;
using platform::LogLevel;

TEST(Log, PrefixesInfoAndErrorLines) {
    LogCapture capture;
    platform::log(QStringLiteral("started %1").arg(7));
    platform::logError("no curve");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Maxillon : started 7");
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].text, "Maxillon : *** no curve");
    EXPECT_EQ(capture.errorCount(), 1u);
}

TEST(Log, InnermostCaptureReceivesLinesAndOuterResumes) {
    LogCapture outer;
    {
        LogCapture inner;
        platform::log("inner");
        EXPECT_TRUE(inner.contains("inner"));
    }
    platform::log("outer");
    EXPECT_FALSE(outer.contains("inner"));
    EXPECT_TRUE(outer.contains("outer"));
}

TEST(Log, LinesFromWorkerThreadsAreAllCaptured) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] { for (int i = 0; i < 100; ++i) platform::log("x"); });
    // Joining first makes the count final, 4 threads times 100 lines, and keeps the capture alive
    // while they write.
    for (auto& t : threads) t.join();
    EXPECT_EQ(capture.lines().size(), 400u);
}

#include "platform/PhysicalMemory.h"

TEST(PhysicalMemory, ParsesMemTotalAndRejectsMalformedText) {
    // The kB figure is scaled to bytes: 16384 * 1024 = 16777216.
    EXPECT_EQ(platform::PhysicalMemory::parseMeminfo("MemTotal:       16384 kB\nMemFree: 1 kB\n"),
              uint64_t(16384) * 1024);
    EXPECT_FALSE(platform::PhysicalMemory::parseMeminfo("MemFree: 1 kB\n"));
    EXPECT_FALSE(platform::PhysicalMemory::parseMeminfo("MemTotal: lots\n"));
    EXPECT_FALSE(platform::PhysicalMemory::parseMeminfo(nullptr));
}

TEST(PhysicalMemory, OverrideWinsUntilCleared) {
    const uint64_t machine = platform::PhysicalMemory::bytes();
    EXPECT_GT(machine, 0u);
    platform::PhysicalMemory::setOverride(uint64_t(1) << 30);
    EXPECT_EQ(platform::PhysicalMemory::bytes(), uint64_t(1) << 30);
    // The override is static state, so without this reset it would still hold in later tests.
    platform::PhysicalMemory::setOverride(std::nullopt);
    EXPECT_EQ(platform::PhysicalMemory::bytes(), machine);
}
