#pragma once
// The guide tool's picks in the 3D view: guide::ViewPickingPort carries out guide::NodePicking's
// steps on a view (its guide, the model that carries the guide, the bone surface, the undo manager,
// the guide's actors), and guide::NodePickingHandler is the pick handler of the guide tool (102):
// tooth-supported nodes in mode 1, bone-supported ones in any other mode.
//
// A picked point is tested against a surface in the surface actor's own frame (the point taken back
// through the actor's placement), so that a model moved by hand and not yet consolidated is tested
// where it is shown, and the surface's cell locator is built once per mesh (view3d::Picking).
//
// Units: millimetres in the view's patient space. Main thread only.
#include "plugin/guide/logic/NodePicking.h"

class SRView;
class vtkActor;

namespace mx::guide {

class ViewPickingPort final : public PickingPort {
public:
    explicit ViewPickingPort(SRView* view);

    std::shared_ptr<MXDrillGuide> guide() override;
    bool hasGuideModel() override;
    bool isOnGuideModel(const double p[3]) override;
    bool hasBoneSurface() override;
    bool isOnBoneSurface(const double p[3]) override;
    bool allowsBuiltDrillGuideDeletion() override;
    void registerUndoDrillGuideChange() override;
    void setDrillGuideActorOpacity(double opacity) override;
    void addNodeMarker(const double p[3]) override;
    void selectNode() override;
    void askJaw() override;
    void generatePreview() override;
    // A notice (view3d::Alerts::postUserNotification): no node, the point is off the surface.
    void pickMissed() override;

    // Whether p (patient space) lies on the actor's mesh as the actor shows it.
    static bool isOnActor(vtkActor* actor, const double p[3]);

private:
    vtkActor* guideModel() const;
    SRView* view_;
};

// The guide tool's pick handler: mode 1 takes tooth-supported nodes, any other mode bone-supported ones.
void pickGuideNode(SRView* view, long mode, const double p[3]);

}  // namespace mx::guide
