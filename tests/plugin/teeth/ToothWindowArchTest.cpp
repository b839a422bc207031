// The tooth window with an arch, driven as the user does, in both jaws: the arch picked through the
// window's entry and the teeth-path tool, the entry ended by the arch's deletion, the window after
// undo and redo from its keys, and undo of a change of the arch's teeth ("Tooth Change") giving the
// arch back as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vtkActor.h>

#include "TestSupport.h"
#include "host/records/CPRCurvedPath.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/plugin/teeth/ToothWindowFixture.h"
#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "tests/support/plugin/SRViewFixture.h"

namespace toothwindowarch_test {

using mx::MX3DTeeth;
using mx::SRViewMXTooth;
using mx::SRViewMXToothPath;
using toothwindowfx::kArchPoints;
using Window = mx::MXToothWindowController;

// One arch tooth as the view shows it.
struct ToothPose {
    QString number;
    std::array<double, 3> position, orientation, scale;
};

class ToothWindowArch : public toothwindowfx::ToothWindow {
protected:
    // The window lists `maxillary`'s jaw (the arch takes it at the next refresh).
    void useJaw(bool maxillary) {
        open();
        c<QRadioButton>(maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
        ASSERT_EQ(arch()->isMaxillary, maxillary);
    }
    mx::SRControllerMXAdd tools() const { return mx::SRControllerMXAdd(filter->srController()); }
    // "Add arch points", then `count` points of the arch picked from one side to the other (three:
    // both ends and the front; four: without the front).
    void pickArch(int count) {
        c<QPushButton>("archAddStopButton")->click();
        ASSERT_EQ(tools().mx_getMXCurrentTool(), mx::MXSRToolTeethPath);
        const std::vector<int> order = count == 3 ? std::vector<int>{0, 2, 4} : count == 4 ? std::vector<int>{0, 1, 3, 4} : std::vector<int>{0, 1, 2, 3, 4};
        for (int k = 0; k < count && k < int(order.size()); ++k) pick(kArchPoints[order[k]]);
    }
    // Five points picked, the entry stopped with its button, the step ended.
    void buildArchThroughTheWindow() {
        pickArch(5);
        c<QPushButton>("archAddStopButton")->click();
        ASSERT_EQ(actors().toothArchActors.size(), 14);
        endStep();
    }
    // The undo keys of the window (left Command; Shift and left Command).
    void key(const char* characters, quint64 flags) {
        win().keyDown(platform::Event::keyEvent(platform::EventType::KeyDown, flags, QString::fromLatin1(characters), QStringLiteral("z"),
                                                platform::KeyCode::Z));
        mxtest::clock().drain();
        endStep();
    }
    void undoKey() { key("z", 0x100108); }
    void redoKey() { key("Z", 0x12010A); }
    // A press and release on a tooth in the view's actor mode (the tooth does not move).
    void press(vtkActor* tooth) {
        mx::view3d::ActorHandlers::mouseDown(view, tooth);
        mx::view3d::ActorHandlers::released(view, tooth);
    }
    std::vector<ToothPose> archPoses() const {
        std::vector<ToothPose> poses;
        for (const mx::MXActorPtr& actor : actors().toothArchActors) {
            ToothPose p;
            p.number = actors().toothActorNumbers.value(actors().toothActors.indexOf(actor));
            for (int k = 0; k < 3; ++k) {
                p.position[k] = actor->GetPosition()[k];
                p.orientation[k] = actor->GetOrientation()[k];
                p.scale[k] = actor->GetScale()[k];
            }
            poses.push_back(p);
        }
        return poses;
    }
    static void expectSamePoses(const std::vector<ToothPose>& actual, const std::vector<ToothPose>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE("arch tooth " + std::to_string(i) + " " + expected[i].number.toStdString());
            EXPECT_EQ(actual[i].number, expected[i].number);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(actual[i].position[k], expected[i].position[k], 1e-6);
                EXPECT_NEAR(actual[i].orientation[k], expected[i].orientation[k], 1e-6);
                EXPECT_NEAR(actual[i].scale[k], expected[i].scale[k], 1e-9);
            }
        }
    }
    // The arch tooth of a tooth number ("14"), null when the arch has none.
    vtkActor* archTooth(const QString& number) const {
        const int index = arch()->actorForToothNumber.value(number, -1);
        return index >= 0 && index < actors().toothArchActors.size() ? actors().toothArchActors[index].GetPointer() : nullptr;
    }
};

