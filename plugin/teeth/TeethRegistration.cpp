// teeth::Registration: what the teeth add to the 3D view, registered when the library loads: the
// tooth tool (101) and the teeth path tool (106); the display groups of the teeth of each jaw, the
// gum and the wedges, with their rows of the opacity presets and the extraction preview's presets.
#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::teeth {

namespace {

void registerTools() {
    view3d::ToolHandlers tooth;
    tooth.ended = [](SRView* view) { ToolModes(view).stopAddingToothPoint(); };
    // A picked surface point places a tooth while the add mode is on.
    tooth.pick = [](SRView* view, long, const double point[3]) { teeth::Placement(view).shouldAddToothAtPoint(point); };
    view3d::Tools::add(MXSRToolTooth, std::move(tooth));

    view3d::ToolHandlers path;
    path.ended = [](SRView* view) { ToolModes(view).stopAddingArchPoints(); };
    path.deleteKey = [](SRView* view) { Arch(view).deleteToothPath(); };
    path.pick = [](SRView* view, long, const double point[3]) { SRViewMXToothPath(view).addTeethPathPoint(point); };
    view3d::Tools::add(MXSRToolTeethPath, std::move(path));
}

const QString kGumActor = QStringLiteral("MXArchGumActor");

void setOpacityOf(vtkActor* actor, double opacity) {
    if (actor) actor->GetProperty()->SetOpacity(opacity);
}

// Tooth numbers: the FDI number, then an optional shape digit (9 wedge, 8 extractor).
bool isWedgeShapeNumber(const QString& number) { return teeth::Placement::isWedgeShapeNumber(number); }
bool isExtractorShapeNumber(const QString& number) { return teeth::Placement::isExtractorShapeNumber(number); }
bool isMaxillaryTooth(const QString& number) { return Shapes::isMaxillary(number); }

QString jawGroup(bool maxillary) { return jawOpacityGroup(maxillary); }

// Reloads the display panel and redraws (what every group setter ends with).
void refresh(SRView* view) {
    SRViewMXAdd(view).shouldUpdateDisplayWindowController();
    view->setNeedsDisplay(true);
}

void setToothActorsToExtractOpacity(SRView* view, double opacity) {
    const ActorSet* set = actorsOf(view);
    if (!set) return;
    const ActorSet& a = *set;
    for (int i = 0; i < a.toothActorNumbers.size() && i < a.toothActors.size(); ++i)
        if (isExtractorShapeNumber(a.toothActorNumbers[i])) setOpacityOf(a.toothActors[i], opacity);
}

// The teeth of one jaw (extraction shapes stay hidden).
void applyJaw(SRView* view, double opacity, bool maxillary) {
    if (const ActorSet* set = actorsOf(view)) {
        const ActorSet& a = *set;
        for (int i = 0; i < a.toothActorNumbers.size() && i < a.toothActors.size(); ++i) {
            const QString& number = a.toothActorNumbers[i];
            if (isMaxillaryTooth(number) != maxillary || isExtractorShapeNumber(number)) continue;
            setOpacityOf(a.toothActors[i], opacity);
        }
    }
    setToothActorsToExtractOpacity(view, 0.0);
    refresh(view);
}

// The teeth of both jaws at their stored values, wedge-shaped teeth at 0.2 when `hide`.
void hideWedges(SRView* view, bool hide) {
    for (const bool maxillary : {true, false}) {
        const double opacity = view3d::Opacity::stored(jawGroup(maxillary));
        if (const ActorSet* set = actorsOf(view)) {
            const ActorSet& a = *set;
            for (int i = 0; i < a.toothActorNumbers.size() && i < a.toothActors.size(); ++i) {
                const QString& number = a.toothActorNumbers[i];
                if (isMaxillaryTooth(number) != maxillary || isExtractorShapeNumber(number)) continue;
                setOpacityOf(a.toothActors[i], hide && isWedgeShapeNumber(number) ? 0.2 : opacity);
            }
        }
        setToothActorsToExtractOpacity(view, 0.0);
        refresh(view);
    }
}

void applyGum(SRView* view, double opacity) {
    MXSRViewPlanState& s = SRViewMXAdd(view).state();
    if (s.actors) {
        setOpacityOf(s.actors->actorDictionary.value(kGumActor), opacity);
        for (const MXActorPtr& connector : s.actors->anchorConnectorsActorDic) setOpacityOf(connector, opacity);
    }
    refresh(view);
}

// The opacity of a slot's model, none for an empty slot.
std::optional<double> modelOpacity(SRView* view, int slot) {
    MXModelServices* models = MXModelServices::shared();
    if (!models || !models->importedActorAtIndex(view, slot)) return std::nullopt;
    return SRViewMXAdd(view).getOpacityForImportedActorAtIndex(slot);
}

// The extraction preview on: the working model and wax-up hidden (their values kept), the teeth to
// extract at 0.5.
void extractionPreviewOn(SRView* view) {
    SRViewMXAdd add(view);
    MXTeethProcessState& p = MXTeethProcessState::shared();
    p.extractPreviewModeOn = true;
    p.studyModelOpacityBeforeExtractorMode = modelOpacity(view, MXImportedActorStudyModel);
    p.waxUpModelOpacityBeforeExtractorMode = modelOpacity(view, MXImportedActorWaxUp);
    add.setOpacity(0.0, MXImportedActorStudyModel);
    add.setOpacity(0.0, MXImportedActorWaxUp);
    setToothActorsToExtractOpacity(view, 0.5);
    teeth::Extraction(view).setExtractViewsOpacity(0.0);
}

void extractionPreviewOff(SRView* view) {
    SRViewMXAdd add(view);
    MXTeethProcessState& p = MXTeethProcessState::shared();
    if (p.studyModelOpacityBeforeExtractorMode) add.setOpacity(*p.studyModelOpacityBeforeExtractorMode, MXImportedActorStudyModel);
    if (p.waxUpModelOpacityBeforeExtractorMode) add.setOpacity(*p.waxUpModelOpacityBeforeExtractorMode, MXImportedActorWaxUp);
    p.extractPreviewModeOn = false;
    teeth::Extraction(view).setExtractViewsOpacity(0.0);
}

void registerGroups() {
    for (const bool maxillary : {true, false}) {
        view3d::OpacityGroup jaw;
        jaw.id = jawGroup(maxillary);
        jaw.panelRow = maxillary ? 16 : 17;
        jaw.title = maxillary ? QStringLiteral("Maxillary Teeth") : QStringLiteral("Mandibular Teeth");
        jaw.initial = 1.0;
        jaw.saved = true;
        jaw.present = [](SRView* view) { return hasToothActors(view); };
        jaw.apply = [maxillary](SRView* view, double opacity) { applyJaw(view, opacity, maxillary); };
        view3d::Opacity::addGroup(std::move(jaw));
    }

    view3d::OpacityGroup gum;
    gum.id = QStringLiteral("gum");
    gum.panelRow = 18;
    gum.title = QStringLiteral("Gum");
    gum.initial = 1.0;
    gum.saved = true;
    gum.present = [](SRView* view) { return hasToothActors(view); };
    gum.apply = applyGum;
    view3d::Opacity::addGroup(std::move(gum));

    // The wedges: a value other than 0 shows the wedge-shaped teeth at 0.2 over their jaw's
    // opacity, 0 shows them at their jaw's opacity (not stored, no panel row).
    view3d::OpacityGroup wedges;
    wedges.id = QStringLiteral("wedges");
    wedges.initial = 0.0;
    wedges.stored = false;
    wedges.apply = [](SRView* view, double hidden) { hideWedges(view, hidden != 0.0); };
    view3d::Opacity::addGroup(std::move(wedges));
}

// The teeth's rows of the presets: (preset, order, value) in the order of each preset's table.
void registerRows() {
    using view3d::PresetCell;
    using P = view3d::OpacityPreset;
    // Both jaws take the same value, the maxillary teeth first.
    const std::vector<std::pair<int, int>> jawCells{
        {P::WorkingModel, 14}, {P::WaxUp, 14}, {P::ToothSupportedGuideDrawing, 15}, {P::BoneSupportedGuideDrawing, 15},
        {P::Guide, 16}, {P::MatchingModelOnSurface, 15}, {P::MatchingModelOnModel, 15}, {P::ClippingPlane, 15},
        {P::Boolean, 19}, {P::MatchingPair1, 15}, {P::MatchingPair2, 15}, {P::MatchingPair3, 15}};
    std::vector<PresetCell> maxillary{{P::Default, 16, 1.0}, {P::BarDesign, 19, 1.0}};
    std::vector<PresetCell> mandibular{{P::Default, 17, 1.0}, {P::BarDesign, 20, 1.0}};
    for (const auto& [preset, order] : jawCells) {
        maxillary.push_back(PresetCell{preset, order, 0.0});
        mandibular.push_back(PresetCell{preset, order + 1, 0.0});
    }
    maxillary.push_back(view3d::Opacity::savedCell(18, jawGroup(true)));
    mandibular.push_back(view3d::Opacity::savedCell(19, jawGroup(false)));
    view3d::Opacity::setRow(jawGroup(true), std::move(maxillary));
    view3d::Opacity::setRow(jawGroup(false), std::move(mandibular));

    std::vector<PresetCell> gum{{P::Default, 18, 1.0},
                                {P::WorkingModel, 16, 0.0},
                                {P::WaxUp, 16, 0.0},
                                {P::ToothSupportedGuideDrawing, 17, 0.0},
                                {P::BoneSupportedGuideDrawing, 17, 0.0},
                                {P::Guide, 18, 0.0},
                                {P::MatchingModelOnSurface, 17, 0.0},
                                {P::MatchingModelOnModel, 17, 0.0},
                                {P::ClippingPlane, 17, 0.0},
                                {P::BarDesign, 21, 1.0},
                                {P::Boolean, 21, 0.0},
                                {P::MatchingPair1, 21, 0.0},
                                {P::MatchingPair2, 21, 0.0},
                                {P::MatchingPair3, 21, 0.0}};
    gum.push_back(view3d::Opacity::savedCell(17, QStringLiteral("gum")));
    view3d::Opacity::setRow(QStringLiteral("gum"), std::move(gum));

    view3d::Opacity::setRow(QStringLiteral("extractionPreview"), {PresetCell{P::ExtractionPreviewOn, 1, extractionPreviewOn},
                                                                  PresetCell{P::ExtractionPreviewOff, 1, extractionPreviewOff}});
}

const bool registered = (registerTools(), registerGroups(), registerRows(), true);

}  // namespace

}  // namespace mx::teeth
