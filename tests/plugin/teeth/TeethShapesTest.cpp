// The tooth shapes: the shapes of the bundle (the extractors scaled over their teeth) and the cache
// that reads them. The shape numbers and standard widths are the teeth logic's
// (tests/plugin/teeth/logic/TeethShapesTest.cpp).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <vtkCellArray.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/logic/TeethShapes.h"

using mx::teeth::ShapeCache;
using mx::teeth::Shapes;

namespace {

using Point = std::array<float, 3>;

// Writes the least significant byte first, the order binary STL uses, by shifting rather than
// copying memory, so the host's byte order does not matter: 4 becomes 04 00 00 00.
void appendUInt32(QByteArray& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Copies the bit pattern instead of converting the number, so the NaN and infinities that some
// tests plant reach the file unchanged.
void appendFloat(QByteArray& bytes, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendUInt32(bytes, bits);
}

// A binary STL file of the given triangles.
QByteArray binaryStl(const std::vector<std::array<Point, 3>>& triangles) {
    // A binary STL header is exactly 80 bytes. The ten characters replaced below are ten
    // characters long, so the length holds; a longer or shorter text would shift the triangle
    // count that follows.
    QByteArray bytes(80, ' ');
    bytes.replace(0, 10, "test shape");
    appendUInt32(bytes, static_cast<std::uint32_t>(triangles.size()));
    for (const auto& triangle : triangles) {
        // The facet normal is left at zero; the shapes are still expected to load, so the tests
        // rely on the vertices alone.
        for (int i = 0; i < 3; ++i) appendFloat(bytes, 0.0f);
        for (const Point& p : triangle)
            for (float c : p) appendFloat(bytes, c);
        // The two-byte attribute field closes each record: 12 bytes of normal, 36 of vertices and
        // 2 here make 50. The tetrahedron's file is therefore 80 + 4 + 4 * 50 = 284 bytes.
        bytes.append(2, '\0');
    }
    return bytes;
}

// A small tetrahedron 2 mm wide in x.
std::vector<std::array<Point, 3>> tetrahedron() {
    const Point a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0}, d{0, 0, 2};
    // The corners are ordered so that each face's normal points outwards. Every triangle holds its
    // own copies of its corners, so a test that changes one corner of one triangle leaves the same
    // corner elsewhere as it was.
    return {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}};
}

