// The numbered registries keep one registration per number: the workspace's start and end steps,
// the plan file's entries (key, write order, read order), the workspace's event rows, the mode
// switch steps, the actor handlers and the implant actor hooks. A second registration under a
// number already taken is refused where it is registered (the first stays, the refusal is noted in
// mx::Registrations); a number freed by an empty registration takes a new one; the registrations
// the plug-in makes when it loads are all taken.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Events.h"
#include "plugin/core/MXRegistrations.h"
#include "plugin/services/MXPlanArchiveEntries.h"
#include "plugin/services/MXWorkspaceEvents.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRImplantActorHooks.h"
#include "plugin/view3d/MXSRModes.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

using namespace mx;

namespace {

// One registry: `add` registers `name` under the case's number (an empty name: the empty
// registration that frees the number), `holder` answers who has the number (empty: nobody).
struct Registry {
    const char* what;
    std::function<bool(const QString& name)> add;
    std::function<QString()> holder;
};

// The registration of a number the registry's own scope (or the test) gives back.
std::vector<Registry> registries() {
    using view3d::Phase;
    std::vector<Registry> list;
    const auto nameAt = [](const auto& pairs, int number) {
        for (const auto& [order, name] : pairs)
            if (order == number) return name;
        return QString();
    };
    list.push_back({"workspace start steps",
                    [](const QString& name) {
                        return view3d::WorkspaceSteps::add(Phase::Start, 997, name, name.isEmpty() ? view3d::WorkspaceSteps::Step()
                                                                                                    : [](SRView*) {});
                    },
                    [nameAt] { return nameAt(view3d::WorkspaceSteps::stepsOf(Phase::Start), 997); }});
    list.push_back({"workspace end steps",
                    [](const QString& name) {
                        return view3d::WorkspaceSteps::add(Phase::End, 10, name, name.isEmpty() ? view3d::WorkspaceSteps::Step()
                                                                                                 : [](SRView*) {});
                    },
                    [nameAt] { return nameAt(view3d::WorkspaceSteps::stepsOf(Phase::End), 10); }});
    list.push_back({"mode switch steps",
                    [](const QString& name) {
                        return view3d::Modes::addSwitchStep(
                            997, name, name.isEmpty() ? view3d::Modes::SwitchStep() : [](SRView*, long, long) { return view3d::StepAnswer::Continue; });
                    },
                    [nameAt] { return nameAt(view3d::Modes::switchSteps(), 997); }});
    list.push_back({"actor handlers",
                    [](const QString& name) {
                        return view3d::ActorHandlers::add(view3d::ActorEvent::Released, 997, name,
                                                          name.isEmpty() ? view3d::ActorHandler() : [](SRView*, vtkProp*) { return false; });
                    },
                    [] {
                        // The handler at 997 is the last of the event's.
                        const std::vector<QString> names = view3d::ActorHandlers::namesOf(view3d::ActorEvent::Released);
                        return names.empty() || names.back() == QStringLiteral("extraction previews") ? QString() : names.back();
                    }});
    list.push_back({"workspace event rows",
                    [](const QString& name) {
                        services::EventRow row{platform::EventType::MouseMoved, 997, name, {}};
                        if (!name.isEmpty()) row.handle = [](services::EventContext&) { return services::EventAnswer::NotMine; };
                        return services::WorkspaceEvents::add(row);
                    },
                    [] {
                        const QStringList names = services::WorkspaceEvents::names(platform::EventType::MouseMoved);
                        return names.isEmpty() ? QString() : names.back();
                    }});
    return list;
}

}  // namespace

// Nothing the plug-in registered when it loaded was refused: no two of its registrations share a
// number of a registry.
TEST(Registries, ThePlugInsRegistrationsAreAllTaken) {
    const QStringList refused = Registrations::refused();
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
}