// The third picked point lays the arch out and the window shows it at once, while the entry goes
// on: the arch can be deleted, its teeth too; two points build nothing.
TEST_F(ToothWindowArch, ThePickedArchShowsInTheWindowDuringTheEntry) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        useJaw(maxillary);
        Window& w = win();
        c<QPushButton>("archAddStopButton")->click();
        pick(kArchPoints[0]);
        pick(kArchPoints[4]);
        EXPECT_TRUE(actors().toothActors.isEmpty());
        for (const char* name : {"archDeleteButton", "deleteAllButton", "exportButton2"}) EXPECT_FALSE(c(name)->isEnabled()) << name;
        pick(kArchPoints[2]);
        ASSERT_EQ(actors().toothArchActors.size(), 14);
        EXPECT_TRUE(actors().toothActorNumbers.first().startsWith(QLatin1Char(maxillary ? '1' : '4')));
        for (const char* name : {"archDeleteButton", "deleteAllButton", "exportButton2"}) EXPECT_TRUE(c(name)->isEnabled()) << name;
        // With no tooth selected the scale acts on the whole arch.
        EXPECT_TRUE(c<QCheckBox>("globalCheckBox")->isChecked());
        EXPECT_TRUE(w.addingArchPoints());
        EXPECT_EQ(c<QPushButton>("archAddStopButton")->text(), QStringLiteral("Stop"));
        EXPECT_EQ(tools().mx_getMXCurrentTool(), mx::MXSRToolTeethPath);
        c<QPushButton>("archDeleteButton")->click();
        endStep();
    }
}

// The arch's shape radios: each gives the arch's teeth its shape (the suffix of their numbers).
TEST_F(ToothWindowArch, TheShapeRadiosGiveTheArchsTeethTheirShape) {
    buildArch(6);
    open();
    const struct {
        const char* radio;
        const char* shape;
    } cases[] = {{"archDentureRadioButton", "3"}, {"archCrownRadioButton", "1"}, {"archWaxUpShellRadioButton", ""}, {"archCrownRadioButton", "1"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.radio);
        c<QRadioButton>(k.radio)->click();
        mxtest::clock().drain();
        EXPECT_EQ(arch()->toothShapeNumber, QString::fromLatin1(k.shape));
        ASSERT_EQ(actors().toothArchActors.size(), 6);
        for (const QString& number : actors().toothActorNumbers) EXPECT_EQ(number.mid(2), QString::fromLatin1(k.shape)) << number.toStdString();
        EXPECT_TRUE(c<QRadioButton>(k.radio)->isChecked());
    }
}

// Deleting the arch during the point entry, with the teeth-path tool's delete key or the window's
// button, ends the entry: the tool before it comes back and the window shows the idle state; a new
// entry returns to that tool too.
TEST_F(ToothWindowArch, DeletingTheArchEndsThePointEntry) {
    struct Case {
        bool maxillary;
        bool key;
        int points;
    };
    const Case cases[] = {{true, true, 3}, {false, true, 3}, {true, true, 5}, {true, false, 4}, {false, false, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.maxillary ? "maxilla" : "mandible") << (k.key ? ", delete key" : ", button") << ", "
                                        << k.points << " points");
        useJaw(k.maxillary);
        Window& w = win();
        const long before = tools().mx_getMXCurrentTool();
        ASSERT_NE(before, mx::MXSRToolTeethPath);
        pickArch(k.points);
        ASSERT_EQ(actors().toothArchActors.size(), 14);
        if (k.key) {
            const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::MXSRToolTeethPath);
            ASSERT_TRUE(handlers && handlers->deleteKey);
            handlers->deleteKey(view);
        } else {
            c<QPushButton>("archDeleteButton")->click();
        }
        mxtest::clock().drain();
        EXPECT_TRUE(actors().toothActors.isEmpty());
        EXPECT_EQ(SRViewMXToothPath(view).archUserNumberOfPoints(), 0);
        EXPECT_FALSE(w.addingArchPoints());
        EXPECT_NE(c<QPushButton>("archAddStopButton")->text(), QStringLiteral("Stop"));
        EXPECT_FALSE(c("archProgressIndicator")->isVisibleTo(w.window()));
        EXPECT_FALSE(c("archDeleteButton")->isEnabled());
        EXPECT_TRUE(c("archAddStopButton")->isEnabled());
        EXPECT_EQ(tools().mx_getMXCurrentTool(), before);
        // A new entry and its stop return to the same tool.
        c<QPushButton>("archAddStopButton")->click();
        EXPECT_EQ(tools().mx_getMXCurrentTool(), mx::MXSRToolTeethPath);
        c<QPushButton>("archAddStopButton")->click();
        EXPECT_EQ(tools().mx_getMXCurrentTool(), before);
        endStep();
    }
}

