// The actor and mesh toolbox: the geometry table (rotation between directions, opposite ones
// included; interpolation; the point-on-surface test), mesh transforms, meshes of actors and
// consolidation, poses, and the actors it makes.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <cmath>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "plugin/view3d/SRViewMXPolydata.h"

using namespace mx;

namespace {

// Turns a direction, not a point. The fourth component is 0, so a translation in the matrix has no
// effect on the result and has to be checked separately.
void apply(vtkMatrix4x4* m, const double in[3], double out[3]) {
    const double v[4] = {in[0], in[1], in[2], 0.0};
    double r[4];
    m->MultiplyPoint(v, r);
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// The vectors are deliberately not all unit length, and several pairs point in opposite
// directions. For those the cross product is zero and gives no rotation axis, so the method must
// find a perpendicular axis another way.
TEST(Toolbox, RotationBetweenDirections) {
    const struct {
        double a[3];
        double b[3];
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}},  {{0, 0, 2}, {0, 3, 0}},  {{1, 1, 0}, {0, 0, 1}},   {{1, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, -5}}, {{1, 2, 3}, {-1, -2, -3}}, {{0.3, -0.2, 0.9}, {-0.5, 0.1, 0.2}},
    };
    for (const auto& c : cases) {
        vtkSmartPointer<vtkMatrix4x4> m = SRViewMXPolydata::rotationMatrixFromVector(c.a, c.b);
        double turned[3];
        apply(m, c.a, turned);
        const double la = std::sqrt(c.a[0] * c.a[0] + c.a[1] * c.a[1] + c.a[2] * c.a[2]);
        const double lb = std::sqrt(c.b[0] * c.b[0] + c.b[1] * c.b[1] + c.b[2] * c.b[2]);
        // A rotation keeps the length of a, so the turned vector is divided by a's length and b by
        // its own. For (0, 0, 2) onto (0, 3, 0) the turned vector is (0, 2, 0), and both sides
        // become (0, 1, 0).
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned[i] / la, c.b[i] / lb, 1e-12) << "a onto b";
        // A rotation: orthonormal, determinant 1, no translation.
        EXPECT_NEAR(m->Determinant(), 1.0, 1e-12);
        // The last column needs its own check because apply() cannot see it. The zeros are
        // compared exactly, as no arithmetic should have touched them.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m->GetElement(i, 3), 0.0);
    }
    // Equal directions: the identity.
    const double x[3] = {2, 0, 0};
    EXPECT_TRUE(SRViewMXPolydata::rotationMatrixFromVector(x, x)->IsIdentity());
}

// The parameter t is the weight of the first point, so t = 0 gives p2 and t = 1 gives p1. At t =
// 0.25 the x value is 0.25 * 0 + 0.75 * 10 = 7.5. Swapping the two points mirrors the result.
TEST(Toolbox, PointsAndSurfaces) {
    const double p1[3] = {0, 0, 0}, p2[3] = {10, 20, -4};
    const struct {
        double t;
        double expected[3];
    } cases[] = {{0.0, {10, 20, -4}}, {1.0, {0, 0, 0}}, {0.5, {5, 10, -2}}, {0.25, {7.5, 15, -3}}};
    for (const auto& c : cases) {
        double out[3];
        SRViewMXPolydata::point(out, p1, p2, c.t);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << c.t;
    }
    double u[3];
    SRViewMXPolydata::normalizedVector(u, p1, p2);
    EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1.0, 1e-12);
    // On the surface: closer than sqrt(2) mm (a distance of exactly sqrt(2) is not).
    vtkSmartPointer<vtkPolyData> box = mxtest::boxMesh(0, 10, 0, 10, 0, 10);
    // The first four probes lie above the top face z = 10, at distances 0.5, 1.4, sqrt(2) and 3.
    // The last is the box's centre, 5 from the nearest face. It must fail, because the test
    // concerns the surface and not the enclosed volume.
    const struct {
        double p[3];
        bool on;
    } probes[] = {{{5, 5, 10.5}, true}, {{5, 5, 11.4}, true}, {{5, 5, 10 + std::sqrt(2.0)}, false}, {{5, 5, 13}, false}, {{5, 5, 5}, false}};
    for (const auto& probe : probes) EXPECT_EQ(SRViewMXPolydata::mx_point(probe.p, box), probe.on) << probe.p[2];
    // The first probe is on the box, so the false answer here comes from the missing mesh alone.
    EXPECT_FALSE(SRViewMXPolydata::mx_point(probes[0].p, nullptr));
}

