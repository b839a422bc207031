// The planning actors of the 3D view in a planning run on the jaw phantom: implant lines and average
// axis lines (their colours by deviation, the implants that weigh), the nerve canals' radius along
// their length, the plane of the current section, the selection outlines and their selection, the
// sleeve and guide-node bookkeeping, the guide's release with the last implant, and the implant
// contours on the transverse view in each implant's own style.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <thread>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>

#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/surface/SRView.h"
#include "host/records/ROI.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/SectionOutlines.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/services/MXModelOutlines.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"
#include "plugin/view3d/PlanActors.h"
#include "tests/support/host/SurfaceFixtures.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXView3DServices.h"

using namespace mx;

namespace {

using surfacefx::meshOf;

double angleBetween(const double a0[3], const double a1[3], const double b0[3], const double b1[3]) {
    const double u[3] = {a1[0] - a0[0], a1[1] - a0[1], a1[2] - a0[2]};
    const double v[3] = {b1[0] - b0[0], b1[1] - b0[1], b1[2] - b0[2]};
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    return std::acos(std::clamp(dot / (std::hypot(u[0], u[1], u[2]) * std::hypot(v[0], v[1], v[2])), -1.0, 1.0)) * 180.0 / M_PI;
}

enum class Colour { Green, Red, None };

class View3DPlanning : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
    }
    // An implant record at `position`, 0.4 x 1.0 cm, tilted bucco-lingually by `bl` degrees.
    TransverseViewDataPtr place(float position, float bl, qint64 implantId = 16) {
        auto record = implantRecord(position, implantId);
        record->setImplantWidth(0.4f);
        record->setImplantLength(1.0f);
        record->setImplantBLAngle(bl);
        record->setDrillSleeve(std::make_shared<MXDrillSleeve>(10.0f));
        filter->implantRecords().transverseViewDataDic.insert(MXPluginHub::ftspKeyWithFtsp(position), record);
        return record;
    }
    MXSRViewActors& actors() const { return *SRViewMXAdd(view).state().actors.get(); }
    guide::ActorSet& guideActors() const { return actors().part<guide::ActorSet>(); }
    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    Colour colourOf(const QString& key) const {
        vtkActor* line = actors().directionLineActorDic.value(key).Get();
        if (!line) return Colour::None;
        double rgb[3];
        line->GetProperty()->GetColor(rgb);
        if (rgb[0] == 0.0 && std::abs(rgb[1] - 0.9) < 1e-9 && rgb[2] == 0.0) return Colour::Green;
        if (std::abs(rgb[0] - 0.9) < 1e-9 && std::abs(rgb[1] - 0.1) < 1e-9 && std::abs(rgb[2] - 0.1) < 1e-9) return Colour::Red;
        return Colour::None;
    }
    std::shared_ptr<MXDrillGuide> guide() const { return MXGuideServices::shared()->getDrillGuide(view); }
    CPRTransverseView* transverse() const {
        return filter->cprRecords().transverseView.data() ? filter->cprRecords().transverseView.data() : filter->cprController()->middleTransverseView;
    }
    std::vector<ROIPtr> regionsCommented(const QString& comment) const {
        std::vector<ROIPtr> out;
        for (const ROIPtr& region : transverse()->curRoiList())
            if (region && region->comments() == comment) out.push_back(region);
        return out;
    }
    // The points of regions on the transverse view, taken back to patient space at the section.
    std::vector<std::array<double, 3>> patientPoints(const std::vector<ROIPtr>& regions, float position) const {
        std::vector<std::array<double, 3>> out;
        const CPRTransverseViewMD md(transverse());
        for (const ROIPtr& region : regions)
            for (const MyPointPtr& point : region->points()) {
                std::array<double, 3> p{};
                md.convertPoint(*point, position, p.data());
                out.push_back(p);
            }
        return out;
    }
    // The patient point of the current transverse image's point (x, y).
    std::array<double, 3> patientPointOfImage(QPointF imagePoint, float position) const {
        std::array<double, 3> p{};
        CPRTransverseViewMD(transverse()).convertPoint(MyPoint(imagePoint), position, p.data());
        return p;
    }
    // A ball of `radius` mm about `centre` as the working model (slot 0).
    void putBall(const std::array<double, 3>& centre, double radius) {
        auto ball = vtkSmartPointer<vtkSphereSource>::New();
        ball->SetCenter(centre.data());
        ball->SetRadius(radius);
        ball->SetThetaResolution(96);
        ball->SetPhiResolution(96);
        ball->Update();
        ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel, ball->GetOutput(), false, QString()));
    }
    void finishOutlineBuilds() {
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }

    SRView* view = nullptr;
};

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Distance of p from the line through a and b, and how far along it (from a, in mm) it lies.
std::pair<double, double> offLine(const std::array<double, 3>& p, const double a[3], const double b[3]) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::hypot(d[0], d[1], d[2]);
    const double q[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double along = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / length;
    const double r[3] = {q[0] - along * d[0] / length, q[1] - along * d[1] / length, q[2] - along * d[2] / length};
    return {std::hypot(r[0], r[1], r[2]), along};
}

