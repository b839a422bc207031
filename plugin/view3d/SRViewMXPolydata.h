#pragma once
// The 3D view's toolbox for actors and meshes: actors obtained from the host view, straight tubes
// kept by key, actor deletion, and the point and vector arithmetic of the planning actors; and the
// whole-curve transform of node lists (see MXGeometry::expandedNodes).
//
// Points are three doubles in patient millimetres. The static members are stateless and may be
// called from any thread; the members that work on the view are main thread only.
#include <QString>

#include <vector>

#include <vtkSmartPointer.h>

#include "host/imaging/N3Geometry.h"
#include "plugin/view3d/MXSRViewActors.h"

class SRView;
class vtkActor;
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

private:
    SRView* view_;
};

}  // namespace mx
