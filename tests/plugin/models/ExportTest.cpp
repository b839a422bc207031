// STL and OBJ exports: the proposed file names per slot, the extension rule, the guide with its
// marker file (never written over without asking), the iso-surface and the scene.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkSTLReader.h>

#include "../view3d/ModelMeshes.h"
#include "../view3d/SRViewFixture.h"
#include "TestSupport.h"
#include "platform/BoxedValues.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

using namespace mx;

namespace {

QString out(const QString& name) { return QDir(mxtest::homeDir()).filePath(name); }

QByteArray head(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

vtkIdType stlTriangles(const QString& path) {
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(path.toUtf8().constData());
    reader->Update();
    return reader->GetOutput()->GetNumberOfPolys();
}

TEST(ModelExport, ExtensionRule) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"/d/guide", "/d/guide.stl"}, {"/d/guide.stl", "/d/guide.stl"}, {"/d/guide.txt", "/d/guide.stl"},
                 {"/d.x/guide", "/d.x/guide.stl"}, {"/d/scan.v2.obj", "/d/scan.v2.stl"}};
    for (const auto& c : cases)
        EXPECT_EQ(SRViewMXModels::stlPathForChosenPath(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.written)) << c.chosen;
}

TEST(ModelExport, SlotsProposeTheirTitles) {
    const char* titles[7] = {"StudyModel", "WaxUpModel", "AntagonistModel", "Occlusion", "Model", "Model", "BooleanOperation"};
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    // An empty slot shows no panel (an unexpected panel would fail the test).
    models.exportModelAtIndex(MXImportedActorStudyModel);
    for (int slot = 0; slot < 7; ++slot) {
        ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(0, 10 + slot, 0, 5, 0, 5)));
        const QString chosen = out(QStringLiteral("slot%1").arg(slot));
        mxtest::expectSavePanel().choose(chosen);
        models.exportModelAtIndex(slot);
        const auto& shown = mxtest::responder().shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().request.panel.nameFieldValue, QStringLiteral("%1.stl").arg(QLatin1String(titles[slot])));
        EXPECT_EQ(head(chosen + QStringLiteral(".stl")), QByteArray("solid")) << "ASCII STL, slot " << slot;
        EXPECT_EQ(stlTriangles(chosen + QStringLiteral(".stl")), 12);
    }
    // Cancel: no file.
    mxtest::expectSavePanel().cancel();
    EXPECT_FALSE(models._exportSTLPolydata(mxtest::boxMesh(), QStringLiteral("Other")));
    EXPECT_TRUE(models._pathForExportSTLPolydata(nullptr, QStringLiteral("Other")).isEmpty());
}

TEST(ModelExport, GuideWithMarkersAndTheFileBesideIt) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
    state.actors = std::make_unique<MXSRViewActors>();
    SRViewMXModels models(view);
    // Without a built guide nothing happens.
    models.exportSTL();
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
                                                        mxtest::boxMesh(0, 4, 0, 4, 0, 4));
    SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(
        {platform::boxed(platform::Point3D(1, 2, 3)), platform::boxed(platform::Point3D(4, 5, 6))});
    mxtest::expectSavePanel().choose(out(QStringLiteral("guide.txt")));
    models.exportSTL();
    EXPECT_EQ(stlTriangles(out(QStringLiteral("guide.stl"))), 12);
    const QString beside = out(QStringLiteral("guide_studymodel.stl"));
    ASSERT_TRUE(QFile::exists(beside));
    const vtkIdType markersAndModel = stlTriangles(beside);
    EXPECT_GT(markersAndModel, 12 + 2 * 45 * 40);  // two 45 x 45 spheres and the working model

    // Again: the file beside the chosen one is replaced only when the user agrees.
    ASSERT_TRUE(QFile::remove(beside) && QFile(beside).open(QIODevice::WriteOnly));
    mxtest::expectSavePanel().choose(out(QStringLiteral("guide")));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Cancel"));
    models.exportSTL();
    EXPECT_EQ(QFileInfo(beside).size(), 0);
    mxtest::expectSavePanel().choose(out(QStringLiteral("guide")));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Replace"));
    models.exportSTL();
    EXPECT_EQ(stlTriangles(beside), markersAndModel);
}

