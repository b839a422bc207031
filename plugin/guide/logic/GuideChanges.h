#pragma once
// guide::GuideChanges — the guide of the 3D view changed: its record (a setting, a node, a
// selection, its type, its render mode), its build (started, ended, cancelled), its surface volume,
// its undercut-free model or the implants its sleeves follow. Whoever changes them announces it
// here (the settings window's record edits, guide::SettingsEdits, announce each edit themselves);
// the guide settings window observes the announcement and shows the guide again. No role calls the
// window, and the window forwards its edits without refreshing itself after them.
//
// The announcement is the notification MXDrillGuideDidChangeNotification of the platform's
// notification centre (no object), posted from the main queue once the work that announced it has
// ended: the change is complete when the observers read it, and an observer's refresh never runs
// inside the code that changed the guide. Main thread only.
namespace mx {

// Posted (object: none) from the main queue after the view's guide changed (GuideChanges::announce).
inline constexpr char MXDrillGuideRecordDidChangeNotification[] = "drillGuideRecordDidChangeNotification";

namespace guide {

class GuideChanges {
public:
    // Posts MXDrillGuideRecordDidChangeNotification from the main queue.
    static void announce();
};

}  // namespace guide
}  // namespace mx