TEST(Toolbox, MeshTransforms) {
    vtkSmartPointer<vtkPolyData> box = mxtest::boxMesh(2, 6, 1, 3, 0, 8);
    double c[3];
    SRViewMXPolydata::centerOfMass(c, box);
    EXPECT_DOUBLE_EQ(c[0], 4.0);
    EXPECT_DOUBLE_EQ(c[2], 4.0);
    // Flipping negates x and z together, which is a half turn about the y axis, so a second flip
    // must bring back each point.
    vtkSmartPointer<vtkPolyData> twice = SRViewMXPolydata::flipYPolyData(SRViewMXPolydata::flipYPolyData(box));
    for (vtkIdType i = 0; i < box->GetNumberOfPoints(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(twice->GetPoint(i)[k], box->GetPoint(i)[k], 1e-12);
    double b[6];
    SRViewMXPolydata::flipYPolyData(box)->GetBounds(b);
    EXPECT_NEAR(b[0], -6.0, 1e-12);  // x and z change sign
    EXPECT_NEAR(b[5], 0.0, 1e-12);
    // Scaling keeps the box's centre (4, 2, 4) in place. The x half-width 2 doubles to 4, giving 0
    // to 8, and the z half-width 4 halves to 2, so z starts at 2. Scaling about the world origin
    // would give 4 to 12 in x instead.
    const double scale[3] = {2, 1, 0.5};
    SRViewMXPolydata::scalePolyData(box, scale)->GetBounds(b);
    EXPECT_NEAR(b[0], 0.0, 1e-12);
    EXPECT_NEAR(b[1], 8.0, 1e-12);
    EXPECT_NEAR(b[4], 2.0, 1e-12);
    SRViewMXPolydata::rotatePolyData(box, 0, 0, 90)->GetBounds(b);  // about the centre (4, 2, 4)
    // The quarter turn about z swaps the x and y half-widths, 2 and 1. The lower bounds become 4 -
    // 1 = 3 in x and 2 - 2 = 0 in y.
    EXPECT_NEAR(b[0], 3.0, 1e-12);
    EXPECT_NEAR(b[2], 0.0, 1e-12);
    const double bounds[6] = {0, 1, 0, 2, 0, 3};
    vtkSmartPointer<vtkPolyData> cube = SRViewMXPolydata::polyDataFromBounds(bounds);
    // Six faces of two triangles each.
    EXPECT_EQ(cube->GetNumberOfPolys(), 12);
}

TEST(Toolbox, ActorsAndTheirMeshes) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    // Methods that make or remove actors need an instance, since they work on this view's
    // renderer. The mesh and pose helpers used below are static and need only their arguments.
    SRViewMXPolydata toolbox(view);
    const double red[3] = {1, 0, 0};
    vtkSmartPointer<vtkActor> actor = toolbox.renderActorFromPolyData(mxtest::boxMesh(0, 10, 0, 10, 0, 10), red, 0.5, true);
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->GetDragable());
    EXPECT_TRUE(actor->GetPickable());
    EXPECT_TRUE(view->aRenderer()->HasViewProp(actor));
    EXPECT_TRUE(view->point3DActorArray().isEmpty());  // the host keeps no point for it
    // A pose, then consolidation: the world mesh is unchanged, the pose is gone.
    actor->SetPosition(3, -2, 1);
    actor->SetOrientation(10, 20, 30);
    // The mesh is taken in world coordinates, with the actor's pose applied. That makes it
    // comparable with the one taken after consolidation, when the pose has moved into the points.
    vtkSmartPointer<vtkPolyData> before = SRViewMXPolydata::polyDataFromActor(actor);
    SRViewMXPolydata::consolidate(actor);
    vtkSmartPointer<vtkPolyData> after = SRViewMXPolydata::polyDataFromActor(actor);
    for (vtkIdType i = 0; i < before->GetNumberOfPoints(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(after->GetPoint(i)[k], before->GetPoint(i)[k], 1e-9);
    EXPECT_EQ(actor->GetPosition()[0], 0.0);
    EXPECT_EQ(actor->GetOrientation()[2], 0.0);
    double c[3];
    SRViewMXPolydata::centerOfMass(c, after);
    // The origin moves to the centre of the new mesh, so later rotations turn the model about its
    // own middle. With no rotation left on the actor, moving the origin does not shift it.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actor->GetOrigin()[k], c[k], 1e-9);
    SRViewMXPolydata::consolidate(nullptr);
    // Following another actor: the same world pose, whatever the origins.
    vtkSmartPointer<vtkActor> follower = toolbox.renderActorFromPolyData(mxtest::boxMesh(0, 10, 0, 10, 0, 10), red, 1.0, true);
    actor->SetPosition(1, 2, 3);
    actor->SetOrientation(0, 0, 45);
    // VTK rotates an actor about its origin, so equal position and orientation values place two
    // actors differently when their origins differ. The comparison therefore uses the complete
    // matrices, not the separate pose values.
    SRViewMXPolydata::moveActor(follower, actor);
    vtkSmartPointer<vtkMatrix4x4> a = actor->GetMatrix(), f = follower->GetMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a->GetElement(i, j), f->GetElement(i, j), 1e-9);
    // The local smart pointer still holds the actor after its removal, so the renderer can be
    // asked about it on the next line.
    toolbox.mx_deleteActor(follower);
    EXPECT_FALSE(view->aRenderer()->HasViewProp(follower));
    // Spheres: 45 x 45 above a radius of 2 mm only.
    const double origin[3] = {0, 0, 0};
    vtkSmartPointer<vtkActor> small = toolbox.point3DActorAtPosition(origin, 2.0, 1, 1, 1, 1);
    vtkSmartPointer<vtkActor> large = toolbox.point3DActorAtPosition(origin, 2.01, 1, 1, 1, 1);
    auto points = [](vtkActor* sphere) { return vtkPolyDataMapper::SafeDownCast(sphere->GetMapper())->GetInput()->GetNumberOfPoints(); };
    // A VTK sphere has two poles, and the rings between them number the phi resolution less two.
    // That gives 8 * 6 + 2 = 50 points here, and 45 * 43 + 2 = 1937 for the radius just above the
    // limit.
    EXPECT_EQ(points(small), 8 * 6 + 2);    // VTK's default 8 x 8
    EXPECT_EQ(points(large), 45 * 43 + 2);
    EXPECT_FALSE(large->GetPickable());
}

TEST(Toolbox, TriangleQuadAndSlotMeshes) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXPolydata toolbox(view);
    const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {4, 3, 0}, d[3] = {0, 3, 0};
    vtkSmartPointer<vtkActor> triangle = toolbox.triangleActorFromPoint1(a, b, c, 1, 0, 0, 0.5);
    vtkSmartPointer<vtkActor> quad = toolbox.polygonActorFromPoint1(a, b, c, d, 0, 1, 0, 1);
    ASSERT_TRUE(triangle && quad);
    vtkPolyData* t = vtkPolyDataMapper::SafeDownCast(triangle->GetMapper())->GetInput();
    vtkPolyData* q = vtkPolyDataMapper::SafeDownCast(quad->GetMapper())->GetInput();
    EXPECT_EQ(t->GetNumberOfPolys(), 1);
    EXPECT_EQ(t->GetCell(0)->GetNumberOfPoints(), 3);
    EXPECT_EQ(q->GetCell(0)->GetNumberOfPoints(), 4);
    // Corners are looked up through the cell's point ids, because a mesh's point order need not
    // match the order in which the cell joins them.
    EXPECT_DOUBLE_EQ(q->GetPoint(q->GetCell(0)->GetPointId(3))[1], 3.0);  // corners in the given order
    EXPECT_FALSE(triangle->GetPickable());
    EXPECT_DOUBLE_EQ(triangle->GetProperty()->GetOpacity(), 0.5);
    // An empty slot gives null, so callers must check the result before using it.
    EXPECT_EQ(toolbox.mxp_polyDataFromImportedActorAtIndex(0), nullptr);
    ASSERT_TRUE(mxtest::putModel(view, 0, mxtest::boxMesh(0, 3, 0, 3, 0, 3)));
    vtkActor* model = SRViewMXModels(view).importedActorAtIndex(0);
    model->SetPosition(10, 0, 0);
    double bounds[6];
    toolbox.mxp_polyDataFromImportedActorAtIndex(0)->GetBounds(bounds);
    // The slot's mesh comes back in world coordinates: the box starts at x = 0 and its actor
    // stands at 10, so the lower bound is 10.
    EXPECT_NEAR(bounds[0], 10.0, 1e-9);
}

