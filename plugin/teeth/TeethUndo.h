#pragma once
// teeth::Undo: the teeth's kinds of the run's undo manager (they were part of MXUndoManager): the
// teeth ("Tooth Change": the single teeth's properties, the scale of new teeth and, while arch
// teeth are shown, the arch with each tooth's pose), the tooth arch ("3D Tooth Arch Change": a
// copy of the arch and the teeth-path points) and the extraction ("Tooth Extraction": the working
// model, the wax-up slot and the surgical guide; the extracted tooth is the step's "Tooth Change").
// Nothing is registered or restored without a 3D view.
//
// Main thread only.
#include <QString>

#include "plugin/teeth/TeethExtraction.h"

namespace mx {

class MXUndoManager;

namespace teeth {

class Undo {
public:
    static QString toothKind();
    static QString archKind();
    static QString extractionKind();
    // Recorded as "registerUndoMXTooth".
    static void registerToothChange(MXUndoManager* manager);
    // Recorded as "registerUndoMXTeeth".
    static void registerArchChange(MXUndoManager* manager);
    // That snapshot on the run's undo manager: the one the arch's record edits take before they
    // change the arch (teeth::RecordEditor).
    static void registerArchChangeOfRun();
    // Recorded as "registerUndoToothExtraction", after the extraction: `before` is what it changed
    // as it was (taken before its questions: the guide's question deletes the guide).
    static void registerExtraction(MXUndoManager* manager, const Extraction::ModelsAndGuide& before);
};

}  // namespace teeth
}  // namespace mx
