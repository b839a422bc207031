// The guide settings window's record edits apart from the window: each field written with the
// guide's limits (a value at a limit and just past it, on a tooth- and a bone-supported guide), the
// selected node's offsets, the snapshot taken before the change when asked and never otherwise, and
// a snapshot that gives the previous values back; the table of typed fields, the range each takes
// (the window's bounds, the guide's, the sleeve's, the sliders' reach) and a value handed over to its
// edit without its text.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "plugin/core/MXConstants.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/guide/logic/SettingsEdits.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace settingsedits_test {

using mx::MXDrillGuide;
using mx::MXDrillGuideElement;
using mx::MXNumberRange;
using mx::guide::AfterEdit;
using mx::guide::SettingsEdits;
using mx::guide::SettingsField;
using mx::guide::SettingsFieldRow;
using mx::guide::SleeveField;

// A typed guide with two nodes (the second selected), an axial offset of 2 mm and values that
// differ from every value the cases write.
std::shared_ptr<MXDrillGuide> typedGuide(qint64 type) {
    auto guide = std::make_shared<MXDrillGuide>();
    // The type goes in before the values because the limits depend on it: the range table further
    // down gives a guide of no type 0..0 for its thickness and its axial offset, so 1.5 and 2.0
    // would not fit a guide whose type is still unset.
    guide->setType(type);
    guide->setThickness(1.5f);
    guide->setWidth(7.0f);
    // The node cases count on this 2 mm. A node's own axial offset is held so that the sum stays
    // within 0..10, which leaves the node -2..8; change this value and the expected 8.0 and -2.0
    // in fieldCases() change with it.
    guide->setAxialOffset(2.0f);
    guide->setTopThickness(1.0f);
    guide->setAngleX(0.5f);
    guide->palatalDepth = 12.0f;
    guide->resolution = 0.07;
    // Starts switched on so that the case of a typed resolution can see it go off.
    guide->autoResolution = true;
    // The element's arguments are its width, its axial offset and its thickness, in that order.
    // The two nodes differ in their axial offset, so a read of the wrong node gives a different
    // number.
    guide->drillGuideElements = {std::make_shared<MXDrillGuideElement>(7.0f, 0.25f, 1.5f), std::make_shared<MXDrillGuideElement>(7.0f, 0.5f, 1.5f)};
    guide->drillGuideElements[0]->vestOffset = 0.25f;
    // Each node has its own vestibular offset, 0.25 and 0.5, so a write that lands on the wrong
    // node can be told from one that lands on the right one.
    guide->drillGuideElements[1]->vestOffset = 0.5f;
    guide->drillGuideElements[1]->lingOffset = 0.75f;
    // The readers in the case tables take element 1 directly, so the selection has to stay on 1
    // for their results to be those of the selected node.
    guide->indexOfSelectedNode = 1;
    return guide;
}

// The edits on a guide with a registration that keeps a copy of the guide as the snapshot found it.
struct Edited {
    explicit Edited(qint64 type) : guide(typedGuide(type)) {}
    // Builds an editor for no view, so its edits announce nothing. Both hooks capture this object,
    // which therefore has to outlive the editor and stay where it is; the cases keep it as a local
    // declared before the editor.
    SettingsEdits edits() {
        // The hooks are given by position: the guide's snapshot first, the sleeve's second. The
        // first stores a copy of the guide, because keeping the shared pointer itself would show
        // the edited values in the snapshot too.
        return SettingsEdits(*guide, nullptr, {[this] { snapshots.push_back(guide->copy()); }, [this] { ++sleeveSnapshots; }});
    }
    // Edits work on this very object, which is why a case can read the result through the pointer
    // after the editor has run.
    std::shared_ptr<MXDrillGuide> guide;
    // One entry for each call of the guide's hook, so the size tells how many undo steps an edit
    // made and the entry tells what the guide held at that moment.
    std::vector<std::shared_ptr<MXDrillGuide>> snapshots;
    // A plain count is enough here: the cases ask whether the sleeve's hook ran, not what it saw.
    int sleeveSnapshots = 0;
};

// One edit and the way to read its result. The edit takes the snapshot flag as an argument so that
// one table serves both the test that asks for a snapshot and the one that does not. The reader
// returns a double so that float, double and flag fields share one comparison; a flag is read as
// 1.0 or 0.0.
struct FieldCase {
    const char* what;
    std::function<void(SettingsEdits&, bool snapshot)> edit;
    std::function<double(const MXDrillGuide&)> read;
    // The value after the limits have been applied, not the one typed. It has to differ from what
    // typedGuide() sets, or the test that compares before and after stops at its first assertion.
    double expected;
};

// Limits: thickness 0..5, width 0..30, axial offset 0..10, top thickness 0..10, angle X -5..5; the
// palatal depth and the resolution are kept as typed; a node's axial offset keeps the guide's offset
// plus its own within 0..10, its side offsets -15..10.
std::vector<FieldCase> fieldCases() {
    // Returns a copy of the second element, the one typedGuide() selects. The lambda captures
    // nothing, so the readers can hold it by value and still work after this function has
    // returned; at() throws if the list is too short instead of reading past its end.
    const auto node = [](const MXDrillGuide& g) { return *g.drillGuideElements.at(1); };
    // The node's axial limits follow from the guide's offset of 2: typing 8.5 would give 2 + 8.5 =
    // 10.5, past 10, so 8 is kept; typing -2.5 would give -0.5, below 0, so -2 is kept. The side
    // offsets do not depend on the guide's offset, and a typed 10.5 becomes 10 and -15.5 becomes
    // -15.
    return {
        {"thickness at its top", [](SettingsEdits& e, bool s) { e.setThickness(5.0f, s); }, [](const MXDrillGuide& g) { return double(g.thickness()); }, 5.0},
        {"thickness past its top", [](SettingsEdits& e, bool s) { e.setThickness(5.1f, s); }, [](const MXDrillGuide& g) { return double(g.thickness()); }, 5.0},
        {"thickness at zero", [](SettingsEdits& e, bool s) { e.setThickness(0.0f, s); }, [](const MXDrillGuide& g) { return double(g.thickness()); }, 0.0},
        {"thickness below zero", [](SettingsEdits& e, bool s) { e.setThickness(-0.1f, s); }, [](const MXDrillGuide& g) { return double(g.thickness()); }, 0.0},
        {"width at its top", [](SettingsEdits& e, bool s) { e.setWidth(30.0f, s); }, [](const MXDrillGuide& g) { return double(g.width()); }, 30.0},
        {"width past its top", [](SettingsEdits& e, bool s) { e.setWidth(30.5f, s); }, [](const MXDrillGuide& g) { return double(g.width()); }, 30.0},
        {"width below zero", [](SettingsEdits& e, bool s) { e.setWidth(-0.5f, s); }, [](const MXDrillGuide& g) { return double(g.width()); }, 0.0},
        {"axial offset at its top", [](SettingsEdits& e, bool s) { e.setAxialOffset(10.0f, s); }, [](const MXDrillGuide& g) { return double(g.axialOffset()); }, 10.0},
        {"axial offset past its top", [](SettingsEdits& e, bool s) { e.setAxialOffset(10.1f, s); }, [](const MXDrillGuide& g) { return double(g.axialOffset()); }, 10.0},
        {"axial offset below zero", [](SettingsEdits& e, bool s) { e.setAxialOffset(-0.1f, s); }, [](const MXDrillGuide& g) { return double(g.axialOffset()); }, 0.0},
        {"top thickness at its top", [](SettingsEdits& e, bool s) { e.setTopThickness(10.0f, s); }, [](const MXDrillGuide& g) { return double(g.topThickness()); }, 10.0},
        {"top thickness past its top", [](SettingsEdits& e, bool s) { e.setTopThickness(10.1f, s); }, [](const MXDrillGuide& g) { return double(g.topThickness()); }, 10.0},
        {"top thickness below zero", [](SettingsEdits& e, bool s) { e.setTopThickness(-0.1f, s); }, [](const MXDrillGuide& g) { return double(g.topThickness()); }, 0.0},
        {"angle X at its top", [](SettingsEdits& e, bool s) { e.setAngleX(5.0f, s); }, [](const MXDrillGuide& g) { return double(g.angleX()); }, 5.0},
        {"angle X past its top", [](SettingsEdits& e, bool s) { e.setAngleX(5.5f, s); }, [](const MXDrillGuide& g) { return double(g.angleX()); }, 5.0},
        {"angle X at its bottom", [](SettingsEdits& e, bool s) { e.setAngleX(-5.0f, s); }, [](const MXDrillGuide& g) { return double(g.angleX()); }, -5.0},
        {"angle X past its bottom", [](SettingsEdits& e, bool s) { e.setAngleX(-5.5f, s); }, [](const MXDrillGuide& g) { return double(g.angleX()); }, -5.0},
        {"palatal depth as typed", [](SettingsEdits& e, bool s) { e.setPalatalDepth(60.5f, s); }, [](const MXDrillGuide& g) { return double(g.palatalDepth); }, 60.5},
        {"resolution as typed", [](SettingsEdits& e, bool s) { e.setResolution(0.0375, s); }, [](const MXDrillGuide& g) { return g.resolution; }, 0.0375},
        {"resolution switches the automatic one off", [](SettingsEdits& e, bool s) { e.setResolution(0.05, s); },
         [](const MXDrillGuide& g) { return g.autoResolution ? 1.0 : 0.0; }, 0.0},
        {"node axial offset at its top", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(8.0f, 0.0f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).axialOffset); }, 8.0},
        {"node axial offset past its top", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(8.5f, 0.0f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).axialOffset); }, 8.0},
        {"node axial offset at its bottom", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(-2.0f, 0.0f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).axialOffset); }, -2.0},
        {"node axial offset past its bottom", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(-2.5f, 0.0f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).axialOffset); }, -2.0},
        {"vestibular offset at its top", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(0.0f, 10.0f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).vestOffset); }, 10.0},
        {"vestibular offset past its top", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(0.0f, 10.5f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).vestOffset); }, 10.0},
        {"vestibular offset past its bottom", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(0.0f, -15.5f, 0.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).vestOffset); }, -15.0},
        {"lingual offset at its bottom", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(0.0f, 0.0f, -15.0f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).lingOffset); }, -15.0},
        {"lingual offset past its top", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(0.0f, 0.0f, 10.5f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).lingOffset); }, 10.0},
        {"lingual offset past its bottom", [](SettingsEdits& e, bool s) { e.setSelectedNodeOffsets(0.0f, 0.0f, -15.5f, s); },
         [node](const MXDrillGuide& g) { return double(node(g).lingOffset); }, -15.0},
    };
}

