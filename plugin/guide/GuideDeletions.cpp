#include "plugin/guide/GuideDeletions.h"

#include <memory>

#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXRun.h"

namespace mx::guide {

namespace {

void registerUndo() {
    if (MXRun::isOn()) Undo::registerDrillGuideChange(MXRun::undoManager());
}

}  // namespace

void Deletions::deleteGuide() {
    if (!view_) return;
    registerUndo();
    Actors(view_).deleteAll();
    SRViewMXDrillGuide(view_).generateDrillGuideForPreview(true);
    GuideChanges::announce(view_);
}

void Deletions::deleteSelectedNode() {
    if (!view_) return;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view_).getDrillGuide();
    if (!guide) return;
    registerUndo();
    Actors(view_).removeNodeAndRefresh(guide->indexOfSelectedNode);
    GuideChanges::announce(view_);
}

}  // namespace mx::guide
