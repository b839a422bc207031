// The tooth window in a planning run's 3D view: what configure shows for each state of the arch and
// the selection, the master scale slider's limits, a picked tooth of the other jaw, the X-offset
// sliders by count of teeth and their symmetry boxes, the undo rule of the sliders with the gum bar
// hidden during a drag, the undo keys, the resets, and adding a tooth through the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QVariantList>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "platform/Events.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "platform/Announcements.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "tests/plugin/teeth/ToothWindowFixture.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/plugin/PluginFixture.h"

namespace toothwindow_test {

using mx::MX3DTeeth;
using mx::MXToothWindowController;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;
using Window = MXToothWindowController;

using toothwindowfx::ToothWindow;

// First opening, per jaw, on a plan without an arch: "16" or "46", crown and the three show boxes
// on, the all-teeth boxes off; with nothing to scale the scale controls are off.
TEST_F(ToothWindow, OpensOnTheSixthToothOfTheWorkingJaw) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        mx::MXModelServices::shared()->setIsMaxillary(view, maxillary);
        auto& state = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>();
        state.toothWindow.reset();
        Window& w = open();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowLevel(), 25);
        EXPECT_EQ(c<QComboBox>("toothPopUp")->currentText(), maxillary ? "16" : "46");
        EXPECT_EQ(c<QComboBox>("toothPopUp")->count(), 16);
        EXPECT_EQ(w.toothShapeNumber(), maxillary ? "161" : "461");
        EXPECT_TRUE(c<QRadioButton>(maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->isChecked());
        for (const char* name : {"crownRadioButton", "showTeethCheckBox", "showWedgesCheckBox", "showExtractorsCheckBox"})
            EXPECT_TRUE(c<QAbstractButton>(name)->isChecked()) << name;
        for (const char* name : {"globalCheckBox", "globalXCheckBox", "globalYCheckBox", "globalZCheckBox"}) {
            EXPECT_FALSE(c<QCheckBox>(name)->isChecked()) << name;
            EXPECT_FALSE(c<QCheckBox>(name)->isEnabled()) << name;
        }
        for (const char* name : {"scaleSlider", "scaleXSlider", "resetScaleSLiderButton", "resetScaleZSliderButton", "deleteButton",
                                 "archDeleteButton", "deleteAllButton"})
            EXPECT_FALSE(c(name)->isEnabled()) << name;
        EXPECT_TRUE(c("archAddStopButton")->isEnabled());
    }
}

// configure by arch and selection: the scale acts on the selected tooth or, with an arch and no
// selection, on all the arch's teeth; an arch tooth keeps its number and shape.
TEST_F(ToothWindow, ConfigureFollowsTheArchAndTheSelection) {
    struct Case {
        bool arch;
        bool selected;
        bool scale, globalsOn, popUp, shapes, del, extract;
    };
    const Case cases[] = {{false, false, false, false, true, true, false, false},
                          {false, true, true, false, true, true, true, true},
                          {true, false, true, true, false, true, false, false},
                          {true, true, true, false, false, false, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.arch ? "arch" : "no arch") + (k.selected ? ", selected" : ", none selected"));
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        mx::teeth::Arch(view).deleteToothPath();
        Window& w = open();
        if (k.arch)
            buildArch();
        else
            addTooth(QStringLiteral("14"));
        vtkActor* pick = k.arch ? actors().toothArchActors.first().GetPointer() : actors().toothActors.first().GetPointer();
        // A selection comes from a pick in the view.
        if (k.selected)
            mx::teeth::Selection(view).selectToothActor(pick, false);
        else
            mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().selectedTooth = nullptr;
        delivered();
        w.configure();
        EXPECT_EQ(c("scaleSlider")->isEnabled(), k.scale);
        EXPECT_EQ(c("resetScaleYSliderButton")->isEnabled(), k.scale);
        EXPECT_EQ(c<QCheckBox>("globalCheckBox")->isChecked(), k.globalsOn);
        EXPECT_EQ(c<QCheckBox>("globalZCheckBox")->isChecked(), k.globalsOn);
        EXPECT_EQ(c("globalXCheckBox")->isEnabled(), k.scale);
        EXPECT_EQ(c("toothPopUp")->isEnabled(), k.popUp);
        EXPECT_EQ(c("ponticRadioButton")->isEnabled(), k.shapes);
        EXPECT_EQ(c("deleteButton")->isEnabled(), k.del);
        EXPECT_EQ(c("extractCheckBox")->isEnabled(), k.extract);
        EXPECT_EQ(c("archDeleteButton")->isEnabled(), k.arch);
        EXPECT_EQ(c("exportButton2")->isEnabled(), k.arch);
        EXPECT_TRUE(c("deleteAllButton")->isEnabled());
        EXPECT_EQ(c("infoLabel")->isVisibleTo(w.window()), k.selected);
    }
}

