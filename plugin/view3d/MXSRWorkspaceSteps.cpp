/*
 * Holds the workspace steps in one process-wide map keyed by phase and order, so iterating it
 * yields the running order without sorting. add fills or erases entries, run and stepsOf read one
 * phase, and Scope swaps the whole table back.
 */
#include "plugin/view3d/MXSRWorkspaceSteps.h"

#include "plugin/core/MXRegistrations.h"

namespace mx::view3d {

namespace {

using Table = std::map<std::pair<Phase, int>, std::pair<QString, WorkspaceSteps::Step>>;

// A function-local static is built at first use, so static initialisers in other sources can
// register before this file's own have run.
Table& table() {
    static Table steps;
    return steps;
}

}  // namespace

bool WorkspaceSteps::add(Phase phase, int order, QString name, Step step) {
    if (!step) {
        table().erase({phase, order});
        return true;
    }
    // The name is passed as a copy because a refusal still needs it, next to the name of the step
    // that holds the order.
    const auto [it, added] = table().try_emplace({phase, order}, name, std::move(step));
    if (!added)
        Registrations::refuse(phase == Phase::Start ? QStringLiteral("workspace start step") : QStringLiteral("workspace end step"),
                              QString::number(order), name, it->second.first);
    return added;
}

void WorkspaceSteps::run(Phase phase, SRView* view) {
    // A copy: a step may register or remove steps.
    std::vector<Step> steps;
    for (const auto& [key, entry] : table())
        if (key.first == phase) steps.push_back(entry.second);
    for (const Step& step : steps) step(view);
}

std::vector<std::pair<int, QString>> WorkspaceSteps::stepsOf(Phase phase) {
    std::vector<std::pair<int, QString>> steps;
    for (const auto& [key, entry] : table())
        if (key.first == phase) steps.emplace_back(key.second, entry.first);
    return steps;
}

WorkspaceSteps::Scope::Scope() : saved_(table()) {}

WorkspaceSteps::Scope::~Scope() { table() = std::move(saved_); }

}  // namespace mx::view3d