// Undo and redo from the window's keys: the arch's sliders show the values the arch has again.
TEST_F(ToothWindowArch, UndoAndRedoShowTheArchsValuesInTheSliders) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        useJaw(maxillary);
        buildArchThroughTheWindow();
        drag(c<QSlider>("archX"), {1.0, 2.0});
        endStep();
        drag(c<QSlider>("archXTiltSlider"), {3.0});
        endStep();

        undoKey();
        EXPECT_DOUBLE_EQ(arch()->xTilt, 0.0);
        EXPECT_NEAR(value("archXTiltSlider"), 0.0, 1e-9);
        EXPECT_NEAR(value("archX"), 2.0, 1e-9);
        undoKey();
        EXPECT_DOUBLE_EQ(arch()->xOffset, 0.0);
        EXPECT_NEAR(value("archX"), 0.0, 1e-9);
        EXPECT_EQ(actors().toothArchActors.size(), 14);
        redoKey();
        EXPECT_NEAR(value("archX"), 2.0, 1e-9);
        redoKey();
        EXPECT_NEAR(value("archXTiltSlider"), 3.0, 1e-9);
        c<QPushButton>("archDeleteButton")->click();
        endStep();
    }
}

// A change of the arch's teeth ("Tooth Change": one tooth's scale, the scale of all teeth, every
// tooth deleted) is undone from the window's keys: the arch comes back whole, each tooth as it
// was, its custom positions with it; redo makes the change again.
TEST_F(ToothWindowArch, UndoOfAChangeOfTheArchsTeethGivesTheArchBack) {
    struct Case {
        const char* name;
        std::function<void()> change;
        // What the change left, checked after the change and after redo.
        std::function<void()> expectChanged;
        // The change was made on a selected arch tooth.
        bool selected = true;
    };
    const auto premolar = [this] { return arch()->isMaxillary ? QStringLiteral("15") : QStringLiteral("45"); };
    const auto selectPremolar = [this, premolar] {
        vtkActor* tooth = archTooth(premolar());
        ASSERT_NE(tooth, nullptr);
        press(tooth);
        ASSERT_EQ(mx::teeth::Selection(view).getSelectedToothActor(), tooth);
    };
    const std::vector<Case> cases{
        {"one tooth's X scale",
         [this, selectPremolar] {
             selectPremolar();
             drag(c<QSlider>("scaleXSlider"), {13.0, 14.0});
         },
         [this, premolar] {
             ASSERT_NE(archTooth(premolar()), nullptr);
             EXPECT_NEAR(archTooth(premolar())->GetScale()[0], 1.4, 1e-9);
             EXPECT_TRUE(arch()->toothExtraPropsDictionary.contains(premolar()));
             EXPECT_EQ(actors().toothArchActors.size(), 14);
         }},
        {"all teeth",
         [this, selectPremolar] {
             selectPremolar();
             Window::setSliderValue(c<QSlider>("scaleXSlider"), 14.0);
             c<QCheckBox>("globalCheckBox")->click();
         },
         [this] {
             EXPECT_EQ(actors().toothArchActors.size(), 14);
             for (const mx::MXActorPtr& tooth : actors().toothArchActors) EXPECT_NEAR(tooth->GetScale()[0], 1.4, 1e-9);
         }},
        {"delete all", [this] { c<QPushButton>("deleteAllButton")->click(); },
         [this] {
             EXPECT_TRUE(actors().toothActors.isEmpty());
             EXPECT_EQ(SRViewMXToothPath(view).archUserNumberOfPoints(), 0);
             EXPECT_TRUE(arch()->toothExtraPropsDictionary.isEmpty());
         },
         false},
        {"delete arch", [this] { c<QPushButton>("archDeleteButton")->click(); },
         [this] {
             EXPECT_TRUE(actors().toothActors.isEmpty());
             EXPECT_EQ(SRViewMXToothPath(view).archUserNumberOfPoints(), 0);
             EXPECT_FALSE(c("archDeleteButton")->isEnabled());
         },
         false},
    };
    for (const bool maxillary : {true, false})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla, " : "mandible, ") + k.name);
            useJaw(maxillary);
            buildArchThroughTheWindow();
            // A dragged tooth stands apart from its layout: its custom position must come back too.
            vtkActor* dragged = archTooth(maxillary ? QStringLiteral("21") : QStringLiteral("31"));
            ASSERT_NE(dragged, nullptr);
            mx::view3d::ActorHandlers::mouseDown(view, dragged);
            dragged->AddPosition(0.5, -0.25, 0.0);
            mx::view3d::ActorHandlers::released(view, dragged);
            endStep();
            const std::vector<ToothPose> before = archPoses();
            const QVariantMap customBefore = arch()->toothExtraPropsDictionary;
            ASSERT_EQ(customBefore.size(), 1);
            const std::array<double, 3> scaleBefore = teeth().getToothScale();
            const int pointsBefore = SRViewMXToothPath(view).archUserNumberOfPoints();

            k.change();
            endStep();
            k.expectChanged();

            undoKey();
            expectSamePoses(archPoses(), before);
            EXPECT_EQ(arch()->toothExtraPropsDictionary, customBefore);
            EXPECT_EQ(teeth().getToothScale(), scaleBefore);
            EXPECT_EQ(SRViewMXToothPath(view).archUserNumberOfPoints(), pointsBefore);
            EXPECT_TRUE(arch()->curvedPath);
            EXPECT_TRUE(c("archDeleteButton")->isEnabled());
            if (k.selected) {
                // The tooth selected before the change is selected again.
                vtkActor* selected = mx::teeth::Selection(view).getSelectedToothActor();
                ASSERT_NE(selected, nullptr);
                EXPECT_EQ(selected, archTooth(premolar()));
            }
            redoKey();
            k.expectChanged();
            undoKey();
            expectSamePoses(archPoses(), before);
            EXPECT_EQ(arch()->toothExtraPropsDictionary, customBefore);
            c<QPushButton>("archDeleteButton")->click();
            endStep();
            if (HasFailure()) return;
        }
}

