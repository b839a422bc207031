// Kills while the program stores models: the working model and the wax-up copy an extraction
// leaves, and a wax-up built from teeth over an older one. After each kill the plan on the disk
// names the old models or the new ones, each in a whole model file.
#include <gtest/gtest.h>

#include "plugin/teeth/TeethExtraction.h"
#include "tests/plugin/models/KilledWritesFixture.h"

namespace killedmodelwrites_test {

using namespace killedwrites;

class KilledModelWrites : public KilledWritesTest {};

// The working model of an extraction, for each jaw: the plan names the old working model (and no
// wax-up), or the working model without the tooth and the untouched copy as wax-up; every model file
// the plan names is whole.
TEST_F(KilledModelWrites, TheExtractionsModelsAreStoredWholeOrNotAtAll) {
    const struct {
        const char* jaw;
        bool maxillary;
        const char* tooth;
        unsigned seed;
    } jaws[] = {{"maxilla", true, "168", 8101u}, {"mandible", false, "368", 8102u}};
    for (const auto& jaw : jaws) {
        SCOPED_TRACE(jaw.jaw);
        mx::SRViewMXTooth(view).deleteAllToothActorsAndRegisterUndo(false);
        for (int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp}) {
            if (!models().importedActorAtIndex(slot)) continue;
            mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
            models().deleteImportedActorAtIndex(slot, true);
        }
        mx::MXModelServices::shared()->setIsMaxillary(view, jaw.maxillary);
        // A working model read from a scan: it has its model file, and the plan names it.
        vtkSmartPointer<vtkPolyData> slab = mxtest::denseBoxMesh(-20, 20, -10, 10, -5, 5, 2.0);
        ASSERT_TRUE(models().addImportedActorAtIndex(mx::MXImportedActorStudyModel, slab, false, QStringLiteral("/scans/Slab.stl")));
        const double at[3] = {0, 0, 0};
        vtkActor* tooth = mx::SRViewMXTooth(view).addToothAtPoint(at, QString::fromLatin1(jaw.tooth), false);
        ASSERT_NE(tooth, nullptr);
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        mx::SRViewMXTooth(view).selectToothActor(tooth, false);
        ASSERT_TRUE(mx::teeth::Extraction(view).allowedExtractForCurrentTooth());
        const vtkIdType original = slab->GetNumberOfPoints();
        ASSERT_EQ(storedModelPoints(mx::MXImportedActorStudyModel), original);
        ASSERT_EQ(storedModelPoints(mx::MXImportedActorWaxUp), -1);

        vtkIdType extracted = 0;
        const auto work = [this] {
            mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
            return mx::teeth::Extraction(view).extractCurrentTooth();
        };
        const auto learn = [&] { extracted = storedModelPoints(mx::MXImportedActorStudyModel); };
        const auto judge = [&](std::string* why) {
            const vtkIdType working = storedModelPoints(mx::MXImportedActorStudyModel);
            const vtkIdType waxUp = storedModelPoints(mx::MXImportedActorWaxUp);
            const QStringList damaged = damagedModelFiles();
            *why = "working model " + std::to_string(working) + " points, wax-up " + std::to_string(waxUp) + ", damaged files " +
                   damaged.join(QLatin1Char(' ')).toStdString();
            if (!damaged.isEmpty()) return Found::Broken;
            if (working == original && waxUp == -1) return Found::Old;
            if (working == extracted && extracted != original && waxUp == original) return Found::New;
            return Found::Broken;
        };
        killRepeatedly(jaw.maxillary ? "extraction-maxilla" : "extraction-mandible", jaw.seed, {modelFolder(), stateFolder()}, work,
                       learn, judge);
    }
}

// The wax-up built from teeth replaces an older wax-up: the plan names the old one or the new one,
// whole, and the working model stays as it was.
TEST_F(KilledModelWrites, TheWaxUpIsStoredWholeOrNotAtAll) {
    ASSERT_TRUE(models().addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    ASSERT_TRUE(models().addImportedActorAtIndex(mx::MXImportedActorWaxUp, mxtest::denseBoxMesh(20, 30, 20, 30, 0, 5), false,
                                                 QStringLiteral("/scans/Older wax-up.stl")));
    const vtkIdType working = storedModelPoints(mx::MXImportedActorStudyModel);
    const vtkIdType older = storedModelPoints(mx::MXImportedActorWaxUp);
    ASSERT_GT(working, 0);
    ASSERT_GT(older, 0);
    addTooth("111");
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    mx::SRViewMXTooth(view).buildWaxUpFrom3DTooth();
    // The worker builds; its hand-over to the model slot waits on the main queue, for the child.
    ASSERT_TRUE(killpoints::waitForIdleWorkers());
    vtkIdType built = 0;
    const auto work = [] {
        mxtest::clock().drain();
        return !mx::SRViewMXTooth::isWaxUpBuildRunning();
    };
    const auto learn = [&] { built = storedModelPoints(mx::MXImportedActorWaxUp); };
    const auto judge = [&](std::string* why) {
        const vtkIdType waxUp = storedModelPoints(mx::MXImportedActorWaxUp);
        const vtkIdType model = storedModelPoints(mx::MXImportedActorStudyModel);
        const QStringList damaged = damagedModelFiles();
        *why = "wax-up " + std::to_string(waxUp) + " points, working model " + std::to_string(model) + ", damaged " +
               damaged.join(QLatin1Char(' ')).toStdString();
        if (!damaged.isEmpty() || model != working) return Found::Broken;
        if (waxUp == older) return Found::Old;
        if (waxUp == built && built != older) return Found::New;
        return Found::Broken;
    };
    killRepeatedly("wax-up", 8110u, {modelFolder(), stateFolder()}, work, learn, judge);
    // The parent's own hand-over, so that the run ends as usual.
    mxtest::clock().drain();
}

}  // namespace killedmodelwrites_test
