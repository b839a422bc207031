// The tooth window's gum-bar tab in a planning run's 3D view: the tooth and gap pop-ups of both
// jaws and their selection when the count of teeth falls, the sliders that write one gum entry or
// the four overall values, the gum bar drawn only while it is shown, the anchor-pin list in key
// order, the alert without anchor pins, the connector controls' availability, and the per-pin
// values written to the selected pin's record only. Then the single-teeth side's last buttons:
// removing an arch tooth's custom position and extracting the selected tooth.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>

#include "platform/Events.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "tests/support/plugin/ServiceDoubles.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethCustomPositions.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/plugin/teeth/ToothWindowFixture.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/plugin/ModelMeshes.h"

namespace toothwindowgumbar_test {

using mx::MX3DTeeth;
using toothwindowfx::Window;

// The guide as far as the tooth window needs it: it counts the connector rebuilds.
struct CountingGuide : mxtest::NullGuideServices {
    explicit CountingGuide(mx::MXGuideServices* real) : real(real) {}
    std::shared_ptr<mx::MXDrillGuide> getDrillGuide(SRView* view) const override { return real ? real->getDrillGuide(view) : nullptr; }
    void renderAnchorConnections(SRView*) override { ++connections; }
    mx::MXGuideServices* real;
    int connections = 0;
};

class ToothWindowGumBar : public toothwindowfx::ToothWindow {
protected:
    void SetUp() override {
        ToothWindow::SetUp();
        real = mx::MXGuideServices::shared();
        guide = std::make_unique<CountingGuide>(real);
        mx::MXGuideServices::setShared(guide.get());
    }
    void TearDown() override {
        mx::MXGuideServices::setShared(real);
        ToothWindow::TearDown();
    }
    // Held, so that a gum bar drawn again is a new actor even where memory is reused.
    vtkSmartPointer<vtkActor> gumActor() const {
        return mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kArchGumActorKey));
    }
    QStringList items(const char* popUp) {
        QStringList titles;
        QComboBox* box = c<QComboBox>(popUp);
        for (int i = 0; i < box->count(); ++i) titles << box->itemText(i);
        return titles;
    }
    void choose(const char* popUp, int index) {
        QComboBox* box = c<QComboBox>(popUp);
        box->setCurrentIndex(index);
        emit box->activated(index);
        delivered();
    }
    // The first implant system of the catalogue that is an anchor pin, and one that is not.
    qint64 anchorPinId() const {
        for (qint64 id = 0; id < 100; ++id)
            if (filter->catalogue()->isAnchorPinForImplantId(id)) return id;
        ADD_FAILURE() << "no anchor pin in the catalogue";
        return 0;
    }
    static constexpr qint64 kImplantId = 1;
    // A section record with an implant and tooth number `number` on an anchor-pin sleeve (an
    // anchor pin of the catalogue) or an ordinary one, put into the plan under `key`. The view
    // takes the sleeve's kind from the catalogue whenever it draws the implant.
    mx::TransverseViewDataPtr addImplant(const char* key, const char* number, bool anchorPin) {
        const qint64 implantId = anchorPin ? anchorPinId() : kImplantId;
        mx::TransverseViewDataPtr record = implantRecord(QString::fromLatin1(key).toFloat(), implantId);
        record->setImplantNumber(QString::fromLatin1(number));
        record->drillSleeve()->setIsAnchorPinSleeve(anchorPin);
        filter->implantRecords().transverseViewDataDic.insert(QString::fromLatin1(key), record);
        return record;
    }
    // The eight gum lists of the arch, each entry distinct.
    void fillGumLists(int count) {
        arch()->numberOfTeeth = count;
        arch()->checkGumShapeArrays();
        const QList<QVariantList*> lists = arch()->gumShapeArrays();
        for (int l = 0; l < lists.size(); ++l)
            for (int i = 0; i < lists[l]->size(); ++i) (*lists[l])[i] = 0.3 * l + 0.001 * i;
    }
    std::vector<QVariantList> gumLists() const {
        std::vector<QVariantList> copies;
        for (QVariantList* list : arch()->gumShapeArrays()) copies.push_back(*list);
        return copies;
    }

    mx::MXGuideServices* real = nullptr;
    std::unique_ptr<CountingGuide> guide;
};

