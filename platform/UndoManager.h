#pragma once
// An undo manager in the manner the plug-in expects, built on Qt's undo framework (QUndoStack).
//
// - Registration: registerUndo(action) records the call that undoes a change the caller is about
//   to make. Everything registered while one event of the main queue is handled forms one step
//   (a QUndoCommand with one child per registration, closed when the main queue next runs, or
//   earlier by endGrouping, undo or redo). Undoing a step runs its registered calls in the reverse
//   order of registration.
// - Undo and redo alternate without limit: while a step is undone, a call registered by its
//   actions is the redo of the registration being undone; while it is redone, it is that
//   registration's undo again. An action that registers nothing cannot be redone.
// - A new step registered outside an undo or redo drops every step that could be redone.
// - Action names: setActionName names the open step (outside an undo or redo) or the step being
//   undone or redone; undoActionName and redoActionName answer the names of the steps that undo
//   and redo would take (empty when there is none, or when the step has no name).
// - The checkpoint notification UndoManagerCheckpointNotification, with this manager as its object,
//   is posted on the main thread whenever the history changes: a registration, the close of a
//   step, an undo, a redo, removeAllActions.
// - The number of levels is unlimited; the history is dropped only by removeAllActions or with the
//   manager.
//
// Main thread only.
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Posted after each change of an undo manager's history; the object is the manager.
inline constexpr char UndoManagerCheckpointNotification[] = "NSUndoManagerCheckpointNotification";

class UndoManager {
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void registerUndo(std::function<void()> action);
    void setActionName(const QString& name);

    bool canUndo() const;
    bool canRedo() const;
    QString undoActionName() const;
    QString redoActionName() const;
    // One step back or forth; nothing when there is none (or while an undo or redo runs).
    void undo();
    void redo();
    bool isUndoing() const;
    bool isRedoing() const;

    // Closes the step of the current event now (nothing when none is open).
    void endGrouping();
    // Drops the whole history, the open step included.
    void removeAllActions();

    // The number of steps that undo could take (the open step included).
    int undoCount() const;

    struct Impl;  // the implementation's state (UndoManager.cpp)

private:
    std::shared_ptr<Impl> d_;
};

}  // namespace platform