// Each registry: a free number takes a registration; a second one under it is refused and noted,
// the first stays; the empty registration frees the number, which then takes the second.
TEST(Registries, RefuseASecondRegistrationUnderANumberTaken) {
    view3d::WorkspaceSteps::Scope steps;
    view3d::Modes::Scope modes;
    view3d::ActorHandlers::Scope handlers;
    services::WorkspaceEvents::Scope events;
    // The end step 10 is the models' (a number the plug-in takes); the others are free.
    ASSERT_TRUE(view3d::WorkspaceSteps::add(view3d::Phase::End, 10, {}, {}));
    for (const Registry& registry : registries()) {
        SCOPED_TRACE(registry.what);
        const int refusedBefore = int(Registrations::refused().size());
        EXPECT_EQ(registry.holder(), QString());
        EXPECT_TRUE(registry.add(QStringLiteral("first")));
        EXPECT_EQ(registry.holder(), QStringLiteral("first"));
        EXPECT_FALSE(registry.add(QStringLiteral("second")));
        EXPECT_EQ(registry.holder(), QStringLiteral("first"));
        const QStringList refused = Registrations::refused();
        ASSERT_EQ(refused.size(), refusedBefore + 1);
        EXPECT_TRUE(refused.last().endsWith(QStringLiteral(": second refused, first has it"))) << refused.last().toStdString();
        EXPECT_TRUE(refused.last().contains(QStringLiteral("997")) || refused.last().contains(QStringLiteral(" 10:")))
            << refused.last().toStdString();
        EXPECT_TRUE(registry.add(QString()));
        EXPECT_EQ(registry.holder(), QString());
        EXPECT_TRUE(registry.add(QStringLiteral("second")));
        EXPECT_EQ(registry.holder(), QStringLiteral("second"));
        EXPECT_EQ(Registrations::refused().size(), refusedBefore + 1);
    }
}

// The implant actor hooks run in the order of their steps; hooks under a step already taken are
// refused and never run.
TEST(Registries, ImplantActorHooksRefuseAStepTaken) {
    view3d::ImplantActors::Scope scope;
    QStringList ran;
    const auto hooks = [&ran](const QString& name) {
        view3d::ImplantActorHooks h;
        h.deleted = [&ran, name](SRView*, const QString&) { ran << name; };
        return h;
    };
    // The guide's hooks (step 10) give their place to the test's.
    ASSERT_TRUE(view3d::ImplantActors::set(10, QStringLiteral("guide"), {}));
    EXPECT_TRUE(view3d::ImplantActors::set(10, QStringLiteral("first"), hooks(QStringLiteral("first"))));
    EXPECT_FALSE(view3d::ImplantActors::set(10, QStringLiteral("second"), hooks(QStringLiteral("second"))));
    EXPECT_TRUE(Registrations::refused().last().endsWith(QStringLiteral("10: second refused, first has it")));
    EXPECT_TRUE(view3d::ImplantActors::set(9, QStringLiteral("earlier"), hooks(QStringLiteral("earlier"))));
    view3d::ImplantActors::deleted(nullptr, QStringLiteral("key"));
    EXPECT_EQ(ran, (QStringList{"earlier", "first"}));
}

// A plan file entry is refused when its key, its write order or (both with a reader) its read order
// is another entry's; an entry without a reader shares read order 0 with the others.
TEST(Registries, PlanFileEntriesRefuseAKeyOrAnOrderTaken) {
    const auto entry = [](const char* key, int writeOrder, int readOrder, bool reader) {
        ArchiveEntry e;
        e.key = QString::fromLatin1(key);
        e.writeOrder = writeOrder;
        e.readOrder = readOrder;
        e.write = [](SRView*) { return std::optional<QVariant>(); };
        if (reader) e.read = [](SRView*, const ArchiveReader&) {};
        return e;
    };
    const QStringList keys = PlanArchiveEntries::keys();
    struct Case {
        const char* what;
        ArchiveEntry second;
        bool taken;
    };
    const Case cases[] = {
        {"the same key", entry("MXTestFirstKey", 9971, 9972, true), true},
        {"the same write order", entry("MXTestSecondKey", 9970, 9973, true), true},
        {"the same read order", entry("MXTestSecondKey", 9971, 9970, true), true},
        {"the same read order without a reader", entry("MXTestSecondKey", 9971, 9970, false), false},
        {"other orders", entry("MXTestSecondKey", 9971, 9969, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PlanArchiveEntries::add(entry("MXTestFirstKey", 9970, 9970, true)));
        const int refusedBefore = int(Registrations::refused().size());
        EXPECT_EQ(PlanArchiveEntries::add(c.second), !c.taken);
        EXPECT_EQ(Registrations::refused().size(), refusedBefore + (c.taken ? 1 : 0));
        if (c.taken) {
            EXPECT_TRUE(Registrations::refused().last().endsWith(c.second.key + QStringLiteral(" refused, MXTestFirstKey has it")))
                << Registrations::refused().last().toStdString();
        }
        // The first stays as it was.
        ASSERT_NE(PlanArchiveEntries::find(QStringLiteral("MXTestFirstKey")), nullptr);
        EXPECT_EQ(PlanArchiveEntries::find(QStringLiteral("MXTestFirstKey"))->writeOrder, 9970);
        // Entries without a writer remove theirs.
        for (const char* key : {"MXTestFirstKey", "MXTestSecondKey"}) {
            ArchiveEntry removal;
            removal.key = QString::fromLatin1(key);
            EXPECT_TRUE(PlanArchiveEntries::add(removal));
        }
        EXPECT_EQ(PlanArchiveEntries::keys(), keys);
    }
}