// The Part's examples: 14 and 5 teeth in each jaw.
TEST_F(ToothWindowGumBar, PopUpsListTheTeethAndGapsOfTheArchsJaw) {
    const struct {
        int count;
        bool maxillary;
        const char* first;
        const char* last;
        const char* firstGap;
        const char* midline;
        const char* lastGap;
    } cases[] = {{14, true, "27", "17", "28/27", "21/11", "17/18"},
                 {14, false, "37", "47", "38/37", "31/41", "47/48"},
                 {5, true, "22", "13", "23/22", "21/11", "13/14"},
                 {5, false, "32", "43", "33/32", "31/41", "43/44"}};
    Window& w = open();
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.count << (k.maxillary ? " maxilla" : " mandible"));
        arch()->numberOfTeeth = k.count;
        c<QRadioButton>(k.maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
        ASSERT_EQ(arch()->isMaxillary, k.maxillary);
        const QStringList teeth = items("barShapeToothPopUP");
        const QStringList gaps = items("barShapeInterdentalPopUP");
        ASSERT_EQ(teeth.size(), k.count);
        ASSERT_EQ(gaps.size(), k.count + 1);
        EXPECT_EQ(teeth.first(), k.first);
        EXPECT_EQ(teeth.last(), k.last);
        EXPECT_EQ(gaps.first(), k.firstGap);
        EXPECT_EQ(gaps[k.count / 2], k.midline);
        EXPECT_EQ(gaps.last(), k.lastGap);
        EXPECT_EQ(c<QComboBox>("barShapeToothPopUP")->currentIndex(), 0);
    }
    EXPECT_EQ(w.indexOfSeletectedBarShapeToothItem(), 0);
}

// Fewer teeth move a selection past the list to the last tooth or gap; one still listed stays.
TEST_F(ToothWindowGumBar, FewerTeethMoveTheSelectionToTheLastItem) {
    const struct {
        int tooth, gap;
        int toothAfter, gapAfter;
    } cases[] = {{13, 14, 9, 10}, {10, 11, 9, 10}, {9, 10, 9, 10}, {3, 4, 3, 4}};
    Window& w = open();
    QComboBox* count = c<QComboBox>("archNumberOfTeethPopUpButton");
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "tooth " << k.tooth << ", gap " << k.gap);
        choose("archNumberOfTeethPopUpButton", count->findText(QStringLiteral("14")));
        choose("barShapeToothPopUP", k.tooth);
        choose("barShapeInterdentalPopUP", k.gap);
        ASSERT_EQ(w.indexOfSeletectedBarShapeInterdentalItem(), k.gap);
        choose("archNumberOfTeethPopUpButton", count->findText(QStringLiteral("10")));
        EXPECT_EQ(w.indexOfSeletectedBarShapeToothItem(), k.toothAfter);
        EXPECT_EQ(w.indexOfSeletectedBarShapeInterdentalItem(), k.gapAfter);
        EXPECT_EQ(c<QComboBox>("barShapeToothPopUP")->currentIndex(), k.toothAfter);
        EXPECT_EQ(c<QComboBox>("barShapeInterdentalPopUP")->currentIndex(), k.gapAfter);
    }
}

