// models::Registration: what the model slots add to the 3D view, registered when the library
// loads: the mode buttons of the matching (tags 1 and 2, the matching pairs 0 and 1); the display
// groups of the slots (rows of the display panel for slots 0 to 3) and their rows of the opacity
// presets.
#include <vtkActor.h>
#include <vtkProperty.h>

#include <limits>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/ModelsModes.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/services/MXCprServices.h"

namespace mx::models {

namespace {

QString slotGroup(int slot) { return QStringLiteral("model%1").arg(slot); }

// A slot's opacity (SRViewMXAdd::setOpacity): stored and applied only when the slot holds a model.
void applySlotOpacity(SRView* view, int slot, double opacity) {
    vtkActor* actor = SRViewMXModels(view).importedActorAtIndex(slot);
    if (!actor) return;
    MXModelsProcessState::shared().modelOpacity[size_t(slot)] = opacity;
    actor->GetProperty()->SetOpacity(opacity);
    SRViewMXAdd(view).shouldUpdateDisplayWindowController();
    // The model's outline on the transverse view follows its opacity (none while it is hidden).
    if (slot <= 3)
        if (MXPluginHub* h = MXRun::running()) MXCprServices::shared()->displayTransverseViewOutlineForModelAtIndex(*h, slot);
    view->setNeedsDisplay(true);
}

// The mode buttons of the 3D window's mini toolbar that start the matching, each with its pair of
// models (the matching pair is set first, then the mode).
void registerModeButtons() {
    const struct {
        int tag;
        long pair;
    } buttons[] = {{1, 0}, {2, 1}};
    for (const auto& button : buttons) {
        const long pair = button.pair;
        SRControllerMXAdd::addModeAction(button.tag, [pair](SRView* view) {
            SRViewMXModels(view).setICPMode(pair);
            SRViewMXAdd(view).mx_setMode(MXSRModeICP);
        });
    }
}

void registerGroups() {
    const char* const titles[4] = {"Working Model", "Wax-up Model", "Antagonist Model", "Occlusion:"};
    for (int slot = 0; slot <= 6; ++slot) {
        view3d::OpacityGroup g;
        g.id = slotGroup(slot);
        g.initial = 1.0;
        // The slot's value lives with the slots (MXModelsProcessState); slots 4 to 6 (the
        // boolean operands) have no panel row and are not in the saved copy.
        g.stored = false;
        if (slot < 4) {
            g.panelRow = 8 + slot;
            g.title = QString::fromLatin1(titles[slot]);
            g.saved = true;
            g.present = [slot](SRView* view) { return SRViewMXModels(view).importedActorAtIndex(slot) != nullptr; };
        }
        g.apply = [slot](SRView* view, double opacity) { applySlotOpacity(view, slot, opacity); };
        g.read = [slot](SRView*, double) { return MXModelsProcessState::shared().modelOpacity[size_t(slot)]; };
        // An empty slot keeps no opacity in the saved copy: a model put there afterwards (the
        // extraction's hidden copy of the working model) keeps its own when the copy comes back.
        g.saveValue = [slot](SRView* view) {
            return SRViewMXModels(view).importedActorAtIndex(slot) ? MXModelsProcessState::shared().modelOpacity[size_t(slot)]
                                                                   : std::numeric_limits<double>::quiet_NaN();
        };
        view3d::Opacity::addGroup(std::move(g));
    }
}

// The guide's model slot at 1, the other of slots 0 and 1 at 0.
void guideSlotOnly(SRView* view) {
    SRViewMXAdd add(view);
    const int g = Modes::guideModelSlot(view);
    add.setOpacity(1.0, g);
    add.setOpacity(0.0, g == MXImportedActorStudyModel ? MXImportedActorWaxUp : MXImportedActorStudyModel);
}

// The slots' rows of the presets: (preset, order, value) in the order of each preset's table.
void registerRows() {
    using view3d::PresetCell;
    std::vector<PresetCell> rows[7];
    // Slots 0 to 3 at the orders first..first+3.
    const auto four = [&rows](int preset, int first, double s0, double s1, double s2, double s3) {
        rows[0].push_back(PresetCell{preset, first, s0});
        rows[1].push_back(PresetCell{preset, first + 1, s1});
        rows[2].push_back(PresetCell{preset, first + 2, s2});
        rows[3].push_back(PresetCell{preset, first + 3, s3});
    };
    // The guide's slot alone among slots 0 and 1, then slots 2 and 3.
    const auto guideOnly = [&rows](int preset, int first, double s2, double s3) {
        rows[0].push_back(PresetCell{preset, first, guideSlotOnly});
        rows[2].push_back(PresetCell{preset, first + 1, s2});
        rows[3].push_back(PresetCell{preset, first + 2, s3});
    };

    using P = view3d::OpacityPreset;
    // The default: the working model hidden while the undercut-free model shows.
    rows[0].push_back(PresetCell{P::Default, 8, [](SRView* view) {
                                     SRViewMXAdd add(view);
                                     add.setOpacity(view3d::Queries(view).mx_isUndercutsModel() ? 0.0 : 1.0, MXImportedActorStudyModel);
                                 }});
    rows[1].push_back(PresetCell{P::Default, 9, 1.0});
    rows[2].push_back(PresetCell{P::Default, 10, 1.0});
    rows[3].push_back(PresetCell{P::Default, 11, 0.0});
    // The working model / the wax-up.
    rows[0].push_back(PresetCell{P::WorkingModel, 7, 1.0});
    rows[1].push_back(PresetCell{P::WorkingModel, 8, 0.0});
    rows[0].push_back(PresetCell{P::WaxUp, 7, 0.0});
    rows[1].push_back(PresetCell{P::WaxUp, 8, 1.0});
    guideOnly(P::ToothSupportedGuideDrawing, 7, 0.0, 0.0);
    four(P::BoneSupportedGuideDrawing, 7, 0.0, 0.0, 0.0, 0.0);
    four(P::Guide, 7, 0.0, 0.0, 0.0, 0.0);
    guideOnly(P::MatchingModelOnSurface, 7, 0.0, 0.0);
    four(P::MatchingModelOnModel, 7, 1.0, 1.0, 0.0, 0.0);
    four(P::ClippingPlane, 7, 0.0, 0.0, 0.0, 0.0);
    // The bar design and the boolean operations: slots 4 to 6 too (shown by the boolean operations).
    for (const int preset : {P::BarDesign, P::Boolean}) {
        four(preset, 7, 0.0, 0.0, 0.0, 0.0);
        for (int slot = 4; slot <= 6; ++slot) rows[slot].push_back(PresetCell{preset, 7 + slot, preset == P::Boolean ? 1.0 : 0.0});
    }
    // The matching pairs: the pair 1 slots first, then the pair's own.
    for (const int preset : {P::MatchingPair1, P::MatchingPair2, P::MatchingPair3}) four(preset, 7, 1.0, 1.0, 0.0, 0.0);
    four(P::MatchingPair1, 17, 1.0, 1.0, 0.0, 0.0);
    guideOnly(P::MatchingPair2, 17, 0.0, 1.0);
    four(P::MatchingPair3, 17, 0.0, 0.0, 1.0, 1.0);
    // The saved copy: slots 0 to 3.
    for (int slot = 0; slot < 4; ++slot) rows[slot].push_back(view3d::Opacity::savedCell(11 + slot, slotGroup(slot)));

    for (int slot = 0; slot <= 6; ++slot) view3d::Opacity::setRow(slotGroup(slot), std::move(rows[slot]));
}

const bool registered = (registerModeButtons(), registerGroups(), registerRows(), true);

}  // namespace

}  // namespace mx::models
