// What a worker's body that throws says when it is run through runCatching: the reason the user
// is told, and nothing when the work ran to its end.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/Exceptions.h"

TEST(Exceptions, RunCatchingSaysWhatStoppedTheWork) {
    const struct {
        const char* name;
        std::function<void()> work;
        std::string says;
    } cases[] = {
        {"ran to its end", [] {}, ""},
        {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory"},
        {"an error with a text", [] { throw std::runtime_error("the grid was refused"); }, "the grid was refused"},
        {"an error without a text", [] { throw std::runtime_error(""); }, "an unexpected error"},
        {"not an exception", [] { throw 7; }, "an unexpected error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool after = false;
        const std::string said = platform::runCatching([&] {
            c.work();
            after = true;
        });
        EXPECT_EQ(said, c.says);
        // The work stops where it threw.
        EXPECT_EQ(after, c.says.empty());
    }
    // No work at all: nothing stopped it.
    EXPECT_EQ(platform::runCatching(nullptr), "");
}
