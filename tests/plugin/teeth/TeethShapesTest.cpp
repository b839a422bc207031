// The tooth shapes: shape numbers and their resources, standard widths, the shapes of the bundle
// and the cache that reads them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/logic/TeethShapes.h"

using mx::teeth::ShapeCache;
using mx::teeth::Shapes;

namespace {

using Point = std::array<float, 3>;

void appendUInt32(QByteArray& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

void appendFloat(QByteArray& bytes, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendUInt32(bytes, bits);
}

// A binary STL file of the given triangles.
QByteArray binaryStl(const std::vector<std::array<Point, 3>>& triangles) {
    QByteArray bytes(80, ' ');
    bytes.replace(0, 10, "test shape");
    appendUInt32(bytes, static_cast<std::uint32_t>(triangles.size()));
    for (const auto& triangle : triangles) {
        for (int i = 0; i < 3; ++i) appendFloat(bytes, 0.0f);
        for (const Point& p : triangle)
            for (float c : p) appendFloat(bytes, c);
        bytes.append(2, '\0');
    }
    return bytes;
}

// A small tetrahedron 2 mm wide in x.
std::vector<std::array<Point, 3>> tetrahedron() {
    const Point a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0}, d{0, 0, 2};
    return {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}};
}

// A bundle in a temporary folder whose folder "teeth" holds the given files.
struct TempBundle {
    QTemporaryDir dir;
    void write(const QString& name, const QByteArray& bytes) {
        QDir(dir.path()).mkpath(QStringLiteral("teeth"));
        QFile file(dir.path() + QStringLiteral("/teeth/") + name + QStringLiteral(".stl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

double xExtent(vtkPolyData* mesh) {
    double b[6];
    mesh->GetBounds(b);
    return b[1] - b[0];
}

}  // namespace

TEST(TeethShapeNumbers, ResourceNames) {
    const struct {
        const char* number;
        const char* resource;  // empty: no shape
    } cases[] = {
        {"16", "16"}, {"161", "16p"}, {"162", "16b"}, {"163", "16a"}, {"164", "16"}, {"160", "16"},
        {"168", "ExtractorPostSup"}, {"368", "ExtractorPostInf"}, {"128", "ExtractorAntSup"},
        {"138", "ExtractorAntSup"}, {"148", "ExtractorPostSup"}, {"238", "ExtractorAntSup"},
        {"338", "ExtractorAntInf"}, {"348", "ExtractorPostInf"}, {"418", "ExtractorAntInf"},
        {"488", "ExtractorPostInf"}, {"119", "wedgeAnt"}, {"139", "wedgeAnt"}, {"149", "wedge"},
        {"269", "wedge"}, {"489", "wedge"}, {"11", "11"}, {"48", "48"}, {"283", "28a"},
        {"1", ""}, {"", ""}, {"1611", ""}, {"16111", ""}, {"19", ""}, {"10", ""}, {"51", ""},
        {"06", ""}, {"198", ""}, {"x6", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shapes::fileNameForShapeNumber(QString::fromLatin1(c.number)), QString::fromLatin1(c.resource))
            << c.number;
}

TEST(TeethShapeNumbers, QuadrantPositionJawAndKinds) {
    const struct {
        const char* number;
        int quadrant, position;
        bool maxillary;
    } cases[] = {
        {"11", 1, 1, true}, {"28", 2, 8, true}, {"31", 3, 1, false}, {"48", 4, 8, false},
        {"461", 4, 6, false}, {"49", 0, 0, false}, {"10", 0, 0, false}, {"5", 0, 0, false},
        {"", 0, 0, false}, {"01", 0, 0, false},
    };
    for (const auto& c : cases) {
        const QString n = QString::fromLatin1(c.number);
        EXPECT_EQ(Shapes::quadrant(n), c.quadrant) << c.number;
        EXPECT_EQ(Shapes::position(n), c.position) << c.number;
        EXPECT_EQ(Shapes::isMaxillary(n), c.maxillary) << c.number;
    }
    EXPECT_TRUE(Shapes::isExtractorShapeNumber(QStringLiteral("168")));
    EXPECT_FALSE(Shapes::isExtractorShapeNumber(QStringLiteral("18")));
    EXPECT_FALSE(Shapes::isExtractorShapeNumber(QStringLiteral("169")));
    EXPECT_TRUE(Shapes::isWedgeShapeNumber(QStringLiteral("169")));
    EXPECT_FALSE(Shapes::isWedgeShapeNumber(QStringLiteral("19")));
    EXPECT_FALSE(Shapes::isWedgeShapeNumber(QStringLiteral("168")));
}

TEST(TeethWidths, TablePerJawWithThirdMolarTakingTheSecond) {
    const std::array<double, 8> upper = {6.61, 5.91, 7.3, 6.32, 6.27, 9.67, 9.0, 9.0};
    const std::array<double, 8> lower = {4.87, 5.48, 6.48, 6.26, 6.98, 11.63, 9.33, 9.33};
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(Shapes::widthForToothIndex(i, true), upper[static_cast<size_t>(i)]) << i;
        EXPECT_DOUBLE_EQ(Shapes::widthForToothIndex(i, false), lower[static_cast<size_t>(i)]) << i;
    }
    for (int i : {-1, 8, 100}) {
        EXPECT_EQ(Shapes::widthForToothIndex(i, true), 0.0) << i;
        EXPECT_EQ(Shapes::widthForToothIndex(i, false), 0.0) << i;
    }
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("16")), 9.67);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("468")), 11.63);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("188")), 9.0);
    EXPECT_DOUBLE_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("388")), 9.33);
    EXPECT_EQ(Shapes::widthForToothShapeNumber(QStringLiteral("19")), 0.0);
}

