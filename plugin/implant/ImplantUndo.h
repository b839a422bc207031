#pragma once
// implant::Undo: the implant kind of the run's undo manager (it was part of MXUndoManager). The
// snapshot is a deep copy of the section records (regions and sleeves included), the selected key
// of the implant panel and the 3D view's guide as it is (MXGuideSnapshot: built or as its preview);
// the restore hands the records to the hub (MXPluginHub::restoreTVDWithTVD) and gives the guide
// back as it was, without building it again.
//
// Main thread only.
#include <QString>

namespace mx {

class MXUndoManager;

namespace implant {

class Undo {
public:
    // The kind's name in the undo manager.
    static QString kind();
    // Registers a snapshot of the implants (recorded as "registerUndoImplantFromSender" with the
    // selected key). A sender (the guide window's sleeve fields) names the step "Undo Drill Sleeve
    // Change", otherwise "Implant Change" (both localised).
    static void registerFromSender(MXUndoManager* manager, const void* sender);
    // The same without a sender (recorded as "registerUndoImplantAtKey" with the given key); the
    // snapshot takes the selected key.
    static void registerAtKey(MXUndoManager* manager, const QString& key);
};

}  // namespace implant
}  // namespace mx
