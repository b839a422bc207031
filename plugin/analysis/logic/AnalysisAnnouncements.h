#pragma once
// analysis::Announcements: the measurements of a 3D view (its rulers and its articulator) announce
// their changes; the windows that show them observe and refresh themselves. The records' editors
// (analysis::RulerEditor, analysis::ArticulatorEditor) are the only ones that announce, each edit for
// the view whose record it changed; no role calls a window. The ruler window, the orthodontic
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

class RulerEditor;
class ArticulatorEditor;

using Announcements = FeatureAnnouncements<MXAnalysisDidChangeNotification, AnalysisChange, SRView, RulerEditor, ArticulatorEditor>;

}  // namespace analysis
}  // namespace mx
