/*
 * Keeps the radiographic markers of a 3D view: asks for a ball diameter, turns picked points into
 * stored centres and draws a blue sphere for each. The centres and the radius sit in
 * MXGuideViewState; the active flag, the saved guide opacity and the sphere actors sit in
 * GlassBallViewState, so an SRViewMXGlassBall object holds no more than the view pointer. A pick
 * goes from guide::pickGlassBall to addGlassBallPoint, which appends a centre and has all the
 * spheres rebuilt from the list. Picks count only once startMXGlassBall has made the tool active,
 * and endMXGlassBall gives back the guide opacity.
 */
#include "plugin/guide/SRViewMXGlassBall.h"

#include <QStringList>

#include <vtkActor.h>

#include "host/surface/SRView.h"
#include "platform/Alerts.h"
#include "platform/BoxedValues.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/GuideNodePicking.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The markers tool's state of one view and the spheres it draws.
struct GlassBallViewState : MXSRViewFeatureState {
    explicit GlassBallViewState(SRView* view) : view(view) {}
    // The view clears all its planning actors: the markers go with them, without a question and
    // without undo (no other feature state is made while the view walks through them).
    void deleteAllActors() override {
        // Works on this state's own list instead of calling removeAllGlassBallActors, which would
        // look the state up through the view again.
        for (const MXActorPtr& actor : actors) {
            if (!actor) break;
            SRViewMXPolydata(view).mx_deleteActor(actor);
        }
        actors.clear();
        // The guide state is asked for, not created: when there is none, there are no centres to
        // clear either.
        if (MXGuideViewState* markers = MXSRViewPlanState::forView(view).existingFeature<MXGuideViewState>()) markers->glassBallPositions.clear();
        view->setNeedsDisplay(true);
    }

    SRView* view;
    // Set once a diameter is chosen; while it is false, addGlassBallPoint ignores picks.
    bool active = false;
    // The guide opacity the tool's start replaced (none: the start chose no diameter).
    std::optional<double> previousDrillGuideOpacity;
    // Emptied before each redraw and filled again from the centres, so spheres of an earlier
    // drawing never pile up.
    MXActorArray actors;
};

// State is looked up by view, so short-lived SRViewMXGlassBall objects made on the same view work
// on the same markers.
GlassBallViewState& toolState(SRView* view) { return MXSRViewPlanState::forView(view).feature<GlassBallViewState>(); }
MXGuideViewState& guideState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXGuideViewState>(); }

QString L(const QString& english) { return MXLocalization::localizedString(english); }

const QString kGuideOpacity = QStringLiteral("guide");

// The diameter panel: the balls' radius for the chosen diameter, none for "Cancel".
std::optional<double> askBallRadius() {
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Radiographic Marker"));
    spec.informativeText =
        L(QStringLiteral("Drill Guide Opacity is set to 100% to allow the 3D Points to be dropped on the Surface of the Drill Guide. \n\n"
                         "When exporting the Guide, the Markers will be subtracted from the Surface of the Guide, and a copy of the "
                         "Working Model integrating the Markers will be automatically saved.\n\n"
                         "Please select the Radiographic Marker Diameter. Remove all Radiographic Markers to retrieve this Panel and "
                         "change the Diameter of the Radiographic Markers."));
    spec.buttons = QStringList{L(QStringLiteral("5mm Glass Balls")), L(QStringLiteral("4mm Glass Balls")), L(QStringLiteral("Cancel"))};
    // The cases follow the order of spec.buttons and return half the diameter: 5 mm gives 2.5, 4
    // mm gives 2.0. Reordering the buttons means reordering the cases.
    switch (platform::Alert::runModal(spec).response) {
    case platform::AlertFirstButton:
        return 2.5;
    case platform::AlertSecondButton:
        return 2.0;
    default:
        return std::nullopt;
    }
}

