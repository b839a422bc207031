/*
 * Keeps one process-wide map from action name to command, which registration, lookup, listing and
 * scoped snapshots share.
 */
#include "plugin/services/MXCommands.h"

#include <utility>

namespace mx::services {

namespace {

// Built on first call, so a registrar can add commands even during static initialization.
std::map<QString, Command>& table() {
    static std::map<QString, Command> commands;
    return commands;
}

}  // namespace

void Commands::add(const QString& action, Command command) {
    if (!command.run)
        table().erase(action);
    else
        table()[action] = std::move(command);
}

// The pointer dangles once the action is removed or a Scope ends; adding the action again
// overwrites the same object.
const Command* Commands::find(const QString& action) {
    const auto it = table().find(action);
    return it == table().end() ? nullptr : &it->second;
}

QStringList Commands::actions() {
    QStringList names;
    for (const auto& [action, command] : table()) names << action;
    return names;
}

Commands::Scope::Scope() : saved_(table()) {}

Commands::Scope::~Scope() { table() = std::move(saved_); }

}  // namespace mx::services
