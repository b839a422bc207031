#pragma once
// view3d::PlanActors: SRViewMXAdd's planning actors: the arch curve, the implants (bodies, tubes,
// lines, average axis lines, selection outlines), the nerve canals and the plane of the current
// transverse section; their deletion and the implants' selection. Made on the spot on the view,
// PlanActors(view).renderAllImplants(); it holds no state of its own (the actors live in the view's
// MXSRViewActors registry, MXSRViewPlanState).
//
// Units: points and lengths in millimetres in the view's patient space, angles in degrees.
//
// Main thread only.
#include <QList>
#include <QString>

#include <vtkSmartPointer.h>

#include "plugin/view3d/MXSRViewActors.h"

class CPRCurvedPath;
class SRView;
class vtkPolyData;

namespace mx::view3d {

class PlanActors {
public:
    explicit PlanActors(SRView* view);

    // ---- The arch curve and the implants ----
    // The arch curve of the middle transverse view (the CPR window's curve while that view is not
    // shown yet): a green tube (radius 0.4, opacity 0.7) through a spline of its nodes and a red
    // sphere (radius 0.85) on every node; the previous ones are removed first. Nothing without a
    // curve of at least one node.
    void renderCurvedPathActors();
    void renderCurvedPathSplineActorWithCurvedPath(const CPRCurvedPath* curve);
    void renderCurvedPathNodeActorsWithCurvedPath(const CPRCurvedPath* curve);
    // Renders (first time) or updates every actor of the implant of section `key` from its axis p0
    // (collar) -> p1 (apex), its radius (mm) and body colour: the body (the catalogue profile of the
    // record's system and size turned about the axis, extended by the multi-unit abutment), the
    // yellow axis tube and the multi-unit cylinder tube; brings the record's drill sleeve up to date,
    // records the jaw, makes the view's guide when it has none and asks the guide for a preview.
    // Nothing without a registry or a record, while the guide deletes its actors, and (logged) for a
    // width of 0.
    void renderImplantActorsFrom3DPoint(const double p0[3], const double p1[3], double radius, float r, float v, float b,
                                        const QString& key);
    // The implant of section `key` from the plan: its axis end points (MXPluginHub::computeP0), its
    // radius (implantWidth x 10 / 2) and the implant colour; false when there is no such implant or
    // its two end points coincide (logged).
    bool renderImplantForKey(const QString& key);
    // Every implant of the plan (renderImplantForKey for each section holding one).
    void renderAllImplants();
    // The abutment profile of a multi-unit of height h and width w (mm): nine lengths (mm above the
    // collar) and nine radii, from the top of the abutment down; nothing for an angle below 0 or not
    // a number.
    static void multiUnitLengthScalars(QList<double>& lengths, QList<double>& widths, double height, double width, double angle);
    // Moves `point` (on the implant axis, `d` above the abutment's pivot) sideways by d x tan(angle),
    // turned about the axis by the record's multi-unit rotation. Unchanged without a record.
    void multiUnitPoint(double point[3], double d, const double p0[3], const double p1[3], double angle, const QString& key);
    // The yellow axis tube and the white multi-unit cylinder tube of an implant: a 20-sided tube from
    // `from` to from - length x unit(to - from).
    void renderImplantTubeActorFrom3DPoint(const double from[3], const double to[3], double radius, double length,
                                            const QString& key);
    void renderTcmuTubeActorFrom3DPoint(const double from[3], const double to[3], double radius, double length,
                                         const QString& key);

    // ---- Deleting actors ----
    // Removes an actor registered under `key` in actorDictionary from the renderer and the registry.
    void deleteActorFromActorsDictionaryWithKey(const QString& key);
    // Removes the implant of section `key`: body, tubes, line, direction line, outline.
    void deleteImplantActorsForKey(const QString& key);
    // Removes the actors of every implant.
    void deleteAllImplantActors();
    // Removes the arch curve tube and node spheres.
    void deleteCurvedPathNodeActors();
    void deleteCurvedPathActors();
    // Logs "Maxillon : Delete all actors", removes the implants, the nerves and the arch curve, lets
    // every feature remove the actors it shows; then marks the view for display.
    void mx_deleteAllActors();
    // The nerve canals: tubes through the n points (patient mm, in section order) whose radius
    // follows the nerve radius of each section (linear between sections).
    void renderLeftNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ);
    void renderRightNerveActorWithNumberOfPoints(int n, const double* sX, const double* sY, const double* sZ);
    void renderNerveActor(const QString& name, int n, const double* sX, const double* sY, const double* sZ);
    void deleteLeftNerveActor();
    void deleteRightNerveActor();

    // ---- Lines, direction lines, the section plane and the selection outlines ----
    // The yellow implant line: 2 x length, centred on the collar p0, along p0 -> p1.
    void renderLineActorFrom3DPoint(const double p0[3], const double p1[3], double lengthInMm, const QString& key);
    // The average axis direction of the implants (unit vector; anchor pins, bone screws and angled
    // multi-units carry no weight; each later implant weighs as much as all earlier ones together).
    // False, with `v` zero, when an implant's axis cannot be computed.
    bool buildDirectionLineVector(double v[3]);
    // The average axis line of every implant but anchor pins and bone screws (none when the average
    // cannot be built, is zero or not finite).
    void renderAllDirectionLineActors();
    // One average axis line through the collar p0 along `vector`, green (0, 0.9, 0) when its end lies
    // within 2 mm of the implant line's end on the same side, red (0.9, 0.1, 0.1) otherwise.
    void renderDirectionLineActorFrom3DPoint(const double p0[3], const double p1[3], double lengthInMm, const QString& key,
                                              const double vector[3]);
    // The translucent yellow plane of the current transverse section, from three corners (patient
    // mm); records the section's curve point and position. Nothing without the transverse view's curve.
    void renderTspPlaneActorWithOrigin(const double origin[3], const double p1[3], const double p2[3], float tsp);
    // The angle (degrees, unreduced) between the plane of the section at `tsp` of `curve` and the
    // patient's Y axis, as the transverse outlines turn their points with it.
    static double angleBetweenTspPlaneAndYAxisAtTsp(const CPRCurvedPath* curve, float tsp);
    // The implant's selection outline (made invisible): a box of radius `radius` from p0 to p1.
    void renderImplantOutlineFromPoint(const double p0[3], const double p1[3], double radius, const QString& key);
    // A box 2 x radius wide and deep and |p0 p1| long, along p0 -> p1, centred on its midpoint.
    static vtkSmartPointer<vtkPolyData> outlinePolyDataFromPoint(const double p0[3], const double p1[3], double radius);

    // ---- Selection ----
    // Remembers the key and shows its implant outline (0.5), hiding the others.
    void mx_selectImplantForKey(const QString& key);
    // Shows the outline of `key` in `dictionary` (0.5), hiding the others; redraws.
    void selectOutlineForDictionary(MXActorDictionary& dictionary, const QString& key);

    // ---- Deleting planning actors ----
    void deleteTspPlaneActor();
    void removeTspPlaneActor();
    void deleteImplantOutlineActorForKey(const QString& key);
    void deleteAllimplantOutlineActorsDic();

private:
    // Removes the actor of `key` in `dictionary` from the renderer and the dictionary.
    static void removeFromDictionary(SRView* view, MXActorDictionary& dictionary, const QString& key);

    SRView* view_;
};

}  // namespace mx::view3d