// One implant: its average axis line lies on its implant line and is green. Two implants of equal
// length about 10 degrees apart: both red; about 2 degrees apart: both green. The line is green
// while its end, 40 mm from the collar, lies within 2 mm of the implant line's end, that is up to
// about 2.87 degrees off the implant: 5 degrees apart (2.5 each) both are green, 7 (3.5 each) red.
TEST_F(View3DPlanning, AverageAxisLinesAreGreenOrRedByDeviation) {
    const struct {
        const char* name;
        std::vector<float> tilts;
        double approximateAngle;
        Colour colour;
    } cases[] = {
        {"one", {3.0f}, 0.0, Colour::Green},
        {"ten degrees", {5.0f, -5.0f}, 10.0, Colour::Red},
        {"two degrees", {1.0f, -1.0f}, 2.0, Colour::Green},
        {"2.5 degrees off the average", {2.5f, -2.5f}, 5.0, Colour::Green},
        {"3.5 degrees off the average", {3.5f, -3.5f}, 7.0, Colour::Red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::PlanActors(view).deleteAllImplantActors();
        filter->implantRecords().transverseViewDataDic.clear();
        QStringList keys;
        for (size_t i = 0; i < c.tilts.size(); ++i) {
            const float position = 0.50f + 0.01f * float(i);
            place(position, c.tilts[i]);
            keys << MXPluginHub::ftspKeyWithFtsp(position);
        }
        for (const QString& key : keys) ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(key));
        if (keys.size() == 2) {
            double a0[3], a1[3], b0[3], b1[3];
            ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, a0, a1, keys[0]));
            ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, b0, b1, keys[1]));
            EXPECT_NEAR(angleBetween(a0, a1, b0, b1), c.approximateAngle, 0.5);
        }
        for (const QString& key : keys) EXPECT_EQ(colourOf(key), c.colour) << key.toStdString();
        // The yellow implant line: 80 mm centred on the collar along the axis.
        double p0[3], p1[3];
        ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, keys[0]));
        vtkPolyData* line = meshOf(actors().lineActorDic.value(keys[0]));
        ASSERT_NE(line, nullptr);
        double e0[3], e1[3];
        line->GetPoint(0, e0);
        line->GetPoint(1, e1);
        EXPECT_NEAR(std::hypot(e1[0] - e0[0], e1[1] - e0[1], e1[2] - e0[2]), 80.0, 1e-4);  // single-precision points
        EXPECT_NEAR((e0[0] + e1[0]) / 2, p0[0], 1e-4);
        EXPECT_NEAR((e0[2] + e1[2]) / 2, p0[2], 1e-4);
        double rgb[3];
        actors().lineActorDic.value(keys[0])->GetProperty()->GetColor(rgb);
        EXPECT_EQ(rgb[0], 1.0);
        EXPECT_EQ(rgb[1], 1.0);
        EXPECT_EQ(rgb[2], 0.0);
    }
}

// Anchor pins and bone screws get no average axis line and no weight; an angled multi-unit gets a
// line but no weight.
TEST_F(View3DPlanning, PinsScrewsAndAngledMultiUnitsInTheAverage) {
    qint64 pin = -1;
    for (qint64 id = 0; id < 42 && pin < 0; ++id)
        if (filter->catalogue()->isAnchorPinForImplantId(id) || filter->catalogue()->isBoneScrewForImplantId(id)) pin = id;
    ASSERT_GE(pin, 0);
    place(0.50f, 0.0f);
    place(0.51f, 12.0f, pin);
    auto angled = place(0.52f, 12.0f);
    angled->setHasMultiunit(true);
    angled->setMuAngle(17.0);
    for (const char* key : {"0.500000", "0.510000", "0.520000"}) view3d::PlanActors(view).renderImplantForKey(QString::fromLatin1(key));
    EXPECT_EQ(colourOf(QStringLiteral("0.510000")), Colour::None);  // the pin: no line
    EXPECT_EQ(colourOf(QStringLiteral("0.500000")), Colour::Green);  // the only weight: on its own axis
    EXPECT_EQ(colourOf(QStringLiteral("0.520000")), Colour::Red);    // a line, 12 degrees off
    double v[3];
    ASSERT_TRUE(view3d::PlanActors(view).buildDirectionLineVector(v));
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, QStringLiteral("0.500000")));
    const double length = std::hypot(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], (p1[i] - p0[i]) / length, 1e-9);
}