// A change of the arch's size (its size slider, the master slider, one axis slider, with no tooth
// selected) is undone whole: the teeth at their size again, the scale of new teeth and the arch's
// automatic scale as they were, the size slider showing it; with and without automatic scale.
TEST_F(ToothWindowArch, UndoOfTheArchsSizeGivesItBack) {
    struct Case {
        const char* slider;
        double move;
    };
    const Case cases[] = {{"archSize", 2.0}, {"scaleSlider", -1.5}, {"scaleZSlider", 1.0}};
    for (const bool maxillary : {true, false})
        for (const bool automatic : {true, false})
            for (const Case& k : cases) {
                SCOPED_TRACE(testing::Message() << (maxillary ? "maxilla, " : "mandible, ") << (automatic ? "automatic scale, " : "fixed scale, ")
                                                << k.slider);
                useJaw(maxillary);
                buildArchThroughTheWindow();
                if (!automatic) {
                    c<QCheckBox>("archAutoScaleCheckBox")->click();
                    endStep();
                }
                ASSERT_EQ(arch()->isScaleAuto, automatic);
                const std::vector<ToothPose> before = archPoses();
                const std::array<double, 3> scaleBefore = teeth().getToothScale();
                const double sizeBefore = value("archSize");

                drag(c<QSlider>(k.slider), {value(k.slider) + k.move});
                endStep();
                EXPECT_FALSE(arch()->isScaleAuto);
                EXPECT_NE(teeth().getToothScale(), scaleBefore);

                undoKey();
                expectSamePoses(archPoses(), before);
                for (int a = 0; a < 3; ++a) EXPECT_NEAR(teeth().getToothScale()[a], scaleBefore[a], 1e-12) << a;
                EXPECT_EQ(arch()->isScaleAuto, automatic);
                EXPECT_EQ(c<QCheckBox>("archAutoScaleCheckBox")->isChecked(), automatic);
                EXPECT_NEAR(value("archSize"), sizeBefore, 1e-9);
                c<QPushButton>("archDeleteButton")->click();
                arch()->isScaleAuto = true;
                endStep();
                if (HasFailure()) return;
            }
}