// With an arch and no tooth selected each axis slider scales the arch's teeth on its own axis: the
// scale of new teeth takes the slider's factor there and keeps the other two, the arch's automatic
// scale goes off, and the arch is laid out again at that scale. Both jaws, each axis.
TEST_F(ToothWindow, AxisSlidersScaleTheArchOnTheirOwnAxis) {
    const char* const sliders[3] = {"scaleXSlider", "scaleYSlider", "scaleZSlider"};
    for (const bool maxillary : {true, false})
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla, " : "mandible, ") << sliders[axis]);
            open();
            c<QRadioButton>(maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
            buildArch();
            ASSERT_TRUE(arch()->isScaleAuto);
            ASSERT_TRUE(c<QCheckBox>(axis == 0 ? "globalXCheckBox" : axis == 1 ? "globalYCheckBox" : "globalZCheckBox")->isChecked());
            const std::array<double, 3> before = teeth().getToothScale();
            drag(c<QSlider>(sliders[axis]), {12.0, 13.0});
            const std::array<double, 3> after = teeth().getToothScale();
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], k == axis ? 1.3 : before[k], 1e-9) << k;
            EXPECT_FALSE(arch()->isScaleAuto);
            // The window shows the arch's scale once the change is announced.
            mxtest::clock().drain();
            EXPECT_FALSE(c<QCheckBox>("archAutoScaleCheckBox")->isChecked());
            ASSERT_EQ(actors().toothArchActors.size(), 14);
            for (const mx::MXActorPtr& tooth : actors().toothArchActors) EXPECT_NEAR(tooth->GetScale()[axis], 1.3, 1e-9);
            mx::teeth::Arch(view).deleteToothPath();
            arch()->isScaleAuto = true;
            endStep();
        }
}

// A slider carries its value as its position times its step ("mxStep"); without a step, or with a
// step that is not above 0, as its position. Half a step rounds away from zero.
TEST_F(ToothWindow, SliderValuesFollowTheirStep) {
    const struct {
        QVariant step;
        double value;
        int position;
        double carried;
    } cases[] = {{QVariant(), 7.0, 7, 7.0},   {QVariant(), -3.0, -3, -3.0}, {QVariant(0.0), 5.0, 5, 0.0},
                 {QVariant(-0.5), 4.0, 4, -2.0}, {QVariant(0.1), 1.24, 12, 1.2}, {QVariant(0.1), 1.25, 13, 1.3},
                 {QVariant(0.5), -2.0, -4, -2.0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.step.toString().toStdString() << " " << k.value);
        QSlider slider;
        slider.setRange(-100, 100);
        if (k.step.isValid()) slider.setProperty("mxStep", k.step);
        Window::setSliderValue(&slider, k.value);
        EXPECT_EQ(slider.value(), k.position);
        EXPECT_NEAR(Window::sliderValue(&slider), k.carried, 1e-12);
    }
}

// The master slider moves the three axis sliders by its own change, each kept within 6 to 16; a
// selected single tooth takes the result.
TEST_F(ToothWindow, MasterSliderKeepsTheAxesWithinSixToSixteen) {
    struct Case {
        double x, y, z, move;
        double ex, ey, ez;
    };
    const Case cases[] = {{15, 7, 11, 3, 16, 10, 14},   // at or above 16 gives 16
                          {15, 7, 11, -3, 12, 6, 8},    // not above 6 gives 6
                          {13, 9, 16, 3, 16, 12, 16},   // exactly 16
                          {12.9, 9, 9.1, -3, 9.9, 6, 6.1}};  // exactly 6, and just above it
    vtkActor* tooth = addTooth(QStringLiteral("14"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.move);
        Window& w = open();
        mx::teeth::Selection(view).selectToothActor(tooth, false);
        tooth->SetScale(k.x / 10, k.y / 10, k.z / 10);
        w.configure();
        QSlider* master = c<QSlider>("scaleSlider");
        const double start = value("scaleSlider");
        EXPECT_DOUBLE_EQ(w.previousScale(), start);
        drag(master, {start + k.move});
        EXPECT_NEAR(value("scaleXSlider"), k.ex, 1e-9);
        EXPECT_NEAR(value("scaleYSlider"), k.ey, 1e-9);
        EXPECT_NEAR(value("scaleZSlider"), k.ez, 1e-9);
        const auto s = scaleOf(tooth);
        EXPECT_NEAR(s[0], k.ex / 10, 1e-9);
        EXPECT_NEAR(s[1], k.ey / 10, 1e-9);
        EXPECT_NEAR(s[2], k.ez / 10, 1e-9);
    }
    // The reset buttons give 1.1.
    Window& w = open();
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    w.configure();
    c<QPushButton>("resetScaleYSliderButton")->click();
    EXPECT_NEAR(scaleOf(tooth)[1], 1.1, 1e-9);
    c<QPushButton>("resetScaleSLiderButton")->click();
    EXPECT_NEAR(scaleOf(tooth)[0], 1.1, 1e-9);
    EXPECT_NEAR(value("scaleSlider"), 11, 1e-9);
}

