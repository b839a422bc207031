// The registry of one object per type: an object is made once, at the first request, from the
// arguments of that request; every later request answers the same object; distinct types have
// distinct objects; clear and the registry's end destroy every object, the last made first; forEach
// visits the objects in the order they were made, those an action makes included.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plugin/core/TypeRegistry.h"

namespace {

// What the objects of a test did, in order ("+A" made, "-A" destroyed).
using Events = std::vector<std::string>;

struct Part {
    Part(Events& events, std::string name) : events_(events), name(std::move(name)) { events_.push_back("+" + this->name); }
    virtual ~Part() { events_.push_back("-" + name); }
    Events& events_;
    std::string name;
};

struct First : Part {
    explicit First(Events& events, int value = 0, std::string name = "First") : Part(events, std::move(name)), value(value) {}
    int value;
};
struct Second : Part {
    explicit Second(Events& events) : Part(events, "Second") {}
};
// Derives from First: a type of its own, not First's object.
struct Third : First {
    explicit Third(Events& events) : First(events, 3, "Third") {}
};

TEST(TypeRegistry, MakesEachTypesObjectOnceFromTheFirstRequestsArguments) {
    Events events;
    mx::TypeRegistry<Part> registry;
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(registry.find<First>(), nullptr);
    EXPECT_TRUE(events.empty());

    First& first = registry.get<First>(events, 7);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(registry.find<First>(), &first);
    // Later requests answer the same object and ignore their arguments.
    First& again = registry.get<First>(events, 9);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(events, (Events{"+First"}));
    EXPECT_FALSE(registry.empty());

    // Distinct types, a derived type included, have distinct objects.
    Second& second = registry.get<Second>(events);
    Third& third = registry.get<Third>(events);
    EXPECT_NE(static_cast<Part*>(&second), static_cast<Part*>(&first));
    EXPECT_NE(static_cast<Part*>(&third), static_cast<Part*>(&first));
    EXPECT_EQ(registry.find<First>(), &first);
    EXPECT_EQ(registry.find<Third>(), &third);
    EXPECT_EQ(third.value, 3);
    EXPECT_EQ(events, (Events{"+First", "+Second", "+Third"}));
}

TEST(TypeRegistry, ClearAndTheEndDestroyEveryObjectTheLastMadeFirst) {
    Events events;
    {
        mx::TypeRegistry<Part> registry;
        registry.get<Second>(events);
        registry.get<First>(events);
        registry.get<Third>(events);
        registry.clear();
        EXPECT_EQ(events, (Events{"+Second", "+First", "+Third", "-Third", "-First", "-Second"}));
        EXPECT_TRUE(registry.empty());
        EXPECT_EQ(registry.find<First>(), nullptr);
        EXPECT_EQ(registry.find<Second>(), nullptr);

        // After a clear a request makes a new object from its own arguments.
        events.clear();
        EXPECT_EQ(registry.get<First>(events, 5).value, 5);
        registry.get<Second>(events);
        EXPECT_EQ(events, (Events{"+First", "+Second"}));
        events.clear();
    }
    EXPECT_EQ(events, (Events{"-Second", "-First"}));
}

TEST(TypeRegistry, ForEachVisitsInTheOrderOfMakingObjectsMadeMeanwhileIncluded) {
    Events events;
    mx::TypeRegistry<Part> registry;
    std::vector<std::string> visited;
    registry.forEach([&](Part& part) { visited.push_back(part.name); });
    EXPECT_TRUE(visited.empty());

    registry.get<Second>(events);
    registry.get<First>(events);
    registry.forEach([&](Part& part) {
        visited.push_back(part.name);
        // The first visit makes a third object, which is visited too; the object visited stays valid.
        if (part.name == "Second") registry.get<Third>(events);
        EXPECT_FALSE(part.name.empty());
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"Second", "First", "Third"}));
}

}  // namespace