// The model-with-markers file holds one sphere per marker, in the markers' order, and then the mesh
// of the guide's model slot: the working model, or the wax-up when there is no working model.
TEST(ModelExport, MarkerFileHoldsTheSpheresInOrderThenTheGuidesModel) {
    for (const int slot : {MXImportedActorStudyModel, MXImportedActorWaxUp}) {
        SCOPED_TRACE(slot);
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
        state.actors = std::make_unique<MXSRViewActors>();
        SRViewMXModels models(view);
        ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(50, 60, 0, 4, 0, 4)));
        if (slot == MXImportedActorWaxUp) ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(80, 90, 0, 4, 0, 4)));
        SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
                                                            mxtest::boxMesh(0, 4, 0, 4, 0, 4));
        const double markers[2][3] = {{1, 2, 3}, {20, 5, 6}};
        SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(
            {platform::boxed(platform::Point3D(1, 2, 3)), platform::boxed(platform::Point3D(20, 5, 6))});
        const double radius = MXGuideServices::shared()->getGlassBallRadius(view);
        ASSERT_GT(radius, 0.0);
        const QString name = QStringLiteral("order%1").arg(slot);
        mxtest::expectSavePanel().choose(out(name));
        models.exportSTL();
        auto reader = vtkSmartPointer<vtkSTLReader>::New();
        reader->SetFileName(out(name + QStringLiteral("_studymodel.stl")).toUtf8().constData());
        reader->Update();
        vtkPolyData* mesh = reader->GetOutput();
        const vtkIdType total = mesh->GetNumberOfCells();
        const vtkIdType perSphere = 2 * 45 + 42 * 90;  // 45 x 45: two caps of 45 and 42 bands of 90
        ASSERT_EQ(total, 2 * perSphere + 12);
        for (vtkIdType cell = 0; cell < total; ++cell) {
            double centre[3] = {0, 0, 0};
            vtkIdType n = 0;
            const vtkIdType* ids = nullptr;
            mesh->GetCellPoints(cell, n, ids);
            for (vtkIdType k = 0; k < n; ++k) {
                double p[3];
                mesh->GetPoint(ids[k], p);
                for (int i = 0; i < 3; ++i) centre[i] += p[i] / double(n);
            }
            if (cell < 2 * perSphere) {
                const double* m = markers[cell / perSphere];
                ASSERT_NEAR(std::hypot(centre[0] - m[0], centre[1] - m[1], centre[2] - m[2]), radius, 0.05 * radius) << "triangle " << cell;
            } else {
                ASSERT_GE(centre[0], 50.0) << "triangle " << cell;
                ASSERT_LE(centre[0], 60.0) << "triangle " << cell;
            }
        }
    }
}

TEST(ModelExport, IsoSurfaceAndScene) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXModels models(view);
    ASSERT_NE(view->iso(0), nullptr);
    mxtest::expectSavePanel().choose(out(QStringLiteral("bone")));
    models.mx_exportIsoAsSTL();
    EXPECT_EQ(mxtest::responder().shown().back().request.panel.nameFieldValue, QStringLiteral("3DFile"));
    EXPECT_GT(stlTriangles(out(QStringLiteral("bone.stl"))), 0);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    mxtest::expectSavePanel().choose(out(QStringLiteral("scene")));
    models.mx_exportAsOBJ();
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("scene.obj"))));
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("scene.mtl"))));
    EXPECT_FALSE(view->isOrientationWidgetOn());
}

TEST(ModelExport, NoIsoSurfaceSaysSo) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    view->deleteActor(0);
    view->deleteActor(1);
    ASSERT_EQ(view->iso(0), nullptr);
    mxtest::expectAlert().message(QStringLiteral("3D Surface Not Found"));
    SRViewMXModels(view).mx_exportIsoAsSTL();
}

}  // namespace
