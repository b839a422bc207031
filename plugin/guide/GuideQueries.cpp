/*
 * Answers questions about the guide, its model, the jaw and the implants from the current state,
 * keeping no copy between calls. A missing guide, service or record set gives a plain false, zero
 * or empty result, so display rows and the preview can ask at any time.
 */
#include "plugin/guide/GuideQueries.h"

#include <memory>

#include "plugin/core/MXConstants.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::guide {

namespace {

std::shared_ptr<MXDrillGuide> guideOf(SRView* view) { return SRViewMXDrillGuide(view).getDrillGuide(); }

// The guide's node count (its picked node positions).
qsizetype nodeCount(const std::shared_ptr<MXDrillGuide>& guide) { return guide ? guide->point3DPositionArray.size() : 0; }

}  // namespace

// One node without a built actor is not yet a guide, though hasNodes is already true; a built
// actor counts even with no nodes left.
bool Queries::hasGuide(SRView* view) {
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    if (s.windowIsClosing) return false;
    const std::shared_ptr<MXDrillGuide> guide = guideOf(view);
    if (!guide) return false;
    return nodeCount(guide) > 1 || (s.actors && s.actors->actorDictionary.contains(QString::fromLatin1(MXSRDrillGuideActor)));
}

bool Queries::hasNodes(SRView* view) { return nodeCount(guideOf(view)) >= 1; }

int Queries::modelSlot(SRView* view) {
    MXModelServices* m = MXModelServices::shared();
    // The wax-up slot is returned without a look at whether it is filled, so callers must still
    // expect no actor there.
    return m && m->importedActorAtIndex(view, MXImportedActorStudyModel) ? MXImportedActorStudyModel : MXImportedActorWaxUp;
}

bool Queries::hasModel(SRView* view, int slot) {
    MXModelServices* m = MXModelServices::shared();
    return m && m->importedActorAtIndex(view, slot) != nullptr;
}

bool Queries::isMaxillary(SRView* view) {
    MXModelServices* m = MXModelServices::shared();
    return m && m->isMaxillary(view);
}

TransverseViewDataDic Queries::records() {
    const TransverseViewDataDic* records = MXRun::isOn() ? MXRun::sectionRecords() : nullptr;
    return records ? *records : TransverseViewDataDic();
}

QStringList Queries::implantKeys() {
    QStringList keys;
    // Held in a local so that both iterators of the loop belong to the same container.
    const TransverseViewDataDic all = records();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.value() && it.value()->containsImplant()) keys.append(it.key());
    // Sorted as text, so "10" comes before "2".
    keys.sort();
    return keys;
}

}  // namespace mx::guide
