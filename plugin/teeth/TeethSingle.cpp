// The single 3D teeth of the view: placing, selection and colours, scale, shape changes, the
// extraction marks, deletion, the properties dictionary and its restore, the tool modes and the
// crown-to-pontic swap of the guide build.
#include <QVariantList>

#include <cmath>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataNormals.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include "host/cpr/CPRCurvedPath.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/logic/TeethShapes.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The state belongs to the view, not to the SRViewMXTooth object, which callers make on the spot;
// what has to outlast one call is kept here.
MXTeethViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXTeethViewState>(); }

// "Tooth Change": the single teeth's properties, taken by the run's undo manager.
void registerToothChange() {
    // Call this before the first change to a tooth: an undo step can only bring back the state it
    // was taken from.
    MXPluginHub* hub = MXPluginHub::plugin();
    teeth::Undo::registerToothChange(hub ? hub->undoManager() : nullptr);
}

void refreshPanel(SRView* view) { SRViewMXAdd(view).shouldUpdateDisplayWindowController(); }

void redraw(SRView* view) { view->setNeedsDisplay(true); }

int indexOf(const MXActorArray& actors, const vtkProp* prop) {
    // A null prop must not match a null entry of the list, so it is answered before the search.
    if (!prop) return -1;
    for (int i = 0; i < actors.size(); ++i)
        if (actors[i].GetPointer() == prop) return i;
    return -1;
}

void setColor(vtkActor* actor, const double rgb[3]) {
    // The colour constants count from 0 to 255 and VTK wants 0 to 1: a channel of 51 becomes 0.2.
    if (actor) actor->GetProperty()->SetColor(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
}

// The view's 3D tools (none without a window controller).
void selectToolCell(SRView* view, long tool) {
    if (SRController* controller = view->controller()) SRControllerMXAdd(controller).mx_selectToolsMatrixCellWithTag(int(tool));
}

long currentTool(SRView* view) {
    SRController* controller = view->controller();
    return controller ? SRControllerMXAdd(controller).mx_getMXCurrentTool() : 0;
}

// The view's tooth window, null until it is first wanted.
MXToothWindowController* toothWindow(SRView* view) { return stateOf(view).toothWindow.get(); }

// The models of slots 0 to 3 fixed while the tooth window shows. A model's lock is its draggable
// flag: only the models made fixed here are made draggable again.
void setModelsDraggable(SRView* view, bool draggable) {
    // Weak pointers: a model deleted while the window shows reads as null here and is passed over
    // when the models are freed.
    std::vector<vtkWeakPointer<vtkActor>>& fixed = stateOf(view).modelsFixedByToothWindow;
    if (draggable) {
        for (vtkActor* model : fixed)
            if (model) model->SetDragable(1);
        fixed.clear();
        return;
    }
    MXModelServices* models = MXModelServices::shared();
    if (!models) return;
    for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot) {
        vtkActor* model = models->importedActorAtIndex(view, slot);
        // A model that is already fixed is not noted, so one that was fixed beforehand stays fixed
        // after the window closes. The same test makes repeated calls harmless: showToothWindow
        // comes here at each selection, and the models fixed the first time are not listed twice.
        if (!model || !model->GetDragable()) continue;
        model->SetDragable(0);
        fixed.push_back(model);
    }
}

QString jawGroup(bool maxillary) { return maxillary ? QStringLiteral("teethMaxillary") : QStringLiteral("teethMandibular"); }

// The mesh a tooth of `shapeNumber` shows: the shared shape (an extractor scaled to its position's
// width) through surface normals, in a mesh of its own; `height` the z extent of the shape as read.
// Null when the shape is missing or cannot be scaled (logged by the cache and the scaling).
vtkSmartPointer<vtkPolyData> toothMesh(const QString& shapeNumber, double* height = nullptr) {
    vtkSmartPointer<vtkPolyData> shape = teeth::pluginShapes().shapeForShapeNumber(shapeNumber);
    if (!shape) return nullptr;
    double bounds[6];
    shape->GetBounds(bounds);
    // Measured before an extractor is scaled, so the height is that of the shape as read in both
    // cases.
    if (height) *height = bounds[5] - bounds[4];
    vtkSmartPointer<vtkPolyData> source = shape;
    if (teeth::Shapes::isExtractorShapeNumber(shapeNumber)) {
        source = teeth::Shapes::scaledToWidth(shape, teeth::Shapes::widthForToothShapeNumber(shapeNumber));
        if (!source) return nullptr;
    }
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->SetInputData(source);
    normals->Update();
    vtkSmartPointer<vtkPolyData> mesh = vtkSmartPointer<vtkPolyData>::New();
    // The shallow copy is a new data object that shares the arrays of the filter's output, so the
    // mesh no longer hangs on the filter, which goes away at the end of this call.
    mesh->ShallowCopy(normals->GetOutput());
    return mesh;
}

