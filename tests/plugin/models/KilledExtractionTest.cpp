// Kills while the program stores what an extraction leaves: the working model without the tooth,
// the untouched copy in the empty wax-up slot and the plan without the extracted tooth. After each
// kill the plan on the disk names the old working model alone and lists the extractor, or names
// both new models (the working model cut by the extractor) and lists no extractor; each model
// file it names is whole.
#include <gtest/gtest.h>

#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "tests/plugin/models/KilledWritesFixture.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/plugin/ExtractionChecks.h"

namespace killedextraction_test {

using namespace killedwrites;

class KilledExtraction : public KilledWritesTest {};

// The working model of an extraction, for each jaw: the plan names the old working model (and no
// wax-up) and lists the extractor, or names the working model without the tooth and the untouched
// copy as wax-up and lists no extractor (a next start would put it back over the model it was cut
// from); every model file the plan names is whole.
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
        // The plan as stored with the extractor placed.
        ASSERT_TRUE(filter->planArchive().archivePluginObjects());
        const vtkIdType original = slab->GetNumberOfPoints();
        ASSERT_EQ(storedModelPoints(mx::MXImportedActorStudyModel), original);
        ASSERT_EQ(storedModelPoints(mx::MXImportedActorWaxUp), -1);
        ASSERT_EQ(storedSingleTeeth(), QStringList{QString::fromLatin1(jaw.tooth)});
        mxtest::ToothVolume extractor(mx::SRViewMXPolydata::polyDataFromActor(tooth));
        // How many vertices of a stored model lie inside the extractor (-1 without a whole file).
        const auto insideExtractor = [&](int slot) -> vtkIdType {
            vtkSmartPointer<vtkPolyData> model = storedModel(slot);
            if (!model) return -1;
            vtkIdType inside = 0;
            for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i) {
                double p[3];
                model->GetPoint(i, p);
                if (extractor.signedDistance(p) < -0.01) ++inside;
            }
            return inside;
        };
        ASSERT_GT(insideExtractor(mx::MXImportedActorStudyModel), 0);

        const auto work = [this] {
            mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
            return mx::teeth::Extraction(view).extractCurrentTooth();
        };
        const auto learn = [] {};
        const auto judge = [&](std::string* why) {
            const vtkIdType working = storedModelPoints(mx::MXImportedActorStudyModel);
            const vtkIdType waxUp = storedModelPoints(mx::MXImportedActorWaxUp);
            const vtkIdType inside = insideExtractor(mx::MXImportedActorStudyModel);
            const QStringList teeth = storedSingleTeeth();
            const QStringList damaged = damagedModelFiles();
            *why = "working model " + std::to_string(working) + " points, " + std::to_string(inside) +
                   " inside the extractor, wax-up " + std::to_string(waxUp) + ", teeth " +
                   teeth.join(QLatin1Char(' ')).toStdString() + ", damaged files " + damaged.join(QLatin1Char(' ')).toStdString();
            if (!damaged.isEmpty()) return Found::Broken;
            if (working == original && inside > 0 && waxUp == -1 && teeth == QStringList{QString::fromLatin1(jaw.tooth)})
                return Found::Old;
            if (inside == 0 && waxUp == original && teeth.isEmpty()) return Found::New;
            return Found::Broken;
        };
        killRepeatedly(jaw.maxillary ? "extraction-maxilla" : "extraction-mandible", jaw.seed, {modelFolder(), stateFolder()}, work,
                       learn, judge);
    }
}

}  // namespace killedextraction_test
