// guide::Registration: what the guide adds to the 3D view, registered when the library loads: the
// guide tool (102; its picks become guide nodes) and the radiographic markers tool (103); the mode
// buttons of the two design modes (tags 3 and 20); the display groups of the guide (built and
// preview), its nodes and the undercut-free model, with their rows of the opacity presets.
#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideNodePicking.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mx::guide {

namespace {

// The design a guide tool opens: the design of the guide's type when it has one and the view has
// the surface the type rests on, else the first type whose surface the view has (a view without
// any model: the bone-supported design).
const GuideTypeRow& designToOpen(SRView* view) {
    const bool hasModel = Queries::hasModel(view, MXImportedActorStudyModel) || Queries::hasModel(view, MXImportedActorWaxUp);
    const auto available = [hasModel](const GuideTypeRow& row) {
        return hasModel || !drillGuideRestsOn(row.type, MXDrillGuideSupport::Model);
    };
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).getDrillGuide();
    if (const GuideTypeRow* own = guide ? guideTypeRow(guide->type()) : nullptr; own && available(*own)) return *own;
    for (const GuideTypeRow& row : kGuideTypes)
        if (available(row)) return row;
    return kGuideTypes[0];
}

// The guide tool opens the guide's design.
void openGuideDesign(SRView* view) { SRViewMXAdd(view).mx_setMode(designToOpen(view).mode); }

void registerTools() {
    view3d::ToolHandlers guideTool;
    guideTool.selected = openGuideDesign;
    guideTool.pick = pickGuideNode;
    view3d::Tools::add(MXSRToolDrillGuide, std::move(guideTool));

    view3d::ToolHandlers markers;
    markers.selected = [](SRView* view) { SRViewMXGlassBall(view).startMXGlassBall(); };
    markers.ended = [](SRView* view) { SRViewMXGlassBall(view).endMXGlassBall(); };
    markers.deleteKey = [](SRView* view) { SRViewMXGlassBall(view).deleteAllGlassBall(); };
    markers.pick = pickGlassBall;
    view3d::Tools::add(MXSRToolGlassBall, std::move(markers));
}

// The mode buttons of the 3D window's mini toolbar that open a design mode.
void registerModeButtons() {
    for (const GuideTypeRow& row : kGuideTypes) {
        const long mode = row.mode;
        SRControllerMXAdd::addModeAction(row.toolbarTag, [mode](SRView* view) { SRViewMXAdd(view).mx_setMode(mode); });
    }
}

void setOpacityOf(vtkActor* actor, double opacity) {
    if (actor) actor->GetProperty()->SetOpacity(opacity);
}

// Reloads the display panel and redraws (what every group setter ends with).
void refresh(SRView* view) {
    SRViewMXAdd(view).shouldUpdateDisplayWindowController();
    view->setNeedsDisplay(true);
}

// The built guide and the preview together (the preview's value is kept apart: "guidePreview").
void applyGuide(SRView* view, double opacity) {
    MXSRViewPlanState& s = SRViewMXAdd(view).state();
    if (s.actors)
        if (vtkActor* built = s.actors->actorDictionary.value(QString::fromLatin1(MXSRDrillGuideActor))) {
            setOpacityOf(built, opacity);
            refresh(view);
        }
    view3d::Opacity::store(QStringLiteral("guidePreview"), opacity);
    if (s.actors)
        if (vtkActor* arch = s.actors->actorDictionary.value(QString::fromLatin1(MXSRDrillArchActor))) {
            setOpacityOf(arch, opacity);
            for (const MXActorPtr& sleeve : s.actors->part<ActorSet>().sleeveActors) setOpacityOf(sleeve, opacity);
            refresh(view);
        }
    refresh(view);
}

void applyGuideNodes(SRView* view, double opacity) {
    MXSRViewPlanState& s = SRViewMXAdd(view).state();
    if (s.actors)
        for (const MXActorPtr& actor : s.actors->part<ActorSet>().nodeActors) setOpacityOf(actor, opacity);
    refresh(view);
}

void applyUndercuts(SRView* view, double opacity) {
    MXSRViewPlanState& s = SRViewMXAdd(view).state();
    if (s.actors) setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRUndercutsActor)), opacity);
    refresh(view);
}

std::shared_ptr<MXDrillGuide> guideOf(SRView* view) { return SRViewMXDrillGuide(view).getDrillGuide(); }

