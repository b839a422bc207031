#pragma once
// analysis::ActorSet (before: the ruler planes of MXSRViewActors): the measurements' actors of one
// workspace, kept as the analysis part of the view's actor registry (MXSRViewActors::part).
//
// Main thread only.
#include "plugin/view3d/MXSRViewActors.h"

namespace mx::analysis {

struct ActorSet : MXSRViewActorsPart {
    MXActorArray rulerPlaneActors;
};

}  // namespace mx::analysis