TEST(Toolbox, Poses) {
    auto controller = mxtest::blockController();
    SRViewMXPolydata toolbox(controller->view());
    const double grey[3] = {0.5, 0.5, 0.5};
    vtkSmartPointer<vtkActor> actor = toolbox.renderActorFromPolyData(mxtest::boxMesh(), grey, 1.0, false);
    // The nine values are position, orientation in degrees and scale, three of each.
    SRViewMXPolydata::setProps3D({1, 2, 3, 0, 0, 30, 1, 1, 1}, actor);
    // The list read back has a tenth entry, the selected flag, here set by the second argument.
    QList<double> props = SRViewMXPolydata::ownProps3DForActor(actor, true);
    ASSERT_EQ(props.size(), 10);
    EXPECT_DOUBLE_EQ(props[2], 3.0);
    EXPECT_NEAR(props[5], 30.0, 1e-9);
    EXPECT_TRUE(SRViewMXPolydata::isActorSelectedWithProps3D(props));
    // A list cut to its nine pose values carries no flag and counts as not selected.
    EXPECT_FALSE(SRViewMXPolydata::isActorSelectedWithProps3D(props.mid(0, 9)));
    EXPECT_NEAR(SRViewMXPolydata::props3DForActor(actor, false)[1], 2.0, 1e-9);
    // Changes of 0.001 or less are no change; 0.002 mm is.
    actor->SetPosition(1.001, 2, 3);
    // The pose is compared with the stored list, whose x is 1. In doubles 1.001 - 1 comes out
    // slightly below 0.001, so it stays within the tolerance, and an empty list means no change.
    EXPECT_TRUE(SRViewMXPolydata::extraProps3DForActor(actor, props, true).isEmpty());
    actor->SetPosition(1.002, 2, 3);
    const QList<double> extra = SRViewMXPolydata::extraProps3DForActor(actor, props, true);
    ASSERT_EQ(extra.size(), 10);
    EXPECT_NEAR(extra[0], 0.002, 1e-12);
    // Without a stored pose there is nothing to compare with, and the result is again empty.
    EXPECT_TRUE(SRViewMXPolydata::extraProps3DForActor(actor, {}, true).isEmpty());
    SRViewMXPolydata::setExtraProps3D(extra, actor);
    // The extra values are added to the current pose and do not replace it: 1.002 + 0.002 = 1.004.
    // Applying the same list twice would move the actor twice.
    EXPECT_NEAR(actor->GetPosition()[0], 1.004, 1e-12);
}

}  // namespace
