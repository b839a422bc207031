// Kills while the program stores what an extraction leaves: the working model without the tooth
// and the untouched copy in the empty wax-up slot. After each kill the plan on the disk names the
// old working model alone or both new models, each in a whole model file.
#include <gtest/gtest.h>

#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "tests/plugin/models/KilledWritesFixture.h"
#include "plugin/models/ModelsImport.h"

namespace killedextraction_test {

using namespace killedwrites;

class KilledExtraction : public KilledWritesTest {};

// The working model of an extraction, for each jaw: the plan names the old working model (and no
// wax-up), or the working model without the tooth and the untouched copy as wax-up; every model file
// the plan names is whole.
TEST_F(KilledExtraction, TheExtractionsModelsAreStoredWholeOrNotAtAll) {
    const struct {
        const char* jaw;
        bool maxillary;
        const char* tooth;
        unsigned seed;
    } jaws[] = {{"maxilla", true, "168", 8101u}, {"mandible", false, "368", 8102u}};
    for (const auto& jaw : jaws) {
        SCOPED_TRACE(jaw.jaw);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        for (int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp}) {
            if (!models().importedActorAtIndex(slot)) continue;
            mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
            mx::models::Import(view).deleteImportedActorAtIndex(slot, true);
        }
        mx::MXModelServices::shared()->setIsMaxillary(view, jaw.maxillary);
        // A working model read from a scan: it has its model file, and the plan names it.
        vtkSmartPointer<vtkPolyData> slab = mxtest::denseBoxMesh(-20, 20, -10, 10, -5, 5, 2.0);
        ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, slab, false, QStringLiteral("/scans/Slab.stl")));
        const double at[3] = {0, 0, 0};
        vtkActor* tooth = mx::teeth::Placement(view).addToothAtPoint(at, QString::fromLatin1(jaw.tooth), false);
        ASSERT_NE(tooth, nullptr);
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        mx::teeth::Selection(view).selectToothActor(tooth, false);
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

}  // namespace killedextraction_test
