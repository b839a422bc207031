/*
 * Helpers that hold no state of their own: they look up the view's teeth state, its controller or
 * the shared model services on each call and act on them. A tooth's mesh is made by toothMesh and
 * put on its actor by setMesh. The tool number read by currentTool can later be handed to
 * selectToolCell to return to that tool. Only setModelsDraggable depends on an earlier call:
 * fixing the models fills a list in the teeth state, and releasing them works from that list.
 */
#include "plugin/teeth/TeethSingleParts.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataNormals.h>
#include <vtkProperty.h>

#include <vector>

#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::teeth::single {

MXTeethViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXTeethViewState>(); }

void registerToothChange() {
    teeth::Undo::registerToothChange(MXRun::undoManager());
}

void refreshPanel(SRView* view) { SRViewMXAdd(view).shouldUpdateDisplayWindowController(); }

void redraw(SRView* view) { view->setNeedsDisplay(true); }

int indexOf(const MXActorArray& actors, const vtkProp* prop) {
    // Without this test a null prop would match the first empty entry of the array.
    if (!prop) return -1;
    for (int i = 0; i < actors.size(); ++i)
        if (actors[i].GetPointer() == prop) return i;
    return -1;
}

void setColor(vtkActor* actor, const double rgb[3]) {
    // Components come in as 0 to 255 and VTK takes 0 to 1, so 51 becomes 0.2.
    if (actor) actor->GetProperty()->SetColor(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
}

void selectToolCell(SRView* view, long tool) {
    if (SRController* controller = view->controller()) SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(tool));
}

long currentTool(SRView* view) {
    SRController* controller = view->controller();
    return controller ? SRControllerMXAdd(controller).mx_getMXCurrentTool() : 0;
}


void setModelsDraggable(SRView* view, bool draggable) {
    std::vector<vtkWeakPointer<vtkActor>>& fixed = stateOf(view).modelsFixedByToothWindow;
    if (draggable) {
        // The pointers are weak, so a model deleted while it was fixed reads as null here and is
        // passed over.
        for (vtkActor* model : fixed)
            if (model) model->SetDragable(1);
        fixed.clear();
        return;
    }
    MXModelServices* models = MXModelServices::shared();
    if (!models) return;
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        vtkActor* model = models->importedActorAtIndex(view, slot);
        // A model that is already not draggable is left off the list: one locked beforehand stays
        // locked on release, and a repeated call adds no duplicates.
        if (!model || !model->GetDragable()) continue;
        model->SetDragable(0);
        fixed.push_back(model);
    }
}

QString jawGroup(bool maxillary) { return maxillary ? QStringLiteral("teethMaxillary") : QStringLiteral("teethMandibular"); }

vtkSmartPointer<vtkPolyData> toothMesh(const QString& shapeNumber, double* height) {
    vtkSmartPointer<vtkPolyData> shape = teeth::pluginShapes().shapeForShapeNumber(shapeNumber);
    if (!shape) return nullptr;
    double bounds[6];
    shape->GetBounds(bounds);
    // Measured before the extractor scaling below: z bounds of -2 and 7 give 9. It is written even
    // if that scaling then fails, but left untouched when the shape is missing.
    if (height) *height = bounds[5] - bounds[4];
    vtkSmartPointer<vtkPolyData> source = shape;
    if (teeth::Shapes::isExtractorShapeNumber(shapeNumber)) {
        source = teeth::Shapes::scaledToWidth(shape, teeth::Shapes::extractorWidthForShapeNumber(shapeNumber));
        if (!source) return nullptr;
    }
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->SetInputData(source);
    normals->Update();
    vtkSmartPointer<vtkPolyData> mesh = vtkSmartPointer<vtkPolyData>::New();
    // Gives the caller a data object separate from the filter's output; the underlying arrays are
    // shared, not duplicated.
    mesh->ShallowCopy(normals->GetOutput());
    return mesh;
}

void setMesh(vtkActor* actor, vtkPolyData* mesh) {
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(mesh);
        mapper->Update();
    }
}

}  // namespace mx::teeth::single
