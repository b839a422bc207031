// The articulator in a 3D view: three occlusal picks with tool 105 set it up and end the picking,
// its window's sliders, fields and steppers move the antagonist (model slot 2) to the articulator's
// pose, refused values leave the antagonist where it was, the antagonist is written at rest while
// the view keeps the opening, and the window goes with the 3D window.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include <vtkActor.h>
#include <vtkDataSet.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkProperty.h>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/AnnouncementCount.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace articulator_view_test {

using mx::MXArticulator;
using mx::MXArticulatorWindowController;
using mx::SRViewMXArticulator;
using platform::Point3D;

// Millimetres: how far the antagonist may be from where the articulator puts it.
constexpr double kTolerance = 1e-6;

// The occlusal plane drawn for a Bonwill point B and the two occlusal points o1, o2, worked out
// here from the points alone: its far edge 60 mm long, centred 10 mm beyond the occlusal points'
// midpoint M (away from B), its near edge 42 mm long, centred on B, both edges parallel to the line
// through the occlusal points; the corners in the order far right-hand end (smaller x), near
// right-hand end, near left-hand end, far left-hand end (the right-hand direction taken from o2
// towards o1 when o1 has the smaller x, else from o1 towards o2).
std::array<Point3D, 4> occlusalPlaneCorners(const Point3D& B, const Point3D& o1, const Point3D& o2) {
    const auto along = [](const Point3D& from, const Point3D& to) {
        const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        return Point3D{dx / length, dy / length, dz / length};
    };
    const auto at = [](const Point3D& p, const Point3D& d1, double s1, const Point3D& d2, double s2) {
        return Point3D{p.x + s1 * d1.x + s2 * d2.x, p.y + s1 * d1.y + s2 * d2.y, p.z + s1 * d1.z + s2 * d2.z};
    };
    const Point3D M{(o1.x + o2.x) / 2, (o1.y + o2.y) / 2, (o1.z + o2.z) / 2};
    const Point3D right = o2.x > o1.x ? along(o2, o1) : along(o1, o2);
    const Point3D back = along(B, M);
    return {at(M, right, 30, back, 10), at(B, right, 21, back, 0), at(B, right, -21, back, 0), at(M, right, -30, back, 10)};
}

class ArticulatorView : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        mx::models::Jaw(view).setIsMaxillary(false);
        ASSERT_TRUE(mxtest::putModel(view, 2));
        articulator().loadMXArticulator();
        ASSERT_NE(model(), nullptr);
    }
    void TearDown() override {
        if (view) articulator().closeArticulatorWindow();
        mxtest::clock().drain();
    }
    SRViewMXArticulator articulator() const { return SRViewMXArticulator(view); }
    MXArticulator* model() const { return articulator().getArticulator(); }
    vtkActor* antagonist() const { return mx::SRViewMXModels(view).importedActorAtIndex(2); }
    MXArticulatorWindowController* start() {
        articulator().startMXArticulator();
        mxtest::clock().drain();
        return articulator().articulatorWindowController();
    }
    Point3D antagonistPosition() const {
        double p[3];
        antagonist()->GetPosition(p);
        return Point3D::fromArray(p);
    }
    // Where the antagonist's pose puts a point of the jaw at rest.
    Point3D placed(const Point3D& p) const {
        const double rest[4] = {p.x, p.y, p.z, 1.0};
        double moved[4];
        antagonist()->GetMatrix()->MultiplyPoint(rest, moved);
        return {moved[0], moved[1], moved[2]};
    }
    static void expectNear(const Point3D& actual, const Point3D& expected, const std::string& what) {
        EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
    }
    // The antagonist stands where the articulator's movement puts the jaw: turned by its
    // orientation, the condyles on the moved condyles and the incisal point on the moved Bonwill
    // point, whatever the actor's own origin.
    void expectAntagonistFollows(const std::string& what) const {
        expectNear(placed(model()->leftCondylarPoint()), model()->dynLeft(), what + ": left condyle");
        expectNear(placed(model()->rightCondylarPoint()), model()->dynRight(), what + ": right condyle");
        expectNear(placed(model()->bonwillPoint()), model()->dynBonwillPoint(), what + ": incisal point");
        const Point3D o = model()->getOrientation();
        double orientation[3];
        antagonist()->GetOrientation(orientation);
        EXPECT_NEAR(orientation[0], o.x, 1e-6) << what;
        EXPECT_NEAR(orientation[1], o.y, 1e-6) << what;
        EXPECT_NEAR(orientation[2], o.z, 1e-6) << what;
    }
    // The antagonist where it was put: no movement at all.
    void expectAntagonistAtRest(const std::string& what) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(antagonist()->GetMatrix()->GetElement(i, j), i == j ? 1.0 : 0.0, 1e-12) << what;
    }
    void pick(const Point3D& point) const {
        const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolOcclusalPoint);
        ASSERT_TRUE(tool && tool->pick);
        const double xyz[3] = {point.x, point.y, point.z};
        tool->pick(view, 0, xyz);
    }

    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
};

