// A model put into a slot in place of one stored in a model file, without a file of its own (what
// an extraction leaves, what the wax-up from teeth brings): it is stored at once in a new model
// file named after the old one, the plan names it, and the old file goes; a boolean result is never
// stored; models changed together in a batch are stored together; a file replaced while an
// autosave writes the plan goes only once a plan naming its successor is on the disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <memory>
#include <chrono>
#include <thread>

#include <sys/resource.h>

#include <vtkPolyData.h>

#include "platform/Dispatch.h"
#include "platform/FileReplacement.h"
#include "platform/KeyedArchive.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/services/MXModelServices.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "plugin/models/ModelsAutosave.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsImport.h"

namespace modelfilereplacement_test {

using mx::MXModelFiles;

class ModelFileReplacement : public pluginfx::PluginRunTest {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    }
    QVariantMap storedModels() const {
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
        return objects.value(QStringLiteral("MXModelsDicKey")).toMap();
    }
    QString storedPath(int slot) const { return storedModels().value(mx::MXModelSlots::keyForIndexOfImportedActor(slot)).toString(); }
    vtkIdType pointsIn(const QString& path) const {
        vtkSmartPointer<vtkPolyData> mesh = MXModelFiles::read(path);
        return mesh ? mesh->GetNumberOfPoints() : -1;
    }
    QString modelFolder() const { return QDir(documents()).filePath(QStringLiteral("MAXILLON")); }

    SRView* view = nullptr;
};

// For each of the stored slots: the model that takes the place of a stored one gets its file at
// once (the old stem kept; a wax-up's is "wawUpFrom3DTeeth"), the stored plan names it and the old
// file is gone. A boolean result gets no file.
TEST_F(ModelFileReplacement, AModelPutInPlaceOfAStoredOneIsStoredAtOnce) {
    const struct {
        int slot;
        const char* stem;
    } cases[] = {{mx::MXImportedActorStudyModel, "Scan 1"},
                 {mx::MXImportedActorWaxUp, "wawUpFrom3DTeeth"},
                 {mx::MXImportedActorAntagonist, "Scan 1"},
                 {mx::MXImportedActorBite, "Scan 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        mxtest::clock().setCurrentDateTime(mxtest::clock().currentDateTime().addSecs(60));
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(c.slot, mxtest::denseBoxMesh(0, 10, 0, 8, 0, 5, 1.0), false,
                                                     QStringLiteral("/scans/Scan 1.stl")));
        const QString old = mx::models::Files(view).modelFilePath(c.slot);
        ASSERT_EQ(storedPath(c.slot), old);
        ASSERT_TRUE(QFileInfo::exists(old));
        // What the extraction does: the old model leaves the slot (its file kept), another comes in.
        mx::models::Import(view).deleteImportedActorAtIndex(c.slot, false);
        mxtest::clock().setCurrentDateTime(mxtest::clock().currentDateTime().addSecs(60));
        vtkSmartPointer<vtkPolyData> other = mxtest::denseBoxMesh(0, 10, 0, 8, 0, 4, 2.0);
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(c.slot, other, false, QString()));
        const QString fresh = mx::models::Files(view).modelFilePath(c.slot);
        EXPECT_NE(fresh, old);
        EXPECT_EQ(QFileInfo(fresh).fileName(),
                  MXModelFiles::fileName(mxtest::clock().currentDateTime(), QString::fromLatin1(c.stem)));
        EXPECT_EQ(storedPath(c.slot), fresh);
        EXPECT_EQ(pointsIn(fresh), other->GetNumberOfPoints());
        EXPECT_FALSE(QFileInfo::exists(old));
    }
    // The boolean result is not stored.
    const QStringList before = QDir(modelFolder()).entryList(QDir::Files);
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(6, mxtest::boxMesh(), false, QString()));
    EXPECT_EQ(QDir(modelFolder()).entryList(QDir::Files), before);
}

// Two slots changed in one batch: nothing is written before its end, then both files and one plan.
TEST_F(ModelFileReplacement, ABatchStoresItsModelsTogetherAtItsEnd) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(0, 10, 0, 8, 0, 5, 1.0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    const QString old = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
    vtkSmartPointer<vtkPolyData> copy = mxtest::denseBoxMesh(0, 10, 0, 8, 0, 5, 1.0);
    vtkSmartPointer<vtkPolyData> cut = mxtest::denseBoxMesh(0, 10, 0, 8, 0, 3, 2.0);
    {
        mx::MXModelFileBatch batch(view);
        {
            // Batches nest: the inner end stores nothing.
            mx::MXModelFileBatch inner(view);
            ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorWaxUp, copy, false, QString()));
        }
        mx::models::Import(view).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, false);
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, cut, false, QString()));
        EXPECT_EQ(storedPath(mx::MXImportedActorStudyModel), old);
        EXPECT_TRUE(storedPath(mx::MXImportedActorWaxUp).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(mx::models::Files(view).modelFilePath(mx::MXImportedActorWaxUp)));
        EXPECT_FALSE(QFileInfo::exists(mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel)));
        EXPECT_TRUE(QFileInfo::exists(old));
    }
    EXPECT_EQ(pointsIn(storedPath(mx::MXImportedActorStudyModel)), cut->GetNumberOfPoints());
    EXPECT_EQ(pointsIn(storedPath(mx::MXImportedActorWaxUp)), copy->GetNumberOfPoints());
    EXPECT_FALSE(QFileInfo::exists(old));
}

