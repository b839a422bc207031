#pragma once
// cpr::Announcements: the planning workspace announces what changed of it; the controls that show it
// observe and refresh themselves. The editor of the arch curve's height (cpr::CurveHeightEditor:
// the curve's moves, and the automatic curve, the arch position's restore, the window's start and
// the curve's deletion telling of a curve laid out anew) announces it here and calls no control; the
// panoramic container (MXCPRViewContainerController) observes its workspace's announcements and puts
// its slider on the curve's height again.
//
// An announcement goes through platform::Announcements, the one way a record's editor announces a
// change: the notification MXWorkspaceDidChangeNotification with the workspace's extensions
// (CPRControllerMXAdd) as its object and the kinds below, batched and delivered from the main queue.
//
// Main thread only.
#include "platform/Announcements.h"
#include "plugin/core/FeatureAnnouncements.h"

namespace mx {

class CPRControllerMXAdd;

// The notification of the workspace's announcements (object: the workspace's CPRControllerMXAdd).
inline constexpr char MXWorkspaceDidChangeNotification[] = "MXWorkspaceDidChangeNotification";

namespace cpr {

// What changed (bits; a batched announcement carries every kind announced before its delivery).
enum class WorkspaceChange : platform::Announcements::Kinds {
    CurveHeight = 1u << 0,  // the arch curve's place in the height of the MPR images
};

class CurveHeightEditor;

using Announcements = FeatureAnnouncements<MXWorkspaceDidChangeNotification, WorkspaceChange, CPRControllerMXAdd, CurveHeightEditor>;

}  // namespace cpr
}  // namespace mx
