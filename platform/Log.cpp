/*
 * Turns log messages into prefixed lines and hands them to the innermost active capture, to
 * stderr, or to both. emitLine locks gSinkMutex first and the capture's own mutex inside it, while
 * the reading methods take only the latter, so the two locks have one order. Captures form a chain
 * through previous_, with gCapture at its head.
 */
#include "platform/Log.h"

#include <cstdio>

namespace platform {

namespace {
std::mutex gSinkMutex;
LogCapture* gCapture = nullptr;
}  // namespace

std::string logLine(LogLevel level, std::string_view message) {
    std::string line = level == LogLevel::Error ? "Maxillon : *** " : "Maxillon : ";
    line.append(message);
    return line;
}

void emitLine(LogLevel level, std::string_view message) {
    std::string line = logLine(level, message);
    bool quiet = false;
    {
        std::lock_guard<std::mutex> lock(gSinkMutex);
        if (gCapture) {
            std::lock_guard<std::mutex> captureLock(gCapture->mutex_);
            gCapture->lines_.push_back({level, line});
            quiet = gCapture->quiet_;
        }
    }
    // Printing happens after both locks are released, so a slow stderr does not keep gSinkMutex
    // held; quiet was copied out for this.
    if (!quiet) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void log(std::string_view message) { emitLine(LogLevel::Info, message); }
void logError(std::string_view message) { emitLine(LogLevel::Error, message); }

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    previous_ = gCapture;
    gCapture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    // Hands the sink back to the enclosing capture, or to none when previous_ is null.
    if (gCapture == this) gCapture = previous_;
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t LogCapture::errorCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.level == LogLevel::Error) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace platform
