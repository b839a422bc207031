#pragma once
// A reusable list of points picked in the 3D view, each shown as a sphere marker of the view
// (view3d::Picking::mx_add3DPoint: neither pickable nor draggable, so a click on a sphere picks the
// surface behind it and actor mode cannot move it). The teeth path and the smile line each keep one
// (in the view's MXSRViewPlanState).
//
// - point3DPositionArray: the live list of points, platform::Point3D values (x, y, z in patient
//   millimetres) inside a QVariantList, so that it archives and copies as it is.
// - restorePoint3DPositionArrayWithArray: removes the tool's spheres from the renderer, replaces the
//   list's content by the given points, shows one sphere per point (the tool's radius, colour and
//   opacity), marks the view for display and then calls the restore callback with the tool (the
//   view rebuilds what depends on the tool). Entries that are not Point3D values are dropped.
//   Registers no undo.
// - The tool does not own the view. Without a view (null) it keeps its list and shows nothing.
//   Destroying the tool leaves its spheres to the renderer, which releases them with the view.
//
// Main thread only.
#include <QVariantList>

#include <functional>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;

namespace mx {

class MX3DPointTool {
public:
    using RestoreCallback = std::function<void(MX3DPointTool* tool)>;

    explicit MX3DPointTool(SRView* view = nullptr);
    ~MX3DPointTool();
    MX3DPointTool(const MX3DPointTool&) = delete;
    MX3DPointTool& operator=(const MX3DPointTool&) = delete;

    SRView* srView() const { return view_; }

    QVariantList& point3DPositionArray() { return points_; }
    const QVariantList& point3DPositionArray() const { return points_; }
    // The sphere of each point, in list order (empty while nothing is shown).
    const MXActorArray& point3DActorArray() const { return actors_; }

    // Puts the list back without an undo step (undo and redo use it).
    void restorePoint3DPositionArrayWithArray(const QVariantList& points);
    // Called at the end of every restore.
    void setRestoreCallback(RestoreCallback callback) { restoreCallback_ = std::move(callback); }

    // Sphere look: radius (mm, 1.0), colour (0..1, red), opacity (1.0).
    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }
    void setColorRed(double red, double green, double blue) {
        red_ = red;
        green_ = green;
        blue_ = blue;
    }
    double redColor() const { return red_; }
    double greenColor() const { return green_; }
    double blueColor() const { return blue_; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }

    // Whether the tool accepts picked points (false until start).
    bool isActive() const { return active_; }
    void start() { active_ = true; }
    void end() { active_ = false; }

    // Removes the tool's spheres from the renderer; the point list stays.
    void deleteAll3DPointsActors();

    // A picked point (patient mm), only while the tool is active; with a target (an actor), only a
    // point on the target's mesh (squared distance below 2). Shows every point again.
    void add3DPoint(const double point[3], vtkActor* target = nullptr);
    // Removes every point and sphere (active or not).
    void deleteAllPoints();

private:
    // Registers the current list as an undo step of the running plan (none outside a run).
    void registerUndoStep();
    void displayAll3DPoints();

    SRView* view_ = nullptr;
    QVariantList points_;
    MXActorArray actors_;
    RestoreCallback restoreCallback_;
    double radius_ = 1.0;
    double red_ = 1.0, green_ = 0.0, blue_ = 0.0;
    double opacity_ = 1.0;
    bool active_ = false;
};

}  // namespace mx