// Each per-tooth or per-gap slider writes the selected entry of its own list and nothing else; the
// sliders show the selected entries.
TEST_F(ToothWindowGumBar, EntrySlidersWriteOnlyTheSelectedEntryOfTheirList) {
    const struct {
        const char* slider;
        QVariantList MX3DTeeth::*list;
        bool interdental;
    } cases[] = {{"barShapeToothVWidth", &MX3DTeeth::gumToothVWidths, false},
                 {"barShapeToothLWidth", &MX3DTeeth::gumToothLWidths, false},
                 {"barShapeToothDepth", &MX3DTeeth::gumToothDepths, false},
                 {"barShapeToothHeight", &MX3DTeeth::gumToothHeights, false},
                 {"barShapeInterdentalVWidth", &MX3DTeeth::gumInterdentalVWidths, true},
                 {"barShapeInterdentalLWidth", &MX3DTeeth::gumInterdentalLWidths, true},
                 {"barShapeInterdentalDepth", &MX3DTeeth::gumInterdentalDepths, true},
                 {"barShapeInterdentalHeight", &MX3DTeeth::gumInterdentalHeights, true}};
    fillGumLists(14);
    open();
    choose("barShapeToothPopUP", 3);
    choose("barShapeInterdentalPopUP", 5);
    EXPECT_NEAR(value("barShapeToothDepth"), arch()->gumToothDepths[3].toDouble(), 0.06);
    EXPECT_NEAR(value("barShapeInterdentalLWidth"), arch()->gumInterdentalLWidths[5].toDouble(), 0.06);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.slider);
        std::vector<QVariantList> expected = gumLists();
        const QList<QVariantList*> lists = arch()->gumShapeArrays();
        const int changed = int(lists.indexOf(&((*arch()).*(k.list))));
        ASSERT_GE(changed, 0);
        expected[size_t(changed)][k.interdental ? 5 : 3] = -1.2;
        drag(c<QSlider>(k.slider), {-1.2});
        const std::vector<QVariantList> after = gumLists();
        for (size_t l = 0; l < after.size(); ++l)
            for (int i = 0; i < after[l].size(); ++i) EXPECT_NEAR(after[l][i].toDouble(), expected[l][i].toDouble(), 1e-9) << "list " << l << ", entry " << i;
        EXPECT_NEAR(value(k.slider), -1.2, 1e-9);
    }
}

// Entries the lists do not hold and senders that are no entry slider change nothing.
TEST_F(ToothWindowGumBar, ShortListsAndOtherSendersChangeNothing) {
    fillGumLists(14);
    Window& w = open();
    choose("barShapeToothPopUP", 3);
    choose("barShapeInterdentalPopUP", 3);
    // Four tooth entries and three gap entries: the selected tooth is there, the selected gap is not.
    for (QVariantList* list : arch()->gumToothShapeArrays()) *list = list->mid(0, 4);
    for (QVariantList* list : arch()->gumInterdentalShapeArrays()) *list = list->mid(0, 3);
    const std::vector<QVariantList> before = gumLists();
    const double height = arch()->gumHeight;
    Window::setSliderValue(c<QSlider>("barShapeInterdentalDepth"), 2.5);
    w.gumShapeInterdentalSliderDidChange(c<QSlider>("barShapeInterdentalDepth"));
    w.gumShapeSliderDidChange(c<QSlider>("barShapeInterdentalDepth"));
    w.gumShapeInterdentalSliderDidChange(c<QSlider>("barShapeToothDepth"));
    w.gumShapeSliderDidChange(c<QSlider>("barShapeHeight"));
    w.gumShapeSliderDidChange(nullptr);
    EXPECT_EQ(gumLists(), before);
    EXPECT_DOUBLE_EQ(arch()->gumHeight, height);
    // The tooth entry at the last index a list holds is written.
    Window::setSliderValue(c<QSlider>("barShapeToothDepth"), 2.5);
    w.gumShapeSliderDidChange(c<QSlider>("barShapeToothDepth"));
    EXPECT_NEAR(arch()->gumToothDepths[3].toDouble(), 2.5, 1e-9);
    // A list one entry short of the selection: the sliders keep what they show.
    arch()->gumToothDepths = arch()->gumToothDepths.mid(0, 3);
    Window::setSliderValue(c<QSlider>("barShapeToothHeight"), -2.0);
    w.configure();
    EXPECT_NEAR(value("barShapeToothHeight"), -2.0, 1e-9);
}