void registerGroups() {
    view3d::OpacityGroup guide;
    guide.id = QStringLiteral("guide");
    guide.panelRow = 12;
    guide.title = QStringLiteral("Drill Guide");
    guide.initial = 1.0;
    guide.present = [](SRView* view) { return Queries::hasGuide(view); };
    guide.apply = applyGuide;
    // The preview's value while the guide shows its preview (or there is none), else the built guide's.
    guide.read = [](SRView* view, double built) {
        const std::shared_ptr<MXDrillGuide> g = guideOf(view);
        return !g || g->renderMode == MXDrillGuideRenderModePreview ? view3d::Opacity::stored(QStringLiteral("guidePreview")) : built;
    };
    view3d::Opacity::addGroup(std::move(guide));

    // The preview's value: set with the guide, kept in the saved copy.
    view3d::OpacityGroup preview;
    preview.id = QStringLiteral("guidePreview");
    preview.initial = 0.5;
    preview.saved = true;
    view3d::Opacity::addGroup(std::move(preview));

    view3d::OpacityGroup nodes;
    nodes.id = QStringLiteral("guidePoints");
    nodes.panelRow = 13;
    nodes.title = QStringLiteral("Drill Guide 3D Points");
    nodes.initial = 1.0;
    nodes.saved = true;
    nodes.present = [](SRView* view) { return Queries::hasNodes(view); };
    nodes.apply = applyGuideNodes;
    view3d::Opacity::addGroup(std::move(nodes));

    view3d::OpacityGroup undercuts;
    undercuts.id = QStringLiteral("undercuts");
    undercuts.panelRow = 15;
    undercuts.title = QStringLiteral("No Undercuts Model");
    undercuts.initial = 1.0;
    undercuts.saved = true;
    undercuts.present = [](SRView* view) { return view3d::Queries(view).mx_isUndercutsModel(); };
    undercuts.apply = applyUndercuts;
    view3d::Opacity::addGroup(std::move(undercuts));
}

// The guide's rows of the presets: (preset, order, value) in the order of each preset's table.
void registerRows() {
    using view3d::PresetCell;
    using P = view3d::OpacityPreset;
    std::vector<PresetCell> guide{
        // The default preset: a guide resting on the bone, on the first surface, shows that surface
        // (clipped form when clipped) and hides the second.
        {P::Default, 2,
         [](SRView* view) {
             const std::shared_ptr<MXDrillGuide> g = guideOf(view);
             if (!g || !drillGuideRestsOn(g->type(), MXDrillGuideSupport::Bone) || !view3d::Queries(view).mx_isIso0()) return;
             const bool clipped = view3d::Queries(view).mx_isClippedIso0();
             view3d::SurfaceOpacity(view).setISOSurfaceOpacity(clipped ? 0.0 : 1.0);
             view3d::SurfaceOpacity(view).setClippedISOSurfaceOpacity(clipped ? 1.0 : 0.0);
             view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.0);
             view3d::SurfaceOpacity(view).setClippedISO1SurfaceOpacity(0.0);
         }},
        {P::Default, 12, 0.5}, {P::WorkingModel, 10, 0.0}, {P::WaxUp, 10, 0.0}, {P::ToothSupportedGuideDrawing, 10, 0.5},
        {P::BoneSupportedGuideDrawing, 11, 0.5}, {P::Guide, 11, 1.0}, {P::MatchingModelOnSurface, 10, 0.0},
        {P::MatchingModelOnModel, 11, 0.0}, {P::ClippingPlane, 11, 0.0}, {P::BarDesign, 14, 0.0}, {P::Boolean, 14, 0.0},
        {P::MatchingPair1, 11, 0.0}, {P::MatchingPair2, 11, 0.0}, {P::MatchingPair3, 11, 0.0},
        // The saved copy: a built guide comes back at 1, else the preview's saved value.
        {view3d::Opacity::kSavedCopy, 9,
         [](SRView* view) {
             view3d::Opacity::set(view, QStringLiteral("guide"),
                                  SRViewMXDrillGuide(view).isRenderedDrillGuide() ? 1.0 : view3d::Opacity::saved(QStringLiteral("guidePreview")));
         }},
    };
    view3d::Opacity::setRow(QStringLiteral("guide"), std::move(guide));

    std::vector<PresetCell> nodes{
        {P::Default, 13, 0.0}, {P::WorkingModel, 11, 0.0}, {P::WaxUp, 11, 0.0}, {P::ToothSupportedGuideDrawing, 11, 1.0},
        {P::BoneSupportedGuideDrawing, 12, 1.0}, {P::Guide, 12, 0.0}, {P::MatchingModelOnSurface, 11, 0.0},
        {P::MatchingModelOnModel, 12, 0.0}, {P::ClippingPlane, 12, 0.0}, {P::BarDesign, 15, 0.0}, {P::Boolean, 15, 0.0},
        {P::MatchingPair1, 12, 0.0}, {P::MatchingPair2, 12, 0.0}, {P::MatchingPair3, 12, 0.0}};
    nodes.push_back(view3d::Opacity::savedCell(10, QStringLiteral("guidePoints")));
    view3d::Opacity::setRow(QStringLiteral("guidePoints"), std::move(nodes));

    std::vector<PresetCell> undercuts{{P::Default, 7, 1.0},        {P::ToothSupportedGuideDrawing, 13, 1.0},
                                      {P::Guide, 14, 0.0},         {P::MatchingModelOnSurface, 13, 1.0},
                                      {P::ClippingPlane, 13, 0.0}, {P::BarDesign, 17, 0.0},
                                      {P::Boolean, 17, 0.0}};
    undercuts.push_back(view3d::Opacity::savedCell(20, QStringLiteral("undercuts")));
    view3d::Opacity::setRow(QStringLiteral("undercuts"), std::move(undercuts));
}

const bool registered = (registerTools(), registerModeButtons(), registerGroups(), registerRows(), true);

}  // namespace

}  // namespace mx::guide
