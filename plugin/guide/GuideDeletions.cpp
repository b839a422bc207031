#include "plugin/guide/GuideDeletions.h"

#include <memory>

#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

void Deletions::deleteGuide() {
    if (!view_) return;
    Undo::registerDrillGuideChange();
    Actors(view_).deleteAll();
    SRViewMXDrillGuide(view_).generateDrillGuideForPreview(true);
    GuideChanges::announce(view_);
}

void Deletions::deleteSelectedNode() {
    if (!view_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view_).getDrillGuide();
    if (!guide) return;
    Undo::registerDrillGuideChange();
    Actors(view_).removeNodeAndRefresh(guide->indexOfSelectedNode);
    GuideChanges::announce(view_);
}

}  // namespace mx::guide