void setMesh(vtkActor* actor, vtkPolyData* mesh) {
    // An actor with no mapper, or with one that is not a polydata mapper, gives null here and
    // keeps what it shows.
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(mesh);
        mapper->Update();
    }
}

// The angle (degrees) a placed tooth is turned about z.
double placementAngle(const double point[3], bool maxillary) {
    MXPluginHub* hub = MXPluginHub::plugin();
    CPRCurvedPath* curve = hub ? hub->transverseViewCurvedPath() : nullptr;
    // A curve needs two nodes to have a direction. Without one the jaw alone decides: 0 degrees
    // for the upper, 180 for the lower.
    if (!curve || curve->nodes().size() < 2) return maxillary ? 0.0 : 180.0;
    // With a curve the jaw plays no part: the tooth follows the curve's tangent at the place
    // nearest to the point. The angle between that tangent and the -y direction is turned into
    // degrees and 90 is added, so an angle of pi/2 gives 90 + 90 = 180.
    const double r = CPRCurvedPathMXAdd(curve).closestRelativePositionFromPoint(N3Vector{point[0], point[1], point[2]}, 0.05);
    const N3Vector t = curve->bezierPath().tangentAtRelativePosition(r);
    const double tangent[3] = {t.x, t.y, t.z};
    const double front[3] = {0.0, -1.0, 0.0};
    return double(float(90.0 + MXGeometry::angleBetweenVector(tangent, front) * 180.0 / M_PI));
}

}  // namespace

// ---- Life -----------------------------------------------------------------------------------------

void SRViewMXTooth::load3DTooth() {
    MXTeethViewState& s = stateOf(view_);
    s.selectedTooth = nullptr;
    s.previousSelectedTooth = nullptr;
    s.shouldAddTooth = false;
    // Noted at the start so that stopAddingToothPoint and stopAddingArchPoints have a tool to go
    // back to even if no adding was started before them.
    s.previousToolMode = currentTool(view_);
    s.teeth = std::make_shared<MX3DTeeth>();
}

void SRViewMXTooth::closeAndRelease3DTooth() {
    MXTeethViewState& s = stateOf(view_);
    // Only the view state is cleared here; the lists of tooth actors are left as they are.
    if (s.toothWindow) {
        s.toothWindow->close();
        s.toothWindow.reset();
    }
    // A plain close does not tell the view: the models it fixed are freed here.
    setModelsDraggable(view_, true);
    s.selectedTooth = nullptr;
    s.previousSelectedTooth = nullptr;
    s.shouldAddTooth = false;
    s.teeth.reset();
}

// ---- Tooth window and tool modes ---------------------------------------------------------------------

void SRViewMXTooth::openAddToothWindowController() {
    setShouldAddTooth(false);
    // Shows the window too, but only if there is a tooth to select. The call of showToothWindow
    // below covers a view without teeth, and it has to come before the configuring, which does
    // nothing while there is no window.
    selectLastToothActor();
    showToothWindow();
    configureToothWindowController();
}

void SRViewMXTooth::showToothWindow() {
    setModelsDraggable(view_, false);
    MXTeethViewState& s = stateOf(view_);
    // The window is made once and kept in the view state; later calls find it there and only show
    // it again if it is hidden.
    if (!s.toothWindow) {
        s.toothWindow = std::make_shared<MXToothWindowController>(view_);
        s.toothWindow->setWindowLevel(25);
    }
    if (!s.toothWindow->isVisible()) s.toothWindow->showWindow();
}

void SRViewMXTooth::toothWindowDidClose() {
    // Cleared before the colour pass: with no selected tooth, unselectAllTeeth leaves none pale
    // and paints them all in the colour of the others.
    stateOf(view_).selectedTooth = nullptr;
    unselectAllTeeth();
    setShouldAddTooth(false);
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).toolbarSetMXSRMiniToolbarTranspItemStateOff();
    setModelsDraggable(view_, true);
}

