// The snapshot undo manager: the table of kinds and the one alternation of undo and redo.
#include "plugin/core/MXUndoManager.h"

#include <map>

#include "plugin/core/MXUndoShortcut.h"

namespace mx {

namespace {

// The registered kinds by name (constructed on first use: features register from static
// initialisers).
std::map<QString, UndoKind>& kindTable() {
    static std::map<QString, UndoKind> table;
    return table;
}

}  // namespace

int undoShortcutForEvent(const platform::Event& event) {
    // Shift or Caps Lock can turn the letter into "Z", so both cases are taken and the modifiers
    // alone tell undo from redo.
    const QString characters = event.characters();
    if (characters != QLatin1String("z") && characters != QLatin1String("Z")) return 0;
    // The device-independent bits without Caps Lock: which hand's key was pressed does not matter.
    const quint64 modifiers = event.modifierFlags() & platform::ModifierFlag::DeviceIndependentMask & ~platform::ModifierFlag::CapsLock;
    if (modifiers == platform::ModifierFlag::Command) return 1;
    if (modifiers == (platform::ModifierFlag::Command | platform::ModifierFlag::Shift)) return 2;
    return 0;
}

int panelUndoShortcutForEvent(const platform::Event& event) {
    const QString characters = event.characters();
    if (characters != QLatin1String("z") && characters != QLatin1String("Z")) return 0;
    // The flags are compared whole, without the mask used above, so Caps Lock, ignored there,
    // prevents a match here.
    if (event.modifierFlags() == 0x100108) return 1;
    if (event.modifierFlags() == 0x12010A) return 2;
    return 0;
}

MXUndoManager::MXUndoManager() : undoManager_(std::make_unique<platform::UndoManager>()) {}

MXUndoManager::~MXUndoManager() = default;

void MXUndoManager::registerKind(const QString& kind, UndoKind handlers) {
    if (!handlers.snapshot || !handlers.restore)
        kindTable().erase(kind);
    else
        kindTable()[kind] = std::move(handlers);
}

// The pointer leads into the table: registering the name again changes the kind behind it, and
// removing the kind leaves it dangling.
const UndoKind* MXUndoManager::kind(const QString& kind) {
    const auto found = kindTable().find(kind);
    return found == kindTable().end() ? nullptr : &found->second;
}

QStringList MXUndoManager::kinds() {
    QStringList names;
    for (const auto& entry : kindTable()) names.push_back(entry.first);
    return names;
}


// The request is counted even when there is nothing to undo.
void MXUndoManager::undo() {
    ++undoRequests_;
    undoManager_->undo();
}

void MXUndoManager::redo() {
    ++redoRequests_;
    undoManager_->redo();
}

void MXUndoManager::registerUndo(const QString& kindName, MXUndoRegistration record, std::any context) {
    // Recorded before the lookup, so calls for an unknown kind or without a snapshot are listed
    // too.
    registrations_.push_back(std::move(record));
    const UndoKind* handlers = kind(kindName);
    if (!handlers) return;
    std::optional<std::any> snapshot = handlers->snapshot(context);
    if (!snapshot) return;
    // The step keeps the kind's name, not its handlers: they are looked up again when it runs, so
    // a kind replaced meanwhile uses its new handlers and a removed one does nothing.
    undoManager_->registerUndo([this, kindName, snapshot = std::move(*snapshot), context] { restoreStep(kindName, snapshot, context); });
    undoManager_->setActionName(handlers->actionName ? handlers->actionName(context) : QString());
}

// The arguments are copies because the step that holds the originals may be destroyed during the
// restore.
void MXUndoManager::restoreStep(QString kindName, std::any snapshot, std::any context) {
    const UndoKind* handlers = kind(kindName);
    if (!handlers) return;
    std::optional<std::any> current = handlers->current ? handlers->current(context) : handlers->snapshot(context);
    // Leaving here, before anything is registered or installed, avoids a restore that could not be
    // reversed.
    if (!current) return;
    // Must come before the restore, while the live state is still the one to return to. For a
    // change from A to B, undo registers B and installs A; redo then registers A and installs B.
    undoManager_->registerUndo([this, kindName, current = std::move(*current), context] { restoreStep(kindName, current, context); });
    undoManager_->setActionName(handlers->actionName ? handlers->actionName(context) : QString());
    // A copy: installing the snapshot may end this call's owner (the spent step).
    const UndoKind restore = *handlers;
    restore.restore(snapshot, context);
}

}  // namespace mx