// A bundle in a temporary folder whose folder "teeth" holds the given files.
struct TempBundle {
    // The folder is deleted with this object, so the bundle must outlive the reads made from it.
    QTemporaryDir dir;
    // Returns void because ASSERT_TRUE needs it. The file is closed when the method returns, so
    // its bytes are complete before a cache opens it.
    void write(const QString& name, const QByteArray& bytes) {
        QDir(dir.path()).mkpath(QStringLiteral("teeth"));
        QFile file(dir.path() + QStringLiteral("/teeth/") + name + QStringLiteral(".stl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// VTK orders bounds as x min, x max, y min and so on, and x is the mesio-distal axis of a shape.
// The mesh must not be null, so callers assert it first.
double xExtent(vtkPolyData* mesh) {
    double b[6];
    mesh->GetBounds(b);
    return b[1] - b[0];
}

}  // namespace

// Walks 4 quadrants, 8 positions and 6 suffixes, 192 shape numbers in all, through one cache on
// the plug-in's real bundle. A shape that does not load stops the test, since the checks after it
// use the mesh.
TEST(TeethBundleShapes, EveryShapeNumberLoadsWithItsWidth) {
    ShapeCache cache(mx::teeth::shapeResolver(platform::Bundle::plugin()));
    const char* digits[] = {"", "1", "2", "3", "8", "9"};
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p)
            for (const char* d : digits) {
                // The empty suffix gives the plain tooth number: quadrant 4, position 6 gives
                // "46", and with the suffix "8" it gives "468".
                const QString number = QString::number(q * 10 + p) + QLatin1String(d);
                vtkSmartPointer<vtkPolyData> mesh = cache.shapeForShapeNumber(number);
                ASSERT_TRUE(mesh) << number.toStdString();
                EXPECT_GT(mesh->GetNumberOfPolys(), 0) << number.toStdString();
                // Extractors and wedges are left out because their meshes are not held to the
                // width of their number as read; an extractor gets its width only when it is
                // scaled, as the next test does.
                if (!Shapes::isExtractorShapeNumber(number) && !Shapes::isWedgeShapeNumber(number)) {
                    EXPECT_NEAR(xExtent(mesh), Shapes::widthForToothShapeNumber(number), 1e-3) << number.toStdString();
                }
            }
}

// An extractor is scaled to its tooth's standard width with 0.15 mm on each side.
TEST(TeethBundleShapes, ExtractorsScaleToTheirToothWidthWithTheirClearance) {
    ShapeCache cache(mx::teeth::shapeResolver(platform::Bundle::plugin()));
    // The widths already include the clearance on both sides: 11.93 for "468" is a tooth of 11.63
    // mm plus 2 * 0.15.
    const struct {
        const char* number;
        double width;
    } cases[] = {{"468", 11.93}, {"118", 6.91}, {"188", 9.3}, {"488", 9.63}, {"338", 6.78}};
    for (const auto& c : cases) {
        const QString number = QString::fromLatin1(c.number);
        vtkSmartPointer<vtkPolyData> shared = cache.shapeForShapeNumber(number);
        ASSERT_TRUE(shared) << c.number;
        // Measured before scaling, because the cache hands this same mesh to later callers;
        // scaling it in place would change the shape for all of them.
        const double before = xExtent(shared);
        EXPECT_NEAR(Shapes::extractorWidthForShapeNumber(number), c.width, 1e-12) << c.number;
        vtkSmartPointer<vtkPolyData> scaled = Shapes::scaledToWidth(shared, Shapes::extractorWidthForShapeNumber(number));
        ASSERT_TRUE(scaled) << c.number;
        EXPECT_NEAR(xExtent(scaled), c.width, 1e-6) << c.number;
        EXPECT_NE(scaled.Get(), shared.Get());
        EXPECT_DOUBLE_EQ(xExtent(shared), before) << "the shared mesh is left as read";
    }
}

// The extractor placed over a tooth number holds that number's library tooth, in each of its
// shapes, standing on the same cervical margin: every vertex of the tooth at least 0.1 mm inside the
// extractor's surface, for every number of both jaws.
TEST(TeethBundleShapes, TheExtractorOfANumberHoldsItsToothWithAMargin) {
    const char* const shapes[] = {"", "1", "2", "3"};
    for (int quadrant = 1; quadrant <= 4; ++quadrant)
        for (int position = 1; position <= 8; ++position) {
            const QString tooth = QString::number(10 * quadrant + position);
            SCOPED_TRACE(tooth.toStdString());
            // The mesh the extractor shows when placed: the bundle's shape scaled as placing does.
            vtkSmartPointer<vtkPolyData> extractor = mx::teeth::single::toothMesh(tooth + QLatin1Char('8'));
            ASSERT_TRUE(extractor);
            auto distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
            // Set once per tooth number and reused for its four shapes, since the extractor they
            // are measured against stays the same.
            distance->SetInput(extractor);
            for (const char* shape : shapes) {
                vtkSmartPointer<vtkPolyData> mesh = mx::teeth::single::toothMesh(tooth + QLatin1String(shape));
                ASSERT_TRUE(mesh) << shape;
                // Ends as the smallest depth, not the greatest. Starting from infinity lets the
                // first vertex replace it; depths of 0.4, 0.15 and 0.3 leave 0.15, which passes
                // the 0.1 limit. A vertex outside the extractor has a negative depth and fails the
                // check.
                double deepest = std::numeric_limits<double>::infinity();
                double worst[3] = {0, 0, 0};
                for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
                    double p[3];
                    mesh->GetPoint(i, p);
                    // Negative inside the extractor.
                    const double inside = -distance->EvaluateFunction(p);
                    if (inside < deepest) {
                        deepest = inside;
                        std::copy(p, p + 3, worst);
                    }
                }
                EXPECT_GE(deepest, 0.1) << "shape \"" << shape << "\": the vertex least inside, at (" << worst[0] << ", "
                                        << worst[1] << ", " << worst[2] << ")";
            }
        }
}

// Compares mesh pointers and the count of files read, so it tells a shared mesh from an equal one
// that was read again.
TEST(TeethShapeCache, SameMeshForOneResourceReadOnce) {
    ShapeCache cache(mx::teeth::shapeResolver(platform::Bundle::plugin()));
    vtkSmartPointer<vtkPolyData> first = cache.shapeForShapeNumber(QStringLiteral("16"));
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.filesRead(), 1u);
    EXPECT_EQ(cache.shapeForShapeNumber(QStringLiteral("16")).Get(), first.Get());
    // "164" has no mesh of its own: it resolves to the resource of "16", so the cache must key its
    // meshes by resource and not by shape number. "161" below has its own file and adds a second
    // read.
    EXPECT_EQ(cache.shapeForShapeNumber(QStringLiteral("164")).Get(), first.Get());
    EXPECT_EQ(cache.shapeForResource(QStringLiteral("16")).Get(), first.Get());
    EXPECT_EQ(cache.filesRead(), 1u);
    vtkSmartPointer<vtkPolyData> crown = cache.shapeForShapeNumber(QStringLiteral("161"));
    ASSERT_TRUE(crown);
    EXPECT_NE(crown.Get(), first.Get());
    EXPECT_EQ(cache.filesRead(), 2u);
    // The plug-in's cache is one object handed out by reference, so its callers share the meshes
    // already read.
    EXPECT_EQ(&mx::teeth::pluginShapes(), &mx::teeth::pluginShapes());
}