// "Delete All Markers": true unless the answer is "No".
bool confirmDeleteAllMarkers() {
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Delete All Markers");
    spec.informativeText = L(QStringLiteral("This will delete all Radiographic Markers. Continue?"));
    spec.buttons = QStringList{L(QStringLiteral("Yes")), L(QStringLiteral("No"))};
    return platform::Alert::runModal(spec).response != platform::AlertSecondButton;
}

void registerUndoMarkersChange() {
    // With no run on, the marker change still goes ahead, but without an undo step.
    if (MXRun::isOn()) guide::Undo::registerMarkersChange(MXRun::undoManager());
}

}  // namespace

SRViewMXGlassBall::SRViewMXGlassBall(SRView* view) : view_(view) { Q_ASSERT(view); }

// Empties the actor list without deleting the actors from the view, so it suits a view that shows
// no spheres yet. On a view with markers drawn, they would stay visible with nothing left here to
// remove them; closeAndReleaseMXGlassBall is the call for that.
void SRViewMXGlassBall::loadMXGlassBall() {
    GlassBallViewState& tool = toolState(view_);
    tool.active = false;
    tool.previousDrillGuideOpacity.reset();
    tool.actors.clear();
    MXGuideViewState& markers = guideState(view_);
    markers.glassBallPositions.clear();
    markers.glassBallRadius = 2.0;
}

// The saved opacity is dropped here, not put back: a caller that wants the guide's old opacity
// must call endMXGlassBall first. The radius is left as it is.
void SRViewMXGlassBall::closeAndReleaseMXGlassBall() {
    removeAllGlassBallActors();
    GlassBallViewState& tool = toolState(view_);
    tool.active = false;
    tool.previousDrillGuideOpacity.reset();
    guideState(view_).glassBallPositions.clear();
}

void SRViewMXGlassBall::startMXGlassBall() {
    if (!guide::Queries::hasGuide(view_)) {
        SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("No Drill Guide"),
                                             QStringLiteral("The Radiographic Markers can only be dropped on a Drill Guide or a Splint."));
        return;
    }
    // The panel comes before any change of state, so "Cancel" leaves the radius, the active flag
    // and the opacity as they were.
    const std::optional<double> radius = askBallRadius();
    if (!radius) return;
    guideState(view_).glassBallRadius = *radius;
    GlassBallViewState& tool = toolState(view_);
    tool.active = true;
    // Read before the next line overwrites it, or endMXGlassBall would bring back 1.0 instead of
    // the user's value.
    tool.previousDrillGuideOpacity = view3d::Opacity::get(view_, kGuideOpacity);
    view3d::Opacity::set(view_, kGuideOpacity, 1.0);
}

void SRViewMXGlassBall::endMXGlassBall() {
    GlassBallViewState& tool = toolState(view_);
    tool.active = false;
    // Nothing is saved when the start was cancelled or the tool has already ended; the opacity is
    // then left alone, including any value the user has set since.
    if (!tool.previousDrillGuideOpacity) return;
    const double opacity = *tool.previousDrillGuideOpacity;
    tool.previousDrillGuideOpacity.reset();
    view3d::Opacity::set(view_, kGuideOpacity, opacity);
}

bool SRViewMXGlassBall::isActive() const { return toolState(view_).active; }

void SRViewMXGlassBall::addGlassBallPoint(const double point[3]) {
    if (!toolState(view_).active) return;
    const MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    // A view without actors and a dictionary without the arch both end up as null here, and the
    // point is dropped.
    vtkActor* arch = s.actors ? s.actors->actorDictionary.value(QString::fromLatin1(MXSRDrillArchActor)).Get() : nullptr;
    if (!arch) return;
    // Only a point on the arch is a marker, and only a marker is a step worth undoing.
    if (!guide::ViewPickingPort::isOnActor(arch, point)) return;
    // Registered while the list still lacks the new marker, as deleteAllGlassBallForced does
    // before it clears the list.
    registerUndoMarkersChange();
    guideState(view_).glassBallPositions.append(platform::boxed(platform::Point3D(point[0], point[1], point[2])));
    displayAllGlassBalls();
}