// The canal's radius follows each section's radius linearly along its length; without radii it is
// 1.25 mm throughout.
TEST_F(View3DPlanning, NerveTubeRadiusAlongItsLength) {
    const struct {
        std::vector<float> radii;  // per section; none: the default
        double atStart, atMiddle, atEnd;
    } cases[] = {
        {{1.0f, 2.0f, 3.0f}, 1.0, 2.0, 3.0},
        {{}, 1.25, 1.25, 1.25},
    };
    const double x[3] = {-10.0, 0.0, 10.0}, y[3] = {0.0, 0.0, 0.0}, z[3] = {20.0, 20.0, 20.0};
    for (const auto& c : cases) {
        filter->cprRecords().nervePointDicLeft.clear();
        filter->cprRecords().nerveRadiusDic.clear();
        for (int i = 0; i < 3; ++i) {
            const QString key = MXPluginHub::ftspKeyWithFtsp(0.3f + 0.1f * float(i));
            filter->cprRecords().nervePointDicLeft.insert(key, platform::Point2D{0, 0});
            if (!c.radii.empty()) filter->cprRecords().nerveRadiusDic.insert(key, c.radii[size_t(i)]);
        }
        view3d::PlanActors(view).renderLeftNerveActorWithNumberOfPoints(3, x, y, z);
        vtkActor* nerve = actors().actorDictionary.value(QString::fromLatin1(MXSRLeftNerveActor));
        ASSERT_NE(nerve, nullptr);
        double rgb[3];
        nerve->GetProperty()->GetColor(rgb);
        EXPECT_DOUBLE_EQ(rgb[1], 0.4);
        vtkPolyData* tube = meshOf(nerve);
        ASSERT_NE(tube, nullptr);
        // The largest distance from the canal's line (y = 0, z = 20) near x = -10, 0, 10.
        auto radiusNear = [tube](double atX) {
            double best = 0.0;
            for (vtkIdType i = 0; i < tube->GetNumberOfPoints(); ++i) {
                double p[3];
                tube->GetPoint(i, p);
                if (std::abs(p[0] - atX) < 0.15) best = std::max(best, std::hypot(p[1], p[2] - 20.0));
            }
            return best;
        };
        // Within one sample of the sampled spline (30 samples over the canal: 1/15 of a section).
        EXPECT_NEAR(radiusNear(-9.95), c.atStart, 0.07);
        EXPECT_NEAR(radiusNear(0.0), c.atMiddle, 0.07);
        EXPECT_NEAR(radiusNear(9.95), c.atEnd, 0.07);
    }
    view3d::PlanActors(view).deleteLeftNerveActor();
    EXPECT_FALSE(actors().actorDictionary.contains(QString::fromLatin1(MXSRLeftNerveActor)));
}

// The plane covers the transverse image: its corners are the image's corners in patient space; it
// follows the section and records the section's curve point and position.
TEST_F(View3DPlanning, SectionPlaneFollowsTheSection) {
    for (float position : {0.3f, 0.7f}) {
        filter->curvedPath()->setTransverseSectionPosition(position);
        filter->view3DServices().render3DTspPlane();
        vtkActor* plane = state().tspPlaneActor;
        ASSERT_NE(plane, nullptr);
        EXPECT_DOUBLE_EQ(plane->GetProperty()->GetOpacity(), 0.3);
        vtkPolyData* mesh = meshOf(plane);
        ASSERT_NE(mesh, nullptr);
        CPRTransverseView* transverse = filter->cprRecords().transverseView.data() ? filter->cprRecords().transverseView.data() : filter->cprController()->middleTransverseView;
        DCMPix* image = transverse->curDCM();
        ASSERT_NE(image, nullptr);
        const CPRTransverseViewMD md(transverse);
        double corner[3];
        md.convertPoint(MyPoint(QPointF(0, 0)), position, corner);
        double bounds[6];
        mesh->GetBounds(bounds);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(corner[i], bounds[2 * i] - 1e-6);
            EXPECT_LE(corner[i], bounds[2 * i + 1] + 1e-6);
        }
        double far[3];
        md.convertPoint(MyPoint(QPointF(double(image->pwidth()), double(image->pheight()))), position, far);
        // The opposite corner of the rectangle is a point of the plane too (within its bounds).
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::max(std::abs(far[i] - bounds[2 * i]), std::abs(far[i] - bounds[2 * i + 1])),
                                                std::abs(bounds[2 * i + 1] - bounds[2 * i]), 1e-3);
        EXPECT_FLOAT_EQ(state().currentTsp, position);
        const CPRCurvedPath* sectionCurve = mx::cpr::RunRecords::transverseViewCurvedPath(*filter) ? mx::cpr::RunRecords::transverseViewCurvedPath(*filter) : filter->curvedPath();
        const N3Vector c = sectionCurve->bezierPath().vectorAtRelativePosition(position);
        EXPECT_NEAR(state().tspCenter[0], c.x, 1e-9);
        EXPECT_NEAR(state().tspCenter[1], c.y, 1e-9);
    }
    view3d::PlanActors(view).removeTspPlaneActor();
    EXPECT_EQ(state().tspPlaneActor, nullptr);
}

TEST(SectionPlaneAngle, ByCurveDirectionAndNormal) {
    const struct {
        std::vector<N3Vector> nodes;
        N3Vector normal;
        double expected;
    } cases[] = {
        // Drawn left to right (not right to left), normal down, tangent along Y: 450.
        {{{0, 0, 0}, {0, 10, 0}}, {0, 0, -1}, 450.0},
        // Right to left with the normal down: the angle plus 90.
        {{{0, 0, 0}, {10, 10, 0}}, {0, 0, -1}, 45.0 + 90.0},
        // Right to left with the normal up (a curve just drawn or found, before a restart set its
        // normal down): the same, the section image does not turn with the normal.
        {{{0, 0, 0}, {10, 10, 0}}, {0, 0, 1}, 45.0 + 90.0},
    };
    for (const auto& c : cases) {
        CPRCurvedPath curve(c.nodes);
        curve.setInitialNormal(c.normal);
        EXPECT_NEAR(view3d::PlanActors::angleBetweenTspPlaneAndYAxisAtTsp(&curve, 0.5f), c.expected, 1e-4);
    }
}

