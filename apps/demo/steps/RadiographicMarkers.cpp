// Two radiographic markers on the guide's preview arch.
#include "apps/demo/steps/Steps.h"

#include <algorithm>
#include <cmath>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>

#include "apps/demo/steps/Demo.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

// Places two glass balls by calling the tool's own pick handler, one for each end of the row of
// present teeth. It needs the preview arch's mesh, reached through the view's plan state, at least
// two crown tips and a surface controller; without them it prints a message and returns false. The
// glass ball tool is selected before the picks and the drill guide tool after them. Success is
// judged by the guide service's list, which must hold exactly two positions, so balls placed
// earlier count as well.
bool placeRadiographicMarkers(Demo& demo) {
    SRView* view = demo.filter->getSRView();
    mx::MXSRViewPlanState* state = view ? &mx::MXSRViewPlanState::forView(view) : nullptr;
    vtkActor* actor = state && state->actors ? state->actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get() : nullptr;
    vtkPolyData* arch = actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
    if (!arch || demo.presentTips.size() < 2 || !demo.filter->srController()) {
        say(QStringLiteral("  *** no preview arch for the radiographic markers"));
        return false;
    }
    say(QStringLiteral("6d'. Radiographic markers: tool 103, 5 mm glass balls, two picks on the preview arch"));
    mx::SRControllerMXAdd tools(demo.filter->srController());
    tools.mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolGlassBall));
    settle();
    const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolGlassBall);
    // The occlusal side: up for the mandible, down for the maxilla.
    const double occlusal = mx::MXModelServices::shared()->getIsMaxillary(view) ? -1.0 : 1.0;
    // readGeometry sorts the tips by arc position, so front and back are the two ends of the row.
    for (const N3Vector& tip : {demo.presentTips.front().second, demo.presentTips.back().second}) {
        // The arch's point over the crown tip farthest on the occlusal side: its occlusal face.
        double best[3] = {0, 0, 0}, highest = -1e9;
        for (vtkIdType i = 0; i < arch->GetNumberOfPoints(); ++i) {
            double p[3];
            arch->GetPoint(i, p);
            // Only arch points within 2 mm of the tip, seen along z, are considered. Multiplying
            // by the side makes larger mean more occlusal on both jaws: for the maxilla, z = -12
            // becomes 12 and beats z = -10.
            if (std::hypot(p[0] - tip.x, p[1] - tip.y) > 2.0 || occlusal * p[2] <= highest) continue;
            highest = occlusal * p[2];
            std::copy(p, p + 3, best);
        }
        // When no arch point lay near the tip, highest still has its starting value; the pick is
        // skipped and the count below shows it.
        if (highest > -1e9 && tool && tool->pick) tool->pick(view, mx::SRViewMXAdd(view).mx_getMode(), best);
    }
    tools.mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolDrillGuide));
    settle();
    const int placed = int(mx::MXGuideServices::shared()->getGlassBallPoint3DPositionArray(view).size());
    say(QStringLiteral("  %1 markers placed (balls of radius %2 mm, drawn and cut at %3 mm)")
            .arg(placed)
            .arg(mx::MXGuideServices::shared()->getGlassBallRadius(view), 0, 'f', 2)
            .arg(double(mx::SRViewMXGlassBall::drawnRadius(mx::MXGuideServices::shared()->getGlassBallRadius(view))), 0, 'f', 3));
    if (placed != 2) say(QStringLiteral("  *** the markers were not both placed"));
    return placed == 2;
}

}  // namespace mxdemo