// Moving any overall slider writes all four overall values from their sliders.
TEST_F(ToothWindowGumBar, AnyOverallSliderWritesAllFour) {
    const char* const sliders[] = {"barShapeHeight", "barShapeDepth", "barShapeVWidth", "barShapeLWidth"};
    double MX3DTeeth::*const fields[] = {&MX3DTeeth::gumHeight, &MX3DTeeth::gumDepth, &MX3DTeeth::gumVWidth, &MX3DTeeth::gumLWidth};
    open();
    for (int moved = 0; moved < 4; ++moved) {
        SCOPED_TRACE(sliders[moved]);
        for (int f = 0; f < 4; ++f) (*arch()).*fields[f] = 0.5 * f;
        // The sliders stand apart from the arch until one of them moves.
        for (int f = 0; f < 4; ++f) Window::setSliderValue(c<QSlider>(sliders[f]), 1.0 + 0.5 * f + moved * 0.1);
        drag(c<QSlider>(sliders[moved]), {-1.5});
        for (int f = 0; f < 4; ++f) EXPECT_NEAR((*arch()).*fields[f], f == moved ? -1.5 : 1.0 + 0.5 * f + moved * 0.1, 1e-9) << sliders[f];
    }
}

// The gum bar's box shows or hides the bar (the arch is laid out again, without an undo step); the
// gum sliders draw the bar again only while it is shown.
TEST_F(ToothWindowGumBar, GumBarIsDrawnOnlyWhileShown) {
    buildArch();
    open();
    ASSERT_FALSE(arch()->showGum);
    EXPECT_EQ(gumActor().Get(), nullptr);
    c<QCheckBox>("barCheckBox")->click();
    EXPECT_TRUE(arch()->showGum);
    const vtkSmartPointer<vtkActor> shown = gumActor();
    ASSERT_NE(shown.Get(), nullptr);
    EXPECT_TRUE(registrations().isEmpty());

    // Shown: an entry slider and an overall slider draw it again.
    choose("barShapeToothPopUP", 2);
    drag(c<QSlider>("barShapeToothDepth"), {1.0});
    vtkSmartPointer<vtkActor> redrawn = gumActor();
    ASSERT_NE(redrawn.Get(), nullptr);
    EXPECT_NE(redrawn.Get(), shown.Get());
    drag(c<QSlider>("barShapeHeight"), {1.0});
    EXPECT_NE(gumActor().Get(), redrawn.Get());
    // A slider that changes nothing does not draw it.
    redrawn = gumActor();
    arch()->gumToothDepths = {};
    drag(c<QSlider>("barShapeToothDepth"), {2.0});
    EXPECT_EQ(gumActor().Get(), redrawn.Get());

    c<QCheckBox>("barCheckBox")->click();
    EXPECT_FALSE(arch()->showGum);
    EXPECT_EQ(gumActor().Get(), nullptr);
    drag(c<QSlider>("barShapeHeight"), {2.0});
    EXPECT_NEAR(arch()->gumHeight, 2.0, 1e-9);
    EXPECT_EQ(gumActor().Get(), nullptr);
    EXPECT_FALSE(c<QCheckBox>("barCheckBox")->isChecked());
    c<QCheckBox>("barCheckBox")->click();
    EXPECT_NE(gumActor().Get(), nullptr);
}

