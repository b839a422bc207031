// view3d::PlanOpacity: the opacity of the arch curve, the implants' groups and the nerves.
#include "plugin/view3d/PlanOpacity.h"

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"

namespace mx::view3d {

namespace {

// A null actor is skipped, so callers can pass a dictionary lookup straight in without testing the
// key first.
void setOpacityOf(vtkActor* actor, double opacity) {
    if (actor) actor->GetProperty()->SetOpacity(opacity);
}

void setOpacityOfAll(const MXActorDictionary& dictionary, double opacity) {
    for (const MXActorPtr& actor : dictionary) setOpacityOf(actor, opacity);
}

}  // namespace

PlanOpacity::PlanOpacity(SRView* view) : view_(view) {}

MXSRViewPlanState& PlanOpacity::state() const { return MXSRViewPlanState::forView(view_); }

// ---- The arch curve ----------------------------------------------------------------------------------

void PlanOpacity::setCurvedPathActorsOpacity(double opacity) {
    // Stored before any actor is touched, so the value is kept even when 0 leaves the curve
    // without actors.
    view3d::Opacity::store(QStringLiteral("curve"), opacity);
    // The old actors go on every call, also when only the opacity changes, so the rendering below
    // starts from none.
    view3d::PlanActors(view_).deleteCurvedPathActors();
    // Only exactly 0 stops here; 0.2, for example, renders the curve again and then sets 0.2 on
    // it.
    if (opacity != 0.0) {
        view3d::PlanActors(view_).renderCurvedPathActors();
        // The rendering call is given no opacity, so the value is applied afterwards to the curve
        // actor and to each node actor.
        MXSRViewPlanState& s = state();
        if (s.actors) {
            setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRCurvedPathActor)), opacity);
            for (const MXActorPtr& actor : s.actors->curvedPathNodeActors) setOpacityOf(actor, opacity);
        }
    }
    // Reached for 0 as well, because the panel and the view must also follow a deletion.
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

// Answers from the store, not from an actor, so it works while the curve has no actors.
double PlanOpacity::getCurvedPathActorsOpacity() const { return view3d::Opacity::stored(QStringLiteral("curve")); }

// ---- Group setters -----------------------------------------------------------------------------------

void PlanOpacity::setImplantActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    // Stored even when the view has no actors, so the getter answers the new value in that case
    // too.
    Opacity::store(QStringLiteral("implants"), opacity);
    if (s.actors) {
        // The bodies take the opacity as given, but the outlines below do not. At 0.3 the outline
        // keyed by selectedImplantKey gets 0.5 and the others 0; at 0 every outline gets 0.
        setOpacityOfAll(s.actors->implantActorDic, opacity);
        // The selected implant's outline follows the implants while they are visible.
        for (auto it = s.actors->implantOutlineActorsDic.cbegin(); it != s.actors->implantOutlineActorsDic.cend(); ++it)
            setOpacityOf(it.value(), it.key() == s.selectedImplantKey && opacity > 0.0 ? 0.5 : 0.0);
    }
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void PlanOpacity::setImplantTubeActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("tubes"), opacity);
    // Both tube dictionaries share the one stored value, so they cannot be set apart here.
    if (s.actors) {
        setOpacityOfAll(s.actors->implantTubeActorDic, opacity);
        setOpacityOfAll(s.actors->tcmuTubeActorDic, opacity);
    }
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void PlanOpacity::setImplantLineActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("lines"), opacity);
    if (s.actors) setOpacityOfAll(s.actors->lineActorDic, opacity);
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void PlanOpacity::setImplantDirectionLineActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    // Kept under a key of its own, so the axis lines change independently of the group stored as
    // "lines".
    Opacity::store(QStringLiteral("axisLines"), opacity);
    if (s.actors) setOpacityOfAll(s.actors->directionLineActorDic, opacity);
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

void PlanOpacity::setNerveActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("nerves"), opacity);
    if (s.actors) {
        // Each nerve is looked up separately, so one that is absent does not keep the other from
        // being set.
        setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRLeftNerveActor)), opacity);
        setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRRightNerveActor)), opacity);
    }
    DisplayPanel(view_).reload();
    view_->setNeedsDisplay(true);
}

// ---- Getters -----------------------------------------------------------------------------------------

double PlanOpacity::getImplantActorsOpacity() const { return view3d::Opacity::stored(QStringLiteral("implants")); }

double PlanOpacity::getImplantTubeActorsOpacity() const { return view3d::Opacity::stored(QStringLiteral("tubes")); }

double PlanOpacity::getImplantLineActorsOpacity() const { return Opacity::stored(QStringLiteral("lines")); }

double PlanOpacity::getImplantDirectionLineActorsOpacity() const { return Opacity::stored(QStringLiteral("axisLines")); }

// The key must match the setter's literal exactly, as it is the only link between the two.
double PlanOpacity::getNerveActorsOpacity() const { return Opacity::stored(QStringLiteral("nerves")); }

}  // namespace mx::view3d
