#pragma once
// Undercuts and the insertion axis of the guide: the undercut settings (removal on or off, low or
// high quality of the undercut-free model, the sagittal and coronal insertion angles), the busy and
// cancel state of the undercut-free model's computation, the insertion grid's geometry and the
// computation itself (the patient surface with every overhang along the insertion direction filled).
//
// Threads: the settings and the state machine live on the main thread, except isBusy() and the
// run's cancel flag, which any thread may read. The computation runs on a worker on a snapshot
// (UndercutRequest) taken on the main thread; it polls the run's cancel flag (and the guide build's,
// when it runs inside a build) through the volume context, per plane in the long voxel loops and at
// the decimations' progress reports (a whole bone surface's decimation stops there).
//
// The view owns one Undercuts object per 3D workspace:
//     request()  -> a Run, or none while one runs (the busy flag is set here, at the request);
//     worker     -> computeModel(request, context with cancelUndercuts = run.cancel.get());
//     main queue -> finish(run.id): true when the run is still the current one (then show or
//                   remove the model), false for a run left over from before reset().
// A cancel belongs to its run: a cancel that comes after the run's last poll never reaches the next
// run, which gets a flag of its own.
// Qt-free.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/volume/MXVolumeContext.h"

namespace mx::guide {

// Everything the computation needs, taken on the main thread.
struct UndercutRequest {
    long guideType = 1;                 // 1 tooth-supported (the model), 2 bone-supported (the iso-surface)
    vtkSmartPointer<vtkPolyData> mesh;  // the surface in world coordinates (a copy the worker may keep)
    bool maxillary = false;             // the working model is a maxilla
    double sagittalAngle = 0.0;         // degrees
    double coronalAngle = 0.0;          // degrees
    bool lowQuality = true;             // not the high-quality preview
    // Bone-supported, high quality, guide already built (render mode not preview only): the surface is
    // cropped to this box (the intersection of the surface's bounds and the built guide's).
    std::optional<std::array<double, 6>> cropBounds;
};

class Undercuts {
public:
    // ---- Settings (main thread) ------------------------------------------------------------------

    // The 3D workspace's set-up: removal on, low quality, both angles 0, idle; a run still going is
    // cancelled and ignored when it ends.
    void reset();

    bool booleanOperationOnUndercuts() const { return booleanOperationOnUndercuts_; }
    // Stores the flag and cancels a running computation. The view then sets the undercut-free model's
    // opacity (1 on, 0 off) and refreshes the guide information.
    void setBooleanOperationOnUndercuts(bool on);
    bool undercutsPreviewHQ() const { return undercutsPreviewModeHQ_; }
    // On a change: cancels a running computation and stores the value.
    void setUndercutsPreviewModeHQ(bool hq);

    double sagittalInsertionAngle() const { return sagittal_; }
    double coronalInsertionAngle() const { return coronal_; }
    enum class AngleChange { Unchanged, Declined, Changed };
    // Unchanged: the value equals the stored one, nothing asked. Otherwise confirmDeletion is asked
    // (the view's "Delete 3D Model" question, answering true at once without a high-quality model);
    // false: Declined, nothing changes. Changed: a running computation is cancelled and the angle
    // stored; the view removes the undercut-free model, refreshes the guide information and turns
    // the grid.
    AngleChange setSagittalInsertionAngle(double degrees, const std::function<bool()>& confirmDeletion);
    AngleChange setCoronalInsertionAngle(double degrees, const std::function<bool()>& confirmDeletion);
    // The grid is removed (the undercut check box is off): both angles back to 0.
    void resetInsertionAngles();
    // What the guide information's build-time estimate reads (removal and both angles).
    UndercutOptions infoOptions() const { return {booleanOperationOnUndercuts_, coronal_, sagittal_}; }

    // Whether undercut fills and rim extensions scan from the bottom: a maxillary working model, both
    // angles 0 and a guide build running.
    static bool reverseUndercutVolumeDataScan(bool maxillary, double sagittal, double coronal, bool buildRunning);

    // ---- Busy and cancel state -------------------------------------------------------------------

    struct Run {
        int id = 0;
        std::shared_ptr<std::atomic<bool>> cancel;  // this run's cancel flag; the worker's context points at it
    };
    // A new run, busy from here on; none while one runs (the request is ignored).
    std::optional<Run> request();
    // Sets the running computation's cancel flag; false (nothing done) when none runs. True: the view
    // shows "Cancelling Undercuts Operation...".
    bool cancel();
    // The end of a run, on the main thread: true when it is the current run (busy is cleared; the
    // view shows its model or removes the actor), false for a run from before reset() (ignored).
    bool finish(int runId);
    bool isBusy() const { return busy_.load(std::memory_order_acquire); }  // any thread
    bool cancelRequested() const;  // of the current run

    // ---- Insertion grid --------------------------------------------------------------------------

