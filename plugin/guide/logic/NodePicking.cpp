/*
 * Both entry points check that the guide and its supporting surface exist and that the point lies
 * on that surface, then hand over to insertNode, which runs the shared steps in order.
 */
#include "plugin/guide/logic/NodePicking.h"

#include "platform/QtLog.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

namespace {

// The steps shared by both kinds once the point is known to lie on the surface.
void insertNode(PickingPort& port, MXDrillGuide& guide, const double p[3], bool toothSupported) {
    // Asked before anything changes, so a refusal leaves no undo snapshot, node or marker behind.
    if (!port.allowsBuiltDrillGuideDeletion()) return;
    // Must precede the insertion, or the snapshot would already hold the new node.
    port.registerUndoDrillGuideChange();
    if (toothSupported) port.setDrillGuideActorOpacity(0.5);
    // Announced as the selected node is shown (the port's selectNode).
    RecordEditor(&guide, nullptr).insertNode(p);
    port.addNodeMarker(p);
    port.selectNode();
    if (toothSupported) port.askJaw();
    port.generatePreview();
}

}  // namespace

void NodePicking::addToothSupported(PickingPort& port, const double p[3]) {
    // Held for the whole call, so the reference given to insertNode stays valid while the port
    // asks the user.
    const std::shared_ptr<MXDrillGuide> guide = port.guide();
    if (!guide) {
        platform::logError("drillGuide is nil");
        return;
    }
    // Ends silently, with neither a log line nor pickMissed.
    if (!port.hasGuideModel()) return;
    if (!port.isOnGuideModel(p)) {
        port.pickMissed();
        return;
    }
    insertNode(port, *guide, p, true);
}

void NodePicking::addBoneSupported(PickingPort& port, const double p[3]) {
    // Tested before the guide: with both absent, only this message is logged.
    if (!port.hasBoneSurface()) {
        platform::logError("no iso[0]");
        return;
    }
    const std::shared_ptr<MXDrillGuide> guide = port.guide();
    if (!guide) {
        platform::logError("drillGuide is nil");
        return;
    }
    if (!port.isOnBoneSurface(p)) {
        port.pickMissed();
        return;
    }
    insertNode(port, *guide, p, false);
}

}  // namespace mx::guide
