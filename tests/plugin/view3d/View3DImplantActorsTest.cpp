// The implant and arch-curve actors of the 3D planning view, built from the section records and
// the catalogue in a planning run on the jaw phantom: the body's length and radii against the
// catalogue's profile, its axis against the record's 3D axis, the multi-unit abutment, the tubes,
// the sleeve brought up to date, the reuse of an implant's actors, their deletion, and the curve.
#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

#include <cmath>
#include <span>
#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/Log.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/PlanActors.h"
#include "tests/support/host/SurfaceFixtures.h"

using namespace mx;
using surfacefx::meshOf;

namespace {

constexpr int kSides = 20;

struct Vec {
    double x, y, z;
};
Vec sub(const double a[3], const double b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

// Where an implant of the phantom's arch sits: 5 mm of axis above the section centre, 6 mm below
// (the second point lower on the image: a mandibular implant), 1 mm to the side.
const QString kKey = QStringLiteral("0.500000");

class View3DImplants : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
    }

    // A record at section 0.5 holding an implant of system `implantId`, `width` x `length` cm.
    TransverseViewDataPtr place(qint64 implantId, float width, float length, const QString& key = kKey, float position = 0.5f) {
        auto record = implantRecord(position, implantId);
        record->setImplantWidth(width);
        record->setImplantLength(length);
        filter->implantRecords().transverseViewDataDic.insert(key, record);
        return record;
    }

    vtkActor* actorIn(const MXActorDictionary& dictionary, const QString& key = kKey) const { return dictionary.value(key).Get(); }
    MXSRViewActors* actors() const { return SRViewMXAdd(view).state().actors.get(); }

    // The centre of ring j of a 20-sided tube (the mean of its points).
    static Vec ringCentre(vtkPolyData* tube, int j) {
        Vec c{0, 0, 0};
        for (int i = 0; i < kSides; ++i) {
            double p[3];
            tube->GetPoint(vtkIdType(j * kSides + i), p);
            c.x += p[0] / kSides;
            c.y += p[1] / kSides;
            c.z += p[2] / kSides;
        }
        return c;
    }
    static double ringRadius(vtkPolyData* tube, int j) {
        const Vec c = ringCentre(tube, j);
        double p[3];
        tube->GetPoint(vtkIdType(j * kSides), p);
        return norm({p[0] - c.x, p[1] - c.y, p[2] - c.z});
    }

    SRView* view = nullptr;
};

