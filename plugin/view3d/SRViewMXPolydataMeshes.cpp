// SRViewMXPolydata: meshes of actors, mesh geometry, booleans and actor poses.
#include <cmath>
#include <initializer_list>
#include <vector>

#include <vtkActor.h>
#include <vtkBooleanOperationPolyDataFilter.h>
#include <vtkCellLocator.h>
#include <vtkCubeSource.h>
#include <vtkGenericCell.h>
#include <vtkGeometryFilter.h>
#include <vtkPoints.h>
#include <vtkCellArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/N3BezierPath.h"
#include "platform/BoxedValues.h"
#include "platform/QtLog.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// Runs the mesh through the filter at once and returns the new mesh; the points of the input stay
// as they are. The smart pointer takes its own reference to the output, which therefore outlives
// the local filter.
vtkSmartPointer<vtkPolyData> transformed(vtkPolyData* polyData, vtkAbstractTransform* transform) {
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(polyData);
    filter->SetTransform(transform);
    filter->Update();
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// Returns a borrowed pointer, owned by the mapper's pipeline. A null actor, an actor without a
// mapper and a mapper of another kind all give null, so callers need only one check.
vtkPolyData* mapperInput(vtkActor* actor) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    return mapper ? mapper->GetInput() : nullptr;
}

// Unlike mapperInput, this needs a non-null actor. When the mapper is not a vtkPolyDataMapper,
// nothing happens and nothing is reported.
void feed(vtkActor* actor, vtkPolyData* polyData) {
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(polyData);
        // With scalars visible, a mesh that carries scalar data would be coloured through the
        // lookup table, and the colour the callers set on the actor's property would not show.
        mapper->ScalarVisibilityOff();
        mapper->Update();
    }
}

}  // namespace

// ---- Actors ----------------------------------------------------------------------------------------

vtkSmartPointer<vtkActor> SRViewMXPolydata::renderActorFromPolyData(vtkPolyData* polyData, const double color[3],
                                                                    double opacity, bool draggable) {
    // The host supplies the actor, and may supply none; callers must expect null here and from the
    // other actor builders below.
    vtkSmartPointer<vtkActor> actor = actorFromOsiriX();
    if (!actor) return nullptr;
    actor->GetProperty()->SetColor(color[0], color[1], color[2]);
    actor->GetProperty()->SetOpacity(opacity);
    // Both flags follow the one argument: dragging starts from a pick, so an actor that can be
    // dragged must also be pickable.
    actor->SetPickable(draggable);
    actor->SetDragable(draggable);
    feed(actor, polyData);
    return actor;
}

vtkSmartPointer<vtkActor> SRViewMXPolydata::point3DActorAtPosition(const double center[3], double radius, double r,
                                                                   double g, double b, double opacity) {
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(radius);
    sphere->SetCenter(center[0], center[1], center[2]);
    // Spheres of radius 2.0 or less keep VTK's coarse default of 8 by 8 divisions, which is enough
    // for a small marker; a larger one would look faceted.
    if (radius > 2.0) {
        sphere->SetThetaResolution(45);
        sphere->SetPhiResolution(45);
    }
    // The mesh is handed over below as plain data, not as a pipeline connection, so the source has
    // to run first; otherwise the mapper would get an empty mesh.
    sphere->Update();
    vtkSmartPointer<vtkActor> actor = actorFromOsiriX();
    if (!actor) return nullptr;
    actor->GetProperty()->SetOpacity(opacity);
    actor->GetProperty()->SetColor(r, g, b);
    actor->DragableOff();
    actor->PickableOff();
    feed(actor, sphere->GetOutput());
    return actor;
}