// The user's mouse on the arch's scale sliders (the arch's size, the master scale and one axis
// slider for every tooth, no tooth selected) goes through the arch edit of teeth::Scale: one undo
// step a drag, the arch's automatic scale off (the window shows it once the change is announced),
// the gum bar hidden through the drag and shown again at its end; undo gives the arch, its scale
// and its gum bar back; a key on the slider scales the arch without a step. A refresh after the
// drag takes no step and announces nothing. Both jaws.
TEST_F(ToothWindowArch, MouseDragsOnTheArchsScaleSlidersAreOneStepEach) {
    const struct {
        const char* tab;
        const char* slider;
        const char* allTeeth;
    } cases[] = {{"archTab", "archSize", nullptr}, {"singleTab", "scaleSlider", "globalCheckBox"}, {"singleTab", "scaleYSlider", "globalYCheckBox"}};
    for (const bool maxillary : {true, false})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla, " : "mandible, ") + k.slider);
            useJaw(maxillary);
            buildArchThroughTheWindow();
            auto* tabs = win().window()->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            tabs->setCurrentWidget(c<QWidget>(k.tab));
            if (k.allTeeth && !c<QCheckBox>(k.allTeeth)->isChecked()) panelfx::click(c<QCheckBox>(k.allTeeth));
            arch()->showGum = true;
            endStep();
            ASSERT_TRUE(arch()->isScaleAuto);
            QSlider* slider = c<QSlider>(k.slider);
            ASSERT_TRUE(slider->isVisible());
            const std::vector<ToothPose> before = archPoses();
            const std::array<double, 3> scaleBefore = teeth().getToothScale();

            panelfx::mouse(slider, QEvent::MouseButtonPress, panelfx::handleRect(slider).center(), Qt::LeftButton, Qt::LeftButton);
            panelfx::mouse(slider, QEvent::MouseMove, panelfx::pointForValue(slider, slider->maximum() - 10), Qt::NoButton, Qt::LeftButton);
            EXPECT_FALSE(arch()->showGum);
            panelfx::mouse(slider, QEvent::MouseButtonRelease, panelfx::pointForValue(slider, slider->maximum() - 10), Qt::LeftButton, Qt::NoButton);
            EXPECT_TRUE(arch()->showGum);
            EXPECT_FALSE(arch()->isScaleAuto);
            EXPECT_TRUE(c<QCheckBox>("archAutoScaleCheckBox")->isChecked());
            mxtest::clock().drain();
            EXPECT_FALSE(c<QCheckBox>("archAutoScaleCheckBox")->isChecked());
            EXPECT_NE(teeth().getToothScale(), scaleBefore);
            EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
            EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [this] { win().configure(); }));
            endStep();

            undoKey();
            expectSamePoses(archPoses(), before);
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(teeth().getToothScale()[a], scaleBefore[a], 1e-12) << a;
            EXPECT_TRUE(arch()->isScaleAuto);
            EXPECT_TRUE(arch()->showGum);
            endStep();

            // A key on the slider scales the arch without a step of its own.
            QTest::keyClick(slider, Qt::Key_Right);
            mxtest::clock().drain();
            EXPECT_NE(teeth().getToothScale(), scaleBefore);
            EXPECT_FALSE(c<QCheckBox>("archAutoScaleCheckBox")->isChecked());
            EXPECT_TRUE(registrations().isEmpty());
            c<QPushButton>("archDeleteButton")->click();
            arch()->isScaleAuto = true;
            endStep();
            if (HasFailure()) return;
        }
}

// Where the arch's teeth lie: the centre of each arch tooth's bounds.
std::vector<std::array<double, 3>> toothCentres(const mx::teeth::ActorSet& set) {
    std::vector<std::array<double, 3>> centres;
    for (const mx::MXActorPtr& actor : set.toothArchActors) {
        double b[6];
        actor->GetBounds(b);
        centres.push_back({(b[0] + b[1]) / 2.0, (b[2] + b[3]) / 2.0, (b[4] + b[5]) / 2.0});
    }
    return centres;
}

// The largest distance a tooth centre moved between two layouts of as many teeth.
double largestMove(const std::vector<std::array<double, 3>>& from, const std::vector<std::array<double, 3>>& to) {
    double largest = 0.0;
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        largest = std::max(largest, std::hypot(to[i][0] - from[i][0], to[i][1] - from[i][1], to[i][2] - from[i][2]));
    return largest;
}

// The largest distance a node of the curve moved.
double largestNodeMove(const std::vector<N3Vector>& from, const std::vector<N3Vector>& to) {
    double largest = from.size() == to.size() ? 0.0 : 1e9;
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) largest = std::max(largest, std::hypot(to[i].x - from[i].x, to[i].y - from[i].y, to[i].z - from[i].z));
    return largest;
}

