// The calibration guide without the window: the diameter entry's reading, the block's geometry and
// list lines, the report's path, text and PDF, and the voxel build at a coarse grid (block size,
// five through-holes measured on cross-sections, the two marker pockets, a closed mesh), each
// hole's diameter and order at the build's own grid across the holes, the build's cancel and its
// memory refusal.
#include <gtest/gtest.h>

#include <stdexcept>

#include <new>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <vtkCutter.h>
#include <vtkMath.h>
#include <vtkFeatureEdges.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkStaticCleanPolyData.h>
#include <vtkStripper.h>
#include <vtkCellArray.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/Formatting.h"
#include "plugin/guide/logic/CalibrationGuide.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/Waits.h"
#include "tests/support/plugin/MeshChecks.h"

namespace calibrationguide_test {

using mx::MXVolumeContext;
using mx::guide::CalibrationBuild;
using mx::guide::CalibrationGeometry;
using mx::guide::CalibrationGuide;

QString poppler(const QString& tool, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return QString();
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(mxtest::kGuardMs) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CalibrationGuideLogic : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(CalibrationGuideLogic, DiameterEntries) {
    struct Case {
        const char* text;
        double expected;  // 0: refused
    };
    const Case cases[] = {
        {"5", 5.0},         {"5.25", 5.25},     {"5,25", 5.25},   {"5.25mm", 5.25}, {"5.5 ", 5.5},
        {"4,5", 4.5},       {" 4.5 mm", 4.5},   {"3.05", 3.05},   {"9.99", 9.99},   {"0.01", 0.01},
        {"5.", 5.0},        {",5", 0.5},        {"4.5.1", 0},     {"", 0},          {"abc", 0},
        {"0", 0},           {"0.0", 0},         {"10", 0},        {"10.0", 0},      {"-2", 0},
        {"mm", 0},          {".", 0},           {"4.5x2", 0},     {"4 5", 0},       {"5.25 mm extra", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = CalibrationGuide::parseInnerDiameter(QString::fromUtf8(c.text));
        if (c.expected == 0) {
            EXPECT_FALSE(value.has_value());
        } else {
            ASSERT_TRUE(value.has_value());
            EXPECT_DOUBLE_EQ(*value, c.expected);
        }
    }
}

TEST_F(CalibrationGuideLogic, GeometryTable) {
    struct Case {
        double radius;
        double diameters[5];
        double centres[5];
        double length, depth;
    };
    const Case cases[] = {
        {2.5, {5.2, 5.225, 5.25, 5.275, 5.3}, {5.6, 13.8125, 22.05, 30.3125, 38.6}, 44.25, 11.325},
        {2.0, {4.16, 4.18, 4.2, 4.22, 4.24}, {5.08, 12.25, 19.44, 26.65, 33.88}, 39.0, 10.26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const CalibrationGeometry g = CalibrationGeometry::forInnerRadius(c.radius);
        ASSERT_EQ(g.holes.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(g.holes[i].fit, 0.04 + 0.005 * i, 1e-12);
            EXPECT_NEAR(2.0 * g.holes[i].radius, c.diameters[i], 1e-9) << i;
            EXPECT_NEAR(g.holes[i].x, c.centres[i], 1e-9) << i;
        }
        EXPECT_NEAR(g.length, c.length, 1e-9);
        EXPECT_NEAR(g.depth, c.depth, 1e-9);
        EXPECT_DOUBLE_EQ(g.height, 7.0);
        // The last hole keeps a 3 mm wall to the end of the block.
        EXPECT_NEAR(g.length - (g.holes[4].x + g.holes[4].radius), 3.0, 1e-9);
        EXPECT_NEAR(g.smallPocketRadius, 2.1, 1e-6);
        EXPECT_NEAR(g.largePocketRadius, 2.625, 1e-6);
        EXPECT_EQ(g.smallPocketCentre[0], 0.0);
        EXPECT_NEAR(g.largePocketCentre[0], c.length, 1e-9);
        EXPECT_NEAR(g.smallPocketCentre[1], c.depth / 2, 1e-9);
        EXPECT_DOUBLE_EQ(g.largePocketCentre[2], 3.5);
        double b[6];
        g.blockMesh()->GetBounds(b);
        EXPECT_NEAR(b[1], c.length, 1e-5);
        EXPECT_NEAR(b[3], c.depth, 1e-5);
        EXPECT_EQ(mxtest::boundaryEdgeCount(g.blockMesh()), 0);
    }
}

TEST_F(CalibrationGuideLogic, ListLinesAndTexts) {
    const CalibrationGeometry g = CalibrationGeometry::forInnerRadius(2.5);
    EXPECT_EQ(CalibrationGuide::listLine(g.holes[0], false), QStringLiteral("5.20mm - 4.0% \n"));
    EXPECT_EQ(CalibrationGuide::listLine(g.holes[0], true), QStringLiteral("       5.20mm - 4.0% \n"));
    EXPECT_EQ(CalibrationGuide::listLine(g.holes[2], false), QStringLiteral("5.25mm - 5.0% \n"));
    EXPECT_EQ(CalibrationGuide::listLine(g.holes[4], false), QStringLiteral("5.30mm - 6.0% \n"));
    // Ties round down.
    EXPECT_EQ(CalibrationGuide::twoDigits(5.125), QStringLiteral("5.12"));
    EXPECT_EQ(CalibrationGuide::oneDigit(4.25), QStringLiteral("4.2"));
    const mx::guide::CalibrationTexts texts = CalibrationGuide::texts(g, g.blockMesh());
    EXPECT_EQ(texts.innerDiameter, QStringLiteral("5.00"));
    EXPECT_EQ(texts.list.count(QLatin1Char('\n')), 5);
    EXPECT_TRUE(texts.indentedList.startsWith(QStringLiteral("       5.20mm - 4.0% \n       5.2")));
    EXPECT_EQ(texts.size, QStringLiteral("Width:44.2mm Length:11.3mm Height:7.0mm"));
    EXPECT_EQ(CalibrationGuide::informationMessage(texts),
              QStringLiteral("Drill Sleeve Inner Diameter: \n5.00mm \n\nGenerated Diameters / Engineering Fit:\n") + texts.list +
                  QStringLiteral("\nCalibration Drill Guide Size:\nWidth:44.2mm Length:11.3mm Height:7.0mm\n\n"
                                 "A pdf file with these informations has been generated.\n"));
}

TEST_F(CalibrationGuideLogic, ReportPaths) {
    const char* cases[][2] = {
        {"/tmp/x/Guide", "/tmp/x/Guide.pdf"},          {"/tmp/x/Guide.stl", "/tmp/x/Guide.pdf"},
        {"/tmp/x/Guide.pdf", "/tmp/x/Guide.pdf"},      {"/tmp/x/my.guide.stl", "/tmp/x/my.guide.pdf"},
        {"/tmp/x/Guide.STL", "/tmp/x/Guide.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(CalibrationGuide::reportPath(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST_F(CalibrationGuideLogic, ReportReadsBackFromItsPdf) {
    const CalibrationGeometry g = CalibrationGeometry::forInnerRadius(2.5);
    const mx::guide::CalibrationTexts texts = CalibrationGuide::texts(g, g.blockMesh());
    const QDateTime date(QDate(2026, 3, 4), QTime(9, 7));
    const QString text = CalibrationGuide::reportText(texts.innerDiameter, texts.indentedList, texts.size, date);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n\n\n\n       MAXILLON - CALIBRATION REPORT\n\n\n       Date:\n") +
                                platform::localizedDateTimeString(date) +
                                QStringLiteral("\n\n\n       Drill Sleeve Inner Diameter:\n5.00mm\n\n")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Guide.pdf"));
    QString why;
    ASSERT_TRUE(CalibrationGuide::writeReport(text, path, &why)) << why.toStdString();
    const QString read = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (read.isNull()) GTEST_SKIP() << "pdftotext is not installed";
    for (const QString& expected : {QStringLiteral("MAXILLON - CALIBRATION REPORT"), QStringLiteral("Date:"),
                                    platform::localizedDateTimeString(date), QStringLiteral("Drill Sleeve Inner Diameter:"),
                                    QStringLiteral("5.00mm"), QStringLiteral("Generated Diameters / Engineering Fit:"),
                                    QStringLiteral("5.20mm - 4.0%"), QStringLiteral("5.30mm - 6.0%"),
                                    QStringLiteral("Calibration Drill Guide Size:"), texts.size})
        EXPECT_TRUE(read.contains(expected)) << expected.toStdString() << "\n" << read.toStdString();
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.2)? x 84(1\\.8|2) pts")))) << info.toStdString();

    // A folder that does not exist: refused, nothing written.
    const QString missing = dir.filePath(QStringLiteral("missing/Guide.pdf"));
    EXPECT_FALSE(CalibrationGuide::writeReport(text, missing, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
}

// The mesh cut by the plane at height z.
vtkSmartPointer<vtkCutter> sectionAt(vtkPolyData* mesh, double z) {
    vtkNew<vtkPlane> plane;
    plane->SetOrigin(0, 0, z);
    plane->SetNormal(0, 0, 1);
    auto cutter = vtkSmartPointer<vtkCutter>::New();
    cutter->SetInputData(mesh);
    cutter->SetCutFunction(plane);
    return cutter;
}

// The distances, in the plane z, of the mesh's section points within `window` of the axis (x, y).
std::vector<double> sectionRadii(vtkPolyData* mesh, double z, double x, double y, double window) {
    vtkSmartPointer<vtkCutter> cutter = sectionAt(mesh, z);
    cutter->Update();
    vtkPoints* points = cutter->GetOutput()->GetPoints();
    std::vector<double> radii;
    if (!points) return radii;
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
        double p[3];
        points->GetPoint(i, p);
        const double d = std::hypot(p[0] - x, p[1] - y);
        if (d < window) radii.push_back(d);
    }
    return radii;
}

double closestPointDistance(vtkPolyData* mesh, const double c[3]) {
    double best = std::numeric_limits<double>::max();
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        best = std::min(best, std::sqrt(vtkMath::Distance2BetweenPoints(p, c)));
    }
    return best;
}

TEST_F(CalibrationGuideLogic, BuiltBlockFollowsTheTableAtACoarseGrid) {
    constexpr double s = 0.1;
    const double spacing[3] = {s, s, s};
    MXVolumeContext context;
    const CalibrationBuild built = CalibrationGuide::build(2.5, context, spacing);
    ASSERT_EQ(built.outcome, CalibrationBuild::Outcome::Made);
    ASSERT_NE(built.mesh, nullptr);
    EXPECT_DOUBLE_EQ(built.spacing[0], s);
    vtkPolyData* mesh = built.mesh;
    const CalibrationGeometry g = CalibrationGeometry::forInnerRadius(2.5);

    double b[6];
    mesh->GetBounds(b);
    const double expected[6] = {0, 44.25, 0, 11.325, 0, 7};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], s) << i;

    // Five through-holes: at four heights from bottom to top, the section around each axis is a
    // circle of the table's diameter (the heights keep clear of the pockets' spheres).
    for (const double z : {0.5, 1.5, 5.5, 6.5}) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "z " << z << " hole " << i);
            const std::vector<double> radii = sectionRadii(mesh, z, g.holes[i].x, g.depth / 2, g.holes[i].radius + 0.4);
            ASSERT_GE(radii.size(), 20u);
            double sum = 0.0;
            for (double r : radii) sum += r;
            const double diameter = 2.0 * sum / double(radii.size());
            EXPECT_NEAR(diameter, 2.0 * g.holes[i].radius, s);
            for (double r : radii) EXPECT_NEAR(r, g.holes[i].radius, s);
        }
    }