TEST_F(View3DImplants, BodyFollowsTheCatalogueProfileAlongTheRecordsAxis) {
    const qint64 id = 16;
    auto record = place(id, 0.41f, 1.0f);
    record->setImplantBLAngle(12.0f);
    record->setImplantMDAngle(-7.0f);
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, kKey));
    const Vec axis = sub(p1, p0);
    EXPECT_NEAR(norm(axis), 10.0, 1e-3);  // |p0 p1| is the implant length
    EXPECT_LT(axis.z, 0.0);               // mandibular: the apex lies below the collar

    vtkActor* body = actorIn(actors()->implantActorDic);
    ASSERT_NE(body, nullptr);
    vtkPolyData* tube = meshOf(body);
    ASSERT_NE(tube, nullptr);
    const int n = filter->catalogue()->numberOfScalarsForImplantId(id);
    ASSERT_GT(n, 2);
    std::vector<float> depths(static_cast<size_t>(n), 0.0f), radii(static_cast<size_t>(n), 0.0f);
    filter->catalogue()->lengthScalars(std::span<float>(depths), std::span<float>(radii), id, 0.41f, 1.0f);
    ASSERT_GE(tube->GetNumberOfPoints(), vtkIdType(n * kSides));
    const Vec unit{axis.x / 10.0, axis.y / 10.0, axis.z / 10.0};
    for (int k = 0; k < n; ++k) {
        // Ring k lies on the record's 3D axis, depth k below the collar, with the profile's radius.
        const Vec c = ringCentre(tube, k);
        const Vec fromCollar{c.x - p0[0], c.y - p0[1], c.z - p0[2]};
        const double along = dot(fromCollar, unit);
        const Vec off{fromCollar.x - along * unit.x, fromCollar.y - along * unit.y, fromCollar.z - along * unit.z};
        EXPECT_NEAR(norm(off), 0.0, 0.01) << "ring " << k;
        EXPECT_NEAR(along, depths[size_t(k)], 0.01) << "ring " << k;
        EXPECT_NEAR(ringRadius(tube, k), std::max(radii[size_t(k)], 0.01f), 0.01) << "ring " << k;
    }
    // The body colour, the lighting and the opacity of the implants.
    double rgb[3];
    body->GetProperty()->GetColor(rgb);
    EXPECT_NEAR(rgb[0], 100.0 / 255.0, 1e-6);
    EXPECT_NEAR(rgb[2], 216.0 / 255.0, 1e-6);
    EXPECT_DOUBLE_EQ(body->GetProperty()->GetAmbient(), 0.8);
    EXPECT_DOUBLE_EQ(body->GetProperty()->GetOpacity(), 1.0);
    EXPECT_FALSE(body->GetPickable());

    // The yellow tube: 35 mm beyond the collar, away from the apex, 0.1 mm thinner than the implant.
    vtkActor* axisTube = actorIn(actors()->implantTubeActorDic);
    ASSERT_NE(axisTube, nullptr);
    vtkPolyData* yellow = meshOf(axisTube);
    const Vec start = ringCentre(yellow, 0), end = ringCentre(yellow, 1);
    const double startAlong = dot({start.x - p0[0], start.y - p0[1], start.z - p0[2]}, unit);
    const double endAlong = dot({end.x - p0[0], end.y - p0[1], end.z - p0[2]}, unit);
    EXPECT_NEAR(startAlong, -35.0, 1e-3);
    EXPECT_NEAR(endAlong, 0.0, 1e-3);
    EXPECT_NEAR(ringRadius(yellow, 0), 4.1 / 2.0 - 0.1, 1e-3);
    EXPECT_DOUBLE_EQ(axisTube->GetProperty()->GetOpacity(), 0.7);
    EXPECT_EQ(actorIn(actors()->tcmuTubeActorDic), nullptr);
}

TEST_F(View3DImplants, RenderingUpdatesTheSleeveAndMakesTheGuideOnce) {
    auto record = place(16, 0.41f, 1.0f);
    ASSERT_FALSE(MXGuideServices::shared()->getDrillGuide(view));
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, kKey));
    const MXDrillSleevePtr& sleeve = record->drillSleeve();
    ASSERT_TRUE(sleeve);
    EXPECT_DOUBLE_EQ(sleeve->implantLength(), 10.0);
    double collar[3], tangent[3];
    sleeve->getCollarPoint(collar);
    sleeve->getTangent(tangent);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(collar[i], p0[i]);
        EXPECT_NEAR(tangent[i], (p1[i] - p0[i]) / 10.0, 1e-9);  // collar to apex
    }
    EXPECT_FALSE(sleeve->drillLengthLocked());
    EXPECT_TRUE(record->drillSleeveIsValid());
    // The first render made the view's guide and selected this sleeve.
    auto guide = MXGuideServices::shared()->getDrillGuide(view);
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 0);

    // A second implant before it in key order: its first render selects it; a re-render of the
    // first keeps the selection, the actor and its first colour.
    place(16, 0.41f, 1.0f, QStringLiteral("0.300000"), 0.3f);
    vtkActor* first = actorIn(actors()->implantActorDic);
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.300000")));
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 0);
    double q0[3] = {p0[0], p0[1], p0[2]}, q1[3] = {p1[0], p1[1], p1[2]};
    view3d::PlanActors(view).renderImplantActorsFrom3DPoint(q0, q1, 2.05, 1.0f, 0.0f, 0.0f, kKey);
    EXPECT_EQ(actorIn(actors()->implantActorDic), first);
    double rgb[3];
    first->GetProperty()->GetColor(rgb);
    EXPECT_NEAR(rgb[0], 100.0 / 255.0, 1e-6);
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 0);
    EXPECT_EQ(MXGuideServices::shared()->getDrillGuide(view), guide);
}

