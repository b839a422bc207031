#pragma once
// The planning run's snapshot undo manager. One instance per run, made at the start. It counts the
// callers that switched it off around long operations (a guide build) and forgets its history
// when a change makes the history invalid.
//
// The snapshots themselves are not kept yet: every registration is recorded (its name and the
// section key it was made for) in the order of the calls, so that the callers' rule "one user
// action registers one snapshot" holds and can be checked; undo and redo have nothing to restore.
#include <QString>

#include <vector>

namespace mx {

// One registered undo step: the name of the registration and the section key it was made for.
struct MXUndoRegistration {
    QString action;
    QString key;
    bool operator==(const MXUndoRegistration& other) const { return action == other.action && key == other.key; }
};

class MXUndoManager {
public:
    MXUndoManager() = default;

    void disableUndoManager() { ++disabled_; }
    void enableUndoManager() {
        if (disabled_ > 0) --disabled_;
    }
    bool isUndoEnabled() const { return disabled_ == 0; }
    void resetUndoManager() {}
    bool canUndo() const { return false; }
    bool canRedo() const { return false; }
    // One step back or forth; false when there is none to take. Each request is counted.
    bool undo() {
        ++undoRequests_;
        return canUndo();
    }
    bool redo() {
        ++redoRequests_;
        return canRedo();
    }
    int undoRequests() const { return undoRequests_; }
    int redoRequests() const { return redoRequests_; }

    // A snapshot of the section records and the guide before an implant edit ("Implant Change").
    // Nothing is registered while the manager is switched off.
    void registerUndoImplantAtKey(const QString& key) {
        if (isUndoEnabled()) registrations_.push_back({QStringLiteral("registerUndoImplantAtKey"), key});
    }

    // The registrations made so far, oldest first.
    const std::vector<MXUndoRegistration>& registrations() const { return registrations_; }
    void clearRegistrations() { registrations_.clear(); }

private:
    int disabled_ = 0;
    int undoRequests_ = 0, redoRequests_ = 0;
    std::vector<MXUndoRegistration> registrations_;
};

}  // namespace mx