    // The pockets: the nearest surface to each end face's middle is the ball's wall, not the face.
    EXPECT_NEAR(closestPointDistance(mesh, g.smallPocketCentre), g.smallPocketRadius, s);
    EXPECT_NEAR(closestPointDistance(mesh, g.largePocketCentre), g.largePocketRadius, s);

    // One closed part.
    EXPECT_EQ(mxtest::boundaryEdgeCount(mesh), 0);
    EXPECT_EQ(mxtest::nonManifoldEdges(mesh), 0);
    EXPECT_EQ(mxtest::shells(mesh), 1);

    EXPECT_EQ(built.texts.innerDiameter, QStringLiteral("5.00"));
    EXPECT_TRUE(built.texts.list.startsWith(QStringLiteral("5.20mm - 4.0% \n")));
    EXPECT_TRUE(built.texts.size.startsWith(QStringLiteral("Width:44.")));
}

// The closed loops of the mesh's section at height z, each as its points in order.
std::vector<std::vector<std::array<double, 2>>> sectionLoops(vtkPolyData* mesh, double z) {
    vtkNew<vtkStripper> stripper;
    stripper->SetInputConnection(sectionAt(mesh, z)->GetOutputPort());
    stripper->JoinContiguousSegmentsOn();
    stripper->Update();
    vtkPolyData* lines = stripper->GetOutput();
    std::vector<std::vector<std::array<double, 2>>> loops;
    vtkCellArray* cells = lines->GetLines();
    cells->InitTraversal();
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    while (cells->GetNextCell(n, ids)) {
        std::vector<std::array<double, 2>> loop;
        for (vtkIdType k = 0; k < n; ++k) {
            double p[3];
            lines->GetPoint(ids[k], p);
            loop.push_back({p[0], p[1]});
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Each hole of the built block at its own place and of its own diameter, in increasing order. The
// holes differ by only 0.025 mm, so the grid is the build's own across the holes (0.03 mm) and coarse
// along them (the walls are vertical); each hole is measured by the area its section encloses at
// mid-height. Its diameter must lie nearer its own than its neighbours' (within 0.01 mm: the grid
// narrows every hole alike by about 0.007 mm), and each hole must be 0.025 mm wider than the one
// before it (within 0.005 mm).
TEST_F(CalibrationGuideLogic, EachHoleHasItsOwnDiameterInOrder) {
    const double spacing[3] = {CalibrationGuide::kSpacing, CalibrationGuide::kSpacing, 1.0};
    MXVolumeContext context;
    const CalibrationBuild built = CalibrationGuide::build(2.5, context, spacing);
    ASSERT_EQ(built.outcome, CalibrationBuild::Outcome::Made);
    ASSERT_NE(built.mesh, nullptr);
    ASSERT_DOUBLE_EQ(built.spacing[0], CalibrationGuide::kSpacing);
    ASSERT_DOUBLE_EQ(built.spacing[2], 1.0);

    // The section's loops at mid-height: the block's outline and one loop per hole.
    struct Loop {
        double x, y, diameter;
    };
    std::vector<Loop> holesFound;
    for (const auto& loop : sectionLoops(built.mesh, 3.5)) {
        double area = 0.0, cx = 0.0, cy = 0.0;
        for (size_t k = 0; k < loop.size(); ++k) {
            const auto& a = loop[k];
            const auto& b = loop[(k + 1) % loop.size()];
            const double cross = a[0] * b[1] - b[0] * a[1];
            area += cross;
            cx += (a[0] + b[0]) * cross;
            cy += (a[1] + b[1]) * cross;
        }
        area /= 2.0;
        if (area == 0.0) continue;
        const double diameter = 2.0 * std::sqrt(std::abs(area) / vtkMath::Pi());
        if (diameter < 10.0) holesFound.push_back({cx / (6.0 * area), cy / (6.0 * area), diameter});
    }
    ASSERT_EQ(holesFound.size(), 5u);
    std::sort(holesFound.begin(), holesFound.end(), [](const Loop& a, const Loop& b) { return a.x < b.x; });

    const struct {
        double x, diameter;
    } table[] = {{5.6, 5.2}, {13.8125, 5.225}, {22.05, 5.25}, {30.3125, 5.275}, {38.6, 5.3}};
    const double depth = 11.325;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "hole " << i);
        EXPECT_NEAR(holesFound[i].x, table[i].x, 0.02);
        EXPECT_NEAR(holesFound[i].y, depth / 2, 0.02);
        EXPECT_NEAR(holesFound[i].diameter, table[i].diameter, 0.01);
        if (i > 0) { EXPECT_NEAR(holesFound[i].diameter - holesFound[i - 1].diameter, 0.025, 0.005); }
    }
}

TEST_F(CalibrationGuideLogic, CancelStopsTheBuild) {
    const double spacing[3] = {0.2, 0.2, 0.2};
    // Set before the start, raised once the block is written, and raised once the pockets are cut.
    for (const char* when : {"", "Calibration block written", "Calibration pockets cut"}) {
        SCOPED_TRACE(when);
        std::atomic<bool> cancel{*when == 0};
        MXVolumeContext context;
        context.cancelDrillGuide = &cancel;
        std::vector<std::string> stages;
        context.stageReached = [&](const char* stage) {
            stages.push_back(stage);
            if (std::string(stage) == when) cancel = true;
        };
        const CalibrationBuild built = CalibrationGuide::build(2.5, context, spacing);
        EXPECT_EQ(built.outcome, CalibrationBuild::Outcome::Cancelled);
        EXPECT_EQ(built.mesh, nullptr);
        // Nothing is meshed after a cancel.
        EXPECT_EQ(std::count(stages.begin(), stages.end(), std::string("Start image data smoothing 1")), 0);
    }
}

// A build whose work throws, before its grid or while the grid is filled, ends
// as failed with what stopped it and without a mesh; nothing is alerted (the caller tells).
TEST_F(CalibrationGuideLogic, AThrowAnywhereEndsTheBuildAsFailed) {
    const double spacing[3] = {0.2, 0.2, 0.2};
    const struct {
        const char* name;
        const char* stage;  // the stage the work throws at; empty: the memory reading throws
        bool outOfMemory;
    } cases[] = {
        {"before the grid", "", true},
        {"the block written", "Calibration block written", true},
        {"the pockets cut", "Calibration pockets cut", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MXVolumeContext context;
        QStringList alerts;
        context.alert = [&](const std::string& title, const std::string&) { alerts << QString::fromStdString(title); };
        const auto raise = [&c] {
            if (c.outOfMemory) throw std::bad_alloc();
            throw std::runtime_error("the grid is damaged");
        };
        if (*c.stage == 0)
            context.physicalMemory = [&raise]() -> uint64_t {
                raise();
                return 0;
            };
        else
            context.physicalMemory = [] { return uint64_t(8) << 30; };
        context.stageReached = [&](const char* stage) {
            if (*c.stage && std::string(stage) == c.stage) raise();
        };
        const CalibrationBuild built = CalibrationGuide::build(2.5, context, spacing);
        EXPECT_EQ(built.outcome, CalibrationBuild::Outcome::Failed);
        EXPECT_EQ(built.mesh, nullptr);
        EXPECT_EQ(built.error, c.outOfMemory ? "not enough memory" : "the grid is damaged");
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char(',')).toStdString();
    }
    // Without a throw the build ends as made, without an error.
    MXVolumeContext context;
    context.physicalMemory = [] { return uint64_t(8) << 30; };
    const CalibrationBuild built = CalibrationGuide::build(2.5, context, spacing);
    EXPECT_EQ(built.outcome, CalibrationBuild::Outcome::Made);
    EXPECT_TRUE(built.error.empty());
}

TEST_F(CalibrationGuideLogic, GridBeyondTheBudgetIsRefused) {
    MXVolumeContext context;
    context.maxExtent = 1000;
    context.physicalMemory = [] { return uint64_t(8) << 30; };
    QStringList alerts;
    context.alert = [&](const std::string& title, const std::string&) { alerts << QString::fromStdString(title); };
    const CalibrationBuild built = CalibrationGuide::build(2.5, context);
    EXPECT_EQ(built.outcome, CalibrationBuild::Outcome::TooBig);
    EXPECT_EQ(built.mesh, nullptr);
    EXPECT_TRUE(alerts.contains(QStringLiteral("Not Enough Memory"))) << alerts.join(QLatin1Char(',')).toStdString();
}

}  // namespace calibrationguide_test