void SRViewMXTooth::configureToothWindowController() {
    if (MXToothWindowController* window = toothWindow(view_)) window->configure();
}

void SRViewMXTooth::setShouldAddTooth(bool add) {
    MXTeethViewState& s = stateOf(view_);
    s.shouldAddTooth = add;
    // Switching off clears the flag and nothing else; the tool and the window are the business of
    // stopAddingToothPoint.
    if (!add) return;
    // The selection moves aside while a new tooth is awaited. Snapshots taken meanwhile flag the
    // previous tooth in its place, so an undo can select it again. If nothing is selected, an
    // earlier previous tooth is kept.
    if (s.selectedTooth) s.previousSelectedTooth = s.selectedTooth;
    s.selectedTooth = nullptr;
    unselectAllTeeth();
    // Read before the tool is switched on the next line; stopAddingToothPoint goes back to this
    // value.
    s.previousToolMode = currentTool(view_);
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).mx_setMxCurrentTool(MXSRToolTooth);
    showToothWindow();
    configureToothWindowController();
}

bool SRViewMXTooth::shouldAddTooth() const { return stateOf(view_).shouldAddTooth; }

void SRViewMXTooth::stopAddingToothPoint() {
    selectToolCell(view_, stateOf(view_).previousToolMode);
    refreshPanel(view_);
    if (MXToothWindowController* window = toothWindow(view_)) window->stopAddingToothPoint();
}

void SRViewMXTooth::startAddingArchPoints() {
    MXTeethViewState& s = stateOf(view_);
    s.previousToolMode = currentTool(view_);
    if (SRController* controller = view_->controller()) SRControllerMXAdd(controller).mx_setMxCurrentTool(MXSRToolTeethPath);
    MXModelServices* models = MXModelServices::shared();
    // Without the model services the upper jaw is assumed. Only the jaw in question is made faint,
    // so that the points can be set with its group seen through.
    const bool maxillary = models ? models->getIsMaxillary(view_) : true;
    view3d::Opacity::set(view_, jawGroup(maxillary), 0.4);
}

void SRViewMXTooth::stopAddingArchPoints() {
    // Both jaws are made opaque again without asking which one was made faint, so a change of jaw
    // since startAddingArchPoints leaves neither of them faint.
    view3d::Opacity::set(view_, jawGroup(true), 1.0);
    view3d::Opacity::set(view_, jawGroup(false), 1.0);
    refreshPanel(view_);
    selectToolCell(view_, stateOf(view_).previousToolMode);
    if (MXToothWindowController* window = toothWindow(view_)) window->stopAddingArchPoints();
}

// ---- Adding and shapes ---------------------------------------------------------------------------

bool SRViewMXTooth::addToothAllowed() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    // Single teeth are refused as long as one arch tooth stands, and the user is told so from
    // here; callers need no message of their own.
    if (set && !set->toothArchActors.isEmpty()) {
        MXAlert::addingToothArchNotAllowed();
        return false;
    }
    return true;
}

bool SRViewMXTooth::addTeethArchAllowed() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return true;
    // Stays true for an empty list, so a view without teeth needs no question. One tooth outside
    // the arch is enough to ask the user, and a yes then deletes all teeth, those of the arch
    // included, as one undoable step.
    bool allArch = true;
    for (const MXActorPtr& actor : set->toothActors)
        if (indexOf(set->toothArchActors, actor) < 0) allArch = false;
    if (allArch) return true;
    if (!MXAlert::allowAllTeethDeletion()) return false;
    deleteAllToothActorsAndRegisterUndo(true);
    return true;
}

bool SRViewMXTooth::shouldAddToothAtPoint(const double point[3]) {
    MXToothWindowController* window = toothWindow(view_);
    if (!stateOf(view_).shouldAddTooth || !window) return false;
    addToothAtPoint(point, window->toothShapeNumber());
    // True says that the add mode took the point, not that a tooth was made: addToothAtPoint may
    // have returned null for a missing shape.
    return true;
}

bool SRViewMXTooth::isExtractorShapeNumber(const QString& shapeNumber) { return teeth::Shapes::isExtractorShapeNumber(shapeNumber); }

bool SRViewMXTooth::isWedgeShapeNumber(const QString& shapeNumber) { return teeth::Shapes::isWedgeShapeNumber(shapeNumber); }

