#pragma once
// guide::GuideChanges — the guide's naming of the one way a record's editor announces a change
// (platform::Announcements): the guide of a 3D view changed, with the kinds of change below. The
// guide record's editor (guide::RecordEditor), the only writer of the record, is the only one that
// announces: each of its named edits announces its change for the view whose guide it is, whoever
// calls it (the settings window's edits, the build, the preview, the design switch, the guide's
// actors and deletions, the surface volume, the undercuts). The view's guide settings window and
// its guide actors observe the announcements of their own view and show the guide again. No role
// calls the window, and the window forwards its edits without refreshing itself after them.
//
// The announcement is the notification MXDrillGuideRecordDidChangeNotification of the platform's
// notification centre (named with the record, plugin/plan/MXDrillGuide.h, so that the preferences
// window observes it too), with the view as its object and the kinds or-ed (platform::Announcements):
// delivered from the main queue once the work that announced it has ended, every announcement for
// the same view made before the delivery joining it. A compound edit therefore announces once, the
// change is complete when the observers read it, and an observer's refresh never runs inside the
// code that changed the guide. The view is an SRView*, taken here as an address only (this folder
// knows no view): an announcement for no view reaches nobody.
//
// Main thread only.
#include <functional>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"
#include "plugin/plan/MXDrillGuide.h"

namespace mx {

namespace guide {

class GuideChanges {
public:
    using Kinds = platform::Announcements::Kinds;
    // What changed (or-ed in one announcement).
    enum Kind : Kinds {
        // The guide record: a setting, a node, a selection, its type, the design shown.
        Record = 1u << 0,
        // Its build: started, ended, cancelled, its render mode or its resolution set for it.
        Build = 1u << 1,
        // Its preview shown, with the estimates it computed.
        Preview = 1u << 2,
        // The surface volume it is cut from is ready.
        SurfaceVolume = 1u << 3,
        // The view's undercut settings or its undercut-free model.
        Undercuts = 1u << 4,
        // The implants its sleeves follow (a sleeve moved, made or gone).
        Sleeves = 1u << 5,
        // Its preview was asked for (whether or not one followed: a guide whose actors are being
        // deleted, or whose surface volume is still to come, shows none yet).
        PreviewAsked = 1u << 6,
    };

    // Calls `observer` with the kinds after each delivered announcement for `view` on behalf of
    // `owner`, who removes it (platform::NotificationCenter::removeObserversOf(owner)); nothing for
    // a null view.
    static void observe(const void* view, const void* owner, std::function<void(Kinds kinds)> observer);
    // Whether an announcement for `view` waits for its delivery.
    static bool isPending(const void* view);

private:
    // The record's editor announces (its edits name the change).
    friend class RecordEditor;
    // Announces a change of the guide of `view` (an SRView*); nothing for a null view.
    static void announce(const void* view, Kinds kinds = Record);
};

}  // namespace guide
}  // namespace mx
