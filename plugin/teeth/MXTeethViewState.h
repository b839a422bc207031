#pragma once
// The teeth's state of one 3D view, kept in the view's MXSRViewPlanState: the tooth arch record and
// the teeth-path point tool.
//
// Main thread only.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include <vtkActor.h>
#include <vtkWeakPointer.h>

#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;

namespace mx {

class MX3DPointTool;
class MX3DTeeth;
class MXToothExport;
class MXToothExportOperation;
class MXToothWindowController;

struct MXTeethViewState : MXSRViewFeatureState {
    // The view's arch teeth follow the edits of its arch record (teeth::Arch::editor lays them out
    // anew in each edit) from the state's making or a workspace's start until the workspace ends
    // (stopFollowingArchEdits, with the arch record's release).
    explicit MXTeethViewState(SRView* view);
    ~MXTeethViewState() override;
    MXTeethViewState(const MXTeethViewState&) = delete;
    MXTeethViewState& operator=(const MXTeethViewState&) = delete;

    // A new workspace: the arch teeth follow the arch record's edits again.
    void workspaceWillStart() override;
    // The workspace ended: the arch teeth no longer follow them.
    void stopFollowingArchEdits();
    bool archFollowsEdits = true;
    // While the workspace runs, the state follows the view's teeth announcements: the extraction
    // preview ends when the selected tooth is not marked (teeth::Extraction::previewFollowsSelection).
    void followTeeth(bool follow);

    // Removes the teeth-path spheres (the points stay) and the temporary crown.
    void deleteAllActors() override;

    SRView* const srView;

    std::shared_ptr<MX3DTeeth> teeth;
    // The selected tooth, and the one that was selected when the add mode started (weak: a tooth
    // deleted elsewhere is never reached through them).
    vtkWeakPointer<vtkActor> selectedTooth;
    vtkWeakPointer<vtkActor> previousSelectedTooth;
    // Add-a-tooth mode (tool 101), and the 3D tool to return to when tooth or arch adding stops.
    bool shouldAddTooth = false;
    long previousToolMode = 0;
    // The shape number of the next tooth tool 101 places, as the tooth window chose it (its FDI
    // number and shape digit); empty while no window chose one.
    QString nextToothShapeNumber;
    // The scale (x, y, z) given to every new tooth actor.
    std::array<double, 3> toothScale{1.1, 1.1, 1.1};
    std::unique_ptr<MX3DPointTool> teethPathTool;
    // The options of the temporary crown and wax-up build: made when the temporary crown window
    // first opens, released with the view; null before.
    std::unique_ptr<MXToothExportOperation> exportSettings;
    // The temporary crown window, made at its first opening; released with the settings.
    std::shared_ptr<MXToothExport> exportWindow;
    // The tooth window, made the first time it is wanted (shared: the state does not need its type).
    std::shared_ptr<MXToothWindowController> toothWindow;
    // The kinds of teeth shown, the tooth window's show boxes (the user's choice): the teeth of both
    // jaws (at 1, else at 0), the wedge-shaped teeth (else at 0.2 at most) and the extractors (at
    // 0.5, else hidden). None before the tooth window first opened: until then nothing applies them
    // (teeth::applyToothVisibility).
    struct ShownTeeth {
        bool teeth = true;
        bool wedges = true;
        bool extractors = true;
    };
    std::optional<ShownTeeth> shownTeeth;
    // The models the tooth window made fixed while it shows (a model's lock is its draggable flag:
    // only these are made draggable again).
    std::vector<vtkWeakPointer<vtkActor>> modelsFixedByToothWindow;
};

// The teeth's state that lives for the whole plug-in process (one 3D window at a time): the
// extraction preview (it was part of the 3D view's MXSRViewProcessState).
struct MXTeethProcessState {
    static MXTeethProcessState& shared() {
        static MXTeethProcessState state;
        return state;
    }

    // The extraction preview is on, and the working model's and wax-up's opacities before it (none
    // for a slot that was empty: a model put there meanwhile, as the extraction's hidden copy of
    // the working model, keeps its own when the preview ends).
    bool extractPreviewModeOn = false;
    std::optional<double> studyModelOpacityBeforeExtractorMode;
    std::optional<double> waxUpModelOpacityBeforeExtractorMode;
};

}  // namespace mx
