#pragma once
// guide::GuideChanges — the guide of a 3D view changed: its record (a setting, a node, a
// selection, its type, its render mode), its build (started, ended, cancelled), its surface volume,
// its undercut settings, its undercut-free model or the implants its sleeves follow. Whoever
// changes them announces it here for the view whose guide it is (the settings window's record
// edits, guide::SettingsEdits, announce each edit themselves); the view's guide settings window and
// its guide actors observe the announcements of their own view and show the guide again. No role
// calls the window, and the window forwards its edits without refreshing itself after them.
//
// The announcement is the notification MXDrillGuideRecordDidChangeNotification of the platform's
// notification centre, with the view as its object, posted from the main queue once the work that
// announced it has ended: the change is complete when the observers read it, and an observer's
// refresh never runs inside the code that changed the guide. The view is an SRView*, taken here as
// an address only (this folder knows no view): an announcement for no view reaches nobody.
//
// Main thread only.
#include <functional>

#include "platform/NotificationCenter.h"

namespace mx {

// Posted (object: the 3D view) from the main queue after the view's guide changed
// (GuideChanges::announce).
inline constexpr char MXDrillGuideRecordDidChangeNotification[] = "drillGuideRecordDidChangeNotification";

namespace guide {

class GuideChanges {
public:
    // Posts MXDrillGuideRecordDidChangeNotification for `view` (an SRView*) from the main queue;
    // nothing for a null view.
    static void announce(const void* view);
    // Calls `observer` after each announcement for `view` on behalf of `owner`, who removes it
    // (platform::NotificationCenter::removeObserversOf(owner)); nothing for a null view.
    static void observe(const void* view, const void* owner, std::function<void()> observer);
};

}  // namespace guide
}  // namespace mx
