/*
 * Turns the arch teeth into a gum bar in two stages: five curves are laid through the teeth and
 * handed to the teeth record, then prisms built from that record are smoothed into one mesh.
 * renderGum runs both stages, so its prisms follow the teeth as they stand now. The shown actor is
 * kept in the view's actor dictionary under one key, which renderGum and deleteGumActor share;
 * both take it from the dictionary and the renderer together.
 */
#include "plugin/teeth/TeethGum.h"

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <array>
#include <utility>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/GumCurves.h"
#include "plugin/teeth/logic/GumPrisms.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The gum bar reaches this far (mm) beyond the first and last node of its middle curve.
constexpr double kGumDistalOffset = 2.0;
// The side points of the gum curves stand this far (mm) beyond the tooth's mesh.
constexpr double kGumSideMargin = 0.3;

// The mesh bounds of a tooth in its own frame (its mapper's input); false without a mesh.
bool ownBounds(vtkActor* actor, double bounds[6]) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? mapper->GetInput() : nullptr;
    // Without points VTK reports inverted bounds (minimum 1, maximum -1), which the callers would
    // take for real extents.
    if (!mesh || mesh->GetNumberOfPoints() == 0) return false;
    mesh->GetBounds(bounds);
    return true;
}

}  // namespace

teeth::Gum::Gum(SRView* view) : view_(view) { Q_ASSERT(view); }

void teeth::Gum::renderGum() {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    if (!teeth) return;
    // The curves come first: the node count and the prisms below are read from the record that
    // receives them.
    buildGumCurvedPaths();
    RecordEditor(teeth, {}).fitGumLists();
    if (MXGuideServices* guide = MXGuideServices::shared()) guide->renderAnchorConnections(view_);

    // Index of the last node, so 14 nodes give 13; a record without this curve gives -1, an empty
    // range.
    const int last = teeth->gumCurvedPath ? teeth->gumCurvedPath->nodeCount() - 1 : -1;
    MXModelServices* models = MXModelServices::shared();
    const bool viewMaxillary = models && models->getIsMaxillary(view_);
    const vtkSmartPointer<vtkPolyData> prisms =
        teeth::GumPrisms::hexagonalPrisms(0, last, kGumDistalOffset, teeth.get(), viewMaxillary);
    const vtkSmartPointer<vtkPolyData> gum = teeth::GumPrisms::smoothedGumBar(prisms);

    MXSRViewPlanState& state = MXSRViewPlanState::forView(view_);
    if (!state.actors) return;
    const QString key = QString::fromLatin1(kArchGumActorKey);
    // The old bar goes before the new mesh is checked, so an outdated bar does not stay on screen
    // when no new one can be built.
    if (const MXActorPtr previous = state.actors->actorDictionary.take(key); previous && view_->aRenderer())
        view_->aRenderer()->RemoveActor(previous);
    if (!gum) {
        view_->setNeedsDisplay(true);
        return;
    }

    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    state.actors->actorDictionary.insert(key, actor);
    // The colour is held as 0 to 255 per channel, while VTK expects 0 to 1.
    actor->GetProperty()->SetColor(kGumColor[0] / 255.0, kGumColor[1] / 255.0, kGumColor[2] / 255.0);
    actor->GetProperty()->SetOpacity(view3d::Opacity::get(view_, QStringLiteral("gum")));
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(gum);
        // Scalars carried by the mesh would otherwise override the gum colour set on the property.
        mapper->ScalarVisibilityOff();
        mapper->Update();
    }
    actor->SetPickable(0);
    actor->SetDragable(0);
    view_->setNeedsDisplay(true);
}

void teeth::Gum::deleteGumActor() {
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view_);
    if (!state.actors) return;
    const QString key = QString::fromLatin1(kArchGumActorKey);
    if (!state.actors->actorDictionary.contains(key)) return;
    const MXActorPtr actor = state.actors->actorDictionary.take(key);
    if (actor && view_->aRenderer()) view_->aRenderer()->RemoveActor(actor);
    view_->setNeedsDisplay(true);
}

void teeth::Gum::buildGumCurvedPaths() {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    if (!teeth) return;
    std::array<std::unique_ptr<CPRCurvedPath>, 5> curves;
    // Curves are numbered from 1 but stored from 0: curve 1 fills slot 0 and curve 5 slot 4.
    for (int c = 1; c <= 5; ++c)
        curves[size_t(c - 1)] = curvedPathFromTeethAtZDistance(teeth::GumCurves::heightOfCurve(c, teeth->isMaxillary), teeth::GumCurves::sideOfCurve(c));
    RecordEditor(teeth, {}).setGumCurves(std::move(curves));
}

std::unique_ptr<CPRCurvedPath> teeth::Gum::curvedPathFromTeethAtZDistance(double z, double y) {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    std::vector<N3Vector> points;
    MXActorArray arch;
    if (set) {
        for (const MXActorPtr& actor : set->toothArchActors) {
            double b[6];
            if (!actor || !ownBounds(actor, b)) continue;
            // Just the sign of y counts, not its size. For a mesh from -4 to 4 in y, a negative y
            // gives -4.3, a positive one 4.3, and 0 the tooth's own axis plane.
            const double side = y < 0.0 ? b[2] - kGumSideMargin : y > 0.0 ? b[3] + kGumSideMargin : 0.0;
            const double own[4] = {0.0, side, z, 1.0};
            double world[4];
            // The point is built in the tooth's frame and moved to the world here, so it follows
            // the tooth's position, turn and scale.
            actor->GetMatrix()->MultiplyPoint(own, world);
            points.push_back(N3VectorMake(world[0], world[1], world[2]));
            // Filled in step with the points, so the front and back of this list are the teeth
            // behind the first and last point, even when teeth without a mesh were skipped.
            arch.append(actor);
        }
    }
    double firstLength = 0.0, lastLength = 0.0;
    // The bounds used for the end lengths are those of the unscaled mesh, so the x scale is passed
    // along with them.
    const double scaleX = SRViewMXTooth(view_).getToothScale()[0];
    double b[6];
    if (!arch.isEmpty() && ownBounds(arch.front(), b)) firstLength = teeth::GumCurves::firstEndLength(b[0], b[1], scaleX);
    if (!arch.isEmpty() && ownBounds(arch.back(), b)) lastLength = teeth::GumCurves::lastEndLength(b[0], b[1], scaleX);
    return teeth::GumCurves::curveThroughTeeth(points, firstLength, lastLength, teeth ? teeth->widths : QVariantList(),
                                               teeth ? teeth->widthSum : 0.0, z);
}

}  // namespace mx
