/*
 * Routes workspace events through a table of handler rows sorted by event type, then by order.
 * Features add rows, dispatch offers an event to the rows of its type until one claims it, and a
 * Scope puts the earlier table back when it ends.
 */
#include "plugin/services/MXWorkspaceEvents.h"

#include <climits>
#include <vector>

#include "plugin/core/MXRegistrations.h"

namespace mx::services {

namespace {

// The repeat guard's interval: a single-precision constant, compared after widening to double.
constexpr float kRepeatGuardSeconds = 0.3f;

// Rows by (type, order).
std::map<std::pair<int, int>, EventRow>& table() {
    // Built at first use, so rows can be added from static initialisers in other sources.
    static std::map<std::pair<int, int>, EventRow> rows;
    return rows;
}

}  // namespace

// The gap must be strictly longer than the interval.
bool EventContext::repeatGuardPasses() const { return event.timestamp() - lastEventTimestamp > double(kRepeatGuardSeconds); }

bool WorkspaceEvents::add(EventRow row) {
    const std::pair<int, int> key(int(row.type), row.order);
    // A row without a handler removes whatever holds its type and order, and succeeds even if
    // nothing did.
    if (!row.handle) {
        table().erase(key);
        return true;
    }
    const QString name = row.name;
    // The first row keeps its place; a second one with the same key is refused and reported.
    const auto [it, added] = table().try_emplace(key, std::move(row));
    if (!added)
        Registrations::refuse(QStringLiteral("workspace event row of type %1").arg(key.first), QString::number(key.second), name,
                              it->second.name);
    return added;
}

std::optional<bool> WorkspaceEvents::dispatch(EventContext& context) {
    const int type = int(context.event.type());
    // A copy of the type's rows: a row may change the table (a test's scope) while it runs.
    std::vector<EventRow> rows;
    // INT_MIN starts at the type's lowest order, so orders -1, 0 and 10 run in that sequence.
    for (auto it = table().lower_bound({type, INT_MIN}); it != table().end() && it->first.first == type; ++it) rows.push_back(it->second);
    for (const EventRow& row : rows) {
        switch (row.handle(context)) {
        case EventAnswer::NotMine:
            continue;
        case EventAnswer::Consumed:
            return true;
        case EventAnswer::HandedOn:
            // False also stops the later rows; nullopt means that no row claimed the event.
            return false;
        }
    }
    return std::nullopt;
}

QStringList WorkspaceEvents::names(platform::EventType type) {
    QStringList names;
    for (const auto& [key, row] : table())
        if (key.first == int(type)) names << row.name;
    return names;
}

WorkspaceEvents::Scope::Scope() : saved_(table()) {}

WorkspaceEvents::Scope::~Scope() { table() = std::move(saved_); }

}  // namespace mx::services
