#pragma once
// view3d::ActorHandlers: what a press, a drag and a release of the mouse on an actor of the 3D view
// do in the actor interaction mode (the A key held; TrackballActorStyle calls the dispatcher with
// the prop it moves, null when nothing was picked, for a drag with the left or the middle button
// alike). Each feature registers its handlers from its own
// sources; the dispatcher keeps the view's own part (the pressed prop, the clipping preview's cap)
// and runs the handlers of the event in the order of their step numbers (never in static-initialiser
// order). A handler answers true when it handled the prop: the later handlers of that event do not
// run.
//
// The steps, numbered from one table so that the order never depends on the features:
//   press:   10 models (locks, outlines, followers' drag), 20 guide (its model: the undercut-free
//            model's question), 30 teeth (selection);
//   drag:    10 models (clipping plane preview), 20 teeth (extraction preview);
//   release: 10 models (clipping plane), 20 teeth (a tooth, not a model), 30 models (the moved
//            model and its followers), 40 guide (its model's surface volume), 50 models (the
//            moved model's outline), 60 teeth (extraction previews after the working model);
//   mode entered / left: 10 models (slots 0 to 3), 30 teeth (all teeth).
//
// Main thread only.
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class SRView;
class vtkProp;

namespace mx::view3d {

enum class ActorEvent {
    MouseDown,
    Dragged,
    Released,
    // The actor interaction mode starts (the objects that can move are selected) or ends (they are
    // unselected): the handlers get no prop.
    ModeEntered,
    ModeLeft,
};

// Answers true when the prop was handled (the later handlers of the event do not run).
using ActorHandler = std::function<bool(SRView* view, vtkProp* prop)>;

class ActorHandlers {
public:
    // Registers the handler of step `step` of an event; an empty handler removes the step. A
    // handler under a step the event already has is refused (mx::Registrations): false, the first
    // stays.
    static bool add(ActorEvent event, int step, const QString& name, ActorHandler handler);
    // The names of an event's handlers in the order they run (tests).
    static std::vector<QString> namesOf(ActorEvent event);

    // A button pressed on `prop` (null: nothing picked): the view remembers the prop and shows no
    // clipping cap while the button is down; then the handlers.
    static void mouseDown(SRView* view, vtkProp* prop);
    // The picked prop moved (nothing for no prop).
    static void dragged(SRView* view, vtkProp* prop);
    // The button released: the clipping preview shows its cap again; then, for a prop, the handlers.
    static void released(SRView* view, vtkProp* prop);

    // The actor interaction mode starts / ends (view3d::Input::setInteractorStyleTrackballActor /
    // Camera, before the interactor's style changes).
    static void modeEntered(SRView* view);
    static void modeLeft(SRView* view);

    // Keeps the table as it is and puts it back at the end of its scope (tests that swap handlers).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<ActorEvent, std::map<int, std::pair<QString, ActorHandler>>> saved_;
    };
};

}  // namespace mx::view3d