// After an arch slider's drag has hidden the gum bar and shown it again, unchecking the gum bar's
// box hides it and a later drag leaves it hidden: in both jaws, the box acting on its release or
// with no event.
TEST_F(ToothWindowGumBar, GumBarBoxHidesTheBarAfterASliderDrag) {
    for (const bool maxillary : {true, false})
        for (const platform::EventType type : {platform::EventType::LeftMouseUp, platform::EventType::None}) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla" : "mandible") << ", event " << int(type));
            open();
            c<QRadioButton>(maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
            buildArch();
            ASSERT_EQ(arch()->isMaxillary, maxillary);
            const auto clickBox = [&] {
                const platform::CurrentEventScope scope(platform::Event::mouseEvent(type, {}));
                c<QCheckBox>("barCheckBox")->click();
            };
            clickBox();
            ASSERT_TRUE(arch()->showGum);
            ASSERT_NE(gumActor().Get(), nullptr);
            drag(c<QSlider>("archX"), {1.0, 1.5});
            EXPECT_TRUE(arch()->showGum);
            EXPECT_NE(gumActor().Get(), nullptr);

            clickBox();
            EXPECT_FALSE(arch()->showGum);
            EXPECT_EQ(gumActor().Get(), nullptr);
            EXPECT_FALSE(c<QCheckBox>("barCheckBox")->isChecked());
            drag(c<QSlider>("archX"), {0.5});
            EXPECT_FALSE(arch()->showGum);
            EXPECT_EQ(gumActor().Get(), nullptr);
            mx::teeth::Arch(view).deleteToothPath();
            endStep();
        }
}

// Without an anchor pin in the plan the connectors cannot be switched on: the alert, the box off,
// the arch unchanged, nothing rebuilt.
TEST_F(ToothWindowGumBar, ConnectorsNeedAnAnchorPin) {
    struct Case {
        const char* name;
        bool implant, anchorPin;
    };
    const Case cases[] = {{"no implant", false, false}, {"ordinary sleeve", true, false}, {"pin sleeve of a deleted implant", false, true}};
    Window& w = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        filter->implantRecords().transverseViewDataDic.clear();
        if (k.implant || k.anchorPin) {
            mx::TransverseViewDataPtr record = addImplant("0.500000", "24", k.anchorPin);
            if (!k.implant) record->removeImplantData();
        }
        w.configure();
        mxtest::expectAlert().message(QStringLiteral("Anchor Pins not found")).press(QStringLiteral("OK"));
        c<QCheckBox>("apcShowCheckBox")->click();
        EXPECT_FALSE(c<QCheckBox>("apcShowCheckBox")->isChecked());
        EXPECT_FALSE(arch()->hasAnchorPinConnectors);
        EXPECT_EQ(guide->connections, 0);
        EXPECT_TRUE(w.sortedAnchorKeys().isEmpty());
    }
    // A pin placed since the last refresh is found.
    addImplant("0.250000", "14", true);
    c<QCheckBox>("apcShowCheckBox")->click();
    EXPECT_TRUE(arch()->hasAnchorPinConnectors);
    EXPECT_EQ(guide->connections, 1);
}