vtkActor* SRViewMXTooth::addToothAtPoint(const double point[3], const QString& shapeNumber, bool registerUndo) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return nullptr;
    double height = 0.0;
    // The mesh is fetched before anything else happens, so a missing shape leaves no undo step, no
    // actor and no list entry behind.
    vtkSmartPointer<vtkPolyData> mesh = toothMesh(shapeNumber, &height);
    if (!mesh) {
        platform::log("*** missing STL ressource");
        return nullptr;
    }
    const bool extractor = isExtractorShapeNumber(shapeNumber);
    // The first digit is the quadrant of the tooth number: 1 and 2 are the upper jaw, the others
    // count as lower.
    const bool maxillary = shapeNumber.startsWith(QLatin1Char('1')) || shapeNumber.startsWith(QLatin1Char('2'));
    // A call without undo leaves the tooth unturned; restoreAllToothWithPropsDictionary calls it
    // that way and sets the stored pose right after.
    const double angle = registerUndo ? placementAngle(point, maxillary) : 0.0;
    // Moves the tooth along z away from the point by half its height less 1. For a height of 10
    // the upper shift is 1 - 5 = -4 and the lower one 5 - 1 = 4. A mesh centred on its origin then
    // reaches from -9 to +1 about the point in the upper jaw and from -1 to +9 in the lower. The
    // height is the unscaled one, so the scale of new teeth does not enter.
    const double shift = maxillary ? 1.0 - height / 2.0 : height / 2.0 - 1.0;
    // Taken while the new tooth is not yet in the lists, so that an undo removes it.
    if (registerUndo) registerToothChange();

    vtkSmartPointer<vtkActor> actor = SRViewMXPolydata(view_).actorFromOsiriX();
    if (!actor) return nullptr;
    MXTeethViewState& s = stateOf(view_);
    actor->SetPickable(1);
    actor->SetDragable(1);
    setColor(actor, kToothPaleColor);
    actor->RotateZ(angle);
    actor->SetPosition(point[0], point[1], point[2] + shift);
    if (extractor) actor->GetProperty()->SetOpacity(0.5);
    actor->SetScale(s.toothScale[0], s.toothScale[1], s.toothScale[2]);
    setMesh(actor, mesh);

    s.selectedTooth = actor;
    // toothActors and toothActorNumbers run in parallel, entry i of one belonging to entry i of
    // the other. Add to both and remove from both together: once their sizes differ,
    // getAllToothPropsDictionary gives no dictionary at all.
    set->toothActors.append(actor);
    set->toothActorNumbers.append(shapeNumber);
    if (extractor) teeth::Extraction(view_).didAddExtractorToothActorValue(actor);

    // Going back to the former tool belongs to a tooth the user places. A restore adds teeth in a
    // loop without undo and must not touch the tool.
    if (registerUndo) stopAddingToothPoint();
    refreshPanel(view_);
    redraw(view_);
    return actor;
}

void SRViewMXTooth::setCurrentToothActorShapeNumber(const QString& shapeNumber) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    vtkActor* selected = stateOf(view_).selectedTooth;
    if (!set || !selected) return;
    const int index = indexOf(set->toothActors, selected);
    if (index < 0) return;
    // The shape is read before anything changes: a missing shape leaves number and mesh as they were.
    vtkSmartPointer<vtkPolyData> mesh = toothMesh(shapeNumber);
    if (!mesh) {
        platform::log("*** Add Tooth : Missing STL ressource");
        return;
    }
    // From here on the change goes through. The actor stays the same and with it the tooth's
    // position, turn and scale; only its number and its mesh are exchanged.
    registerToothChange();
    set->toothActorNumbers[index] = shapeNumber;
    if (isExtractorShapeNumber(shapeNumber)) {
        selected->GetProperty()->SetOpacity(0.5);
        setMesh(selected, mesh);
        teeth::Extraction(view_).didAddExtractorToothActorValue(selected);
    } else {
        teeth::Extraction(view_).extractorActorWillBeDeletedWithValue(selected);
        setMesh(selected, mesh);
    }
    redraw(view_);
}

void SRViewMXTooth::setToothActorToExtract(vtkActor* actor, bool extract) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set || !actor) return;
    const int marked = indexOf(set->toothActorsToExtract, actor);
    // Only a tooth of the view can be marked, and only once, so repeated calls do no harm. Taking
    // a mark away does not ask whether the actor is still among the teeth.
    if (extract && marked < 0 && indexOf(set->toothActors, actor) >= 0) set->toothActorsToExtract.append(actor);
    if (!extract && marked >= 0) set->toothActorsToExtract.removeAt(marked);
}

