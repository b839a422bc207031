// STL import into the model slots: the file table (binary, ASCII, empty, truncated, not-a-number
// coordinates refused and not-a-number normals or bytes after the last triangle accepted, the
// triangle limit, the 100 mm limit, a surface of no area, a binary header that begins with
// "solid"), files that are not regular files, and an occupied slot that keeps its model when the
// new one cannot come in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "tests/support/plugin/STLFiles.h"
#include "TestSupport.h"
#include "plugin/models/logic/MXSTLFileCheck.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"

using namespace mx;

namespace {

const QString kOpenError = QStringLiteral("Open STL File - Error");
const QString kNotValid = QStringLiteral("This file can't be opened. File format is not valid.");
const QString kNoPolygons = QStringLiteral("This file can't be opened. The file is not valid (no polygons).");
const QString kTooBig = QStringLiteral("This file can't be opened. The file is not valid (object is too big).");
const QString kTruncated = QStringLiteral("This file can't be opened. The file is not valid (it is shorter than its number of triangles says).");
const QString kNotANumber = QStringLiteral("This file can't be opened. The file is not valid (a vertex coordinate is not a number).");
const QString kTooMany = QStringLiteral("This file can't be opened. The file is not valid (more than 20 million triangles).");
const QString kNoArea = QStringLiteral("This file can't be opened. The file is not valid (the surface has no area).");
const QString kNotRegular = QStringLiteral("This file can't be opened. It is not a regular file.");
const QString kUtf16 = QStringLiteral("This file can't be opened. The file is not valid (it is UTF-16 text; an STL file is ASCII text or binary).");

// The ASCII file of the square in UTF-16, with or without a byte-order mark.
QByteArray utf16(bool bigEndian, bool mark) {
    const QByteArray ascii = mxtest::asciiSTL(mxtest::squareTriangles());
    QByteArray bytes;
    if (mark) bytes += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (char c : ascii) {
        const char pair[2] = {bigEndian ? '\0' : c, bigEndian ? c : '\0'};
        bytes.append(pair, 2);
    }
    return bytes;
}

// A binary file of three triangles whose header declares `count` triangles.
QByteArray declaring(std::uint32_t count) {
    QByteArray bytes = mxtest::binarySTL(mxtest::squareTriangles());
    std::memcpy(bytes.data() + 80, &count, 4);
    return bytes;
}

QString scanPath(const QString& name) { return QDir(mxtest::homeDir()).filePath(name); }

// Imports `path` into `slot` through the open panel, as the menu's import does; `then` scripts the
// dialogs that follow the panel.
void importThroughPanel(SRView* view, int slot, const QString& path, const std::function<void()>& then = {}) {
    mxtest::expectOpenPanel().choose(path);
    if (then) then();
    models::Import(view).importSTLFileIntoSlot(slot, false);
}

TEST(STLImport, FileTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<mxtest::Triangle> withNaN = mxtest::squareTriangles();
    withNaN[1][2][1] = nan;
    QByteArray truncated = mxtest::binarySTL(mxtest::squareTriangles());
    truncated.chop(20);
    QByteArray asciiNaN = mxtest::asciiSTL(mxtest::squareTriangles());
    asciiNaN.replace(" vertex 10 10 0", " vertex 10 nan 0");
    // A fourth number after a vertex's three (at the first vertex and at the last), a hexadecimal
    // coordinate, and a decimal exponent, which stays a number.
    const QByteArray ascii = mxtest::asciiSTL(mxtest::squareTriangles());
    ASSERT_TRUE(ascii.contains(" vertex 0 0 0\n"));
    QByteArray fourthFirst = ascii;
    fourthFirst.replace(" vertex 0 0 0\n", " vertex 0 0 0 9\n");
    QByteArray fourthLast = ascii;
    const int lastVertex = int(fourthLast.lastIndexOf(" endloop"));
    fourthLast.insert(lastVertex - 1, " -0.5");
    QByteArray hexadecimal = ascii;
    hexadecimal.replace(" vertex 0 0 0\n", " vertex 0x1p3 0 0\n");
    QByteArray exponent = ascii;
    exponent.replace(" vertex 0 0 0\n", " vertex 0e3 0E-2 +0.0\n");
    // The facet normals of the second triangle not numbers: the reader computes its own.
    QByteArray nanNormal = mxtest::binarySTL(mxtest::squareTriangles());
    for (int k = 0; k < 3; ++k) std::memcpy(nanNormal.data() + 84 + 50 + 4 * k, &nan, 4);
    // Bytes after the last triangle: fewer than one triangle's worth, and a whole triangle 200 mm
    // wide and more (the reader would take it for a triangle of the model, too big a model).
    const QByteArray trailing = mxtest::binarySTL(mxtest::squareTriangles()) + QByteArray(20, '\x7f');
    const QByteArray trailingTriangles = mxtest::binarySTL(mxtest::squareTriangles()) +
                                         mxtest::binarySTL({mxtest::Triangle{{{0, 0, 0}, {200, 0, 0}, {0, 200, 0}}}}).mid(84) +
                                         QByteArray(30, '\x42');
    const QByteArray trailingSolid = mxtest::binarySTL(mxtest::squareTriangles(), "solid but binary") + QByteArray(60, '\0');
    // Every triangle of no area: points that coincide, or lie on one line.
    const std::vector<mxtest::Triangle> collinear = {mxtest::Triangle{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
                                                     mxtest::Triangle{{{0, 0, 0}, {5, 0, 0}, {3, 0, 0}}}};
    const std::vector<mxtest::Triangle> collapsed = {mxtest::Triangle{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}};
    // One small triangle of some area beside degenerate ones.
    std::vector<mxtest::Triangle> small = collinear;
    small.push_back(mxtest::Triangle{{{0, 0, 0}, {0.002f, 0, 0}, {0, 0.002f, 0}}});
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;      // empty: accepted
        vtkIdType triangles;  // when accepted
        vtkIdType points = 5;  // when accepted (coincident corners merged)
    } cases[] = {
        {"binary", mxtest::binarySTL(mxtest::squareTriangles()), {}, 3},
        {"ascii", mxtest::asciiSTL(mxtest::squareTriangles()), {}, 3},
        {"binary header starting with solid", mxtest::binarySTL(mxtest::squareTriangles(), "solid but binary"), {}, 3},
        {"empty file", QByteArray(), kNotValid, 0},
        {"ascii without facets", QByteArray("solid empty\nendsolid empty\n"), kNoPolygons, 0},
        {"binary without triangles", mxtest::binarySTL({}), kNoPolygons, 0},
        {"truncated binary", truncated, kTruncated, 0},
        {"binary with NaN", mxtest::binarySTL(withNaN), kNotANumber, 0},
        {"ascii with NaN", asciiNaN, kNotANumber, 0},
        {"ascii with a fourth number at the first vertex", fourthFirst, kNotValid, 0},
        {"ascii with a fourth number at the last vertex", fourthLast, kNotValid, 0},
        {"ascii with a hexadecimal coordinate", hexadecimal, kNotValid, 0},
        {"ascii with exponents and signs", exponent, {}, 3},
        {"ascii in UTF-16 little-endian with a byte-order mark", utf16(false, true), kUtf16, 0},
        {"ascii in UTF-16 big-endian with a byte-order mark", utf16(true, true), kUtf16, 0},
        {"ascii in UTF-16 little-endian without a mark", utf16(false, false), kUtf16, 0},
        {"ascii in UTF-16 big-endian without a mark", utf16(true, false), kUtf16, 0},
        {"binary whose header begins with a UTF-16 mark, with bytes after the last triangle",
         mxtest::binarySTL(mxtest::squareTriangles(), QByteArray("\xFF\xFE binary", 9)) + QByteArray(20, '\x7f'), {}, 3},
        {"binary with NaN normals", nanNormal, {}, 3},
        {"binary with bytes after the last triangle", trailing, {}, 3},
        {"binary with a triangle's worth of bytes and more after the last one", trailingTriangles, {}, 3},
        {"binary header starting with solid and bytes after the last triangle", trailingSolid, {}, 3},
        {"binary declaring one triangle more than it holds", declaring(4), kTruncated, 0},
        {"binary declaring the largest count, short", declaring(20'000'000), kTruncated, 0},
        {"binary declaring one triangle above the largest count, short", declaring(20'000'001), kNotValid, 0},
        {"binary declaring 50 million triangles, short", declaring(50'000'000), kNotValid, 0},
        {"binary of triangles on lines", mxtest::binarySTL(collinear), kNoArea, 0},
        {"ascii of triangles on lines", mxtest::asciiSTL(collinear), kNoArea, 0},
        {"binary of triangles collapsed to a point", mxtest::binarySTL(collapsed), kNoArea, 0},
        {"not an STL file", QByteArray(200, 'x'), kNotValid, 0},
        {"extent of exactly 100 mm", mxtest::binarySTL(mxtest::squareTriangles(100.0f, 100.0f)), {}, 3},
        {"extent just above 100 mm", mxtest::binarySTL(mxtest::squareTriangles(10.0f, 100.001f)), kTooBig, 0},
        {"a small triangle of some area beside triangles on lines", mxtest::binarySTL(small), {}, 3, 7},
    };
    for (const auto& c : cases) {
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        const QString path = scanPath(QStringLiteral("case.stl"));
        ASSERT_TRUE(mxtest::writeBytes(path, c.bytes)) << c.name;
        importThroughPanel(view, MXImportedActorStudyModel, path, [&] {
            if (!c.message.isEmpty()) mxtest::expectAlert().message(kOpenError).informative(c.message);
        });
        vtkActor* actor = SRViewMXModels(view).importedActorAtIndex(MXImportedActorStudyModel);
        if (c.message.isEmpty()) {
            ASSERT_NE(actor, nullptr) << c.name;
            vtkSmartPointer<vtkPolyData> mesh = SRViewMXModels(view).worldMeshAtIndex(MXImportedActorStudyModel);
            EXPECT_EQ(mesh->GetNumberOfPolys(), c.triangles) << c.name;
            EXPECT_EQ(mesh->GetNumberOfPoints(), c.points) << c.name;
        } else {
            EXPECT_EQ(actor, nullptr) << c.name;
        }
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << c.name << ": " << mxtest::responder().problems().join("; ").toStdString();
    }
}

TEST(STLImport, CheckTellsTheFileKind) {
    const QString path = scanPath(QStringLiteral("kind.stl"));
    ASSERT_TRUE(mxtest::writeBytes(path, mxtest::binarySTL(mxtest::squareTriangles(), "solid looking")));
    MXSTLFileCheck check = MXSTLFileCheck::checkFile(path);
    EXPECT_EQ(check.result, MXSTLFileCheck::Result::Ok);
    EXPECT_EQ(check.kind, MXSTLFileCheck::Kind::Binary);
    EXPECT_TRUE(check.binaryHeaderLooksAscii);
    EXPECT_EQ(check.triangles, 3);
    ASSERT_TRUE(mxtest::writeBytes(path, mxtest::asciiSTL(mxtest::squareTriangles())));
    check = MXSTLFileCheck::checkFile(path);
    EXPECT_EQ(check.kind, MXSTLFileCheck::Kind::Ascii);
    EXPECT_EQ(check.triangles, 3);
}

TEST(STLImport, TheTriangleLimitIsCheckedBeforeAnythingIsRead) {
    // A binary file as long as 20,000,001 triangles (a sparse file: nothing is written but the
    // header), refused from its header; its triangles are never read.
    const QString path = scanPath(QStringLiteral("huge.stl"));
    ASSERT_TRUE(mxtest::writeBytes(path, declaring(20'000'001).left(84)));
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(84 + 50 * qint64(20'000'001)));
    }
    auto controller = mxtest::blockController();
    importThroughPanel(controller->view(), MXImportedActorStudyModel, path,
                       [] { mxtest::expectAlert().message(kOpenError).informative(kTooMany); });
    EXPECT_EQ(SRViewMXModels(controller->view()).importedActorAtIndex(MXImportedActorStudyModel), nullptr);
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    QFile::remove(path);

    // The limit at its value and just past it, for both kinds (a lower limit than the import's).
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"binary", mxtest::binarySTL(mxtest::squareTriangles())}, {"ascii", mxtest::asciiSTL(mxtest::squareTriangles())}};
    for (const auto& f : files) {
        ASSERT_TRUE(mxtest::writeBytes(path, f.bytes));
        EXPECT_EQ(MXSTLFileCheck::checkFile(path, 3).result, MXSTLFileCheck::Result::Ok) << f.name;
        EXPECT_EQ(MXSTLFileCheck::checkFile(path, 2).result, MXSTLFileCheck::Result::TooManyTriangles) << f.name;
    }
}

