/*
 * Places single teeth and changes their shape or extraction mark by editing the view's actor set.
 * A pick goes through shouldAddToothAtPoint to addToothAtPoint, which loads the mesh, builds the
 * actor, appends it with its number and selects it. setCurrentToothActorShapeNumber then works on
 * that selection and reuses its actor. Both load the mesh before taking the undo snapshot, and
 * take the snapshot before changing the lists, so a missing shape leaves neither a change nor an
 * undo step.
 */
#include "plugin/teeth/TeethPlacement.h"

#include <cmath>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkSmartPointer.h>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::teeth {

using namespace single;

namespace {

// The angle (degrees) a placed tooth is turned about z.
double placementAngle(const double point[3], bool maxillary) {
    CPRCurvedPath* curve = MXRun::transverseViewCurvedPath();
    // A direction needs at least two nodes; without them the jaw alone decides, 0 for maxillary
    // and 180 for mandibular. With a curve the jaw plays no part.
    if (!curve || curve->nodes().size() < 2) return maxillary ? 0.0 : 180.0;
    const double r = CPRCurvedPathMXAdd(curve).closestRelativePositionFromPoint(N3Vector{point[0], point[1], point[2]}, 0.05);
    const N3Vector t = curve->bezierPath().tangentAtRelativePosition(r);
    const double tangent[3] = {t.x, t.y, t.z};
    const double front[3] = {0.0, -1.0, 0.0};
    // The angle is measured from the front direction -y, then 90 degrees are added: a tangent of
    // (0, -1, 0) gives 0 and so a turn of 90.
    return double(float(90.0 + MXGeometry::angleBetweenVector(tangent, front) * 180.0 / M_PI));
}

}  // namespace

Placement::Placement(SRView* view) : view_(view) { Q_ASSERT(view); }

bool Placement::addToothAllowed() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (set && !set->toothArchActors.isEmpty()) {
        MXAlert::addingToothArchNotAllowed();
        return false;
    }
    return true;
}

bool Placement::addTeethArchAllowed() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return true;
    // Stays true when there are no teeth at all, so an empty view is allowed without a question.
    bool allArch = true;
    for (const MXActorPtr& actor : set->toothActors)
        if (indexOf(set->toothArchActors, actor) < 0) allArch = false;
    if (allArch) return true;
    if (!MXAlert::allowAllTeethDeletion()) return false;
    // Reached after the user agreed; this deletes the arch teeth along with the single ones.
    Deletion(view_).deleteAllToothActorsAndRegisterUndo(true);
    return true;
}

void Placement::setNextToothShapeNumber(const QString& shapeNumber) { stateOf(view_).nextToothShapeNumber = shapeNumber; }

QString Placement::nextToothShapeNumber() const { return stateOf(view_).nextToothShapeNumber; }

bool Placement::shouldAddToothAtPoint(const double point[3]) {
    const MXTeethViewState& s = stateOf(view_);
    if (!s.shouldAddTooth || s.nextToothShapeNumber.isEmpty()) return false;
    // A copy: the placement ends the add mode, and the window may hand another shape meanwhile.
    const QString shapeNumber = s.nextToothShapeNumber;
    // The pick counts as used whatever this call returns, so the answer is true even when no tooth
    // could be built.
    addToothAtPoint(point, shapeNumber);
    return true;
}

bool Placement::isExtractorShapeNumber(const QString& shapeNumber) { return teeth::Shapes::isExtractorShapeNumber(shapeNumber); }

bool Placement::isWedgeShapeNumber(const QString& shapeNumber) { return teeth::Shapes::isWedgeShapeNumber(shapeNumber); }

