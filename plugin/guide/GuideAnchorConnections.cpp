/*
 * Replaces the connector actors of one 3D view in a single pass over the plan's sections. Each
 * section first loses its old actor, then has to get through a chain of steps, from qualifying to
 * end points, mesh and actor; where one yields nothing, that section stays without a connector and
 * the pass goes on. The view's registry of connectors is what links one pass to the next.
 */
#include "plugin/guide/GuideAnchorConnections.h"

#include <optional>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/logic/AnchorConnectors.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXTeethServices.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::guide {

void AnchorConnections::render() {
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view_);
    if (!state.actors) return;
    MXActorDictionary& connectors = state.actors->anchorConnectorsActorDic;
    MXTeethServices* teethServices = MXTeethServices::shared();
    // Without teeth services or a tooth arch, wanted is false, yet the loop still runs, because it
    // also has to remove the old connectors.
    const MX3DTeeth* teeth = teethServices ? teethServices->get3DTeeth(view_) : nullptr;
    const bool wanted = teeth && teeth->hasAnchorPinConnectors;
    SRViewMXPolydata polydata(view_);
    std::optional<bool> maxillary;  // asked at the first connector made

    const TransverseViewDataDic records = Queries::records();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const QString& key = it.key();
        // Must come before the tests below, or a section that stopped qualifying would keep its
        // old connector on screen.
        if (const MXActorPtr old = connectors.take(key)) polydata.mx_deleteActor(old);
        if (!wanted || !it.value() || !AnchorConnectors::qualifies(*it.value())) continue;

        if (!maxillary) {
            MXModelServices* models = MXModelServices::shared();
            // Without model services the jaw counts as not maxillary. The answer is then kept for
            // the remaining sections.
            maxillary = models && models->getIsMaxillary(view_);
        }
        const TransverseViewData& record = *it.value();
        // The tooth arch can be dereferenced because wanted is true only when there is one.
        const std::optional<AnchorConnectorPoints> points =
            AnchorConnectors::points(*record.drillSleeve(), AnchorConnectors::offsetsOf(record), *teeth, *maxillary);
        if (!points) continue;
        const vtkSmartPointer<vtkPolyData> mesh = AnchorConnectors::mesh(*points);
        if (!mesh) continue;
        vtkActor* actor = polydata.actorFromOsirixForDictionary(connectors, key, mesh);
        if (!actor) continue;
        const double* c = AnchorConnectors::kColor;
        actor->GetProperty()->SetColor(c[0], c[1], c[2]);
        // The connectors belong to the gum bar: its opacity slider sets theirs too.
        actor->GetProperty()->SetOpacity(view3d::Opacity::get(view_, QStringLiteral("gum")));
    }
    // Outside the loop, so one redraw covers the whole pass, including one that only removed
    // connectors.
    view_->setNeedsDisplay(true);
}

}  // namespace mx::guide