bool SRViewMXTooth::isToothActorToExtract(vtkActor* actor) const {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    return set && indexOf(set->toothActorsToExtract, actor) >= 0;
}

// ---- Selection and scale --------------------------------------------------------------------------

vtkActor* SRViewMXTooth::getSelectedToothActor() const { return stateOf(view_).selectedTooth; }

void SRViewMXTooth::selectToothActor(vtkProp* prop) {
    const std::shared_ptr<MX3DTeeth> arch = get3DTeeth();
    // The snapshot is taken unless the arch record has a curve; a missing record counts as one
    // without a curve.
    selectToothActor(prop, !arch || !arch->curvedPath);
}

void SRViewMXTooth::selectToothActor(vtkProp* prop, bool registerUndo) {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    const int index = set ? indexOf(set->toothActors, prop) : -1;
    // A null prop or one that is no tooth ends here, before the snapshot, so it adds no undo step.
    if (index < 0) return;
    if (registerUndo) registerToothChange();
    // Set before the calls below, since selectAllTeeth reads the selected tooth from the state to
    // colour it.
    stateOf(view_).selectedTooth = set->toothActors[index];
    selectAllTeeth();
    showToothWindow();
    teeth::Extraction(view_).selectExtractActorForSelectedTooth();
    // Comes after showToothWindow, which makes the window on first use; before that there would be
    // none to tell.
    if (MXToothWindowController* window = toothWindow(view_)) window->selectToothWithShapeNumber(set->toothActorNumbers.value(index));
    configureToothWindowController();
}

void SRViewMXTooth::selectLastToothActor() {
    unselectAllTeeth();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set || set->toothActors.isEmpty()) return;
    selectToothActor(set->toothActors.last(), false);
    // selectToothActor has painted the tooth as selected; this pass turns it pale again but keeps
    // it selected.
    unselectAllTeeth();
}

void SRViewMXTooth::selectAllTeeth() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return;
    vtkActor* selected = stateOf(view_).selectedTooth;
    for (const MXActorPtr& actor : set->toothActors) setColor(actor, actor == selected ? kToothSelectedColor : kToothOtherColor);
}

void SRViewMXTooth::unselectAllTeeth() {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return;
    vtkActor* selected = stateOf(view_).selectedTooth;
    for (const MXActorPtr& actor : set->toothActors) setColor(actor, actor == selected ? kToothPaleColor : kToothOtherColor);
    redraw(view_);
}

void SRViewMXTooth::setScaleToAllTeeth(const std::array<double, 3>& scale) {
    registerToothChange();
    if (const teeth::ActorSet* set = teeth::actorsOf(view_)) {
        for (const MXActorPtr& actor : set->toothActors) {
            double own[3];
            actor->GetScale(own);
            // Each axis is decided by itself: {1.2, -1, 1} on a tooth of {1, 0.9, 1.1} gives {1.2,
            // 0.9, 1}. Zero is not negative, so it is applied as a factor.
            actor->SetScale(scale[0] < 0 ? own[0] : scale[0], scale[1] < 0 ? own[1] : scale[1], scale[2] < 0 ? own[2] : scale[2]);
        }
    }
    redraw(view_);
}

void SRViewMXTooth::setScale(const std::array<double, 3>& scale, vtkActor* actor, bool registerUndo) {
    // A caller that scales in many small steps can ask for the snapshot at the first one only,
    // which makes the whole drag one undo step.
    if (registerUndo) registerToothChange();
    if (actor) actor->SetScale(scale[0], scale[1], scale[2]);
    redraw(view_);
}

// ---- Deletion ------------------------------------------------------------------------------------------

void SRViewMXTooth::deleteCurrentToothActor() {
    vtkActor* selected = stateOf(view_).selectedTooth;
    if (!selected) return;
    // deleteToothActor takes no snapshot of its own, so it is taken here, before the tooth goes.
    registerToothChange();
    deleteToothActor(selected);
    // deleteToothActor has cleared the selection. The last remaining tooth takes it over, without
    // a second undo step; with no teeth left it stays empty.
    selectLastToothActor();
    setShouldAddTooth(false);
}

