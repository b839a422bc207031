#pragma once
// The implant logic's editors bound to a planning run: implant::RecordEditor on the run's section
// records, current implant and catalogue, its snapshots registered with the run's undo manager
// (implant::Undo: "Implant Change" with the key) and its changes beyond the records
// (implant::Planning) made on the run's views: the axis edits by MXImplantEditing, the deletion with
// its question by implant::Entries, the sleeve and tube actors by the 3D view (when it is open); and
// the run's place for the selected implant that implant::Selection writes a window's choice into
// (implant::RunRecords' index and key).
//
// Windows build these and forward the user's edits; they write no record themselves. Main thread only.
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/implant/logic/Selection.h"

namespace mx {

class MXPluginHub;

namespace implant {

// The record editor of the run (not owned; it must outlive the editor). Without a run: an editor of
// no records, without snapshots or planning, whose every edit changes no run's records (the defaults
// still reach the preferences).
RecordEditor runEditor(MXPluginHub* hub);
// The run's selected implant (nothing is kept without a run).
Selection::RunSelection runSelection(MXPluginHub* hub);

}  // namespace implant
}  // namespace mx
