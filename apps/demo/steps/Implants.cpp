// The implant tool chosen and an implant drawn at a gap of the phantom.
#include "apps/demo/steps/Steps.h"

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Mouse.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/surface/SRController.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/plan/TransverseViewData.h"

namespace mxdemo {

void chooseImplantTool(Demo& demo) {
    // The implant tool, as the user chooses it once the curve is there.
    demo.filter->cprExtensions()->tools().setMXTool(1001);
    demo.filter->cprExtensions()->tools().mx_setToolIndex(5);
    demo.filter->window()->activateWindow();
    demo.transverseView->setFocus();
    // The 3D window is not part of this step: without it the transverse view draws the outlines.
    if (demo.filter->srController() && demo.filter->srController()->window()) demo.filter->srController()->window()->close();
    settle();
    // The run loads its 3D view hidden 3 s after the curve was made, but only when no 3D window is
    // open then; the window above closes at about that time. Loaded here as that load would, so
    // that the actors are made in the same order on every run (the timer then finds the view).
    demo.filter->view3DWindow().loadSRViewer();
    settle();
}

bool placeImplant(Demo& demo, const Gap& gap) {
    CPRCurvedPath* curve = demo.filter->curvedPath();
    curve->setTransverseSectionPosition(sectionThrough(*curve, gap.crest));
    settle(2);
    // From the crest towards the root tip, 14 mm: the catalogue fits the implant to the bone.
    const N3Vector direction = N3VectorNormalize(N3VectorSubtract(gap.rootTip, gap.crest));
    drawLine(*demo.transverseView, imagePoint(*demo.transverseView, *curve, gap.crest),
             imagePoint(*demo.transverseView, *curve, N3VectorAdd(gap.crest, N3VectorScalarMultiply(direction, 14.0))));
    const mx::TransverseViewDataPtr record = demo.filter->implantRecords().transverseViewDataDic.value(demo.filter->implantRecords().ftspKey);
    if (!record || !record->containsImplant()) return false;
    double p0[3], p1[3];
    mx::MXImplantDisplay(*demo.filter).computeP0(p0, p1, demo.filter->implantRecords().ftspKey);
    demo.keys << demo.filter->implantRecords().ftspKey;
    say(QStringLiteral("  tooth %1: section %2, %3 x %4 mm, platform %5 mm from the crest")
            .arg(gap.number)
            .arg(demo.filter->implantRecords().ftspKey)
            .arg(double(record->implantWidth()) * 10.0, 0, 'f', 1)
            .arg(double(record->implantLength()) * 10.0, 0, 'f', 1)
            .arg(N3VectorDistance(N3VectorMake(p0[0], p0[1], p0[2]), gap.crest), 0, 'f', 3));
    return true;
}

}  // namespace mxdemo