void SRViewMXTooth::deleteToothActor(vtkActor* actor) {
    MXTeethViewState& s = stateOf(view_);
    teeth::ActorSet* set = teeth::actorsOf(view_);
    const int index = set ? indexOf(set->toothActors, actor) : -1;
    if (index >= 0) {
        // Holds a reference of its own, so the actor outlives its removal from the lists and can
        // still be taken out of the renderer.
        const MXActorPtr keep = set->toothActors[index];
        if (s.previousSelectedTooth == actor) s.previousSelectedTooth = nullptr;
        teeth::Extraction(view_).extractorActorWillBeDeletedWithValue(actor);
        // Looks again after each removal, so an actor listed more than once among the arch teeth
        // goes completely and the record is corrected for each place it held.
        for (int arch = indexOf(set->toothArchActors, actor); arch >= 0; arch = indexOf(set->toothArchActors, actor)) {
            set->toothArchActors.removeAt(arch);
            // The arch record names its teeth by their index among the arch teeth: the deleted
            // tooth's number goes and the later teeth move down one place.
            if (const std::shared_ptr<MX3DTeeth> teeth = get3DTeeth()) {
                // With the tooth at place 3 deleted, an entry of 3 is erased, 5 becomes 4 and 2
                // stays. The iterator moves on by hand because erase already returns the next
                // entry.
                for (auto it = teeth->actorForToothNumber.begin(); it != teeth->actorForToothNumber.end();) {
                    if (it.value() == arch) {
                        it = teeth->actorForToothNumber.erase(it);
                        continue;
                    }
                    if (it.value() > arch) --it.value();
                    ++it;
                }
            }
        }
        view_->aRenderer()->RemoveActor(keep);
        set->toothActors.removeAt(index);
        // The number goes with its actor to keep the two lists in step; the test covers a list of
        // numbers that is shorter.
        if (index < set->toothActorNumbers.size()) set->toothActorNumbers.removeAt(index);
    }
    // The selection is emptied whichever tooth was deleted, and even if the actor was not found.
    // Callers that want a selection afterwards have to set it themselves.
    s.selectedTooth = nullptr;
    refreshPanel(view_);
    redraw(view_);
}

void SRViewMXTooth::deleteAllToothActorsAndRegisterUndo(bool registerUndo) {
    teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return;
    if (registerUndo) registerToothChange();
    MXTeethViewState& s = stateOf(view_);
    teeth::Extraction extraction(view_);
    // The extraction's objects go first, while the teeth they belong to are still in the lists.
    extraction.deleteAllExtractObjects();
    extraction.deleteExtractorActors();
    set->toothActorsToExtract.clear();
    for (auto it = set->toothActors.rbegin(); it != set->toothActors.rend(); ++it) {
        // A pointer to a deleted tooth must not stay behind as the previous selection, since
        // snapshots compare actors with it.
        if (s.previousSelectedTooth == it->GetPointer()) s.previousSelectedTooth = nullptr;
        view_->aRenderer()->RemoveActor(*it);
    }
    set->toothActors.clear();
    set->toothActorNumbers.clear();
    set->toothArchActors.clear();
    s.selectedTooth = nullptr;
    refreshPanel(view_);
    redraw(view_);
}

// ---- Properties -----------------------------------------------------------------------------------------

std::optional<QVariantMap> SRViewMXTooth::getAllToothPropsDictionary() const {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    // No dictionary is not the same as an empty one: null means that the teeth could not be
    // described, an empty map that there are no single teeth.
    if (!set || set->toothActors.size() != set->toothActorNumbers.size()) return std::nullopt;
    const MXTeethViewState& s = stateOf(view_);
    // While a new tooth is awaited nothing is selected, so the tooth selected before is flagged
    // instead.
    vtkActor* flagged = s.selectedTooth ? s.selectedTooth.GetPointer() : s.previousSelectedTooth.GetPointer();
    QVariantMap props;
    for (int i = 0; i < set->toothActors.size(); ++i) {
        vtkActor* actor = set->toothActors[i];
        // The arch's teeth are laid out again from the arch record: they are no single teeth.
        if (indexOf(set->toothArchActors, actor) >= 0) continue;
        QVariantList numbers;
        for (const double value : SRViewMXPolydata::props3DForActor(actor, flagged && actor == flagged)) numbers.append(value);
        // The index keeps the keys of two teeth with the same number apart: a tooth "111" at index
        // 4 is stored as "4-111". The restore reads only the part after the dash.
        props.insert(QStringLiteral("%1-%2").arg(i).arg(set->toothActorNumbers[i]), numbers);
    }
    return props;
}

