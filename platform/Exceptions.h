#pragma once
// What an exception caught in a computation says, for a log line and for the user. Qt-free.
#include <exception>
#include <functional>
#include <string>

namespace platform {

// "not enough memory" for std::bad_alloc, the text of any other std::exception ("an unexpected
// error" when it has none), "an unexpected error" for anything else thrown. Call it with
// std::current_exception() inside a catch (...).
std::string describeException(std::exception_ptr thrown);

// Runs `work` and answers what stopped it when it threw (as describeException says it), or an
// empty string when it ran to its end. A worker's body runs in it, so that the work ends either
// way and its caller hands the outcome back to the main thread (wait window closed, busy flag
// cleared, the user told).
std::string runCatching(const std::function<void()>& work);

}  // namespace platform