// A bone screw's sleeve: its inner radius is half the screw's width in millimetres, its drill length
// the screw's length, its axis from the apex to the collar; the body ends in a point at the apex.
TEST_F(View3DImplants, BoneScrewSleeveAndPointedTip) {
    const qint64 screw = 30;
    ASSERT_TRUE(filter->catalogue()->isBoneScrewForImplantId(screw));
    auto record = place(screw, 0.15f, 1.0f);
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    const MXDrillSleevePtr& sleeve = record->drillSleeve();
    EXPECT_TRUE(sleeve->isBoneScrewSleeve());
    EXPECT_NEAR(sleeve->innerRadius(), 0.75, 1e-6);  // 0.15 cm wide: 0.75 mm, not 0.075
    EXPECT_DOUBLE_EQ(sleeve->drillLength(), 10.0);
    double p0[3], p1[3], tangent[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, kKey));
    sleeve->getTangent(tangent);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tangent[i], (p0[i] - p1[i]) / 10.0, 1e-9);  // apex to collar
    vtkPolyData* tube = meshOf(actorIn(actors()->implantActorDic));
    const int n = filter->catalogue()->numberOfScalarsForImplantId(screw) + 1;
    ASSERT_GE(tube->GetNumberOfPoints(), vtkIdType(n * kSides));
    const Vec tip = ringCentre(tube, n - 1);
    EXPECT_NEAR(norm({tip.x - p1[0], tip.y - p1[1], tip.z - p1[2]}), 0.0, 1e-3);
    EXPECT_NEAR(ringRadius(tube, n - 1), 0.75 * 0.2, 1e-3);
}

// The multi-unit abutment: nine points from its top down, on the axis without tilt; with a tilt
// the seven upper points leave the axis by (s - h/2) tan(angle); the tubes follow the abutment.
TEST_F(View3DImplants, MultiUnitAbutment) {
    auto record = place(16, 0.41f, 1.0f);
    record->setHasMultiunit(true);
    record->setMuAngle(0.0);
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, kKey));
    const Vec axis = sub(p1, p0);
    const Vec unit{axis.x / 10.0, axis.y / 10.0, axis.z / 10.0};
    QList<double> lengths, widths;
    view3d::PlanActors::multiUnitLengthScalars(lengths, widths, 2.5, 4.8, 0.0);
    const QList<double> expectedLengths{4.0, 3.9, 3.55, 3.5, 2.55, 2.5, 2.4, 1.25, 0.05};
    const QList<double> expectedWidths{0.9, 1.1, 1.1, 1.4, 1.9, 2.4, 2.4, 1.75, 1.1};
    ASSERT_EQ(lengths.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(lengths[i], expectedLengths[i], 1e-9) << i;
        EXPECT_NEAR(widths[i], expectedWidths[i], 1e-9) << i;
    }
    auto offAxis = [&](const Vec& c) {
        const Vec d{c.x - p0[0], c.y - p0[1], c.z - p0[2]};
        const double along = dot(d, unit);
        return std::pair{along, norm({d.x - along * unit.x, d.y - along * unit.y, d.z - along * unit.z})};
    };
    vtkPolyData* tube = meshOf(actorIn(actors()->implantActorDic));
    for (int i = 0; i < 9; ++i) {
        const auto [along, off] = offAxis(ringCentre(tube, i));
        EXPECT_NEAR(along, -expectedLengths[i], 1e-3) << i;  // above the collar
        EXPECT_NEAR(off, 0.0, 1e-3) << i;
        EXPECT_NEAR(ringRadius(tube, i), expectedWidths[i], 1e-3) << i;
    }
    ASSERT_NE(actorIn(actors()->tcmuTubeActorDic), nullptr);

    // Tilted by 17 degrees, turned by any rotation (also one far outside the panel's range).
    for (double rotation : {0.0, 0.37, -3.2, 1e6}) {
        record->setMuAngle(17.0);
        record->setMuRotation(rotation);
        ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
        tube = meshOf(actorIn(actors()->implantActorDic));
        for (int i = 0; i < 9; ++i) {
            const auto [along, off] = offAxis(ringCentre(tube, i));
            const double expected = i < 7 ? (expectedLengths[i] - 1.25) * std::tan(17.0 * M_PI / 180.0) : 0.0;
            EXPECT_NEAR(off, expected, 1e-3) << "rotation " << rotation << " point " << i;
            EXPECT_NEAR(along, -expectedLengths[i], 1e-3) << "rotation " << rotation << " point " << i;
        }
    }

    // A negative angle: no abutment points and no abutment tubes (the plain implant's tube).
    record->setMuAngle(-5.0);
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    tube = meshOf(actorIn(actors()->implantActorDic));
    const int n = filter->catalogue()->numberOfScalarsForImplantId(16);
    EXPECT_EQ(tube->GetNumberOfPoints(), vtkIdType((n + 2) * kSides));  // the rings and the two caps
    EXPECT_EQ(actorIn(actors()->tcmuTubeActorDic), nullptr);
    const auto [startAlong, startOff] = offAxis(ringCentre(meshOf(actorIn(actors()->implantTubeActorDic)), 0));
    EXPECT_NEAR(startAlong, -35.0, 1e-3);
    EXPECT_NEAR(startOff, 0.0, 1e-3);
}

