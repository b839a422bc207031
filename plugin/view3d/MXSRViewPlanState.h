#pragma once
// The plug-in's state of one host 3D view (SRView): everything the view's extensions
// (SRViewMXAdd, SRViewMXTooth, SRViewMXToothPath, SRViewMXRuler, SRViewMXSmileLine,
// SRViewMXGlassBall, SRViewMXArticulator) and the window controller's extension
// (SRControllerMXAdd) keep between calls. The extensions are made on the spot for each use and hold
// nothing themselves.
//
// One state per view: forView makes it at the first request and attaches it to the view as a child
// object named "MXSRViewPlanState", so it is destroyed with the view. The view is then already
// being torn down: the state's destructor does not touch it (sphere actors of the point tools stay
// with the view's renderer, which releases them).
//
// Main thread only, except where a member says otherwise.
#include <QVariantList>

#include <array>
#include <memory>
#include <optional>

class SRView;

namespace mx {

class MX3DPointTool;
class MX3DTeeth;
class MXArticulator;
class MXDrillGuide;
class MXRuler;

struct MXSRViewPlanState {
    // The state of `view` (not null), made and attached at the first request.
    static MXSRViewPlanState& forView(SRView* view);
    // The state of `view` when it has one; null otherwise (nothing is made).
    static MXSRViewPlanState* existingForView(const SRView* view);

    explicit MXSRViewPlanState(SRView* view);
    ~MXSRViewPlanState();
    MXSRViewPlanState(const MXSRViewPlanState&) = delete;
    MXSRViewPlanState& operator=(const MXSRViewPlanState&) = delete;

    SRView* const view;  // the owner

    // ---- Workspace (3D view) ----
    // View mode: 0 plain viewing, 1 tooth-supported guide design, 2 bone-supported guide design,
    // 3 model matching.
    long mode = 0;
    // Matching pair for mode 3 (0 working model on the CT surface, 1 wax-up on working model,
    // 2 occlusion registration on working model, 3 antagonist on occlusion registration), and the
    // pair it replaced (4: no fresh change).
    long icpMode = 0;
    long lastIcpMode = 4;
    // Set while and after the 3D window closes, until the next workspace start.
    bool windowIsClosing = false;
    // The time (platform::Dispatch::now) of the last autosave, none before the first request.
    std::optional<double> lastAutoSaveTime;
    // Opacity preset number of the view (0: none chosen).
    int transparencyPreset = 0;

    // ---- Window controller (SRControllerMXAdd) ----
    // The plug-in's 3D tool number (values of 0 or less: none set yet) and the one set last.
    long mxCurrentTool = -1000;
    long previousTool = 0;

    // ---- Models ----
    bool studyModelLocked = false;
    bool waxUpLocked = false;
    bool antagonistLocked = false;
    // Jaw of the working model (true: maxilla) and whether the user has not said yet.
    bool isMaxillary = false;
    bool isMaxillaryUndefined = false;
    // True while the jaw question is shown (a second question is not stacked on it).
    bool isAskingJaw = false;

    // ---- Surgical guide ----
    std::shared_ptr<MXDrillGuide> drillGuide;
    // Centres of the radiographic markers (platform::Point3D values).
    QVariantList glassBallPositions;

    // ---- Teeth ----
    std::shared_ptr<MX3DTeeth> teeth;
    std::unique_ptr<MX3DPointTool> teethPathTool;

    // ---- Measurement ----
    std::unique_ptr<MX3DPointTool> smileLineTool;
    std::array<std::unique_ptr<MXRuler>, 3> rulers;
    int currentRulerIndex = 0;
    // The next opening of the ruler panel shows the plain ruler panel.
    bool forceOpenRuler = false;
    // The articulator of the window (none until it is loaded) and whether the principal class was
    // given a reference to it (taken back when the state goes).
    std::unique_ptr<MXArticulator> articulator;
    bool articulatorGivenToPlugin = false;
};

}  // namespace mx