TEST(TeethWidths, SumsPerJaw) {
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 2, true), 19.82, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(3, 6, true), 31.26, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 6, true), 51.08, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 2, false), 16.83, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(3, 6, false), 34.20, 1e-9);
    EXPECT_NEAR(Shapes::widthFromToothIndex(0, 6, false), 51.03, 1e-9);
    EXPECT_DOUBLE_EQ(Shapes::widthFromToothIndex(5, 5, false), 11.63);
    EXPECT_EQ(Shapes::widthFromToothIndex(3, 2, true), 0.0);
}

TEST(TeethBundleShapes, EveryShapeNumberLoadsWithItsWidth) {
    ShapeCache cache(mx::teeth::shapeResolver(platform::Bundle::plugin()));
    const char* digits[] = {"", "1", "2", "3", "8", "9"};
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p)
            for (const char* d : digits) {
                const QString number = QString::number(q * 10 + p) + QLatin1String(d);
                vtkSmartPointer<vtkPolyData> mesh = cache.shapeForShapeNumber(number);
                ASSERT_TRUE(mesh) << number.toStdString();
                EXPECT_GT(mesh->GetNumberOfPolys(), 0) << number.toStdString();
                if (!Shapes::isExtractorShapeNumber(number) && !Shapes::isWedgeShapeNumber(number)) {
                    EXPECT_NEAR(xExtent(mesh), Shapes::widthForToothShapeNumber(number), 1e-3) << number.toStdString();
                }
            }
}

TEST(TeethBundleShapes, ExtractorsScaleToTheirToothWidth) {
    ShapeCache cache(mx::teeth::shapeResolver(platform::Bundle::plugin()));
    const struct {
        const char* number;
        double width;
    } cases[] = {{"468", 11.63}, {"118", 6.61}, {"188", 9.0}, {"488", 9.33}, {"338", 6.48}};
    for (const auto& c : cases) {
        const QString number = QString::fromLatin1(c.number);
        vtkSmartPointer<vtkPolyData> shared = cache.shapeForShapeNumber(number);
        ASSERT_TRUE(shared) << c.number;
        const double before = xExtent(shared);
        vtkSmartPointer<vtkPolyData> scaled = Shapes::scaledToWidth(shared, Shapes::widthForToothShapeNumber(number));
        ASSERT_TRUE(scaled) << c.number;
        EXPECT_NEAR(xExtent(scaled), c.width, 1e-6) << c.number;
        EXPECT_NE(scaled.Get(), shared.Get());
        EXPECT_DOUBLE_EQ(xExtent(shared), before) << "the shared mesh is left as read";
    }
}

TEST(TeethShapeCache, SameMeshForOneResourceReadOnce) {
    ShapeCache cache(mx::teeth::shapeResolver(platform::Bundle::plugin()));
    vtkSmartPointer<vtkPolyData> first = cache.shapeForShapeNumber(QStringLiteral("16"));
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.filesRead(), 1u);
    EXPECT_EQ(cache.shapeForShapeNumber(QStringLiteral("16")).Get(), first.Get());
    EXPECT_EQ(cache.shapeForShapeNumber(QStringLiteral("164")).Get(), first.Get());
    EXPECT_EQ(cache.shapeForResource(QStringLiteral("16")).Get(), first.Get());
    EXPECT_EQ(cache.filesRead(), 1u);
    vtkSmartPointer<vtkPolyData> crown = cache.shapeForShapeNumber(QStringLiteral("161"));
    ASSERT_TRUE(crown);
    EXPECT_NE(crown.Get(), first.Get());
    EXPECT_EQ(cache.filesRead(), 2u);
    EXPECT_EQ(&mx::teeth::pluginShapes(), &mx::teeth::pluginShapes());
}

