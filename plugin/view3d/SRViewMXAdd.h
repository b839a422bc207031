#pragma once
// The plug-in's extension of the host 3D view (SRView): the workspace of the 3D window (modes,
// queries, planning actors), the model slots and the jaw, and the view's side of the surgical guide
// and the wax-up. It is made on the spot on the view, SRViewMXAdd(view).lockWaxUp(true), holds no
// state of its own and works on the view's MXSRViewPlanState.
//
// The members are defined beside the subsystem that owns them: workspace and actors in
// plugin/view3d, models and the jaw in plugin/models (SRViewMXAddModels.cpp), the guide in
// plugin/guide (SRViewMXAddGuide.cpp), the wax-up and temporary crown in plugin/teeth
// (SRViewMXAddTeeth.cpp).
//
// Operations that need the planning actors, the model slots, the guide build or file dialogs, which
// do not exist yet, only log "Maxillon : <name> not available yet" and change nothing; each says so
// below. Every other operation does what its comment says.
//
// Main thread only, except getIsMaxillary (any thread).
#include <QString>

#include <memory>

class SRView;
class vtkActor;
class vtkPolyData;

namespace mx {

class MX3DPointTool;
class MXDrillGuide;
struct MXSRViewPlanState;

// Posted with the configured view as object at the end of mx_configure.
inline constexpr char MXSRViewDidOpenNotification[] = "SRViewDidOpenNotification";
// Posted with the view as object when its window closes (mx_windowWillClose).
inline constexpr char MXSRViewDidCloseNotification[] = "SRViewDidCloseNotification";
// Asks the guide window to configure itself.
inline constexpr char MXDrillGuideControllerShouldConfigureNotification[] = "drillGuideControllerShouldConfigureNotification";

// View modes.
inline constexpr long MXSRModeNone = 0;
inline constexpr long MXSRModeToothSupportedDrillGuide = 1;
inline constexpr long MXSRModeBoneSupportedDrillGuide = 2;
inline constexpr long MXSRModeICP = 3;

// Model slots.
inline constexpr int MXImportedActorStudyModel = 0;
inline constexpr int MXImportedActorWaxUp = 1;
inline constexpr int MXImportedActorAntagonist = 2;
inline constexpr int MXImportedActorBite = 3;

// The least time between two autosaves of the plan (seconds).
inline constexpr double MXSRViewAutoSaveInterval = 30.0;

class SRViewMXAdd {
public:
    explicit SRViewMXAdd(SRView* view);

    SRView* view() const { return view_; }
    MXSRViewPlanState& state() const;

