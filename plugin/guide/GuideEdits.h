#pragma once
// guide::editorOf — the guide record's editor (guide::RecordEditor) for a 3D view's guide, which
// every part of the guide feature calls to write the record and announce its change.
// guide::editsOf — the guide record's edits (guide::SettingsEdits) for a 3D view, with the view's
// work they ask for: the built-guide question ("Built Drill Guide found"), the guide's undo snapshot
// ("Drill Guide Change"), the implant records' one for a sleeve's edit, the view's insertion angles
// and undercut removal with its insertion grid (guide::UndercutsView), its palatal support, and what follows an edit (a
// preview, or the arch refreshed: guide::SurfaceVolumeHost::refreshArchWithDelay). The settings
// window and its sleeve tab forward their edits here; each edit decides what follows it.
//
// Main thread only.
#include "plugin/guide/logic/SettingsEdits.h"

class SRView;

namespace mx {

class MXDrillGuide;

namespace guide {

// The edits of `guide`, the guide of `view` (not null). `sender` names who asks for the implant
// records' snapshot (the window).
SettingsEdits editsOf(SRView* view, MXDrillGuide& guide, const void* sender = nullptr);
// The view's work those edits ask for (the sleeve tab takes its question and its guide snapshot
// from here).
SettingsEdits::Hooks hooksOf(SRView* view, const void* sender = nullptr);

// The editor of the guide of `view` (not null), announcing for the view; its edits write nothing
// while the view has no guide.
RecordEditor editorOf(SRView* view);

}  // namespace guide
}  // namespace mx