// An edit of the arch record made through the view's arch editor, with no tooth window, lays the
// arch's teeth out anew where the window's slider puts them (a shift moves every tooth by the shift,
// the lower jaw's Z downwards; a tilt or a middle offset moves them too) and the edit back lays
// them out as they were. The same edit in another view's editor lays that view's arch out (its
// curve moved) and leaves this view's teeth where they are. Both jaws.
TEST_F(ToothWindowArch, ArchEditsLayTheTeethOutWithoutTheWindow) {
    using Editor = mx::teeth::RecordEditor;
    struct Case {
        const char* slider;
        void (Editor::*edit)(double);
        double value;
        // Every tooth centre moves by this (Z for the upper jaw; the lower jaw's goes the other way);
        // null when the edit moves the teeth otherwise.
        const std::array<double, 3>* shift;
        // The edit moves the arch's curve (the middle offset moves the teeth along it).
        bool movesCurve;
    };
    static const std::array<double, 3> alongX{2.0, 0.0, 0.0}, alongZ{0.0, 0.0, 1.5};
    const Case cases[] = {{"archX", &Editor::setShiftX, 2.0, &alongX, true},
                          {"archZ", &Editor::setShiftZ, 1.5, &alongZ, true},
                          {"archXTiltSlider", &Editor::setXTilt, 8.0, nullptr, true},
                          {"midPosition", &Editor::setMidOffset, 3.0, nullptr, false}};
    auto& state = mx::MXSRViewPlanState::forView(view).feature<mx::MXTeethViewState>();
    for (const bool maxillary : {true, false})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla, " : "mandible, ") + k.slider);
            if (state.toothWindow) state.toothWindow->close();
            state.toothWindow.reset();
            arch()->isMaxillary = maxillary;
            buildArch();
            const std::vector<ToothPose> before = archPoses();
            const auto centresBefore = toothCentres(actors());

            (mx::teeth::Arch(view).editor().*(k.edit))(k.value);
            EXPECT_EQ(state.toothWindow, nullptr);
            const std::vector<ToothPose> edited = archPoses();
            const auto centresEdited = toothCentres(actors());
            ASSERT_EQ(centresEdited.size(), centresBefore.size());
            EXPECT_GT(largestMove(centresBefore, centresEdited), 0.5);
            if (k.shift)
                for (size_t i = 0; i < centresBefore.size(); ++i)
                    for (int a = 0; a < 3; ++a) {
                        const double expected = a == 2 && !maxillary ? -(*k.shift)[a] : (*k.shift)[a];
                        EXPECT_NEAR(centresEdited[i][a] - centresBefore[i][a], expected, 1e-6) << "tooth " << i << " axis " << a;
                    }

            // Edited back: the teeth lie as before.
            (mx::teeth::Arch(view).editor().*(k.edit))(0.0);
            expectSamePoses(archPoses(), before);

            // Another view's arch follows its own editor; this view's teeth stay. The other view
            // gone, nothing observes on its behalf.
            const size_t observers = platform::NotificationCenter::defaultCenter().observerCount();
            {
                auto other = mxtest::blockController();
                SRView* otherView = other->view();
                SRViewMXTooth(otherView).load3DTooth();
                std::shared_ptr<MX3DTeeth> otherArch = SRViewMXTooth(otherView).get3DTeeth();
                otherArch->isMaxillary = maxillary;
                SRViewMXToothPath(otherView).teethPathPointTool()->start();
                for (const auto& p : kArchPoints) SRViewMXToothPath(otherView).addTeethPathPoint(p.data());
                ASSERT_TRUE(otherArch->curvedPath);
                const std::vector<N3Vector> otherNodes = otherArch->curvedPath->nodes();
                (mx::teeth::Arch(otherView).editor().*(k.edit))(k.value);
                ASSERT_TRUE(otherArch->curvedPath);
                if (k.movesCurve) {
                    EXPECT_GT(largestNodeMove(otherNodes, otherArch->curvedPath->nodes()), 0.1);
                }
                expectSamePoses(archPoses(), before);
                SRViewMXToothPath(otherView).closeAndReleaseMXTeethPointTool();
            }
            EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers);

            // The window's slider puts the teeth where the editor did.
            useJaw(maxillary);
            drag(c<QSlider>(k.slider), {k.value});
            expectSamePoses(archPoses(), edited);
            c<QPushButton>("archDeleteButton")->click();
            endStep();
            if (HasFailure()) return;
        }
}