    // ---- Workspace (plugin/view3d) ------------------------------------------------------------
    // Starts the workspace of a newly set-up 3D window: view mode 0, matching pair 0, no autosave
    // date, antagonist unlocked, not closing; then posts MXSRViewDidOpenNotification with the view.
    // (The principal class restores the 3D side of the plan itself when it opens the window.)
    void mx_configure();
    // Ends the workspace: marks the window closing (queries answer false and the autosave stops
    // from then until the next mx_configure), then posts MXSRViewDidCloseNotification with the view.
    void mx_windowWillClose();
    // Records the view mode (0 to 3; other values are logged and ignored). Modes 1 to 3 open their
    // design or matching windows, which do not exist yet: logged as not available.
    void mx_setMode(long mode);
    long mx_getMode() const;
    // Whether a clipped first / second iso-surface exists (never yet: there is no clipping).
    bool mx_isClippedIso0() const;
    bool mx_isClippedIso1() const;
    // Whether implant actors are shown (never yet: there is no implant actor registry).
    bool mx_isImplants() const;
    // Whether the view has a surgical guide of more than one node (its stored node positions), and
    // the window is not closing.
    bool mx_isDrillGuide() const;
    // Opens the display panel: not available yet.
    void showOpacityPanel();
    // Deletes the host's 3D points of the view (and the matching landmarks, none yet) without asking.
    void removeAll3DPoints();
    // Logs "Maxillon : Delete all actors" and removes the plan's actors that exist: the spheres of
    // the smile-line and teeth-path point tools (their point lists stay); then marks the view for
    // display.
    void mx_deleteAllActors();
    // Removes the actors of every implant: there is no implant actor yet, so nothing.
    void deleteAllImplantActors();
    // Nerve canal tubes through the n points (x, y, z in patient mm): not available yet (no actor
    // registry); logged.
    void renderLeftNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ);
    void renderRightNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ);
    // Remove a nerve tube when there is one: there is none yet, so nothing.
    void deleteLeftNerveActor();
    void deleteRightNerveActor();
    // The view's opacity preset number.
    void setTransparencyPreset(int preset);
    int transparencyPreset() const;
    // Camera looking along -z (from above) with +y up, reset onto the visible objects at the
    // camera's former distance; redraws.
    void mx_axViewOpposite();
    // Makes host tool `tool` current on the view, with its cursor.
    void mx_setCurrentTool(int tool);
    // Called by a point tool of the view after it restored its points (the smile line and the
    // teeth path would rebuild from it; they draw nothing yet).
    void point3DToolDidRestoreWithObject(MX3DPointTool* tool);
    // "Working Model Orientation Undefined": true for "Maxillary", false for "Mandibular".
    bool _alertSelectIsMaxillary();

    // ---- Models and jaw (plugin/models) -------------------------------------------------------
    bool getIsMaxillaryUndefined() const;
    void setIsMaxillaryUndefined(bool undefined);
    // The jaw of the working model (true: maxilla). While the jaw is undefined: on the main thread
    // asks the user (_alertSelectIsMaxillary), stores the answer and marks the jaw defined; on any
    // other thread queues that question on the main queue and answers the current value at once.
    // A question already shown is not asked again meanwhile.
    bool getIsMaxillary();
    // Sets the jaw and marks it defined.
    void setIsMaxillary(bool maxillary);
    // Locks of model slots 0, 1 and 2 (a locked model cannot be dragged).
    bool isStudyModelLocked() const;
    bool isWaxUpLocked() const;
    bool isAntagonistLocked() const;
    void lockStudyModel(bool lock);
    void lockWaxUp(bool lock);
    void lockAntagonist(bool lock);
    // Slot contents: no model can be imported yet, so every slot is empty.
    bool hasStudyModelActor() const;
    bool hasWaxUpModelActor() const;
    bool hasAntagonistModelActor() const;
    bool hasBiteModelActor() const;
    vtkActor* importedActorAtIndex(int index) const;
    // Whether the slot's model may change. A slot that can carry the guide while the view has a
    // guide of two or more nodes would first ask to delete the guide, which is not available yet:
    // logged, false. Otherwise true.
    bool allowsChangeForImportedActorAtIndex(int index);
    // Remembers the matching pair (0 to 3) and the one it replaces.
    void setICPMode(long icpMode);
    long icpMode() const;
    // The autosave: nothing while the window closes; the first request only stores the time; a
    // later request more than 30 s after the stored time renews it and archives the plan
    // (MaxillonPluginFilter::archivePluginObjects) from the high-priority worker queue.
    void savePluginObjects();
    // Empties the principal class's clipping pose (clippingPlanePositionArray); the clipping actors
    // and window do not exist yet.
    void mx_deleteClippedIsoSurfaceActors();
    // Not available yet (logged): model import, deletion, rotation and export, clipping, booleans,
    // exports of the scene and of the iso-surface, the working-model orientation question.
    void addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName);
    void importSTLForImportedActorAtIndex(int index);
    void deleteImportedActorAtIndex(int index, bool userDeletion);
    void rotateImportedActorAtIndex(int index, double yInDegree, double zInDegree);
    void rotateImportedActorAtIndex(int index, double xInDegree, double yInDegree, double zInDegree);
    // Exports the slot's mesh; does nothing for an empty slot (every slot, for now).
    void exportModelAtIndex(int index);
    void studyModelSetOrientation();
    void startClippingPlaneAndClip();
    void mx_exportIsoAsSTL();
    void mx_exportAsOBJ();
    void loadMXBoolean();

    // ---- Surgical guide (plugin/guide) --------------------------------------------------------
    // The view's guide, null when none.
    std::shared_ptr<MXDrillGuide> getDrillGuide() const;
    // Replaces the view's guide (null removes it). Registers no undo. Drawing the guide (curve,
    // node markers, preview) is not available yet: logged when a guide is given.
    void setDrillGuide(std::shared_ptr<MXDrillGuide> guide);
    // Whether the view shows a built guide: a guide whose render mode is 0.
    bool isRenderedDrillGuide() const;
    // Posts MXDrillGuideDidChangeNotification (no object) on the calling thread; the preview build
    // itself is not available yet (logged).
    void generateDrillGuideForPreview(bool flag);
    // Not available yet (logged).
    void calibrationDrillGuide();

    // ---- Wax-up and temporary crown (plugin/teeth) --------------------------------------------
    // Not available yet (logged).
    void buildWaxUpFrom3DTooth();
    void loadTemporaryCrownWC();

private:
    SRView* view_;
};

// Logs "Maxillon : <name> not available yet".
void logNotAvailableYet(const char* name);

}  // namespace mx
