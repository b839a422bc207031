#pragma once
// analysis::Announcements: the measurements of a 3D view (its rulers and its articulator) announce
// their changes; the windows that show them observe and refresh themselves. A role that changed a
// ruler or the articulator announces it here and calls no window; the ruler window, the orthodontic
// window and the articulator window observe the announcements of their view and read the records
// again (a refresh sets their controls, nothing else).
//
// An announcement goes through platform::Announcements, the one way a record's editor announces a
// change: the notification MXAnalysisDidChangeNotification with the 3D view as its object and the
// kinds below, batched and delivered from the main queue.
//
// Main thread only.
#include "platform/Announcements.h"
#include "plugin/core/FeatureAnnouncements.h"

class SRView;

namespace mx {

// The notification of the measurements' announcements (object: the 3D view).
inline constexpr char MXAnalysisDidChangeNotification[] = "MXAnalysisDidChangeNotification";

namespace analysis {

// What changed (bits; a batched announcement carries every kind announced before its delivery).
enum class AnalysisChange : platform::Announcements::Kinds {
    GeneralRuler = 1u << 0,         // the general ruler was drawn again (the ruler window shows it)
    OrthodonticRulers = 1u << 1,    // the orthodontic rulers were drawn again (the orthodontic window)
    Articulator = 1u << 2,          // the articulator's movements or settings
};

using Announcements = FeatureAnnouncements<MXAnalysisDidChangeNotification, AnalysisChange, SRView>;

}  // namespace analysis
}  // namespace mx