// The user's mouse on an arch slider of the window is one undo step, a click on its handle as a
// drag (pressed, moved twice, released), whose undo lays the teeth out exactly as before; a key on
// the slider moves the teeth without a step of its own; the position and shape resets are one step
// each, undone to the teeth as before, the X offsets' reset none. Both jaws.
TEST_F(ToothWindowArch, MouseKeysAndResetsOnTheArchSlidersKeepTheirUndoSteps) {
    for (const bool maxillary : {true, false})
        for (const char* name : {"archXTiltSlider", "midPosition", "arch3ROffsetSlider"}) {
            SCOPED_TRACE(std::string(maxillary ? "maxilla, " : "mandible, ") + name);
            useJaw(maxillary);
            buildArchThroughTheWindow();
            auto* tabs = win().window()->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            tabs->setCurrentWidget(c<QWidget>("archTab"));
            QSlider* slider = c<QSlider>(name);
            ASSERT_TRUE(slider->isVisible());
            ASSERT_GT(slider->width(), 60);
            const std::vector<ToothPose> before = archPoses();
            const auto centresBefore = toothCentres(actors());

            const int target = slider->maximum() * 3 / 10;
            // Pressed and held: the drag has begun.
            panelfx::mouse(slider, QEvent::MouseButtonPress, panelfx::handleRect(slider).center(), Qt::LeftButton, Qt::LeftButton);
            ASSERT_TRUE(slider->isSliderDown());
            panelfx::mouse(slider, QEvent::MouseButtonRelease, panelfx::handleRect(slider).center(), Qt::LeftButton, Qt::NoButton);
            EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
            endStep();
            filter->menu().undo();
            endStep();
            expectSamePoses(archPoses(), before);
            // The press, two moves, the release.
            panelfx::drag(slider, target, 2);
            mxtest::clock().drain();
            EXPECT_FALSE(slider->isSliderDown());
            EXPECT_GT(Window::sliderValue(slider), 0.5);
            EXPECT_GT(largestMove(centresBefore, toothCentres(actors())), 0.1);
            EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
            endStep();
            const std::vector<ToothPose> dragged = archPoses();
            undoKey();
            expectSamePoses(archPoses(), before);
            EXPECT_NEAR(Window::sliderValue(slider), 0.0, 1e-9);
            redoKey();
            expectSamePoses(archPoses(), dragged);

            // A key: the teeth move, no step is taken.
            const auto centresBeforeKey = toothCentres(actors());
            QTest::keyClick(slider, Qt::Key_Right);
            mxtest::clock().drain();
            EXPECT_GT(largestMove(centresBeforeKey, toothCentres(actors())), 1e-3);
            EXPECT_TRUE(registrations().isEmpty());
            endStep();

            // The resets: one step each, undone to the teeth as they were.
            for (const char* reset : {"resetAllPositionSlidersButton", "resetAllShape2SlidersButton", "archResetAllXOffsetButton"}) {
                SCOPED_TRACE(reset);
                c<QSlider>("archSpeeOffsetSlider")->setValue(20);
                c<QSlider>("archZSmoothSlider")->setValue(40);
                c<QSlider>("arch3ROffsetSlider")->setValue(15);
                endStep();
                const std::vector<ToothPose> beforeReset = archPoses();
                c<QPushButton>(reset)->click();
                const QStringList steps = registrations();
                endStep();
                if (std::string(reset) == "archResetAllXOffsetButton") {
                    // The X offsets' reset takes no step of its own.
                    EXPECT_TRUE(steps.isEmpty());
                    continue;
                }
                EXPECT_EQ(steps, QStringList{QStringLiteral("registerUndoMXTeeth")});
                undoKey();
                expectSamePoses(archPoses(), beforeReset);
            }
            c<QPushButton>("archDeleteButton")->click();
            endStep();
            if (HasFailure()) return;
        }
}

// The window shows an edit of the arch made through the view's arch editor, not through the window,
// by itself: with no arch laid out yet (nothing laid out anew) and with one.
TEST_F(ToothWindowArch, TheWindowShowsArchEditsMadeElsewhere) {
    for (const bool laidOut : {false, true}) {
        SCOPED_TRACE(laidOut ? "an arch" : "no arch yet");
        open();
        if (laidOut) buildArch();
        ASSERT_EQ(bool(arch()->curvedPath), laidOut);
        ASSERT_NEAR(value("archXTiltSlider"), 0.0, 1e-9);
        mx::teeth::Arch(view).editor().setXTilt(5.0);
        EXPECT_NEAR(value("archXTiltSlider"), 0.0, 1e-9) << "shown inside the edit";
        delivered();
        EXPECT_NEAR(value("archXTiltSlider"), 5.0, 1e-9);
        mx::teeth::Arch(view).editor().setNumberOfTeeth(9);
        // The arch is laid out anew by the edit itself, before anyone is told.
        if (laidOut) EXPECT_EQ(actors().toothArchActors.size(), 9);
        delivered();
        EXPECT_EQ(c<QComboBox>("archNumberOfTeethPopUpButton")->currentText(), QStringLiteral("9"));
        mx::teeth::Arch(view).editor().resetPosition(false);
        delivered();
        EXPECT_NEAR(value("archXTiltSlider"), 0.0, 1e-9);
        if (laidOut) {
            EXPECT_EQ(actors().toothArchActors.size(), 9);
        }
    }
}