    // 24 closed rectangles 4 mm wide and 150 mm high side by side in the plane x = 0, centred on the
    // origin (y from -48 to 48, z from -75 to 75): five point ids a rectangle (4i .. 4i+3, 4i).
    static vtkSmartPointer<vtkPolyData> insertionGridLines();
    // Places the grid at `centre` turned to the angles: rotation about x by minus the sagittal angle,
    // then about y by minus the coronal angle, then translation to the centre; it turns about the
    // centre. The view gives the actor this transform when it creates the grid and whenever the
    // angles change (replacing, never adding to, the previous one).
    static vtkSmartPointer<vtkTransform> insertionGridTransform(const double centre[3], double sagittal,
                                                                double coronal);

    // ---- Undercut-free model (any thread) --------------------------------------------------------

    // Spacing (all axes) of the undercut-free model: bone 0.16 / 0.12, tooth 0.15 / 0 (automatic).
    static double previewSpacing(long guideType, bool lowQuality);
    // The spacing's z is at least 0.2 mm (bone-supported) or 0.1 mm (otherwise).
    static bool isCoarse(const double spacing[3], long guideType);
    // Points kept by the decimation: coarse 70,000; else 100,000 (bone) or 200,000.
    static int decimationBudget(const double spacing[3], long guideType);
    // "Computing LQ Undercuts" when the z spacing is at least 0.15 mm (bone) or 0.1 mm, else
    // "Computing HQ Undercuts".
    static const char* progressTitle(const double spacing[3], long guideType);
    // Angles (degrees) of the insertion frame about x and y: on a maxilla the sagittal angle + 180
    // and minus the coronal angle, otherwise the two angles; in that frame the occlusal side faces +z.
    static void insertionFrameAngles(bool maxillary, double sagittal, double coronal, double* aboutX,
                                     double* aboutY);

    // Points at which the computation polls its cancel flags (the stage hook is called just before).
    enum class Stage { Decimated, Filled, Meshed, Returned };
    using StageHook = std::function<void(Stage)>;
    using ExtendBoundaries = std::function<vtkSmartPointer<vtkPolyData>(vtkPolyData*, bool reverse)>;
    struct Hooks {
        StageHook stageReached;  // tests cancel at an exact stage
        // Moves the open rim of a mesh to its lowest z (highest with reverse); null: the patient
        // surface's extended boundaries.
        ExtendBoundaries extendBoundaries;
        // The progress window: shown with its title before the grid work, closed after it.
        std::function<void(const char* title)> showProgress;
        std::function<void()> closeProgress;
    };

    enum class Outcome { Made, NoSurface, TooBig, Cancelled, Failed };
    // The undercut-filled mesh of a surface already in the insertion frame: decimated copy, grid,
    // coarse or fine fill, mesh. Null when cancelled (either flag of the context), when the grid is
    // over budget (the context's alert "Not Enough Memory" / "The Model Size is out of range.") or
    // when the mesh cannot be made. `spacing` may be replaced by the sizing.
    static vtkSmartPointer<vtkPolyData> undercutPolyDataFromPatientSurface(vtkPolyData* mesh, double spacing[3],
                                                                           long guideType, bool reverseScan,
                                                                           MXVolumeContext& context,
                                                                           const Hooks& hooks, Outcome* outcome);
    // The undercut-free form of a world mesh along the insertion direction: into the insertion frame
    // about its centre of mass, filled, and back. Null as above. In that frame the occlusal side of
    // either jaw faces +z, so the fill always scans from the top, whatever the view's reverse-scan
    // state (a maxilla turned over and then scanned from the bottom would be filled on the wrong side).
    static vtkSmartPointer<vtkPolyData> polydataWithoutUndercutsFromPolydata(vtkPolyData* mesh, const double spacing[3],
                                                                             const UndercutRequest& request,
                                                                             MXVolumeContext& context,
                                                                             const Hooks& hooks, Outcome* outcome);
    // The worker's body: the request's surface (cropped for a built bone-supported guide in high
    // quality) at the preview spacing of its type and quality.
    static vtkSmartPointer<vtkPolyData> computeModel(const UndercutRequest& request, MXVolumeContext& context,
                                                     const Hooks& hooks, Outcome* outcome);

    // The bone surface the bone-supported model and build start from: the iso-surface's mesh with the
    // actor's matrix (row-major) applied, its region the guide nodes rest on with the loose pieces
    // within it (BoneRegion::under). Null without a mesh or a node.
    static vtkSmartPointer<vtkPolyData> connectedIsoSurface(vtkPolyData* iso, const double matrix[16],
                                                            const std::vector<std::array<double, 3>>& nodes);

private:
    AngleChange setAngle(double* stored, double degrees, const std::function<bool()>& confirmDeletion);
    void cancelRunning();

    bool booleanOperationOnUndercuts_ = true;
    bool undercutsPreviewModeHQ_ = false;
    double sagittal_ = 0.0;
    double coronal_ = 0.0;
    std::atomic<bool> busy_{false};
    int currentRun_ = 0;  // id of the running computation; 0 none
    int lastRun_ = 0;
    std::shared_ptr<std::atomic<bool>> currentCancel_;
};

}  // namespace mx::guide
