#pragma once
// guide::NodePicking: what a point picked with the guide tool becomes: a new node of the guide
// (its curve node, its element, its position), its marker sphere, the node selected and the preview
// asked for. The steps run in a fixed order over a port (guide::PickingPort), which the 3D view
// implements (plugin/guide/GuideNodePicking.h) and tests replace by a recording one.
//
// Tooth-supported guides take their nodes on the model that carries the guide, bone-supported ones
// on the bone surface. A point counts as on the surface when the surface's nearest point lies closer
// than the square root of 2 mm. There is no node limit.
//
// Units: millimetres in the 3D view's patient space. Main thread only.
#include <memory>

namespace mx {

class MXDrillGuide;

namespace guide {

class PickingPort {
public:
    virtual ~PickingPort() = default;
    // The view's guide, null when none.
    virtual std::shared_ptr<MXDrillGuide> guide() = 0;
    // The model that carries the guide (the working model, else the wax-up) is there.
    virtual bool hasGuideModel() = 0;
    virtual bool isOnGuideModel(const double p[3]) = 0;
    // The bone surface (the view's first iso-surface) is there.
    virtual bool hasBoneSurface() = 0;
    virtual bool isOnBoneSurface(const double p[3]) = 0;
    // True without a built guide on screen; else the user's answer to its deletion.
    virtual bool allowsBuiltDrillGuideDeletion() = 0;
    // An undo snapshot of the guide.
    virtual void registerUndoDrillGuideChange() = 0;
    virtual void setDrillGuideActorOpacity(double opacity) = 0;
    // The marker sphere (with its outline) of the node at the guide's selected index.
    virtual void addNodeMarker(const double p[3]) = 0;
    // Shows the selected node.
    virtual void selectNode() = 0;
    // The jaw of the working model (asks the user while it is undefined); the answer is not used.
    virtual void askJaw() = 0;
    // Rebuilds the preview.
    virtual void generatePreview() = 0;
    // The point clicked lies off the surface the guide rests on: no node is added, and the user is
    // told so (a click that adds no node never goes unnoticed).
    virtual void pickMissed() = 0;
};

class NodePicking {
public:
    // A node of a tooth-supported guide: nothing without a guide (logged), without the model that
    // carries it, off that model (told: pickMissed) or when the built guide may not be deleted; else
    // undo snapshot, guide opacity 0.5, the node inserted and selected, its marker, the jaw asked,
    // the preview.
    static void addToothSupported(PickingPort& port, const double p[3]);
    // A node of a bone-supported guide: nothing without the bone surface (logged, even without a
    // guide), without a guide (logged), off the surface (told: pickMissed) or when the built guide
    // may not be deleted; else as above without the opacity change and the jaw question.
    static void addBoneSupported(PickingPort& port, const double p[3]);
};

}  // namespace guide
}  // namespace mx