// Scaling one selected tooth by dragging takes one "Tooth Change" snapshot; checking the X box
// gives every tooth the X factor while each keeps its own Y and Z.
TEST_F(ToothWindow, ScaleDragAndTheAllTeethBoxes) {
    vtkActor* other = addTooth(QStringLiteral("21"), 10);
    other->SetScale(0.9, 0.8, 0.7);
    vtkActor* tooth = addTooth(QStringLiteral("11"));
    Window& w = open();
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    w.configure();
    endStep();
    drag(c<QSlider>("scaleZSlider"), {12, 13, 14});
    EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTooth")});
    EXPECT_NEAR(scaleOf(tooth)[2], 1.4, 1e-9);
    EXPECT_EQ(scaleOf(other), (std::array<double, 3>{0.9, 0.8, 0.7}));

    Window::setSliderValue(c<QSlider>("scaleXSlider"), 15);
    c<QCheckBox>("globalXCheckBox")->click();
    EXPECT_NEAR(scaleOf(other)[0], 1.5, 1e-9);
    EXPECT_NEAR(scaleOf(other)[1], 0.8, 1e-9);
    EXPECT_NEAR(scaleOf(other)[2], 0.7, 1e-9);
    EXPECT_FALSE(c<QCheckBox>("globalCheckBox")->isChecked());
    // The Y box adds the Y factor of the sliders (the selected tooth's own 1.1); Z stays each tooth's.
    c<QCheckBox>("globalYCheckBox")->click();
    EXPECT_NEAR(scaleOf(other)[0], 1.5, 1e-9);
    EXPECT_NEAR(scaleOf(other)[1], 1.1, 1e-9);
    EXPECT_NEAR(scaleOf(other)[2], 0.7, 1e-9);
    EXPECT_NEAR(scaleOf(tooth)[2], 1.4, 1e-9);
    c<QCheckBox>("globalZCheckBox")->click();
    EXPECT_TRUE(c<QCheckBox>("globalCheckBox")->isChecked());
    EXPECT_EQ(scaleOf(other), scaleOf(tooth));
    // Without an arch the master slider with the all-teeth box scales every single tooth.
    const double before = scaleOf(tooth)[0];
    drag(c<QSlider>("scaleSlider"), {value("scaleSlider") + 1.0});
    EXPECT_NEAR(scaleOf(tooth)[0], before + 0.1, 1e-9);
    EXPECT_EQ(scaleOf(other), scaleOf(tooth));
}

// A picked tooth shows its number and shape; one of the other jaw switches the list.
TEST_F(ToothWindow, PickedToothSelectsItsJawNumberAndShape) {
    struct Case {
        const char* number;
        bool maxillaStart;
        bool maxillaAfter;
        const char* item;
        const char* radio;
    };
    const Case cases[] = {{"361", true, false, "36", "crownRadioButton"},   {"169", true, true, "16", "wedgeRadioButton"},
                          {"27", true, true, "27", "waxUpShellRadioButton"}, {"468", true, false, "46", "extractorRadioButton"},
                          {"112", false, true, "11", "ponticRadioButton"},   {"453", false, false, "45", "dentureRadioButton"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        Window& w = open();
        c<QRadioButton>(k.maxillaStart ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
        ASSERT_EQ(w.isMaxillary(), k.maxillaStart);
        w.selectToothWithShapeNumber(QString::fromLatin1(k.number));
        EXPECT_EQ(w.isMaxillary(), k.maxillaAfter);
        EXPECT_EQ(c<QRadioButton>("maxillaryRadioButton")->isChecked(), k.maxillaAfter);
        EXPECT_EQ(c<QComboBox>("toothPopUp")->currentText(), k.item);
        EXPECT_EQ(c<QComboBox>("toothPopUp")->itemText(0), k.maxillaAfter ? "18" : "48");
        EXPECT_TRUE(c<QRadioButton>(k.radio)->isChecked());
        EXPECT_EQ(w.toothShapeNumber(), QString::fromLatin1(k.number));
    }
    // Through the view: picking a tooth of the mandible while the maxilla is listed.
    Window& w = open();
    c<QRadioButton>("maxillaryRadioButton")->click();
    vtkActor* lower = addTooth(QStringLiteral("361"));
    mx::teeth::Selection(view).selectToothActor(lower, false);
    delivered();
    EXPECT_FALSE(w.isMaxillary());
    EXPECT_EQ(c<QComboBox>("toothPopUp")->currentText(), "36");
}

// The X-offset sliders of positions 5 to 7 follow the count of teeth.
TEST_F(ToothWindow, XOffsetSlidersFollowTheCountOfTeeth) {
    const struct {
        int count;
        bool p5, p6, p7;
    } cases[] = {{9, false, false, false}, {10, true, false, false}, {11, true, false, false},
                 {12, true, true, false},  {13, true, true, false},  {14, true, true, true}};
    buildArch();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.count);
        QComboBox* count = c<QComboBox>("archNumberOfTeethPopUpButton");
        count->setCurrentIndex(count->findText(QString::number(k.count)));
        emit count->activated(count->currentIndex());
        delivered();
        EXPECT_EQ(arch()->numberOfTeeth, k.count);
        EXPECT_EQ(actors().toothArchActors.size(), k.count);
        for (const auto& [p, on] : {std::pair{5, k.p5}, std::pair{6, k.p6}, std::pair{7, k.p7}}) {
            EXPECT_EQ(c(QStringLiteral("arch%1ROffsetSlider").arg(p).toLatin1().constData())->isEnabled(), on) << p;
            EXPECT_EQ(c(QStringLiteral("arch%1LOffsetSlider").arg(p).toLatin1().constData())->isEnabled(), on) << p;
            EXPECT_EQ(c(QStringLiteral("arch%1OffsetCheckBox").arg(p).toLatin1().constData())->isEnabled(), on) << p;
        }
        for (const char* name : {"arch0OffsetSlider", "arch1ROffsetSlider", "arch4LOffsetSlider", "arch4OffsetCheckBox"})
            EXPECT_TRUE(c(name)->isEnabled()) << name;
    }
}

