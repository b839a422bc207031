#pragma once
// models::Announcements: the model slots of a 3D view announce their changes; the windows that show
// them observe and refresh themselves. A role that changed the clipping (the clipping plane's restored
// pose, the surfaces after new iso-surface settings) announces it here and calls no window; the
// clipping window (MXClipPlaneWindowController) observes the announcements of its view and sets its
// controls from the clipping state again. The matching role (SRViewMXMatching) announces its
// landmarks and its manual placement the same way; the matching window (MXSRICPWindowController)
// observes them and reads the counts and the placement from the matching's state. The slots announce
// each model put in or taken out; the boolean window observes them and shows which models it can
// combine.
//
// An announcement goes through platform::Announcements, the one way a record's editor announces a
// change: the notification MXModelsDidChangeNotification with the 3D view as its object and the kinds
// below, batched and delivered from the main queue.
//
// Main thread only.
#include "platform/Announcements.h"
#include "plugin/core/FeatureAnnouncements.h"

class SRView;

namespace mx {

// The notification of the models' announcements (object: the 3D view).
inline constexpr char MXModelsDidChangeNotification[] = "MXModelsDidChangeNotification";

namespace models {

// What changed (bits; a batched announcement carries every kind announced before its delivery).
enum class ModelsChange : platform::Announcements::Kinds {
    Clipping = 1u << 0,  // the clipping's surfaces, kept side or cap
    Matching = 1u << 1,  // the matching's landmarks or its manual placement (the sliders' values)
    Slots = 1u << 2,     // a slot's model came, went or was replaced (models::Meshes::setSlot)
};

using Announcements = FeatureAnnouncements<MXModelsDidChangeNotification, ModelsChange, SRView>;

}  // namespace models
}  // namespace mx
