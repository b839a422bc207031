#pragma once
// hub::WorkspaceInput: the key and mouse events the host offers the plug-in while a run is active,
// answered by the rows of the workspace's event table (the hub registers its own: the curve's
// Delete question, C, D, P and the key window handed over between the workspace and the 3D window),
// and the time of the last guarded action (the repeat guard). Owned by the principal class, whose
// host entry handleEvent comes here.
class QObject;

namespace platform {
class Event;
}

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class WorkspaceInput {
public:
    explicit WorkspaceInput(MaxillonPluginFilter& filter) : filter_(filter) {}
    WorkspaceInput(const WorkspaceInput&) = delete;
    WorkspaceInput& operator=(const WorkspaceInput&) = delete;

    // True when the plug-in consumed the event (the host then does nothing with it).
    bool handleEvent(const platform::Event& event, QObject* viewer);
    // The event time of the last guarded action (seconds; 0 before the first).
    double lastEventTimestamp() const { return lastEventTimestamp_; }

private:
    MaxillonPluginFilter& filter_;
    double lastEventTimestamp_ = 0.0;
};

}  // namespace mx::hub
