#pragma once
// guide::Undo: the guide's kinds of the run's undo manager (they were part of MXUndoManager): the
// drill guide ("Drill Guide Change": a copy of the 3D view's guide, with its built mesh while a built
// guide is shown: its undo and redo give the guide back built or as its preview, as it was, without
// building it again; MXGuideSnapshot) and the radiographic markers
// ("Radiographic Marker Change": a copy of the marker list with the balls' radius).
//
// Main thread only.
#include <QString>

namespace mx {

class MXUndoManager;

namespace guide {

class Undo {
public:
    static QString drillGuideKind();
    static QString markersKind();
    // Registers a snapshot of the guide (recorded as "registerUndoDrillGuideChange"); registered
    // even without a 3D view (its restore then installs nothing).
    static void registerDrillGuideChange(MXUndoManager* manager);
    // The same in the run's undo manager; nothing outside a run.
    static void registerDrillGuideChange();
    // Registers a snapshot of the markers (recorded as "registerUndoMXGlassBallChange"); nothing
    // without a 3D view.
    static void registerMarkersChange(MXUndoManager* manager);
    // Undo and redo of the run on or off (while a computation runs); nothing outside a run.
    static void setEnabled(bool enabled);
};

}  // namespace guide
}  // namespace mx