TEST(TeethShapeCache, RefusesMissingDamagedAndFlatShapes) {
    TempBundle bundleDir;
    ASSERT_TRUE(bundleDir.dir.isValid());
    bundleDir.write(QStringLiteral("good"), binaryStl(tetrahedron()));
    // Every vertex at x = 0: no mesio-distal extent.
    bundleDir.write(QStringLiteral("flat"), binaryStl({{Point{0, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1}}}));
    QByteArray truncated = binaryStl(tetrahedron());
    // One byte short: the header still declares four triangles, but only 283 of the 284 bytes are
    // there.
    truncated.chop(1);
    bundleDir.write(QStringLiteral("truncated"), truncated);
    QByteArray solidHeader = binaryStl(tetrahedron());
    // Overwrites five characters with five, so the layout stays valid and only the opening word
    // differs. Text STL files begin with that word, and the reader refuses a binary file that
    // does.
    solidHeader.replace(0, 5, "solid");
    bundleDir.write(QStringLiteral("solidheader"), solidHeader);
    bundleDir.write(QStringLiteral("empty"), binaryStl({}));
    auto notFinite = tetrahedron();
    // Spoils only the x of the last corner of the second triangle; a single coordinate that is not
    // finite is enough to refuse the whole shape.
    notFinite[1][2][0] = std::numeric_limits<float>::quiet_NaN();
    bundleDir.write(QStringLiteral("nan"), binaryStl(notFinite));
    const platform::Bundle bundle(bundleDir.dir.path());
    ShapeCache cache(mx::teeth::shapeResolver(bundle));

    vtkSmartPointer<vtkPolyData> good = cache.shapeForResource(QStringLiteral("good"));
    ASSERT_TRUE(good);
    EXPECT_DOUBLE_EQ(xExtent(good), 2.0);

    {
        // Each block captures its own log, so a message from an earlier refusal cannot satisfy a
        // later check.
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForResource(QStringLiteral("flat")));
        EXPECT_TRUE(log.contains("flat has no mesio-distal extent"));
        // A flat file can be read but has no width, so it gets its own message and only that one,
        // not the one for a missing resource as well.
        EXPECT_EQ(log.errorCount(), 1u);
    }
    for (const char* name : {"truncated", "solidheader", "empty", "nan", "absent"}) {
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForResource(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(log.contains(platform::logLine(platform::LogLevel::Error, "missing STL ressource"))) << name;
    }
    {
        platform::LogCapture log;
        // A number with two suffix digits fails like a missing file, and without any file being
        // read, as the count below shows.
        EXPECT_FALSE(cache.shapeForShapeNumber(QStringLiteral("1611")));
        EXPECT_TRUE(log.contains("missing STL ressource"));
    }
    const std::size_t reads = cache.filesRead();
    // The six are good, flat, truncated, solidheader, empty and nan.
    EXPECT_EQ(reads, 6u);  // every file present, once; the absent one never
    {
        platform::LogCapture log;
        EXPECT_FALSE(cache.shapeForResource(QStringLiteral("flat")));
        EXPECT_TRUE(log.contains("flat has no mesio-distal extent")) << "refused again at every call";
    }
    // The refusal is remembered: asking again logs the error again but does not open the file
    // again.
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
    // One error for each refusal above: the null mesh, the empty mesh, the flat mesh, width 0 and
    // width -1. Loading the good shape in between must log none.
    EXPECT_EQ(log.errorCount(), 5u);
    vtkSmartPointer<vtkPolyData> scaled = Shapes::scaledToWidth(good, 5.0);
    ASSERT_TRUE(scaled);
    double b[6];
    scaled->GetBounds(b);
    EXPECT_NEAR(b[1] - b[0], 5.0, 1e-6);
    // The tetrahedron is 2 mm in x and in z, so the factor 5 / 2 = 2.5 must bring both to 5 mm.
    EXPECT_NEAR(b[5] - b[4], 5.0, 1e-6) << "uniform scale";

    // A very narrow mesh still scales.
    auto narrow = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(0.0, 0.0, 0.0);
    points->InsertNextPoint(0.05, 0.0, 0.0);
    points->InsertNextPoint(0.0, 0.05, 0.0);
    narrow->SetPoints(points);
    // The factor here is 5 / 0.05 = 100. The mesh has points but no cells, so its width comes from
    // the points alone.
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
    // The limit is inclusive: a file of four triangles is read at a limit of 4 and refused at 3.
    // Without a second argument the reader's default limit applies.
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
        // Changes one coordinate in the triangle a, b, d; corner 3 wraps to 0, which is a. The
        // other triangles keep their corners, so the shape still has a width and only the size
        // limit decides the outcome.
        shape[1][row.corner % 3][row.coordinate] = row.value;
        bundleDir.write(QString::fromLatin1(row.name), binaryStl(shape));
    }
    const platform::Bundle bundle(bundleDir.dir.path());
    ShapeCache cache(mx::teeth::shapeResolver(bundle));
    for (const auto& row : rows) {
        platform::LogCapture log;
        EXPECT_EQ(bool(cache.shapeForResource(QString::fromLatin1(row.name))), row.read) << row.name;
        EXPECT_EQ(log.contains("missing STL ressource"), !row.read) << row.name;
        // Reads the same file without the cache, which shows that the limit is applied by the
        // reader itself.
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
    // The names come back sorted rather than in the order asked for, and "far" appears once
    // although it was requested twice. Unreadable, absent and flat shapes all count as failures.
    EXPECT_EQ(cache.takeUnreportedFailures(), (QStringList{"absent", "far", "flat"}));
    // Taking the list does not clear the refusals: the shapes still fail, but they are not listed
    // a second time.
    for (const char* name : {"far", "absent", "flat"}) EXPECT_FALSE(cache.shapeForResource(QString::fromLatin1(name)));
    EXPECT_TRUE(cache.takeUnreportedFailures().isEmpty()) << "each is told once";
}