// Whatever way the curve runs at the section and whatever its initial normal, the angle turns the
// section's horizontal axis (the one its image runs along, n = (t.y, -t.x, 0)) onto +Y: an arch's
// tangent points every way along its length, and a turn the wrong way narrows every cut.
TEST(SectionPlaneAngle, TurnsTheSectionsHorizontalOntoY) {
    for (const double degrees : {0.0, 30.0, 89.0, 90.0, 135.0, 180.0, 225.0, 270.0, 300.0, 359.0}) {
        for (const double normalZ : {-1.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << "tangent at " << degrees << " degrees, normal " << normalZ);
            const double a = degrees * M_PI / 180.0;
            CPRCurvedPath curve(std::vector<N3Vector>{{0, 0, 0}, {10 * std::cos(a), 10 * std::sin(a), 0}});
            curve.setInitialNormal(N3VectorMake(0, 0, normalZ));
            const N3Vector t = N3VectorNormalize(curve.bezierPath().tangentAtRelativePosition(0.5));
            const double turn = view3d::PlanActors::angleBetweenTspPlaneAndYAxisAtTsp(&curve, 0.5f) * M_PI / 180.0;
            // vtkTransform::RotateZ: x' = x cos - y sin, y' = x sin + y cos.
            const double nx = t.y, ny = -t.x;
            EXPECT_NEAR(nx * std::cos(turn) - ny * std::sin(turn), 0.0, 1e-5);
            EXPECT_NEAR(nx * std::sin(turn) + ny * std::cos(turn), 1.0, 1e-5);
        }
    }
}

// Selecting an implant shows its outline at 0.5 and hides the others; a key without outline hides
// them all. The outline boxes are made invisible, green, wireframe.
TEST_F(View3DPlanning, ImplantOutlinesAndTheirSelection) {
    place(0.40f, 0.0f);
    place(0.60f, 0.0f);
    view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.400000"));
    view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.600000"));
    MXActorDictionary& outlines = actors().implantOutlineActorsDic;
    ASSERT_EQ(outlines.size(), 2);
    double rgb[3];
    outlines.first()->GetProperty()->GetColor(rgb);
    EXPECT_EQ(rgb[1], 1.0);
    EXPECT_EQ(outlines.first()->GetProperty()->GetRepresentation(), VTK_WIREFRAME);
    auto opacities = [&] {
        return std::make_pair(outlines.value(QStringLiteral("0.400000"))->GetProperty()->GetOpacity(),
                              outlines.value(QStringLiteral("0.600000"))->GetProperty()->GetOpacity());
    };
    view3d::PlanActors(view).mx_selectImplantForKey(QStringLiteral("0.600000"));
    EXPECT_EQ(opacities(), std::make_pair(0.0, 0.5));
    view3d::PlanActors(view).mx_selectImplantForKey(QStringLiteral("0.600000"));
    EXPECT_EQ(opacities(), std::make_pair(0.0, 0.5));
    view3d::PlanActors(view).mx_selectImplantForKey(QStringLiteral("0.990000"));
    EXPECT_EQ(opacities(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(state().selectedImplantKey, QStringLiteral("0.990000"));
    // The box: as long as the implant, 2 x radius wide.
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, QStringLiteral("0.400000")));
    vtkPolyData* box = meshOf(outlines.value(QStringLiteral("0.400000")));
    double centre[3];
    box->GetCenter(centre);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], (p0[i] + p1[i]) / 2, 1e-6);
    // The sleeve outlines answer only in the guide modes.
    guideActors().sleeveOutlineActors.insert(QStringLiteral("0.400000"), vtkSmartPointer<vtkActor>::New());
    guideActors().sleeveOutlineActors.first()->GetProperty()->SetOpacity(0.0);
    guide::Actors(view).selectSleeve(QStringLiteral("0.400000"));
    EXPECT_EQ(guideActors().sleeveOutlineActors.first()->GetProperty()->GetOpacity(), 0.0);
}

// Three sleeves A, B, C with B selected: deleting A keeps B (now index 0); deleting B leaves index
// 1 (now C); deleting the only sleeve keeps the index at max(index, 0).
TEST_F(View3DPlanning, SleeveDeletionKeepsTheSelectedSleeve) {
    place(0.40f, 0.0f);
    view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.400000"));
    ASSERT_NE(guide(), nullptr);
    const struct {
        QStringList sleeves;
        int selected;
        QString deleted;
        int expected;
    } cases[] = {
        {{"A", "B", "C"}, 1, "A", 0},
        {{"A", "B", "C"}, 1, "B", 1},
        {{"A"}, 3, "A", 3},
        {{"A", "B", "C"}, 2, "C", 1},
    };
    for (const auto& c : cases) {
        guideActors().sleeveActors.clear();
        for (const QString& key : c.sleeves) guideActors().sleeveActors.insert(key, vtkSmartPointer<vtkActor>::New());
        guide()->indexOfSelectedDrillSleeve = c.selected;
        guide::Actors(view).deleteSleeve(c.deleted);
        EXPECT_FALSE(guideActors().sleeveActors.contains(c.deleted));
        EXPECT_EQ(guide()->indexOfSelectedDrillSleeve, c.expected) << c.deleted.toStdString();
    }
}