// Symmetry boxes: with box 3 on, a drag of "13" mirrors into "23" and both are stored; a box
// switched on keeps the pair's mirrored part; "Make symmetrical" and the reset work on all pairs.
TEST_F(ToothWindow, SymmetryBoxesMirrorThePairs) {
    buildArch();
    Window& w = open();
    c<QCheckBox>("arch3OffsetCheckBox")->setChecked(true);
    drag(w.offsetSlider(QStringLiteral("13")), {0.5, 1.5});
    EXPECT_NEAR(Window::sliderValue(w.offsetSlider(QStringLiteral("23"))), -1.5, 1e-9);
    EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("13")).toDouble(), 1.5, 1e-9);
    EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("23")).toDouble(), -1.5, 1e-9);
    // The other side drives the pair too; a pair without its box moves alone.
    drag(w.offsetSlider(QStringLiteral("23")), {-0.8});
    EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("13")).toDouble(), 0.8, 1e-9);
    drag(w.offsetSlider(QStringLiteral("12")), {1.0});
    EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("12")).toDouble(), 1.0, 1e-9);
    EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("22")).toDouble(), 0.0, 1e-9);
    drag(w.offsetSlider(QStringLiteral("0")), {0.7});
    EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("0")).toDouble(), 0.7, 1e-9);

    // Switching a box on: a mirrored pair stays, a pair shifted across the midline keeps only its
    // mirrored part; switching it off changes nothing.
    const struct {
        double r, l, er, el;
    } boxCases[] = {{2.0, -2.0, 2.0, -2.0}, {1.0, 1.0, 0.0, 0.0}, {1.0, 3.0, -1.0, 1.0}};
    for (const auto& k : boxCases) {
        SCOPED_TRACE(k.r);
        QCheckBox* box = c<QCheckBox>("arch4OffsetCheckBox");
        box->setChecked(false);
        Window::setSliderValue(w.offsetSlider(QStringLiteral("14")), k.r);
        Window::setSliderValue(w.offsetSlider(QStringLiteral("24")), k.l);
        box->click();
        EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("14")).toDouble(), k.er, 1e-9);
        EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("24")).toDouble(), k.el, 1e-9);
        box->click();
        EXPECT_NEAR(arch()->xOffsetsDictionary.value(QStringLiteral("14")).toDouble(), k.er, 1e-9);
    }

    c<QPushButton>("archMakeXOffsetsSymmetricalButton")->click();
    delivered();
    for (int p = 1; p <= 7; ++p) EXPECT_FALSE(c<QCheckBox>(QStringLiteral("arch%1OffsetCheckBox").arg(p).toLatin1().constData())->isChecked());
    c<QPushButton>("archResetAllXOffsetButton")->click();
    delivered();
    for (int p = 1; p <= 7; ++p) {
        EXPECT_TRUE(c<QCheckBox>(QStringLiteral("arch%1OffsetCheckBox").arg(p).toLatin1().constData())->isChecked());
        EXPECT_DOUBLE_EQ(arch()->xOffsetsDictionary.value(QStringLiteral("1%1").arg(p)).toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(Window::sliderValue(w.offsetSlider(QStringLiteral("2%1").arg(p))), 0.0);
    }
}

// A slider drag takes one arch snapshot, at the press, and hides the gum bar from the press to the
// release; a drag that starts with the bar hidden leaves it hidden.
TEST_F(ToothWindow, SliderDragTakesOneSnapshotAndHidesTheGumUntilTheRelease) {
    buildArch();
    Window& w = open();
    (void)w;
    for (const bool gum : {true, false}) {
        SCOPED_TRACE(gum);
        arch()->showGum = gum;
        endStep();
        QSlider* slider = c<QSlider>("archX");
        const double start = value("archX");
        slider->setSliderDown(true);
        EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
        EXPECT_FALSE(arch()->showGum);
        for (const double v : {start + 1.0, start + 2.0}) {
            slider->setValue(int(std::lround(v / 0.1)));
            EXPECT_FALSE(arch()->showGum);
            EXPECT_NEAR(arch()->xOffset, v, 1e-9);
        }
        slider->setSliderDown(false);
        EXPECT_EQ(registrations().size(), 1);
        EXPECT_EQ(arch()->showGum, gum);
        // A change sent by the keyboard takes no snapshot and leaves the gum as it is.
        slider->setValue(slider->value() + 1);
        EXPECT_EQ(registrations().size(), 1);
        EXPECT_EQ(arch()->showGum, gum);
    }
    // Each arch slider writes its own field.
    const struct {
        const char* slider;
        double MX3DTeeth::*field;
    } fields[] = {{"archY", &MX3DTeeth::yOffset},
                  {"archZ", &MX3DTeeth::zOffset},
                  {"midPosition", &MX3DTeeth::midOffset},
                  {"archXTiltSlider", &MX3DTeeth::xTilt},
                  {"archYTiltSlider", &MX3DTeeth::yTilt},
                  {"archInterProximalOffsetSlider", &MX3DTeeth::interProximalOffset},
                  {"archIncisorsVersionAngleSlider", &MX3DTeeth::incisorsVersionAngleLevel},
                  {"archIncisorsLevelSlider", &MX3DTeeth::incisorsZLevel},
                  {"archPostTeethVersionAngleSlider", &MX3DTeeth::postTeethVersionAngleLevel},
                  {"archSpeeOffsetSlider", &MX3DTeeth::speeOffset},
                  {"archInterIncisalZLevelOffsetSlider", &MX3DTeeth::interIncisalZLevel},
                  {"archZSmoothSlider", &MX3DTeeth::smoothZCoefficient}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.slider);
        drag(c<QSlider>(f.slider), {0.3});
        EXPECT_NEAR((*arch()).*f.field, 0.3, 1e-9);
    }
}

