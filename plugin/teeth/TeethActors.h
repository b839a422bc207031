#pragma once
// teeth::ActorSet (before: the tooth lists of MXSRViewActors): the 3D teeth's actors of one
// workspace, kept as the teeth's part of the view's actor registry (MXSRViewActors::part), so they
// exist only within a workspace.
//
// Main thread only.
#include <QString>
#include <QStringList>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;

namespace mx::teeth {

struct ActorSet : MXSRViewActorsPart {
    MXActorArray toothActors;       // single 3D teeth
    QStringList toothActorNumbers;  // parallel to toothActors
    MXActorArray toothArchActors;
    MXActorArray toothActorsToExtract;
};

// The teeth's actors of the view's open workspace, null outside one.
ActorSet* actorsOf(SRView* view);
// A workspace is open and shows at least one 3D tooth.
bool hasToothActors(SRView* view);
// The display group of the teeth of one jaw (view3d::Opacity), and its setter: the value stored
// and given to the jaw's teeth (extractor shapes stay hidden).
QString jawOpacityGroup(bool maxillary);
void setToothActorsOpacity(SRView* view, double opacity, bool maxillary);

}  // namespace mx::teeth