void SRViewMXGlassBall::deleteAllGlassBallForced(bool forced) {
    if (!forced) {
        // The question comes before the undo registration, so a "No" leaves no empty step behind.
        if (!confirmDeleteAllMarkers()) return;
        registerUndoMarkersChange();
    }
    removeAllGlassBallActors();
    guideState(view_).glassBallPositions.clear();
    view_->setNeedsDisplay(true);
}

void SRViewMXGlassBall::deleteAllGlassBall() { deleteAllGlassBallForced(false); }

// Returns a copy that holds a value even without markers: callers get an empty list, not nullopt.
std::optional<QVariantList> SRViewMXGlassBall::getGlassBallPoint3DPositionArray() const {
    return MXSRViewPlanState::forView(view_).feature<MXGuideViewState>().glassBallPositions;
}

// Edits made through this reference don't redraw anything; the spheres catch up at the next
// displayAllGlassBalls, which adding a marker or restoring a list brings about.
QVariantList& SRViewMXGlassBall::glassBallPoint3DPositionArray() { return guideState(view_).glassBallPositions; }

const MXActorArray& SRViewMXGlassBall::getGlassBallActorArray() const { return toolState(view_).actors; }

double SRViewMXGlassBall::getGlassBallRadius() const { return guideState(view_).glassBallRadius; }

// Changes the stored value only. Spheres already drawn keep their size until the next
// displayAllGlassBalls, which then applies the new radius to all of them.
void SRViewMXGlassBall::setGlassBallRadius(double radius) { guideState(view_).glassBallRadius = radius; }

// A 4 mm ball, radius 2.0, is thus drawn with a radius of about 2.1.
float SRViewMXGlassBall::drawnRadius(double ballRadius) { return float(ballRadius) * MXDefaultDrillSleeveInnerFitFactor; }

void SRViewMXGlassBall::restoreGlassBall3DPositionArrayWithArray(const QVariantList& points) {
    QVariantList& markers = guideState(view_).glassBallPositions;
    // The argument must not be the live list from glassBallPoint3DPositionArray: this would empty
    // it before the loop reads it.
    markers.clear();
    // The check keeps the list to Point3D values, which displayAllGlassBalls relies on: QVariant's
    // value() hands back a default point for a type it can't convert, and a sphere would be drawn
    // there.
    for (const QVariant& value : points)
        if (value.userType() == qMetaTypeId<platform::Point3D>()) markers.append(value);
    displayAllGlassBalls();
}

// Takes away the drawing only; the centres stay, which lets displayAllGlassBalls use it before
// drawing them again. Callers that drop the markers clear glassBallPositions themselves.
void SRViewMXGlassBall::removeAllGlassBallActors() {
    GlassBallViewState& tool = toolState(view_);
    for (const MXActorPtr& actor : tool.actors) {
        if (!actor) break;
        SRViewMXPolydata(view_).mx_deleteActor(actor);
    }
    tool.actors.clear();
}

// Starts over instead of adding one sphere, which keeps the actors in the centres' order and gives
// all of them the current radius.
void SRViewMXGlassBall::displayAllGlassBalls() {
    removeAllGlassBallActors();
    const float radius = drawnRadius(guideState(view_).glassBallRadius);
    MXActorArray& actors = toolState(view_).actors;
    for (const QVariant& value : guideState(view_).glassBallPositions) {
        const platform::Point3D p = value.value<platform::Point3D>();
        view3d::Picking(view_).mx_add3DPoint(p.x, p.y, p.z, radius, 0.0f, 0.0f, 1.0f, 1.0, actors);
    }
    // Needed for an empty list too, so that spheres just removed vanish from the screen.
    view_->setNeedsDisplay(true);
}

namespace guide {

void pickGlassBall(SRView* view, long mode, const double p[3]) {
    (void)mode;
    SRViewMXGlassBall(view).addGlassBallPoint(p);
}

}  // namespace guide

}  // namespace mx
