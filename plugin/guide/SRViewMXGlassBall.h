#pragma once
// The radiographic markers ("glass balls") of the 3D view: glass balls of 5 or 4 mm that the user
// drops on the guide's preview arch with the markers tool (103). The centres and the balls' radius
// live in the view's MXGuideViewState (the build cuts a pocket at each, the export saves the model
// with the balls); the tool's state (active, the guide opacity it replaced) and the blue spheres
// drawn for the markers live in the markers' own feature state. Made on the spot on the view:
// SRViewMXGlassBall(view).
//
// The spheres are drawn 5 % larger than the balls (MXDefaultDrillSleeveInnerFitFactor), the room
// the printed pocket leaves around a ball.
//
// Main thread only.
#include <QVariantList>

#include <optional>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;

namespace mx {

class SRViewMXGlassBall {
public:
    explicit SRViewMXGlassBall(SRView* view);

    // The 3D window is set up: tool inactive, no marker, no sphere, radius 2.0, no saved opacity.
    void loadMXGlassBall();
    // The 3D window closes: the markers and their spheres go.
    void closeAndReleaseMXGlassBall();

    // The markers tool is chosen: without a guide the "No Drill Guide" message and the tool stays
    // inactive; else the diameter panel (5 mm, 4 mm or Cancel). A diameter makes the tool active,
    // keeps the guide's opacity and shows the guide opaque.
    void startMXGlassBall();
    // Another tool is chosen: inactive, and the guide's opacity the start replaced comes back.
    void endMXGlassBall();
    bool isActive() const;

    // A point picked with the markers tool (patient mm): while the tool is active and the preview
    // arch is shown, a point on the arch becomes a marker (with an undo step); any other point is
    // dropped without a trace.
    void addGlassBallPoint(const double point[3]);

    // Every marker removed. Unless forced, the user is asked first ("No" keeps them) and an undo
    // step is registered; forced, neither (the view clears all its planning actors).
    void deleteAllGlassBallForced(bool forced);
    // Backspace with the markers tool: deleteAllGlassBallForced(false).
    void deleteAllGlassBall();

    // The marker centres (platform::Point3D values, patient mm); empty when there are none.
    std::optional<QVariantList> getGlassBallPoint3DPositionArray() const;
    // The live list, for the marker tool.
    QVariantList& glassBallPoint3DPositionArray();
    // The spheres drawn for the markers, in the centres' order.
    const MXActorArray& getGlassBallActorArray() const;
    // The balls' radius (mm): 2.5 for 5 mm balls, 2.0 for 4 mm balls.
    double getGlassBallRadius() const;
    void setGlassBallRadius(double radius);
    // The radius of the drawn spheres: the balls' radius widened by the sleeve fit factor, in
    // single precision (2.625 for 5 mm balls).
    static float drawnRadius(double ballRadius);

    // Replaces the markers by the given centres (entries that are not Point3D values are dropped)
    // and draws them all again. Registers no undo.
    void restoreGlassBall3DPositionArrayWithArray(const QVariantList& points);

private:
    // Removes every sphere and draws one blue sphere per centre, then redraws the view.
    void displayAllGlassBalls();
    void removeAllGlassBallActors();

    SRView* view_;
};

namespace guide {
// The markers tool's pick handler (any mode).
void pickGlassBall(SRView* view, long mode, const double p[3]);
}  // namespace guide

}  // namespace mx
