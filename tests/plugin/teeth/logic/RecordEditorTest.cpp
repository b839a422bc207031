// The tooth window's record edits without a window: the arch's undo snapshot taken before the
// change and only where the edit takes one (an arch laid out along a curve), the gum lists' entries
// at and just past their ends, the X offsets of a node pair on their own sides, the pins' connector
// offsets each in its own field, no arch changing nothing, and the edits of the arch of teeth
// announced once each after the change (the gum bar's, the connectors' and the jaw's not), for the
// editor's view only and after its follow-up; the view's teeth announced with their kinds; the
// layout's quiet edits each in their own fields.
#include <gtest/gtest.h>

#include <QVariantList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/TransverseViewData.h"
#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"

namespace recordeditor_test {

using mx::MX3DTeeth;
using mx::teeth::RecordEditor;

std::shared_ptr<MX3DTeeth> archWithValues(bool curve) {
    auto arch = std::make_shared<MX3DTeeth>();
    arch->xOffset = 1.5, arch->yOffset = -2.0, arch->zOffset = 3.0, arch->xTilt = 4.0, arch->yTilt = -5.0;
    arch->interProximalOffset = 0.5, arch->midOffset = 0.25, arch->smoothZCoefficient = 0.75;
    arch->speeOffset = 1.0, arch->interIncisalZLevel = -1.0, arch->incisorsVersionAngleLevel = 2.0, arch->postTeethVersionAngleLevel = -3.0;
    if (curve) arch->curvedPath = std::make_unique<CPRCurvedPath>();
    return arch;
}

// Each reset zeroes its own values only; the snapshot (when asked for, on an arch with a curve)
// sees the values as they were.
TEST(ToothRecordEditor, ResetsTakeTheirSnapshotBeforeTheChangeAndOnlyOnAnArchWithACurve) {
    const struct {
        bool position;  // else the shape
        bool curve;
        bool snapshot;
        int snapshots;
    } cases[] = {{true, true, true, 1}, {true, true, false, 0}, {true, false, true, 0},
                 {false, true, true, 1}, {false, true, false, 0}, {false, false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " curve " << c.curve << " snapshot " << c.snapshot);
        const auto arch = archWithValues(c.curve);
        std::vector<double> seen;
        RecordEditor edit(arch, [&] { seen.push_back(c.position ? arch->xTilt : arch->speeOffset); });
        c.position ? edit.resetPosition(c.snapshot) : edit.resetShape(c.snapshot);
        ASSERT_EQ(int(seen.size()), c.snapshots);
        if (c.snapshots) { EXPECT_EQ(seen[0], c.position ? 4.0 : 1.0); }
        const double position[] = {arch->xOffset, arch->yOffset, arch->zOffset, arch->xTilt, arch->yTilt, arch->interProximalOffset, arch->midOffset, arch->smoothZCoefficient};
        const double shape[] = {arch->speeOffset, arch->interIncisalZLevel, arch->incisorsVersionAngleLevel, arch->postTeethVersionAngleLevel};
        for (double v : position) EXPECT_EQ(v == 0.0, c.position);
        for (double v : shape) EXPECT_EQ(v == 0.0, !c.position);
    }
}

TEST(ToothRecordEditor, APressTakesTheSnapshotOnlyOnAnArchWithACurve) {
    int snapshots = 0;
    const auto count = [&] { ++snapshots; };
    EXPECT_TRUE(RecordEditor(archWithValues(true), count).registerUndoAtPress(true));
    EXPECT_FALSE(RecordEditor(archWithValues(true), count).registerUndoAtPress(false));
    EXPECT_FALSE(RecordEditor(archWithValues(false), count).registerUndoAtPress(true));
    EXPECT_FALSE(RecordEditor(nullptr, count).registerUndoAtPress(true));
    EXPECT_EQ(snapshots, 1);
    // The snapshot alone is taken whatever the arch (the view's own change follows).
    RecordEditor(nullptr, count).registerUndo();
    EXPECT_EQ(snapshots, 2);
    RecordEditor(nullptr, {}).registerUndo();
}

// Every list of the gum bar, per tooth and per gap: entries at both ends written, the index just
// before the start and just past the end refused, and no other list touched.
// A new count of teeth is one undo step on an arch laid out along a curve: the snapshot sees the old
// count; the same count again, or an arch without a curve, takes none.
TEST(ToothRecordEditor, ANewCountOfTeethTakesItsSnapshotBeforeTheChange) {
    const struct {
        bool curve;
        int count;
        int snapshots;
    } cases[] = {{true, 10, 1}, {true, 14, 0}, {false, 10, 0}, {true, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " count " << c.count);
        const auto arch = archWithValues(c.curve);
        arch->numberOfTeeth = 14;
        std::vector<int> seen;
        RecordEditor(arch, [&] { seen.push_back(arch->numberOfTeeth); }).setNumberOfTeeth(c.count);
        EXPECT_EQ(seen, std::vector<int>(size_t(c.snapshots), 14));
        EXPECT_EQ(arch->numberOfTeeth, c.count);
    }
}

TEST(ToothRecordEditor, AGumEntryIsWrittenOnlyWithinItsOwnList) {
    using Dimension = RecordEditor::GumDimension;
    const struct {
        bool gap;
        Dimension dimension;
        QVariantList MX3DTeeth::*list;
    } cases[] = {{false, Dimension::VestibularWidth, &MX3DTeeth::gumToothVWidths},
                 {false, Dimension::LingualWidth, &MX3DTeeth::gumToothLWidths},
                 {false, Dimension::Depth, &MX3DTeeth::gumToothDepths},
                 {false, Dimension::Height, &MX3DTeeth::gumToothHeights},
                 {true, Dimension::VestibularWidth, &MX3DTeeth::gumInterdentalVWidths},
                 {true, Dimension::LingualWidth, &MX3DTeeth::gumInterdentalLWidths},
                 {true, Dimension::Depth, &MX3DTeeth::gumInterdentalDepths},
                 {true, Dimension::Height, &MX3DTeeth::gumInterdentalHeights}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " dimension " << int(c.dimension));
        const auto arch = std::make_shared<MX3DTeeth>();
        for (const auto& other : cases) (*arch).*(other.list) = QVariantList{1.0, 2.0, 3.0};
        RecordEditor edit(arch, [] { FAIL() << "no snapshot"; });
        EXPECT_EQ(&RecordEditor::gumEntries(*arch, c.gap, c.dimension), &((*arch).*(c.list)));
        EXPECT_FALSE(edit.setGumEntry(c.gap, c.dimension, -1, 9.0));
        EXPECT_FALSE(edit.setGumEntry(c.gap, c.dimension, 3, 9.0));
        EXPECT_EQ((*arch).*(c.list), (QVariantList{1.0, 2.0, 3.0}));
        EXPECT_TRUE(edit.setGumEntry(c.gap, c.dimension, 2, 7.5));
        EXPECT_TRUE(edit.setGumEntry(c.gap, c.dimension, 0, 0.5));
        for (const auto& other : cases)
            EXPECT_EQ((*arch).*(other.list), other.list == c.list ? (QVariantList{0.5, 2.0, 7.5}) : (QVariantList{1.0, 2.0, 3.0}));
        EXPECT_FALSE(RecordEditor(nullptr, {}).setGumEntry(c.gap, c.dimension, 0, 1.0));
    }
}