// With an abutment both straight tubes start at the abutment's cylinder base and follow its tilted
// axis upwards: the yellow one 35 mm long with radius 0.9, the white one (TCMU) as long as the TCMU
// height with half the TCMU diameter. The abutment's tilt turns about the implant axis with the
// rotation: the rotation picks point (200 + 200 x rotation) mod 199 of a 200-gon, so 0.25 turns it
// by 90 degrees, 0.5 by 180, 0.9975 not at all (the same point as 0) and 1.0 by one step (1.8).
TEST_F(View3DImplants, MultiUnitTubesAndTheAbutmentsTurn) {
    auto record = place(16, 0.41f, 1.0f);
    record->setHasMultiunit(true);
    record->setMuHeight(2.5);
    record->setMuDiameter(4.8);
    record->setTcmuDiameter(3.4);
    record->setTcmuHeight(6.0);
    record->setMuAngle(17.0);
    record->setMuRotation(0.0);
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, kKey));
    const Vec axis = sub(p1, p0);
    const Vec unit{axis.x / 10.0, axis.y / 10.0, axis.z / 10.0};
    vtkPolyData* body = meshOf(actorIn(actors()->implantActorDic));
    ASSERT_NE(body, nullptr);
    const Vec base = ringCentre(body, 6), top = ringCentre(body, 0);
    const Vec toTop{top.x - base.x, top.y - base.y, top.z - base.z};
    const double span = norm(toTop);
    const Vec dir{toTop.x / span, toTop.y / span, toTop.z / span};
    const struct {
        const MXActorDictionary* tubes;
        double length, radius;
    } tubes[] = {{&actors()->implantTubeActorDic, 35.0, 0.9}, {&actors()->tcmuTubeActorDic, 6.0, 1.7}};
    for (const auto& t : tubes) {
        vtkPolyData* tube = meshOf(actorIn(*t.tubes));
        ASSERT_NE(tube, nullptr);
        const Vec start = ringCentre(tube, 1), end = ringCentre(tube, 0);
        EXPECT_NEAR(norm({start.x - base.x, start.y - base.y, start.z - base.z}), 0.0, 1e-3);
        const Vec expectedEnd{base.x + t.length * dir.x, base.y + t.length * dir.y, base.z + t.length * dir.z};
        EXPECT_NEAR(norm({end.x - expectedEnd.x, end.y - expectedEnd.y, end.z - expectedEnd.z}), 0.0, 1e-3) << t.length;
        EXPECT_NEAR(ringRadius(tube, 0), t.radius, 1e-3) << t.length;
        EXPECT_NEAR(ringRadius(tube, 1), t.radius, 1e-3) << t.length;
    }

    // The top point's sideways offset from the implant axis, by rotation.
    auto sideways = [&] {
        const Vec c = ringCentre(meshOf(actorIn(actors()->implantActorDic)), 0);
        const Vec d{c.x - p0[0], c.y - p0[1], c.z - p0[2]};
        const double along = dot(d, unit);
        return Vec{d.x - along * unit.x, d.y - along * unit.y, d.z - along * unit.z};
    };
    const Vec reference = sideways();
    ASSERT_NEAR(norm(reference), (4.0 - 1.25) * std::tan(17.0 * M_PI / 180.0), 1e-3);
    const struct {
        double rotation, degrees;
    } turns[] = {{0.25, 90.0}, {0.5, 180.0}, {0.9975, 0.0}, {1.0, 1.8}, {0.0, 0.0}};
    for (const auto& turn : turns) {
        record->setMuRotation(turn.rotation);
        ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
        const Vec now = sideways();
        const double c = std::clamp(dot(now, reference) / (norm(now) * norm(reference)), -1.0, 1.0);
        EXPECT_NEAR(std::acos(c) * 180.0 / M_PI, turn.degrees, 0.05) << "rotation " << turn.rotation;
        EXPECT_NEAR(norm(now), norm(reference), 1e-3) << "rotation " << turn.rotation;
    }
}

