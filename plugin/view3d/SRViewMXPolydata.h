#pragma once
// The 3D view's toolbox for actors and meshes: actors obtained from the host view, straight tubes
// kept by key, actor deletion, and the point and vector arithmetic of the planning actors; the
// whole-curve transforms of node lists (see MXGeometry::expandedNodes and rotatedNodes); and the
// stripe along picked points.
//
// Points are three doubles in patient millimetres. The static members are stateless and may be
// called from any thread; the members that work on the view are main thread only.
#include <QList>
#include <QString>
#include <QVariantList>

#include <vector>

#include <vtkSmartPointer.h>

#include "host/imaging/N3Geometry.h"
#include "plugin/view3d/MXSRViewActors.h"

class CPRCurvedPath;
class SRView;
class vtkActor;
class vtkMatrix4x4;
class vtkPoints;
class vtkPolyData;
class vtkProp3D;

namespace mx {

class SRViewMXPolydata {
public:
    explicit SRViewMXPolydata(SRView* view) : view_(view) {}

    // An actor of the host view, already in its renderer with a poly-data mapper: the sphere of a
    // host 3D point made at (0, 0, 0) and taken out of the host's point lists (the caller holds the
    // only list reference); not pickable, not draggable, scalar colouring off. Null when the host
    // did not add exactly one point.
    vtkSmartPointer<vtkActor> actorFromOsiriX();
    // The actor kept in `dictionary` under `key`, or a new one from actorFromOsiriX stored there
    // (null when none can be made); its mapper shows `polyData`, scalar colouring off.
    vtkActor* actorFromOsirixForDictionary(MXActorDictionary& dictionary, const QString& key, vtkPolyData* polyData);
    // A 20-sided capped tube of radius `radius1` from from - length x unit(to - from) to `from`
    // (radius2 is not used), kept in `dictionary` under `key` (a new host actor at the first use);
    // scalar colouring on, by point field data. Null, and nothing stored, when no actor can be made.
    vtkActor* mxp_renderTubeActorFrom3DPoint(const double from[3], const double to[3], double radius1, double radius2,
                                             double lengthInMm, MXActorDictionary& dictionary, const QString& key);
    // Removes an actor from the host renderer and asks for a redraw (nothing for null).
    void mx_deleteActor(vtkActor* actor);

    // a takes the position and orientation of b (a locked follower follows the working model).
    static void moveActor(vtkProp3D* a, vtkProp3D* b);
    // The unit vector from a to b (0 when they coincide).
    static void normalizedVector(double out[3], const double a[3], const double b[3]);
    // point2 + f x (point1 - point2).
    static void point(double out[3], const double point1[3], const double point2[3], double f);

    // The nodes scaled in x by 1 + offsetX and in y by 1 + offsetY about a pivot whose x and z are
    // the mean x and z of the nodes and whose y is the largest node y; z is unchanged. A new list
    // with one node per input node, in input order (empty for an empty input). A negative offset
    // pulls the nodes in; the nodes with the largest y keep their y.
    static std::vector<N3Vector> mxp_expandedNodesFromN3VectorNodes(const std::vector<N3Vector>& nodes,
                                                                    double offsetX, double offsetY);

