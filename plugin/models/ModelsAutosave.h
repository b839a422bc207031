#pragma once
// models::Autosave: the throttled autosave of the plan and the model files (they were part of
// SRViewMXModels). Made on the spot on the view, models::Autosave(view).savePluginObjects().
//
// Main thread only.
class SRView;

namespace mx::models {

// The least time between two autosaves of the plan (seconds).
inline constexpr double MXSRViewAutoSaveInterval = 30.0;

class Autosave {
public:
    explicit Autosave(SRView* view);

    // At most once every 30 s (the first request only starts the clock; nothing while the window
    // closes or while an autosave runs): on the main thread a snapshot of the slots' meshes and
    // poses, written with the plan archive on the high-priority worker queue, atomically. An
    // autosave whose work throws ends all the same (the next one runs) and "Autosave Not Completed"
    // says what stopped it.
    void savePluginObjects();
    // The window begins to close: a running autosave writes nothing more.
    void cancelAutosave();

private:
    SRView* view_;
};

}  // namespace mx::models
