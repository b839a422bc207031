#pragma once
// Logging with the product prefix. Lines go to stderr as "Maxillon : <text>", errors as
// "Maxillon : *** <text>". A capture sink lets tests read what was logged.
// This header is Qt-free so that the pure computation layers can log too; Qt callers use
// the QString overloads in QtLog.h.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;  // the whole line, prefix included
};

// Writes "Maxillon : <message>".
void log(std::string_view message);
// Writes "Maxillon : *** <message>".
void logError(std::string_view message);

// Formats the full line for a level (exposed so that callers and tests agree on the prefix).
std::string logLine(LogLevel level, std::string_view message);

// Captures every line logged (from any thread) while it lives; lines still go to stderr unless
// `quiet` is set. Captures nest: the innermost one receives the lines.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // True when some captured line contains `fragment`.
    bool contains(std::string_view fragment) const;
    // Number of captured error lines.
    size_t errorCount() const;
    void clear();

private:
    friend void emitLine(LogLevel, std::string_view);
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    bool quiet_;
    LogCapture* previous_;
};

}  // namespace platform