TEST(TeethShapeCache, RefusesMissingDamagedAndFlatShapes) {
    TempBundle bundleDir;
    ASSERT_TRUE(bundleDir.dir.isValid());
    bundleDir.write(QStringLiteral("good"), binaryStl(tetrahedron()));
    // Every vertex at x = 0: no mesio-distal extent.
    bundleDir.write(QStringLiteral("flat"), binaryStl({{Point{0, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1}}}));
    QByteArray truncated = binaryStl(tetrahedron());
    truncated.chop(1);
    bundleDir.write(QStringLiteral("truncated"), truncated);
    QByteArray solidHeader = binaryStl(tetrahedron());
    solidHeader.replace(0, 5, "solid");
    bundleDir.write(QStringLiteral("solidheader"), solidHeader);
    bundleDir.write(QStringLiteral("empty"), binaryStl({}));
    auto notFinite = tetrahedron();
    notFinite[1][2][0] = std::numeric_limits<float>::quiet_NaN();
    bundleDir.write(QStringLiteral("nan"), binaryStl(notFinite));
    const platform::Bundle bundle(bundleDir.dir.path());
    ShapeCache cache(mx::teeth::shapeResolver(bundle));

    vtkSmartPointer<vtkPolyData> good = cache.shapeForResource(QStringLiteral("good"));
    ASSERT_TRUE(good);
    EXPECT_DOUBLE_EQ(xExtent(good), 2.0);

    {
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForResource(QStringLiteral("flat")));
        EXPECT_TRUE(log.contains("flat has no mesio-distal extent"));
        EXPECT_EQ(log.errorCount(), 1u);
    }
    for (const char* name : {"truncated", "solidheader", "empty", "nan", "absent"}) {
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForResource(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(log.contains(platform::logLine(platform::LogLevel::Error, "missing STL ressource"))) << name;
    }
    {
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForShapeNumber(QStringLiteral("1611")));
        EXPECT_TRUE(log.contains("missing STL ressource"));
    }
    const std::size_t reads = cache.filesRead();
    EXPECT_EQ(reads, 6u);  // every file present, once; the absent one never
    {
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForResource(QStringLiteral("flat")));
        EXPECT_TRUE(log.contains("flat has no mesio-distal extent")) << "refused again at every call";
    }
    EXPECT_EQ(cache.filesRead(), reads);
}

TEST(TeethShapeCache, ScalingRefusesWhatCannotBeScaled) {
    platform::LogCapture log;
    EXPECT_FALSE(Shapes::scaledToWidth(nullptr, 5.0));
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    EXPECT_FALSE(Shapes::scaledToWidth(empty, 5.0));
    // A triangle standing in the y-z plane: no mesio-distal extent to scale.
    auto flat = vtkSmartPointer<vtkPolyData>::New();
    auto flatPoints = vtkSmartPointer<vtkPoints>::New();
    flatPoints->InsertNextPoint(0, 0, 0);
    flatPoints->InsertNextPoint(0, 1, 0);
    flatPoints->InsertNextPoint(0, 0, 1);
    flat->SetPoints(flatPoints);
    auto flatCells = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType triangle[3] = {0, 1, 2};
    flatCells->InsertNextCell(3, triangle);
    flat->SetPolys(flatCells);
    EXPECT_FALSE(Shapes::scaledToWidth(flat, 5.0));
    TempBundle bundleDir;
    bundleDir.write(QStringLiteral("good"), binaryStl(tetrahedron()));
    const platform::Bundle bundle(bundleDir.dir.path());
    ShapeCache cache(mx::teeth::shapeResolver(bundle));
    vtkSmartPointer<vtkPolyData> good = cache.shapeForResource(QStringLiteral("good"));
    ASSERT_TRUE(good);
    EXPECT_FALSE(Shapes::scaledToWidth(good, 0.0));
    EXPECT_FALSE(Shapes::scaledToWidth(good, -1.0));
    EXPECT_EQ(log.errorCount(), 5u);
    vtkSmartPointer<vtkPolyData> scaled = Shapes::scaledToWidth(good, 5.0);
    ASSERT_TRUE(scaled);
    double b[6];
    scaled->GetBounds(b);
    EXPECT_NEAR(b[1] - b[0], 5.0, 1e-6);
    EXPECT_NEAR(b[5] - b[4], 5.0, 1e-6) << "uniform scale";

    // A very narrow mesh still scales.
    auto narrow = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(0.0, 0.0, 0.0);
    points->InsertNextPoint(0.05, 0.0, 0.0);
    points->InsertNextPoint(0.0, 0.05, 0.0);
    narrow->SetPoints(points);
    vtkSmartPointer<vtkPolyData> widened = Shapes::scaledToWidth(narrow, 5.0);
    ASSERT_TRUE(widened);
    EXPECT_NEAR(xExtent(widened), 5.0, 1e-6);
}

