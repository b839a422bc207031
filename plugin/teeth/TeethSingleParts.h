#pragma once
// The small pieces the single teeth's roles share (teeth::Placement, Selection, Scale, ToolModes,
// ToothWindow, ToothChanges, Pontics and the SRViewMXTooth façade): the view's teeth state, the
// "Tooth Change" undo step, the panel refresh and redraw, the tooth meshes and colours, the 3D
// tools and the models the tooth window fixes.
//
// Main thread only.
#include <QString>

#include <vtkSmartPointer.h>

#include "plugin/view3d/MXSRViewActors.h"

class SRView;
class vtkActor;
class vtkPolyData;
class vtkProp;

namespace mx {

struct MXTeethViewState;

namespace teeth::single {

MXTeethViewState& stateOf(SRView* view);

// "Tooth Change": the single teeth's properties, taken by the run's undo manager.
void registerToothChange();

void refreshPanel(SRView* view);

void redraw(SRView* view);

int indexOf(const MXActorArray& actors, const vtkProp* prop);

void setColor(vtkActor* actor, const double rgb[3]);

// The view's 3D tools (none without a window controller).
void selectToolCell(SRView* view, long tool);
long currentTool(SRView* view);

// The models of slots 0 to 3 fixed while the tooth window shows. A model's lock is its draggable
// flag: only the models made fixed here are made draggable again.
void setModelsDraggable(SRView* view, bool draggable);

QString jawGroup(bool maxillary);

// The mesh a tooth of `shapeNumber` shows: the shared shape (an extractor scaled to its position's
// width with the extractor's clearance on each side) through surface normals, in a mesh of its own; `height` the z extent of the shape as read.
// Null when the shape is missing or cannot be scaled (logged by the cache and the scaling).
vtkSmartPointer<vtkPolyData> toothMesh(const QString& shapeNumber, double* height = nullptr);

void setMesh(vtkActor* actor, vtkPolyData* mesh);

}  // namespace teeth::single
}  // namespace mx
