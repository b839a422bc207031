#include "plugin/guide/GuideDeletions.h"

#include <memory>

#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

void Deletions::deleteGuide() {
    if (!view_) return;
    Undo::registerDrillGuideChange();
    Actors(view_).deleteAll();
    SRViewMXDrillGuide(view_).generateDrillGuideForPreview(true);
    RecordEditor(SRViewMXDrillGuide(view_).getDrillGuide().get(), view_).nodesDeleted();
}

void Deletions::deleteSelectedNode() {
    if (!view_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view_).getDrillGuide();
    if (!guide) return;
    // The node goes from what a built guide holds: the guide becomes its preview only once the user
    // agreed (a refused deletion leaves no undo step behind).
    if (!SRViewMXDrillGuide(view_).allowsBuiltDrillGuideDeletion()) return;
    Undo::registerDrillGuideChange();
    Actors(view_).removeNodeAndRefresh(guide->indexOfSelectedNode);
    RecordEditor(guide.get(), view_).nodesDeleted();
}

}  // namespace mx::guide
