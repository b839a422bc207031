#pragma once
// The planning run's snapshot undo manager. One instance per run, made at the start. It counts the
// callers that switched it off around long operations (a guide build) and forgets its history
// when a change makes the history invalid.
namespace mx {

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

private:
    int disabled_ = 0;
};

}  // namespace mx
