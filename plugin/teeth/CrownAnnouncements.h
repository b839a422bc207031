#pragma once
// teeth::CrownAnnouncements: the temporary crown of a 3D view (its options record and the crown
// itself) announces its changes; the temporary crown window observes and refreshes itself. The crown
// role (teeth::Crown) announces after it made the options follow the models, after a refused build
// and after a build ended, and calls no window; the window (MXToothExport) observes the
// announcements of its view and brings its controls in line with the options and the crown again.
//
// An announcement goes through platform::Announcements, the one way a record's editor announces a
// change: the notification MXTemporaryCrownDidChangeNotification with the 3D view as its object and
// the kinds below, batched and delivered from the main queue.
//
// Main thread only.
#include "platform/Announcements.h"
#include "plugin/core/FeatureAnnouncements.h"

class SRView;

namespace mx {

// The notification of the temporary crown's announcements (object: the 3D view).
inline constexpr char MXTemporaryCrownDidChangeNotification[] = "MXTemporaryCrownDidChangeNotification";

namespace teeth {

// What changed (bits; a batched announcement carries every kind announced before its delivery).
enum class CrownChange : platform::Announcements::Kinds {
    Options = 1u << 0,  // the options record, the crown or the build's end (the controls enabled again)
};

using CrownAnnouncements = FeatureAnnouncements<MXTemporaryCrownDidChangeNotification, CrownChange, SRView>;

}  // namespace teeth
}  // namespace mx