// Guide nodes: a node's sphere and outline go in at the selected node; at a selected index out of
// range and while the guide is restored they are appended. Removing all nodes ends even when an
// entry has no actor; deleting the last implant releases the guide with its nodes.
TEST_F(View3DPlanning, GuideNodesAndTheGuidesRelease) {
    place(0.40f, 0.0f);
    view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.400000"));
    std::shared_ptr<MXDrillGuide> g = guide();
    ASSERT_NE(g, nullptr);
    MXActorArray& spheres = guideActors().nodeActors;
    auto addNode = [&](double x) {
        const qsizetype at = std::min<qsizetype>(std::max(0, int(g->indexOfSelectedNode)), g->point3DPositionArray.size());
        g->point3DPositionArray.insert(at, platform::boxed(platform::Point3D(x, 0, 0)));
        g->drillGuideElements.insert(at, std::make_shared<MXDrillGuideElement>(12.0f, 0.0f, 2.0f));
        guide::Actors(view).addNode(x, 0, 0, 1.0f, 0, 1, 0, 1.0);
    };
    g->isUnarchiving = true;
    for (double x : {1.0, 2.0, 3.0}) addNode(x);
    g->isUnarchiving = false;
    ASSERT_EQ(spheres.size(), 3);
    ASSERT_EQ(guideActors().nodeOutlineActors.size(), 3);
    g->indexOfSelectedNode = 1;
    addNode(9.0);
    double centre[3];
    meshOf(spheres[1])->GetCenter(centre);
    EXPECT_NEAR(centre[0], 9.0, 1e-6);
    meshOf(guideActors().nodeOutlineActors[1])->GetCenter(centre);
    EXPECT_NEAR(centre[0], 9.0, 1e-6);
    // The selected node's outline shows at 1, the others not.
    EXPECT_EQ(guideActors().nodeOutlineActors[1]->GetProperty()->GetOpacity(), 1.0);
    EXPECT_EQ(guideActors().nodeOutlineActors[0]->GetProperty()->GetOpacity(), 0.0);
    {
        platform::LogCapture log;
        g->indexOfSelectedNode = 7;
        guide::Actors(view).addNode(5.0, 0, 0, 1.0f, 0, 1, 0, 1.0);
        EXPECT_EQ(spheres.size(), 5);
        meshOf(spheres.back())->GetCenter(centre);
        EXPECT_NEAR(centre[0], 5.0, 1e-6);
        EXPECT_TRUE(log.contains("out of range, appended"));
    }
    // One node removed by its index: its sphere, outline and position go, the others stay in
    // order; an index outside the spheres changes nothing; the node of a sphere that has no
    // position (the last one here) goes without touching the positions.
    {
        const int before = int(spheres.size());
        ASSERT_EQ(before, 5);
        ASSERT_EQ(g->point3DPositionArray.size(), 4);
        vtkActor* third = spheres[2];
        guide::Actors(view).removeNodeAt(1);
        ASSERT_EQ(spheres.size(), before - 1);
        EXPECT_EQ(guideActors().nodeOutlineActors.size(), before - 1);
        EXPECT_EQ(spheres[1].Get(), third);
        ASSERT_EQ(g->point3DPositionArray.size(), 3);
        EXPECT_EQ(g->point3DPositionArray[1].value<platform::Point3D>().x, 2.0);
        platform::LogCapture log;
        for (const int outside : {-1, before - 1}) guide::Actors(view).removeNodeAt(outside);
        EXPECT_TRUE(log.contains("actor is nil"));
        EXPECT_EQ(spheres.size(), before - 1);
        EXPECT_EQ(g->point3DPositionArray.size(), 3);
        guide::Actors(view).removeNodeAt(3);
        EXPECT_EQ(spheres.size(), before - 2);
        EXPECT_EQ(g->point3DPositionArray.size(), 3);
        guide::Actors(view).addNode(5.0, 0, 0, 1.0f, 0, 1, 0, 1.0);
        guide::Actors(view).addNode(6.0, 0, 0, 1.0f, 0, 1, 0, 1.0);
    }
    g->point3DPositionArray.append(platform::boxed(platform::Point3D(5, 0, 0)));
    // An entry without actor does not hold the removal up.
    spheres[2] = nullptr;
    guide::Actors(view).removeAllNodes();
    EXPECT_TRUE(spheres.isEmpty());
    EXPECT_TRUE(guideActors().nodeOutlineActors.isEmpty());
    EXPECT_TRUE(g->point3DPositionArray.isEmpty());

    g->isUnarchiving = true;
    for (double x : {1.0, 2.0}) addNode(x);
    g->isUnarchiving = false;
    view3d::PlanActors(view).deleteImplantActorsForKey(QStringLiteral("0.400000"));
    EXPECT_EQ(guide(), nullptr);
    EXPECT_TRUE(spheres.isEmpty());
    EXPECT_TRUE(guideActors().nodeOutlineActors.isEmpty());
    EXPECT_TRUE(actors().implantOutlineActorsDic.isEmpty());
    EXPECT_TRUE(actors().lineActorDic.isEmpty());
    EXPECT_TRUE(actors().directionLineActorDic.isEmpty());
}