// Each named value of the arch goes to its own field and leaves every other as it was; none
// takes a snapshot (the arch's new layout does, at a slider's press).
TEST(ToothRecordEditor, EachArchValueGoesToItsOwnField) {
    using Edit = void (RecordEditor::*)(double);
    const struct {
        Edit edit;
        double MX3DTeeth::*field;
    } cases[] = {{&RecordEditor::setShiftX, &MX3DTeeth::xOffset},
                 {&RecordEditor::setShiftY, &MX3DTeeth::yOffset},
                 {&RecordEditor::setShiftZ, &MX3DTeeth::zOffset},
                 {&RecordEditor::setMidOffset, &MX3DTeeth::midOffset},
                 {&RecordEditor::setXTilt, &MX3DTeeth::xTilt},
                 {&RecordEditor::setYTilt, &MX3DTeeth::yTilt},
                 {&RecordEditor::setInterProximalOffset, &MX3DTeeth::interProximalOffset},
                 {&RecordEditor::setIncisorsVersionAngle, &MX3DTeeth::incisorsVersionAngleLevel},
                 {&RecordEditor::setIncisorsLevel, &MX3DTeeth::incisorsZLevel},
                 {&RecordEditor::setPostTeethVersionAngle, &MX3DTeeth::postTeethVersionAngleLevel},
                 {&RecordEditor::setSpeeOffset, &MX3DTeeth::speeOffset},
                 {&RecordEditor::setInterIncisalLevel, &MX3DTeeth::interIncisalZLevel},
                 {&RecordEditor::setZSmoothing, &MX3DTeeth::smoothZCoefficient}};
    for (const auto& c : cases) {
        const auto arch = archWithValues(true);
        const auto before = archWithValues(true);
        arch->incisorsZLevel = before->incisorsZLevel = 6.0;
        RecordEditor edit(arch, [] { FAIL() << "no snapshot"; });
        (edit.*(c.edit))(-2.5);
        for (const auto& other : cases)
            EXPECT_EQ((*arch).*(other.field), other.field == c.field ? -2.5 : (*before).*(other.field));
    }
}