vtkActor* Placement::addToothAtPoint(const double point[3], const QString& shapeNumber, bool registerUndo) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return nullptr;
    double height = 0.0;
    vtkSmartPointer<vtkPolyData> mesh = toothMesh(shapeNumber, &height);
    if (!mesh) {
        platform::log("*** missing STL ressource");
        return nullptr;
    }
    const bool extractor = isExtractorShapeNumber(shapeNumber);
    const bool maxillary = teeth::Shapes::isMaxillary(shapeNumber);
    // Without undo registration the tooth keeps angle 0, and neither the curve nor the jaw turns
    // it.
    const double angle = registerUndo ? placementAngle(point, maxillary) : 0.0;
    // Moves the tooth along z by half its height less 1 mm, down for maxillary and up for
    // mandibular: a height of 10 gives -4 or +4.
    const double shift = maxillary ? 1.0 - height / 2.0 : height / 2.0 - 1.0;
    // Taken while the lists still lack the new tooth, so undoing returns to the state before it.
    if (registerUndo) registerToothChange();

    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return nullptr;
    MXTeethViewState& s = stateOf(view_);
    actor->SetPickable(1);
    actor->SetDragable(1);
    setColor(actor, kToothPaleColor);
    actor->RotateZ(angle);
    // VTK applies the position after scale and rotation whatever the order of these calls, so the
    // shift stays in patient mm along z.
    actor->SetPosition(point[0], point[1], point[2] + shift);
    if (extractor) actor->GetProperty()->SetOpacity(0.5);
    actor->SetScale(s.toothScale[0], s.toothScale[1], s.toothScale[2]);
    setMesh(actor, mesh);

    s.selectedTooth = actor;
    // Actor and number are paired by index alone, so the two appends belong together.
    set->toothActors.append(actor);
    set->toothActorNumbers.append(shapeNumber);
    if (extractor) teeth::Extraction(view_).didAddExtractorToothActorValue(actor);

    // The new tooth shows as the tooth window's choice of kinds has it.
    applyToothVisibility(view_);
    if (registerUndo) ToolModes(view_).stopAddingToothPoint();
    refreshPanel(view_);
    redraw(view_);
    return actor;
}

void Placement::setCurrentToothActorShapeNumber(const QString& shapeNumber) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    vtkActor* selected = stateOf(view_).selectedTooth;
    if (!set || !selected) return;
    const int index = indexOf(set->toothActors, selected);
    // A selected actor that is not in the list has no number to replace.
    if (index < 0) return;
    // The shape is read before anything changes: a missing shape leaves number and mesh as they were.
    vtkSmartPointer<vtkPolyData> mesh = toothMesh(shapeNumber);
    if (!mesh) {
        platform::log("*** Add Tooth : Missing STL ressource");
        return;
    }
    registerToothChange();
    // Replaced in place, so the number stays at its actor's index.
    set->toothActorNumbers[index] = shapeNumber;
    if (isExtractorShapeNumber(shapeNumber)) {
        selected->GetProperty()->SetOpacity(0.5);
        setMesh(selected, mesh);
        teeth::Extraction(view_).didAddExtractorToothActorValue(selected);
    } else {
        // Called for each change to a shape that is not an extractor, whether or not the tooth was
        // one before, and ahead of the mesh swap.
        teeth::Extraction(view_).extractorActorWillBeDeletedWithValue(selected);
        setMesh(selected, mesh);
    }
    applyToothVisibility(view_);
    redraw(view_);
}

void Placement::setToothActorToExtract(vtkActor* actor, bool extract) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set || !actor) return;
    const int marked = indexOf(set->toothActorsToExtract, actor);
    // The mark is added just once: a second request finds the tooth already listed and does
    // nothing, so a single removal clears it.
    if (extract && marked < 0 && indexOf(set->toothActors, actor) >= 0) set->toothActorsToExtract.append(actor);
    if (!extract && marked >= 0) set->toothActorsToExtract.removeAt(marked);
}

bool Placement::isToothActorToExtract(vtkActor* actor) const {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    return set && indexOf(set->toothActorsToExtract, actor) >= 0;
}

}  // namespace mx::teeth