// The undo keys: "z" or "Z" with exactly the left Command flags undoes, with exactly Shift and
// Command redoes; the right Command key or Caps Lock do nothing.
TEST_F(ToothWindow, UndoKeysNeedTheExactModifierFlags) {
    buildArch();
    Window& w = open();
    drag(c<QSlider>("archX"), {2.0});
    endStep();
    ASSERT_NEAR(arch()->xOffset, 2.0, 1e-9);
    const auto key = [&](const char* characters, quint64 flags) {
        w.keyDown(platform::Event::keyEvent(platform::EventType::KeyDown, flags, QString::fromLatin1(characters), QStringLiteral("z"),
                                            platform::KeyCode::Z));
        mxtest::clock().drain();
    };
    for (const quint64 flags : {quint64(0x100110), quint64(0x110108), quint64(0x100100), quint64(0x120108)}) {
        SCOPED_TRACE(flags);
        key("z", flags);
        EXPECT_NEAR(arch()->xOffset, 2.0, 1e-9);
    }
    key("x", 0x100108);
    EXPECT_NEAR(arch()->xOffset, 2.0, 1e-9);
    key("z", 0x100108);
    EXPECT_NEAR(arch()->xOffset, 0.0, 1e-9);
    // With a step to redo, other keys and flags still do nothing.
    key("x", 0x100108);
    key("z", 0x110108);
    EXPECT_NEAR(arch()->xOffset, 0.0, 1e-9);
    key("Z", 0x12010A);
    EXPECT_NEAR(arch()->xOffset, 2.0, 1e-9);
    key("Z", 0x100108);
    EXPECT_NEAR(arch()->xOffset, 0.0, 1e-9);
}

// Ctrl+Z and Shift+Ctrl+Z, pressed as keys while one of the window's pop-ups has the focus (closed,
// or open with its list showing), undo and redo: the pop-up's own search by typed letter does not
// take them.
TEST_F(ToothWindow, UndoKeysWorkWhileAPopUpHasTheFocus) {
    buildArch();
    Window& w = open();
    w.window()->show();
    for (const char* name : {"toothPopUp", "archNumberOfTeethPopUpButton", "apcAnchorPinPopUp"}) {
        for (const bool listShown : {false, true}) {
            SCOPED_TRACE(std::string(name) + (listShown ? ", its list shown" : ""));
            drag(c<QSlider>("archX"), {2.0});
            endStep();
            ASSERT_NEAR(arch()->xOffset, 2.0, 1e-9);
            QComboBox* popUp = c<QComboBox>(name);
            popUp->setFocus();
            const int index = popUp->currentIndex();
            QWidget* target = popUp;
            if (listShown) {
                popUp->showPopup();
                target = popUp->view();
            }
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
            mxtest::clock().drain();
            EXPECT_NEAR(arch()->xOffset, 0.0, 1e-9);
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            mxtest::clock().drain();
            EXPECT_NEAR(arch()->xOffset, 2.0, 1e-9);
            if (listShown) popUp->hidePopup();
            EXPECT_EQ(popUp->currentIndex(), index);
            drag(c<QSlider>("archX"), {0.0});
            endStep();
        }
    }
}

// The reset buttons are undoable: one arch snapshot before the fields go back to 0, even when the
// button acts on its release; the shape reset leaves the incisors level.
TEST_F(ToothWindow, ResetsOfAllSlidersCanBeUndone) {
    buildArch();
    open();
    arch()->xOffset = 3.0;
    arch()->xTilt = 4.0;
    arch()->smoothZCoefficient = 0.5;
    arch()->speeOffset = 1.5;
    arch()->incisorsZLevel = 2.5;
    for (const platform::EventType type : {platform::EventType::None, platform::EventType::LeftMouseUp}) {
        SCOPED_TRACE(int(type));
        const platform::CurrentEventScope scope(platform::Event::mouseEvent(type, {}));
        c<QPushButton>("resetAllPositionSlidersButton")->click();
        EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
        EXPECT_DOUBLE_EQ(arch()->xOffset, 0.0);
        EXPECT_DOUBLE_EQ(arch()->xTilt, 0.0);
        EXPECT_DOUBLE_EQ(arch()->smoothZCoefficient, 0.0);
        endStep();
        filter->menu().undo();
        mxtest::clock().drain();
        EXPECT_DOUBLE_EQ(arch()->xOffset, 3.0);
        EXPECT_DOUBLE_EQ(arch()->xTilt, 4.0);
        endStep();
    }
    c<QPushButton>("resetAllShape2SlidersButton")->click();
    EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
    EXPECT_DOUBLE_EQ(arch()->speeOffset, 0.0);
    EXPECT_DOUBLE_EQ(arch()->incisorsZLevel, 2.5);
    endStep();
    filter->menu().undo();
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(arch()->speeOffset, 1.5);
}

// "Delete all" takes the teeth of both jaws in one undoable step: undo brings each back with its
// number.
TEST_F(ToothWindow, DeleteAllCanBeUndone) {
    addTooth(QStringLiteral("141"), -5);
    addTooth(QStringLiteral("361"), 5);
    endStep();
    open();
    ASSERT_TRUE(c("deleteAllButton")->isEnabled());
    c<QPushButton>("deleteAllButton")->click();
    EXPECT_TRUE(actors().toothActors.isEmpty());
    EXPECT_TRUE(registrations().contains(QStringLiteral("registerUndoMXTooth")));
    endStep();
    filter->menu().undo();
    mxtest::clock().drain();
    EXPECT_EQ(actors().toothActorNumbers, (QStringList{QStringLiteral("141"), QStringLiteral("361")}));
}

