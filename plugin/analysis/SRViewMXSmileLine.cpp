/*
 * Turns the points of the smile-line tool into a band drawn as a solid and a wireframe actor. The
 * tool owns the points; the two actors live in MXAnalysisViewState and are rebuilt from the whole
 * list, not extended. Accepted points and restored lists both lead to displayStripe, which
 * deletes, builds and redraws in that order.
 */
#include "plugin/analysis/SRViewMXSmileLine.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

}  // namespace

SRViewMXSmileLine::SRViewMXSmileLine(SRView* view) : view_(view) { Q_ASSERT(view); }

MX3DPointTool* SRViewMXSmileLine::smileLinePointTool() const { return stateOf(view_).smileLineTool.get(); }

vtkActor* SRViewMXSmileLine::stripeActor() const { return stateOf(view_).stripeActor.Get(); }

vtkActor* SRViewMXSmileLine::stripeActorWire() const { return stateOf(view_).stripeActorWire.Get(); }

void SRViewMXSmileLine::loadMXSmileLine() { smileLinePointTool()->end(); }

void SRViewMXSmileLine::startMXSmileLine() { smileLinePointTool()->start(); }

void SRViewMXSmileLine::addSmileLinePoint(const double point[3]) {
    MX3DPointTool* tool = smileLinePointTool();
    // Acceptance is read from the list's size: going from 2 to 3 redraws the band, staying at 2
    // does not.
    const qsizetype before = tool->point3DPositionArray().size();
    tool->add3DPoint(point);
    // A refused point changes nothing: the band stays as it is.
    if (tool->point3DPositionArray().size() != before) displayStripe();
}

void SRViewMXSmileLine::deleteSmileLine() {
    smileLinePointTool()->deleteAllPoints();
    deleteStripeActor();
    view_->setNeedsDisplay(true);
}

void SRViewMXSmileLine::shouldRestoreSmileLineFromObject(const MX3DPointTool* tool) {
    // Tools are compared by address, so another tool with equal points does not trigger a redraw.
    if (tool && tool == smileLinePointTool()) displayStripe();
}

void SRViewMXSmileLine::closeAndReleaseMXSmileLine() {
    MX3DPointTool* tool = smileLinePointTool();
    tool->end();
    tool->deleteAll3DPointsActors();
    deleteStripeActor();
    view_->setNeedsDisplay(true);
}

std::optional<QVariantList> SRViewMXSmileLine::getSmileLinePoint3DPositionArray() const {
    // The optional holds a value here even without points: an empty list, not nullopt.
    return smileLinePointTool()->point3DPositionArray();
}

void SRViewMXSmileLine::restoreSmileline3DPositionArrayWithArray(const QVariantList& points) {
    smileLinePointTool()->restorePoint3DPositionArrayWithArray(points);
}

void SRViewMXSmileLine::displayStripe() {
    deleteStripeActor();
    displayStripeActor();
    view_->setNeedsDisplay(true);
}

void SRViewMXSmileLine::displayStripeActor() {
    const MX3DPointTool* tool = smileLinePointTool();
    vtkSmartPointer<vtkPolyData> stripe = SRViewMXPolydata::stripePolyDataFromPositionPoints(tool->point3DPositionArray());
    // Too few points give no stripe. As displayStripe has already deleted the old actors, leaving
    // here means no band is shown.
    if (!stripe) return;
    const double colour[3] = {tool->redColor(), tool->greenColor(), tool->blueColor()};
    MXAnalysisViewState& s = stateOf(view_);
    SRViewMXPolydata polydata(view_);
    s.stripeActor = polydata.renderActorFromPolyData(stripe, colour, 0.5, false);
    s.stripeActorWire = polydata.renderActorFromPolyData(stripe, colour, 1.0, false);
    if (s.stripeActorWire) s.stripeActorWire->GetProperty()->SetRepresentationToWireframe();
}

void SRViewMXSmileLine::deleteStripeActor() {
    MXAnalysisViewState& s = stateOf(view_);
    SRViewMXPolydata polydata(view_);
    // The loop goes over addresses of the state's own smart pointers, so setting them to null
    // clears the state and not a copy. Calling this with no band is harmless, and stripeActor then
    // returns null.
    for (vtkSmartPointer<vtkActor>* actor : {&s.stripeActor, &s.stripeActorWire}) {
        if (*actor) polydata.mx_deleteActor(*actor);
        *actor = nullptr;
    }
}

}  // namespace mx
