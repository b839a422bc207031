#pragma once
// guide::UndercutsView: the undercut settings, the insertion grid and the undercut-free model of one
// 3D view. The settings and the busy/cancel machine are a guide::Undercuts kept in the view's
// UndercutsViewState (reset when a workspace starts); the undercut-free model is computed on a worker
// from a snapshot taken on the main thread and shown back on the main thread.
//
// Main thread only.
#include <QString>

#include <functional>
#include <memory>

#include "plugin/guide/logic/Undercuts.h"
#include "plugin/view3d/MXSRViewPlanState.h"

class SRView;
class WaitRendering;

namespace mx::guide {

// The undercut state of one view, reached with MXSRViewPlanState::feature<UndercutsViewState>().
struct UndercutsViewState : MXSRViewFeatureState {
    using Task = std::function<void()>;
    struct Executor {
        std::function<void(Task)> worker;  // runs the computation
        std::function<void(Task)> main;    // brings its result back to the main thread
    };
    explicit UndercutsViewState(SRView*);
    ~UndercutsViewState() override;

    Undercuts undercuts;
    // The queues of the computation (the platform's by default; tests run them by hand).
    Executor executor;
    // The volume context the computation starts from (its cancel flag is set per run); tests inject a
    // small voxel budget or scripted alerts.
    std::function<MXVolumeContext()> context;
    // The wait window of a run: "Computing LQ Undercuts" / "Computing HQ Undercuts" during the grid
    // work, "Cancelling Undercuts Operation..." once cancelled; closed when the work or the run ends.
    std::unique_ptr<WaitRendering> cancelWindow;
};

class UndercutsView {
public:
    explicit UndercutsView(SRView* view);

    static UndercutsViewState& stateOf(SRView* view);
    Undercuts& undercuts() const;

    // ---- Settings ----
    bool booleanOperationOnUndercuts() const;
    // Stores the flag, cancels a running computation, sets the undercut-free model's opacity (1 on,
    // 0 off) and refreshes the guide information; announced (guide::RecordEditor::undercutsChanged).
    void setBooleanOperationOnUndercuts(bool on);
    bool undercutsPreviewHQ() const;
    void setUndercutsPreviewModeHQ(bool hq);
    // The preview quality the user chose in the settings window (high, or low): low asks "Delete 3D
    // Model" first while a high-quality model is shown (false on refusal: nothing changes); then the
    // undercut-free model goes and the quality is stored.
    bool choosePreviewQuality(bool highQuality);
    // Asks "Delete 3D Model" when a high-quality model is shown; on consent removes the model, stores
    // the angle, refreshes the guide information and turns the grid. Announced whatever the outcome
    // (guide::RecordEditor::undercutsChanged): the settings window shows the angle that holds, a
    // refused one too.
    Undercuts::AngleChange setSagittalInsertionAngle(double degrees);
    Undercuts::AngleChange setCoronalInsertionAngle(double degrees);
    // What the guide information's estimate reads.
    UndercutOptions infoOptions() const;

    // ---- Insertion grid ----
    // The grid as the undercut removal stands: while it is on, shown (renderInsertionGridActor: in
    // a guide mode, when none exists); while it is off, removed with the angles back to 0
    // (removeInsertionGridActor). The user's removal switch (guide::editsOf) and a design's entry
    // call it.
    void showInsertionGrid();
    // In a guide mode, when none exists: the grid ("MXSRSagittalInsertionGridActor"), green, opacity
    // 0.4, not pickable, placed at the centre of the patient surface's bounds and turned to the angles.
    void renderInsertionGridActor();
    // Both angles back to 0 and the grid removed.
    void removeInsertionGridActor();
    // Gives the grid the transform of the current angles (logged when there is no grid).
    void rotateInsertionGrid();

    // ---- Undercut-free model ----
    // Starts the computation in the background; false when nothing starts (a bone-supported guide
    // without node, a computation already running, the high-quality question declined). A
    // computation whose work throws ends like one without a model (idle again, the wait window
    // closed, undo back on) and "No Undercuts Model Not Built" says what stopped it, unless it was
    // cancelled meanwhile.
    bool renderNoUndercutsActor();
    // The settings window's Show: "Delete 3D Model" first while a high-quality model is shown, then
    // the computation (renderNoUndercutsActor); false when the question was refused.
    bool renderNoUndercutsActorAsked();
    // Asks the running computation to stop and shows "Cancelling Undercuts Operation..."; false when
    // none runs. The computation ends at its next poll; the model shown before it (or none) stays.
    bool cancel();
    // Cancels a running computation without a window (the workspace ends).
    void cancelSilently();
    void removeNoUndercutsActor();
    // Shows `mesh` as the undercut-free model (the guide build's, made on its worker).
    void showUndercutFreeModel(vtkPolyData* mesh) { showModel(mesh); }
    // The text of the wait window (empty when none is shown).
    QString cancelWindowText() const;
    // The wait window with `text` unless one is shown; closed.
    void showWaitWindow(const QString& text);
    void closeWaitWindow();

    // The snapshot of the computation, taken now (exposed for tests).
    UndercutRequest request() const;

private:
    void refreshInfo();
    void showModel(vtkPolyData* mesh);

    SRView* view_;
};

}  // namespace mx::guide
