#pragma once
// hub::PlanQueries: questions about the plan of the current arch position: whether it holds a
// section record or a nerve point, and whether it holds an implant (with or without the implants
// left out of the drill guide). Made on the spot on the principal class.
namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class PlanQueries {
public:
    explicit PlanQueries(MaxillonPluginFilter& filter) : filter_(filter) {}

    // The plan holds a section record or a nerve point.
    bool containsObjects();
    // A section record holds an implant (also one left out of the drill guide).
    bool containsImplant();
    // A section record holds an implant that the drill guide takes.
    bool containsImplantExcludedDiscard();
    bool containsImplantIncludeDiscard(bool includeDiscarded);

private:
    MaxillonPluginFilter& filter_;
};

}  // namespace mx::hub
