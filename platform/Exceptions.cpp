/*
 * Turns a caught exception into text by rethrowing it and matching its type; runCatching passes on
 * whatever its work throws.
 */
#include "platform/Exceptions.h"

#include <new>

namespace platform {

std::string describeException(std::exception_ptr thrown) {
    const std::string unexpected = "an unexpected error";
    if (!thrown) return unexpected;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base, which would otherwise take it.
        return "not enough memory";
    } catch (const std::exception& e) {
        const char* what = e.what();
        // Never empty, since runCatching's empty string means success.
        return what && *what ? std::string(what) : unexpected;
    } catch (...) {
    }
    return unexpected;
}

std::string runCatching(const std::function<void()>& work) {
    try {
        // An empty function counts as success; calling it would throw std::bad_function_call.
        if (work) work();
        return std::string();
    } catch (...) {
        return describeException(std::current_exception());
    }
}

}  // namespace platform
