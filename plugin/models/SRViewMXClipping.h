#pragma once
// The clipping plane of the 3D view: the user moves and tilts a translucent yellow slab (with the
// clipping window or by dragging it in actor mode), watches a preview of one clipped iso-surface
// and finally clips every iso-surface of the host; the clipped surfaces (optionally closed by a cap
// along the cut) then show in place of the host's. The plane's pose is kept in the run's
// models::RunRecords::clippingPlanePositionArray (eight numbers: translation x, y, z of the plane actor's full
// matrix, its orientation angles about x, y, z in degrees, the kept side "below" and the cap flag),
// archived with the plan, so that the clip can be restored at the next opening.
//
// Made on the spot on the view, SRViewMXClipping(view).mx_toggleClipIsoSurfaceBelow(); the state is
// the view's MXClippingViewState.
//
// The plane slab is a 100 x 100 mm square in the world xy plane through the patient centre c (the
// centre of the host's outline box), 0.5 mm thick. The actor turns about c (its origin); its
// position holds only a z offset once a clip has run. The cutting plane goes through c with the
// normal (0, 0, 1) and follows the actor (its function's transform is the inverse of the actor's
// matrix).
//
// Clips run one at a time on the high-priority worker queue, on copies of the surfaces (with their
// caps when the cap is on and no mouse button is down as the clip starts); actors are made on the
// main queue. A preview clips one surface (the one chosen, or the only one there is); a
// final clip clips every host iso-surface. Requests made while a clip runs are served when it ends:
// a final clip when one was asked for, otherwise one preview. A result that comes back after the
// clipping was cancelled is dropped. A clip whose work throws (out of memory) ends as failed: the
// surfaces stay as they were, the requests made meanwhile are served, and one alert says what
// stopped it.
//
// Main thread only.
#include <vtkSmartPointer.h>

#include <string>

class SRView;
class vtkActor;
class vtkPlane;
class vtkPolyData;

namespace mx {

class MXClipPlaneWindowController;
struct MXClipResult;
struct MXClippingViewState;

class SRViewMXClipping {
public:
    explicit SRViewMXClipping(SRView* view);

    SRView* view() const { return view_; }
    MXClippingViewState& state() const;
    // The state when the view has one; null otherwise (nothing is made).
    static MXClippingViewState* existingState(const SRView* view);

    // ---- Actors (null when absent) ----
    vtkActor* clippingPlaneActor() const;
    vtkActor* clippedIsoSurfaceActor() const;
    vtkActor* clippedIso0SurfaceActor() const;
    vtkActor* clippedIso1SurfaceActor() const;
    MXClipPlaneWindowController* clipPlaneWindowController() const;

    // ---- Starting ----
    // The offer when the 3D window opens: for an outline box more than 30 mm tall without clipped
    // surfaces, a saved pose of eight numbers offers its restore ("Clipped 3D Surface found": Yes
    // restores, No empties the pose); otherwise, when the preference askForClipping is on, the
    // clipping offer (Yes starts clipping with the window).
    void mx_checkClippedIsoSurface();
    // Saves the opacities (once per clipping), keeps the part below the plane for a mandible and
    // above it for a maxilla, builds the plane at the saved pose (when there is one) and clips:
    // `restore` silently (no window, plane hidden, a final clip), otherwise with the window shown and
    // a preview.
    void startClippingPlaneAndClip(bool restore);

    // ---- Clipping ----
    // One clip, a preview (true) or the final clip (false); see the top.
    void mx_clipIsoSurfaceForPreview(bool preview);
    // Whether a clip is being computed.
    bool isClipping() const;
    // The cutting plane of the plane actor's present pose (null without the plane actor).
    vtkSmartPointer<vtkPlane> cuttingPlane() const;
    // The clipped mesh closed by the cap of the cut of `unclipped` (a new mesh, normals computed).
    vtkSmartPointer<vtkPolyData> capClippedPolydata(vtkPolyData* clipped, vtkPolyData* unclipped, vtkPlane* plane) const;
    // Writes the plane's pose and the two flags into the principal class's array (nothing without
    // the array or the plane).
    void saveClippingPlanePosition();

    // ---- The plane ----
    // Ends the clipping: clears the busy flags (a result still computing is dropped), deletes the
    // plane and the preview, restores the opacities saved when the clipping began. Final clipped
    // surfaces stay.
    void mx_cancelClippingPlane();
    // The plane back at position 0 and untilted, then a preview (logged without a plane).
    void mx_resetClippingPlane();
    // Moves the plane along world z by dz mm; turns it about x by ax, then about y by ay degrees.
    void translateClippingPlaneWithZ(double dz);
    void rotateClippingPlaneWithX(double ax, double ay);
    void setClippingPlaneActorOpacity(double opacity);

    // ---- Flags ----
    void mx_toggleClipIsoSurfaceBelow();
    bool getClipIsoSurfaceBelow() const;
    void mx_clipFirstIsoSurface();
    void mx_clipSecondIsoSurface();
    bool getClipFirstIsoSurface() const;
    bool getCapClippedSurfaces() const;
    void setCapClippedSurfaces(bool cap);
    bool getShowCapDuringPreview() const;
    void setShowCapDuringPreview(bool show);
    // Whether the host's first or second iso-surface exists.
    bool mx_isIso0() const;
    bool mx_isIso1() const;

    // ---- Deleting ----
    void mx_deleteClippedIsoSurfaceActor();
    void mx_deleteClippedIso0SurfaceActor();
    void mx_deleteClippedIso1SurfaceActor();
    void mx_deleteClippingPlaneActor();
    // The four deletions, then the display panel and the plug-in menu are brought up to date.
    void deleteClippingActors();
    // Gives the uncut surfaces back: closes the window, deletes the clipping actors, empties the
    // saved pose; a host surface whose clipped form existed takes that clipped form's opacity.
    void mx_deleteClippedIsoSurfaceActors();
    // Closes and releases the window (the 3D window closes).
    void closeClipPlaneWindow();

    // The host changed or removed its surface actors: clipped forms of removed surfaces go (and the
    // bone-supported guide mode ends without the first surface); the clipping is announced (the
    // window, when there is one, shows it); existing clipped surfaces are clipped again (a preview
    // while the window shows, else a final clip).
    void mx_didApplySettings();

private:
    // Saves the present opacities as the clipping's own copy unless it has one; restores and drops
    // that copy. The process-wide copy of other tools is left as it was.
    void saveOpacitiesOnce();
    void restoreSavedOpacities();
    // The end of a clip on the main thread: its result shown (none when `error` says what stopped
    // it), the busy flag cleared, the requests made meanwhile served, and a failure told.
    void finishClip(bool preview, unsigned generation, MXClipResult& result, const std::string& error);
    void showClip(bool preview, MXClipResult& result);
    SRView* view_;
};

}  // namespace mx