TEST(GuideSettingsEdits, EachFieldIsWrittenWithinItsLimitsAfterOneSnapshotThatGivesThePreviousValueBack) {
    // The same expected values are used for both types, so this also shows that these limits are
    // equal on the two. A new guide is made for each case, and no case sees what an earlier one
    // wrote.
    for (const qint64 type : {mx::MXDrillGuideTypeToothSupported, mx::MXDrillGuideTypeBoneSupported}) {
        for (const FieldCase& c : fieldCases()) {
            SCOPED_TRACE(testing::Message() << c.what << ", guide type " << type);
            Edited edited(type);
            const double before = c.read(*edited.guide);
            // Guards the case itself: if the fixture already held the expected value, an edit that
            // did nothing would pass. For the axial offset below zero the start is 2.0 and the
            // result 0.0, so the write has to happen.
            ASSERT_NE(before, c.expected);
            // The editor needs a name here, since the case takes it by non-const reference and a
            // temporary does not bind to one.
            SettingsEdits edits = edited.edits();
            c.edit(edits, true);
            // Compared at float precision, which suits the fields stored as floats as well as the
            // resolution, a double. The exactness of the double is tested apart, with apply().
            EXPECT_FLOAT_EQ(c.read(*edited.guide), c.expected);
            // Stops the case when the count is wrong, because front() on an empty list would be
            // undefined.
            ASSERT_EQ(edited.snapshots.size(), 1u);
            // The snapshot was taken before the change: putting it back undoes the edit.
            EXPECT_FLOAT_EQ(c.read(*edited.snapshots.front()), before);
            // The sleeve's undo step belongs to the implants, so an edit of the guide must leave
            // its hook alone.
            EXPECT_EQ(edited.sleeveSnapshots, 0);
        }
    }
}

TEST(GuideSettingsEdits, AnEditTheWindowSawNoChangeInStillAppliesWithoutASnapshot) {
    // The flag decides about the undo step alone. Each edit is expected to reach the same value as
    // with a snapshot, limits included, so a caller may pass false without losing the write.
    for (const FieldCase& c : fieldCases()) {
        SCOPED_TRACE(c.what);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        SettingsEdits edits = edited.edits();
        c.edit(edits, false);
        EXPECT_FLOAT_EQ(c.read(*edited.guide), c.expected);
        EXPECT_TRUE(edited.snapshots.empty());
    }
}

