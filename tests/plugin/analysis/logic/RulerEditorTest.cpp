// The rulers' record edits without a view: the measure a new point selects in either mode, the
// undo snapshots each edit registers (and those it does not), levelling with two and three points,
// the point list put back by an undo step (non-points dropped, orthodontic range from the count),
// a measure's first point, the settings the windows forward and those the view's ruler set makes.
#include <gtest/gtest.h>

#include <QVariantList>

#include <string>

#include "platform/BoxedValues.h"
#include "plugin/analysis/logic/RulerEditor.h"
#include "plugin/plan/MXRuler.h"

namespace ruler_editor_test {

using mx::MXRuler;
using mx::analysis::ArchSetting;
using mx::analysis::RulerEditor;

// A ruler with its editor counting the snapshots it registers.
struct EditedRuler {
    MXRuler ruler;
    int adds = 0;
    int deletes = 0;
    RulerEditor editor() {
        return RulerEditor(ruler, nullptr, mx::MXRuler::General, [this] { ++adds; }, [this] { ++deletes; });
    }
};

QVariant point(double x, double y, double z) { return platform::boxed(platform::Point3D(x, y, z)); }

TEST(RulerEditor, AddedPointSelectsTheMeasureItCompletes) {
    const struct {
        MXRuler::Mode mode;
        std::vector<int> selected;  // after the 1st, 2nd, ... point
    } cases[] = {
        {MXRuler::Continuous, {-1, 0, 1, 2}},
        {MXRuler::Paired, {0, 0, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        EditedRuler r;
        r.ruler.mode = c.mode;
        for (size_t i = 0; i < c.selected.size(); ++i) {
            const double at[3] = {double(i), 2.0 * double(i), 1.0};
            r.editor().addPoint(at);
            EXPECT_EQ(r.ruler.indexOfSelectedMeasure, c.selected[i]) << "mode " << c.mode << ", point " << i;
        }
        EXPECT_EQ(r.ruler.pointCount(), qsizetype(c.selected.size()));
        EXPECT_EQ(r.ruler.pointAtIndex(2).y, 4.0);
        // One "point added" snapshot a point, taken before the point is there.
        EXPECT_EQ(r.adds, int(c.selected.size()));
        EXPECT_EQ(r.deletes, 0);
    }
}

TEST(RulerEditor, SnapshotIsTakenBeforeThePointIsAdded) {
    MXRuler ruler;
    qsizetype seen = -1;
    RulerEditor editor(ruler, nullptr, MXRuler::General, [&] { seen = ruler.pointCount(); });
    const double at[3] = {1, 2, 3};
    editor.addPoint(at);
    editor.addPoint(at);
    EXPECT_EQ(seen, 1);
}

TEST(RulerEditor, LevellingNeedsThreePoints) {
    EditedRuler two;
    two.ruler.point3DPositionArray() = {point(0, 0, 0), point(1, 0, 6)};
    EXPECT_FALSE(two.editor().levelPoints());
    EXPECT_EQ(two.deletes, 0);
    EXPECT_EQ(two.ruler.pointAtIndex(1).z, 6.0);

    EditedRuler three;
    three.ruler.point3DPositionArray() = {point(0, 0, 0), point(1, 0, 6), point(2, 5, 3)};
    EXPECT_TRUE(three.editor().levelPoints());
    EXPECT_EQ(three.deletes, 1);
    EXPECT_EQ(three.adds, 0);
    // Each z the mean of itself and its neighbours; x and y stay.
    EXPECT_DOUBLE_EQ(three.ruler.pointAtIndex(0).z, 3.0);
    EXPECT_DOUBLE_EQ(three.ruler.pointAtIndex(1).z, 3.0);
    EXPECT_DOUBLE_EQ(three.ruler.pointAtIndex(2).z, 4.5);
    EXPECT_EQ(three.ruler.pointAtIndex(2).y, 5.0);
}

TEST(RulerEditor, RestoredPointsDropNonPointsAndSetTheRange) {
    const struct {
        int points;
        int range;
    } cases[] = {{12, 3}, {16, 2}, {20, 1}, {24, 0}, {13, 0}};
    for (const auto& c : cases) {
        EditedRuler r;
        r.ruler.setOrthodonticRange(3);
        QVariantList list;
        for (int i = 0; i < c.points; ++i) {
            list << point(i, 0, 0);
            if (i == 1) list << QVariant(QStringLiteral("not a point")) << QVariant(7);
        }
        r.editor().restorePoints(list);
        EXPECT_EQ(r.ruler.pointCount(), c.points);
        EXPECT_EQ(r.ruler.orthodonticRange(), c.range) << c.points << " points";
        EXPECT_EQ(r.ruler.pointAtIndex(2).x, 2.0);
        EXPECT_EQ(r.adds + r.deletes, 0);
    }
}

TEST(RulerEditor, RemovesOnlyPointsOfTheList) {
    EditedRuler r;
    r.ruler.point3DPositionArray() = {point(0, 0, 0), point(1, 0, 0), point(2, 0, 0)};
    r.editor().removePoint(-1);
    r.editor().removePoint(3);
    EXPECT_EQ(r.ruler.pointCount(), 3);
    r.editor().removePoint(1);
    ASSERT_EQ(r.ruler.pointCount(), 2);
    EXPECT_EQ(r.ruler.pointAtIndex(1).x, 2.0);
    r.editor().registerDelete();
    EXPECT_EQ(r.deletes, 1);
}

TEST(RulerEditor, FirstPointOfAMeasure) {
    MXRuler ruler;
    ruler.mode = MXRuler::Paired;
    EXPECT_EQ(RulerEditor::firstPointOfMeasure(ruler, 0), 0);
    EXPECT_EQ(RulerEditor::firstPointOfMeasure(ruler, 3), 6);
    ruler.mode = MXRuler::Continuous;
    EXPECT_EQ(RulerEditor::firstPointOfMeasure(ruler, 3), 3);
}

TEST(RulerEditor, WindowSettings) {
    EditedRuler r;
    r.ruler.indexOfSelectedMeasure = 2;
    r.editor().setContinuous(true);
    EXPECT_EQ(r.ruler.mode, MXRuler::Continuous);
    EXPECT_EQ(r.ruler.indexOfSelectedMeasure, -1);
    r.editor().selectMeasure(1);
    EXPECT_EQ(r.ruler.indexOfSelectedMeasure, 1);
    r.editor().setContinuous(false);
    EXPECT_EQ(r.ruler.mode, MXRuler::Paired);
    EXPECT_EQ(r.ruler.indexOfSelectedMeasure, -1);

    r.editor().setStartMeasure(2);
    r.editor().setEndMeasureAfterStart(0);
    EXPECT_EQ(r.ruler.startMeasure, 2);
    EXPECT_EQ(r.ruler.endMeasure, 3);
    r.editor().setEndMeasureAfterStart(4);
    EXPECT_EQ(r.ruler.endMeasure, 7);
    r.editor().setOrthoRange(2);
    EXPECT_EQ(r.ruler.orthoRange(), 2);
    r.editor().setShowMeasures(false);
    r.editor().setCurveEnabled(true);
    EXPECT_FALSE(r.ruler.showMeasures);
    EXPECT_TRUE(r.ruler.isCurveEnabled);
    EXPECT_EQ(r.adds + r.deletes, 0);
}

// The ruler set's edits: pairing keeps the selected measure (the window's paired choice clears it),
// activity and the reference tooth go both ways; none registers an undo snapshot.
TEST(RulerEditor, RulerSetEditsKeepWhatTheyDoNotName) {
    EditedRuler r;
    r.ruler.mode = MXRuler::Continuous;
    r.ruler.indexOfSelectedMeasure = 2;
    r.ruler.showMeasures = false;
    r.editor().setPaired();
    EXPECT_EQ(r.ruler.mode, MXRuler::Paired);
    EXPECT_EQ(r.ruler.indexOfSelectedMeasure, 2);
    EXPECT_FALSE(r.ruler.showMeasures);
    r.editor().setPaired();
    EXPECT_EQ(r.ruler.mode, MXRuler::Paired);

    for (const bool active : {true, false, true}) {
        r.editor().setActive(active);
        EXPECT_EQ(r.ruler.isActive, active);
    }
    for (const int64_t row : {int64_t(4), int64_t(0), int64_t(-1), int64_t(11)}) {
        r.editor().setReferenceTooth(row);
        EXPECT_EQ(r.ruler.indexOfReferenceTooth, row);
    }
    EXPECT_EQ(r.ruler.mode, MXRuler::Paired);
    EXPECT_EQ(r.ruler.indexOfSelectedMeasure, 2);
    EXPECT_TRUE(r.ruler.isActive);
    EXPECT_EQ(r.adds + r.deletes, 0);
}

TEST(RulerEditor, ArchSettingsReachTheirOwnField) {
    const struct {
        ArchSetting setting;
        double value;
        double (MXRuler::*field)() const;
    } cases[] = {
        {ArchSetting::Aligning, 2.5, &MXRuler::aligning},       {ArchSetting::Leveling, 1.5, &MXRuler::leveling},
        {ArchSetting::Stripping, 3.0, &MXRuler::stripping},     {ArchSetting::StrippingRight, 7.0, &MXRuler::strippingRight},
        {ArchSetting::ExpansionX, -1.5, &MXRuler::expansionX},  {ArchSetting::ExpansionY, 2.25, &MXRuler::expansionY},
        {ArchSetting::Midline, 0.25, &MXRuler::positionOfMidline},
    };
    MXRuler ruler;
    for (const auto& c : cases) RulerEditor(ruler).setArchSetting(c.setting, c.value);
    for (const auto& c : cases) {
        EXPECT_EQ((ruler.*c.field)(), c.value) << int(c.setting);
        EXPECT_EQ(RulerEditor::archSetting(ruler, c.setting), c.value) << int(c.setting);
    }
}

}  // namespace ruler_editor_test
