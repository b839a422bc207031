#pragma once
// The numbered steps of a workspace's start (SRViewMXAdd::mx_configure) and end
// (SRViewMXAdd::mx_windowWillClose): the 3D view registers its own steps and every 3D feature
// registers the steps it needs from its own sources; the view runs them in the order of their
// numbers.
//
// A step's order is its documented step number x 10, plus 1..9 for the sub-steps of one step
// (step 5's set-ups of the features: 51, 52, ...). The order alone decides, never the order in
// which the steps were registered (static-initialiser order never matters). Main thread only.
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class SRView;

namespace mx::view3d {

enum class Phase { Start, End };

class WorkspaceSteps {
public:
    using Step = std::function<void(SRView* view)>;

    // Registers the step of `order` in `phase`; an empty step removes it. A step under an order
    // the phase already has is refused (mx::Registrations): false, the first stays.
    static bool add(Phase phase, int order, QString name, Step step);
    // Runs every step of `phase` on `view`, in the order of their numbers.
    static void run(Phase phase, SRView* view);
    // The registered steps of a phase, as (order, name), in the order they run (tests).
    static std::vector<std::pair<int, QString>> stepsOf(Phase phase);

    // Keeps the steps as they are and puts them back at the end of its scope (tests that swap steps).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<std::pair<Phase, int>, std::pair<QString, Step>> saved_;
    };
};

}  // namespace mx::view3d
