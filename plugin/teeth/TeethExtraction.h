#pragma once
// teeth::Extraction: tooth extraction from the working model (model slot 0). Every extractor-shaped
// tooth marked for extraction has a preview: the piece of the working model around the tooth with
// the tooth cut out, shown as its own actor in place of the working model while the extraction
// preview is on. The extraction itself replaces the working model by the working model minus the
// selected tooth, cut on a worker while the wait window shows (the main thread serves its queue
// meanwhile), in named steps that one rollback undoes when one of them stops it short.
//
// The extractor list and, at the same indices, the clip meshes, the cut meshes and the preview
// actors are owned by the main thread: the previews are computed on a worker over copies (the
// working model's mesh taken at the last full rebuild, the teeth's world meshes) and the results
// are handed back to the main thread, which finds each result's index by its tooth and alone
// changes the lists. A result that a clearing (deleted model, full rebuild) made stale is dropped.
//
// The original working model stays recoverable: before the extraction it goes into the wax-up slot
// when that slot is empty (kept hidden there, also when the 3D window opens again); otherwise the
// user is offered an STL backup, and extracting without one needs a second, explicit confirmation.
// A surgical guide made on the working model goes with it: the extraction asks first, as replacing
// the working model by hand does. The extraction is one undo step ("Tooth Extraction"): the tooth,
// the working model, the wax-up slot and the guide come back as they were.
//
// Main thread only. Made on the spot on the view: teeth::Extraction(view).
#include <QList>

#include <functional>
#include <memory>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"

class SRView;
class vtkProp;

namespace mx {
class MXDrillGuide;
}

namespace mx::teeth {

class Extraction {
public:
    explicit Extraction(SRView* view);

    // Called on the worker before each preview computation, with "clip" (the piece of the working
    // model around a tooth) or "cut" (the tooth cut out of it), and before the extraction's cut with
    // "extraction"; tests make a computation fail here. A preview computation that throws ends its
    // rebuild as failed: the tooth's preview stays as it was, the dentist is told once. An
    // extraction's cut that throws leaves everything as it was and reaches extractCurrentTooth's
    // caller. Null: nothing is called.
    static std::function<void(const char* step)>& workerStep();

    // ---- Rebuilds ----
    // Full rebuild (view configured, working model imported or dragged): the extractor list from the
    // tooth list, the working-model copy, every clip and cut on a worker, then the preview actors
    // (opacity 0). Nothing while a rebuild or an extraction runs.
    void loadExtractPreviews();
    // The selected extractor's clip (from the stored copy), cut and preview; a request made while a
    // rebuild runs is kept and runs once afterwards. With `show` the preview shows at 1.0 and the
    // working model is hidden.
    void reloadSelectedExtractToothActorRender(bool show);
    // The selected extractor's cut and preview only.
    void generateSelectedExtractToothActorRender(bool show);

    // ---- Extractor teeth coming and going ----
    void didAddExtractorToothActorValue(vtkActor* actor);
    void extractorActorWillBeDeletedWithValue(vtkActor* actor);
    // Clears the clip and cut meshes and the preview actors (the extractor list stays).
    void deleteAllExtractObjects();
    // Clears the extractor list.
    void deleteExtractorActors();
    // Forgets the working-model copy (the working model is deleted or replaced).
    void dropWorkingModelCopy();
    // Drag of an extractor tooth: the working model shows during it, the preview is rebuilt after.
    void extractorToothWillMoveForActor(vtkProp* prop);
    void extractorToothDidMoveForActor(vtkProp* prop);

    // ---- Display ----
    void selectExtractActorForSelectedTooth();
    void setExtractViewsOpacity(double opacity);
    void setSelectedExtractToothOpacity(double opacity);
    void setExtractorPreviewDisableForSelectedTooth();

    // ---- State ----
    bool isExtractBufferReady() const;
    // A preview is being computed: a full or clip rebuild, or a cut.
    bool isExtractPreviewComputing() const;
    bool isExtractPreviewModeOn() const;
    // The extraction preview shows the selected tooth marked for extraction: without one (another
    // tooth selected, none, the tooth unmarked, deleted or extracted) the preview ends and the
    // models get their opacities back. The view's teeth state runs it on each delivery of the
    // view's teeth announcements; the marking's own action runs it too.
    void previewFollowsSelection();
    bool allowedExtractForCurrentTooth() const;
    // The index of a tooth in the extractor list, -1 when it is none.
    int extractorIndexForToothActor(const vtkProp* prop) const;
    MXActorArray extractorActors() const;
    QList<vtkSmartPointer<vtkPolyData>> clipMeshes() const;
    QList<vtkSmartPointer<vtkPolyData>> cutMeshes() const;
    QList<vtkSmartPointer<vtkActor>> previewActors() const;
    vtkPolyData* workingModelCopy() const;

    // ---- The extraction ----
    // Replaces the working model by the working model minus the selected tooth, then deletes the
    // tooth. A guide of two or more nodes on the working model is deleted first when the user
    // agrees ("Drill Guide Found", after the backup questions); without that answer nothing
    // changes. True when the working model was replaced.
    bool extractCurrentTooth();

    // What an extraction changes besides the teeth: the models of the working model's and the
    // wax-up's slots, with their opacities and hidden marks, and the surgical guide.
    struct ModelsAndGuide {
        struct Slot {
            vtkSmartPointer<vtkActor> actor;    // the slot's model, null for an empty slot
            vtkSmartPointer<vtkPolyData> mesh;  // its mesh in world coordinates
            double opacity = 1.0;
            bool hiddenAtRestore = false;
        };
        Slot working, waxUp;
        MXGuideSnapshot guide;                  // built or as its preview; empty without a guide
    };
    ModelsAndGuide modelsAndGuide() const;
    // Puts them back (the extraction's undo and redo): a slot whose model is not the saved one any
    // more gets the saved mesh again, or is emptied with its model file; the guide comes back as it
    // was saved, built or as its preview (MXGuideServices::restoreGuide).
    void restoreModelsAndGuide(const ModelsAndGuide& saved);

private:
    SRView* view_;
};

}  // namespace mx::teeth
