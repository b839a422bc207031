#pragma once
// The switches between the view modes of the 3D view (0 plain viewing, 1 tooth-supported guide
// design, 2 bone-supported guide design, 3 model matching; SRViewMXAdd.h): a switch runs numbered
// steps in the order of their numbers, then the entry of the mode it switches to. The 3D view keeps
// the mode numbers and its own steps; the features register theirs, the entries of their modes, the
// check that tells a request for the current mode apart from a real switch, and whether their mode
// refuses the actor interaction mode (the A key) with the message the key shows then.
//
// Steps are numbered (1..12 today, SRViewMXAdd::mx_setMode); the numbers alone decide the order,
// never the order of registration. Main thread only.
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class SRView;

namespace mx::view3d {

// What a switch step tells the switch: go on with the next step, or stop here (the mode stays).
enum class StepAnswer { Continue, Stop };

class Modes {
public:
    // A step of every switch from mode `from` (the current mode) to `to`.
    using SwitchStep = std::function<StepAnswer(SRView* view, long from, long to)>;
    // The entry of a mode: its own steps after the common ones (it may switch again, e.g. to 0).
    using Entry = std::function<void(SRView* view)>;
    // Whether a request for the current mode changes nothing (else the mode is entered again).
    using SameModeCheck = std::function<bool(SRView* view)>;
    // A mode that may refuse the actor interaction mode: `refuses` answers (and logs why), `alert`
    // is what the A key shows while it is refused.
    struct ActorModeRefusal {
        std::function<bool(SRView* view)> refuses;
        std::function<void(SRView* view)> alert;
    };

    // Registers step `step`; an empty step removes it. A step under a number already taken is
    // refused (mx::Registrations): false, the first stays.
    static bool addSwitchStep(int step, QString name, SwitchStep switchStep);
    // The entry of `mode` (replacing the one it had); an empty entry removes it.
    static void setEntry(long mode, Entry entry);
    // The check of a request for the current mode (none: every request is a switch).
    static void setSameModeCheck(SameModeCheck check);
    // The refusal of `mode` (replacing the one it had); one without `refuses` removes it.
    static void setActorModeRefusal(long mode, ActorModeRefusal refusal);

    // Runs the steps of a switch from `from` to `to` in their order; false when one stopped it.
    static bool runSwitchSteps(SRView* view, long from, long to);
    // Runs the entry of `mode` (nothing for a mode without one).
    static void enter(SRView* view, long mode);
    // Whether a request for the current mode changes nothing (false without a check).
    static bool sameModeUnchanged(SRView* view);
    // Whether `mode` refuses the actor interaction mode now (false for a mode without a refusal).
    static bool refusesActorMode(SRView* view, long mode);
    // The message of a refused A key in `mode` (nothing for a mode without one).
    static void alertActorModeRefused(SRView* view, long mode);
    // The registered steps, as (number, name), in the order they run (tests).
    static std::vector<std::pair<int, QString>> switchSteps();

    // Keeps the steps, entries and check as they are and puts them back at the end of its scope
    // (tests that swap handlers).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<int, std::pair<QString, SwitchStep>> steps_;
        std::map<long, Entry> entries_;
        SameModeCheck sameMode_;
        std::map<long, ActorModeRefusal> refusals_;
    };
};

}  // namespace mx::view3d