namespace {

// Builds a surface mesh with a single cell from the corners in the order given. Each pointer must
// address three doubles, and the number of corners must fit the cell type: three for a triangle,
// four for a quad.
vtkSmartPointer<vtkPolyData> oneCellMesh(std::initializer_list<const double*> corners, int cellType) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    std::vector<vtkIdType> ids;
    // InsertNextPoint returns the new point's id, so the ids run 0, 1, 2 and on in corner order.
    // vtkPoints stores single precision by default, so the coordinates are rounded to float.
    for (const double* corner : corners) ids.push_back(points->InsertNextPoint(corner));
    grid->SetPoints(points);
    grid->InsertNextCell(cellType, vtkIdType(ids.size()), ids.data());
    auto geometry = vtkSmartPointer<vtkGeometryFilter>::New();
    geometry->SetInputData(grid);
    geometry->Update();
    vtkSmartPointer<vtkPolyData> out = geometry->GetOutput();
    return out;
}

}  // namespace

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::triangleFromPoints(const double p1[3], const double p2[3], const double p3[3]) {
    return oneCellMesh({p1, p2, p3}, VTK_TRIANGLE);
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::quadFromPoints(const double p1[3], const double p2[3], const double p3[3],
                                                               const double p4[3]) {
    // The corners must follow the outline, p1 to p2 to p3 to p4. Swapping two neighbours gives a
    // quad whose edges cross.
    return oneCellMesh({p1, p2, p3, p4}, VTK_QUAD);
}

// Pickable and dragable stay as the host's actor has them, unlike in point3DActorAtPosition, which
// turns both off. The same holds for polygonActorFromPoint1.
vtkSmartPointer<vtkActor> SRViewMXPolydata::triangleActorFromPoint1(const double p1[3], const double p2[3], const double p3[3],
                                                                    double r, double g, double b, double opacity) {
    vtkSmartPointer<vtkActor> actor = actorFromOsiriX();
    if (!actor) return nullptr;
    actor->GetProperty()->SetOpacity(opacity);
    actor->GetProperty()->SetColor(r, g, b);
    feed(actor, triangleFromPoints(p1, p2, p3));
    return actor;
}

vtkSmartPointer<vtkActor> SRViewMXPolydata::polygonActorFromPoint1(const double p1[3], const double p2[3], const double p3[3],
                                                                   const double p4[3], double r, double g, double b,
                                                                   double opacity) {
    vtkSmartPointer<vtkActor> actor = actorFromOsiriX();
    if (!actor) return nullptr;
    actor->GetProperty()->SetOpacity(opacity);
    actor->GetProperty()->SetColor(r, g, b);
    feed(actor, quadFromPoints(p1, p2, p3, p4));
    return actor;
}

// Null means the slot has no actor (or there are no model services); an empty mesh means the actor
// exists but its record has no mesh. Otherwise the result is a copy moved to where the actor shows
// it.
vtkSmartPointer<vtkPolyData> SRViewMXPolydata::mxp_polyDataFromImportedActorAtIndex(int slot) const {
    MXModelServices* models = MXModelServices::shared();
    vtkActor* actor = models ? models->importedActorAtIndex(view_, slot) : nullptr;
    if (!actor) return nullptr;
    // The slot's record's mesh, where its actor shows it.
    vtkPolyData* mesh = models->modelMeshAtIndex(view_, slot);
    return mesh ? mxp_polydataFromPolyData(mesh, actor) : vtkSmartPointer<vtkPolyData>::New();
}

// ---- Meshes of actors --------------------------------------------------------------------------------

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::polyDataFromActor(vtkActor* actor) {
    // In builds where Q_ASSERT is compiled out, a null actor still ends in an empty mesh, because
    // mapperInput accepts null and the method returns before it needs the actor's matrix.
    Q_ASSERT(actor);
    vtkPolyData* input = mapperInput(actor);
    if (!input) return vtkSmartPointer<vtkPolyData>::New();
    return mxp_polydataFromPolyData(input, actor);
}

// Bakes the actor's pose into the points, giving the mesh in world coordinates. Neither the actor
// nor the input is changed, and the actor must not be null.
vtkSmartPointer<vtkPolyData> SRViewMXPolydata::mxp_polydataFromPolyData(vtkPolyData* polyData, vtkActor* actor) {
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // GetMatrix combines position, orientation, scale, origin and the user matrix, so a pose set
    // through any of them is included.
    transform->SetMatrix(actor->GetMatrix());
    return transformed(polyData, transform);
}

void SRViewMXPolydata::setPolyData(vtkPolyData* polyData, vtkActor* actor) {
    if (!actor) return;
    // The user matrix is reset in place, not detached, so any other holder of the same matrix
    // object sees the identity too.
    if (vtkMatrix4x4* user = actor->GetUserMatrix()) user->Identity();
    actor->SetOrientation(0.0, 0.0, 0.0);
    actor->SetPosition(0.0, 0.0, 0.0);
    double center[3];
    centerOfMass(center, polyData);
    // With the origin at the mesh's centre, later changes of orientation turn the actor about that
    // centre and not about the world origin. The origin alone moves nothing while there is no
    // rotation or scaling.
    actor->SetOrigin(center);
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(polyData);
        mapper->Update();
    }
}