TEST(GuideSettingsEdits, TheNodeOffsetsGoToTheSelectedNodeClampedToTheLastAndNeverToAnother) {
    // Pairs the stored selection with the node that has to receive the values. With two nodes the
    // valid indices are 0 and 1, so 5 is taken as 1 and -3 as 0.
    const struct {
        int selected;
        int written;
    } cases[] = {{0, 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Edited edited(mx::MXDrillGuideTypeBoneSupported);
        edited.guide->indexOfSelectedNode = c.selected;
        // Three different values, so that swapped arguments would show. None is altered by the
        // limits: the axial 1 on top of the guide's 2 gives 3, inside 0..10, and 2 and 3 are
        // inside -15..10.
        EXPECT_TRUE(edited.edits().setSelectedNodeOffsets(1.0f, 2.0f, 3.0f, true));
        const MXDrillGuideElement& written = *edited.guide->drillGuideElements.at(c.written);
        EXPECT_FLOAT_EQ(written.axialOffset, 1.0f);
        EXPECT_FLOAT_EQ(written.vestOffset, 2.0f);
        EXPECT_FLOAT_EQ(written.lingOffset, 3.0f);
        // With two nodes, 1 minus the written index is the other one: 0 gives 1 and 1 gives 0.
        const MXDrillGuideElement& other = *edited.guide->drillGuideElements.at(1 - c.written);
        EXPECT_NE(other.vestOffset, 2.0f);
        EXPECT_NE(other.lingOffset, 3.0f);
    }
    // Without a node: the snapshot (the window asked for it), nothing written.
    Edited bare(mx::MXDrillGuideTypeToothSupported);
    // Only the list is emptied; the selected index stays at 1 and now points at nothing.
    bare.guide->drillGuideElements.clear();
    // The result tells the caller whether a node was written. The snapshot is taken before that is
    // known, so a false result can still leave an undo step behind, as the count below expects.
    EXPECT_FALSE(bare.edits().setSelectedNodeOffsets(1.0f, 2.0f, 3.0f, true));
    EXPECT_EQ(bare.snapshots.size(), 1u);
    // Without a node, or with the selected node's settings missing from the list: false, nothing
    // written and nothing announced for the view.
    platform::Dispatch::drainMainQueue();
    // Stands in for a view. Only its address is used, as the key the announcements are sorted by;
    // the number in it is not read.
    const int view = 0;
    // An editor with no hooks at all, asked for no snapshot. What counts is that the failed write
    // leaves no announcement pending for the view, which would make its observers react to a
    // change that did not happen.
    EXPECT_FALSE(SettingsEdits(*bare.guide, &view, {}).setSelectedNodeOffsets(1.0f, 2.0f, 3.0f, false));
    EXPECT_FALSE(mx::guide::GuideChanges::isPending(&view));
    Edited holed(mx::MXDrillGuideTypeToothSupported);
    // The selected entry is still counted in the list but holds no element, so a check of the
    // list's size alone would not be enough to stop the write.
    holed.guide->drillGuideElements[1] = nullptr;
    EXPECT_FALSE(SettingsEdits(*holed.guide, &view, {}).setSelectedNodeOffsets(1.0f, 2.0f, 3.0f, false));
    EXPECT_FALSE(mx::guide::GuideChanges::isPending(&view));
    // The edit does not fall back to the node that does exist: the first one still has the 0.25
    // given by typedGuide().
    EXPECT_FLOAT_EQ(holed.guide->drillGuideElements[0]->vestOffset, 0.25f);
}

TEST(GuideSettingsEdits, SelectionsAndTheAutomaticResolutionSnapshotTheAntagonistSwitchesDoNot) {
    // The last member is the number of guide snapshots expected: one for the selections and the
    // automatic resolution, none for the two antagonist switches and the distance display. These
    // edits take no snapshot flag, so each one decides this by itself.
    const struct {
        const char* what;
        std::function<void(SettingsEdits&)> edit;
        // Used twice: it has to be true on the edited guide and, where a snapshot is expected,
        // false on the copy. A case therefore needs a value that the fixture does not already
        // hold.
        std::function<bool(const MXDrillGuide&)> changed;
        size_t snapshots;
    } cases[] = {
        {"node selected", [](SettingsEdits& e) { e.selectNode(0); }, [](const MXDrillGuide& g) { return g.indexOfSelectedNode == 0; }, 1},
        {"sleeve chosen", [](SettingsEdits& e) { e.chooseSleeve(2); }, [](const MXDrillGuide& g) { return g.indexOfSelectedDrillSleeve == 2; }, 1},
        {"automatic resolution off", [](SettingsEdits& e) { e.setAutoResolution(false); }, [](const MXDrillGuide& g) { return !g.autoResolution; }, 1},
        {"antagonist subtracted", [](SettingsEdits& e) { e.setSubtractAntagonist(true); }, [](const MXDrillGuide& g) { return g.substractAntagonist; }, 0},
        {"antagonist smoothed", [](SettingsEdits& e) { e.setSmoothAntagonist(true); }, [](const MXDrillGuide& g) { return g.smoothAntagonist == 1.0f; }, 0},
        {"distance shown", [](SettingsEdits& e) { e.showScalarDistance(); }, [](const MXDrillGuide& g) { return g.showScalarDistance; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        SettingsEdits edits = edited.edits();
        c.edit(edits);
        EXPECT_TRUE(c.changed(*edited.guide));
        EXPECT_EQ(edited.snapshots.size(), c.snapshots);
        // The snapshot holds the guide as it was.
        if (c.snapshots) {
            // A copy that already showed the change would mean that the hook ran after the write,
            // and undoing would then bring nothing back.
            EXPECT_FALSE(c.changed(*edited.snapshots.front()));
        }
    }
    Edited alone(mx::MXDrillGuideTypeToothSupported);
    // An undo step without an edit: registerUndo() calls the guide's hook once and needs no change
    // to go with it.
    alone.edits().registerUndo();
    EXPECT_EQ(alone.snapshots.size(), 1u);
    Edited smoothed(mx::MXDrillGuideTypeToothSupported);
    // The smoothing is stored as a float, 1.0 for on and 0.0 for off. The table above covers
    // switching on, so this starts from 1.0 to see the switch go back to exactly 0.0.
    smoothed.guide->smoothAntagonist = 1.0f;
    smoothed.edits().setSmoothAntagonist(false);
    EXPECT_EQ(smoothed.guide->smoothAntagonist, 0.0f);
}

// Each edit announces the change for the view the edits were made for, once the main queue runs
// (never inside the edit); the observers of another view hear nothing, and edits made for no view
// announce to nobody.
TEST(GuideSettingsEdits, EachEditIsAnnouncedForItsViewAloneOnceTheMainQueueRuns) {
    using mx::guide::GuideChanges;
    // Every edit counts for one announcement, whether or not it takes a snapshot and however many
    // values it writes: the node offsets write three and are still announced once. The sleeve
    // value is given no sleeve, and its announcement is expected all the same.
    const struct {
        const char* what;
        std::function<void(SettingsEdits&)> edit;
        int announcements;
    } cases[] = {
        {"thickness", [](SettingsEdits& e) { e.setThickness(2.0f, true); }, 1},
        {"width", [](SettingsEdits& e) { e.setWidth(8.0f, false); }, 1},
        {"axial offset", [](SettingsEdits& e) { e.setAxialOffset(3.0f, true); }, 1},
        {"top thickness", [](SettingsEdits& e) { e.setTopThickness(2.0f, true); }, 1},
        {"angle X", [](SettingsEdits& e) { e.setAngleX(1.0f, true); }, 1},
        {"palatal depth", [](SettingsEdits& e) { e.setPalatalDepth(3.0f, true); }, 1},
        {"resolution", [](SettingsEdits& e) { e.setResolution(0.2, true); }, 1},
        {"node offsets", [](SettingsEdits& e) { e.setSelectedNodeOffsets(1.0f, 1.0f, 1.0f, true); }, 1},
        {"insertion angle", [](SettingsEdits& e) { e.apply({SettingsField::SagittalInsertion, 5.0}, true); }, 1},
        {"sleeve value", [](SettingsEdits& e) { e.setSleeveValue(nullptr, SleeveField::Thickness, 1.0, true); }, 1},
        {"node selected", [](SettingsEdits& e) { e.selectNode(0); }, 1},
        {"sleeve chosen", [](SettingsEdits& e) { e.chooseSleeve(1); }, 1},
        {"automatic resolution", [](SettingsEdits& e) { e.setAutoResolution(false); }, 1},
        {"antagonist subtracted", [](SettingsEdits& e) { e.setSubtractAntagonist(true); }, 1},
        {"antagonist smoothed", [](SettingsEdits& e) { e.setSmoothAntagonist(true); }, 1},
        {"distance shown", [](SettingsEdits& e) { e.showScalarDistance(); }, 1},
        {"palatal support", [](SettingsEdits& e) { e.setPalatalSupport(true); }, 1},
        {"undercut removal", [](SettingsEdits& e) { e.setUndercutRemoval(true); }, 1},
        {"insertion slider held", [](SettingsEdits& e) { e.moveInsertionSlider(SettingsField::CoronalInsertion, {2.0f}); }, 1},
    };
    // Delivers whatever earlier tests left in the queue before the observers are registered, so
    // that it cannot be counted here.
    platform::Dispatch::drainMainQueue();
    // Three objects of equal value but with different addresses, and the addresses are what tells
    // the two views and the owner of the observers apart.
    const int view = 0, other = 0, owner = 0;
    int heard = 0, otherHeard = 0;
    // The observers count into locals of this test by reference, and both are registered under the
    // same owner so that one call at the end can take them away.
    GuideChanges::observe(&view, &owner, [&heard](GuideChanges::Kinds) { ++heard; });
    GuideChanges::observe(&other, &owner, [&otherHeard](GuideChanges::Kinds) { ++otherHeard; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts start again for each case, so a failure in one does not carry over into the
        // next.
        heard = otherHeard = 0;
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        // The hooks are all empty while many cases ask for a snapshot or move an insertion angle,
        // so an edit has to manage when the hook it would call is not set.
        SettingsEdits forView(*edited.guide, &view, {});
        c.edit(forView);
        // The edit only queues its announcement. If it were delivered at once, observers would run
        // in the middle of an edit and could see the guide half written.
        EXPECT_EQ(heard, 0) << "announced inside the edit";
        platform::Dispatch::drainMainQueue();
        // The queue is drained between the edit and this check, so the count is complete; a second
        // announcement for the same edit would show as 2.
        EXPECT_EQ(heard, c.announcements);
        EXPECT_EQ(otherHeard, 0);
        // The same edit for no view.
        SettingsEdits forNone(*edited.guide, nullptr, {});
        // Runs on the guide that the first edit has already changed. That does not matter, since
        // the check is only that the counts stay where they were.
        c.edit(forNone);
        platform::Dispatch::drainMainQueue();
        EXPECT_EQ(heard, c.announcements);
        EXPECT_EQ(otherHeard, 0);
    }
    // The observers refer to locals of this function. Left registered, they would be called by
    // later announcements after those locals are gone.
    platform::NotificationCenter::defaultCenter().removeObserversOf(&owner);
}

TEST(GuideSettingsEdits, ASleeveValueSnapshotsTheImplantsNotTheGuide) {
    // The wall thickness is held within 2..4: a typed 4.1 is kept as 4.0 and a typed 1.9 as 2.0,
    // while the limits themselves pass unchanged.
    const struct {
        double typed;
        double kept;
    } cases[] = {{4.0, 4.0}, {4.1, 4.0}, {2.0, 2.0}, {1.9, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        mx::MXDrillSleeve sleeve(12.0f);
        // Starts inside the limits and away from both expected results, so that 4.0 and 2.0 can
        // only come from the edit.
        sleeve.setThickness(3.0);
        edited.edits().setSleeveValue(&sleeve, SleeveField::Thickness, c.typed, true);
        EXPECT_NEAR(sleeve.thickness(), c.kept, 1e-6);
        // A sleeve's value is not part of the guide's record, so its undo step goes through the
        // second hook and the guide's list of snapshots has to stay empty.
        EXPECT_EQ(edited.sleeveSnapshots, 1);
        EXPECT_TRUE(edited.snapshots.empty());
    }
    Edited unchanged(mx::MXDrillGuideTypeToothSupported);
    // Without a sleeve there is nothing to write, and with the flag off the sleeve's hook must not
    // run either.
    unchanged.edits().setSleeveValue(nullptr, SleeveField::Thickness, 3.0, false);
    EXPECT_EQ(unchanged.sleeveSnapshots, 0);
}

// ---- The table of typed fields -------------------------------------------------------------------

constexpr SettingsField kAllFields[] = {
    SettingsField::Thickness,         SettingsField::Width,
    SettingsField::AxialOffset,       SettingsField::TopThickness,
    SettingsField::AngleX,            SettingsField::PalatalDepth,
    SettingsField::NodeAxialOffset,   SettingsField::NodeVestibularOffset,
    SettingsField::NodeLingualOffset, SettingsField::Resolution,
    SettingsField::SagittalInsertion, SettingsField::CoronalInsertion,
    SettingsField::SleeveThickness,   SettingsField::SleeveInnerDiameter,
    SettingsField::SleeveLength,      SettingsField::SleeveDistanceFromCollar,
    SettingsField::SleeveDrillLength,
};

TEST(GuideSettingsFields, EachFieldHasOneRowFoundByItsControlAndNoControlOrStepperServesTwo) {
    QSet<QString> controls, steppers;
    int rows = 0;
    // Iterates by reference, because the lookups below are compared with the address of the row in
    // the table; a copied row would not match.
    for (const SettingsFieldRow& row : SettingsEdits::fields()) {
        ++rows;
        SCOPED_TRACE(row.control);
        EXPECT_FALSE(controls.contains(QString::fromLatin1(row.control)));
        controls.insert(QString::fromLatin1(row.control));
        // A row may have no stepper. Those are left out, or several rows without one would look as
        // if they shared it.
        if (row.stepper) {
            EXPECT_FALSE(steppers.contains(QString::fromLatin1(row.stepper)));
            steppers.insert(QString::fromLatin1(row.stepper));
        }
        // The lookup by control name returns a pointer, null for a name it does not know, while
        // the lookup by field returns a reference. Both have to lead to this same row.
        ASSERT_EQ(SettingsEdits::rowOf(QString::fromLatin1(row.control)), &row);
        EXPECT_EQ(&SettingsEdits::rowOf(row.field), &row);
        EXPECT_NE(QString::fromLatin1(row.caption), QString());
    }
    // The count together with the lookups shows that fields and rows match one to one: there are
    // 17 listed fields and 17 rows, and each field finds a row that carries it. A row added to the
    // table needs its field added to kAllFields, or this fails.
    EXPECT_EQ(rows, int(std::size(kAllFields)));
    for (const SettingsField field : kAllFields) EXPECT_EQ(SettingsEdits::rowOf(field).field, field);
    EXPECT_EQ(SettingsEdits::rowOf(QStringLiteral("numberOf3DPointsTextField")), nullptr);
    // A stepper's name is not a control's, even though the thickness row carries it, so only the
    // control column is searched.
    EXPECT_EQ(SettingsEdits::rowOf(QStringLiteral("thicknessStepper")), nullptr);
    EXPECT_EQ(SettingsEdits::rowOf(QString()), nullptr);
}

TEST(GuideSettingsFields, TheSleeveTabsFieldsMapBothWaysAndTheWindowsToNone) {
    // The five fields that belong to the sleeve tab, each with its counterpart there. The mapping
    // is checked in both directions, so a pair entered wrongly on one side alone is noticed.
    const std::pair<SettingsField, SleeveField> sleeves[] = {{SettingsField::SleeveThickness, SleeveField::Thickness},
                                                             {SettingsField::SleeveInnerDiameter, SleeveField::InnerDiameter},
                                                             {SettingsField::SleeveLength, SleeveField::Length},
                                                             {SettingsField::SleeveDistanceFromCollar, SleeveField::DistanceFromCollar},
                                                             {SettingsField::SleeveDrillLength, SleeveField::DrillLength}};
    for (const auto& [field, sleeve] : sleeves) {
        // The result is an optional, and comparing it with a plain value is false when it is
        // empty, so this also checks that the field has a counterpart.
        EXPECT_EQ(SettingsEdits::sleeveFieldOf(field), sleeve);
        EXPECT_EQ(SettingsEdits::fieldOf(sleeve), field);
        // The tab wires its own steppers.
        EXPECT_EQ(SettingsEdits::rowOf(field).stepper, nullptr);
    }
    // Goes through all 17 fields: the five listed above must have a counterpart and the other
    // twelve must have none. A field of the window that did map to a sleeve field would write to
    // the sleeve instead of the guide.
    for (const SettingsField field : kAllFields) {
        const bool sleeve = std::any_of(std::begin(sleeves), std::end(sleeves), [field](const auto& s) { return s.first == field; });
        EXPECT_EQ(SettingsEdits::sleeveFieldOf(field).has_value(), sleeve) << SettingsEdits::rowOf(field).control;
    }
}

// Each stepper reaches what its field takes, the resolution's keeps the layout's; the top thickness
// and the angle X refresh the arch, every other edit previews.
TEST(GuideSettingsFields, StepperReachAndWhatFollowsTheEdit) {
    // A missing range means that the row gives none. That is so for the resolution, which does
    // have a stepper, and for the rows that have no stepper at all.
    const struct {
        SettingsField field;
        const char* stepper;
        std::optional<MXNumberRange> reach;
        AfterEdit after;
    } cases[] = {
        {SettingsField::Thickness, "thicknessStepper", MXNumberRange{0.0, 5.0}, AfterEdit::Preview},
        {SettingsField::Width, "widthStepper", MXNumberRange{0.0, 30.0}, AfterEdit::Preview},
        {SettingsField::AxialOffset, "axOffsetStepper", MXNumberRange{0.0, 10.0}, AfterEdit::Preview},
        {SettingsField::TopThickness, "topThicknessStepper", MXNumberRange{0.0, 10.0}, AfterEdit::RefreshArch},
        {SettingsField::AngleX, "angleXStepper", MXNumberRange{-5.0, 5.0}, AfterEdit::RefreshArch},
        {SettingsField::PalatalDepth, "palatalDepthStepper", MXNumberRange{0.0, 50.0}, AfterEdit::Preview},
        {SettingsField::NodeAxialOffset, "pointAxOffsetStepper", MXNumberRange{0.0, 10.0}, AfterEdit::Preview},
        {SettingsField::NodeVestibularOffset, "pointVestOffsetStepper", MXNumberRange{-15.0, 10.0}, AfterEdit::Preview},
        {SettingsField::NodeLingualOffset, "pointLingOffsetStepper", MXNumberRange{-15.0, 10.0}, AfterEdit::Preview},
        {SettingsField::Resolution, "resolutionStepper", std::nullopt, AfterEdit::Preview},
        {SettingsField::SagittalInsertion, nullptr, std::nullopt, AfterEdit::Preview},
        {SettingsField::CoronalInsertion, nullptr, std::nullopt, AfterEdit::Preview},
        {SettingsField::SleeveDrillLength, nullptr, std::nullopt, AfterEdit::Preview},
    };
    for (const auto& c : cases) {
        const SettingsFieldRow& row = SettingsEdits::rowOf(c.field);
        SCOPED_TRACE(row.control);
        // A null name is turned into an empty string on both sides, so that two rows without a
        // stepper compare as equal and a failure prints readable names.
        EXPECT_EQ(QString::fromLatin1(row.stepper ? row.stepper : ""), QString::fromLatin1(c.stepper ? c.stepper : ""));
        // Ends the test on a mismatch, because the lines below read the row's range and may only
        // do so when there is one.
        ASSERT_EQ(row.stepperRange.has_value(), c.reach.has_value());
        if (c.reach) {
            EXPECT_DOUBLE_EQ(row.stepperRange->minimum, c.reach->minimum);
            EXPECT_DOUBLE_EQ(row.stepperRange->maximum, c.reach->maximum);
        }
        EXPECT_EQ(row.after, c.after);
    }
}

// The range each field takes: the palatal thickness 0..5 whatever the type, else the guide's (0 on a
// guide of no type); the axial offsets the guide's; the resolution the slider's spacings, or the
// type's own while those are unknown or reversed; the insertion angles the sliders' reach; a sleeve
// field the sleeve's, nothing without one.
TEST(GuideSettingsFields, EachFieldTakesTheRangeTheWindowShowsBesideIt) {
    auto typed = typedGuide(mx::MXDrillGuideTypeBoneSupported);
    // The usual order of these two is the reverse of what their names suggest: the minimum
    // resolution is the wider spacing, 0.07, and the maximum the finer, 0.02. The range is
    // expected as 0.02..0.07, from the finer to the wider.
    typed->minCalcResolution = 0.07;
    typed->maxCalcResolution = 0.02;
    auto untyped = std::make_shared<MXDrillGuide>();
    auto unknownSpacings = typedGuide(mx::MXDrillGuideTypeBoneSupported);
    // Here the two are the other way round, 0.02 and 0.07, which the range function does not
    // accept as a pair of spacings; the type's own 0.05..0.1 is expected instead.
    unknownSpacings->minCalcResolution = 0.02;
    unknownSpacings->maxCalcResolution = 0.07;
    mx::MXDrillSleeve sleeve(12.0f);
    // Fills one state for a case. The state holds plain pointers, so the guides and the sleeve are
    // declared before it and live until the end of the test.
    const auto state = [&](const MXDrillGuide* guide, bool palatal, const mx::MXDrillSleeve* s = nullptr) {
        SettingsEdits::FieldState st;
        st.guide = guide;
        st.palatal = palatal;
        // The two reaches differ, and the coronal one is not symmetric, so an angle given the
        // other's reach, or one with its sign turned, would be caught.
        st.sagittalReach = {-30.0, 30.0};
        st.coronalReach = {-20.0, 25.0};
        st.sleeve = s;
        return st;
    };
    // Some cases leave out the guide on purpose: the coronal angle needs only the view's reach and
    // the sleeve fields only the sleeve. A field whose source is missing gets 0..0, as the last
    // two cases show. On a guide of no type the palatal flag alone lifts the thickness from 0..0
    // to 0..5.
    const struct {
        const char* what;
        SettingsField field;
        SettingsEdits::FieldState state;
        MXNumberRange range;
    } cases[] = {
        {"thickness, typed guide", SettingsField::Thickness, state(typed.get(), false), {0.0, 5.0}},
        {"thickness, guide of no type", SettingsField::Thickness, state(untyped.get(), false), {0.0, 0.0}},
        {"thickness on the palate, guide of no type", SettingsField::Thickness, state(untyped.get(), true), {0.0, 5.0}},
        {"axial offset, guide of no type", SettingsField::AxialOffset, state(untyped.get(), false), {0.0, 0.0}},
        {"node axial offset", SettingsField::NodeAxialOffset, state(typed.get(), false), {0.0, 10.0}},
        {"node vestibular offset", SettingsField::NodeVestibularOffset, state(typed.get(), false), {-15.0, 10.0}},
        {"width", SettingsField::Width, state(typed.get(), false), {0.0, 30.0}},
        {"top thickness", SettingsField::TopThickness, state(typed.get(), false), {0.0, 10.0}},
        {"angle X", SettingsField::AngleX, state(typed.get(), false), {-5.0, 5.0}},
        {"palatal depth", SettingsField::PalatalDepth, state(typed.get(), false), {0.0, 50.0}},
        {"resolution, spacings known", SettingsField::Resolution, state(typed.get(), false), {0.02, 0.07}},
        {"resolution, spacings reversed", SettingsField::Resolution, state(unknownSpacings.get(), false), {0.05, 0.1}},
        {"sagittal insertion", SettingsField::SagittalInsertion, state(typed.get(), false), {-30.0, 30.0}},
        {"coronal insertion", SettingsField::CoronalInsertion, state(nullptr, false), {-20.0, 25.0}},
        {"wall thickness", SettingsField::SleeveThickness, state(nullptr, false, &sleeve), {2.0, 4.0}},
        {"inner diameter", SettingsField::SleeveInnerDiameter, state(nullptr, false, &sleeve), {1.5, 8.0}},
        {"drill length", SettingsField::SleeveDrillLength, state(nullptr, false, &sleeve), {17.0, 30.0}},
        {"wall thickness without a sleeve", SettingsField::SleeveThickness, state(typed.get(), false), {0.0, 0.0}},
        {"width without a guide", SettingsField::Width, state(nullptr, false), {0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MXNumberRange range = SettingsEdits::typedRange(c.field, c.state);
        // Compared with a tolerance, since limits such as 0.07 and 0.02 have no exact binary form
        // and may differ in their last digits after a conversion.
        EXPECT_NEAR(range.minimum, c.range.minimum, 1e-6);
        EXPECT_NEAR(range.maximum, c.range.maximum, 1e-6);
    }
}

// The value a refusal keeps: the record's, the selected node's (its index clamped to the nodes), the
// view's insertion angles, the sleeve's (the inner diameter twice its radius).
TEST(GuideSettingsFields, TheValueARefusalKeepsIsTheRecordsOwn) {
    auto guide = typedGuide(mx::MXDrillGuideTypeToothSupported);
    // There are only two nodes, so 9 is taken as the last one. The node values expected below are
    // therefore those of element 1: 1.25, 0.5 and 0.75.
    guide->indexOfSelectedNode = 9;
    guide->drillGuideElements[1]->axialOffset = 1.25f;
    mx::MXDrillSleeve sleeve(12.0f);
    sleeve.setThickness(3.0);
    // The sleeve stores a radius while the field shows a diameter, so 1.75 here has to come back
    // as 3.5.
    sleeve.setInnerRadius(1.75f);
    SettingsEdits::FieldState state;
    state.guide = guide.get();
    // The insertion angles are read from the state and not from the guide, so they are filled in
    // apart from the record.
    state.sagittalAngle = 12.0;
    state.coronalAngle = -4.0;
    state.sleeve = &sleeve;
    // Each value differs from the others a mistaken lookup would be likely to return, for example
    // 0.5 for the vestibular offset beside 0.75 for the lingual one.
    const struct {
        SettingsField field;
        double value;
    } cases[] = {{SettingsField::Thickness, 1.5},         {SettingsField::Width, 7.0},
                 {SettingsField::AxialOffset, 2.0},       {SettingsField::TopThickness, 1.0},
                 {SettingsField::AngleX, 0.5},            {SettingsField::PalatalDepth, 12.0},
                 {SettingsField::NodeAxialOffset, 1.25},  {SettingsField::NodeVestibularOffset, 0.5},
                 {SettingsField::NodeLingualOffset, 0.75}, {SettingsField::Resolution, 0.07},
                 {SettingsField::SagittalInsertion, 12.0}, {SettingsField::CoronalInsertion, -4.0},
                 {SettingsField::SleeveThickness, 3.0},   {SettingsField::SleeveInnerDiameter, 3.5}};
    for (const auto& c : cases) EXPECT_NEAR(SettingsEdits::currentValue(c.field, state), c.value, 1e-6) << SettingsEdits::rowOf(c.field).control;
    // The state still points at the same guide, which now has no nodes. The clamped index then has
    // nothing to select, and the value falls back to zero.
    guide->drillGuideElements.clear();
    EXPECT_EQ(SettingsEdits::currentValue(SettingsField::NodeVestibularOffset, state), 0.0);
}

// A value handed to apply() goes to its field's setter (a float field rounded to a float, the
// resolution and the insertion angles as doubles), with one snapshot when asked; an edit of one node
// offset writes the three shown, the edited one replaced.
TEST(GuideSettingsEdits, AValueHandedOverReachesItsSetterAndTheEditSaysWhatFollows) {
    // Has more digits than a float can hold, so rounding it to a float changes it. The comparison
    // in double precision below can then tell a value that was rounded from one that was not.
    const double precise = 2.123456789123;
    const struct {
        const char* what;
        // An edit holds the field, the value and, for the node fields, the three offsets shown:
        // axial, vestibular and lingual. With 1.0, 2.0 and 0.25 shown, a vestibular edit of -3.0
        // writes 1.0, -3.0 and 0.25, so the node's earlier axial offset of 0.5 is replaced as
        // well.
        SettingsEdits::Edit edit;
        std::function<double(const MXDrillGuide&)> read;
        double expected;
        AfterEdit after;
    } cases[] = {
        {"width", {SettingsField::Width, precise}, [](const MXDrillGuide& g) { return double(g.width()); }, double(float(precise)),
         AfterEdit::Preview},
        {"top thickness past its top", {SettingsField::TopThickness, 10.5}, [](const MXDrillGuide& g) { return double(g.topThickness()); },
         10.0, AfterEdit::RefreshArch},
        {"angle X", {SettingsField::AngleX, -precise}, [](const MXDrillGuide& g) { return double(g.angleX()); }, double(float(-precise)),
         AfterEdit::RefreshArch},
        {"palatal depth", {SettingsField::PalatalDepth, 20.5}, [](const MXDrillGuide& g) { return double(g.palatalDepth); }, 20.5,
         AfterEdit::Preview},
        {"resolution", {SettingsField::Resolution, 0.0456789123}, [](const MXDrillGuide& g) { return g.resolution; }, 0.0456789123,
         AfterEdit::Preview},
        {"node vestibular", {SettingsField::NodeVestibularOffset, -3.0, {1.0, 2.0, 0.25}},
         [](const MXDrillGuide& g) { return double(g.drillGuideElements[1]->vestOffset); }, -3.0, AfterEdit::Preview},
        {"node vestibular: the axial shown", {SettingsField::NodeVestibularOffset, -3.0, {1.0, 2.0, 0.25}},
         [](const MXDrillGuide& g) { return double(g.drillGuideElements[1]->axialOffset); }, 1.0, AfterEdit::Preview},
        {"node lingual: the vestibular shown", {SettingsField::NodeLingualOffset, 4.0, {1.0, 2.0, 0.25}},
         [](const MXDrillGuide& g) { return double(g.drillGuideElements[1]->vestOffset); }, 2.0, AfterEdit::Preview},
        {"node lingual past its top", {SettingsField::NodeLingualOffset, 10.5, {1.0, 2.0, 0.25}},
         [](const MXDrillGuide& g) { return double(g.drillGuideElements[1]->lingOffset); }, 10.0, AfterEdit::Preview},
        {"node axial", {SettingsField::NodeAxialOffset, 3.0, {1.0, 2.0, 0.25}},
         [](const MXDrillGuide& g) { return double(g.drillGuideElements[1]->axialOffset); }, 3.0, AfterEdit::Preview},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        SettingsEdits edits = edited.edits();
        // The return value is what the view should do next, taken from the field's row; it is
        // given back even though this editor has no hook that would act on it.
        EXPECT_EQ(edits.apply(c.edit, true), c.after);
        // Compares in double precision, which is why the expected values of the float fields are
        // rounded to a float first. The resolution 0.0456789123 is not, so it would fail here if
        // it passed through a float on its way.
        EXPECT_DOUBLE_EQ(c.read(*edited.guide), c.expected);
        EXPECT_EQ(edited.snapshots.size(), 1u);
        // The same edit on a fresh guide without the flag, to show that the value reached does not
        // depend on whether a snapshot was asked for.
        Edited quiet(mx::MXDrillGuideTypeToothSupported);
        quiet.edits().apply(c.edit, false);
        EXPECT_DOUBLE_EQ(c.read(*quiet.guide), c.expected);
        EXPECT_TRUE(quiet.snapshots.empty());
    }
}

TEST(GuideSettingsEdits, AnInsertionAngleGoesToTheViewAndASleeveValueToTheSleeve) {
    Edited edited(mx::MXDrillGuideTypeBoneSupported);
    // Records the calls in order, so both the angle that was meant and the value it got can be
    // checked.
    std::vector<std::pair<SettingsField, double>> angles;
    // The third hook receives the insertion angles, which belong to the view. Without it an angle
    // would reach nobody, since the guide's record has no field for it among those read here.
    SettingsEdits edits(*edited.guide, nullptr,
                        {[&edited] { edited.snapshots.push_back(edited.guide->copy()); }, [&edited] { ++edited.sleeveSnapshots; },
                         [&angles](SettingsField angle, double degrees) { angles.emplace_back(angle, degrees); }});
    // The angle is compared exactly further down, so it has to pass through as a double; rounded
    // to a float, 12.3456789 would no longer be equal.
    EXPECT_EQ(edits.apply({SettingsField::SagittalInsertion, 12.3456789}, true), AfterEdit::Preview);
    edits.apply({SettingsField::CoronalInsertion, -7.5}, false);
    // Stops here on a wrong count, because the next lines index both entries.
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_EQ(angles[0], std::make_pair(SettingsField::SagittalInsertion, 12.3456789));
    EXPECT_EQ(angles[1], std::make_pair(SettingsField::CoronalInsertion, -7.5));
    // The guide snapshot marks the step of a changed angle.
    EXPECT_EQ(edited.snapshots.size(), 1u);

    // The limits hold on this way in as well: 4.5 is kept as 4.0 and a drill length of 31 as 30.
    // The inner diameter is typed as 3.5 and read back as twice the radius, which shows that the
    // edit halves it before storing.
    const struct {
        SettingsField field;
        double value;
        std::function<double(const mx::MXDrillSleeve&)> read;
        double expected;
    } sleeves[] = {{SettingsField::SleeveThickness, 4.5, [](const mx::MXDrillSleeve& s) { return s.thickness(); }, 4.0},
                   {SettingsField::SleeveInnerDiameter, 3.5, [](const mx::MXDrillSleeve& s) { return 2.0 * s.innerRadius(); }, 3.5},
                   {SettingsField::SleeveDrillLength, 22.0, [](const mx::MXDrillSleeve& s) { return s.drillLength(); }, 22.0},
                   {SettingsField::SleeveDrillLength, 31.0, [](const mx::MXDrillSleeve& s) { return s.drillLength(); }, 30.0}};
    for (const auto& c : sleeves) {
        SCOPED_TRACE(SettingsEdits::rowOf(c.field).control);
        mx::MXDrillSleeve sleeve(12.0f);
        // The same editor and counter serve all cases, so each one compares with the count it
        // started from.
        const int before = edited.sleeveSnapshots;
        SettingsEdits::Edit edit{c.field, c.value};
        // The sleeve travels with the edit and is not held by the editor, so one editor can write
        // to a different sleeve each time, as this loop does.
        edit.sleeve = &sleeve;
        edits.apply(edit, true);
        EXPECT_NEAR(c.read(sleeve), c.expected, 1e-6);
        EXPECT_EQ(edited.sleeveSnapshots, before + 1);
    }
    // Still the one snapshot from the first angle: four sleeve edits with the flag on have added
    // nothing to the guide's.
    EXPECT_EQ(edited.snapshots.size(), 1u);
}

// Each edit decides what the view does after it: the field's row (a preview, or the arch refreshed for
// the top thickness and the angle X), a preview after the automatic resolution, the distance colours,
// the palatal support, the undercut switch and a released insertion slider; nothing after a
// selection, an antagonist switch, a slider still held or a setter called alone. The view's work
// runs once the record holds the edit.
TEST(GuideSettingsEdits, EachEditDecidesWhatFollowsItInTheViewOnceTheRecordHoldsIt) {
    using mx::guide::InsertionSlider;
    const struct {
        const char* what;
        std::function<void(SettingsEdits&)> edit;
        // A list, so that it can say both that nothing follows and that something follows once; a
        // view told twice about one edit would fail the comparison. For the slider, the third
        // value passed says whether it has been released.
        std::vector<AfterEdit> follows;
    } cases[] = {
        {"thickness typed", [](SettingsEdits& e) { e.apply({SettingsField::Thickness, 2.5}, true); }, {AfterEdit::Preview}},
        {"top thickness typed", [](SettingsEdits& e) { e.apply({SettingsField::TopThickness, 3.0}, true); }, {AfterEdit::RefreshArch}},
        {"angle X typed", [](SettingsEdits& e) { e.apply({SettingsField::AngleX, -2.0}, false); }, {AfterEdit::RefreshArch}},
        {"resolution typed", [](SettingsEdits& e) { e.apply({SettingsField::Resolution, 0.3}, true); }, {AfterEdit::Preview}},
        {"node offset typed", [](SettingsEdits& e) { e.apply({SettingsField::NodeLingualOffset, 1.0, {0.0, 0.5, 0.25}}, true); }, {AfterEdit::Preview}},
        {"insertion typed", [](SettingsEdits& e) { e.apply({SettingsField::CoronalInsertion, 4.0}, true); }, {AfterEdit::Preview}},
        {"automatic resolution", [](SettingsEdits& e) { e.setAutoResolution(false); }, {AfterEdit::Preview}},
        {"distance shown", [](SettingsEdits& e) { e.showScalarDistance(); }, {AfterEdit::Preview}},
        {"palatal support on", [](SettingsEdits& e) { e.setPalatalSupport(true); }, {AfterEdit::Preview}},
        {"undercut removal off", [](SettingsEdits& e) { e.setUndercutRemoval(false); }, {AfterEdit::Preview}},
        {"insertion slider released", [](SettingsEdits& e) { e.moveInsertionSlider(SettingsField::SagittalInsertion, {3.0f, {}, true}); },
         {AfterEdit::Preview}},
        {"insertion slider held", [](SettingsEdits& e) { e.moveInsertionSlider(SettingsField::SagittalInsertion, {3.0f, {}, false}); }, {}},
        {"node selected", [](SettingsEdits& e) { e.selectNode(0); }, {}},
        {"sleeve chosen", [](SettingsEdits& e) { e.chooseSleeve(1); }, {}},
        {"antagonist subtracted", [](SettingsEdits& e) { e.setSubtractAntagonist(true); }, {}},
        {"antagonist smoothed", [](SettingsEdits& e) { e.setSmoothAntagonist(true); }, {}},
        {"thickness setter alone", [](SettingsEdits& e) { e.setThickness(2.5f, true); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        // Taken before the edit, as the state that the hook below compares the guide with.
        const std::shared_ptr<MXDrillGuide> before = edited.guide->copy();
        std::vector<AfterEdit> follows;
        std::vector<std::pair<SettingsField, double>> angles;
        std::vector<bool> palatal, undercuts;
        // Starts as true and can only be turned off by the hook, so the cases after which nothing
        // follows leave it as it is; for those the empty list is the real check.
        bool recordChangedFirst = true;
        // Filled in by name, since the sleeve's hook is left out. No editing case here writes to a
        // sleeve.
        SettingsEdits::Hooks hooks;
        hooks.guideUndo = [&edited] { edited.snapshots.push_back(edited.guide->copy()); };
        hooks.insertionAngle = [&angles](SettingsField angle, double degrees) { angles.emplace_back(angle, degrees); };
        hooks.palatalSupport = [&palatal](bool on) { palatal.push_back(on); };
        hooks.undercutRemoval = [&undercuts](bool on) { undercuts.push_back(on); };
        // Runs inside the edit and not through the main queue: the result is read below without
        // draining it. That is why the order matters and the change has to be in place before this
        // is called.
        hooks.follow = [&](AfterEdit after) {
            follows.push_back(after);
            // What changed before the view works: the guide, the view's angle, flag or switch.
            const bool guideChanged = edited.guide->thickness() != before->thickness() || edited.guide->topThickness() != before->topThickness() ||
                                      edited.guide->angleX() != before->angleX() || edited.guide->resolution != before->resolution ||
                                      edited.guide->autoResolution != before->autoResolution ||
                                      edited.guide->drillGuideElements[1]->lingOffset != before->drillGuideElements[1]->lingOffset ||
                                      edited.guide->showScalarDistance != before->showScalarDistance;
            // One visible change is enough, in the guide or in what the other hooks have recorded.
            // A typed insertion angle leaves the guide as it was, so it is the recorded angle that
            // shows the edit came first; the palatal support and the undercut switch are seen the
            // same way.
            if (!guideChanged && angles.empty() && palatal.empty() && undercuts.empty()) recordChangedFirst = false;
        };
        // The hooks are moved into the editor, but they refer to the locals above, which are
        // declared earlier and so outlive it.
        SettingsEdits edits(*edited.guide, nullptr, std::move(hooks));
        c.edit(edits);
        EXPECT_EQ(follows, c.follows);
        EXPECT_TRUE(recordChangedFirst);
    }
    // The switches reach the view with their value.
    std::vector<bool> palatal, undercuts;
    Edited edited(mx::MXDrillGuideTypeToothSupported);
    SettingsEdits::Hooks hooks;
    // Only the two switches have hooks here; the edits must work with the undo and follow-up hooks
    // left empty.
    hooks.palatalSupport = [&palatal](bool on) { palatal.push_back(on); };
    hooks.undercutRemoval = [&undercuts](bool on) { undercuts.push_back(on); };
    SettingsEdits edits(*edited.guide, nullptr, std::move(hooks));
    edits.setPalatalSupport(true);
    edits.setPalatalSupport(false);
    edits.setUndercutRemoval(false);
    edits.setUndercutRemoval(true);
    // Compares the whole sequence, so a call that is missing, doubled or inverted would show, and
    // not just the last state.
    EXPECT_EQ(palatal, (std::vector<bool>{true, false}));
    EXPECT_EQ(undercuts, (std::vector<bool>{false, true}));
}

// The edits of one compound change (a typed value, its neighbours, a selection, a role's own
// announcement of the build) are delivered as one announcement per view, with every kind or-ed, once
// the main queue runs; another view's edits are delivered apart.
TEST(GuideSettingsEdits, ACompoundEditIsAnnouncedOnceWithItsKinds) {
    using mx::guide::GuideChanges;
    platform::Dispatch::drainMainQueue();
    const int view = 0, other = 0, owner = 0;
    // Keeps the kinds of each delivery and not only a count, so that both the number of
    // announcements and what they carry can be checked.
    std::vector<GuideChanges::Kinds> heard, otherHeard;
    GuideChanges::observe(&view, &owner, [&heard](GuideChanges::Kinds kinds) { heard.push_back(kinds); });
    GuideChanges::observe(&other, &owner, [&otherHeard](GuideChanges::Kinds kinds) { otherHeard.push_back(kinds); });
    Edited edited(mx::MXDrillGuideTypeToothSupported);
    SettingsEdits edits(*edited.guide, &view, {});
    // Three record edits in a row before the queue runs, one with a snapshot, one without and one
    // a selection. All are of the kind Record, so joining them adds no further kind.
    edits.setWidth(8.0f, true);
    edits.setThickness(2.0f, false);
    edits.selectNode(0);
    // Comes from a different object with the same view. The announcements are joined by view and
    // not by editor, so the build is added to the pending one.
    mx::guide::RecordEditor(edited.guide.get(), &view).buildChanged();
    // A pending change of another view must neither be joined to the first nor take over its
    // kinds; this one is expected to arrive as Undercuts alone.
    SettingsEdits(*edited.guide, &other, {}).setUndercutRemoval(true);
    // Pending lasts from the first edit until delivery, and the check after the drain expects it
    // to be over.
    EXPECT_TRUE(GuideChanges::isPending(&view));
    EXPECT_TRUE(heard.empty()) << "announced inside the edit";
    platform::Dispatch::drainMainQueue();
    EXPECT_FALSE(GuideChanges::isPending(&view));
    // Exactly one entry, with the kinds combined by or: the four changes above arrive together as
    // Record and Build.
    EXPECT_EQ(heard, (std::vector<GuideChanges::Kinds>{GuideChanges::Record | GuideChanges::Build}));
    EXPECT_EQ(otherHeard, (std::vector<GuideChanges::Kinds>{GuideChanges::Undercuts}));
    // A later edit is a change of its own.
    edits.setWidth(9.0f, false);
    // Delivery has closed the earlier change, so this edit starts a new announcement and the list
    // grows from one entry to two instead of the first being changed.
    platform::Dispatch::drainMainQueue();
    EXPECT_EQ(heard.size(), 2u);
    platform::NotificationCenter::defaultCenter().removeObserversOf(&owner);
}

}  // namespace settingsedits_test

// The record editor's removal of stored node positions touches only a position that exists: the
// first of an empty list, an index before the first or at the count leave the list as it is; a
// position that exists goes alone. An editor without a guide writes nothing.
TEST(GuideRecordEditor, APositionIsRemovedOnlyWhereOneIsStored) {
    auto guide = std::make_shared<mx::MXDrillGuide>();
    mx::guide::RecordEditor editor(guide.get(), nullptr);
    // Called on an empty list first, where taking the first entry off would be an error for the
    // container itself.
    editor.removeFirstPosition();
    EXPECT_TRUE(guide->point3DPositionArray.isEmpty());
    EXPECT_EQ(guide->point3DPositionArray.size(), 0);
    for (const double x : {1.0, 2.0, 3.0}) {
        const double p[3] = {x, 0.0, 0.0};
        guide->insertDrillGuideNodeAtPosition(p);
    }
    // The count is read back and not assumed, and the limits below are derived from it, so the
    // test holds even if an insertion stores more than one position.
    const int stored = int(guide->point3DPositionArray.size());
    ASSERT_GE(stored, 3);
    // The two indices just outside the valid range, which runs from 0 to the count less one.
    for (const int index : {-1, stored}) {
        SCOPED_TRACE(index);
        editor.removePosition(index);
        EXPECT_EQ(guide->point3DPositionArray.size(), stored);
    }
    // Copied out before the removal, because the entries move down by one and the former second
    // has to be found at the front afterwards.
    const QVariant second = guide->point3DPositionArray.at(1);
    editor.removeFirstPosition();
    ASSERT_EQ(guide->point3DPositionArray.size(), stored - 1);
    EXPECT_EQ(guide->point3DPositionArray.first(), second);
    // One entry is already gone, so the last valid index is now the original count less two. With
    // 3 stored, 2 remain and index 1 is the last, which shows that the upper limit is checked
    // against the present size.
    editor.removePosition(stored - 2);
    EXPECT_EQ(guide->point3DPositionArray.size(), stored - 2);
    // Nothing can be compared without a guide; the calls pass if they return.
    mx::guide::RecordEditor(nullptr, nullptr).removeFirstPosition();
    mx::guide::RecordEditor(nullptr, nullptr).removePosition(0);
}

// A read guide attached: an older plan whose positions outnumber its elements gets, for each
// position without one, an element of the guide's own width and thickness (each where it
// belongs, no offsets), the elements it has kept as they are; elements past the positions go from
// the end. An editor without a guide writes nothing.
TEST(GuideRecordEditor, AnOlderPlansNodesGetElementsOfTheGuidesWidthAndThickness) {
    auto guide = std::make_shared<mx::MXDrillGuide>();
    // Set before the width and the thickness, as their limits depend on the type.
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guide->setWidth(9.5f);
    guide->setThickness(1.5f);
    // The setters apply limits, so this makes sure that 9.5 and 1.5 were stored as given.
    // Otherwise the values expected of the new elements would be wrong for a reason unrelated to
    // the editor.
    ASSERT_EQ(guide->width(), 9.5f);
    ASSERT_EQ(guide->thickness(), 1.5f);
    for (const double x : {-10.0, 0.0, 10.0}) {
        const double p[3] = {x, 0.0, 0.0};
        guide->insertDrillGuideNodeAtPosition(p);
    }
    ASSERT_EQ(guide->point3DPositionArray.size(), 3);
    // The older plan stored one element, of its own values.
    auto kept = std::make_shared<mx::MXDrillGuideElement>(7.0f, 0.5f, 3.0f);
    kept->vestOffset = 1.0f;
    // Replaces whatever the insertions left in the list, which gives three positions with one
    // element. That element's width of 7 and thickness of 3 differ from the guide's 9.5 and 1.5,
    // so overwriting it would be noticed.
    guide->drillGuideElements = {kept};
    mx::guide::RecordEditor editor(guide.get(), nullptr);
    editor.matchElementsToPositions();
    ASSERT_EQ(guide->drillGuideElements.size(), 3);
    // Compares the pointers, so the element has to be the same object and not an equal copy; the
    // lines below then check that its values were not touched.
    EXPECT_EQ(guide->drillGuideElements[0], kept);
    EXPECT_EQ(kept->width, 7.0f);
    EXPECT_EQ(kept->thickness, 3.0f);
    EXPECT_EQ(kept->axialOffset, 0.5f);
    EXPECT_EQ(kept->vestOffset, 1.0f);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const mx::MXDrillGuideElementPtr& added = guide->drillGuideElements[i];
        // Has to hold before the element is read, since an empty pointer in the list would be
        // dereferenced by the next line.
        ASSERT_TRUE(added);
        // The width and the thickness differ, and so do both from zero, so arguments passed to the
        // new element in the wrong order would show up either here or in the axial offset.
        EXPECT_EQ(added->width, 9.5f);
        EXPECT_EQ(added->thickness, 1.5f);
        EXPECT_EQ(added->axialOffset, 0.0f);
        EXPECT_EQ(added->vestOffset, 0.0f);
        EXPECT_EQ(added->lingOffset, 0.0f);
    }
    // Fewer positions than elements: the last elements go.
    const mx::MXDrillGuideElementPtr second = guide->drillGuideElements[1];
    // Leaves two positions for three elements, so the third element has to go while the first two
    // stay in place.
    guide->point3DPositionArray.removeLast();
    editor.matchElementsToPositions();
    ASSERT_EQ(guide->drillGuideElements.size(), 2);
    EXPECT_EQ(guide->drillGuideElements[0], kept);
    // The pointer was kept from before the call, so equality shows that the element added earlier
    // is still there and has not been made anew.
    EXPECT_EQ(guide->drillGuideElements[1], second);
    mx::guide::RecordEditor(nullptr, nullptr).matchElementsToPositions();
}