// An end without a batch (a caller ending twice) stores what is pending and holds nothing back: the
// models changed after it, in a batch and alone, are still stored at the end of their batch or at once.
TEST_F(ModelFileReplacement, AnEndWithoutABatchHoldsLaterModelsNotBack) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(0, 10, 0, 8, 0, 5, 1.0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    mx::MXModelServices::shared()->endModelFileBatch(view);
    mx::MXModelServices::shared()->endModelFileBatch(view);
    const struct {
        bool inBatch;
        double step;
    } cases[] = {{true, 2.0}, {false, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inBatch ? "in a batch" : "alone");
        const QString old = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
        mxtest::clock().setCurrentDateTime(mxtest::clock().currentDateTime().addSecs(60));
        vtkSmartPointer<vtkPolyData> cut = mxtest::denseBoxMesh(0, 10, 0, 8, 0, 3, c.step);
        {
            std::unique_ptr<mx::MXModelFileBatch> batch;
            if (c.inBatch) batch = std::make_unique<mx::MXModelFileBatch>(view);
            mx::models::Import(view).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, false);
            ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, cut, false, QString()));
        }
        const QString fresh = storedPath(mx::MXImportedActorStudyModel);
        EXPECT_NE(fresh, old);
        EXPECT_EQ(pointsIn(fresh), cut->GetNumberOfPoints());
        EXPECT_FALSE(QFileInfo::exists(old));
    }
}

// A model file that cannot be written (a full disk): the plan keeps naming the file the model
// replaced, which stays, and the next save writes the model there.
TEST_F(ModelFileReplacement, ANewFileThatCannotBeWrittenLeavesTheOldOneNamed) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(0, 10, 0, 8, 0, 5, 1.0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    const QString old = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
    mx::models::Import(view).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, false);
    mxtest::clock().setCurrentDateTime(mxtest::clock().currentDateTime().addSecs(60));
    // Room for the plan, not for the model.
    vtkSmartPointer<vtkPolyData> cut = mxtest::denseBoxMesh(0, 10, 0, 8, 0, 3, 0.25);
    const rlim_t room = rlim_t(QFileInfo(stateFile(QStringLiteral("DENTAL-OBJECTS"))).size() + 4096);
    ASSERT_GT(MXModelFiles::text(cut).size(), qsizetype(room));
    {
        mxtest::FileSizeLimit full(room);
        // Told as a plan that cannot be saved is, naming the new file and why.
        mxtest::expectAlert().message(QStringLiteral("Maxillon"));
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, cut, false, QString()));
    }
    ASSERT_FALSE(mxtest::responder().shown().empty());
    const QString told = mxtest::responder().shown().back().request.alert.informativeText;
    EXPECT_TRUE(told.startsWith(QStringLiteral("The Working Model could not be saved to %1/").arg(QFileInfo(old).path())) &&
                told.endsWith(QStringLiteral(".mdl (File too large). It is still open in the workspace.")))
        << told.toStdString();
    EXPECT_EQ(mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel), old);
    EXPECT_EQ(storedPath(mx::MXImportedActorStudyModel), old);
    EXPECT_TRUE(QFileInfo::exists(old));
    mx::models::Files(view).saveImportedActors();
    EXPECT_EQ(pointsIn(old), cut->GetNumberOfPoints());
}

// Holds the autosave's worker at its first write until the test lets it go on.
std::atomic<bool> holdWorker{false};
std::atomic<bool> workerHeld{false};
void holdWorkerWrites(const char*) {
    if (platform::Dispatch::isMainThread() || !holdWorker) return;
    workerHeld = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (holdWorker && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// An autosave writes the plan on its worker while a model is replaced: the old file stays while the
// autosave's plan may name it, and goes once a plan naming the new one is written after it.
TEST_F(ModelFileReplacement, AFileReplacedDuringAnAutosaveGoesOnlyAfterIt) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(0, 10, 0, 8, 0, 5, 1.0), false,
                                                 QStringLiteral("/scans/First.stl")));
    const QString old = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
    mx::models::Autosave(view).savePluginObjects();  // starts the clock
    mxtest::clock().advance(31);
    holdWorker = true;
    platform::writeSteps::setObserver(holdWorkerWrites);
    mx::models::Autosave(view).savePluginObjects();
    // The worker takes the plan's snapshot on the main thread, then stops at its first write.
    ASSERT_TRUE(mxtest::clock().runUntil([] { return workerHeld.load(); }, 120000));

    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    mxtest::clock().setCurrentDateTime(mxtest::clock().currentDateTime().addSecs(60));
    vtkSmartPointer<vtkPolyData> second = mxtest::denseBoxMesh(0, 10, 0, 8, 0, 4, 2.0);
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, second, false, QStringLiteral("/scans/Second.stl")));
    const QString fresh = mx::models::Files(view).modelFilePath(mx::MXImportedActorStudyModel);
    EXPECT_EQ(storedPath(mx::MXImportedActorStudyModel), fresh);
    EXPECT_TRUE(QFileInfo::exists(old)) << "the autosave's plan may still name it";

    holdWorker = false;
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    platform::writeSteps::setObserver(nullptr);
    EXPECT_EQ(storedPath(mx::MXImportedActorStudyModel), fresh);
    EXPECT_EQ(pointsIn(fresh), second->GetNumberOfPoints());
    EXPECT_FALSE(QFileInfo::exists(old));
}

}  // namespace modelfilereplacement_test
