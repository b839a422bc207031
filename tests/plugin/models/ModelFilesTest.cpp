// Model files and the autosave in a planning run: the dated file name, the round trip through the
// next opening of the 3D window, a restore past a missing file, the autosave's 30-second rhythm,
// and dates written with ASCII digits whatever the locale.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "../core/PluginFixture.h"
#include "platform/Log.h"
#include "../view3d/ModelMeshes.h"
#include "../view3d/STLFiles.h"
#include "plugin/models/MXModelFiles.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"

namespace {

using mx::SRViewMXModels;

class ModelFiles : public pluginfx::PluginRunTest {
protected:
    void startWith3DView() {
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_NE(filter->getSRView(), nullptr);
    }
    SRView* view() const { return filter->getSRView(); }
    // Writes an STL scan named `name` (a box of the given x range) and imports it into `slot`.
    void importScan(int slot, const QString& name, float size = 10.0f, bool occupied = false) {
        const QString path = QDir(mxtest::homeDir()).filePath(name);
        ASSERT_TRUE(mxtest::writeBytes(path, mxtest::binarySTL(mxtest::squareTriangles(size))));
        mxtest::expectOpenPanel().choose(path);
        if (occupied) mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
        SRViewMXModels(view())._importSTLForImportedActorAtIndex(slot, false);
        ASSERT_NE(SRViewMXModels(view()).importedActorAtIndex(slot), nullptr);
    }
    QString modelPath(int slot) const {
        return filter->modelsDictionary().value(SRViewMXModels::_keyForIndexOfImportedActor(slot)).toString();
    }
    double xmax(int slot) const {
        double bounds[6];
        SRViewMXModels(view()).worldMeshAtIndex(slot)->GetBounds(bounds);
        return bounds[1];
    }
};

TEST_F(ModelFiles, ImportNamesTheFileByDateAndStem) {
    startWith3DView();
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("Scan 1.stl"));
    const QString first = modelPath(mx::MXImportedActorStudyModel);
    EXPECT_EQ(first, QDir(documents()).filePath(QStringLiteral("MAXILLON/20260304050607-Scan 1.mdl")));
    EXPECT_TRUE(QFile::exists(first));
    // A new import into the slot: the old file goes before the new name is given.
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 7, 0)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("Scan 2.stl"), 12.0f, true);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).endsWith(QStringLiteral("/20260304050700-Scan 2.mdl")));
    EXPECT_TRUE(QFile::exists(modelPath(mx::MXImportedActorStudyModel)));
}

TEST_F(ModelFiles, ModelsComeBackAtTheNextOpening) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    importScan(mx::MXImportedActorAntagonist, QStringLiteral("antagonist.stl"), 20.0f);
    // The working model is moved (a drag leaves a pose on the actor).
    vtkActor* study = SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorStudyModel);
    study->SetPosition(1.25, -2.5, 3.0);
    study->SetOrientation(0.0, 0.0, 30.0);
    vtkSmartPointer<vtkPolyData> before = SRViewMXModels(view()).worldMeshAtIndex(mx::MXImportedActorStudyModel);
    stop();
    start();
    ASSERT_NE(view(), nullptr);
    SRViewMXModels models(view());
    mxtest::clock().drain();
    vtkActor* restored = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(models.importedActorAtIndex(mx::MXImportedActorAntagonist), nullptr);
    // The pose is in the mesh; the actor has none.
    EXPECT_EQ(restored->GetPosition()[0], 0.0);
    EXPECT_EQ(restored->GetOrientation()[2], 0.0);
    vtkSmartPointer<vtkPolyData> after = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_EQ(after->GetNumberOfPoints(), before->GetNumberOfPoints());
    for (vtkIdType i = 0; i < before->GetNumberOfPoints(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(after->GetPoint(i)[k], before->GetPoint(i)[k], 1e-4) << i;
    double rgb[3];
    restored->GetProperty()->GetColor(rgb);
    EXPECT_DOUBLE_EQ(rgb[1], 0.7);
    // The antagonist came back locked, as it was saved.
    EXPECT_TRUE(models.isAntagonistLocked());
    EXPECT_FALSE(models.isStudyModelLocked());
}

TEST_F(ModelFiles, RestoreGoesOnPastAMissingFile) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    importScan(mx::MXImportedActorWaxUp, QStringLiteral("waxup.stl"), 11.0f);
    importScan(mx::MXImportedActorBite, QStringLiteral("bite.stl"), 12.0f);
    const QString studyFile = modelPath(mx::MXImportedActorStudyModel);
    stop();
    ASSERT_TRUE(QFile::remove(studyFile));
    start();
    ASSERT_NE(view(), nullptr);
    SRViewMXModels models(view());
    EXPECT_EQ(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
    EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorBite), nullptr);
    EXPECT_DOUBLE_EQ(xmax(mx::MXImportedActorBite), 12.0);
    EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).isEmpty());
    EXPECT_FALSE(modelPath(mx::MXImportedActorWaxUp).isEmpty());
}