void SRViewMXTooth::restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props) {
    // The dictionary holds the single teeth only: the arch's teeth are not in it and stay.
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (set && !set->toothArchActors.isEmpty()) {
        // The single teeth are gathered in a list first, because deleteToothActor removes entries
        // from toothActors, which must not change while it is walked.
        MXActorArray singles;
        for (const MXActorPtr& actor : set->toothActors)
            if (indexOf(set->toothArchActors, actor) < 0) singles.append(actor);
        for (const MXActorPtr& actor : singles) deleteToothActor(actor);
    } else {
        deleteAllToothActorsAndRegisterUndo(false);
    }
    // The old single teeth are gone by now, so a missing dictionary leaves none.
    if (!props) return;
    MXTeethViewState& s = stateOf(view_);
    s.selectedTooth = nullptr;
    vtkActor* flagged = nullptr;
    vtkActor* last = nullptr;
    for (auto it = props->cbegin(); it != props->cend(); ++it) {
        // An entry that is no list, or an empty one, ends the restore; the teeth added before it
        // stay.
        if (!it.value().canConvert<QVariantList>() || it.value().toList().isEmpty()) {
            platform::log("***** ERROR in restoreAllToothWithPropsDictionary");
            break;
        }
        const QString& key = it.key();
        // Takes what follows the first dash: "4-111" gives "111". A key without a dash gives -1 +
        // 1 = 0 and is used whole.
        const QString number = key.mid(key.indexOf(QLatin1Char('-')) + 1);
        platform::log(QStringLiteral("Restore toothNumber:%1").arg(number));
        const double origin[3] = {0.0, 0.0, 0.0};
        // The origin is only a stand-by position, replaced by the stored pose below. Without undo
        // the call also leaves the angle and the tool alone, but it selects each tooth it adds.
        vtkActor* actor = addToothAtPoint(origin, number, false);
        if (!actor) continue;
        last = actor;
        QList<double> pose;
        for (const QVariant& value : it.value().toList()) pose.append(value.toDouble());
        SRViewMXPolydata::setProps3D(pose, actor);
        if (SRViewMXPolydata::isActorSelectedWithProps3D(pose)) {
            flagged = actor;
            if (MXToothWindowController* window = toothWindow(view_)) window->selectToothWithShapeNumber(number);
        }
    }
    // Overrides the selection that addToothAtPoint left behind: the flagged tooth if there was
    // one, else the last one added, else none.
    s.selectedTooth = flagged ? flagged : last;
    unselectAllTeeth();
    configureToothWindowController();
    redraw(view_);
}

SRViewMXTooth::ToothChange SRViewMXTooth::toothChangeSnapshot() const {
    ToothChange change;
    change.singleTeeth = getAllToothPropsDictionary();
    change.toothScale = getToothScale();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    const std::shared_ptr<MX3DTeeth> arch = get3DTeeth();
    // Returning here leaves the arch of the snapshot empty, which restoreToothChange takes to mean
    // that there were no arch teeth.
    if (!set || !arch || set->toothArchActors.isEmpty()) return change;
    const MXTeethViewState& s = stateOf(view_);
    vtkActor* flagged = s.selectedTooth ? s.selectedTooth.GetPointer() : s.previousSelectedTooth.GetPointer();
    // A copy, so that later edits of the live record do not reach into the snapshot.
    change.arch = arch->copy();
    // The poses are stored in the order of toothArchActors and carry no numbers; the restore
    // matches them by place alone.
    change.archPoints = SRViewMXToothPath(view_).getTeethPathPoint3DPositionArray().value_or(QVariantList());
    for (const MXActorPtr& actor : set->toothArchActors)
        change.archPoses.append(SRViewMXPolydata::ownProps3DForActor(actor, flagged && actor == flagged));
    return change;
}

