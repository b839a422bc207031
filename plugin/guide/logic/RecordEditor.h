#pragma once
// guide::RecordEditor — the one writer of a 3D view's guide record (MXDrillGuide) and the one that
// announces its changes (guide::GuideChanges). The settings window's edits (guide::SettingsEdits),
// the build, the preview, the design switch, the guide's actors and deletions, the node picking,
// the guide information, the surface volume, the undercuts and the attaching of a read guide call
// its named edits; nothing else writes the record's fields or announces for the view.
//
// Two kinds of edit:
//   - Announcing edits write (or, for a change kept outside the record — the view's undercut
//     settings, its surface volume, the implants the sleeves follow, the view's mode — only tell
//     of it) and announce the change with its kind for the view, from the main queue
//     (platform::Announcements: the edits of one piece of work announce once).
//   - Quiet edits write at the moment the work writes and announce nothing: the work they are part
//     of announces once it is answered. The build's render mode is written before its questions
//     (the low resolution, the guide without nodes, the volume too big, a coarser resolution) and
//     announced by buildChanged() after the answer: an announcement made before a question would be
//     delivered by the question's modal loop and show a refresh behind the alert. The same holds
//     for the steps of a design switch (later steps may ask), the type a build or preview gives a
//     guide of no type, the sleeve selection kept as sleeves go, the marks of the work under way
//     (attaching, deleting actors) and the nodes' lists as the actors change them.
//
// Made on the spot (it keeps no state); a null guide writes nothing, a null view announces nothing.
// Main thread only.
#include <QtGlobal>

#include "plugin/guide/logic/GuideChanges.h"

namespace mx {

class MXDrillGuide;

namespace guide {

class RecordEditor {
public:
    // The editor of `guide` (may be null: only the announcements are made), the guide of `view` (an
    // SRView*, taken as an address only; null: nothing announced).
    RecordEditor(MXDrillGuide* guide, const void* view) : guide_(guide), view_(view) {}

    MXDrillGuide* guide() const { return guide_; }

    // ---- Settings (announced, kind Record): the settings window's, through SettingsEdits ----
    // With the guide's own limits (MXDrillGuide's setters).
    void setThickness(float value);
    void setWidth(float value);
    void setAxialOffset(float value);
    void setTopThickness(float value);
    void setAngleX(float value);
    // As given (the window's range is the only bound).
    void setPalatalDepth(float value);
    // A spacing set by hand: the automatic resolution goes off.
    void setResolution(double value);
    // The selected node's element (the stored index clamped to the elements) takes the three
    // offsets with the guide's limits; false (nothing written, nothing announced) without one.
    bool setSelectedNodeOffsets(float axial, float vestibular, float lingual);
    // The selected node's index, stored as given.
    void selectNode(int index);
    // The sleeve chosen in the sleeve tab's list (its position among the implants), as given.
    void chooseSleeve(int index);
    void setAutoResolution(bool on);
    void setSubtractAntagonist(bool on);
    void setSmoothAntagonist(bool on);
    // The next preview is coloured by the distance to the antagonist.
    void showScalarDistance();
    // The view's palatal support was set (its flag and the guide's, takePalatalSupport).
    void palatalSupportChanged();
    // A sleeve's value was written in its implant record: the guide's sleeves follow it.
    void sleeveEdited();

    // ---- The design (announced, kind Record) ----
    // The type of the design entered (setType: its row's settings for a new type).
    void setType(qint64 type);
    // The view's guide design (its mode) was chosen.
    void designChosen();
    // The selected node is shown (the guide's actors outline it).
    void nodeSelectionShown();
    // Nodes went: one (the selected), or all with the guide's actors.
    void nodesDeleted();
    // What the guide can rest on changed (a model came or went).
    void modelsChanged();
    // The view took this guide (a plan opened, an undo, an extraction's copy given back).
    void guideAttached();

    // ---- The build and the preview (announced) ----
    // Build: the build started, ended, was cancelled or refused, or asked about and answered.
    void buildChanged();
    // Build: the spacing the build is made at (coarser on consent, or the automatic choice).
    void setBuildResolution(double spacing);
    // Preview: a preview is shown with the estimates it computed.
    void previewShown();
    // PreviewAsked: the guide's preview was asked for.
    void previewAsked();

    // ---- The view's state that travels with the guide's announcement ----
    // SurfaceVolume: the surface volume the guide is cut from is ready.
    void surfaceVolumeReady();
    // Undercuts: the view's undercut settings or its undercut-free model changed.
    void undercutsChanged();
    // Sleeves: the implants the sleeves follow changed (a sleeve moved, made or gone).
    void sleevesChanged();

    // ---- Quiet edits (announced by the work they are part of; see the top of the file) ----
    // The build's render mode (MXDrillGuideRenderModeBuilt), written as a build is asked for,
    // before its questions; buildChanged() announces it once they are answered.
    void startBuild();
    // The built guide is shown in place of the preview (buildChanged() follows).
    void showBuilt();
    // The preview is shown in place of a built guide (MXDrillGuideRenderModePreview).
    void showPreview();
    // The antagonist distance was shown once (the next preview is coloured as ever).
    void scalarDistanceShown();
    // The type a build or a preview gives a guide of no type (its mode's), or none (a guide of fewer
    // than two nodes as a design switch goes on): setType.
    void adoptType(qint64 type);
    // The view's palatal support copied into its guide.
    void takePalatalSupport(bool on);
    // The sleeve selection kept as sleeves are made or go (its position among them).
    void keepSleeveSelection(int index);
    // The guide is being attached to the view (a read guide) / its actors are being deleted.
    void markAttaching(bool on);
    void markDeletingActors(bool on);
    // A read guide attached: one element per stored position (new ones of the guide's width and
    // thickness), then the curve rebuilt from the positions.
    void matchElementsToPositions();
    void restoreCurve();
    // A node picked at `p` (mm): its curve node, element and position inserted, and selected;
    // the node's index (-1 without a guide).
    int insertNode(const double p[3]);
    // The position of node `index` (its marker went); the rest of the node with removeNode.
    void removePosition(int index);
    void removeFirstPosition();
    // The curve node and the element of node `index`.
    void removeNode(int index);
    // Every node: positions, curve and elements; the first node selected.
    void removeAllNodes();
    // The build's estimates of a guide whose nodes went.
    void resetEstimates();
    // The guide information: the resolution the build would take, and (when a grid fits) the
    // spacings offered, the memory use and the build duration.
    void setResolutionEstimate(double resolution);
    void setOfferedSpacings(double finest, double coarsest);
    void setMemoryUsage(double usage);
    void setBuildDuration(double duration);

private:
    void announce(GuideChanges::Kinds kinds) const { GuideChanges::announce(view_, kinds); }

    MXDrillGuide* guide_;
    const void* view_;
};

}  // namespace guide
}  // namespace mx
