// The guide build's snapshot takes the teeth marked for extraction in world coordinates, the
// crowns among them in their pontic shape, and leaves the crowns' own meshes on screen.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"

namespace singleteethguide_test {

// Places three teeth beside a box-shaped study model and a tooth-supported guide, takes one build
// snapshot and checks both the snapshot's meshes and the actors left in the view. Meshes are told
// apart by their cell counts, so the shapes compared must differ in that number.
class SingleTeethGuide : public pluginfx::PlanRunTest {};

vtkIdType shapeCells(const char* number) {
    return mx::teeth::pluginShapes().shapeForShapeNumber(QString::fromLatin1(number))->GetNumberOfCells();
}

// Reads the mesh the actor's mapper holds at the moment of the call, so a swapped mesh shows up
// here. The actor must have a polydata mapper, since the cast result is used unchecked.
vtkIdType cellsOf(vtkActor* actor) { return vtkPolyDataMapper::SafeDownCast(actor->GetMapper())->GetInput()->GetNumberOfCells(); }

TEST_F(SingleTeethGuide, SnapshotStencilsCrownsToExtractAsPontics) {
    startWith3DView();
    SRView* view = filter->getSRView();
    mx::SRViewMXModels models(view);
    // Empties the slot first, so the box is the study model the snapshot works with.
    if (models.importedActorAtIndex(mx::MXImportedActorStudyModel)) mx::models::Import(view).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, false);
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, 0, 8), false, QString()));
    mx::MXModelServices::shared()->setIsMaxillary(view, true);
    mx::SRViewMXDrillGuide(view).createDrillGuide()->setType(mx::MXDrillGuideTypeToothSupported);

    mx::SRViewMXTooth teeth(view);
    const double at[3] = {30, 0, 0};
    vtkActor* crown = mx::teeth::Placement(view).addToothAtPoint(at, QStringLiteral("161"), false);
    vtkActor* extractor = mx::teeth::Placement(view).addToothAtPoint(at, QStringLiteral("268"), false);
    vtkActor* kept = mx::teeth::Placement(view).addToothAtPoint(at, QStringLiteral("211"), false);
    mx::teeth::Placement(view).setToothActorToExtract(crown, true);
    // With equal counts, the later checks could not tell the pontic from the crown.
    ASSERT_NE(shapeCells("161"), shapeCells("162"));

    mx::MXVolumeContext context;
    const auto snapshot = mx::guide::Build(view).snapshot(context);
    ASSERT_NE(snapshot, nullptr);
    // Three teeth stand in the view but 211 is unmarked, which leaves two. The assertion also
    // guards the indexing below.
    ASSERT_EQ(snapshot->teethToExtract.size(), 2u);
    // In the order they were marked: the extractor (marked when placed), then the crown.
    EXPECT_EQ(snapshot->teethToExtract[0]->GetNumberOfCells(), cellsOf(extractor));
    EXPECT_EQ(snapshot->teethToExtract[1]->GetNumberOfCells(), shapeCells("162"));
    // World coordinates: the tooth's pose is applied.
    double bounds[6];
    snapshot->teethToExtract[1]->GetBounds(bounds);
    // The tooth was placed at x = 30, so its mesh may reach less than 10 mm to the lower side; a
    // mesh left around the origin would fail.
    EXPECT_GT(bounds[0], 20.0);
    // A pontic swap that was not undone would leave the count of 162 here.
    EXPECT_EQ(cellsOf(crown), shapeCells("161"));
    EXPECT_EQ(cellsOf(kept), shapeCells("211"));
}

}  // namespace singleteethguide_test
