#pragma once
// view3d::Announcements: the 3D view announces what changed of its display; the windows that show it
// observe and refresh themselves. The editor of the view's opacity preset number
// (view3d::OpacityPresetEditor) announces it here and calls no window; the display panel
// (MXSRDisplayWindowController) observes the announcements of its view and selects the preset's
// pop-up item again.
//
// An announcement goes through platform::Announcements, the one way a record's editor announces a
// change: the notification MXView3DDidChangeNotification with the 3D view as its object and the kinds
// below, batched and delivered from the main queue.
//
// Main thread only.
#include "platform/Announcements.h"
#include "plugin/core/FeatureAnnouncements.h"

class SRView;

namespace mx {

// The notification of the 3D view's announcements (object: the 3D view).
inline constexpr char MXView3DDidChangeNotification[] = "MXView3DDidChangeNotification";

namespace view3d {

// What changed (bits; a batched announcement carries every kind announced before its delivery).
enum class View3DChange : platform::Announcements::Kinds {
    OpacityPreset = 1u << 0,  // the view's opacity preset number
};

class OpacityPresetEditor;

using Announcements = FeatureAnnouncements<MXView3DDidChangeNotification, View3DChange, SRView, OpacityPresetEditor>;

}  // namespace view3d
}  // namespace mx
