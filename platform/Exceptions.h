#pragma once
// What an exception caught in a computation says, for a log line and for the user. Qt-free.
#include <exception>
#include <string>

namespace platform {

// "not enough memory" for std::bad_alloc, the text of any other std::exception ("an unexpected
// error" when it has none), "an unexpected error" for anything else thrown. Call it with
// std::current_exception() inside a catch (...).
std::string describeException(std::exception_ptr thrown);

}  // namespace platform
