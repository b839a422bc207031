// teeth::Steps: the teeth's steps of a workspace's start and end (MXSRWorkspaceSteps.h), registered
// when the library loads: the 3D teeth, the teeth-path tool and the extraction previews set up, and
// released at the end with the tooth export.
#include "host/surface/SRView.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::teeth {

namespace {

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 5b, 5e: the 3D teeth and the teeth-path tool.
    WorkspaceSteps::add(Phase::Start, 52, QStringLiteral("3D teeth"), [](SRView* view) { SRViewMXTooth(view).load3DTooth(); });
    WorkspaceSteps::add(Phase::Start, 55, QStringLiteral("teeth path"),
                        [](SRView* view) { SRViewMXToothPath(view).loadMXTeethPointTool(); });
    // Start 7: the tooth-extraction previews.
    WorkspaceSteps::add(Phase::Start, 70, QStringLiteral("extraction previews"),
                        [](SRView* view) { Extraction(view).loadExtractPreviews(); });

    // End 6: the 3D teeth.
    WorkspaceSteps::add(Phase::End, 60, QStringLiteral("3D teeth"),
                        [](SRView* view) { SRViewMXTooth(view).closeAndRelease3DTooth(); });
    // End 17b: the teeth-path tool.
    WorkspaceSteps::add(Phase::End, 172, QStringLiteral("teeth path"),
                        [](SRView* view) { SRViewMXToothPath(view).closeAndReleaseMXTeethPointTool(); });
    // End 23: the tooth export (after the view's registry).
    WorkspaceSteps::add(Phase::End, 231, QStringLiteral("tooth export"),
                        [](SRView* view) { Crown(view).releaseToothExport(); });
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::teeth
