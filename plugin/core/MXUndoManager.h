#pragma once
// The planning run's snapshot undo manager: one undo and redo history for the whole plug-in. One
// instance per run, made at the start and reached through the hub's undoManager(); the hub replaces
// it by a new, empty one when a change makes the history invalid (resetUndoManager).
//
// The kinds of planning objects that can be undone are registered by the features that own them
// (registerKind, usually from a static registrar in the feature's <Feature>Undo.cpp): each kind
// takes a snapshot of its objects and restores one. A registration takes a snapshot before the
// caller changes the objects and registers, with the wrapped platform::UndoManager, a restore of
// that snapshot. Every restore first takes a snapshot of the state it replaces and registers it as
// the opposite step, so undo and redo alternate without limit. Snapshots are copies that later
// edits cannot reach. Everything registered while one event is handled is one step; undoing it
// restores in the reverse order of registration.
//
// The kinds and their action names: implant ("Implant Change", or "Undo Drill Sleeve Change" when a
// sender is given; both localised; plugin/implant/ImplantUndo), guide ("Drill Guide Change") and
// radiographic markers ("Radiographic Marker Change"; plugin/guide/GuideUndo), single teeth ("Tooth
// Change") and tooth arch ("3D Tooth Arch Change"; plugin/teeth/TeethUndo), ruler point added ("3D
// Measure Point Change") and ruler measure deleted ("3D Measurement Change";
// plugin/analysis/AnalysisUndo), picked-point tool ("3D Point Change"; plugin/view3d/MX3DPointTool).
//
// Main thread only.
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/UndoManager.h"

namespace mx {

// One registration call as the manager recorded it: its name and the section key it was made for
// (empty for the kinds without a key).
struct MXUndoRegistration {
    QString action;
    QString key;
    bool operator==(const MXUndoRegistration& other) const { return action == other.action && key == other.key; }
};

// One kind of planning object that can be undone. The context is the registration's own (what the
// caller gave: a key, a sender, an index); it goes unchanged with every step of the alternation.
struct UndoKind {
    // The objects the change will replace, taken when the change is registered; none: nothing is
    // registered (no 3D view, no tool).
    std::function<std::optional<std::any>(const std::any& context)> snapshot;
    // The objects a restore replaces, taken for the opposite step; none: the restore does nothing.
    // Unset: the snapshot above.
    std::function<std::optional<std::any>(const std::any& context)> current;
    // Installs a snapshot as the live objects.
    std::function<void(const std::any& snapshot, const std::any& context)> restore;
    // The step's name in the Edit menu.
    std::function<QString(const std::any& context)> actionName;
};

class MXUndoManager {
public:
    MXUndoManager();
    ~MXUndoManager();
    MXUndoManager(const MXUndoManager&) = delete;
    MXUndoManager& operator=(const MXUndoManager&) = delete;

    // Registers (or replaces) a kind; a kind without a snapshot or without a restore removes it.
    static void registerKind(const QString& kind, UndoKind handlers);
    // The kind registered under the name, null when none.
    static const UndoKind* kind(const QString& kind);
    // The names of the registered kinds, sorted.
    static QStringList kinds();

    // The wrapped manager (its checkpoint notifications carry it as their object).
    platform::UndoManager* undoManager() const { return undoManager_.get(); }
    // One step back or forth (nothing when there is none).
    void undo();
    void redo();
    bool canUndo() const { return undoManager_->canUndo(); }
    bool canRedo() const { return undoManager_->canRedo(); }

    // Call before the change: records the call, then registers a restore of the kind's snapshot
    // (nothing when the kind is unknown or its snapshot answers none).
    void registerUndo(const QString& kind, MXUndoRegistration record, std::any context = {});

    // The registration calls made so far, oldest first (a record for diagnostics and tests; the
    // snapshots are in the wrapped manager).
    const std::vector<MXUndoRegistration>& registrations() const { return registrations_; }
    void clearRegistrations() { registrations_.clear(); }
    // The undo and redo requests received.
    int undoRequests() const { return undoRequests_; }
    int redoRequests() const { return redoRequests_; }

private:
    // Undo or redo of one step of a kind: snapshots what it replaces, registers that as the opposite
    // step (the wrapped manager files a call registered during an undo as its redo, and one
    // registered during a redo as its undo again), names the step and installs the snapshot.
    void restoreStep(QString kind, std::any snapshot, std::any context);

    std::unique_ptr<platform::UndoManager> undoManager_;
    std::vector<MXUndoRegistration> registrations_;
    int undoRequests_ = 0, redoRequests_ = 0;
};

}  // namespace mx