// Adding a tooth through the window: the add button starts tool 101, the pick places the chosen
// number and shape, the mode ends and the window shows the idle state; beside an arch the view
// refuses and the window stays idle.
TEST_F(ToothWindow, AddsAToothWithToolOneHundredAndOne) {
    Window& w = open();
    QComboBox* popUp = c<QComboBox>("toothPopUp");
    popUp->setCurrentIndex(popUp->findText(QStringLiteral("14")));
    c<QRadioButton>("ponticRadioButton")->click();
    c<QCheckBox>("showTeethCheckBox")->setChecked(false);
    c<QPushButton>("addToothButton")->click();
    EXPECT_TRUE(w.addingToothPoint());
    EXPECT_TRUE(c<QCheckBox>("showTeethCheckBox")->isChecked());
    EXPECT_EQ(c<QPushButton>("addToothButton")->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(c("progressIndicator")->isVisibleTo(w.window()));
    mx::SRControllerMXAdd controller(filter->srController());
    ASSERT_EQ(controller.mx_getMXCurrentTool(), mx::MXSRToolTooth);
    const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::MXSRToolTooth);
    ASSERT_TRUE(handlers && handlers->pick);
    const double point[3] = {4, -10, 2};
    handlers->pick(view, 0, point);
    delivered();
    ASSERT_EQ(actors().toothActors.size(), 1);
    EXPECT_EQ(actors().toothActorNumbers.first(), QStringLiteral("142"));
    EXPECT_DOUBLE_EQ(actors().toothActors.first()->GetPosition()[0], 4);
    EXPECT_FALSE(w.addingToothPoint());
    EXPECT_NE(c<QPushButton>("addToothButton")->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(c("progressIndicator")->isVisibleTo(w.window()));
    EXPECT_TRUE(c("deleteButton")->isEnabled());

    // The selected tooth takes another number and shape from the window.
    popUp->setCurrentIndex(popUp->findText(QStringLiteral("15")));
    emit popUp->activated(popUp->currentIndex());
    EXPECT_EQ(actors().toothActorNumbers.first(), QStringLiteral("152"));
    c<QPushButton>("deleteButton")->click();
    EXPECT_TRUE(actors().toothActors.isEmpty());

    buildArch();
    mxtest::expectAlert().message(QStringLiteral("Operation not allowed")).press(QStringLiteral("OK"));
    c<QPushButton>("addToothButton")->click();
    EXPECT_FALSE(w.addingToothPoint());
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());
}

