#pragma once
// What the other subsystems call of the teeth (implemented in plugin/teeth, which registers its
// implementation when the plug-in library loads); the teeth call their own classes directly.
//
// Every member has a body that does nothing (or answers "no"), so that a partial implementation,
// such as a test double, overrides only what it needs.
//
// Main thread only.
#include <QList>
#include <QStringList>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

class SRView;

namespace mx {

class MX3DTeeth;

class MXTeethServices {
public:
    virtual ~MXTeethServices() = default;

    // The registered implementation (null when the teeth subsystem is not part of the library).
    static MXTeethServices* shared();
    static void setShared(MXTeethServices* services);

    // ---- The models: the extraction previews are cut from the working model ----
    // Rebuilds the tooth-extraction previews.
    virtual void loadExtractPreviews(SRView* view) { (void)view; }
    // Clears the extraction previews' meshes and actors (a model slot is being deleted); with
    // `workingModel` also drops the working-model copy they are cut from (slot 0 goes).
    virtual void deleteAllExtractObjects(SRView* view, bool workingModel) { (void)view; (void)workingModel; }

    // ---- The tooth arch ----
    // The view's tooth arch record (its gum curves, its anchor-pin connector flags), null when none.
    virtual MX3DTeeth* get3DTeeth(SRView* view) const { (void)view; return nullptr; }

    // ---- The guide build: the crowns marked for extraction stencilled in their pontic shape ----
    // The teeth marked for extraction, in the order of the tooth list.
    virtual QList<vtkSmartPointer<vtkActor>> toothActorsToExtract(SRView* view) const { (void)view; return {}; }
    // The shape numbers of the crowns marked for extraction.
    virtual QStringList arrayCrownNumbers(SRView* view) const { (void)view; return {}; }
    // Those crowns take their pontic mesh; their actors, in the same order.
    virtual QList<vtkSmartPointer<vtkActor>> arrayChangeCrownToPontic(SRView* view) { (void)view; return {}; }
    // Each actor takes back the mesh of the shape number at the same index.
    virtual void changePonticToCrownWithActorArray(SRView* view, const QList<vtkSmartPointer<vtkActor>>& actors,
                                                   const QStringList& numbers) {
        (void)view;
        (void)actors;
        (void)numbers;
    }
};

}  // namespace mx