TEST(TeethShapeCache, TriangleLimitOfTheReader) {
    TempBundle bundleDir;
    bundleDir.write(QStringLiteral("four"), binaryStl(tetrahedron()));
    const QString path = bundleDir.dir.path() + QStringLiteral("/teeth/four.stl");
    vtkSmartPointer<vtkPolyData> atLimit = ShapeCache::readShapeFile(path, 4);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->GetNumberOfPolys(), 4);
    EXPECT_FALSE(ShapeCache::readShapeFile(path, 3));
    EXPECT_TRUE(ShapeCache::readShapeFile(path));
}

// A tooth lies within 50 mm of its shape's origin on each axis: a shape with a vertex beyond (a
// damaged file, 8.5e37 mm) is refused as unreadable; at the limit it is read.
TEST(TeethShapeCache, RefusesShapesOutsideAToothsSize) {
    TempBundle bundleDir;
    const struct {
        const char* name;
        int corner, coordinate;
        float value;
        bool read;
    } rows[] = {
        {"far", 2, 1, 8.5e37f, false},     {"limit", 1, 0, 50.0f, true},       {"pastlimit", 1, 0, 50.0001f, false},
        {"below", 3, 2, -50.0f, true},     {"pastbelow", 3, 2, -50.0001f, false}, {"infinite", 0, 0, -std::numeric_limits<float>::infinity(), false},
    };
    for (const auto& row : rows) {
        auto shape = tetrahedron();
        shape[1][row.corner % 3][row.coordinate] = row.value;
        bundleDir.write(QString::fromLatin1(row.name), binaryStl(shape));
    }
    const platform::Bundle bundle(bundleDir.dir.path());
    ShapeCache cache(mx::teeth::shapeResolver(bundle));
    for (const auto& row : rows) {
        platform::LogCapture log;
        EXPECT_EQ(bool(cache.shapeForResource(QString::fromLatin1(row.name))), row.read) << row.name;
        EXPECT_EQ(log.contains("missing STL ressource"), !row.read) << row.name;
        EXPECT_EQ(bool(ShapeCache::readShapeFile(bundleDir.dir.path() + QStringLiteral("/teeth/") + QString::fromLatin1(row.name) +
                                                  QStringLiteral(".stl"))),
                  row.read)
            << row.name;
    }
}

// The shapes that could not be read are answered once each, by name, for the user to be told.
TEST(TeethShapeCache, UnreadableShapesAreAnsweredOnce) {
    TempBundle bundleDir;
    bundleDir.write(QStringLiteral("good"), binaryStl(tetrahedron()));
    bundleDir.write(QStringLiteral("flat"), binaryStl({{Point{0, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1}}}));
    auto far = tetrahedron();
    far[0][0][2] = 8.5e37f;
    bundleDir.write(QStringLiteral("far"), binaryStl(far));
    const platform::Bundle bundle(bundleDir.dir.path());
    ShapeCache cache(mx::teeth::shapeResolver(bundle));
    EXPECT_TRUE(cache.takeUnreportedFailures().isEmpty());
    for (const char* name : {"good", "far", "absent", "flat", "far"}) cache.shapeForResource(QString::fromLatin1(name));
    EXPECT_EQ(cache.takeUnreportedFailures(), (QStringList{"absent", "far", "flat"}));
    for (const char* name : {"far", "absent", "flat"}) EXPECT_FALSE(cache.shapeForResource(QString::fromLatin1(name)));
    EXPECT_TRUE(cache.takeUnreportedFailures().isEmpty()) << "each is told once";
}