TEST_F(ModelFiles, AutosaveAtMostEveryThirtySeconds) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    SRViewMXModels models(view());
    vtkActor* study = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    auto savedXmax = [&] {
        vtkSmartPointer<vtkPolyData> mesh = mx::MXModelFiles::read(file);
        double bounds[6];
        mesh->GetBounds(bounds);
        return bounds[1];
    };
    ASSERT_DOUBLE_EQ(savedXmax(), 10.0);
    const struct {
        double wait;
        double shift;
        double saved;  // what the file holds afterwards
    } steps[] = {{31.0, 5.0, 15.0}, {10.0, 7.0, 15.0}, {21.0, 9.0, 19.0}};
    for (const auto& step : steps) {
        mxtest::clock().advance(step.wait);
        study->SetPosition(step.shift, 0.0, 0.0);
        models.savePluginObjects();
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        EXPECT_DOUBLE_EQ(savedXmax(), step.saved) << "after " << step.wait << " s";
    }
}

// The first autosave request after the 3D window opens (the opening's own mode change makes one)
// only starts the clock: it writes nothing; a request more than 30 s later writes.
TEST_F(ModelFiles, TheFirstAutosaveRequestAfterTheOpeningWritesNothing) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    pluginfx::close3DWindow(filter);
    mxtest::clock().drain();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    ASSERT_EQ(filter->srController(), nullptr);
    mxtest::clock().advance(45.0);
    {
        platform::LogCapture log;
        filter->openSRViewer();
        mxtest::clock().drain();
        ASSERT_NE(view(), nullptr);
        SRViewMXModels models(view());
        if (!models.state().lastAutoSaveTime) {
            mxtest::clock().advance(45.0);
            models.savePluginObjects();
        }
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        EXPECT_TRUE(models.state().lastAutoSaveTime.has_value());
        EXPECT_FALSE(log.contains("End autosave"));
    }
    SRViewMXModels models(view());
    vtkActor* study = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(study, nullptr);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    const QByteArray saved = pluginfx::fileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    study->SetPosition(5.0, 0.0, 0.0);
    mxtest::clock().advance(31.0);
    platform::LogCapture log;
    models.savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_TRUE(log.contains("End autosave"));
    EXPECT_NE(pluginfx::fileBytes(file), saved);
}

TEST_F(ModelFiles, AutosaveNeitherOverlapsNorOutlivesTheWindow) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    SRViewMXModels models(view());
    vtkActor* study = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    const QByteArray saved = pluginfx::fileBytes(file);
    study->SetPosition(5.0, 0.0, 0.0);
    // While an autosave runs, a request is dropped (and does not count as an autosave).
    models.state().autosave->running = true;
    mxtest::clock().advance(31.0);
    models.savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(pluginfx::fileBytes(file), saved);
    models.state().autosave->running = false;
    // Once the window began to close, a worker already started writes nothing.
    models.cancelAutosave();
    models.savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(pluginfx::fileBytes(file), saved);
    EXPECT_FALSE(models.state().autosave->running);
}

TEST(ModelFileNames, DigitsAreASCIIWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime date(QDate(2027, 11, 9), QTime(23, 8, 1));
    EXPECT_EQ(mx::MXModelFiles::fileName(date, QStringLiteral("Scan")), QStringLiteral("20271109230801-Scan.mdl"));
    QLocale::setDefault(previous);
}

}  // namespace
