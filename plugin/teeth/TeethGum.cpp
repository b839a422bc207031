// The gum bar along the arch of teeth (its curves through the arch teeth, its prism mesh smoothed
// and shown as one actor), the custom positions of dragged arch teeth and the deletion of the arch.
#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <vector>

#include "host/cpr/CPRCurvedPath.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/logic/GumCurves.h"
#include "plugin/teeth/logic/GumPrisms.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The gum bar reaches this far (mm) beyond the first and last node of its middle curve.
constexpr double kGumDistalOffset = 2.0;
// The side points of the gum curves stand this far (mm) beyond the tooth's mesh.
constexpr double kGumSideMargin = 0.3;

QList<double> numbers(const QVariant& value) {
    QList<double> list;
    for (const QVariant& v : value.toList()) list.append(v.toDouble());
    return list;
}

QVariantList variantList(const QList<double>& values) {
    QVariantList list;
    for (double v : values) list.append(v);
    return list;
}

// The mesh bounds of a tooth in its own frame (its mapper's input); false without a mesh.
bool ownBounds(vtkActor* actor, double bounds[6]) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    vtkPolyData* mesh = mapper ? mapper->GetInput() : nullptr;
    if (!mesh || mesh->GetNumberOfPoints() == 0) return false;
    mesh->GetBounds(bounds);
    return true;
}

}  // namespace

void SRViewMXTooth::renderGum() {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    if (!teeth) return;
    buildGumCurvedPaths();
    teeth->checkGumShapeArrays();
    if (MXGuideServices* guide = MXGuideServices::shared()) guide->renderAnchorConnections(view_);

    const int last = teeth->gumCurvedPath ? teeth->gumCurvedPath->nodeCount() - 1 : -1;
    MXModelServices* models = MXModelServices::shared();
    const bool viewMaxillary = models && models->getIsMaxillary(view_);
    const vtkSmartPointer<vtkPolyData> prisms =
        teeth::GumPrisms::hexagonalPrisms(0, last, kGumDistalOffset, teeth.get(), viewMaxillary);
    const vtkSmartPointer<vtkPolyData> gum = teeth::GumPrisms::smoothedGumBar(prisms);

    MXSRViewPlanState& state = MXSRViewPlanState::forView(view_);
    if (!state.actors) return;
    const QString key = QString::fromLatin1(kArchGumActorKey);
    if (const MXActorPtr previous = state.actors->actorDictionary.take(key); previous && view_->aRenderer())
        view_->aRenderer()->RemoveActor(previous);
    if (!gum) {
        view_->setNeedsDisplay(true);
        return;
    }

    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return;
    state.actors->actorDictionary.insert(key, actor);
    actor->GetProperty()->SetColor(kGumColor[0] / 255.0, kGumColor[1] / 255.0, kGumColor[2] / 255.0);
    actor->GetProperty()->SetOpacity(view3d::Opacity::get(view_, QStringLiteral("gum")));
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(gum);
        mapper->ScalarVisibilityOff();
        mapper->Update();
    }
    actor->SetPickable(0);
    actor->SetDragable(0);
    view_->setNeedsDisplay(true);
}

void SRViewMXTooth::deleteGumActor() {
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view_);
    if (!state.actors) return;
    const QString key = QString::fromLatin1(kArchGumActorKey);
    if (!state.actors->actorDictionary.contains(key)) return;
    const MXActorPtr actor = state.actors->actorDictionary.take(key);
    if (actor && view_->aRenderer()) view_->aRenderer()->RemoveActor(actor);
    view_->setNeedsDisplay(true);
}

void SRViewMXTooth::buildGumCurvedPaths() {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    if (!teeth) return;
    std::unique_ptr<CPRCurvedPath>* curves[5] = {&teeth->gumCurvedPath, &teeth->gumCurvedPath2, &teeth->gumCurvedPath3,
                                                 &teeth->gumCurvedPath4, &teeth->gumCurvedPath5};
    for (int c = 1; c <= 5; ++c)
        *curves[c - 1] = curvedPathFromTeethAtZDistance(teeth::GumCurves::heightOfCurve(c, teeth->isMaxillary),
                                                        teeth::GumCurves::sideOfCurve(c));
}