TEST_F(ArticulatorView, ThreePicksSetTheArticulatorAndEndThePicking) {
    MXArticulatorWindowController* window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(articulator().articulatorActors().size(), 12);
    mx::SRControllerMXAdd tools(controller.get());
    tools.mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolSmileLine));
    const long before = tools.mx_getMXCurrentTool();
    ASSERT_EQ(before, mx::MXSRToolSmileLine);

    window->window()->findChild<QPushButton*>(QStringLiteral("addOcclusalPointsButton"))->click();
    mxtest::clock().drain();
    EXPECT_TRUE(articulator().isAddingOcclusalPoints());
    EXPECT_EQ(tools.mx_getMXCurrentTool(), mx::MXSRToolOcclusalPoint);
    EXPECT_TRUE(articulator().articulatorActors().isEmpty());

    const Point3D left{-22, 12, 8}, front{1, -30, 2}, right{21, 14, 9};
    pick(left);
    pick(front);
    EXPECT_TRUE(articulator().isAddingOcclusalPoints());
    EXPECT_EQ(articulator().occlusalPointTool()->point3DPositionArray().size(), 2);
    EXPECT_TRUE(articulator().articulatorActors().isEmpty());
    pick(right);
    mxtest::clock().drain();
    EXPECT_FALSE(articulator().isAddingOcclusalPoints());
    EXPECT_EQ(tools.mx_getMXCurrentTool(), before);
    EXPECT_TRUE(articulator().occlusalPointTool()->point3DPositionArray().isEmpty());
    EXPECT_EQ(articulator().articulatorActors().size(), 12);
    EXPECT_EQ(model()->bonwillPoint(), front);
    EXPECT_EQ(model()->occlusalPoint1(), left);
    EXPECT_EQ(model()->occlusalPoint2(), right);
    // The picks do not move the antagonist.
    EXPECT_EQ(antagonistPosition(), Point3D(0, 0, 0));
}

TEST_F(ArticulatorView, BackspaceAfterTwoPicksGivesTheStartValues) {
    MXArticulatorWindowController* window = start();
    ASSERT_TRUE(model()->setAngleZ(7));
    window->configure();
    window->openingSlider()->setValue(80);
    mxtest::clock().drain();
    expectAntagonistFollows("opened");
    articulator().startAddingPoints();
    pick({-22, 12, 8});
    pick({1, -30, 2});
    mx::view3d::Tools::find(mx::MXSRToolOcclusalPoint)->deleteKey(view);
    EXPECT_TRUE(articulator().occlusalPointTool()->point3DPositionArray().isEmpty());
    EXPECT_EQ(model()->getArticulatorProperties(), MXArticulator().getArticulatorProperties());
    // The view announces the articulator's change; the window shows it once the queue is drained.
    mxtest::clock().drain();
    EXPECT_EQ(window->field("sagittalAngleTextField")->text(), QStringLiteral("0"));
    EXPECT_EQ(window->openingSlider()->value(), 0);
    EXPECT_EQ(window->field("openingTextField")->text(), QStringLiteral("0"));
    EXPECT_EQ(window->articulator(), model());
    // The antagonist goes back to rest with the articulator.
    expectAntagonistAtRest("after backspace");
    // The window's refresh takes no undo step and announces nothing.
    EXPECT_TRUE(refreshfx::refreshOnlyShows(nullptr, [&] { window->configure(); }));
    // The window's sliders still move the articulator drawn in the view.
    articulator().endAddingPoints();
    window->openingSlider()->setValue(50);
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(model()->biteOpening(), 5.0);
    expectAntagonistFollows("slider after backspace");
}