TEST(ToothRecordEditor, ValuesGoToTheirOwnFields) {
    const auto arch = std::make_shared<MX3DTeeth>();
    arch->showGum = true;
    RecordEditor edit(arch, [] { FAIL() << "no snapshot"; });
    edit.setXOffsetPair(3, 1.25, -0.75);
    EXPECT_EQ(arch->xOffsetsDictionary.value("13").toDouble(), 1.25);
    EXPECT_EQ(arch->xOffsetsDictionary.value("23").toDouble(), -0.75);
    edit.setXOffset("0", 0.5);
    EXPECT_EQ(arch->xOffsetsDictionary.value("0").toDouble(), 0.5);
    edit.setGumDimensions(1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(arch->gumHeight, 1.0);
    EXPECT_EQ(arch->gumDepth, 2.0);
    EXPECT_EQ(arch->gumVWidth, 3.0);
    EXPECT_EQ(arch->gumLWidth, 4.0);
    edit.setIncisorsLevel(-2.5);
    EXPECT_EQ(arch->incisorsZLevel, -2.5);
    EXPECT_TRUE(edit.hideGumForDrag());
    EXPECT_FALSE(arch->showGum);
    EXPECT_FALSE(edit.hideGumForDrag());
    edit.resetXOffsets();
    EXPECT_EQ(arch->xOffsetsDictionary.value("13").toDouble(), 0.0);
    EXPECT_EQ(arch->xOffsetsDictionary.size(), 15);

    mx::TransverseViewData pin;
    using Offset = RecordEditor::PinOffset;
    RecordEditor::setPinOffset(pin, Offset::AnchorVestibular, 1.0);
    RecordEditor::setPinOffset(pin, Offset::GumMesioDistal, 2.0);
    RecordEditor::setPinOffset(pin, Offset::GumVertical, 3.0);
    RecordEditor::setPinOffset(pin, Offset::GumVestibular, 4.0);
    EXPECT_EQ(pin.apcAnchorVestibularOffset(), 1.0);
    EXPECT_EQ(pin.apcGumMDOffset(), 2.0);
    EXPECT_EQ(pin.apcGumVerticalOffset(), 3.0);
    EXPECT_EQ(pin.apcGumVestibularOffset(), 4.0);
    RecordEditor::setPinDiscarded(pin, true);
    EXPECT_TRUE(pin.apcDiscard());
}

TEST(ToothRecordEditor, WithoutAnArchNothingChanges) {
    RecordEditor edit(nullptr, [] { FAIL() << "no snapshot"; });
    EXPECT_FALSE(edit.hasArch());
    EXPECT_FALSE(edit.hasCurve());
    edit.setNumberOfTeeth(5);
    edit.setToothShapeNumber("3");
    edit.setScaleAuto(false);
    edit.setMaxillary(false);
    edit.setShiftX(1.0);
    edit.setZSmoothing(1.0);
    edit.setXOffset("0", 1.0);
    edit.setXOffsetPair(1, 1.0, 1.0);
    edit.makeXOffsetsSymmetrical();
    edit.resetXOffsets();
    edit.resetPosition(true);
    edit.resetShape(true);
    edit.setShowGum(true);
    EXPECT_FALSE(edit.hideGumForDrag());
    edit.setGumDimensions(1, 2, 3, 4);
    EXPECT_FALSE(edit.setGumEntry(true, RecordEditor::GumDimension::Depth, 0, 1.0));
    edit.setAnchorPinConnectors(true);
    edit.setAnchorPinConnectorsAttached(true);
}

// With an announcement, each edit of the arch of teeth announces once, after the record changed
// (the announcement sees the new value), even where the value stays as it was; the jaw, the gum
// bar's and the connectors' edits and the snapshot alone announce nothing; without an arch nothing
// is announced.
TEST(ToothRecordEditor, ArchEditsAnnounceOnceAfterTheChange) {
    struct Case {
        const char* name;
        std::function<void(RecordEditor&)> edit;
        // What the announcement must see (the edit made); null for an edit that announces nothing.
        std::function<bool(const MX3DTeeth&)> made;
    };
    const auto value = [](double MX3DTeeth::*field, double v) { return [field, v](const MX3DTeeth& a) { return a.*field == v; }; };
    const std::vector<Case> cases{
        {"count of teeth", [](RecordEditor& e) { e.setNumberOfTeeth(9); }, [](const MX3DTeeth& a) { return a.numberOfTeeth == 9; }},
        {"shape", [](RecordEditor& e) { e.setToothShapeNumber("3"); }, [](const MX3DTeeth& a) { return a.toothShapeNumber == "3"; }},
        {"automatic scale", [](RecordEditor& e) { e.setScaleAuto(false); }, [](const MX3DTeeth& a) { return !a.isScaleAuto; }},
        {"shift x", [](RecordEditor& e) { e.setShiftX(-7.0); }, value(&MX3DTeeth::xOffset, -7.0)},
        {"shift y", [](RecordEditor& e) { e.setShiftY(-7.0); }, value(&MX3DTeeth::yOffset, -7.0)},
        {"shift z", [](RecordEditor& e) { e.setShiftZ(-7.0); }, value(&MX3DTeeth::zOffset, -7.0)},
        {"middle", [](RecordEditor& e) { e.setMidOffset(-7.0); }, value(&MX3DTeeth::midOffset, -7.0)},
        {"tilt x", [](RecordEditor& e) { e.setXTilt(-7.0); }, value(&MX3DTeeth::xTilt, -7.0)},
        {"tilt y", [](RecordEditor& e) { e.setYTilt(-7.0); }, value(&MX3DTeeth::yTilt, -7.0)},
        {"inter-proximal", [](RecordEditor& e) { e.setInterProximalOffset(-7.0); }, value(&MX3DTeeth::interProximalOffset, -7.0)},
        {"incisors angle", [](RecordEditor& e) { e.setIncisorsVersionAngle(-7.0); }, value(&MX3DTeeth::incisorsVersionAngleLevel, -7.0)},
        {"incisors level", [](RecordEditor& e) { e.setIncisorsLevel(-7.0); }, value(&MX3DTeeth::incisorsZLevel, -7.0)},
        {"posterior angle", [](RecordEditor& e) { e.setPostTeethVersionAngle(-7.0); }, value(&MX3DTeeth::postTeethVersionAngleLevel, -7.0)},
        {"spee", [](RecordEditor& e) { e.setSpeeOffset(-7.0); }, value(&MX3DTeeth::speeOffset, -7.0)},
        {"inter-incisal", [](RecordEditor& e) { e.setInterIncisalLevel(-7.0); }, value(&MX3DTeeth::interIncisalZLevel, -7.0)},
        {"smoothing", [](RecordEditor& e) { e.setZSmoothing(-7.0); }, value(&MX3DTeeth::smoothZCoefficient, -7.0)},
        {"x offset", [](RecordEditor& e) { e.setXOffset("0", -7.0); }, [](const MX3DTeeth& a) { return a.xOffsetsDictionary.value("0").toDouble() == -7.0; }},
        {"x offset pair", [](RecordEditor& e) { e.setXOffsetPair(4, -7.0, 7.0); },
         [](const MX3DTeeth& a) { return a.xOffsetsDictionary.value("14").toDouble() == -7.0 && a.xOffsetsDictionary.value("24").toDouble() == 7.0; }},
        // Without nodes the curve gives no offsets: the values stay, the arch is still laid out anew.
        {"symmetrical", [](RecordEditor& e) { e.makeXOffsetsSymmetrical(); }, [](const MX3DTeeth&) { return true; }},
        {"x offsets reset", [](RecordEditor& e) { e.resetXOffsets(); }, [](const MX3DTeeth& a) { return a.xOffsetsDictionary.value("13").toDouble() == 0.0; }},
        {"position reset", [](RecordEditor& e) { e.resetPosition(false); }, value(&MX3DTeeth::xTilt, 0.0)},
        {"shape reset", [](RecordEditor& e) { e.resetShape(false); }, value(&MX3DTeeth::speeOffset, 0.0)},
        {"jaw", [](RecordEditor& e) { e.setMaxillary(false); }, nullptr},
        {"gum shown", [](RecordEditor& e) { e.setShowGum(false); }, nullptr},
        {"gum hidden for a drag", [](RecordEditor& e) { e.hideGumForDrag(); }, nullptr},
        {"gum dimensions", [](RecordEditor& e) { e.setGumDimensions(1, 2, 3, 4); }, nullptr},
        {"connectors", [](RecordEditor& e) { e.setAnchorPinConnectors(true); }, nullptr},
        {"connectors attached", [](RecordEditor& e) { e.setAnchorPinConnectorsAttached(true); }, nullptr},
        {"snapshot", [](RecordEditor& e) { e.registerUndo(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arch = archWithValues(true);
        arch->xOffsetsDictionary.insert("13", 2.5);
        std::vector<bool> seen;
        RecordEditor edit(arch, {}, [&] { seen.push_back(c.made && c.made(*arch)); });
        c.edit(edit);
        EXPECT_EQ(seen, c.made ? std::vector<bool>{true} : std::vector<bool>{});
        // The same edit again (the value as it is) is announced again.
        seen.clear();
        c.edit(edit);
        EXPECT_EQ(seen.size(), c.made ? 1u : 0u);
        // Without an arch: nothing.
        RecordEditor none(nullptr, {}, [] { ADD_FAILURE() << "announced without an arch"; });
        c.edit(none);
    }
}


// An arch edit is announced for the editor's view, once its follow-up ran (the layout it asks for
// is part of the change), with the kind Changed; an editor without a view, or without an arch,
// announces nothing. The view's teeth are announced with their own kinds, a selected tooth with its
// shape number; announcements made together are one delivery.
TEST(ToothRecordEditor, AnnouncesForItsViewAfterItsFollowUp) {
    using mx::teeth::Announcements;
    using mx::teeth::TeethChange;
    int view = 0, other = 0;
    std::vector<std::pair<Announcements::Kinds, QString>> seen;
    Announcements::observe(&view, &seen, [&](Announcements::Kinds kinds, const QString& number) { seen.emplace_back(kinds, number); });
    platform::Announcements::deliverPending();

    const auto arch = archWithValues(true);
    bool followed = false;
    RecordEditor(arch, {}, [&] {
        followed = true;
        EXPECT_FALSE(platform::Announcements::isPending(QString::fromLatin1(mx::MXTeethDidChangeNotification), &view)) << "announced before the follow-up";
    }, &view).setShiftX(4.0);
    EXPECT_TRUE(followed);
    RecordEditor(arch, {}, {}, &other).setShiftY(1.0);
    RecordEditor(arch, {}).setShiftZ(1.0);
    RecordEditor(nullptr, {}, {}, &view).setShiftZ(1.0);
    EXPECT_TRUE(seen.empty()) << "delivered inside the edit";
    platform::Announcements::deliverPending();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, Announcements::Kinds(TeethChange::Changed));

    const struct {
        const char* name;
        std::function<void()> announce;
        Announcements::Kinds kinds;
        QString number;
    } cases[] = {
        {"teeth changed", [&] { RecordEditor::teethChanged(&view); }, Announcements::Kinds(TeethChange::Changed), {}},
        {"tooth selected", [&] { RecordEditor::toothSelected(&view, "159"); },
         Announcements::Kinds(TeethChange::ToothSelected) | Announcements::Kinds(TeethChange::Changed), "159"},
        {"add mode ended", [&] { RecordEditor::addToothStopped(&view); }, Announcements::Kinds(TeethChange::AddToothStopped), {}},
        {"point entry ended", [&] { RecordEditor::archPointsStopped(&view); }, Announcements::Kinds(TeethChange::ArchPointsStopped), {}},
        {"laid out", [&] { RecordEditor::archLaidOut(&view); }, Announcements::Kinds(TeethChange::ArchLaidOut), {}},
        {"crown", [&] { RecordEditor::crownChanged(&view); }, Announcements::Kinds(TeethChange::CrownChanged), {}},
        {"together", [&] {
             RecordEditor::toothSelected(&view, "213");
             RecordEditor::archLaidOut(&view);
             RecordEditor::toothSelected(&view, "453");
         },
         Announcements::Kinds(TeethChange::ToothSelected) | Announcements::Kinds(TeethChange::Changed) | Announcements::Kinds(TeethChange::ArchLaidOut), "453"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        c.announce();
        RecordEditor::teethChanged(nullptr);
        platform::Announcements::deliverPending();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, c.kinds);
        EXPECT_EQ(seen[0].second, c.number);
    }
    platform::NotificationCenter::defaultCenter().removeObserversOf(&seen);
}

// The layout's quiet edits: a layout starts without the last one's widths and actor indices, each
// placed tooth keeps its pose and actor, an arch actor that goes takes its number with it and moves
// the later ones down (the first and the last actor), a custom position is kept or, empty, removed,
// and a tooth put back loses both its pose and its custom position.
TEST(ToothRecordEditor, TheLayoutsQuietEditsKeepTheirOwnFields) {
    const auto arch = std::make_shared<MX3DTeeth>();
    RecordEditor edit(arch, [] { FAIL() << "no snapshot"; });
    arch->widths = {1.0};
    arch->actorForToothNumber.insert("99", 7);
    edit.startLayout();
    EXPECT_TRUE(arch->widths.isEmpty());
    EXPECT_TRUE(arch->actorForToothNumber.isEmpty());
    for (int i = 0; i < 4; ++i) edit.placeTooth(QString::number(11 + i), {double(i)}, i);
    edit.setWidths({8.0, 7.0});
    edit.setWidthSum(15.0);
    EXPECT_EQ(arch->toothPropsDictionary.value("13").toList(), (QVariantList{2.0}));
    EXPECT_EQ(arch->widths, (QVariantList{8.0, 7.0}));
    EXPECT_EQ(arch->widthSum, 15.0);

    const struct {
        int gone;
        QMap<QString, int> left;
    } cases[] = {{0, {{"12", 0}, {"13", 1}, {"14", 2}}}, {3, {{"11", 0}, {"12", 1}, {"13", 2}}}, {1, {{"11", 0}, {"13", 1}, {"14", 2}}}, {4, {{"11", 0}, {"12", 1}, {"13", 2}, {"14", 3}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gone);
        arch->actorForToothNumber = {{"11", 0}, {"12", 1}, {"13", 2}, {"14", 3}};
        edit.forgetArchActor(c.gone);
        EXPECT_EQ(arch->actorForToothNumber, c.left);
    }

    edit.setCustomPosition("12", {1.0, 2.0});
    EXPECT_EQ(arch->toothExtraPropsDictionary.value("12").toList(), (QVariantList{1.0, 2.0}));
    edit.setCustomPosition("12", {});
    EXPECT_FALSE(arch->toothExtraPropsDictionary.contains("12"));
    edit.setCustomPosition("13", {3.0});
    edit.forgetTooth("13");
    EXPECT_FALSE(arch->toothExtraPropsDictionary.contains("13"));
    EXPECT_FALSE(arch->toothPropsDictionary.contains("13"));
    EXPECT_TRUE(arch->toothPropsDictionary.contains("12"));

    // No arch: nothing, and no curve built.
    RecordEditor none(nullptr, {});
    none.startLayout();
    none.placeTooth("11", {}, 0);
    none.forgetArchActor(0);
    none.setCustomPosition("11", {1.0});
    EXPECT_FALSE(none.buildUserCurve({}, 1.0));
    EXPECT_FALSE(none.buildNodeCurve());
}

}  // namespace recordeditor_test
