// The guide settings window's record edits apart from the window: each field written with the
// guide's limits (a value at a limit and just past it, on a tooth- and a bone-supported guide), the
// selected node's offsets, the snapshot taken before the change when asked and never otherwise, and
// a snapshot that gives the previous values back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "plugin/core/MXConstants.h"
#include "plugin/guide/logic/SettingsEdits.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace settingsedits_test {

using mx::MXDrillGuide;
using mx::MXDrillGuideElement;
using mx::guide::SettingsEdits;
using mx::guide::SleeveField;

// A typed guide with two nodes (the second selected), an axial offset of 2 mm and values that
// differ from every value the cases write.
std::shared_ptr<MXDrillGuide> typedGuide(qint64 type) {
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(type);
    guide->setThickness(1.5f);
    guide->setWidth(7.0f);
    guide->setAxialOffset(2.0f);
    guide->setTopThickness(1.0f);
    guide->setAngleX(0.5f);
    guide->palatalDepth = 12.0f;
    guide->resolution = 0.07;
    guide->autoResolution = true;
    guide->drillGuideElements = {std::make_shared<MXDrillGuideElement>(7.0f, 0.25f, 1.5f), std::make_shared<MXDrillGuideElement>(7.0f, 0.5f, 1.5f)};
    guide->drillGuideElements[0]->vestOffset = 0.25f;
    guide->drillGuideElements[1]->vestOffset = 0.5f;
    guide->drillGuideElements[1]->lingOffset = 0.75f;
    guide->indexOfSelectedNode = 1;
    return guide;
}

// The edits on a guide with a registration that keeps a copy of the guide as the snapshot found it.
struct Edited {
    explicit Edited(qint64 type) : guide(typedGuide(type)) {}
    SettingsEdits edits() {
        return SettingsEdits(*guide, [this] { snapshots.push_back(guide->copy()); }, [this] { ++sleeveSnapshots; });
    }
    std::shared_ptr<MXDrillGuide> guide;
    std::vector<std::shared_ptr<MXDrillGuide>> snapshots;
    int sleeveSnapshots = 0;
};

struct FieldCase {
    const char* what;
    std::function<void(SettingsEdits&, bool snapshot)> edit;
    std::function<double(const MXDrillGuide&)> read;
    double expected;
};

// Limits: thickness 0..5, width 0..30, axial offset 0..10, top thickness 0..10, angle X -5..5; the
// palatal depth and the resolution are kept as typed; a node's axial offset keeps the guide's offset
// plus its own within 0..10, its side offsets -15..10.
std::vector<FieldCase> fieldCases() {
    const auto node = [](const MXDrillGuide& g) { return *g.drillGuideElements.at(1); };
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
    for (const qint64 type : {mx::MXDrillGuideTypeToothSupported, mx::MXDrillGuideTypeBoneSupported}) {
        for (const FieldCase& c : fieldCases()) {
            SCOPED_TRACE(testing::Message() << c.what << ", guide type " << type);
            Edited edited(type);
            const double before = c.read(*edited.guide);
            ASSERT_NE(before, c.expected);
            SettingsEdits edits = edited.edits();
            c.edit(edits, true);
            EXPECT_FLOAT_EQ(c.read(*edited.guide), c.expected);
            ASSERT_EQ(edited.snapshots.size(), 1u);
            // The snapshot was taken before the change: putting it back undoes the edit.
            EXPECT_FLOAT_EQ(c.read(*edited.snapshots.front()), before);
            EXPECT_EQ(edited.sleeveSnapshots, 0);
        }
    }
}

TEST(GuideSettingsEdits, AnEditTheWindowSawNoChangeInStillAppliesWithoutASnapshot) {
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
    const struct {
        int selected;
        int written;
    } cases[] = {{0, 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Edited edited(mx::MXDrillGuideTypeBoneSupported);
        edited.guide->indexOfSelectedNode = c.selected;
        EXPECT_TRUE(edited.edits().setSelectedNodeOffsets(1.0f, 2.0f, 3.0f, true));
        const MXDrillGuideElement& written = *edited.guide->drillGuideElements.at(c.written);
        EXPECT_FLOAT_EQ(written.axialOffset, 1.0f);
        EXPECT_FLOAT_EQ(written.vestOffset, 2.0f);
        EXPECT_FLOAT_EQ(written.lingOffset, 3.0f);
        const MXDrillGuideElement& other = *edited.guide->drillGuideElements.at(1 - c.written);
        EXPECT_NE(other.vestOffset, 2.0f);
        EXPECT_NE(other.lingOffset, 3.0f);
    }
    // Without a node: the snapshot (the window asked for it), nothing written.
    Edited bare(mx::MXDrillGuideTypeToothSupported);
    bare.guide->drillGuideElements.clear();
    EXPECT_FALSE(bare.edits().setSelectedNodeOffsets(1.0f, 2.0f, 3.0f, true));
    EXPECT_EQ(bare.snapshots.size(), 1u);
}

TEST(GuideSettingsEdits, SelectionsAndTheAutomaticResolutionSnapshotTheAntagonistSwitchesDoNot) {
    const struct {
        const char* what;
        std::function<void(SettingsEdits&)> edit;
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
            EXPECT_FALSE(c.changed(*edited.snapshots.front()));
        }
    }
    Edited alone(mx::MXDrillGuideTypeToothSupported);
    alone.edits().registerUndo();
    EXPECT_EQ(alone.snapshots.size(), 1u);
    Edited smoothed(mx::MXDrillGuideTypeToothSupported);
    smoothed.guide->smoothAntagonist = 1.0f;
    smoothed.edits().setSmoothAntagonist(false);
    EXPECT_EQ(smoothed.guide->smoothAntagonist, 0.0f);
}

TEST(GuideSettingsEdits, TheSelectedSleeveIsTheStoredOneOrTheLastAndNoneWithoutImplants) {
    const struct {
        int stored;
        int count;
        int selected;
        int storedAfter;
    } cases[] = {{0, 3, 0, 0}, {2, 3, 2, 2}, {3, 3, 2, 2}, {-1, 3, 2, 2}, {1, 0, -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " of " << c.count);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        edited.guide->indexOfSelectedDrillSleeve = c.stored;
        EXPECT_EQ(edited.edits().selectSleeve(c.count), c.selected);
        EXPECT_EQ(edited.guide->indexOfSelectedDrillSleeve, c.storedAfter);
        EXPECT_TRUE(edited.snapshots.empty());
    }
}

TEST(GuideSettingsEdits, ASleeveValueSnapshotsTheImplantsNotTheGuide) {
    const struct {
        double typed;
        double kept;
    } cases[] = {{4.0, 4.0}, {4.1, 4.0}, {2.0, 2.0}, {1.9, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Edited edited(mx::MXDrillGuideTypeToothSupported);
        mx::MXDrillSleeve sleeve(12.0f);
        sleeve.setThickness(3.0);
        edited.edits().setSleeveValue(&sleeve, SleeveField::Thickness, c.typed, true);
        EXPECT_NEAR(sleeve.thickness(), c.kept, 1e-6);
        EXPECT_EQ(edited.sleeveSnapshots, 1);
        EXPECT_TRUE(edited.snapshots.empty());
    }
    Edited unchanged(mx::MXDrillGuideTypeToothSupported);
    unchanged.edits().setSleeveValue(nullptr, SleeveField::Thickness, 3.0, false);
    EXPECT_EQ(unchanged.sleeveSnapshots, 0);
}

}  // namespace settingsedits_test