// The arch teeth follow the arch record's edits in each workspace of the view, once: the workspace
// ended and started twice on the same view, an edit at a slider's press lays the arch out once (one
// snapshot) with the teeth moved by the shift; between two workspaces nothing observes.
TEST_F(ToothWindowArch, EachWorkspaceOfTheViewFollowsTheArchEditsOnce) {
    mx::SRViewMXAdd add(view);
    add.mx_windowWillClose();
    // Between the workspaces nothing observes on the view's behalf.
    const size_t observersBetween = platform::NotificationCenter::defaultCenter().observerCount();
    mx::SRViewMXToothPath(view).loadMXTeethPointTool();
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observersBetween);
    add.mx_configure();
    add.mx_configure();
    buildArch();
    const auto before = toothCentres(actors());
    mx::teeth::Arch(view).editor(true).setShiftX(2.0);
    EXPECT_EQ(registrations(), QStringList{QStringLiteral("registerUndoMXTeeth")});
    const auto after = toothCentres(actors());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i][0] - before[i][0], 2.0, 1e-6) << "tooth " << i;
}


// A new count of teeth chosen in the pop-up (by its keys, as the user does) is one undo step, in both
// jaws: Undo gives the old count back; after an Undo, a new count ends what Redo could give back, so
// the redo key never throws the new count away for an older state.
TEST_F(ToothWindowArch, ANewCountOfTeethIsOneUndoStepAndEndsTheRedo) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        useJaw(maxillary);
        buildArchThroughTheWindow();
        auto* count = c<QComboBox>("archNumberOfTeethPopUpButton");
        ASSERT_NE(count, nullptr);
        ASSERT_EQ(count->currentText(), QStringLiteral("14"));

        // A slider's step, undone: Redo could give it back.
        drag(c<QSlider>("archXTiltSlider"), {2.0, 4.0});
        endStep();
        undoKey();
        ASSERT_TRUE(filter->undoManager()->undoManager()->canRedo());

        // Two teeth fewer, from the pop-up's keys.
        count->setFocus();
        QTest::keyClick(count, Qt::Key_Up);
        endStep();
        QTest::keyClick(count, Qt::Key_Up);
        endStep();
        EXPECT_EQ(arch()->numberOfTeeth, 12);
        EXPECT_EQ(actors().toothArchActors.size(), 12);
        EXPECT_FALSE(filter->undoManager()->undoManager()->canRedo());
        redoKey();
        EXPECT_EQ(arch()->numberOfTeeth, 12);
        EXPECT_EQ(actors().toothArchActors.size(), 12);
        EXPECT_EQ(arch()->xTilt, 0.0);

        // Undo goes back step by step: 13 teeth, then 14, each with the pop-up showing it.
        undoKey();
        EXPECT_EQ(arch()->numberOfTeeth, 13);
        undoKey();
        EXPECT_EQ(arch()->numberOfTeeth, 14);
        EXPECT_EQ(actors().toothArchActors.size(), 14);
        EXPECT_EQ(count->currentText(), QStringLiteral("14"));
        c<QPushButton>("archDeleteButton")->click();
        endStep();
        if (HasFailure()) return;
    }
}

// Each X-offset slider of the arch has its label beside it, on its left in its row: the side it moves
// ("3 R", "3 L") for the teeth pairs, "Midline" for the middle.
TEST_F(ToothWindowArch, EachXOffsetSliderIsLabelledWithItsSide) {
    open();
    auto* slider0 = c<QSlider>("arch0OffsetSlider");
    ASSERT_NE(slider0, nullptr);
    auto* grid = qobject_cast<QGridLayout*>(slider0->parentWidget()->layout()->itemAt(0)->layout());
    ASSERT_NE(grid, nullptr);
    auto labelLeftOf = [grid](QWidget* slider) -> QString {
        const int index = grid->indexOf(slider);
        if (index < 0) return QStringLiteral("<not in the grid>");
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        if (column == 0) return QStringLiteral("<first column>");
        QLayoutItem* left = grid->itemAtPosition(row, column - 1);
        auto* label = left ? qobject_cast<QLabel*>(left->widget()) : nullptr;
        return label ? label->text() : QStringLiteral("<no label>");
    };
    EXPECT_EQ(labelLeftOf(slider0), QStringLiteral("Midline"));
    for (int p = 1; p <= 7; ++p)
        for (const char side : {'R', 'L'}) {
            const QByteArray name = QStringLiteral("arch%1%2OffsetSlider").arg(p).arg(QLatin1Char(side)).toLatin1();
            auto* slider = c<QSlider>(name.constData());
            ASSERT_NE(slider, nullptr) << name.constData();
            EXPECT_EQ(labelLeftOf(slider), QStringLiteral("%1 %2").arg(p).arg(QLatin1Char(side))) << name.constData();
        }
}
}  // namespace toothwindowarch_test
