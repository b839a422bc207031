#pragma once
// teeth::Pontics: for the guide build, the crowns marked for extraction swapped for their pontic
// shape and given back their crown afterwards (their shape numbers stay).
//
// Not bound to the main thread: the guide build's snapshot calls it. Made on the spot on the view:
// teeth::Pontics(view).
#include <QStringList>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;

namespace mx::teeth {

class Pontics {
public:
    explicit Pontics(SRView* view);

    // The shape numbers of the crowns marked for extraction, in toothActors order.
    QStringList arrayCrownNumbers() const;
    // Those crowns take their pontic mesh (their shape numbers stay); their actors, same order.
    MXActorArray arrayChangeCrownToPontic();
    // Each actor takes back the mesh of the shape number at the same index.
    void changePonticToCrownWithActorArray(const MXActorArray& actors, const QStringList& numbers);

private:
    SRView* view_;
};

}  // namespace mx::teeth