// The pins are listed by section key, whatever order the plan holds them in; the selected pin's
// offsets show on the sliders.
TEST_F(ToothWindowGumBar, AnchorPinsAreListedAlongTheArch) {
    mx::TransverseViewDataPtr far = addImplant("0.700000", "24", true);
    addImplant("0.500000", "21", false);
    mx::TransverseViewDataPtr near = addImplant("0.250000", "16", true);
    far->setApcGumVerticalOffset(1.5);
    near->setApcGumVerticalOffset(-0.5);
    Window& w = open();
    const QString system = mx::MXCatalogue::implantShortNameForImplantIdEnum(anchorPinId());
    ASSERT_FALSE(system.isEmpty());
    EXPECT_EQ(items("apcAnchorPinPopUp"), (QStringList{QStringLiteral("#1: %1 (16)").arg(system), QStringLiteral("#2: %1 (24)").arg(system)}));
    EXPECT_EQ(w.sortedAnchorKeys(), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.700000")}));
    EXPECT_EQ(c<QComboBox>("apcAnchorPinPopUp")->currentIndex(), 0);
    EXPECT_NEAR(value("apcGumVerticalOffsetSlider"), -0.5, 1e-9);
    choose("apcAnchorPinPopUp", 1);
    EXPECT_EQ(w.indexOfSelectedAnchorKey(), 1u);
    EXPECT_NEAR(value("apcGumVerticalOffsetSlider"), 1.5, 1e-9);
}

// The connector controls follow the arch's switch; a discarded pin keeps its offsets editable.
TEST_F(ToothWindowGumBar, ConnectorControlsFollowTheSwitchAndTheDiscard) {
    const struct {
        bool connectors, discarded;
        bool controls, offsets;
    } cases[] = {{false, false, false, false}, {false, true, false, true}, {true, false, true, true}, {true, true, true, true}};
    mx::TransverseViewDataPtr pin = addImplant("0.250000", "14", true);
    Window& w = open();
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "connectors " << k.connectors << ", discarded " << k.discarded);
        arch()->hasAnchorPinConnectors = k.connectors;
        pin->setApcDiscard(k.discarded);
        w.configure();
        EXPECT_EQ(c<QCheckBox>("apcShowCheckBox")->isChecked(), k.connectors);
        EXPECT_EQ(c<QCheckBox>("apcDiscardCheckBox")->isChecked(), k.discarded);
        for (const char* name : {"apcToBePlacedRadioButton", "apcToBeAttachedRadioButton", "apcAnchorPinPopUp", "apcDiscardCheckBox"})
            EXPECT_EQ(c(name)->isEnabled(), k.controls) << name;
        for (const char* name : {"apcAnchorVestibularOffsetSlider", "apcGumMDOffsetSlider", "apcGumVerticalOffsetSlider", "apcGumVestibularOffsetSlider"})
            EXPECT_EQ(c(name)->isEnabled(), k.offsets) << name;
    }
    // The type radios write the arch's type and show it.
    c<QRadioButton>("apcToBeAttachedRadioButton")->click();
    EXPECT_TRUE(arch()->anchorPinConnectorsAttached);
    EXPECT_EQ(guide->connections, 1);
    c<QRadioButton>("apcToBePlacedRadioButton")->click();
    EXPECT_FALSE(arch()->anchorPinConnectorsAttached);
    arch()->anchorPinConnectorsAttached = true;
    w.configure();
    EXPECT_TRUE(c<QRadioButton>("apcToBeAttachedRadioButton")->isChecked());
    EXPECT_FALSE(c<QRadioButton>("apcToBePlacedRadioButton")->isChecked());
}

// The discard box and the offset sliders write the selected pin's record only, and have the
// connectors rebuilt; without a selected pin they do nothing.
// The connector's sliders reach what a restored record may hold (TransverseViewDataRanges, which
// the plan's restore applies), and no further.
TEST_F(ToothWindowGumBar, TheConnectorSlidersEndsAreTheLimitsOfARestoredRecord) {
    open();
    for (const char* name : {"apcAnchorVestibularOffsetSlider", "apcGumMDOffsetSlider", "apcGumVerticalOffsetSlider", "apcGumVestibularOffsetSlider"}) {
        SCOPED_TRACE(name);
        auto* slider = c<QSlider>(name);
        ASSERT_NE(slider, nullptr);
        const double step = slider->property("mxStep").toDouble();
        EXPECT_NEAR(slider->minimum() * step, -mx::TransverseViewDataRanges::kMaxConnectorOffset, 1e-9);
        EXPECT_NEAR(slider->maximum() * step, mx::TransverseViewDataRanges::kMaxConnectorOffset, 1e-9);
    }
}