TEST_F(View3DImplants, NothingWithoutWidthOrRecordAndDeletionRemovesEveryActor) {
    auto record = place(16, 0.0f, 1.0f);
    platform::LogCapture log;
    EXPECT_FALSE(view3d::PlanActors(view).renderImplantForKey(kKey));
    EXPECT_TRUE(log.contains("Maxillon : *** renderImplantActorsFrom3DPoint implantWidth == 0 !!"));
    EXPECT_FALSE(view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.990000")));
    EXPECT_FALSE(view3d::Queries(view).mx_isImplants());

    record->setImplantWidth(0.41f);
    const int before = view->aRenderer()->GetActors()->GetNumberOfItems();
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(kKey));
    EXPECT_TRUE(view3d::Queries(view).mx_isImplants());
    // Body, axis tube, implant line, average axis line and the selection outline.
    EXPECT_EQ(view->aRenderer()->GetActors()->GetNumberOfItems(), before + 5);
    EXPECT_TRUE(view->point3DActorArray().isEmpty());  // the host's point lists gave their actors up
    view3d::PlanActors(view).deleteImplantActorsForKey(kKey);
    EXPECT_FALSE(view3d::Queries(view).mx_isImplants());
    EXPECT_EQ(view->aRenderer()->GetActors()->GetNumberOfItems(), before);
    EXPECT_EQ(actorIn(actors()->implantTubeActorDic), nullptr);
    // The last implant gone, the guide has nothing to hold.
    EXPECT_FALSE(MXGuideServices::shared()->getDrillGuide(view));
}

TEST_F(View3DImplants, ArchCurveTubeAndNodesFollowTheCurveOpacity) {
    // Hidden by default: the stored curve opacity is 0.
    EXPECT_EQ(view3d::PlanOpacity(view).getCurvedPathActorsOpacity(), 0.0);
    EXPECT_FALSE(actors()->actorDictionary.contains(QString::fromLatin1(MXSRCurvedPathActor)));
    view3d::PlanOpacity(view).setCurvedPathActorsOpacity(0.5);
    vtkActor* tube = actors()->actorDictionary.value(QString::fromLatin1(MXSRCurvedPathActor));
    ASSERT_NE(tube, nullptr);
    EXPECT_DOUBLE_EQ(tube->GetProperty()->GetOpacity(), 0.5);
    const CPRCurvedPath* curve = filter->cprController()->curvedPath();
    ASSERT_EQ(actors()->curvedPathNodeActors.size(), curve->nodeCount());
    for (int i = 0; i < curve->nodeCount(); ++i) {
        double b[6];
        actors()->curvedPathNodeActors[i]->GetBounds(b);
        EXPECT_NEAR((b[0] + b[1]) / 2, curve->nodes()[size_t(i)].x, 1e-3);
        EXPECT_NEAR((b[4] + b[5]) / 2, curve->nodes()[size_t(i)].z, 1e-3);
        EXPECT_NEAR(b[1] - b[0], 1.7, 0.05);  // radius 0.85
    }
    // The tube runs through every node with radius 0.4.
    vtkPolyData* mesh = meshOf(tube);
    ASSERT_NE(mesh, nullptr);
    double b[6];
    mesh->GetBounds(b);
    EXPECT_NEAR(b[4], curve->nodes().front().z - 0.4, 0.05);
    view3d::PlanOpacity(view).setCurvedPathActorsOpacity(0.0);
    EXPECT_FALSE(actors()->actorDictionary.contains(QString::fromLatin1(MXSRCurvedPathActor)));
    EXPECT_TRUE(actors()->curvedPathNodeActors.isEmpty());
}

}  // namespace