TEST(STLImport, OnlyRegularFilesAreRead) {
    // A pipe with a writer that never writes (without one, opening it to read would wait for one),
    // a device that never ends, a folder.
    const QString pipe = scanPath(QStringLiteral("pipe.stl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const QString folder = scanPath(QStringLiteral("folder.stl"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), folder}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(MXSTLFileCheck::checkFile(path).result, MXSTLFileCheck::Result::NotRegularFile);
        auto controller = mxtest::blockController();
        importThroughPanel(controller->view(), MXImportedActorStudyModel, path,
                           [] { mxtest::expectAlert().message(kOpenError).informative(kNotRegular); });
        EXPECT_EQ(SRViewMXModels(controller->view()).importedActorAtIndex(MXImportedActorStudyModel), nullptr);
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    }
    ::close(writer);
}

TEST(STLImport, OccupiedSlotKeepsItsModelUnlessTheNewOneComesIn) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist));
    vtkActor* old = models.importedActorAtIndex(MXImportedActorAntagonist);

    // A damaged file: no question, the old antagonist stays.
    const QString bad = scanPath(QStringLiteral("bad.stl"));
    ASSERT_TRUE(mxtest::writeBytes(bad, QByteArray("solid x\n vertex 1 2\n")));
    importThroughPanel(view, MXImportedActorAntagonist, bad,
                       [] { mxtest::expectAlert().message(kOpenError).informative(kNotValid); });
    EXPECT_EQ(models.importedActorAtIndex(MXImportedActorAntagonist), old);

    // A good file: the question comes after the file was read; No keeps the old one.
    const QString good = scanPath(QStringLiteral("good.stl"));
    ASSERT_TRUE(mxtest::writeBytes(good, mxtest::binarySTL(mxtest::squareTriangles(20.0f))));
    importThroughPanel(view, MXImportedActorAntagonist, good,
                       [] { mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("No")); });
    EXPECT_EQ(models.importedActorAtIndex(MXImportedActorAntagonist), old);

    // Yes: the new model replaces it.
    importThroughPanel(view, MXImportedActorAntagonist, good,
                       [] { mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes")); });
    vtkActor* now = models.importedActorAtIndex(MXImportedActorAntagonist);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old);
    double bounds[6];
    models.worldMeshAtIndex(MXImportedActorAntagonist)->GetBounds(bounds);
    EXPECT_DOUBLE_EQ(bounds[1], 20.0);

    // A cancelled panel changes nothing. The panel lists STL files, one to choose.
    mxtest::expectOpenPanel().cancel();
    models::Import(view).importSTLFileIntoSlot(MXImportedActorAntagonist, false);
    EXPECT_EQ(models.importedActorAtIndex(MXImportedActorAntagonist), now);
    ASSERT_FALSE(mxtest::responder().shown().empty());
    const platform::FilePanelOptions& panel = mxtest::responder().shown().back().request.panel;
    EXPECT_EQ(mxtest::responder().shown().back().request.kind, platform::DialogKind::OpenPanel);
    EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("stl")});
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.allowsMultipleSelection);
}

TEST(STLImport, MeshFromAnotherSubsystemNeedNotBeTriangles) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    // A quadrilateral: accepted as it is.
    auto quad = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(5, 0, 0);
    points->InsertNextPoint(5, 5, 0);
    points->InsertNextPoint(0, 5, 0);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType ids[4] = {0, 1, 2, 3};
    polys->InsertNextCell(4, ids);
    quad->SetPoints(points);
    quad->SetPolys(polys);
    EXPECT_TRUE(mxtest::putModel(view, 6, quad));
    EXPECT_NE(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
}

}  // namespace
