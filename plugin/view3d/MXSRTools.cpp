/*
 * Maps tool numbers to their handlers. add refuses a taken number, while set and setPick
 * overwrite; all of them treat a tool without handlers as not registered.
 */
#include "plugin/view3d/MXSRTools.h"

#include <utility>

#include <QString>

#include "platform/QtLog.h"

namespace mx::view3d {

namespace {

std::map<long, ToolHandlers>& table() {
    static std::map<long, ToolHandlers> tools;
    return tools;
}

// The hostPointTool flag alone is enough to keep a tool registered.
bool isEmpty(const ToolHandlers& h) { return !h.selected && !h.ended && !h.deleteKey && !h.pick && !h.hostPointTool; }

}  // namespace

bool Tools::add(long tool, ToolHandlers handlers) {
    if (isEmpty(handlers) || find(tool)) {
        platform::logError(QStringLiteral("3D tool %1 refused: %2").arg(tool).arg(isEmpty(handlers) ? QStringLiteral("no handler") : QStringLiteral("registered already")));
        return false;
    }
    table()[tool] = std::move(handlers);
    return true;
}

void Tools::set(long tool, ToolHandlers handlers) {
    if (isEmpty(handlers))
        table().erase(tool);
    else
        table()[tool] = std::move(handlers);
}

void Tools::setPick(long tool, std::function<void(SRView*, long, const double[3])> pick) {
    ToolHandlers handlers;
    // Starts from a copy of the current handlers so that the others survive. Clearing the pick of
    // a tool that has nothing else leaves an empty set, and set then removes the tool.
    if (const ToolHandlers* existing = find(tool)) handlers = *existing;
    handlers.pick = std::move(pick);
    set(tool, std::move(handlers));
}

const ToolHandlers* Tools::find(long tool) {
    const auto it = table().find(tool);
    return it == table().end() ? nullptr : &it->second;
}

Tools::Scope::Scope() : saved_(table()) {}

Tools::Scope::~Scope() { table() = std::move(saved_); }

}  // namespace mx::view3d