TEST_F(ToothWindowGumBar, PinValuesGoToTheSelectedPinOnly) {
    const struct {
        const char* slider;
        double (mx::TransverseViewData::*get)() const;
    } sliders[] = {{"apcAnchorVestibularOffsetSlider", &mx::TransverseViewData::apcAnchorVestibularOffset},
                   {"apcGumMDOffsetSlider", &mx::TransverseViewData::apcGumMDOffset},
                   {"apcGumVerticalOffsetSlider", &mx::TransverseViewData::apcGumVerticalOffset},
                   {"apcGumVestibularOffsetSlider", &mx::TransverseViewData::apcGumVestibularOffset}};
    mx::TransverseViewDataPtr first = addImplant("0.250000", "14", true);
    mx::TransverseViewDataPtr second = addImplant("0.700000", "24", true);
    Window& w = open();
    c<QCheckBox>("apcShowCheckBox")->click();
    ASSERT_TRUE(arch()->hasAnchorPinConnectors);
    choose("apcAnchorPinPopUp", 1);
    int rebuilds = guide->connections;
    c<QCheckBox>("apcDiscardCheckBox")->click();
    EXPECT_TRUE(second->apcDiscard());
    EXPECT_FALSE(first->apcDiscard());
    EXPECT_EQ(guide->connections, ++rebuilds);
    for (size_t k = 0; k < std::size(sliders); ++k) {
        SCOPED_TRACE(sliders[k].slider);
        const double v = 0.5 + double(k);
        drag(c<QSlider>(sliders[k].slider), {v});
        for (size_t other = 0; other < std::size(sliders); ++other) {
            EXPECT_NEAR(((*second).*sliders[other].get)(), other <= k ? 0.5 + double(other) : 0.0, 1e-9) << sliders[other].slider;
            EXPECT_DOUBLE_EQ(((*first).*sliders[other].get)(), 0.0) << sliders[other].slider;
        }
    }
    EXPECT_GT(guide->connections, rebuilds);
    // Another sender sets nothing but has the connectors rebuilt.
    rebuilds = guide->connections;
    Window::setSliderValue(c<QSlider>("barShapeHeight"), 4.0);
    w.apcSliderDidChange(c<QSlider>("barShapeHeight"));
    EXPECT_EQ(guide->connections, rebuilds + 1);
    EXPECT_NEAR(second->apcAnchorVestibularOffset(), 0.5, 1e-9);

    // The pins go away: the selection points past the list and the pin controls do nothing.
    filter->implantRecords().transverseViewDataDic.clear();
    w.configure();
    EXPECT_EQ(c<QComboBox>("apcAnchorPinPopUp")->count(), 0);
    EXPECT_EQ(w.indexOfSelectedAnchorKey(), 1u);
    rebuilds = guide->connections;
    c<QCheckBox>("apcDiscardCheckBox")->click();
    w.apcSliderDidChange(c<QSlider>("apcGumMDOffsetSlider"));
    EXPECT_EQ(guide->connections, rebuilds);
    EXPECT_TRUE(second->apcDiscard());
    // One pin again: the old selection is past it, nothing is selected until the user picks.
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), first);
    w.configure();
    EXPECT_EQ(c<QComboBox>("apcAnchorPinPopUp")->currentIndex(), -1);
    c<QCheckBox>("apcDiscardCheckBox")->click();
    EXPECT_FALSE(first->apcDiscard());
    choose("apcAnchorPinPopUp", 0);
    c<QCheckBox>("apcDiscardCheckBox")->click();
    EXPECT_TRUE(first->apcDiscard());
    EXPECT_TRUE(second->apcDiscard());
}

// ---- The single-teeth side's last buttons ---------------------------------------------------------

class ToothWindowButtons : public toothwindowfx::ToothWindow {
protected:
    static void finishWorkers() {
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(mxtest::clock().waitForWorkers());
            if (mxtest::clock().drain() == 0) break;
        }
    }
};