// One key on the opening slider is one announcement of the articulator: the opening takes the
// slider's step, the antagonist follows and the field shows the value. A value the articulator
// refuses is no announcement and leaves the articulator as it was. The refresh the announcement
// brings changes nothing in the view (the antagonist, the articulator's actors) or the articulator.
TEST_F(ArticulatorView, OneKeyIsOneAnnouncementTheAntagonistFollowsAndTheRefreshChangesNothing) {
    MXArticulatorWindowController* window = start();
    ASSERT_NE(window, nullptr);
    window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    QSlider* opening = window->openingSlider();
    const double step = opening->singleStep() / MXArticulatorWindowController::kSliderStepsPerUnit;
    EXPECT_EQ(announcefx::announcementsDuring(mx::MXAnalysisDidChangeNotification, view, [&] { QTest::keyClick(opening, Qt::Key_Right); }), 1);
    EXPECT_DOUBLE_EQ(model()->biteOpening(), step);
    expectAntagonistFollows("one key");
    EXPECT_EQ(window->field("openingTextField")->text(), MXArticulatorWindowController::numberText(step));
    // A typed value the articulator refuses (no geometry for it): nothing announced, the
    // articulator keeps its values and the field shows the kept one again.
    const QVariantList before = model()->getArticulatorProperties();
    QLineEdit* field = window->field("intercondylarDistanceTextField");
    EXPECT_EQ(announcefx::announcementsDuring(mx::MXAnalysisDidChangeNotification, view, [&] {
                  field->setText(QStringLiteral("210"));
                  QTest::keyClick(field, Qt::Key_Return);
              }),
              0);
    EXPECT_EQ(model()->getArticulatorProperties(), before);
    EXPECT_EQ(field->text(), MXArticulatorWindowController::numberText(model()->interCondylarDistance()));
    const auto articulatorBytes = [this] { return QVariant(model()->getArticulatorProperties()).toString().toUtf8() + QByteArray::number(model()->interCondylarDistance()); };
    EXPECT_TRUE(refreshfx::refreshChangesNothing({view, articulatorBytes, nullptr},
                                                 refreshfx::announcedTo(mx::MXAnalysisDidChangeNotification, view,
                                                                        platform::Announcements::Kinds(mx::analysis::AnalysisChange::Articulator))));
}

