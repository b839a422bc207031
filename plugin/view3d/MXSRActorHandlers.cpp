/*
 * Keeps one process-wide table of handlers, keyed by event and then by step number, and calls them
 * when the mouse or the interaction mode changes. Press and release first update the view's plan
 * state and then go through run(), so a handler already sees the new state. Registration and
 * dispatch share the table without a lock.
 */
#include "plugin/view3d/MXSRActorHandlers.h"

#include "plugin/core/MXRegistrations.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::view3d {

namespace {

using Steps = std::map<int, std::pair<QString, ActorHandler>>;

std::map<ActorEvent, Steps>& table() {
    // Built on first use, so a registration from another source's static initialiser finds it
    // ready.
    static std::map<ActorEvent, Steps> handlers;
    return handlers;
}

void run(ActorEvent event, SRView* view, vtkProp* prop) {
    // A copy: a handler may register or remove handlers.
    const Steps steps = table()[event];
    // The map iterates by ascending step: if step 20 answers true, step 30 is not called.
    for (const auto& [step, entry] : steps)
        if (entry.second && entry.second(view, prop)) return;
}

}  // namespace

bool ActorHandlers::add(ActorEvent event, int step, const QString& name, ActorHandler handler) {
    if (!handler) {
        table()[event].erase(step);
        return true;
    }
    // try_emplace leaves a taken step untouched, so `it` then names the holder for the refusal.
    const auto [it, added] = table()[event].try_emplace(step, name, std::move(handler));
    if (!added)
        Registrations::refuse(QStringLiteral("actor handler of event %1").arg(int(event)), QString::number(step), name, it->second.first);
    return added;
}

std::vector<QString> ActorHandlers::namesOf(ActorEvent event) {
    std::vector<QString> names;
    for (const auto& [step, entry] : table()[event]) names.push_back(entry.first);
    return names;
}

void ActorHandlers::mouseDown(SRView* view, vtkProp* prop) {
    if (!view) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    s.mouseDownDidOccured = true;
    s.showCapDuringPreview = false;
    s.pickedActor = prop;
    run(ActorEvent::MouseDown, view, prop);
}

void ActorHandlers::dragged(SRView* view, vtkProp* prop) {
    if (!view || !prop) return;
    run(ActorEvent::Dragged, view, prop);
}

void ActorHandlers::released(SRView* view, vtkProp* prop) {
    if (!view) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    s.mouseDownDidOccured = false;
    s.showCapDuringPreview = true;
    // Tested only now, so a release with nothing picked still resets the state.
    if (!prop) return;
    run(ActorEvent::Released, view, prop);
}

void ActorHandlers::modeEntered(SRView* view) {
    if (view) run(ActorEvent::ModeEntered, view, nullptr);
}

void ActorHandlers::modeLeft(SRView* view) {
    if (view) run(ActorEvent::ModeLeft, view, nullptr);
}

ActorHandlers::Scope::Scope() : saved_(table()) {}

ActorHandlers::Scope::~Scope() { table() = std::move(saved_); }

}  // namespace mx::view3d
