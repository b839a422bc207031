#pragma once
// teeth::Undo: the teeth's kinds of the run's undo manager (they were part of MXUndoManager): the
// teeth ("Tooth Change": the single teeth's properties, the scale of new teeth and, while arch
// teeth are shown, the arch with each tooth's pose) and the tooth arch ("3D Tooth Arch Change": a
// copy of the arch and the teeth-path points). Nothing is registered or restored without a 3D view.
//
// Main thread only.
#include <QString>

namespace mx {

class MXUndoManager;

namespace teeth {

class Undo {
public:
    static QString toothKind();
    static QString archKind();
    // Recorded as "registerUndoMXTooth".
    static void registerToothChange(MXUndoManager* manager);
    // Recorded as "registerUndoMXTeeth".
    static void registerArchChange(MXUndoManager* manager);
};

}  // namespace teeth
}  // namespace mx
