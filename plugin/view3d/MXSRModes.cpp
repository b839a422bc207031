/*
 * Keeps one process-wide table of callbacks that decide and carry out a change of view mode.
 * Registration calls fill the table; runSwitchSteps goes through the numbered steps and reports
 * whether they all continued, and enter runs the callback of the new mode. These are separate
 * calls, so a caller has to leave out enter when the steps return false. Callbacks are copied out
 * of the table before they run, because one may register, remove or switch modes itself.
 */
#include "plugin/view3d/MXSRModes.h"

#include "plugin/core/MXRegistrations.h"

namespace mx::view3d {

namespace {

struct Table {
    std::map<int, std::pair<QString, Modes::SwitchStep>> steps;
    std::map<long, Modes::Entry> entries;
    Modes::SameModeCheck sameMode;
    std::map<long, Modes::ActorModeRefusal> refusals;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

bool Modes::addSwitchStep(int step, QString name, SwitchStep switchStep) {
    if (!switchStep) {
        table().steps.erase(step);
        return true;
    }
    // try_emplace changes nothing when the number is taken, so the first step stays and the
    // refusal can report its name beside the new one. The name is passed as a copy because the
    // refusal still needs it.
    const auto [it, added] = table().steps.try_emplace(step, name, std::move(switchStep));
    if (!added) Registrations::refuse(QStringLiteral("mode switch step"), QString::number(step), name, it->second.first);
    return added;
}

void Modes::setEntry(long mode, Entry entry) {
    if (!entry)
        table().entries.erase(mode);
    else
        table().entries[mode] = std::move(entry);
}

void Modes::setSameModeCheck(SameModeCheck check) { table().sameMode = std::move(check); }

void Modes::setActorModeRefusal(long mode, ActorModeRefusal refusal) {
    if (!refusal.refuses)
        table().refusals.erase(mode);
    else
        table().refusals[mode] = std::move(refusal);
}

bool Modes::refusesActorMode(SRView* view, long mode) {
    const auto it = table().refusals.find(mode);
    if (it == table().refusals.end()) return false;
    const std::function<bool(SRView*)> refuses = it->second.refuses;
    return refuses(view);
}

void Modes::alertActorModeRefused(SRView* view, long mode) {
    const auto it = table().refusals.find(mode);
    // A refusal is kept as soon as it has refuses, so its alert may still be empty here.
    if (it == table().refusals.end() || !it->second.alert) return;
    const std::function<void(SRView*)> alert = it->second.alert;
    alert(view);
}

bool Modes::runSwitchSteps(SRView* view, long from, long to) {
    // A copy: a step may switch modes itself.
    std::vector<SwitchStep> steps;
    for (const auto& [number, entry] : table().steps) steps.push_back(entry.second);
    // A stop skips the later steps but does not undo the earlier ones: with steps 1, 2 and 3, a
    // stop from 2 leaves the work of 1 done and 3 never runs.
    for (const SwitchStep& step : steps)
        if (step(view, from, to) == StepAnswer::Stop) return false;
    return true;
}

void Modes::enter(SRView* view, long mode) {
    const auto it = table().entries.find(mode);
    if (it == table().entries.end()) return;
    const Entry entry = it->second;
    entry(view);
}

bool Modes::sameModeUnchanged(SRView* view) {
    const SameModeCheck check = table().sameMode;
    return check && check(view);
}

std::vector<std::pair<int, QString>> Modes::switchSteps() {
    std::vector<std::pair<int, QString>> steps;
    for (const auto& [number, entry] : table().steps) steps.emplace_back(number, entry.first);
    return steps;
}

Modes::Scope::Scope()
    : steps_(table().steps), entries_(table().entries), sameMode_(table().sameMode), refusals_(table().refusals) {}

Modes::Scope::~Scope() {
    table().steps = std::move(steps_);
    table().entries = std::move(entries_);
    table().sameMode = std::move(sameMode_);
    table().refusals = std::move(refusals_);
}

}  // namespace mx::view3d
