// teeth::Steps: the teeth's steps of a workspace's start and end (MXSRWorkspaceSteps.h), registered
// when the library loads: the 3D teeth, the teeth-path tool and the extraction previews set up, and
// released at the end with the tooth export.
#include "host/surface/SRView.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"

namespace mx::teeth {

namespace {

template <class Action>
view3d::WorkspaceSteps::Step withTeeth(Action action) {
    return [action](SRView* view) {
        if (MXTeethServices* t = MXTeethServices::shared()) action(t, view);
    };
}

void registerSteps() {
    using view3d::Phase;
    using view3d::WorkspaceSteps;
    // Start 5b, 5e: the 3D teeth and the teeth-path tool.
    WorkspaceSteps::add(Phase::Start, 52, QStringLiteral("3D teeth"), withTeeth([](MXTeethServices* t, SRView* view) { t->load3DTooth(view); }));
    WorkspaceSteps::add(Phase::Start, 55, QStringLiteral("teeth path"),
                        withTeeth([](MXTeethServices* t, SRView* view) { t->loadMXTeethPointTool(view); }));
    // Start 7: the tooth-extraction previews.
    WorkspaceSteps::add(Phase::Start, 70, QStringLiteral("extraction previews"),
                        withTeeth([](MXTeethServices* t, SRView* view) { t->loadExtractPreviews(view); }));

    // End 6: the 3D teeth.
    WorkspaceSteps::add(Phase::End, 60, QStringLiteral("3D teeth"),
                        withTeeth([](MXTeethServices* t, SRView* view) { t->closeAndRelease3DTooth(view); }));
    // End 17b: the teeth-path tool.
    WorkspaceSteps::add(Phase::End, 172, QStringLiteral("teeth path"),
                        withTeeth([](MXTeethServices* t, SRView* view) { t->closeAndReleaseMXTeethPointTool(view); }));
    // End 23: the tooth export (after the view's registry).
    WorkspaceSteps::add(Phase::End, 231, QStringLiteral("tooth export"),
                        withTeeth([](MXTeethServices* t, SRView* view) { t->releaseToothExport(view); }));
}

const bool registered = (registerSteps(), true);

}  // namespace

}  // namespace mx::teeth
