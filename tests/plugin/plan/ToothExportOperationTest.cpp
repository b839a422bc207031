// The options of the temporary-crown and wax-up build: their defaults and how each setter keeps the
// others consistent.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "plugin/plan/MXToothExportOperation.h"

using mx::MXToothExportOperation;

namespace {

// The seven options in their order: model, working model, wax-up model, screw holes, gum,
// connectors, mesh mode.
using Options = std::array<bool, 7>;

// The order of the getters decides which digit each option takes in every expected text below.
// Move one here and all the strings in the table have to move with it.
Options options(const MXToothExportOperation& o) {
    return {o.subtractModel(),      o.subtractStudyModel(), o.subtractWaxUpModel(), o.subtractScrewAccessHole(),
            o.addGum(),             o.addConnectors(),      o.useVtkBoolean()};
}

// One digit per option, so a failed comparison shows the whole state at once: "1101000" reads as
// model, working model and screw holes on, the rest off.
std::string text(const Options& o) {
    std::string s;
    for (bool b : o) s += b ? '1' : '0';
    return s;
}

using Step = std::function<void(MXToothExportOperation&)>;
// Each of these helpers only captures its value. The setter runs later, on the record handed to
// the step, so the table can list steps before any record exists.
const Step model(bool v) { return [v](MXToothExportOperation& o) { o.setSubtractModel(v); }; }
const Step study(bool v) { return [v](MXToothExportOperation& o) { o.setSubtractStudyModel(v); }; }
const Step screw(bool v) { return [v](MXToothExportOperation& o) { o.setSubtractScrewAccessHole(v); }; }
const Step gum(bool v) { return [v](MXToothExportOperation& o) { o.setAddGum(v); }; }
const Step connectors(bool v) { return [v](MXToothExportOperation& o) { o.setAddConnectors(v); }; }
const Step mesh(bool v) { return [v](MXToothExportOperation& o) { o.setUseVtkBoolean(v); }; }
// Both flags go into one call because the choice depends on the pair: exactly one true selects
// that model, while two equal flags leave the earlier choice as it was.
const Step only(bool working, bool waxUp) { return [=](MXToothExportOperation& o) { o.subtractTheOnlyModel(working, waxUp); }; }

TEST(ToothExportOperation, NewRecordSubtractsTheWorkingModelWithScrewHolesInVoxelMode) {
    EXPECT_EQ(text(options(MXToothExportOperation())), "1101000");
}

// Each case compares all seven options, so a setter that disturbs an option it should leave alone
// fails as well. In every expected text exactly one of the second and third digits is set, even
// with the first digit 0: the choice between working and wax-up model outlives switching
// subtraction off.
TEST(ToothExportOperation, SettersKeepTheOptionsConsistent) {
    // Traced for "connectors leave mesh mode": a new record is 1101000, mesh mode drops the screw
    // holes to give 1100001, then connectors set the sixth digit and clear the seventh, giving
    // 1100010. The screw holes do not come back, since leaving mesh mode restores nothing.
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* expected;  // model, working, wax-up, screw, gum, connectors, mesh
    } cases[] = {
        {"model off", {model(false)}, "0101000"},
        {"model off and on", {model(false), model(true)}, "1101000"},
        {"wax-up model", {study(false)}, "1011000"},
        {"working model again", {study(false), study(true)}, "1101000"},
        {"working model set twice", {study(true), study(true)}, "1101000"},
        {"screw holes off", {screw(false)}, "1100000"},
        {"gum on", {gum(true)}, "1101100"},
        {"gum on and off", {gum(true), gum(false)}, "1101000"},
        {"connectors on", {connectors(true)}, "1101010"},
        {"connectors off", {connectors(true), connectors(false)}, "1101000"},
        {"mesh mode switches screw holes, gum and connectors off",
         {gum(true), connectors(true), mesh(true)},
         "1100001"},
        {"gum stays off in mesh mode", {mesh(true), gum(true)}, "1100001"},
        {"connectors leave mesh mode", {mesh(true), connectors(true)}, "1100010"},
        {"gum after connectors left mesh mode", {mesh(true), gum(true), connectors(true), gum(true)}, "1100110"},
        {"mesh mode off restores nothing", {gum(true), mesh(true), mesh(false)}, "1100000"},
        {"mesh mode off keeps connectors", {connectors(true), mesh(false)}, "1101010"},
        {"connectors off leave mesh mode on", {mesh(true), connectors(false)}, "1100001"},
        {"screw holes on in mesh mode", {mesh(true), screw(true)}, "1101001"},
        {"model choice untouched by mesh mode", {study(false), model(false), mesh(true)}, "0010001"},
        {"gum off in mesh mode", {mesh(true), gum(false)}, "1100001"},
        {"the only model, the wax-up", {only(false, true)}, "1011000"},
        {"the only model, the working model", {study(false), only(true, false)}, "1101000"},
        {"both models keep the choice", {study(false), only(true, true)}, "1011000"},
        {"no model keeps the choice", {study(false), only(false, false)}, "1011000"},
        {"the only model leaves the other options", {model(false), mesh(true), only(false, true)}, "0010001"},
    };
    for (const auto& c : cases) {
        // A new record for each case, so the steps start from 1101000 and no case depends on the
        // one before.
        MXToothExportOperation o;
        // The order of steps matters: gum switched on before mesh mode is cleared by it, and gum
        // switched on during mesh mode is ignored.
        for (const Step& step : c.steps) step(o);
        EXPECT_EQ(text(options(o)), c.expected) << c.name;
    }
}

}  // namespace
