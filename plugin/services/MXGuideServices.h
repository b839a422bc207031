#pragma once
// What the other subsystems call of the surgical guide (implemented in plugin/guide, which registers
// its implementation when the plug-in library loads).
//
// Every member is abstract: an implementation (a test double too) answers each one, so that none
// is left out unnoticed.
//
// Main thread only.
#include <QString>
#include <QVariantList>

#include <memory>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

class SRView;

namespace mx {

class MXDrillGuide;

// The guide as an undo step keeps it: a copy of the guide and, while its built guide is shown, the
// built mesh (shared: a mesh once shown is never changed), so that the step gives the guide back as
// it was, built or as its preview, without building it again. An empty snapshot: no guide.
struct MXGuideSnapshot {
    std::shared_ptr<MXDrillGuide> guide;
    vtkSmartPointer<vtkPolyData> built;
};

// The names of the guide's actors in the 3D view's actor registry (actorDictionary): the built
// guide and the preview's arch.
inline constexpr char MXSRDrillGuideActor[] = "MXSRDrillGuideActor";
inline constexpr char MXSRDrillArchActor[] = "MXSRDrillArchActor";

class MXGuideServices {
public:
    virtual ~MXGuideServices() = default;

    // The registered implementation (null when the guide subsystem is not part of the library).
    static MXGuideServices* shared();
    static void setShared(MXGuideServices* services);

    // True when `view` shows no built guide, or the user agreed to lose it before an implant edit
    // (the guide goes back to preview mode).
    static bool checkDrillGuideRenderingAllowsEditing(SRView* view);
    // The guide's preview follows the implants (nothing without a 3D view or a guide subsystem).
    static void generateDrillGuideForPreview(SRView* view);
    // `view` shows a built guide (false without a view or a guide subsystem).
    static bool showsBuiltGuide(SRView* view);

    // The guide of the 3D view, null when none.
    virtual std::shared_ptr<MXDrillGuide> getDrillGuide(SRView* view) const = 0;
    // Rebuilds the anchor-pin connectors along the tooth arch's gum curves (the gum bar asks for it
    // whenever it is drawn again).
    virtual void renderAnchorConnections(SRView* view) = 0;
    // The view has a guide to work on: more than one node, or a built guide shown (never while the
    // 3D window closes).
    virtual bool hasGuide(SRView* view) const = 0;
    // The sleeve ring of the section `key` taken out of the view (its implant left the guide).
    virtual void deleteSleeveActor(SRView* view, const QString& key) = 0;

    // ---- The guide ----
    // The view's guide as an undo step keeps it (empty without a guide).
    virtual MXGuideSnapshot guideSnapshot(SRView* view) const = 0;
    // Gives the view the snapshot's guide (the guide itself: a snapshot that serves again gives a
    // copy of it), its built guide shown again when it was built, else its preview. Nothing for an
    // empty snapshot.
    virtual void restoreGuide(SRView* view, const MXGuideSnapshot& snapshot) = 0;
    // Refreshes the guide preview (true) or builds the guide (false).
    virtual void generateDrillGuideForPreview(SRView* view, bool preview) = 0;
    // A built guide is shown.
    virtual bool isRenderedDrillGuide(SRView* view) const = 0;
    // Every planned section's sleeve (sections without implant too) takes `fitFactor`, announced
    // as the guide's change (Sleeves), then the guide's preview follows; with a built guide shown,
    // only once the user agreed to the "Built Drill Guide found" question (No changes nothing).
    virtual void setFitFactorOfEverySleeve(SRView* view, float fitFactor) = 0;

    // ---- The guide's actors in the view ----
    // All of them and the nodes deleted; the sleeve rings and the preview arch deleted.
    virtual void deleteDrillGuideActors(SRView* view) = 0;
    // What the guide can do changed (a model came or went): the guide record's editor announces a
    // change (guide::RecordEditor::modelsChanged), which its settings window observes.
    virtual void announceGuideChange(SRView* view) = 0;

    // ---- Undercuts ----
    virtual void removeNoUndercutsActor(SRView* view) = 0;
    virtual void removeInsertionGridActor(SRView* view) = 0;

    // ---- Surface volume ----
    // The guide's surface volume released (the model it was computed from changed or went).
    virtual void deleteSurfacesVolumeData(SRView* view) = 0;

    // The view is in a guide design mode whose guide rests on the bone (the first surface).
    virtual bool isBoneSupportedDesignMode(SRView* view) const = 0;

    // ---- Guide window ----
    // The window exists; it is shown.
    virtual bool hasDrillGuideWindow(SRView* view) const = 0;
    virtual bool isDrillGuideWindowVisible(SRView* view) const = 0;
    // Closes it and reports a forced close to the view.
    virtual void forcedCloseDrillGuideWindow(SRView* view) = 0;
    // Closes and releases it (the 3D window closes).
    virtual void closeDrillGuideWindow(SRView* view) = 0;

    // ---- Radiographic markers ----
    // The marker centres (platform::Point3D values, mm; empty without markers) and the balls'
    // radius (mm).
    virtual QVariantList getGlassBallPoint3DPositionArray(SRView* view) const = 0;
    virtual double getGlassBallRadius(SRView* view) const = 0;
};

}  // namespace mx
