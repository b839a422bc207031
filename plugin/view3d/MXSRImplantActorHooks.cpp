/*
 * Holds the implant actor hooks of the features in one table ordered by step and calls them at
 * each stage of rendering or deleting. allowsRender is a vote that a single hook can veto; the
 * other three are notices that reach each step having that hook.
 */
#include "plugin/view3d/MXSRImplantActorHooks.h"

#include "plugin/core/MXRegistrations.h"

namespace mx::view3d {

namespace {

using Table = std::map<int, std::pair<QString, ImplantActorHooks>>;

Table& table() {
    static Table hooks;
    return hooks;
}

}  // namespace

bool ImplantActors::set(int step, const QString& name, ImplantActorHooks hooks) {
    // Only a set with all four hooks empty removes the step; a partly filled one is kept, and the
    // calls below skip its gaps.
    if (!hooks.allowsRender && !hooks.willRender && !hooks.rendered && !hooks.deleted) {
        table().erase(step);
        return true;
    }
    const auto [it, added] = table().try_emplace(step, name, std::move(hooks));
    if (!added) Registrations::refuse(QStringLiteral("implant actor hooks"), QString::number(step), name, it->second.first);
    return added;
}

bool ImplantActors::allowsRender(SRView* view) {
    // Iterating over a copy lets a hook call set() without disturbing the loop.
    const Table steps = table();
    for (const auto& [step, entry] : steps)
        if (entry.second.allowsRender && !entry.second.allowsRender(view)) return false;
    return true;
}

void ImplantActors::willRender(SRView* view, const QString& key, const double p0[3], const double p1[3]) {
    const Table steps = table();
    for (const auto& [step, entry] : steps)
        if (entry.second.willRender) entry.second.willRender(view, key, p0, p1);
}

void ImplantActors::rendered(SRView* view, const QString& key, bool made) {
    const Table steps = table();
    for (const auto& [step, entry] : steps)
        if (entry.second.rendered) entry.second.rendered(view, key, made);
}

void ImplantActors::deleted(SRView* view, const QString& key) {
    const Table steps = table();
    for (const auto& [step, entry] : steps)
        if (entry.second.deleted) entry.second.deleted(view, key);
}

ImplantActors::Scope::Scope() : saved_(table()) {}

// Registrations made during the scope are dropped.
ImplantActors::Scope::~Scope() { table() = std::move(saved_); }

}  // namespace mx::view3d