// Every control of the window gives its value to the articulator; accepted values move the
// antagonist to the articulator's pose, refused ones leave articulator, antagonist and control.
TEST_F(ArticulatorView, ControlsMoveTheAntagonistAndRefuseValuesWithoutGeometry) {
    MXArticulatorWindowController* window = start();
    ASSERT_NE(window, nullptr);
    window->openingSlider()->setValue(100);
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(model()->biteOpening(), 10.0);
    expectAntagonistFollows("opening slider");
    // The worked example: the incisal point moves by (0, -4.825, 8.759).
    const Point3D incisal = placed(model()->bonwillPoint());
    EXPECT_NEAR(incisal.x, 0.0, 1e-3);
    EXPECT_NEAR(incisal.y, -35.0 - 4.825, 1e-3);
    EXPECT_NEAR(incisal.z, 8.759, 1e-3);
    EXPECT_EQ(window->field("openingTextField")->text(), QStringLiteral("10"));

    window->protrusionSlider()->setValue(15);
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(model()->biteProtrusion(), 1.5);
    expectAntagonistFollows("protrusion slider");
    window->laterotrusionSlider()->setValue(-30);
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(model()->biteLaterotrusion(), -3.0);
    expectAntagonistFollows("laterotrusion slider");

    const struct {
        const char* field;
        const char* text;
        double (MXArticulator::*getter)() const;
        double expected;  // the articulator's value afterwards
        QString shown;    // the field's text afterwards
        bool refused;
        const char* alert;  // the refusal's message, for a text that is no number in the field's range
    } typed[] = {
        {"openingTextField", "12.5", &MXArticulator::biteOpening, 12.5, QStringLiteral("12.5"), false, nullptr},
        {"openingTextField", "abc", &MXArticulator::biteOpening, 12.5, QStringLiteral("12.5"), true, "Opening (mm) takes a number from 0 to 40."},
        {"openingTextField", "500", &MXArticulator::biteOpening, 12.5, QStringLiteral("12.5"), true, "Opening (mm) takes a number from 0 to 40."},
        {"openingTextField", "nan", &MXArticulator::biteOpening, 12.5, QStringLiteral("12.5"), true, "Opening (mm) takes a number from 0 to 40."},
        {"protrusionTextField", "2", &MXArticulator::biteProtrusion, 2.0, QStringLiteral("2"), false, nullptr},
        {"laterotrusionTextField", "-211", &MXArticulator::biteLaterotrusion, -3.0, QStringLiteral("-3"), true,
         "Laterotrusion (mm) takes a number from -10 to 10."},
        {"laterotrusionTextField", "4", &MXArticulator::biteLaterotrusion, 4.0, QStringLiteral("4"), false, nullptr},
        // Within the stepper's range but without geometry: the articulator refuses it by itself.
        {"intercondylarDistanceTextField", "210", &MXArticulator::interCondylarDistance, 105.0, QStringLiteral("105"), true, nullptr},
        {"intercondylarDistanceTextField", "100", &MXArticulator::interCondylarDistance, 100.0, QStringLiteral("100"), false, nullptr},
        {"bonwillSideDistanceTextField", "110", &MXArticulator::bonwillSideDistance, 110.0, QStringLiteral("110"), false, nullptr},
        {"condylarAngleTextField", "40", &MXArticulator::condylarAngle, 40.0, QStringLiteral("40"), false, nullptr},
        {"balkwillAngleTextField", "inf", &MXArticulator::balkwillAngle, 22.0, QStringLiteral("22"), true,
         "Balkwill angle (°) takes a number from -90 to 90."},
        {"sideShiftTextField", "1", &MXArticulator::sideShift, 1.0, QStringLiteral("1"), false, nullptr},
        {"sagittalAngleTextField", "-4", &MXArticulator::angleZ, -4.0, QStringLiteral("-4"), false, nullptr},
    };
    for (const auto& c : typed) {
        QLineEdit* field = window->field(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const Point3D before = antagonistPosition();
        if (c.alert) mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(QString::fromUtf8(c.alert));
        field->setText(QString::fromLatin1(c.text));
        window->controlTextDidEndEditing(field);
        mxtest::clock().drain();
        EXPECT_DOUBLE_EQ((model()->*c.getter)(), c.expected) << c.field << " " << c.text;
        EXPECT_EQ(field->text(), c.shown) << c.field << " " << c.text;
        // Typed values move the antagonist as the sliders do; the view and the model agree.
        expectAntagonistFollows(c.text);
        if (c.refused) {
            EXPECT_EQ(antagonistPosition(), before) << c.text;
        } else {
            EXPECT_NE(antagonistPosition(), before) << c.text;
        }
    }
    // The sliders follow typed movements.
    EXPECT_EQ(window->openingSlider()->value(), 125);

    // Steppers: their value into the field, then as typed; a refused step springs back.
    window->stepper("sideShiftStepper")->setValue(4.5);
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(model()->sideShift(), 4.5);
    EXPECT_EQ(window->field("sideShiftTextField")->text(), QStringLiteral("4.5"));
    expectAntagonistFollows("side shift stepper");
    const Point3D before = antagonistPosition();
    // A side of 50.2 (condyles 100 apart) leaves the triangle too low for an opening of 12.5.
    window->stepper("bonwillSideDistanceStepper")->setValue(50.2);
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(model()->bonwillSideDistance(), 110.0);
    EXPECT_EQ(window->field("bonwillSideDistanceTextField")->text(), QStringLiteral("110"));
    EXPECT_DOUBLE_EQ(window->stepper("bonwillSideDistanceStepper")->value(), 110.0);
    EXPECT_EQ(antagonistPosition(), before);
}

// Typed as the user types, on either jaw: each field takes the range of its slider or stepper,
// limits included; a value just past a limit and text that is no finite number are refused with
// one alert naming the field and its range, and the articulator and the antagonist stay as they
// were.
TEST_F(ArticulatorView, TypedValuesTakeTheRangeOfTheirControlOnEitherJaw) {
    const struct {
        const char* field;
        const char* caption;
        double minimum, maximum;
        double (MXArticulator::*getter)() const;
        // Whether the articulator takes the limit: condyles 300 mm apart, or Bonwill sides of 10 mm,
        // leave it without geometry, and it keeps its value by itself.
        bool minimumTaken = true, maximumTaken = true;
    } fields[] = {
        {"openingTextField", "Opening (mm)", 0.0, 40.0, &MXArticulator::biteOpening},
        {"protrusionTextField", "Protrusion (mm)", 0.0, 10.0, &MXArticulator::biteProtrusion},
        {"laterotrusionTextField", "Laterotrusion (mm)", -10.0, 10.0, &MXArticulator::biteLaterotrusion},
        {"intercondylarDistanceTextField", "Intercondylar distance (mm)", 10.0, 300.0, &MXArticulator::interCondylarDistance, true, false},
        {"bonwillSideDistanceTextField", "Bonwill side distance (mm)", 10.0, 300.0, &MXArticulator::bonwillSideDistance, false, true},
        {"condylarAngleTextField", "Condylar angle (°)", -90.0, 90.0, &MXArticulator::condylarAngle},
        {"balkwillAngleTextField", "Balkwill angle (°)", -90.0, 90.0, &MXArticulator::balkwillAngle},
        {"sideShiftTextField", "Side shift (mm)", 0.0, 20.0, &MXArticulator::sideShift},
        {"sagittalAngleTextField", "Sagittal angle (°)", -90.0, 90.0, &MXArticulator::angleZ},
    };
    for (const bool maxilla : {false, true}) {
        SCOPED_TRACE(maxilla ? "maxilla" : "mandible");
        mx::models::Jaw(view).setIsMaxillary(maxilla);
        MXArticulatorWindowController* window = start();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(model()->isMaxillary(), maxilla);
        for (const auto& f : fields) {
            SCOPED_TRACE(f.field);
            QLineEdit* field = window->field(f.field);
            ASSERT_NE(field, nullptr);
            // A limit is no refusal of the window (no alert).
            for (const bool upper : {false, true}) {
                const double limit = upper ? f.maximum : f.minimum;
                const double before = (model()->*f.getter)();
                const size_t alerts = mxtest::responder().shown().size();
                panelfx::type(field, QString::number(limit));
                EXPECT_EQ(mxtest::responder().shown().size(), alerts) << limit;
                EXPECT_EQ((model()->*f.getter)(), (upper ? f.maximumTaken : f.minimumTaken) ? limit : before) << limit;
            }
            const double kept = (model()->*f.getter)();
            const Point3D position = antagonistPosition();
            const QString message = QStringLiteral("%1 takes a number from %2 to %3.")
                                        .arg(QString::fromUtf8(f.caption), QString::number(f.minimum), QString::number(f.maximum));
            for (const QString& typed : {QString::number(f.minimum - 0.01), QString::number(f.maximum + 0.01), QStringLiteral("nan"),
                                         QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e400"), QString(),
                                         QStringLiteral("abc")}) {
                SCOPED_TRACE(typed.toStdString());
                mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(message);
                const size_t alerts = mxtest::responder().shown().size();
                panelfx::type(field, typed);
                mxtest::clock().drain();
                EXPECT_EQ(mxtest::responder().shown().size(), alerts + 1);
                EXPECT_EQ((model()->*f.getter)(), kept);
                EXPECT_EQ(field->text(), MXArticulatorWindowController::numberText(kept));
                EXPECT_EQ(antagonistPosition(), position);
            }
        }
        // Typed limits that the articulator takes move the antagonist as the sliders do.
        panelfx::type(window->field("openingTextField"), QStringLiteral("0"));
        panelfx::type(window->field("openingTextField"), QStringLiteral("40"));
        mxtest::clock().drain();
        EXPECT_EQ(model()->biteOpening(), 40.0);
        expectAntagonistFollows("opening 40");
        window->close();
        articulator().deleteAllOcclusalPoints();
    }
}

// The antagonist (a model whose origin is its centre of mass, far from the Bonwill point) turns
// about the articulator's condyles: after the window's sliders open, protrude and move the jaw
// sideways its condyle points are on the moved condyles and its incisal point on the moved Bonwill
// point, in both jaws, for picked occlusal points and a sagittal angle too; with the sliders back at
// 0 it is where it was.
TEST_F(ArticulatorView, AntagonistTurnsAboutTheCondyles) {
    const struct {
        const char* name;
        bool maxillary;
        bool picked;          // occlusal points picked with the window's button
        double sagittalAngle; // the stepper
        int opening, protrusion, laterotrusion;  // slider steps (tenths of a millimetre)
    } cases[] = {
        {"mandibular opening", false, false, 0, 100, 0, 0},
        {"maxillary opening", true, false, 0, 100, 0, 0},
        {"mandibular protrusion", false, false, 0, 0, 30, 0},
        {"maxillary protrusion", true, false, 0, 0, 30, 0},
        {"mandibular laterotrusion to the left", false, false, 0, 0, 0, 50},
        {"mandibular laterotrusion to the right", false, false, 0, 0, 0, -50},
        {"maxillary laterotrusion to the right", true, false, 0, 0, 0, -50},
        {"mandibular, all three to the right, picked points", false, true, 0, 150, 20, -40},
        {"maxillary, all three to the left, picked points", true, true, 0, 150, 20, 40},
        {"mandibular, all three, sagittal angle 8", false, false, 8, 120, 10, 30},
        {"maxillary, the sliders' far ends", true, true, -5, 400, 100, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mx::models::Jaw(view).setIsMaxillary(c.maxillary);
        MXArticulatorWindowController* window = start();
        ASSERT_NE(window, nullptr);
        if (c.picked) {
            window->window()->findChild<QPushButton*>(QStringLiteral("addOcclusalPointsButton"))->click();
            mxtest::clock().drain();
            for (const Point3D& p : {Point3D(-22, 12, 8), Point3D(1, -30, 2), Point3D(21, 14, 9)}) pick(p);
            ASSERT_EQ(model()->bonwillPoint(), Point3D(1, -30, 2));
        }
        window->stepper("sagittalAngleStepper")->setValue(c.sagittalAngle);
        mxtest::clock().drain();
        ASSERT_DOUBLE_EQ(model()->angleZ(), c.sagittalAngle);
        ASSERT_EQ(model()->isMaxillary(), c.maxillary);
        window->openingSlider()->setValue(c.opening);
        mxtest::clock().drain();
        window->protrusionSlider()->setValue(c.protrusion);
        mxtest::clock().drain();
        window->laterotrusionSlider()->setValue(c.laterotrusion);
        mxtest::clock().drain();
        ASSERT_DOUBLE_EQ(model()->biteOpening(), c.opening / 10.0);
        ASSERT_DOUBLE_EQ(model()->biteLaterotrusion(), c.laterotrusion / 10.0);
        // The moved points are where the articulator's own picture shows them.
        expectAntagonistFollows(c.name);
        // The jaw really moved.
        EXPECT_GT(std::hypot(placed(model()->bonwillPoint()).x - model()->bonwillPoint().x,
                             placed(model()->bonwillPoint()).y - model()->bonwillPoint().y,
                             placed(model()->bonwillPoint()).z - model()->bonwillPoint().z),
                  0.1);

        window->openingSlider()->setValue(0);
        mxtest::clock().drain();
        window->protrusionSlider()->setValue(0);
        mxtest::clock().drain();
        window->laterotrusionSlider()->setValue(0);
        mxtest::clock().drain();
        expectAntagonistAtRest("sliders back at 0");
        mx::view3d::Tools::find(mx::MXSRToolOcclusalPoint)->deleteKey(view);
    }
}

TEST_F(ArticulatorView, AntagonistIsWrittenAtRestAndStaysOpenOnScreen) {
    MXArticulatorWindowController* window = start();
    window->openingSlider()->setValue(100);
    mxtest::clock().drain();
    window->protrusionSlider()->setValue(25);
    mxtest::clock().drain();
    window->laterotrusionSlider()->setValue(20);
    mxtest::clock().drain();
    const QVariantList open = model()->getArticulatorProperties();
    vtkNew<vtkMatrix4x4> openMatrix;
    openMatrix->DeepCopy(antagonist()->GetMatrix());

    const mx::MXModelFileSnapshot snapshot = mx::models::Files(view).modelFileSnapshot(2);
    ASSERT_TRUE(snapshot.matrix);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(snapshot.matrix->GetElement(i, j), i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    mxtest::clock().drain();
    EXPECT_EQ(model()->getArticulatorProperties(), open);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(antagonist()->GetMatrix()->GetElement(i, j), openMatrix->GetElement(i, j));

    // Off the main thread neither the movements nor the pose change.
    std::thread worker([this] {
        articulator().resetOpeningForArchive();
        articulator().applyJawMovementsToActor(antagonist());
    });
    worker.join();
    EXPECT_EQ(model()->getArticulatorProperties(), open);
    expectAntagonistFollows("after the worker");
    // A restore without a reset keeps the movements.
    articulator().restoreOpeningForArchive();
    EXPECT_EQ(model()->getArticulatorProperties(), open);
}

// Resets nest: a second reset before the restore keeps the movements of the first (the antagonist
// stays at rest), and the restore opens the jaw again as it was.
TEST_F(ArticulatorView, ASecondResetKeepsTheMovementsOfTheFirst) {
    MXArticulatorWindowController* window = start();
    window->openingSlider()->setValue(120);
    mxtest::clock().drain();
    window->laterotrusionSlider()->setValue(-25);
    mxtest::clock().drain();
    const QVariantList open = model()->getArticulatorProperties();
    articulator().resetOpeningForArchive();
    expectAntagonistAtRest("first reset");
    articulator().resetOpeningForArchive();
    expectAntagonistAtRest("second reset");
    EXPECT_DOUBLE_EQ(model()->biteOpening(), 0.0);
    articulator().restoreOpeningForArchive();
    EXPECT_EQ(model()->getArticulatorProperties(), open);
    expectAntagonistFollows("restored");
    // A further restore changes nothing.
    articulator().restoreOpeningForArchive();
    EXPECT_EQ(model()->getArticulatorProperties(), open);
}

TEST_F(ArticulatorView, WindowIsReusedAndClosesWithThe3DWindow) {
    MXArticulatorWindowController* window = start();
    EXPECT_EQ(start(), window);
    // Closing the window ends the articulator in the view.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(articulator().articulatorActors().isEmpty());
    EXPECT_FALSE(articulator().occlusalPointTool()->isActive());
    EXPECT_EQ(start(), window);
    EXPECT_TRUE(window->isVisible());

    // The 3D window closes (its models go with it).
    const vtkSmartPointer<vtkActor> kept = antagonist();
    const QVariantList values = model()->getArticulatorProperties();
    mx::view3d::WorkspaceSteps::run(mx::view3d::Phase::End, view);
    mxtest::clock().drain();
    EXPECT_FALSE(window->isVisible());
    // Once the 3D window is gone its controls act on nothing.
    window->openingSlider()->setValue(200);
    mxtest::clock().drain();
    window->addOcclusalPoints();
    mxtest::clock().drain();
    EXPECT_EQ(model()->getArticulatorProperties(), values);
    EXPECT_EQ(Point3D::fromArray(kept->GetPosition()), Point3D(0, 0, 0));
    EXPECT_FALSE(articulator().isAddingOcclusalPoints());
}

// The twelve actors: spheres of the points (cyan) and of the moved points (yellow), the two
// Bonwill triangles as wireframes, the upright rectangle and the occlusal plane half transparent.
TEST_F(ArticulatorView, ActorsShowThePointsAndTheMovedPoints) {
    start();
    // No coordinate of the points is 0 or shared with another.
    ASSERT_TRUE(model()->setOcclusalPoint1({-22, 12, 8}, {1.5, -30, 2.5}, {21, 14, 9}));
    ASSERT_TRUE(model()->setAngleZ(6));
    ASSERT_TRUE(model()->setBiteOpening(10));
    ASSERT_TRUE(model()->setBiteLaterotrusion(-4));
    articulator().displayArticulatorActors();
    const mx::MXActorArray& actors = articulator().articulatorActors();
    ASSERT_EQ(actors.size(), 12);
    const Point3D cyan{0, 1, 1}, yellow{1, 1, 0};
    const MXArticulator& m = *model();
    const Point3D B = m.bonwillPoint(), C = m.rotationPoint();
    const std::array<Point3D, 4> plane = occlusalPlaneCorners({1.5, -30, 2.5}, {-22, 12, 8}, {21, 14, 9});
    const struct {
        const char* name;
        Point3D colour;
        double opacity;
        bool wireframe;
        double radius;  // spheres only
        Point3D centre;
        std::vector<Point3D> corners;  // triangles and quadrilaterals, in order
    } expected[] = {
        {"Bonwill point", cyan, 1, false, 1.0, model()->bonwillPoint(), {}},
        {"left condyle", cyan, 1, false, 1.5, model()->leftCondylarPoint(), {}},
        {"right condyle", cyan, 1, false, 1.5, model()->rightCondylarPoint(), {}},
        {"occlusal point 1", cyan, 1, false, 1.0, model()->occlusalPoint1(), {}},
        {"occlusal point 2", cyan, 1, false, 1.0, model()->occlusalPoint2(), {}},
        {"moved left condyle", yellow, 1, false, 1.0, model()->dynLeft(), {}},
        {"moved right condyle", yellow, 1, false, 1.0, model()->dynRight(), {}},
        {"moved Bonwill point", yellow, 1, false, 1.0, model()->dynBonwillPoint(), {}},
        {"Bonwill triangle", cyan, 1, true, 0, {}, {m.leftCondylarPoint(), m.rightCondylarPoint(), B}},
        {"moved Bonwill triangle", yellow, 1, true, 0, {}, {m.dynLeft(), m.dynRight(), m.dynBonwillPoint()}},
        // The rotation centre and the Bonwill point on one diagonal.
        {"upright rectangle", cyan, 0.5, false, 0, {}, {C, {B.x, B.y, C.z}, B, {C.x, C.y, B.z}}},
        {"occlusal plane", cyan, 0.5, false, 0, {}, {plane[0], plane[1], plane[2], plane[3]}},
    };
    for (int i = 0; i < 12; ++i) {
        const auto& e = expected[i];
        vtkProperty* property = actors.at(i)->GetProperty();
        const double* colour = property->GetColor();
        EXPECT_EQ(Point3D::fromArray(colour), e.colour) << e.name;
        EXPECT_DOUBLE_EQ(property->GetOpacity(), e.opacity) << e.name;
        EXPECT_EQ(property->GetRepresentation() == VTK_WIREFRAME, e.wireframe) << e.name;
        if (e.radius > 0) {
            double b[6];
            actors.at(i)->GetBounds(b);
            EXPECT_NEAR((b[0] + b[1]) / 2, e.centre.x, 0.05) << e.name;
            EXPECT_NEAR((b[2] + b[3]) / 2, e.centre.y, 0.05) << e.name;
            EXPECT_NEAR((b[4] + b[5]) / 2, e.centre.z, 0.05) << e.name;
            EXPECT_NEAR((b[1] - b[0]) / 2, e.radius, 0.05) << e.name;
        }
        if (!e.corners.empty()) {
            vtkDataSet* shape = actors.at(i)->GetMapper()->GetInput();
            ASSERT_EQ(shape->GetNumberOfPoints(), vtkIdType(e.corners.size())) << e.name;
            for (size_t k = 0; k < e.corners.size(); ++k) {
                const Point3D corner = Point3D::fromArray(shape->GetPoint(vtkIdType(k)));
                EXPECT_NEAR(corner.x, e.corners[k].x, 1e-4) << e.name << " corner " << k;
                EXPECT_NEAR(corner.y, e.corners[k].y, 1e-4) << e.name << " corner " << k;
                EXPECT_NEAR(corner.z, e.corners[k].z, 1e-4) << e.name << " corner " << k;
            }
        }
    }
    // While points are picked nothing is drawn.
    articulator().startAddingPoints();
    articulator().displayArticulatorActors();
    EXPECT_TRUE(articulator().articulatorActors().isEmpty());
}

// The occlusal plane drawn after three picks with the window's button and tool 105 stands where the
// picked points put it, on either jaw, whichever pick is the Bonwill point and whichever side the
// first occlusal point lies on.
TEST_F(ArticulatorView, TheOcclusalPlaneStandsOnThePickedPoints) {
    const struct {
        const char* name;
        bool maxillary;
        Point3D picks[3];
        int bonwill;  // which pick is the most anterior one
    } cases[] = {
        {"lower jaw, the front picked second", false, {{-22, 12, 8}, {1.5, -30, 2.5}, {21, 14, 9}}, 1},
        {"lower jaw, the front picked first, the left side first", false, {{-3, -28, 1}, {24, 9, 11}, {-19, 15, 6}}, 0},
        {"upper jaw, the front picked last", true, {{-25, 18, -6}, {23, 16, -9}, {2, -33, -1}}, 2},
        {"upper jaw, the front picked first, the left side first", true, {{0.5, -31, -2}, {20, 11, -7}, {-21, 13, -10}}, 0},
        {"a tilted arch, the occlusal points at very different heights", false, {{-18, 10, 2}, {0, -36, 4}, {22, 8, 19}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mx::models::Jaw(view).setIsMaxillary(c.maxillary);
        MXArticulatorWindowController* window = start();
        ASSERT_NE(window, nullptr);
        window->window()->findChild<QPushButton*>(QStringLiteral("addOcclusalPointsButton"))->click();
        mxtest::clock().drain();
        for (const Point3D& p : c.picks) pick(p);
        mxtest::clock().drain();
        EXPECT_EQ(model()->isMaxillary(), c.maxillary);
        const mx::MXActorArray& actors = articulator().articulatorActors();
        ASSERT_EQ(actors.size(), 12);
        Point3D occlusal[2];
        for (int i = 0, k = 0; i < 3; ++i)
            if (i != c.bonwill) occlusal[k++] = c.picks[i];
        const std::array<Point3D, 4> corners = occlusalPlaneCorners(c.picks[c.bonwill], occlusal[0], occlusal[1]);
        vtkDataSet* plane = actors.at(11)->GetMapper()->GetInput();
        ASSERT_EQ(plane->GetNumberOfPoints(), 4);
        for (int k = 0; k < 4; ++k) {
            const Point3D corner = Point3D::fromArray(plane->GetPoint(vtkIdType(k)));
            EXPECT_NEAR(corner.x, corners[size_t(k)].x, 1e-4) << "corner " << k;
            EXPECT_NEAR(corner.y, corners[size_t(k)].y, 1e-4) << "corner " << k;
            EXPECT_NEAR(corner.z, corners[size_t(k)].z, 1e-4) << "corner " << k;
        }
        window->close();
    }
}

}  // namespace articulator_view_test