// The contours of the implants cut by the current section, each in its own record's colour,
// opacity and name; none when no implant crosses the plane.
TEST_F(View3DPlanning, ImplantContoursTakeTheirOwnStyle) {
    auto a = place(0.50f, 0.0f);
    auto b = place(0.51f, 0.0f);
    a->setImplantROIColor(RGBColor{65535, 0, 0});
    a->setImplantROIOpacity(0.8f);
    a->setImplantROIName(QStringLiteral("implant A"));
    b->setImplantROIColor(RGBColor{0, 0, 65535});
    b->setImplantROIOpacity(0.4f);
    b->setImplantROIName(QStringLiteral("implant B"));
    view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.500000"));
    view3d::PlanActors(view).renderImplantForKey(QStringLiteral("0.510000"));
    filter->curvedPath()->setTransverseSectionPosition(0.505f);
    filter->view3DServices().render3DTspPlane();
    const QMap<QString, QList<QList<QPointF>>> contours = view3d::SectionCuts(view).contoursForImplantsAtCurrentTsp();
    ASSERT_EQ(contours.size(), 2);
    mx::MXCprServices::shared()->displayTransverseViewImplantOutline(*filter);
    CPRTransverseView* transverse = filter->cprRecords().transverseView.data() ? filter->cprRecords().transverseView.data() : filter->cprController()->middleTransverseView;
    QMap<QString, int> byName;
    for (const ROIPtr& region : transverse->curRoiList()) {
        if (!region || region->comments() != QLatin1String(MXROICommentImplantContourTitle)) continue;
        ++byName[region->name()];
        if (region->name() == QLatin1String("implant A")) {
            EXPECT_EQ(region->rgbcolor(), (RGBColor{65535, 0, 0}));
            EXPECT_FLOAT_EQ(region->opacity(), 0.8f);
        } else {
            EXPECT_EQ(region->name(), QStringLiteral("implant B"));
            EXPECT_EQ(region->rgbcolor(), (RGBColor{0, 0, 65535}));
            EXPECT_FLOAT_EQ(region->opacity(), 0.4f);
        }
        EXPECT_FLOAT_EQ(region->thickness(), 3.0f);
        EXPECT_EQ(region->type(), ROITypeClosedPolygon);
    }
    EXPECT_EQ(byName.value(QStringLiteral("implant A")), contours.value(QStringLiteral("0.500000")).size());
    EXPECT_EQ(byName.value(QStringLiteral("implant B")), contours.value(QStringLiteral("0.510000")).size());
    // Far from the implants nothing is cut and the contours go.
    filter->curvedPath()->setTransverseSectionPosition(0.9f);
    filter->view3DServices().render3DTspPlane();
    mx::MXCprServices::shared()->displayTransverseViewImplantOutline(*filter);
    for (const ROIPtr& region : transverse->curRoiList())
        EXPECT_NE(region->comments(), QLatin1String(MXROICommentImplantContourTitle));
}

// Where the cuts land on the transverse view: an implant whose axis lies off the section's centre
// across and in height, and a ball beside it, their contours taken back to patient space from the
// image lie on the implant (within its radius of its axis) and on the ball's surface. A mirrored
// or shifted outline would lie millimetres away.
TEST_F(View3DPlanning, TransverseOutlinesLandOnTheirObjects) {
    auto record = place(0.50f, 0.0f);
    record->parentROIRelativePoints() = {platform::Point2D{5.0, -3.0}, platform::Point2D{5.0, 8.0}};
    const QString key = QStringLiteral("0.500000");
    ASSERT_TRUE(view3d::PlanActors(view).renderImplantForKey(key));
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    filter->view3DServices().render3DTspPlane();
    mx::MXCprServices::shared()->displayTransverseViewImplantOutline(*filter);
    const std::vector<ROIPtr> contours = regionsCommented(QString::fromLatin1(MXROICommentImplantContourTitle));
    ASSERT_FALSE(contours.empty());
    double p0[3], p1[3];
    ASSERT_TRUE(MXImplantServices::shared()->computeP0(*filter, p0, p1, key));
    const double length = std::hypot(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
    const std::vector<std::array<double, 3>> onImplant = patientPoints(contours, 0.5f);
    ASSERT_GT(onImplant.size(), 10u);
    for (const auto& p : onImplant) {
        const auto [off, along] = offLine(p, p0, p1);
        EXPECT_LE(off, 2.0 + 0.15);  // the implant is 4 mm wide; the cut lies 0.1 mm before the plane
        EXPECT_GE(along, -0.15);
        EXPECT_LE(along, length + 0.15);
    }

    // A ball 8 mm across and 6 mm above the section's centre: its cut is a circle of its radius.
    const DCMPix* image = transverse()->curDCM();
    ASSERT_NE(image, nullptr);
    const QPointF at(image->pwidth() / 2.0 + 8.0 / image->pixelSpacingX(), image->pheight() / 2.0 - 6.0 / image->pixelSpacingY());
    const std::array<double, 3> centre = patientPointOfImage(at, 0.5f);
    putBall(centre, 3.0);
    finishOutlineBuilds();
    mx::MXCprServices::shared()->displayTransverseViewUniqueOutlineForModelAtIndex(*filter, MXImportedActorStudyModel);
    const std::vector<ROIPtr> outline = regionsCommented(QStringLiteral("Maxillon Model Object0"));
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline.front()->type(), ROITypeClosedPolygon);
    EXPECT_EQ(outline.front()->rgbcolor(), (RGBColor{65535, uint16_t(std::lround(0.7 * 65535)), uint16_t(std::lround(0.7 * 65535))}));
    const std::vector<std::array<double, 3>> onBall = patientPoints(outline, 0.5f);
    ASSERT_GT(onBall.size(), 20u);
    for (const auto& p : onBall) EXPECT_NEAR(distance(p, centre), 3.0, 0.05);
}

