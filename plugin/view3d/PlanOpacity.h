#pragma once
// view3d::PlanOpacity: the opacity of the planning actors' display groups: the arch curve, the
// implant bodies, their tubes, lines and average axis lines, and the nerves (they were part of
// SRViewMXAdd). A setter stores its group's value (view3d::Opacity, process-wide), sets the
// group's actors, reloads the display panel and redraws; a getter answers the stored value. The
// groups and their preset rows are registered by view3d::OpacityPresets. Made on the spot on the
// view, PlanOpacity(view).setNerveActorsOpacity(0.7); it holds no state of its own.
//
// Opacities 0..1. Main thread only.

class SRView;

namespace mx {
struct MXSRViewPlanState;
}

namespace mx::view3d {

class PlanOpacity {
public:
    explicit PlanOpacity(SRView* view);

    // The arch curve: 0 deletes its actors; any other value renders them again at that opacity.
    void setCurvedPathActorsOpacity(double opacity);
    double getCurvedPathActorsOpacity() const;
    void setImplantActorsOpacity(double opacity);
    void setImplantTubeActorsOpacity(double opacity);
    void setImplantLineActorsOpacity(double opacity);
    void setImplantDirectionLineActorsOpacity(double opacity);
    void setNerveActorsOpacity(double opacity);
    double getImplantActorsOpacity() const;
    double getImplantTubeActorsOpacity() const;
    double getImplantLineActorsOpacity() const;
    double getImplantDirectionLineActorsOpacity() const;
    double getNerveActorsOpacity() const;

private:
    MXSRViewPlanState& state() const;

    SRView* view_;
};

}  // namespace mx::view3d