std::unique_ptr<CPRCurvedPath> SRViewMXTooth::curvedPathFromTeethAtZDistance(double z, double y) {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    std::vector<N3Vector> points;
    MXActorArray arch;
    if (set) {
        for (const MXActorPtr& actor : set->toothArchActors) {
            double b[6];
            if (!actor || !ownBounds(actor, b)) continue;
            const double side = y < 0.0 ? b[2] - kGumSideMargin : y > 0.0 ? b[3] + kGumSideMargin : 0.0;
            const double own[4] = {0.0, side, z, 1.0};
            double world[4];
            actor->GetMatrix()->MultiplyPoint(own, world);
            points.push_back(N3VectorMake(world[0], world[1], world[2]));
            arch.append(actor);
        }
    }
    double firstLength = 0.0, lastLength = 0.0;
    const double scaleX = getToothScale()[0];
    double b[6];
    if (!arch.isEmpty() && ownBounds(arch.front(), b)) firstLength = teeth::GumCurves::firstEndLength(b[0], b[1], scaleX);
    if (!arch.isEmpty() && ownBounds(arch.back(), b)) lastLength = teeth::GumCurves::lastEndLength(b[0], b[1], scaleX);
    return teeth::GumCurves::curveThroughTeeth(points, firstLength, lastLength, teeth ? teeth->widths : QVariantList(),
                                               teeth ? teeth->widthSum : 0.0, z);
}

void SRViewMXTooth::deleteToothPath() {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    // The points go first (their own undo step), then the arch's step is taken: it holds the arch's
    // settings and custom positions with no points. Undo installs that record, then the points,
    // which lay the arch out as it was; redo installs the points (none), then the reset record
    // without points, which leaves no arch teeth.
    SRViewMXToothPath(view_).deleteTeethPathPoints();
    if (MXPluginHub* hub = MXPluginHub::plugin(); hub && MXPluginHub::isPluginON() && hub->undoManager()) {
        teeth::Undo::registerArchChange(hub->undoManager());
        // The step is the points' in the Edit menu, as the deletion is undone by their return.
        hub->undoManager()->undoManager()->setActionName(QStringLiteral("3D Point Change"));
    }
    if (teeth) teeth->reset();
    deleteAllToothActorsAndRegisterUndo(false);
    // The point entry ends with the arch: in the teeth-path tool (its delete key) the view leaves
    // the tool, which tells the window; otherwise the window alone leaves its entry state.
    SRController* controller = view_->controller();
    if (controller && SRControllerMXAdd(controller).mx_getMXCurrentTool() == MXSRToolTeethPath)
        stopAddingArchPoints();
    else if (MXToothWindowController* window = MXSRViewPlanState::forView(view_).feature<MXTeethViewState>().toothWindow.get())
        window->stopAddingArchPoints();
    deleteGumActor();
}

std::optional<QString> SRViewMXTooth::realToothNumberForToothActor(vtkActor* actor) const {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!actor || !teeth || !set) return std::nullopt;
    for (auto it = teeth->actorForToothNumber.constBegin(); it != teeth->actorForToothNumber.constEnd(); ++it) {
        const int index = it.value();
        if (index >= 0 && index < set->toothArchActors.size() && set->toothArchActors[index] == actor) return it.key();
    }
    return std::nullopt;
}

bool SRViewMXTooth::isExtraPropsForToothActor(vtkActor* actor) const {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    const std::optional<QString> number = realToothNumberForToothActor(actor);
    return teeth && number && teeth->toothExtraPropsDictionary.contains(*number);
}

void SRViewMXTooth::updateExtraPropsForToothActor(vtkActor* actor) {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    const std::optional<QString> number = realToothNumberForToothActor(actor);
    if (!teeth || !number) return;
    const auto base = teeth->toothPropsDictionary.constFind(*number);
    if (base == teeth->toothPropsDictionary.constEnd()) return;
    const QList<double> built = numbers(*base);
    const QList<double> extra =
        SRViewMXPolydata::extraProps3DForActor(actor, built, SRViewMXPolydata::isActorSelectedWithProps3D(built));
    if (!extra.isEmpty())
        teeth->toothExtraPropsDictionary.insert(*number, variantList(extra));
    else
        // Back on its built pose: the tooth has no custom position any more.
        teeth->toothExtraPropsDictionary.remove(*number);
    configureToothWindowController();
}

void SRViewMXTooth::removeCustomPositionForToothActor(vtkActor* actor) {
    const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth();
    const std::optional<QString> number = realToothNumberForToothActor(actor);
    if (!teeth || !number) return;
    teeth->toothPropsDictionary.remove(*number);
    teeth->toothExtraPropsDictionary.remove(*number);
}

}  // namespace mx
