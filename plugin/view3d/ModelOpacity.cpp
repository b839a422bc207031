// view3d::ModelOpacity: the opacity of the model slots and their toggles.
#include "plugin/view3d/ModelOpacity.h"

#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx::view3d {

ModelOpacity::ModelOpacity(SRView* view) : view_(view) {}

// The model slots' groups ("model0".."model6") keep and apply their values.
double ModelOpacity::getOpacityForImportedActorAtIndex(int slot) const {
    if (slot < 0 || slot > 6) return 0.0;
    return Opacity::get(view_, QStringLiteral("model%1").arg(slot));
}

void ModelOpacity::setOpacity(double opacity, int slot) {
    if (slot < 0 || slot > 6) return;
    Opacity::set(view_, QStringLiteral("model%1").arg(slot), opacity);
}

// ---- Toggles -----------------------------------------------------------------------------------------

// The first and the second model slot.
void ModelOpacity::toggleImportedActorOpacity() { toggleOpacityForActorAtIndex(0); }

void ModelOpacity::toggleImportedActor2Opacity() { toggleOpacityForActorAtIndex(1); }

void ModelOpacity::toggleOpacityForActorAtIndex(int slot) {
    MXModelServices* m = models();
    if (!m || !m->importedActorAtIndex(view_, slot)) return;
    const double current = getOpacityForImportedActorAtIndex(slot);
    setOpacity(current == 1.0 ? 0.5 : current == 0.5 ? 0.0 : 1.0, slot);
    DisplayPanel(view_).reload();
}

}  // namespace mx::view3d