void SRViewMXPolydata::consolidate(vtkActor* actor) {
    // Without this check an actor with no mesh would lose its pose and could be handed the empty
    // mesh that polyDataFromActor returns.
    if (!actor || !mapperInput(actor)) return;
    // This has to come before setPolyData, which clears the pose that this step reads.
    vtkSmartPointer<vtkPolyData> world = polyDataFromActor(actor);
    auto copy = vtkSmartPointer<vtkPolyData>::New();
    // The transform filter can pass the input's cell arrays on to its output by reference. The
    // deep copy gives the actor a mesh that shares no arrays with the one it replaces.
    copy->DeepCopy(world);
    setPolyData(copy, actor);
}

// ---- Mesh geometry -----------------------------------------------------------------------------------

void SRViewMXPolydata::centerOfMass(double center[3], vtkPolyData* polyData) { MXGeometry::centerOfMass(center, polyData); }

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::flipYPolyData(vtkPolyData* polyData) {
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // A half turn about the world's y axis, not a mirroring: (1, 2, 3) becomes (-1, 2, -3). The
    // facing of the triangles is therefore kept. The turn goes through the world origin, so a mesh
    // away from the axis also changes place.
    transform->RotateY(180.0);
    return transformed(polyData, transform);
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::scalePolyData(vtkPolyData* polyData, const double delta[3]) {
    double c[3];
    centerOfMass(c, polyData);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // With PostMultiply the steps act on a point in the order written: centre to the origin,
    // scale, then back. For a centre at x = 10 and a factor of 2, x = 12 goes to 2, then 4, then
    // 14, while the centre stays at 10. In VTK's default mode the order would be reversed and the
    // mesh would drift.
    transform->PostMultiply();
    transform->Translate(-c[0], -c[1], -c[2]);
    transform->Scale(delta[0], delta[1], delta[2]);
    transform->Translate(c[0], c[1], c[2]);
    return transformed(polyData, transform);
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::rotatePolyData(vtkPolyData* polyData, double angleX, double angleY,
                                                              double angleZ) {
    double c[3];
    centerOfMass(c, polyData);
    auto transform = vtkSmartPointer<vtkTransform>::New();
    // The turns, in degrees, are applied about x, then y, then z, along the fixed world directions
    // through the mesh's centre. The order matters: with 90 for both x and y, the offset (0, 1, 0)
    // goes to (0, 0, 1) and then to (1, 0, 0); with y first it would end at (0, 0, 1).
    transform->PostMultiply();
    transform->Translate(-c[0], -c[1], -c[2]);
    transform->RotateX(angleX);
    transform->RotateY(angleY);
    transform->RotateZ(angleZ);
    transform->Translate(c[0], c[1], c[2]);
    return transformed(polyData, transform);
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::polyDataFromBounds(const double bounds[6]) {
    auto cube = vtkSmartPointer<vtkCubeSource>::New();
    // The order is xmin, xmax, ymin, ymax, zmin, zmax.
    cube->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
    // The cube source makes six quads, which are split here into twelve triangles.
    // vtkBooleanOperationPolyDataFilter, used further down, works on triangle meshes, so a box
    // meant for it must not keep its quads.
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(cube->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> out = triangles->GetOutput();
    return out;
}

// Tells whether the point lies close to the surface, not whether it is inside: a point deep within
// a closed mesh gives false. A null mesh or one without cells gives false as well.
bool SRViewMXPolydata::mx_point(const double point[3], vtkPolyData* polyData) {
    if (!polyData || polyData->GetNumberOfCells() == 0) return false;
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(polyData);
    // The locator is built anew on every call, at a cost that grows with the mesh. To test many
    // points against one mesh, share a locator.
    locator->BuildLocator();
    double closest[3];
    vtkIdType cellId = -1;
    int subId = 0;
    double distance2 = 0.0;
    locator->FindClosestPoint(point, closest, cellId, subId, distance2);
    // The locator returns the squared distance, so the limit is the square root of 2, about 1.41
    // units, and not 2.
    return distance2 < 2.0;
}

vtkSmartPointer<vtkMatrix4x4> SRViewMXPolydata::rotationMatrixFromVector(const double a[3], const double b[3]) {
    double rotation[3][3];
    MXGeometry::rotationFromVector(a, b, rotation);
    auto matrix = vtkSmartPointer<vtkMatrix4x4>::New();
    // Only the upper left 3 by 3 block is overwritten; the identity's last row and column stay, so
    // the matrix carries no translation.
    matrix->Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) matrix->SetElement(i, j, rotation[i][j]);
    return matrix;
}

void SRViewMXPolydata::rotateCurvedPathNodes(std::vector<N3Vector>& nodes, double angleX, double angleY) {
    MXGeometry::rotatedNodes(nodes, angleX, angleY);
}

// ---- Stripes -------------------------------------------------------------------------------------------

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::stripePolyDataFromPositionPoints(const QVariantList& points) {
    // Values that do not hold a Point3D are dropped without a message, so the count tested below
    // can be smaller than the list's.
    std::vector<N3Vector> nodes;
    for (const QVariant& value : points)
        if (value.canConvert<platform::Point3D>()) {
            const auto p = value.value<platform::Point3D>();
            nodes.push_back(N3VectorMake(p.x, p.y, p.z));
        }
    // A strip needs two nodes for its first quad. The result here is null, whereas
    // quadrilaterefromPoints answers missing points with an empty mesh.
    if (nodes.size() < 2) return nullptr;
    CPRCurvedPath curve;
    for (const N3Vector& node : nodes) {
        // The first two nodes are appended as they come. From the third on, the curve itself says
        // where a node belongs, so the strip follows the curve's order, which can differ from the
        // list's.
        if (curve.nodeCount() >= 2)
            curve.insertPatientNode(node, curve.indexForNode(node));
        else
            curve.addPatientNode(node);
    }
    vtkSmartPointer<vtkPoints> stripe = quadrilaterePointsForCurvedPath(curve);
    return quadrilaterefromPoints(stripe);
}

// Gives two points for each node, near then far, so node i owns points 2i and 2i + 1.
// quadrilaterefromPoints relies on this pairing.
vtkSmartPointer<vtkPoints> SRViewMXPolydata::quadrilaterePointsForCurvedPath(const CPRCurvedPath& curve) {
    const bool rightToLeft = curve.isRightToLeft();
    // The signs of a and b are always opposite, so the strip starts one step on one side of the
    // node and ends nine on the other. Left to right: near at -1, far at -1 + 10 = 9 times the
    // lateral vector; right to left: near at 1, far at -9.
    const float a = rightToLeft ? -10.0f : 10.0f;
    const float b = rightToLeft ? 1.0f : -1.0f;
    const N3BezierPath& path = curve.bezierPath();
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int i = 0; i < curve.nodeCount(); ++i) {
        const double r = float(curve.relativePositionForNodeAtIndex(i));
        const N3Vector tangent = path.tangentAtRelativePosition(r);
        // The cross product with z is horizontal and is not normalised: a tangent of (1, 0, 0)
        // gives (0, -1, 0), but a sloping one gives a shorter vector and a narrower strip. For a
        // tangent along z it is zero, and both points fall on the node.
        const N3Vector lateral = N3VectorCrossProduct(tangent, N3VectorMake(0.0, 0.0, 1.0));
        // The stored node itself, not the path's point at r.
        const N3Vector node = curve.nodes()[size_t(i)];
        const N3Vector nearPoint = N3VectorAdd(node, N3VectorScalarMultiply(lateral, b));
        const N3Vector farPoint = N3VectorAdd(nearPoint, N3VectorScalarMultiply(lateral, a));
        points->InsertNextPoint(nearPoint.x, nearPoint.y, nearPoint.z);
        points->InsertNextPoint(farPoint.x, farPoint.y, farPoint.z);
    }
    return points;
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::quadrilaterefromPoints(vtkPoints* points) {
    auto out = vtkSmartPointer<vtkPolyData>::New();
    if (!points) return out;
    // The quads straight into a surface mesh on the given points: the surface the geometry filter
    // would extract from an unstructured grid of these quads, but with the cells always in strip
    // order (VTK's threaded geometry filter hands them back in a varying order).
    auto quads = vtkSmartPointer<vtkCellArray>::New();
    const int m = int(points->GetNumberOfPoints());
    // Six points give c = 0 and 1, the quads 0, 1, 3, 2 and 2, 3, 5, 4. Fewer than four points
    // give no quads, and an odd last point is left unused.
    for (int c = 0; c <= m / 2 - 2; ++c) {
        // The far point of the next pair comes before its near point, so that the ids go round the
        // outline; in ascending order the edges would cross.
        const vtkIdType ids[4] = {2 * c, 2 * c + 1, 2 * c + 3, 2 * c + 2};
        quads->InsertNextCell(4, ids);
    }
    // The mesh gets its own points, so later changes to the caller's do not move it.
    auto copy = vtkSmartPointer<vtkPoints>::New();
    copy->DeepCopy(points);
    out->SetPoints(copy);
    out->SetPolys(quads);
    return out;
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::mxp_polyDataBooleanDifferenceBetweenPd(vtkPolyData* a, vtkPolyData* b) {
    platform::log(QStringLiteral("Start mxp_polyDataBooleanDifferenceBetweenPd"));
    auto filter = vtkSmartPointer<vtkBooleanOperationPolyDataFilter>::New();
    filter->SetOperationToDifference();
    // Input 0 is the mesh that is kept and input 1 the one cut out of it, so swapping them changes
    // the result. Both must already be in the same coordinates, since no actor pose is applied
    // here.
    filter->SetInputData(0, a);
    filter->SetInputData(1, b);
    filter->Update();
    platform::log(QStringLiteral("End mxp_polyDataBooleanDifferenceBetweenPd"));
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

vtkSmartPointer<vtkPolyData> SRViewMXPolydata::mxp_polyDataBooleanUnionBetweenPd(vtkPolyData* a, vtkPolyData* b) {
    // These log lines carry another name than the method, so search the log for
    // _polyDataBooleanOperationUnion.
    platform::log(QStringLiteral("Start _polyDataBooleanOperationUnion"));
    auto filter = vtkSmartPointer<vtkBooleanOperationPolyDataFilter>::New();
    filter->SetOperationToUnion();
    filter->SetInputData(0, a);
    filter->SetInputData(1, b);
    filter->Update();
    platform::log(QStringLiteral("End _polyDataBooleanOperationUnion"));
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// ---- Poses -------------------------------------------------------------------------------------------

namespace {

// Sets the list layout the pose methods below index into: 0 to 2 position, 3 to 5 orientation in
// degrees, 6 to 8 scale, 9 the selection as 1 or 0. A change of order must be made in all of them.
QList<double> poseList(const double position[3], const double orientation[3], const double scale[3], bool selected) {
    return {position[0], position[1], position[2], orientation[0], orientation[1], orientation[2],
            scale[0],    scale[1],    scale[2],    selected ? 1.0 : 0.0};
}

}  // namespace

// Reads the pose back out of the combined matrix, so the origin and the user matrix are included.
// With origin (10, 0, 0), position 0 and a half turn about z, it reports position (20, 0, 0),
// where ownProps3DForActor reports 0.
QList<double> SRViewMXPolydata::props3DForActor(vtkActor* actor, bool selected) {
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(actor->GetMatrix());
    double position[3], orientation[3], scale[3];
    transform->GetOrientation(orientation);
    transform->GetPosition(position);
    transform->GetScale(scale);
    return poseList(position, orientation, scale, selected);
}

// Reports the actor's own settings, leaving out origin and user matrix. These are the values
// setProps3D writes, so the two form a pair.
QList<double> SRViewMXPolydata::ownProps3DForActor(vtkActor* actor, bool selected) {
    return poseList(actor->GetPosition(), actor->GetOrientation(), actor->GetScale(), selected);
}

bool SRViewMXPolydata::isActorSelectedWithProps3D(const QList<double>& props) {
    // A list of nine values, without the flag, counts as not selected.
    return props.size() >= 10 && props[9] != 0.0;
}

void SRViewMXPolydata::setProps3D(const QList<double>& props, vtkActor* actor) {
    // Nine values are enough, as the selection flag is not applied to the actor. Shorter lists
    // leave it untouched.
    if (props.size() < 9 || !actor) return;
    actor->SetPosition(props[0], props[1], props[2]);
    actor->SetOrientation(props[3], props[4], props[5]);
    actor->SetScale(props[6], props[7], props[8]);
}

// Gives the change since previousProps, which must come from ownProps3DForActor to be comparable.
// An empty list means no change, and setExtraProps3D ignores it because it is too short.
QList<double> SRViewMXPolydata::extraProps3DForActor(vtkActor* actor, const QList<double>& previousProps, bool selected) {
    if (previousProps.size() < 9 || !actor) return {};
    const QList<double> now = ownProps3DForActor(actor, selected);
    QList<double> extra;
    bool changed = false;
    for (int i = 0; i < 9; ++i) {
        extra << now[i] - previousProps[i];
        // One limit serves lengths, degrees and scale factors. A shift of 0.0005 alone yields an
        // empty list; beside a shift of 0.5 it stays in the list. A change of selection alone does
        // not count.
        if (std::fabs(extra.back()) > 0.001) changed = true;
    }
    if (!changed) return {};
    extra << (selected ? 1.0 : 0.0);
    return extra;
}

// Adds the differences to the actor's current pose, so applying the same list twice moves it
// twice. Scale is added too, not multiplied: 1.0 with a difference of 0.5 becomes 1.5.
void SRViewMXPolydata::setExtraProps3D(const QList<double>& props, vtkActor* actor) {
    if (props.size() < 9 || !actor) return;
    const double* p = actor->GetPosition();
    actor->SetPosition(p[0] + props[0], p[1] + props[1], p[2] + props[2]);
    const double* o = actor->GetOrientation();
    actor->SetOrientation(o[0] + props[3], o[1] + props[4], o[2] + props[5]);
    const double* s = actor->GetScale();
    actor->SetScale(s[0] + props[6], s[1] + props[7], s[2] + props[8]);
}

}  // namespace mx
