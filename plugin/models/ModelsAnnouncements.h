#pragma once
// models::Announcements: the model slots of a 3D view announce their changes; the windows that show
// them observe and refresh themselves. Only the records' editors announce, and no one calls a
// window: models::ClippingEditor announces the clipping's settings (the kept side, the surface
// previewed, the cap, the surfaces after new iso-surface settings), and the clipping window
// (MXClipPlaneWindowController) observes the announcements of its view and sets its controls from
// the clipping state again; models::MatchingEditor announces the matching's landmarks and its manual
// placement, and the matching window (MXSRICPWindowController) reads the counts and the placement
// again; models::Meshes announces each model put in a slot or taken out, and the boolean window
// shows which models it can combine.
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

class ClippingEditor;
class MatchingEditor;
class Meshes;

// The editors: the clipping's settings, the matching's record, and the slots (models::Meshes, the
// one writer of the view's model slots).
using Announcements = FeatureAnnouncements<MXModelsDidChangeNotification, ModelsChange, SRView, ClippingEditor, MatchingEditor, Meshes>;

}  // namespace models
}  // namespace mx