// An arch tooth dragged off its place can be put back; the button shows only for such a tooth,
// and the position it had can be brought back with undo.
TEST_F(ToothWindowButtons, CustomPositionIsRemovedAndCanBeUndone) {
    buildArch();
    Window& w = open();
    vtkActor* tooth = actors().toothArchActors[3];
    const std::optional<QString> number = mx::teeth::CustomPositions(view).realToothNumberForToothActor(tooth);
    ASSERT_TRUE(number);
    double built[3];
    tooth->GetPosition(built);
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    w.configure();
    EXPECT_FALSE(c("customPositionButton")->isEnabled());
    // A tooth on its built place has no position to remove and no undo step (the arch is laid
    // out anew: its teeth are new actors).
    endStep();
    w.removeCustomPosition();
    EXPECT_TRUE(registrations().isEmpty());
    tooth = actors().toothArchActors[3];
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    endStep();

    tooth->AddPosition(1.5, 0, 0);
    mx::teeth::CustomPositions(view).updateExtraPropsForToothActor(tooth);
    ASSERT_TRUE(mx::teeth::CustomPositions(view).isExtraPropsForToothActor(tooth));
    // The window follows the recorded position by itself.
    delivered();
    EXPECT_TRUE(c("customPositionButton")->isEnabled());
    w.configure();
    EXPECT_TRUE(c("customPositionButton")->isEnabled());
    endStep();
    c<QPushButton>("customPositionButton")->click();
    EXPECT_FALSE(arch()->toothExtraPropsDictionary.contains(*number));
    EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
    vtkActor* placed = actors().toothArchActors[3];
    EXPECT_NEAR(placed->GetPosition()[0], built[0], 1e-6);
    EXPECT_NEAR(placed->GetPosition()[1], built[1], 1e-6);
    endStep();
    filter->menu().undo();
    mxtest::clock().drain();
    EXPECT_TRUE(arch()->toothExtraPropsDictionary.contains(*number));

    // Without a selection the button is off and its action does nothing.
    mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().selectedTooth = nullptr;
    w.configure();
    EXPECT_FALSE(c("customPositionButton")->isEnabled());
    w.removeCustomPosition();
    EXPECT_TRUE(arch()->toothExtraPropsDictionary.contains(*number));
}

// The extract button needs the selected extractor's preview; it extracts the tooth from the
// working model, and comes back when the user refuses the extraction.
TEST_F(ToothWindowButtons, ExtractButtonExtractsTheSelectedTooth) {
    vtkSmartPointer<vtkPolyData> slab = mxtest::denseBoxMesh(-40, 40, -15, 15, -5, 5, 1.0);
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, slab));
    finishWorkers();
    vtkActor* crown = addTooth(QStringLiteral("161"), 20);
    vtkActor* extractor = addTooth(QStringLiteral("168"), 0);
    finishWorkers();
    Window& w = open();
    const struct {
        vtkActor* selected;
        bool enabled;
    } cases[] = {{nullptr, false}, {crown, false}, {extractor, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.selected == crown ? "crown" : k.selected ? "extractor" : "none");
        if (k.selected)
            mx::teeth::Selection(view).selectToothActor(k.selected, false);
        else
            mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().selectedTooth = nullptr;
        w.configure();
        EXPECT_EQ(c("extractButton")->isEnabled(), k.enabled);
    }

    // With a wax-up in its slot the user is asked for a backup; refusing both questions keeps the
    // tooth, and the button comes back.
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorWaxUp));
    finishWorkers();
    mx::teeth::Selection(view).selectToothActor(extractor, false);
    w.configure();
    ASSERT_TRUE(c("extractButton")->isEnabled());
    mxtest::expectAlert().message(QStringLiteral("Saving recommended")).press(1001);
    mxtest::expectAlert().message(QStringLiteral("Extraction without backup")).press(1001);
    c<QPushButton>("extractButton")->click();
    EXPECT_EQ(actors().toothActors.size(), 2);
    EXPECT_TRUE(c("extractButton")->isEnabled());

    // Going on without a backup extracts the tooth.
    mxtest::expectAlert().message(QStringLiteral("Saving recommended")).press(1001);
    mxtest::expectAlert().message(QStringLiteral("Extraction without backup")).press(1000);
    c<QPushButton>("extractButton")->click();
    finishWorkers();
    EXPECT_EQ(actors().toothActors.size(), 1);
    EXPECT_EQ(actors().toothActors.first().GetPointer(), crown);
    EXPECT_NE(mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel)->GetNumberOfPoints(),
              slab->GetNumberOfPoints());
    EXPECT_FALSE(c("extractButton")->isEnabled());
}

}  // namespace toothwindowgumbar_test