    // ==== Meshes of actors, mesh geometry and poses (SRViewMXPolydataMeshes.cpp) ====
    // Actors are made through actorFromOsiriX; the caller holds the returned reference.
    // A new actor showing `polyData`: colour, opacity, pickable and draggable both `draggable`,
    // scalar colouring off. Null when no actor can be made.
    vtkSmartPointer<vtkActor> renderActorFromPolyData(vtkPolyData* polyData, const double color[3], double opacity,
                                                      bool draggable);
    // A sphere actor (45 x 45 facets above a radius of 2 mm, VTK's default resolution otherwise),
    // neither pickable nor draggable. Null when no actor can be made.
    vtkSmartPointer<vtkActor> point3DActorAtPosition(const double center[3], double radius, double r, double g,
                                                     double b, double opacity);
    // One triangle (or quadrilateral, corners in the given order) as a new actor, neither
    // pickable nor draggable. Null when no actor can be made.
    vtkSmartPointer<vtkActor> triangleActorFromPoint1(const double p1[3], const double p2[3], const double p3[3], double r,
                                                      double g, double b, double opacity);
    vtkSmartPointer<vtkActor> polygonActorFromPoint1(const double p1[3], const double p2[3], const double p3[3],
                                                     const double p4[3], double r, double g, double b, double opacity);
    // The one-cell meshes of those actors (point ids in the given order).
    static vtkSmartPointer<vtkPolyData> triangleFromPoints(const double p1[3], const double p2[3], const double p3[3]);
    static vtkSmartPointer<vtkPolyData> quadFromPoints(const double p1[3], const double p2[3], const double p3[3],
                                                        const double p4[3]);
    // The world mesh of model slot `slot`: its record's mesh (MXModelServices::modelMeshAtIndex)
    // where its actor shows it (null when the slot is empty, an empty mesh when it holds no mesh).
    vtkSmartPointer<vtkPolyData> mxp_polyDataFromImportedActorAtIndex(int slot) const;
    // The mapper's mesh transformed by the actor's full matrix (a new mesh in world coordinates);
    // an empty mesh for an actor without mesh. The actor must not be null.
    static vtkSmartPointer<vtkPolyData> polyDataFromActor(vtkActor* actor);
    static vtkSmartPointer<vtkPolyData> mxp_polydataFromPolyData(vtkPolyData* polyData, vtkActor* actor);
    // Gives the actor `polyData` with an identity pose: user matrix identity, orientation and
    // position 0, origin at the mesh's centre of mass; the scale is kept.
    static void setPolyData(vtkPolyData* polyData, vtkActor* actor);
    // Bakes the actor's pose into its mesh (nothing for null or an actor without mesh).
    static void consolidate(vtkActor* actor);
    // The unweighted mean of the mesh's points (0 for an empty mesh).
    static void centerOfMass(double center[3], vtkPolyData* polyData);
    // New meshes; the input is not changed. Rotation by 180 degrees about the world y axis;
    // per-axis scale about the centre of mass; rotation about the centre of mass (x, then y, then z).
    static vtkSmartPointer<vtkPolyData> flipYPolyData(vtkPolyData* polyData);
    static vtkSmartPointer<vtkPolyData> scalePolyData(vtkPolyData* polyData, const double delta[3]);
    static vtkSmartPointer<vtkPolyData> rotatePolyData(vtkPolyData* polyData, double angleX, double angleY, double angleZ);
    // The triangulated box of the bounds (xmin, xmax, ymin, ymax, zmin, zmax).
    static vtkSmartPointer<vtkPolyData> polyDataFromBounds(const double bounds[6]);
    // Whether the point lies closer than sqrt(2) mm to the mesh's surface (false for null).
    static bool mx_point(const double point[3], vtkPolyData* polyData);
    // The rotation taking direction a onto direction b (need not be unit vectors). Parallel
    // directions give the identity; opposite directions a half turn about an axis perpendicular
    // to a.
    static vtkSmartPointer<vtkMatrix4x4> rotationMatrixFromVector(const double a[3], const double b[3]);
    // The node list tilted about its centre (the mean of the nodes): angleX degrees about the x
    // axis, then angleY degrees about the y axis, both right-handed; in place, order kept. An empty
    // list stays empty. (MXGeometry::rotatedNodes.)
    static void rotateCurvedPathNodes(std::vector<N3Vector>& nodes, double angleX, double angleY);

    // ---- The stripe along picked points (the smile line) ----
    // The points (platform::Point3D values) go, in order, into a new curve with the node insertion
    // rule: the first two are appended, every later one goes between the two nodes that bracket it,
    // else before the first or after the last node, whichever is nearer. Then the stripe points of
    // that curve and their quad strip. Null below two points; values that hold no point are skipped.
    static vtkSmartPointer<vtkPolyData> stripePolyDataFromPositionPoints(const QVariantList& points);
    // Two points per node, in node order: near = N + b L, far = near + a L, with N the node, L the
    // lateral vector T x (0, 0, 1) of the curve's tangent T at the node (not normalised), and
    // (a, b) = (-10, 1) when the curve runs right to left (first node x below the last's), else
    // (10, -1): the stripe reaches 1 |L| to one side of the nodes and 9 |L| to the other.
    static vtkSmartPointer<vtkPoints> quadrilaterePointsForCurvedPath(const CPRCurvedPath& curve);
    // One quad per pair of consecutive point pairs: quad c has the point ids (2c, 2c + 1, 2c + 3,
    // 2c + 2), c = 0 ... m / 2 - 2 for m points, in that order, on a copy of the points; a
    // trailing odd point belongs to no quad. Three points or fewer give a mesh without
    // cells; null points an empty mesh.
    static vtkSmartPointer<vtkPolyData> quadrilaterefromPoints(vtkPoints* points);
    // VTK's mesh booleans (first minus second; union).
    static vtkSmartPointer<vtkPolyData> mxp_polyDataBooleanDifferenceBetweenPd(vtkPolyData* a, vtkPolyData* b);
    static vtkSmartPointer<vtkPolyData> mxp_polyDataBooleanUnionBetweenPd(vtkPolyData* a, vtkPolyData* b);
    // Poses as ten numbers: position x, y, z, orientation x, y, z, scale x, y, z, selected flag.
    // props3DForActor reads the actor's full matrix, ownProps3DForActor its own position,
    // orientation and scale. An extra pose holds the change since an earlier pose; empty when no
    // number changed by more than 0.001 (or without an earlier pose).
    static QList<double> props3DForActor(vtkActor* actor, bool selected);
    static QList<double> ownProps3DForActor(vtkActor* actor, bool selected);
    static bool isActorSelectedWithProps3D(const QList<double>& props);
    static void setProps3D(const QList<double>& props, vtkActor* actor);
    static QList<double> extraProps3DForActor(vtkActor* actor, const QList<double>& previousProps, bool selected);
    static void setExtraProps3D(const QList<double>& props, vtkActor* actor);

private:
    SRView* view_;
};

}  // namespace mx
