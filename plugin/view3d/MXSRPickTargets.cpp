/*
 * Stores the receivers of picked points: one for landmarks and one per view mode for host points.
 * The getters return the stored objects, not copies, so later registrations show through them.
 */
#include "plugin/view3d/MXSRPickTargets.h"

#include <map>

namespace mx {

namespace {

MXSRPickTargets::LandmarkReceiver& landmarks() {
    static MXSRPickTargets::LandmarkReceiver receiver;
    return receiver;
}

std::map<long, MXSRPickTargets::HostPointReceiver>& hostPoints() {
    static std::map<long, MXSRPickTargets::HostPointReceiver> receivers;
    return receivers;
}

}  // namespace

void MXSRPickTargets::setLandmarkReceiver(LandmarkReceiver receiver) { landmarks() = std::move(receiver); }

const MXSRPickTargets::LandmarkReceiver& MXSRPickTargets::landmarkReceiver() { return landmarks(); }

void MXSRPickTargets::setHostPointReceiver(long mode, HostPointReceiver receiver) {
    if (receiver)
        hostPoints()[mode] = std::move(receiver);
    else
        hostPoints().erase(mode);
}

// The pointer survives registrations for other modes, but not the removal of this mode's receiver
// or the end of a Scope, which replaces the whole map.
const MXSRPickTargets::HostPointReceiver* MXSRPickTargets::hostPointReceiver(long mode) {
    const auto it = hostPoints().find(mode);
    return it == hostPoints().end() ? nullptr : &it->second;
}

MXSRPickTargets::Scope::Scope() : landmark_(landmarks()), hostPoints_(hostPoints()) {}

MXSRPickTargets::Scope::~Scope() {
    landmarks() = std::move(landmark_);
    hostPoints() = std::move(hostPoints_);
}

}  // namespace mx