// Asked whether the models' outlines are complete (the JPEG export asks before its first section),
// the view starts a build that is missing and answers once it has ended, not before; with every
// build ended it answers at once.
TEST_F(View3DPlanning, ModelOutlinesReadyOnlyOnceTheBuildsEnd) {
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    const DCMPix* image = transverse()->curDCM();
    ASSERT_NE(image, nullptr);
    putBall(patientPointOfImage(QPointF(image->pwidth() / 2.0, image->pheight() / 2.0), 0.5f), 3.0);
    finishOutlineBuilds();
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(MXImportedActorStudyModel);
    const std::shared_ptr<MXModelOutlineCache>& cache = state().modelOutlineCaches[0];
    ASSERT_TRUE(cache && cache->isEmpty() && !cache->isBuilding());

    int answers = 0;
    mx::services::ModelOutlines::whenReady([&answers] { ++answers; });
    EXPECT_TRUE(cache->isBuilding());
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    for (int i = 0; i < 5 && answers == 0; ++i) mxtest::clock().advance(0.1);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(cache->count(), 101);

    mx::services::ModelOutlines::whenReady([&answers] { ++answers; });
    EXPECT_EQ(answers, 2);
}

// A model's outline build whose work throws: the build ends without outlines and one alert says
// what stopped it, so that the question whether the outlines are complete (the JPEG export waits
// for it) is answered; the next build fills the cache.
TEST_F(View3DPlanning, AnOutlineBuildWhoseWorkThrowsEndsAndTheNextOneBuilds) {
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    const DCMPix* image = transverse()->curDCM();
    ASSERT_NE(image, nullptr);
    putBall(patientPointOfImage(QPointF(image->pwidth() / 2.0, image->pheight() / 2.0), 0.5f), 3.0);
    finishOutlineBuilds();
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(MXImportedActorStudyModel);
    const std::shared_ptr<MXModelOutlineCache>& cache = state().modelOutlineCaches[0];
    ASSERT_TRUE(cache && cache->isEmpty() && !cache->isBuilding());

    cache->workerStep = [](float tsp) {
        if (tsp >= 0.5f) throw std::bad_alloc();
    };
    mxtest::expectAlert()
        .message(QStringLiteral("Model Outlines Not Computed"))
        .informative(QStringLiteral("The outlines of a model on the transverse sections could not be computed (not enough memory); "
                                    "the sections show no outline of it. Move the model to compute them again; when memory is short, "
                                    "close other programs."));
    int answers = 0;
    mx::services::ModelOutlines::whenReady([&answers] { ++answers; });
    EXPECT_TRUE(cache->isBuilding());
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    for (int i = 0; i < 5 && answers == 0; ++i) mxtest::clock().advance(0.1);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(cache->isBuilding());
    EXPECT_TRUE(cache->isEmpty());
    EXPECT_FALSE(view3d::SectionCuts(view).cachedOutlinePointsAtTsp(0.2f, MXImportedActorStudyModel).has_value());
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();

    // A build that fails after its outlines were dropped (the model hidden or deleted meanwhile)
    // ends without a word: nobody wants them any more.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    struct Release {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Release() { flag->store(true); }  // the worker never waits past the test
    } releaseAtEnd{release};
    cache->workerStep = [entered, release](float) {
        entered->store(true);
        while (!release->load()) std::this_thread::yield();
        throw std::bad_alloc();
    };
    const size_t shown = mxtest::responder().shown().size();
    view3d::SectionCuts(view).loadOutlineForModelAtIndex(MXImportedActorStudyModel);
    ASSERT_TRUE(cache->isBuilding());
    ASSERT_TRUE(mxtest::clock().runUntil([&entered] { return entered->load(); }));
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(MXImportedActorStudyModel);
    release->store(true);
    finishOutlineBuilds();
    mxtest::clock().advance(0.1);
    EXPECT_FALSE(cache->isBuilding());
    EXPECT_TRUE(cache->isEmpty());
    EXPECT_EQ(mxtest::responder().shown().size(), shown);

    // The next question builds the outlines.
    cache->workerStep = nullptr;
    mx::services::ModelOutlines::whenReady([&answers] { ++answers; });
    EXPECT_TRUE(cache->isBuilding());
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    for (int i = 0; i < 5 && answers == 1; ++i) mxtest::clock().advance(0.1);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(cache->count(), 101);
}

