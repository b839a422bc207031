#pragma once
// guide::Actors (before: the guide's part of SRViewMXAdd): the surgical guide's actors in one 3D
// view: the spheres of its nodes and their selection outlines, the sleeve rings and their selection
// outlines, the built guide and its preview arch; selecting and deleting them (a selection is
// announced); the guide's part of the implants' rendering (the sleeve follows its implant, the
// preview is refreshed). The guide's nodes, selection, render mode and marks are written, and
// their changes announced, through the guide record's editor (guide::RecordEditor). Made on the spot on the view, guide::Actors(view).selectNode(), like
// SRViewMXAdd; the actors live in the guide's part of the view's actor registry (ActorSet), so they
// exist only within a workspace: outside one every call does nothing.
//
// Units: millimetres in the view's patient space. Main thread only.
#include <QString>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;

namespace mx {

class MXDrillSleeve;

namespace guide {

// The guide's actors of one workspace (its part of MXSRViewActors).
struct ActorSet : MXSRViewActorsPart {
    MXActorArray nodeActors;               // the guide's node spheres, parallel to its nodes
    MXActorArray nodeOutlineActors;        // parallel to the guide's nodes
    MXActorDictionary sleeveActors;        // sleeve rings, by implant section key
    MXActorDictionary sleeveOutlineActors; // sleeve selection outlines, by section key
};

class Actors {
public:
    explicit Actors(SRView* view);

    // The guide's actors of the open workspace, null outside one.
    ActorSet* set() const;

    // ---- Nodes ----
    // A node sphere at (x, y, z) (view3d::Picking::mx_add3DPoint) inserted at the guide's selected node
    // with its outline, then the selected node shown; appended at a selected index out of range
    // (logged) and while the guide is restored. Nothing when the host gives no actor.
    void addNode(double x, double y, double z, float radius, float red, float green, float blue, double opacity);
    // A node's bounding box outline (made invisible), placed like addNode's sphere.
    void renderNodeOutline(vtkActor* nodeActor);
    // Removes the sphere, position and outline of node `index`.
    void removeNodeAt(int index);
    // removeNodeAt with the guide's curve node and element `index` (all or nothing), the preview
    // refreshed, and the node before it selected while the guide window exists.
    void removeNodeAndRefresh(int index);
    // Every node: spheres, positions, outlines, then the guide's elements and curve nodes.
    void removeAllNodes();
    // The node spheres and their outlines alone; the guide keeps its nodes (a guide attached again).
    void deleteNodeMarkers();

    // ---- Selection outlines ----
    // In the guide modes only: shows the sleeve outline of the key, hiding the others.
    void selectSleeve(const QString& key);
    void unselectAllSleeveOutlines();
    void unselectAllNodeOutlines();
    // Shows the guide's selected node outline (1), hiding the others; announces the selection.
    void selectNode();
    // The sleeve's selection outline box of the key (made invisible).
    void renderSleeveOutline(const QString& key);
    // While the guide settings window exists: the guide's selected sleeve outline among the implants
    // (by sorted section key, the stored index clamped as the window shows it) and its selected node
    // outline, announcing nothing. Run on the guide's announcements (observeChanges).
    void showSelection();
    // Observes the guide's announcements for `view` (guide::GuideChanges) on behalf of `owner` (the
    // view's MXGuideViewState) and shows the view's selection after each; another view's leave it
    // as it is. The owner removes it (NotificationCenter::removeObserversOf).
    static void observeChanges(SRView* view, const void* owner);

    // ---- Deleting ----
    void deleteSleeveOutline(const QString& key);
    void deleteAllSleeveOutlines();
    void deleteNodeOutlineAt(int index);
    void deleteAllNodeOutlines();
    // One sleeve ring; the guide's selected sleeve stays on the same implant.
    void deleteSleeve(const QString& key);
    // The sleeve rings and the preview arch (log "Delete arch actor").
    void deleteLiteActors();
    // The built guide (the guide shows its preview again).
    void deleteBuiltActor();
    // All the guide's actors and nodes; then the guide's resetInfos.
    void deleteAll();
    // deleteAll, then the guide is released.
    void deleteAndRelease();

    // ---- Other ----
    // The guide's bounds grown by 2 mm, closed towards the patient by the patient's bounds (the
    // patient's lower bound for a maxillary model, its upper bound otherwise).
    void boundsIntersection(double result[6], const double patientBounds[6], const double guideBounds[6]) const;

private:
    // Shows node `selected`'s outline of `outlines` (an index within them) and hides the others,
    // then redraws the view.
    void showNodeOutlineAlone(MXActorArray& outlines, int selected);

    SRView* view_;
};

}  // namespace guide

}  // namespace mx
