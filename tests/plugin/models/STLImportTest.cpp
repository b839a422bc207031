// STL import into the model slots: the file table (binary, ASCII, empty, truncated, not-a-number,
// the 100 mm limit, a binary header that begins with "solid"), and an occupied slot that keeps its
// model when the new one cannot come in.
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <functional>
#include <limits>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "../view3d/ModelMeshes.h"
#include "../view3d/SRViewFixture.h"
#include "../view3d/STLFiles.h"
#include "TestSupport.h"
#include "plugin/models/MXSTLFileCheck.h"
#include "plugin/models/SRViewMXModels.h"

using namespace mx;

namespace {

const QString kOpenError = QStringLiteral("Open STL File - Error");
const QString kNotValid = QStringLiteral("This file can't be opened. File format is not valid.");
const QString kNoPolygons = QStringLiteral("This file can't be opened. The file is not valid (no polygons).");
const QString kTooBig = QStringLiteral("This file can't be opened. The file is not valid (object is too big).");

QString scanPath(const QString& name) { return QDir(mxtest::homeDir()).filePath(name); }

// Imports `path` into `slot` through the open panel, as the menu's import does; `then` scripts the
// dialogs that follow the panel.
void importThroughPanel(SRView* view, int slot, const QString& path, const std::function<void()>& then = {}) {
    mxtest::expectOpenPanel().choose(path);
    if (then) then();
    SRViewMXModels(view)._importSTLForImportedActorAtIndex(slot, false);
}

TEST(STLImport, FileTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<mxtest::Triangle> withNaN = mxtest::squareTriangles();
    withNaN[1][2][1] = nan;
    QByteArray truncated = mxtest::binarySTL(mxtest::squareTriangles());
    truncated.chop(20);
    QByteArray asciiNaN = mxtest::asciiSTL(mxtest::squareTriangles());
    asciiNaN.replace(" vertex 10 10 0", " vertex 10 nan 0");
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;      // empty: accepted
        vtkIdType triangles;  // when accepted
    } cases[] = {
        {"binary", mxtest::binarySTL(mxtest::squareTriangles()), {}, 3},
        {"ascii", mxtest::asciiSTL(mxtest::squareTriangles()), {}, 3},
        {"binary header starting with solid", mxtest::binarySTL(mxtest::squareTriangles(), "solid but binary"), {}, 3},
        {"empty file", QByteArray(), kNotValid, 0},
        {"ascii without facets", QByteArray("solid empty\nendsolid empty\n"), kNoPolygons, 0},
        {"binary without triangles", mxtest::binarySTL({}), kNoPolygons, 0},
        {"truncated binary", truncated, kNotValid, 0},
        {"binary with NaN", mxtest::binarySTL(withNaN), kNotValid, 0},
        {"ascii with NaN", asciiNaN, kNotValid, 0},
        {"not an STL file", QByteArray(200, 'x'), kNotValid, 0},
        {"extent of exactly 100 mm", mxtest::binarySTL(mxtest::squareTriangles(100.0f, 100.0f)), {}, 3},
        {"extent just above 100 mm", mxtest::binarySTL(mxtest::squareTriangles(10.0f, 100.001f)), kTooBig, 0},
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
            EXPECT_EQ(mesh->GetNumberOfPoints(), 5) << c.name;  // coincident corners merged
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

    // A cancelled panel changes nothing.
    mxtest::expectOpenPanel().cancel();
    models._importSTLForImportedActorAtIndex(MXImportedActorAntagonist, false);
    EXPECT_EQ(models.importedActorAtIndex(MXImportedActorAntagonist), now);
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