// The outline cache of a model: 101 sections from 0.00 to 1.00 (the key of 1.00 too), each as cut
// now; a hidden model has no outline, cached or computed, and its regions go; a deletion asked
// while the cache builds empties it and takes the outline away when the build ends.
TEST_F(View3DPlanning, ModelOutlineCache) {
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    filter->view3DServices().render3DTspPlane();
    const DCMPix* image = transverse()->curDCM();
    ASSERT_NE(image, nullptr);
    const std::array<double, 3> centre = patientPointOfImage(QPointF(image->pwidth() / 2.0, image->pheight() / 2.0), 0.5f);
    // The model a matching would move: none before a model is imported; then the study model of
    // slot 0 only (slot 1 stays empty), outside matching mode too.
    mx::MXView3DServices& view3D = mx::MXView3DServices::of(*filter);
    EXPECT_TRUE(view3D.matchedModelSlots().isEmpty());
    putBall(centre, 3.0);
    EXPECT_EQ(view3D.matchedModelSlots(), QList<int>{MXImportedActorStudyModel});
    EXPECT_FALSE(view3D.isInMatchingMode());
    SRViewMXAdd add(view);
    view3d::SectionCuts(view).loadOutlineForModelAtIndex(MXImportedActorStudyModel);  // nothing more when the import started it
    finishOutlineBuilds();
    const std::shared_ptr<MXModelOutlineCache>& cache = state().modelOutlineCaches[0];
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(cache->isBuilding());
    EXPECT_EQ(cache->count(), 101);
    EXPECT_TRUE(cache->entry(QStringLiteral("1.000000")).has_value());
    EXPECT_TRUE(view3d::SectionCuts(view).cachedOutlinePointsAtTsp(1.0f, MXImportedActorStudyModel).has_value());
    const std::optional<view3d::SectionCuts::OutlinePointSet> cached = view3d::SectionCuts(view).cachedOutlinePointsAtTsp(0.5f, MXImportedActorStudyModel);
    const std::optional<view3d::SectionCuts::OutlinePointSet> computed = view3d::SectionCuts(view).outlinePointsAtTsp(0.5f, MXImportedActorStudyModel);
    ASSERT_TRUE(cached && computed);
    ASSERT_EQ(cached->size(), 1);
    EXPECT_EQ(*cached, *computed);
    const QString comment = QStringLiteral("Maxillon Model Object0");
    mx::MXCprServices::shared()->displayTransverseViewOutlineForModelAtIndex(*filter, MXImportedActorStudyModel);
    EXPECT_EQ(regionsCommented(comment).size(), 1u);

    // Hidden: no outline at all; shown again: the cached one, at the model's opacity.
    add.setOpacity(0.0, MXImportedActorStudyModel);
    EXPECT_FALSE(view3d::SectionCuts(view).cachedOutlinePointsAtTsp(0.5f, MXImportedActorStudyModel).has_value());
    EXPECT_FALSE(view3d::SectionCuts(view).outlinePointsAtTsp(0.5f, MXImportedActorStudyModel).has_value());
    EXPECT_TRUE(regionsCommented(comment).empty());
    add.setOpacity(0.6, MXImportedActorStudyModel);
    ASSERT_EQ(regionsCommented(comment).size(), 1u);
    EXPECT_FLOAT_EQ(regionsCommented(comment).front()->opacity(), 0.6f);

    // Dropped, loaded again, and dropped while the new build runs.
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(MXImportedActorStudyModel);
    EXPECT_TRUE(cache->isEmpty());
    EXPECT_TRUE(regionsCommented(comment).empty());
    view3d::SectionCuts(view).loadOutlineForModelAtIndex(MXImportedActorStudyModel);
    ASSERT_TRUE(cache->isBuilding());
    EXPECT_EQ(regionsCommented(comment).size(), 1u);  // the computed outline at once
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(MXImportedActorStudyModel);
    EXPECT_TRUE(cache->isBuilding());
    finishOutlineBuilds();
    EXPECT_FALSE(cache->isBuilding());
    EXPECT_TRUE(cache->isEmpty());
    EXPECT_FALSE(cache->deletionRequested());
    EXPECT_TRUE(regionsCommented(comment).empty());
    // A slot outside 0..3 is not a cache.
    view3d::SectionCuts(view).deleteOutlineForModelAtIndex(4);
}


// A left-button release in the workspace window draws the cut of the model being matched on the
// middle transverse view, in matching mode only.
TEST_F(View3DPlanning, ReleaseInTheWorkspaceDrawsTheMatchedModelsCutInMatchingModeOnly) {
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    const DCMPix* image = transverse()->curDCM();
    ASSERT_NE(image, nullptr);
    const QPointF centre(image->pwidth() / 2.0, image->pheight() / 2.0);
    putBall(patientPointOfImage(centre, 0.5f), 3.0);
    finishOutlineBuilds();
    const QString comment = QStringLiteral("Maxillon Model Object0");
    QWidget* window = filter->cprController()->window();
    double time = filter->workspaceInput().lastEventTimestamp() + 100.0;
    const auto release = [&] {
        const QPointF inWindow = transverse()->ConvertFromGL2NSView(centre) + QPointF(transverse()->mapTo(window, QPoint(0, 0)));
        filter->handleEvent(platform::Event::mouseEvent(platform::EventType::LeftMouseUp, inWindow, platform::ModifierFlag::DeviceBase, 1,
                                                        time += 1.0, window),
                            filter->cprController());
    };
    for (const long mode : {long(MXSRModeNone), long(MXSRModeICP)}) {
        SCOPED_TRACE(mode);
        cpr::SectionOutlines(*filter).removeRegions(comment);
        ASSERT_TRUE(regionsCommented(comment).empty());
        state().mode = mode;
        release();
        EXPECT_EQ(regionsCommented(comment).size(), mode == MXSRModeICP ? 1u : 0u);
    }
    state().mode = MXSRModeNone;
}

}  // namespace