// The window hands the view the shape of the next tooth whenever its choice changes: the pick of
// tool 101 places what the controls show after a key on the pop-up, a jaw radio, a shape radio or
// a tooth selected in the view, and the view places a shape handed to it without asking the window.
TEST_F(ToothWindow, HandsTheNextToothsShapeToTheView) {
    const struct {
        const char* how;
        std::function<void()> choose;
        const char* placed;
    } cases[] = {
        {"the first opening", [] {}, "161"},
        {"a key on the pop-up", [&] { QTest::keyClick(c<QComboBox>("toothPopUp"), Qt::Key_Down); }, "151"},
        {"the jaw radio", [&] { c<QRadioButton>("mandibularRadioButton")->click(); }, "461"},
        {"a shape radio", [&] { c<QRadioButton>("wedgeRadioButton")->click(); }, "169"},
        {"a tooth selected in the view",
         [&] { mx::teeth::Selection(view).selectToothActor(addTooth(QStringLiteral("372"), 30), false);
             delivered(); }, "372"},
        {"a shape handed by another", [&] { mx::teeth::Placement(view).setNextToothShapeNumber(QStringLiteral("243")); }, "243"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>().toothWindow.reset();
        Window& w = open();
        c<QPushButton>("addToothButton")->click();
        ASSERT_TRUE(w.addingToothPoint());
        k.choose();
        EXPECT_EQ(mx::teeth::Placement(view).nextToothShapeNumber(), QString::fromLatin1(k.placed));
        const int before = actors().toothActors.size();
        const double point[3] = {4, -10, 2};
        ASSERT_TRUE(mx::teeth::Placement(view).shouldAddToothAtPoint(point));
        ASSERT_EQ(actors().toothActors.size(), before + 1);
        EXPECT_EQ(actors().toothActorNumbers.last(), QString::fromLatin1(k.placed));
    }
    // Once the view forgot its tooth window, no tooth is placed before a new window hands a shape.
    const double point[3] = {4, -10, 2};
    teeth().closeAndRelease3DTooth();
    teeth().load3DTooth();
    mx::MXTeethViewState& state = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>();
    state.shouldAddTooth = true;
    EXPECT_TRUE(mx::teeth::Placement(view).nextToothShapeNumber().isEmpty());
    EXPECT_FALSE(mx::teeth::Placement(view).shouldAddToothAtPoint(point));
    state.shouldAddTooth = false;
}

// The window follows its view's announcements by itself, once they are delivered from the main
// queue: a change is read back into the controls, the arch laid out anew only while the window
// shows, a selected tooth's number and shape shown, the end of the add mode and of the point entry
// shown; another view's announcements leave it as it is; announcements made together are shown
// together (the last selected tooth's number).
TEST_F(ToothWindow, FollowsTheAnnouncementsOfItsView) {
    using Announcements = mx::teeth::RecordEditor;
    const auto deliver = [] { platform::Announcements::deliverPending(); };
    buildArch();
    Window& w = open();
    deliver();
    ASSERT_NEAR(value("archX"), 0.0, 1e-9);

    // A change made without the window: shown once announced.
    arch()->xOffset = 2.0;
    EXPECT_NEAR(value("archX"), 0.0, 1e-9);
    int another = 0;
    Announcements::teethChanged(&another);
    deliver();
    EXPECT_NEAR(value("archX"), 0.0, 1e-9);
    Announcements::teethChanged(view);
    EXPECT_NEAR(value("archX"), 0.0, 1e-9) << "shown before the work that announced has ended";
    deliver();
    EXPECT_NEAR(value("archX"), 2.0, 1e-9);

    // The arch laid out anew: shown while the window shows, not while it is hidden.
    arch()->xOffset = 3.0;
    Announcements::archLaidOut(view);
    deliver();
    EXPECT_NEAR(value("archX"), 3.0, 1e-9);
    w.close();
    arch()->xOffset = 1.0;
    Announcements::archLaidOut(view);
    deliver();
    EXPECT_NEAR(value("archX"), 3.0, 1e-9);
    Announcements::teethChanged(view);
    deliver();
    EXPECT_NEAR(value("archX"), 1.0, 1e-9);

    // A selected tooth of the other jaw: its list, number and shape.
    open();
    deliver();
    Announcements::toothSelected(view, QStringLiteral("213"));
    Announcements::teethChanged(view);
    Announcements::toothSelected(view, QStringLiteral("453"));
    EXPECT_TRUE(w.isMaxillary());
    deliver();
    EXPECT_FALSE(w.isMaxillary());
    EXPECT_EQ(c<QComboBox>("toothPopUp")->currentText(), "45");
    EXPECT_TRUE(c<QRadioButton>("dentureRadioButton")->isChecked());

    // The ends of the add mode and of the point entry.
    c<QPushButton>("archAddStopButton")->click();
    deliver();
    ASSERT_TRUE(w.addingArchPoints());
    Announcements::archPointsStopped(view);
    deliver();
    EXPECT_FALSE(w.addingArchPoints());
    EXPECT_NE(c<QPushButton>("archAddStopButton")->text(), QStringLiteral("Stop"));
    mx::teeth::ToolModes(view).stopAddingArchPoints();
    c<QPushButton>("archDeleteButton")->click();
    c<QPushButton>("addToothButton")->click();
    deliver();
    ASSERT_TRUE(w.addingToothPoint());
    Announcements::addToothStopped(view);
    deliver();
    EXPECT_FALSE(w.addingToothPoint());
    EXPECT_NE(c<QPushButton>("addToothButton")->text(), QStringLiteral("Stop"));
    mx::teeth::ToolModes(view).setShouldAddTooth(false);
}

// A refresh only shows: reading the records back into the controls takes no undo step, announces
// nothing and leaves the arch record and the scale of new teeth as they were, with an arch of
// teeth and a single tooth selected, and with none.
TEST_F(ToothWindow, ARefreshTakesNoUndoStepAndAnnouncesNothing) {
    for (const bool withArch : {false, true}) {
        SCOPED_TRACE(withArch ? "an arch and a selected tooth" : "no teeth");
        if (withArch) {
            buildArch(12);
            vtkActor* tooth = addTooth(QStringLiteral("21"), 10);
            mx::teeth::Selection(view).selectToothActor(tooth, false);
        }
        Window& w = win();
        endStep();
        platform::Announcements::deliverPending();
        const std::shared_ptr<MX3DTeeth> before = arch()->copy();
        const std::array<double, 3> scale = teeth().getToothScale();
        w.configure();
        EXPECT_TRUE(registrations().isEmpty()) << registrations().join(", ").toStdString();
        EXPECT_EQ(platform::Announcements::deliverPending(), 0);
        EXPECT_EQ(teeth().getToothScale(), scale);
        EXPECT_EQ(arch()->numberOfTeeth, before->numberOfTeeth);
        EXPECT_EQ(arch()->isScaleAuto, before->isScaleAuto);
        EXPECT_EQ(arch()->showGum, before->showGum);
        EXPECT_EQ(arch()->xOffset, before->xOffset);
        EXPECT_EQ(bool(arch()->curvedPath), withArch);
    }
}

// The extractor teeth show at half opacity while their box is on and the window shows; the box off
// or the user's close hides them, whatever the box says; the other teeth keep theirs.
TEST_F(ToothWindow, ExtractorsShowHalfWhileTheirBoxIsOnAndTheWindowShows) {
    vtkActor* extractor = addTooth(QStringLiteral("148"), 10);
    vtkActor* crown = addTooth(QStringLiteral("212"), -10);
    ASSERT_TRUE(extractor && crown);
    Window& w = open();
    mx::teeth::Selection(view).selectToothActor(extractor, false);
    delivered();
    QCheckBox* box = c<QCheckBox>("showExtractorsCheckBox");
    ASSERT_TRUE(box->isEnabled());
    ASSERT_TRUE(box->isChecked());
    const auto opacity = [](vtkActor* actor) { return actor->GetProperty()->GetOpacity(); };
    EXPECT_DOUBLE_EQ(opacity(extractor), 0.5);
    const double crownOpacity = opacity(crown);
    box->click();
    delivered();
    EXPECT_DOUBLE_EQ(opacity(extractor), 0.0);
    box->click();
    delivered();
    EXPECT_DOUBLE_EQ(opacity(extractor), 0.5);
    EXPECT_DOUBLE_EQ(opacity(crown), crownOpacity);
    w.window()->close();
    EXPECT_TRUE(box->isChecked());
    EXPECT_DOUBLE_EQ(opacity(extractor), 0.0);
}

// Changes of the single teeth made in the view show in the window without a refresh by hand: the
// undo of a tooth's scale from the window's keys puts the sliders back, and reopening the window
// after every tooth went shows there is nothing left to delete.
TEST_F(ToothWindow, ShowsTheSingleTeethAsTheViewChangesThem) {
    addTooth(QStringLiteral("21"), 10);
    vtkActor* tooth = addTooth(QStringLiteral("11"));
    Window& w = open();
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    endStep();
    ASSERT_NEAR(value("scaleXSlider"), 11.0, 1e-9);
    drag(c<QSlider>("scaleXSlider"), {12, 14});
    endStep();
    ASSERT_NEAR(scaleOf(mx::teeth::Selection(view).getSelectedToothActor())[0], 1.4, 1e-9);
    w.keyDown(platform::Event::keyEvent(platform::EventType::KeyDown, 0x100108, QStringLiteral("z"), QStringLiteral("z"), platform::KeyCode::Z));
    mxtest::clock().drain();
    ASSERT_NE(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    EXPECT_NEAR(scaleOf(mx::teeth::Selection(view).getSelectedToothActor())[0], 1.1, 1e-9);
    EXPECT_NEAR(value("scaleXSlider"), 11.0, 1e-9);

    EXPECT_TRUE(c("deleteAllButton")->isEnabled());
    w.close();
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    open();
    EXPECT_FALSE(c("deleteAllButton")->isEnabled());
}

// The arch buttons: the point entry starts the teeth-path tool and stops with its button; the
// delete removes the arch and its teeth; the user's close ends the selection and the add mode.
TEST_F(ToothWindow, ArchEntryDeletionAndClose) {
    Window& w = open();
    mx::SRControllerMXAdd controller(filter->srController());
    c<QPushButton>("archAddStopButton")->click();
    delivered();
    EXPECT_TRUE(w.addingArchPoints());
    EXPECT_EQ(controller.mx_getMXCurrentTool(), mx::MXSRToolTeethPath);
    EXPECT_EQ(c<QPushButton>("archAddStopButton")->text(), QStringLiteral("Stop"));
    c<QPushButton>("archAddStopButton")->click();
    delivered();
    EXPECT_FALSE(w.addingArchPoints());
    EXPECT_NE(c<QPushButton>("archAddStopButton")->text(), QStringLiteral("Stop"));

    // The arch picked through the entry: its deletion is offered as soon as it is laid out.
    c<QPushButton>("archAddStopButton")->click();
    delivered();
    for (const auto& p : toothwindowfx::kArchPoints) pick(p);
    ASSERT_TRUE(arch()->curvedPath);
    EXPECT_TRUE(w.addingArchPoints());
    EXPECT_TRUE(c("archDeleteButton")->isEnabled());
    c<QPushButton>("archDeleteButton")->click();
    EXPECT_FALSE(w.addingArchPoints());
    EXPECT_FALSE(arch()->curvedPath);
    EXPECT_TRUE(actors().toothActors.isEmpty());
    EXPECT_FALSE(c("archDeleteButton")->isEnabled());

    // The extraction preview needs a tooth marked for extraction; closing the window leaves it.
    vtkActor* tooth = addTooth(QStringLiteral("11"));
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    delivered();
    EXPECT_FALSE(c("extractPreviewSwitch")->isEnabled());
    c<QCheckBox>("extractCheckBox")->click();
    EXPECT_TRUE(mx::teeth::Placement(view).isToothActorToExtract(tooth));
    ASSERT_TRUE(c("extractPreviewSwitch")->isEnabled());
    c<QCheckBox>("extractPreviewSwitch")->click();
    EXPECT_TRUE(mx::MXTeethProcessState::shared().extractPreviewModeOn);
    w.window()->close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(mx::MXTeethProcessState::shared().extractPreviewModeOn);
    EXPECT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), nullptr);
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());
    EXPECT_FALSE(c<QCheckBox>("extractPreviewSwitch")->isChecked());
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    delivered();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(c<QCheckBox>("extractPreviewSwitch")->isChecked());

    // The switch goes off when its tooth is no longer selected (the add mode clears the
    // selection): the preview ends with it.
    c<QCheckBox>("extractPreviewSwitch")->click();
    ASSERT_TRUE(mx::MXTeethProcessState::shared().extractPreviewModeOn);
    c<QPushButton>("addToothButton")->click();
    delivered();
    EXPECT_TRUE(mx::teeth::ToolModes(view).shouldAddTooth());
    EXPECT_FALSE(c<QCheckBox>("extractPreviewSwitch")->isChecked());
    EXPECT_FALSE(mx::MXTeethProcessState::shared().extractPreviewModeOn);
    w.window()->close();
    EXPECT_FALSE(mx::teeth::ToolModes(view).shouldAddTooth());
}

}  // namespace toothwindow_test