void SRViewMXTooth::restoreToothChange(const ToothChange& change) {
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (change.arch) {
        // The arch is laid out again from its record and points (the scale of new teeth first: the
        // layout takes it unless the scale is automatic) ...
        setToothScale(change.toothScale);
        // Copied once more, so that edits made after the restore leave the snapshot's own record
        // as it was.
        set3DTeeth(change.arch->copy());
        SRViewMXToothPath(view_).restoreTeethPath3DPositionArrayWithArray(change.archPoints);
    } else if (set && !set->toothArchActors.isEmpty()) {
        // There were no arch teeth.
        deleteAllToothActorsAndRegisterUndo(false);
    }
    setToothScale(change.toothScale);
    // ... and each of its teeth takes the pose it had (a tooth scaled by itself or with all teeth
    // stands apart from its layout).
    vtkActor* flaggedArchTooth = nullptr;
    QString flaggedNumber;
    // Poses and teeth are matched by place, so they are applied only if the new layout has as many
    // teeth as the snapshot; otherwise the teeth stay as laid out.
    if (change.arch && set && set->toothArchActors.size() == change.archPoses.size()) {
        for (int i = 0; i < change.archPoses.size(); ++i) {
            vtkActor* actor = set->toothArchActors[i];
            SRViewMXPolydata::setProps3D(change.archPoses[i], actor);
            if (!SRViewMXPolydata::isActorSelectedWithProps3D(change.archPoses[i])) continue;
            flaggedArchTooth = actor;
            flaggedNumber = set->toothActorNumbers.value(indexOf(set->toothActors, actor));
        }
    }
    // Deletes and adds single teeth only while arch teeth stand, so the poses just set are kept.
    // It picks a selection among the single teeth, which is why a flagged arch tooth is selected
    // again after it and not before.
    restoreAllToothWithPropsDictionary(change.singleTeeth);
    if (flaggedArchTooth) {
        stateOf(view_).selectedTooth = flaggedArchTooth;
        if (MXToothWindowController* window = toothWindow(view_)) window->selectToothWithShapeNumber(flaggedNumber);
        unselectAllTeeth();
        configureToothWindowController();
    }
    redraw(view_);
}

// ---- Crown to pontic and back -----------------------------------------------------------------------

namespace {

bool isCrownToExtract(const teeth::ActorSet& set, int i) {
    const QString& number = set.toothActorNumbers[i];
    // A crown is a number of three characters ending in 1, and it counts only if its tooth is
    // marked for extraction: "111" passes, "112" and "11" do not. The index must be valid in both
    // lists, which the loops below see to.
    return number.size() == 3 && number.endsWith(QLatin1Char('1')) && indexOf(set.toothActorsToExtract, set.toothActors[i]) >= 0;
}

}  // namespace

QStringList SRViewMXTooth::arrayCrownNumbers() const {
    QStringList numbers;
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return numbers;
    // Walks the teeth in the same order and with the same test as arrayChangeCrownToPontic, so the
    // numbers here and the actors there pair up by place.
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i)
        if (isCrownToExtract(*set, i)) numbers.append(set->toothActorNumbers[i]);
    return numbers;
}

MXActorArray SRViewMXTooth::arrayChangeCrownToPontic() {
    MXActorArray actors;
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return actors;
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i) {
        if (!isCrownToExtract(*set, i)) continue;
        // Listed before the mesh is fetched, so a missing pontic shape does not shift the pairing
        // with arrayCrownNumbers.
        actors.append(set->toothActors[i]);
        // The last character is exchanged: "111" becomes "11" + "2" = "112". Only the mesh shown
        // changes; the stored number stays that of the crown.
        if (vtkSmartPointer<vtkPolyData> mesh = toothMesh(set->toothActorNumbers[i].left(2) + QLatin1Char('2')))
            setMesh(set->toothActors[i], mesh);
        else
            platform::log("*** Add Tooth : Missing STL ressource");
    }
    return actors;
}

void SRViewMXTooth::changePonticToCrownWithActorArray(const MXActorArray& actors, const QStringList& numbers) {
    // actors[i] belongs to numbers[i]; the shorter list sets the end. A crown whose shape is
    // missing is logged and keeps its present mesh, and the others still go on.
    for (int i = 0; i < actors.size() && i < numbers.size(); ++i) {
        vtkSmartPointer<vtkPolyData> mesh = toothMesh(numbers[i]);
        if (!mesh) {
            platform::log("*** Add Tooth : Missing STL ressource");
            continue;
        }
        if (actors[i]) setMesh(actors[i], mesh);
        // The redraw is queued on the main thread and the view may be deleted before it runs; the
        // QPointer is null then and the block does nothing.
        QPointer<SRView> view(view_);
        platform::Dispatch::mainAsync([view] {
            if (view) view->setNeedsDisplay(true);
        });
    }
}

}  // namespace mx
