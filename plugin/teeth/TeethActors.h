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
// The kinds of teeth the view shows (MXTeethViewState::shownTeeth) given to its teeth: both jaws'
// groups at 1 or 0 (stored), then wedge-shaped teeth at 0.2 at most when hidden and extractors at
// 0.5 when shown (`hideExtractors`: hidden whatever the choice, as the tooth window closes).
// Nothing before the tooth window first opened. Called by the user's actions that change what
// shows: the choice itself, the window opened or closed, a tooth added or reshaped, teeth restored,
// the teeth-path point entry ended, the extraction preview switched.
void applyToothVisibility(SRView* view, bool hideExtractors = false);
// The user's choice of the kinds shown (the tooth window's show boxes): kept, then applied.
void showToothKinds(SRView* view, bool teeth, bool wedges, bool extractors);

}  // namespace mx::teeth
