// The guide settings window in a planning run's 3D view (a box as the working model, guide nodes on
// its top, implants in the plan): the refresh's enabling table, the end-of-editing dispatcher
// (setter, undo step, the built-guide question), the undo keys, the resolution and insertion
// sliders, the undercut and antagonist panels, the tab lock while a build runs, and the window's
// services.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QTest>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "tests/support/ScriptedResponder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/GuideBoxFixture.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "platform/Announcements.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/GuideUndercuts.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/SettingsEdits.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace guidewindow_test {

using namespace mx;
using guide::SliderEvent;

class GuideWindow : public pluginfx::GuideOnBoxTest {
protected:
    void SetUp() override {
        GuideOnBoxTest::SetUp();
        if (HasFatalFailure()) return;
        addImplant(0.25f, false);
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return guide::SurfaceVolumeHost::readyType(view) != 0; }));
        window = std::make_unique<MXTSDrillGuideWindowController>(view);
        filter->undoManager()->clearRegistrations();
    }
    void TearDown() override {
        window.reset();
        GuideOnBoxTest::TearDown();
    }
    void addImplant(float position, bool discarded) {
        auto record = implantRecord(position, 16);
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        const double collar[3] = {position * 10.0, 0.0, kTop - 4.0}, tangent[3] = {0, 0, -1};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        record->setDrillSleeve(sleeve);
        record->setDiscardFromDrillguide(discarded);
        filter->implantRecords().transverseViewDataDic.insert(MXPluginHub::ftspKeyWithFtsp(position), record);
    }
    template <class T = QWidget>
    T* w(const char* name) const {
        T* control = window->control<T>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool on(const char* name) const { return w(name)->isEnabled(); }
    // Types `text` into a field and ends the editing there (Return).
    void type(const char* field, const QString& text) { panelfx::type(w<QLineEdit>(field), text); }
    size_t undoSteps() const { return filter->undoManager()->registrations().size(); }

    std::unique_ptr<MXTSDrillGuideWindowController> window;
};

// ---- Refresh --------------------------------------------------------------------------------------

TEST_F(GuideWindow, TheRefreshEnablesTheButtonsByRenderModeAndElements) {
    const struct {
        int elements;
        qint64 renderMode;
        bool build, exportOn, refreshArch, deleteOn, preview, nodes;
    } cases[] = {
        {3, 1, true, false, true, true, true, true},    // preview of a path
        {3, 0, true, true, false, true, false, true},   // built guide shown
        {1, 1, false, false, false, true, true, true},  // one node: nothing to build, no model fallback
        {0, 1, true, false, false, false, true, false}, // no node, the working model: built from it
        {0, 0, true, true, false, true, true, false},   // built from the model: still "(preview)" (no element)
    };
    for (const auto& c : cases) {
        while (int(guide->drillGuideElements.size()) > c.elements) guide->removeDrillGuideNodeAtIndex(int(guide->drillGuideElements.size()) - 1);
        guide->renderMode = c.renderMode;
        window->configure();
        const std::string at = "elements " + std::to_string(c.elements) + " mode " + std::to_string(c.renderMode);
        EXPECT_EQ(on("generateButton"), c.build) << at;
        EXPECT_EQ(w<QPushButton>("generateButton")->text(), QStringLiteral("Build")) << at;
        EXPECT_EQ(on("exportButton"), c.exportOn) << at;
        EXPECT_EQ(on("refreshArchButton"), c.refreshArch) << at;
        EXPECT_EQ(on("deleteButton"), c.deleteOn) << at;
        EXPECT_EQ(window->window()->windowTitle().contains(QStringLiteral("(preview)")), c.preview) << at;
        for (const char* node : {"pointPopUp", "pointDeleteButton", "pointAxOffsetTextField", "pointAxOffsetStepper"})
            EXPECT_EQ(on(node), c.nodes) << at << " " << node;
        EXPECT_EQ(w<QComboBox>("pointPopUp")->count(), c.elements) << at;
        EXPECT_EQ(w<QLineEdit>("numberOf3DPointsTextField")->text(), QString::number(guide->point3DPositionArray.size())) << at;
        if (c.elements == 0) { EXPECT_EQ(w<QLineEdit>("pointAxOffsetTextField")->text(), QStringLiteral("0")) << at; }
    }
}

TEST_F(GuideWindow, TheRefreshShowsTheGuideTheNodesAndTheTypeOfTheMode) {
    guide->setWidth(7.5f);
    guide->setThickness(2.5f);
    guide->indexOfSelectedNode = 1;
    guide->drillGuideElements.at(1)->axialOffset = 1.25f;
    guide->drillGuideElements.at(1)->vestOffset = -0.5f;
    window->configure();
    EXPECT_EQ(w<QLineEdit>("widthTextField")->text(), QStringLiteral("7.5"));
    EXPECT_EQ(w<QLineEdit>("thicknessTextField")->text(), QStringLiteral("2.5"));
    EXPECT_EQ(w<QComboBox>("pointPopUp")->currentIndex(), 1);
    EXPECT_TRUE(w<QComboBox>("pointPopUp")->itemText(1).startsWith(QStringLiteral("#2: x:")));
    EXPECT_EQ(w<QLineEdit>("pointAxOffsetTextField")->text(), QStringLiteral("1.25"));
    EXPECT_EQ(w<QLineEdit>("pointVestOffsetTextField")->text(), QStringLiteral("-0.5"));
    EXPECT_TRUE(w<QRadioButton>("radioDrillGuideTypeToothSupported")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("radioDrillGuideTypeBoneSupported")->isChecked());
    EXPECT_EQ(window->guideType(), MXDrillGuideTypeToothSupported);
    // A node index beyond the list shows the last element.
    guide->indexOfSelectedNode = 7;
    guide->drillGuideElements.at(2)->axialOffset = 2.0f;
    window->configure();
    EXPECT_EQ(w<QLineEdit>("pointAxOffsetTextField")->text(), QStringLiteral("2"));
}

// Each value of the guide and undercut panels reads as one row: its caption first, naming what the
// value is (the top thickness is a level from 0 to 10, its stepper's range, not a length), then the
// lower bound, the field with its stepper and the upper bound (or the slider before the field).
TEST_F(GuideWindow, EachValueRowReadsCaptionBoundsFieldAndStepper) {
    const struct {
        const char* field;
        const char* caption;
        const char* before;  // the control just before the field: a bound label or a slider
        const char* stepper;
        const char* after;   // the upper bound, after the stepper
    } cases[] = {
        {"thicknessTextField", "Thickness (mm)", "minThickness", "thicknessStepper", "maxThickness"},
        {"widthTextField", "Width (mm)", "minWidth", "widthStepper", "maxWidth"},
        {"axOffsetTextField", "Axial Offset (mm)", "minAxOffset", "axOffsetStepper", "maxAxOffset"},
        {"topThicknessTextField", "Top Thickness (level 0-10)", nullptr, "topThicknessStepper", nullptr},
        {"angleXTextField", "Angle X (deg)", nullptr, "angleXStepper", nullptr},
        {"palatalDepthTextField", "Palatal Depth (mm)", nullptr, "palatalDepthStepper", nullptr},
        {"pointAxOffsetTextField", "Point Axial Offset (mm)", "minPointAxOffset", "pointAxOffsetStepper", "maxPointAxOffset"},
        {"insertiontextField", "Sagittal Insertion (deg)", "insertionSlider", nullptr, nullptr},
        {"coronalInsertiontextField", "Coronal Insertion (deg)", "coronalInsertionSlider", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit* field = w<QLineEdit>(c.field);
        ASSERT_NE(field, nullptr);
        auto* grid = qobject_cast<QGridLayout*>(field->parentWidget()->layout());
        ASSERT_NE(grid, nullptr);
        const auto at = [grid](int row, int column) -> QWidget* {
            QLayoutItem* item = grid->itemAtPosition(row, column);
            return item ? item->widget() : nullptr;
        };
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rows, &columns);
        auto* caption = qobject_cast<QLabel*>(at(row, 0));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromLatin1(c.caption));
        const QString before = at(row, column - 1) ? at(row, column - 1)->objectName() : QString();
        EXPECT_EQ(before, c.before ? QString::fromLatin1(c.before) : QString());
        const QString stepper = at(row, column + 1) ? at(row, column + 1)->objectName() : QString();
        EXPECT_EQ(stepper, c.stepper ? QString::fromLatin1(c.stepper) : QString());
        if (c.after) {
            QWidget* upper = at(row, column + 2);
            EXPECT_EQ(upper ? upper->objectName() : QString(), QString::fromLatin1(c.after));
        }
    }
    auto* stepper = w<QDoubleSpinBox>("topThicknessStepper");
    EXPECT_EQ(stepper->minimum(), 0.0);
    EXPECT_EQ(stepper->maximum(), 10.0);
    // The level is the guide's own: 10 is the top, beyond it is refused.
    type("topThicknessTextField", QStringLiteral("10"));
    EXPECT_FLOAT_EQ(guide->topThickness(), 10.0f);
    mxtest::expectAlert().message(QStringLiteral("Invalid Value"));
    type("topThicknessTextField", QStringLiteral("12"));
    EXPECT_FLOAT_EQ(guide->topThickness(), 10.0f);
}

// A stored sleeve index beyond the implants (or below them) shows the last implant; the refresh
// leaves the stored index as it is (whoever reads it clamps it the same way).
TEST_F(GuideWindow, TheSelectedSleeveShownIsClampedAndWithoutImplantTheWindowSaysSo) {
    addImplant(0.5f, false);
    for (int stored : {5, 2, -1, 1, 0}) {
        SCOPED_TRACE(stored);
        guide->indexOfSelectedDrillSleeve = stored;
        window->configure();
        EXPECT_FALSE(window->noImplant());
        EXPECT_EQ(w<QComboBox>("drillSleevePopUp")->currentIndex(), stored == 0 ? 0 : 1);
        EXPECT_EQ(guide->indexOfSelectedDrillSleeve, stored);
    }
    filter->implantRecords().transverseViewDataDic.clear();
    window->configure();
    EXPECT_TRUE(window->noImplant());
    // The other panels still work.
    type("widthTextField", QStringLiteral("9"));
    EXPECT_FLOAT_EQ(guide->width(), 9.0f);
}

// A refresh reads the records and sets the controls, nothing else: whatever the guide, the view and
// the window show (a stored sleeve index beyond the implants, a selected node beyond the nodes, the
// palatal support, the undercut removal, a build that ended), it writes no record, takes no undo step
// and announces nothing; the refresh that follows a typed edit's announcement (keys typed into the
// field) adds nothing to the edit's one undo step and one announcement.
TEST_F(GuideWindow, ARefreshWritesNoRecordTakesNoUndoStepAndAnnouncesNothing) {
    addImplant(0.5f, false);
    SRViewMXDrillGuide(view).setDrillGuide(guide);
    MXModelServices::shared()->setIsMaxillary(view, true);
    SRViewMXDrillGuide(view).setPalatalMucosaSupported(true);
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(true);
    window->showWindow();
    mxtest::clock().drain();
    int announcements = 0;
    guide::GuideChanges::observe(view, this, [&announcements](guide::GuideChanges::Kinds) { ++announcements; });
    struct Forget {
        const void* owner;
        ~Forget() { platform::NotificationCenter::defaultCenter().removeObserversOf(owner); }
    } forget{this};
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"as the guide is", [] {}},
        {"a stored sleeve beyond the implants", [this] { guide->indexOfSelectedDrillSleeve = 7; }},
        {"a stored sleeve below them", [this] { guide->indexOfSelectedDrillSleeve = -3; }},
        {"a selected node beyond the nodes", [this] { guide->indexOfSelectedNode = 9; }},
        {"no palatal support", [this] { SRViewMXDrillGuide(view).setPalatalMucosaSupported(false); }},
        {"no undercut removal", [this] { guide::UndercutsView(view).setBooleanOperationOnUndercuts(false); }},
        {"a built guide", [this] { guide->renderMode = MXDrillGuideRenderModeBuilt; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        mxtest::clock().drain();
        filter->undoManager()->clearRegistrations();
        announcements = 0;
        const std::shared_ptr<MXDrillGuide> before = guide->copy();
        const bool palatal = SRViewMXDrillGuide(view).getPalatalMucosaSupported();
        const bool removal = guide::UndercutsView(view).booleanOperationOnUndercuts();
        ASSERT_FALSE(guide::GuideChanges::isPending(view));
        window->configure();
        EXPECT_FALSE(guide::GuideChanges::isPending(view)) << "the refresh announced";
        EXPECT_EQ(undoSteps(), 0u);
        EXPECT_EQ(guide->indexOfSelectedDrillSleeve, before->indexOfSelectedDrillSleeve);
        EXPECT_EQ(guide->indexOfSelectedNode, before->indexOfSelectedNode);
        EXPECT_EQ(guide->renderMode, before->renderMode);
        EXPECT_EQ(guide->autoResolution, before->autoResolution);
        EXPECT_EQ(guide->resolution, before->resolution);
        EXPECT_EQ(guide->thickness(), before->thickness());
        EXPECT_EQ(guide->palatalDepth, before->palatalDepth);
        EXPECT_EQ(guide->drillGuideElements.size(), before->drillGuideElements.size());
        EXPECT_EQ(guide->point3DPositionArray.size(), before->point3DPositionArray.size());
        EXPECT_EQ(SRViewMXDrillGuide(view).getPalatalMucosaSupported(), palatal);
        EXPECT_EQ(guide::UndercutsView(view).booleanOperationOnUndercuts(), removal);
        mxtest::clock().drain();
        EXPECT_EQ(announcements, 0);
    }
    // A typed width: its one undo step and one announcement, whose refresh shows it and adds none.
    guide->renderMode = MXDrillGuideRenderModePreview;
    guide->indexOfSelectedNode = 1;
    guide->indexOfSelectedDrillSleeve = 7;
    mxtest::clock().drain();
    filter->undoManager()->clearRegistrations();
    announcements = 0;
    type("widthTextField", QStringLiteral("8.5"));
    EXPECT_EQ(undoSteps(), 1u);
    mxtest::clock().drain();
    EXPECT_EQ(w<QLineEdit>("widthTextField")->text(), QStringLiteral("8.5"));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(guide->indexOfSelectedDrillSleeve, 7);
}

// A selected node whose element is missing (a guide read from an older plan) shows no offset at all:
// its three fields read 0, the other nodes' fields their own offsets.
TEST_F(GuideWindow, ASelectedNodeWithoutItsElementShowsNoOffsets) {
    SRViewMXDrillGuide(view).setDrillGuide(guide);
    ASSERT_GE(guide->drillGuideElements.size(), 2);
    const MXDrillGuideElementPtr kept = guide->drillGuideElements[1];
    guide->drillGuideElements[0]->axialOffset = 1.5f;
    guide->drillGuideElements[0]->vestOffset = 0.5f;
    guide->drillGuideElements[0]->lingOffset = -0.5f;
    guide->drillGuideElements[1] = nullptr;
    const char* fields[] = {"pointAxOffsetTextField", "pointVestOffsetTextField", "pointLingOffsetTextField"};
    guide->indexOfSelectedNode = 1;
    window->configure();
    for (const char* field : fields) EXPECT_EQ(w<QLineEdit>(field)->text(), QStringLiteral("0")) << field;
    guide->indexOfSelectedNode = 0;
    window->configure();
    const QString shown[] = {QStringLiteral("1.5"), QStringLiteral("0.5"), QStringLiteral("-0.5")};
    for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(w<QLineEdit>(fields[i])->text(), shown[i]) << fields[i];
    guide->drillGuideElements[1] = kept;
}

// Choosing a node in the node pop-up shows that node's outline alone in the 3D view, and choosing an
// implant in the sleeve pop-up shows that sleeve's outline alone: the view's guide actors follow the
// guide's announcement themselves, the window tells them nothing.
TEST_F(GuideWindow, ChoosingANodeOrASleeveShowsItsOutlineAloneInTheView) {
    addImplant(0.5f, false);
    SRViewMXDrillGuide(view).setDrillGuide(guide);  // the guide's node spheres and their outlines
    guide::Preview(view).generate(true);
    mxtest::clock().drain();
    // The view's own settings window, as the design mode opens it.
    window.reset();
    guide::SettingsWindow(view).show();
    MXTSDrillGuideWindowController* shownWindow = guide::SettingsWindow(view).existing();
    ASSERT_NE(shownWindow, nullptr);
    const auto popUp = [shownWindow](const char* name) { return shownWindow->control<QComboBox>(name); };
    guide::ActorSet& actors = state().actors->part<guide::ActorSet>();
    ASSERT_EQ(actors.nodeOutlineActors.size(), 3);
    ASSERT_EQ(actors.sleeveOutlineActors.size(), 2);
    const auto shown = [](const MXActorPtr& actor) { return actor && actor->GetProperty()->GetOpacity() > 0.0; };
    for (int node : {2, 0, 1}) {
        ASSERT_TRUE(panelfx::chooseIndex(popUp("pointPopUp"), node));
        mxtest::clock().drain();
        EXPECT_EQ(guide->indexOfSelectedNode, node);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(actors.nodeOutlineActors.at(i)), i == node) << "chosen " << node << ", outline " << i;
    }
    // A selected node outside the guide's nodes (just before the first, just past the last) leaves
    // the outline shown as it was.
    for (int outside : {-1, 3}) {
        guide::RecordEditor(&*guide, view).selectNode(outside);
        mxtest::clock().drain();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(actors.nodeOutlineActors.at(i)), i == 1) << "selected " << outside << ", outline " << i;
    }
    guide->indexOfSelectedNode = 1;
    QStringList keys = actors.sleeveOutlineActors.keys();
    keys.sort();
    for (int sleeve : {1, 0}) {
        ASSERT_TRUE(panelfx::chooseIndex(popUp("drillSleevePopUp"), sleeve));
        mxtest::clock().drain();
        EXPECT_EQ(guide->indexOfSelectedDrillSleeve, sleeve);
        for (const QString& key : keys)
            EXPECT_EQ(shown(actors.sleeveOutlineActors.value(key)), key == keys.at(sleeve)) << "chosen " << sleeve << ", " << key.toStdString();
    }
    guide::SettingsWindow(view).close();
}

// ---- Build cycle and tab lock -----------------------------------------------------------------------

TEST_F(GuideWindow, WhileABuildRunsOnlyCancelIsEnabledAndTheTabsStay) {
    QTabWidget* tabs = window->tabView();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(0);
    w<QPushButton>("generateButton")->click();
    ASSERT_TRUE(guide::Build(view).isRunning());
    EXPECT_FALSE(window->enabled());
    // The window shows the build once it is announced.
    mxtest::clock().drain();
    EXPECT_EQ(w<QPushButton>("generateButton")->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(on("generateButton"));
    for (const char* name : {"exportButton", "deleteButton", "widthTextField", "thicknessStepper", "pointPopUp", "resolutionSlider",
                             "checkUndercuts", "radioDrillGuideTypeBoneSupported", "autoResolutionCheckBox", "insertionSlider"})
        EXPECT_FALSE(on(name)) << name;
    // The tabs are locked.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(window->tabShouldSelect());
    // The refresh the view posts keeps it so.
    window->configure();
    EXPECT_TRUE(on("generateButton"));
    EXPECT_FALSE(on("widthTextField"));

    // Cancel: Build and Export disabled until the build has ended.
    w<QPushButton>("generateButton")->click();
    if (guide::Build(view).isRunning()) {
        EXPECT_TRUE(guide::Build(view).control().isCancelRequested());
        EXPECT_FALSE(on("generateButton"));
        EXPECT_FALSE(on("exportButton"));
    }
    ASSERT_TRUE(waitFor([this] { return !guide::Build(view).isRunning(); }));
    // The first refresh after the build (the view's, or ours) enables every control again.
    platform::Dispatch::runMainQueueUntil([] { return false; }, 200);
    if (!window->enabled()) window->configure();
    EXPECT_TRUE(window->enabled());
    EXPECT_EQ(w<QPushButton>("generateButton")->text(), QStringLiteral("Build"));
    EXPECT_TRUE(on("widthTextField"));
    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->currentIndex(), 2);
}

// ---- A node far from the others -------------------------------------------------------------------

// A node clicked on another surface, far from the others: 36.6 mm above the last node, or in a
// whole-head CT 131 mm away while the automatic resolution is coarse for the guide's size. Build
// names it, by the number the node pop-up shows for it, before anything is built (not "Too Low
// Resolution": an automatic resolution cannot be raised); chosen in the pop-up and deleted as the
// refusal advises, Build builds the guide.
TEST_F(GuideWindow, BuildNamesAFarNodeAsThePopUpNumbersItAndDeletingItBuilds) {
    const struct {
        const char* name;
        double at[3];
        bool automaticCoarse;
    } cases[] = {{"36.6 mm above the last node", {8.0, 0.0, kTop + 36.6}, false},
                 {"131 mm away, the automatic resolution coarse", {8.0, 90.0, kTop + 95.2}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(guide->insertDrillGuideNodeAtPosition(c.at), 3);
        SRViewMXDrillGuide(view).setDrillGuide(guide);
        mxtest::clock().drain();
        if (c.automaticCoarse) {
            guide->autoResolution = true;
            guide->resolution = MXTSDrillGuideMinResolution + 0.03;
        }
        window->configure();
        const size_t alerts = mxtest::responder().shown().size();
        mxtest::expectAlert().message(QStringLiteral("Drill Guide Not Built"));
        w<QPushButton>("generateButton")->click();
        EXPECT_FALSE(guide::Build(view).isRunning());
        ASSERT_EQ(mxtest::responder().shown().size(), alerts + 1);
        const QString told = mxtest::responder().shown().back().request.alert.informativeText;
        SCOPED_TRACE(told.toStdString());
        EXPECT_TRUE(told.contains(QStringLiteral("Guide node #4 lies ")));
        EXPECT_TRUE(told.contains(QStringLiteral("Please delete guide node #4 or move it onto the surface")));
        // The pop-up's #4 is that node.
        mxtest::clock().drain();
        auto* popUp = w<QComboBox>("pointPopUp");
        ASSERT_EQ(popUp->count(), 4);
        EXPECT_EQ(popUp->itemText(3), QStringLiteral("#4: x:%1 y:%2 z:%3")
                                          .arg(MXPluginHub::formatFloat(float(c.at[0])), MXPluginHub::formatFloat(float(c.at[1])),
                                               MXPluginHub::formatFloat(float(c.at[2]))));
        // Deleted as advised, the guide builds.
        ASSERT_TRUE(panelfx::chooseIndex(popUp, 3));
        w<QPushButton>("pointDeleteButton")->click();
        ASSERT_EQ(guide->nodeCount(), 3);
        mxtest::clock().drain();
        platform::LogCapture log;
        w<QPushButton>("generateButton")->click();
        ASSERT_TRUE(guide::Build(view).isRunning());
        ASSERT_TRUE(waitFor([this] { return !guide::Build(view).isRunning(); }));
        platform::Dispatch::drainMainQueue();
        EXPECT_TRUE(log.contains("Drill Guide Build Succeeded"));
        EXPECT_EQ(guide->renderMode, MXDrillGuideRenderModeBuilt);
        guide::Preview(view).generate(true);
        mxtest::clock().drain();
    }
}

// ---- Dispatcher ---------------------------------------------------------------------------------------

TEST_F(GuideWindow, EachFieldReachesItsSetterWithItsUndoStep) {
    guide->indexOfSelectedNode = 0;
    // The palatal depth is typed on a maxilla, the guide resting on the palate.
    MXModelServices::shared()->setIsMaxillary(view, true);
    SRViewMXDrillGuide(view).setPalatalMucosaSupported(true);
    window->configure();
    const struct {
        const char* field;
        QString text;
        std::function<double()> value;
        double expected;
        bool undo;
    } cases[] = {
        {"widthTextField", "7", [this] { return guide->width(); }, 7.0, true},
        {"thicknessTextField", "2.5", [this] { return guide->thickness(); }, 2.5, true},
        {"axOffsetTextField", "1.5", [this] { return guide->axialOffset(); }, 1.5, true},
        {"topThicknessTextField", "1", [this] { return guide->topThickness(); }, 1.0, true},
        {"angleXTextField", "2", [this] { return guide->angleX(); }, 2.0, true},
        {"palatalDepthTextField", "12", [this] { return guide->palatalDepth; }, 12.0, true},
        {"resolutionTextField", "0.05", [this] { return guide->resolution; }, 0.05, true},
        {"pointAxOffsetTextField", "0.5", [this] { return guide->drillGuideElements.at(0)->axialOffset; }, 0.5, true},
        {"pointVestOffsetTextField", "1", [this] { return guide->drillGuideElements.at(0)->vestOffset; }, 1.0, true},
        {"pointLingOffsetTextField", "-1", [this] { return guide->drillGuideElements.at(0)->lingOffset; }, -1.0, true},
        // The insertion angles are the view's settings: the guide's step marks the change.
        {"insertiontextField", "5", [this] { return guide::UndercutsView(view).undercuts().sagittalInsertionAngle(); }, 5.0, true},
        {"coronalInsertiontextField", "-4", [this] { return guide::UndercutsView(view).undercuts().coronalInsertionAngle(); }, -4.0, true},
    };
    for (const auto& c : cases) {
        window->configure();
        const size_t before = undoSteps();
        type(c.field, c.text);
        EXPECT_NEAR(c.value(), c.expected, 1e-6) << c.field;
        ASSERT_EQ(undoSteps(), before + (c.undo ? 1 : 0)) << c.field;
        if (c.undo) { EXPECT_EQ(filter->undoManager()->registrations().back().action, QStringLiteral("registerUndoDrillGuideChange")) << c.field; }
    }
    EXPECT_FALSE(guide->autoResolution);
}

// Typed as the user types (the text, then Return): the guide's fields and the sleeve tab's fields
// alike reach the model through the dispatcher, each with its undo step.
TEST_F(GuideWindow, ValuesTypedWithReturnReachTheGuideAndTheSleeve) {
    window->configure();
    const MXDrillSleevePtr sleeve = filter->implantRecords().transverseViewDataDic.value(MXPluginHub::ftspKeyWithFtsp(0.25f))->drillSleeve();
    ASSERT_NE(sleeve, nullptr);
    const struct {
        const char* field;
        const char* text;
        std::function<double()> value;
        double expected;
        const char* undo;
    } cases[] = {
        {"widthTextField", "6.5", [this] { return guide->width(); }, 6.5, "registerUndoDrillGuideChange"},
        {"topThicknessTextField", "3", [this] { return guide->topThickness(); }, 3.0, "registerUndoDrillGuideChange"},
        {"innerDiameterTextField", "5", [sleeve] { return 2.0 * sleeve->innerRadius(); }, 5.0, "registerUndoImplantFromSender"},
        {"drillSleeveThicknessTextField", "2.5", [sleeve] { return sleeve->thickness(); }, 2.5, "registerUndoImplantFromSender"},
        {"drillLengthTextField", "24", [sleeve] { return sleeve->drillLength(); }, 24.0, "registerUndoImplantFromSender"},
        {"distanceFromCollarTextField", "2", [sleeve] { return sleeve->distanceFromCollar(); }, 2.0, "registerUndoImplantFromSender"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const size_t before = undoSteps();
        panelfx::type(w<QLineEdit>(c.field), QString::fromLatin1(c.text));
        EXPECT_NEAR(c.value(), c.expected, 1e-6);
        ASSERT_GT(undoSteps(), before);
        EXPECT_EQ(filter->undoManager()->registrations().at(before).action, QString::fromLatin1(c.undo));
    }
}

// Typed as the user types, into the window's own fields and the sleeve tab's, on either jaw (the
// palatal depth only where it can be typed, on a maxilla resting on the palate): each field takes
// the range the window shows beside it (else the guide's, or the range of its slider or stepper),
// limits included; a value just past a limit, and text that is no finite number, is refused with
// one alert naming the field and its range: the guide, the node and the sleeve keep their values,
// no undo step is taken and the field shows the value again.
TEST_F(GuideWindow, TypedValuesOutsideTheirRangeAreRefusedAndTheValueStays) {
    const MXDrillSleevePtr sleeve = filter->implantRecords().transverseViewDataDic.value(MXPluginHub::ftspKeyWithFtsp(0.25f))->drillSleeve();
    ASSERT_NE(sleeve, nullptr);
    guide->indexOfSelectedNode = 1;
    guide->minCalcResolution = 0.07;
    guide->maxCalcResolution = 0.02;
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(true);
    const auto element = [this] { return guide->drillGuideElements.at(1); };
    const struct Row {
        const char* field;
        const char* caption;
        std::function<MXNumberRange()> range;
        std::function<double()> value;
        // What the model keeps of each limit typed (the node's axial offset is relative to the
        // guide's, so its upper limit leaves the node at 10 minus the guide's offset).
        std::function<double(double)> kept;
        bool maxillaOnly;
    } rows[] = {
        {"thicknessTextField", "Thickness (mm)", [] { return MXNumberRange{0.0, 5.0}; }, [this] { return guide->thickness(); }, {}, false},
        {"widthTextField", "Width (mm)", [] { return MXNumberRange{0.0, 30.0}; }, [this] { return guide->width(); }, {}, false},
        {"axOffsetTextField", "Axial Offset (mm)", [] { return MXNumberRange{0.0, 10.0}; }, [this] { return guide->axialOffset(); }, {}, false},
        {"topThicknessTextField", "Top Thickness (level 0-10)", [] { return MXNumberRange{0.0, 10.0}; },
         [this] { return guide->topThickness(); }, {}, false},
        {"angleXTextField", "Angle X (deg)", [] { return MXNumberRange{-5.0, 5.0}; }, [this] { return guide->angleX(); }, {}, false},
        {"pointAxOffsetTextField", "Point Axial Offset (mm)", [] { return MXNumberRange{0.0, 10.0}; },
         [&element] { return element()->axialOffset; }, [this](double typed) { return std::min(typed, 10.0 - guide->axialOffset()); }, false},
        {"pointVestOffsetTextField", "Vestibular Offset (mm)", [] { return MXNumberRange{-15.0, 10.0}; }, [&element] { return element()->vestOffset; },
         {}, false},
        {"pointLingOffsetTextField", "Lingual Offset (mm)", [] { return MXNumberRange{-15.0, 10.0}; }, [&element] { return element()->lingOffset; },
         {}, false},
        // The spacings the slider offers for the design at the time.
        {"resolutionTextField", "Resolution (mm)", [this] { return MXNumberRange{guide->maxCalcResolution, guide->minCalcResolution}; },
         [this] { return guide->resolution; }, {}, false},
        {"insertiontextField", "Sagittal Insertion (deg)", [] { return MXNumberRange{-30.0, 30.0}; },
         [this] { return guide::UndercutsView(view).undercuts().sagittalInsertionAngle(); }, {}, false},
        {"coronalInsertiontextField", "Coronal Insertion (deg)", [] { return MXNumberRange{-30.0, 30.0}; },
         [this] { return guide::UndercutsView(view).undercuts().coronalInsertionAngle(); }, {}, false},
        {"palatalDepthTextField", "Palatal Depth (mm)", [] { return MXNumberRange{0.0, 50.0}; }, [this] { return double(guide->palatalDepth); },
         {}, true},
        // The sleeve tab: the bounds it shows, the sleeve's own.
        {"innerDiameterTextField", "Inner diameter (mm)", [] { return MXNumberRange{1.5, 8.0}; }, [sleeve] { return 2.0 * sleeve->innerRadius(); },
         {}, false},
        {"drillSleeveThicknessTextField", "Wall thickness (mm)", [] { return MXNumberRange{2.0, 4.0}; }, [sleeve] { return sleeve->thickness(); },
         {}, false},
        {"drillLengthTextField", "Drill length (mm)",
         [sleeve] { return MXNumberRange{sleeve->implantLength() + 5.0, 30.0}; }, [sleeve] { return sleeve->drillLength(); }, {}, false},
        {"distanceFromCollarTextField", "Distance from implant (mm)",
         [sleeve] { return MXNumberRange{1.0, sleeve->drillLength() - sleeve->implantLength() - 4.0}; },
         [sleeve] { return sleeve->distanceFromCollar(); }, {}, false},
    };
    for (const bool maxilla : {false, true}) {
        SCOPED_TRACE(maxilla ? "maxilla" : "mandible");
        MXModelServices::shared()->setIsMaxillary(view, maxilla);
        SRViewMXDrillGuide(view).setPalatalMucosaSupported(maxilla);
        window->configure();
        for (const Row& row : rows) {
            if (row.maxillaOnly && !maxilla) {
                EXPECT_FALSE(on(row.field));
                continue;
            }
            SCOPED_TRACE(row.field);
            auto* field = w<QLineEdit>(row.field);
            ASSERT_TRUE(field->isEnabled());
            // The limits are taken.
            for (const bool upper : {false, true}) {
                // A value taken may start a preview that offers other spacings: the range is read
                // once that work has ended, as the window reads it when the next value is typed.
                ASSERT_TRUE(mxtest::clock().waitForWorkers());
                const MXNumberRange range = row.range();
                const double limit = upper ? range.maximum : range.minimum;
                SCOPED_TRACE(limit);
                panelfx::type(field, QString::number(limit));
                EXPECT_NEAR(row.value(), row.kept ? row.kept(limit) : limit, 1e-5);
            }
            ASSERT_TRUE(mxtest::clock().waitForWorkers());
            const MXNumberRange range = row.range();
            const QString message = QStringLiteral("%1 takes a number from %2 to %3.")
                                        .arg(QString::fromLatin1(row.caption), MXNumberField::limitText(range.minimum),
                                             MXNumberField::limitText(range.maximum));
            const double value = row.value();
            const double step = range.maximum - range.minimum < 1.0 ? 0.001 : 0.01;
            for (const QString& typed : {QString::number(range.minimum - step), QString::number(range.maximum + step), QStringLiteral("nan"),
                                         QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e400"), QString(),
                                         QStringLiteral("abc")}) {
                SCOPED_TRACE(typed.toStdString());
                mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(message);
                const size_t steps = undoSteps();
                const size_t alerts = mxtest::responder().shown().size();
                panelfx::type(field, typed);
                EXPECT_EQ(mxtest::responder().shown().size(), alerts + 1);
                EXPECT_DOUBLE_EQ(row.value(), value);
                EXPECT_EQ(undoSteps(), steps);
                // The field shows the value kept.
                EXPECT_NEAR(field->text().toDouble(), value, 1e-5);
            }
        }
    }
}

// The fault that started it: "nan" typed as the resolution reached the guide, passed every check
// and built the guide at the finest grid. It is refused; a resolution within the slider's range is
// taken, with automatic resolution off.
TEST_F(GuideWindow, ANanResolutionNeverReachesTheGuide) {
    guide->minCalcResolution = 0.07;
    guide->maxCalcResolution = 0.02;
    guide->resolution = 0.04;
    guide->autoResolution = true;
    window->configure();
    for (const char* typed : {"nan", "NaN", "-nan", "inf", "0", "-0", "1e-400"}) {
        SCOPED_TRACE(typed);
        mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(QStringLiteral("Resolution (mm) takes a number from 0.02 to 0.07."));
        panelfx::type(w<QLineEdit>("resolutionTextField"), QString::fromLatin1(typed));
        EXPECT_DOUBLE_EQ(guide->resolution, 0.04);
        EXPECT_TRUE(guide->autoResolution);
        EXPECT_TRUE(w<QCheckBox>("autoResolutionCheckBox")->isChecked());
    }
    EXPECT_EQ(undoSteps(), 0u);
    panelfx::type(w<QLineEdit>("resolutionTextField"), QStringLiteral("0.05"));
    EXPECT_NEAR(guide->resolution, 0.05, 1e-9);
    EXPECT_FALSE(guide->autoResolution);
    EXPECT_EQ(undoSteps(), 1u);
}

// Where the user's locale writes a decimal comma, "2,5" is the number the check takes, and the
// guide and the sleeve get that number (not 0, nor the value they had), in the window's fields and
// the sleeve tab's alike; a point is understood as well.
TEST_F(GuideWindow, ACommaDecimalTypedInAGermanLocaleReachesTheGuideAsTyped) {
    struct RestoreLocale {
        QLocale previous;
        ~RestoreLocale() { QLocale::setDefault(previous); }
    } restore{QLocale()};
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const MXDrillSleevePtr sleeve = filter->implantRecords().transverseViewDataDic.value(MXPluginHub::ftspKeyWithFtsp(0.25f))->drillSleeve();
    ASSERT_NE(sleeve, nullptr);
    window->configure();
    const struct {
        const char* field;
        const char* typed;
        double expected;
        std::function<double()> value;
    } rows[] = {
        {"widthTextField", "12,5", 12.5, [this] { return guide->width(); }},
        {"angleXTextField", "-2,5", -2.5, [this] { return guide->angleX(); }},
        {"thicknessTextField", "3.5", 3.5, [this] { return guide->thickness(); }},
        {"drillSleeveThicknessTextField", "3,25", 3.25, [sleeve] { return sleeve->thickness(); }},
        {"innerDiameterTextField", "2,75", 2.75, [sleeve] { return 2.0 * sleeve->innerRadius(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        const size_t alerts = mxtest::responder().shown().size();
        panelfx::type(w<QLineEdit>(row.field), QString::fromLatin1(row.typed));
        EXPECT_NEAR(row.value(), row.expected, 1e-5);
        EXPECT_EQ(mxtest::responder().shown().size(), alerts);
    }
}

// A node offset typed with a decimal comma stays in its field as typed; an edit of another of the
// node's fields then writes it with the value it shows (0.5, not 0), and the same text typed again
// is no change and no undo step.
TEST_F(GuideWindow, ACommaDecimalNodeOffsetStaysWhenAnotherNodeFieldIsEdited) {
    struct RestoreLocale {
        QLocale previous;
        ~RestoreLocale() { QLocale::setDefault(previous); }
    } restore{QLocale()};
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    guide->indexOfSelectedNode = 1;
    guide->drillGuideElements.at(1)->axialOffset = 0.0f;
    guide->drillGuideElements.at(1)->vestOffset = 2.0f;
    guide->drillGuideElements.at(1)->lingOffset = -1.0f;
    window->configure();
    panelfx::type(w<QLineEdit>("pointVestOffsetTextField"), QStringLiteral("0,5"));
    std::shared_ptr<MXDrillGuide> current = SRViewMXDrillGuide(view).getDrillGuide();
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(1)->vestOffset, 0.5f);
    const size_t steps = undoSteps();
    panelfx::type(w<QLineEdit>("pointVestOffsetTextField"), QStringLiteral("0,5"));
    EXPECT_EQ(undoSteps(), steps);
    panelfx::type(w<QLineEdit>("pointLingOffsetTextField"), QStringLiteral("-1,25"));
    current = SRViewMXDrillGuide(view).getDrillGuide();
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(1)->lingOffset, -1.25f);
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(1)->vestOffset, 0.5f);
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(1)->axialOffset, 0.0f);
    EXPECT_EQ(undoSteps(), steps + 1);
}

// A value typed with many digits reaches the guide, the node and the sleeve as typed (to the
// precision the value is handed on in: single for the guide's, the node's and the sleeve tab's
// values, double for the resolution and the insertion angle), with either decimal separator where the
// user's locale writes a comma, and with the point in an English locale: never cut to fewer digits
// on its way from the field to the record.
TEST_F(GuideWindow, AValueTypedWithManyDigitsIsStoredAsTyped) {
    struct RestoreLocale {
        QLocale previous;
        ~RestoreLocale() { QLocale::setDefault(previous); }
    } restore{QLocale()};
    const MXDrillSleevePtr sleeve = filter->implantRecords().transverseViewDataDic.value(MXPluginHub::ftspKeyWithFtsp(0.25f))->drillSleeve();
    ASSERT_NE(sleeve, nullptr);
    guide->indexOfSelectedNode = 1;
    guide->minCalcResolution = 0.07;
    guide->maxCalcResolution = 0.02;
    const auto element = [this] { return guide->drillGuideElements.at(1); };
    const struct {
        const char* field;
        const char* typed[2];  // with a point; typed in turn
        bool single;           // kept in single precision
        std::function<double()> value;
    } rows[] = {
        {"thicknessTextField", {"4.1234567", "3.7654321"}, true, [this] { return guide->thickness(); }},
        {"widthTextField", {"12.3456789", "9.87654321"}, true, [this] { return guide->width(); }},
        {"angleXTextField", {"-2.3456789", "1.23456789"}, true, [this] { return guide->angleX(); }},
        {"pointVestOffsetTextField", {"-3.1415926", "2.7182818"}, true, [&element] { return element()->vestOffset; }},
        {"resolutionTextField", {"0.0456789123", "0.0612345678"}, false, [this] { return guide->resolution; }},
        {"insertiontextField", {"12.3456789", "-7.65432109"}, false,
         [this] { return guide::UndercutsView(view).undercuts().sagittalInsertionAngle(); }},
        {"drillSleeveThicknessTextField", {"3.2345678", "2.8765432"}, true, [sleeve] { return sleeve->thickness(); }},
        {"innerDiameterTextField", {"2.7654321", "4.1234567"}, true, [sleeve] { return 2.0 * sleeve->innerRadius(); }},
    };
    const struct {
        QLocale locale;
        QChar separator;
        int value;  // which of the row's values
    } ways[] = {
        {QLocale(QLocale::German, QLocale::Germany), QLatin1Char(','), 0},
        {QLocale(QLocale::German, QLocale::Germany), QLatin1Char('.'), 1},
        {QLocale(QLocale::English, QLocale::UnitedStates), QLatin1Char('.'), 0},
    };
    for (const auto& way : ways) {
        QLocale::setDefault(way.locale);
        window->configure();
        for (const auto& row : rows) {
            const QString typed = QString::fromLatin1(row.typed[way.value]).replace(QLatin1Char('.'), way.separator);
            SCOPED_TRACE(std::string(row.field) + " " + typed.toStdString());
            const double expected = QLocale::c().toDouble(QString::fromLatin1(row.typed[way.value]));
            const size_t alerts = mxtest::responder().shown().size();
            panelfx::type(w<QLineEdit>(row.field), typed);
            EXPECT_EQ(mxtest::responder().shown().size(), alerts);
            EXPECT_EQ(row.value(), row.single ? double(float(expected)) : expected);
        }
    }
}

// The node's side offsets, typed (Return) or stepped with the arrow key, on either kind of guide:
// each change is one undo step of its own, and Ctrl+Z in the field brings the node back while an
// earlier change (the width typed before) stays.
TEST_F(GuideWindow, EachSideOffsetChangeIsOneUndoStepThatCtrlZTakesBack) {
    const struct {
        const char* kind;
        qint64 type;
        long mode;
    } kinds[] = {{"tooth-supported", MXDrillGuideTypeToothSupported, MXSRModeToothSupportedDrillGuide},
                 {"bone-supported", MXDrillGuideTypeBoneSupported, MXSRModeBoneSupportedDrillGuide}};
    const struct {
        const char* field;
        const char* stepper;
        float MXDrillGuideElement::*offset;
    } offsets[] = {{"pointVestOffsetTextField", "pointVestOffsetStepper", &MXDrillGuideElement::vestOffset},
                   {"pointLingOffsetTextField", "pointLingOffsetStepper", &MXDrillGuideElement::lingOffset}};
    for (const auto& k : kinds) {
        for (const auto& o : offsets) {
            for (const bool stepped : {false, true}) {
                SCOPED_TRACE(std::string(k.kind) + " " + o.field + (stepped ? " stepped" : " typed"));
                std::shared_ptr<MXDrillGuide> current = SRViewMXDrillGuide(view).getDrillGuide();
                ASSERT_NE(current, nullptr);
                current->setType(k.type);
                state().mode = k.mode;
                current->indexOfSelectedNode = 1;
                (*current->drillGuideElements.at(1)).*o.offset = 2.0f;
                current->setWidth(5.0f);
                window->configure();
                ASSERT_EQ(w<QLineEdit>(o.field)->text(), QStringLiteral("2"));
                // An earlier change: its step stays when the offset's is undone.
                panelfx::type(w<QLineEdit>("widthTextField"), QStringLiteral("7"));
                mxtest::clock().drain();
                const size_t before = undoSteps();
                if (stepped)
                    panelfx::sendKey(w<QDoubleSpinBox>(o.stepper), Qt::Key_Up);
                else
                    panelfx::type(w<QLineEdit>(o.field), QStringLiteral("-3"));
                const float changed = stepped ? 2.0f + float(w<QDoubleSpinBox>(o.stepper)->singleStep()) : -3.0f;
                current = SRViewMXDrillGuide(view).getDrillGuide();
                EXPECT_FLOAT_EQ((*current->drillGuideElements.at(1)).*o.offset, changed);
                ASSERT_EQ(undoSteps(), before + 1);
                EXPECT_EQ(filter->undoManager()->registrations().back().action, QStringLiteral("registerUndoDrillGuideChange"));
                panelfx::sendKey(w<QLineEdit>(o.field), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
                current = SRViewMXDrillGuide(view).getDrillGuide();
                ASSERT_NE(current, nullptr);
                EXPECT_FLOAT_EQ((*current->drillGuideElements.at(1)).*o.offset, 2.0f);
                EXPECT_FLOAT_EQ(current->width(), 7.0f);
                mxtest::clock().drain();
            }
        }
    }
}

// The same value again is no change and no step; a change is one step even when another field's
// text changed by the opposite amount meanwhile (that field's edit, once ended, is a step of its own).
TEST_F(GuideWindow, OnlyAChangedFieldRegistersItsUndoStep) {
    guide->setThickness(3.0f);
    guide->setWidth(5.0f);
    guide->indexOfSelectedNode = 0;
    guide->drillGuideElements.at(0)->vestOffset = 1.0f;
    guide->drillGuideElements.at(0)->lingOffset = 1.0f;
    window->configure();
    for (const char* field : {"widthTextField", "pointVestOffsetTextField", "pointLingOffsetTextField"}) {
        panelfx::type(w<QLineEdit>(field), w<QLineEdit>(field)->text());
        EXPECT_EQ(undoSteps(), 0u) << field;
    }
    // Width up, thickness down by as much: the width's edit ends first.
    auto* thickness = w<QLineEdit>("thicknessTextField");
    thickness->setText(QStringLiteral("2"));
    panelfx::type(w<QLineEdit>("widthTextField"), QStringLiteral("6"));
    EXPECT_FLOAT_EQ(guide->width(), 6.0f);
    EXPECT_EQ(undoSteps(), 1u);
    // (Before the width's announced change refreshes the window, which shows the guide's thickness.)
    panelfx::sendKey(thickness, Qt::Key_Return);
    EXPECT_FLOAT_EQ(SRViewMXDrillGuide(view).getDrillGuide()->thickness(), 2.0f);
    EXPECT_EQ(undoSteps(), 2u);
    mxtest::clock().drain();
    // The node's fields go to the node together: the lingual offset typed, then the vestibular
    // field's editing ended on its own value, is one step that takes the lingual offset back.
    std::shared_ptr<MXDrillGuide> current = SRViewMXDrillGuide(view).getDrillGuide();
    current->drillGuideElements.at(0)->vestOffset = 1.0f;
    current->drillGuideElements.at(0)->lingOffset = -2.0f;
    mxtest::clock().drain();
    window->configure();
    const size_t before = undoSteps();
    w<QLineEdit>("pointLingOffsetTextField")->setText(QStringLiteral("1"));
    panelfx::type(w<QLineEdit>("pointVestOffsetTextField"), QStringLiteral("1"));
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(0)->vestOffset, 1.0f);
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(0)->lingOffset, 1.0f);
    panelfx::sendKey(w<QLineEdit>("pointVestOffsetTextField"), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    current = SRViewMXDrillGuide(view).getDrillGuide();
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(0)->vestOffset, 1.0f);
    EXPECT_FLOAT_EQ(current->drillGuideElements.at(0)->lingOffset, -2.0f);
}

TEST_F(GuideWindow, TheBuiltGuideQuestionComesBeforeTheUndoStep) {
    guide->renderMode = 0;
    guide->setWidth(5.0f);
    window->configure();
    // "No": nothing changes, not even the undo history; the field shows the guide again.
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    type("widthTextField", QStringLiteral("8"));
    EXPECT_FLOAT_EQ(guide->width(), 5.0f);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(w<QLineEdit>("widthTextField")->text(), QStringLiteral("5"));
    // "Yes": one undo step, the value applied, the preview replaces the built guide.
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("Yes"));
    type("widthTextField", QStringLiteral("8"));
    EXPECT_FLOAT_EQ(guide->width(), 8.0f);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(guide->renderMode, 1);
}

// Every typed field takes the one route to its edit: a field of the sleeve tab and a value the
// node stepper puts into its field ask the built-guide question first, as the window's own fields
// do, and "No" leaves the sleeve, the node and the undo history as they were.
TEST_F(GuideWindow, EveryTypedFieldAsksTheBuiltGuideQuestionFirst) {
    const MXDrillSleevePtr sleeve = filter->implantRecords().transverseViewDataDic.value(MXPluginHub::ftspKeyWithFtsp(0.25f))->drillSleeve();
    ASSERT_NE(sleeve, nullptr);
    guide->indexOfSelectedNode = 1;
    const double diameter = 2.0 * sleeve->innerRadius();
    const float vestibular = guide->drillGuideElements.at(1)->vestOffset;
    const QString typed = diameter == 5.0 ? QStringLiteral("4.5") : QStringLiteral("5");
    guide->renderMode = 0;
    window->configure();
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    panelfx::type(w<QLineEdit>("innerDiameterTextField"), typed);
    EXPECT_DOUBLE_EQ(2.0 * sleeve->innerRadius(), diameter);
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    w<QDoubleSpinBox>("pointVestOffsetStepper")->stepUp();
    EXPECT_FLOAT_EQ(guide->drillGuideElements.at(1)->vestOffset, vestibular);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(guide->renderMode, 0);
    // "Yes": the sleeve's value, one step of the implant records.
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("Yes"));
    panelfx::type(w<QLineEdit>("innerDiameterTextField"), typed);
    EXPECT_NEAR(2.0 * sleeve->innerRadius(), typed.toDouble(), 1e-6);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(GuideWindow, SteppersGoThroughTheDispatcher) {
    window->configure();
    auto* stepper = w<QDoubleSpinBox>("widthStepper");
    stepper->setValue(9.0);
    EXPECT_FLOAT_EQ(guide->width(), 9.0f);
    EXPECT_EQ(w<QLineEdit>("widthTextField")->text(), QStringLiteral("9"));
    EXPECT_EQ(undoSteps(), 1u);
}

// Each stepper of the guide's settings reaches what its field takes (the one table of ranges the
// restore reads too), and a stepper's value goes through the field's check as a typed one: the
// resolution stepper, whose field takes the spacings of the design at the time, steps to the finest
// of them and is refused one step beyond it, with the field's alert, the guide keeping its value.
TEST_F(GuideWindow, SteppersReachTheirFieldsRangeAndTheirValuesAreCheckedAsTyped) {
    const struct {
        const char* stepper;
        MXNumberRange range;
    } steppers[] = {{"thicknessStepper", MXDrillGuideRanges::thickness},     {"widthStepper", MXDrillGuideRanges::width},
                    {"axOffsetStepper", MXDrillGuideRanges::axialOffset},    {"topThicknessStepper", MXDrillGuideRanges::topThickness},
                    {"angleXStepper", MXDrillGuideRanges::angleX},           {"palatalDepthStepper", MXDrillGuideRanges::palatalDepth},
                    {"pointAxOffsetStepper", MXDrillGuideRanges::axialOffset}, {"pointVestOffsetStepper", MXDrillGuideRanges::sideOffset},
                    {"pointLingOffsetStepper", MXDrillGuideRanges::sideOffset}};
    for (const auto& st : steppers) {
        SCOPED_TRACE(st.stepper);
        auto* stepper = w<QDoubleSpinBox>(st.stepper);
        ASSERT_NE(stepper, nullptr);
        EXPECT_DOUBLE_EQ(stepper->minimum(), st.range.minimum);
        EXPECT_DOUBLE_EQ(stepper->maximum(), st.range.maximum);
    }
    // The width stepped up to its limit: taken.
    window->configure();
    auto* width = w<QDoubleSpinBox>("widthStepper");
    width->setValue(29.5);
    width->stepBy(1);
    EXPECT_FLOAT_EQ(guide->width(), 30.0f);

    // The spacings of the design: the guide information sets them once a value is applied.
    panelfx::type(w<QLineEdit>("resolutionTextField"), QStringLiteral("0.05"));
    window->configure();
    const double finest = guide->maxCalcResolution, coarsest = guide->minCalcResolution;
    ASSERT_GT(finest, 0.0);
    ASSERT_LT(finest, coarsest);
    auto* resolution = w<QDoubleSpinBox>("resolutionStepper");
    ASSERT_LT(resolution->minimum(), finest);
    {
        const QSignalBlocker block(resolution);
        resolution->setValue(finest + resolution->singleStep());
    }
    const size_t alerts = mxtest::responder().shown().size();
    resolution->stepBy(-1);  // the finest spacing of the design
    EXPECT_NEAR(guide->resolution, finest, 1e-9);
    EXPECT_EQ(mxtest::responder().shown().size(), alerts);
    const size_t steps = undoSteps();
    mxtest::expectAlert()
        .message(QStringLiteral("Invalid Value"))
        .informative(QStringLiteral("Resolution (mm) takes a number from %1 to %2.")
                         .arg(MXNumberField::limitText(finest), MXNumberField::limitText(coarsest)));
    resolution->stepBy(-1);  // one step finer
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_NEAR(guide->resolution, finest, 1e-9);
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_NEAR(w<QLineEdit>("resolutionTextField")->text().toDouble(), finest, 1e-9);
    EXPECT_NEAR(resolution->value(), finest, 1e-9);
}

// The resolution slider released at its finest end writes what the design's bounds give there; a
// bound that is no spacing (0) gives no spacing either: the release is checked as a typed value,
// refused with the field's alert, and the guide keeps its resolution. Within sane bounds the same
// release is taken.
TEST_F(GuideWindow, TheResolutionSlidersReleaseIsCheckedAsATypedValue) {
    auto* slider = w<QSlider>("resolutionSlider");
    // The spacings of the design: the guide information sets them once a value is applied.
    panelfx::type(w<QLineEdit>("resolutionTextField"), QStringLiteral("0.05"));
    const double finest = guide->maxCalcResolution, coarsest = guide->minCalcResolution;
    ASSERT_GT(finest, 0.0);
    for (const bool sane : {true, false}) {
        SCOPED_TRACE(sane ? "the design's bounds" : "a finest bound of 0");
        guide->minCalcResolution = coarsest;
        guide->maxCalcResolution = sane ? finest : 0.0;
        guide->resolution = 0.05;
        guide->autoResolution = true;
        window->configure();
        {
            const QSignalBlocker block(slider);
            slider->setValue(slider->minimum());
        }
        if (!sane)
            mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(QStringLiteral("Resolution (mm) takes a number from 0.02 to 0.07."));
        slider->triggerAction(QAbstractSlider::SliderToMaximum);
        QApplication::processEvents();
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        EXPECT_NEAR(guide->resolution, sane ? finest : 0.05, 1e-9);
        EXPECT_GT(guide->resolution, 0.0);
    }
}

// ---- Keys -------------------------------------------------------------------------------------------

TEST_F(GuideWindow, UndoAndRedoKeysWithEitherCtrlOrShiftKey) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const struct {
        Qt::KeyboardModifiers mods;
        int key;
        int undo, redo;
    } cases[] = {
        {ctrl, Qt::Key_Z, 1, 0},
        {ctrl | Qt::KeypadModifier, Qt::Key_Z, 1, 0},
        {ctrl | shift, Qt::Key_Z, 0, 1},
        {Qt::NoModifier, Qt::Key_Z, 0, 0},
        {shift, Qt::Key_Z, 0, 0},
        {ctrl | Qt::AltModifier, Qt::Key_Z, 0, 0},
        {ctrl, Qt::Key_Y, 0, 0},
    };
    for (const auto& c : cases) {
        // A change to undo, with the menu's Undo item following it.
        type("widthTextField", QString::number(guide->width() + 1.0f));
        QApplication::processEvents();
        platform::Dispatch::runMainQueueUntil([] { return false; }, 50);
        const int undos = filter->undoManager()->undoRequests(), redos = filter->undoManager()->redoRequests();
        const QKeyEvent key(QEvent::KeyPress, c.key, c.mods, c.key == Qt::Key_Z ? QStringLiteral("z") : QStringLiteral("y"));
        EXPECT_EQ(window->keyDown(key), c.undo + c.redo > 0) << int(c.mods);
        EXPECT_EQ(filter->undoManager()->undoRequests() - undos, c.undo) << int(c.mods);
        EXPECT_EQ(filter->undoManager()->redoRequests() - redos, c.redo) << int(c.mods);
    }
    // The key reaches the window from a field that has the focus.
    type("widthTextField", QString::number(guide->width() + 1.0f));
    platform::Dispatch::runMainQueueUntil([] { return false; }, 50);
    const int undos = filter->undoManager()->undoRequests();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    QApplication::sendEvent(w<QLineEdit>("widthTextField"), &press);
    EXPECT_EQ(filter->undoManager()->undoRequests() - undos, 1);
}

// Ctrl+Z and Shift+Ctrl+Z pressed while the node pop-up has the focus, closed or with its list
// showing, undo and redo: the pop-up's own search by typed letter does not take them.
TEST_F(GuideWindow, UndoKeysWorkWhileTheNodePopUpHasTheFocus) {
    window->showWindow();
    QComboBox* popUp = w<QComboBox>("pointPopUp");
    for (const bool listShown : {false, true}) {
        SCOPED_TRACE(listShown ? "its list shown" : "closed");
        popUp->setFocus();
        QWidget* target = popUp;
        if (listShown) {
            popUp->showPopup();
            target = popUp->view();
        }
        const int undos = filter->undoManager()->undoRequests(), redos = filter->undoManager()->redoRequests();
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(filter->undoManager()->undoRequests() - undos, 1);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(filter->undoManager()->redoRequests() - redos, 1);
        if (listShown) popUp->hidePopup();
    }
}

// ---- Resolution panel -----------------------------------------------------------------------------

TEST_F(GuideWindow, TheResolutionSliderStandsBetweenTheBoundsAndAppliesOnRelease) {
    guide->minCalcResolution = 0.07;
    guide->maxCalcResolution = 0.02;
    guide->resolution = 0.04;
    guide->autoResolution = true;
    window->configure();
    auto* slider = w<QSlider>("resolutionSlider");
    EXPECT_EQ(slider->value(), int(0.6 * MXTSDrillGuideWindowController::kResolutionSliderSteps));
    EXPECT_TRUE(w<QCheckBox>("autoResolutionCheckBox")->isChecked());
    slider->blockSignals(true);
    slider->setValue(int(0.25 * MXTSDrillGuideWindowController::kResolutionSliderSteps));
    slider->blockSignals(false);
    window->resolutionSliderDidChange(SliderEvent::LeftMouseDown);
    window->resolutionSliderDidChange(SliderEvent::Drag);
    EXPECT_NEAR(w<QLineEdit>("resolutionTextField")->text().toDouble(), 0.0575, 1e-9);
    EXPECT_DOUBLE_EQ(guide->resolution, 0.04);
    EXPECT_FALSE(w<QCheckBox>("autoResolutionCheckBox")->isChecked());
    window->resolutionSliderDidChange(SliderEvent::LeftMouseUp);
    EXPECT_NEAR(guide->resolution, 0.0575, 1e-6);
    EXPECT_FALSE(guide->autoResolution);
    // Every message of the slider registered a step.
    EXPECT_GE(undoSteps(), 3u);
}

TEST_F(GuideWindow, EqualCalculationBoundsLeaveTheSliderWhereItIs) {
    window->configure();
    auto* slider = w<QSlider>("resolutionSlider");
    slider->blockSignals(true);
    slider->setValue(300);
    slider->blockSignals(false);
    guide->minCalcResolution = guide->maxCalcResolution = 0.04;
    guide->resolution = 0.05;
    window->configure();
    EXPECT_EQ(slider->value(), 300);
}

TEST_F(GuideWindow, TheWarningShowsForAResolutionCoarserThanTheTypeAllows) {
    const struct {
        double resolution;
        bool shown;
    } cases[] = {{0.08, true}, {0.07, false}, {0.04, false}};
    for (const auto& c : cases) {
        guide->resolution = c.resolution;
        window->configure();
        EXPECT_EQ(!w("warningPicture")->isHidden(), c.shown) << c.resolution;
    }
    // What shows is the warning sign, not an empty label.
    const auto* warning = qobject_cast<QLabel*>(w("warningPicture"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->pixmap(Qt::ReturnByValue).isNull());
}

// Each estimate's bar lies exactly over its background twin (the twin shows through when the bars
// fade while the window is disabled), in the row of its caption.
TEST_F(GuideWindow, EachEstimateBarLiesOverItsTwin) {
    // The window shown on its "Resolution" tab, as the user chooses it.
    window->showWindow();
    QTabWidget* tabs = window->tabView();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QLatin1String("Resolution")) tabs->setCurrentIndex(i);
    QApplication::processEvents();
    const struct {
        const char* bar;
        const char* twin;
    } pairs[] = {{"precisionLevelIndicator", "backgroundPrecisionLevelIndicator"},
                 {"memoryLevelIndicator", "backgroundMemoryLevelIndicator"},
                 {"durationLevelIndicator", "backgroundDurationLevelIndicator"}};
    int previousTop = -1;
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.bar);
        const QRect bar = w(p.bar)->geometry(), twin = w(p.twin)->geometry();
        EXPECT_EQ(bar, twin);
        EXPECT_GT(bar.width(), 0);
        EXPECT_GT(bar.top(), previousTop);
        previousTop = bar.top();
    }
}

// ---- Undercut panel ---------------------------------------------------------------------------------

TEST_F(GuideWindow, InsertionSlidersRoundHalvesAwayFromZero) {
    const struct {
        const char* slider;
        int value;  // tenths of a degree
        double sagittal, coronal;
    } cases[] = {{"insertionSlider", 125, 13, 0}, {"insertionSlider", -125, -13, 0}, {"coronalInsertionSlider", 124, -13, 12}};
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(true);
    window->configure();
    for (const auto& c : cases) {
        auto* slider = w<QSlider>(c.slider);
        slider->blockSignals(true);
        slider->setValue(c.value);
        slider->blockSignals(false);
        if (QLatin1String(c.slider) == QLatin1String("insertionSlider"))
            window->insertionSliderAction(SliderEvent::LeftMouseUp);
        else
            window->coronalInsertionSliderAction(SliderEvent::LeftMouseUp);
        EXPECT_DOUBLE_EQ(guide::UndercutsView(view).undercuts().sagittalInsertionAngle(), c.sagittal) << c.value;
        EXPECT_DOUBLE_EQ(guide::UndercutsView(view).undercuts().coronalInsertionAngle(), c.coronal) << c.value;
    }
    mxtest::clock().drain();
    EXPECT_EQ(w<QLineEdit>("insertiontextField")->text(), QStringLiteral("-13"));
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(GuideWindow, TheUndercutPanelFollowsTheSwitchAndTheMode) {
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(false);
    window->configure();
    EXPECT_TRUE(on("checkUndercuts"));
    EXPECT_FALSE(w<QCheckBox>("checkUndercuts")->isChecked());
    for (const char* name : {"showUndercutsButton", "exportUndercutsButton", "undercutsPreviewModeCheckBox", "insertionSlider",
                             "coronalInsertionSlider", "insertiontextField", "coronalInsertiontextField"})
        EXPECT_FALSE(on(name)) << name;
    // The switch through its box (shown once announced).
    w<QCheckBox>("checkUndercuts")->click();
    EXPECT_TRUE(guide::UndercutsView(view).booleanOperationOnUndercuts());
    mxtest::clock().drain();
    EXPECT_TRUE(on("showUndercutsButton"));
    EXPECT_TRUE(on("insertionSlider"));
    // Switched on in the tooth-supported mode, the box applies that mode's design opacities
    // (preset 4, which leaves the working model otherwise than the bone-supported preset 5).
    {
        SRViewMXAdd add(view);
        const auto after = [&](const std::function<void()>& change) {
            add.setOpacity(0.33, MXImportedActorStudyModel);
            change();
            return add.getOpacityForImportedActorAtIndex(MXImportedActorStudyModel);
        };
        const double toothPreset = after([&] { view3d::Opacity::applyPreset(view, 4); });
        const double bonePreset = after([&] { view3d::Opacity::applyPreset(view, 5); });
        ASSERT_NE(toothPreset, bonePreset);
        const double switchedOn = after([&] {
            w<QCheckBox>("checkUndercuts")->click();  // off
            w<QCheckBox>("checkUndercuts")->click();  // on again
        });
        EXPECT_TRUE(guide::UndercutsView(view).booleanOperationOnUndercuts());
        EXPECT_EQ(switchedOn, toothPreset);
    }
    // Bone-supported: the box is on and cannot be switched.
    state().mode = MXSRModeBoneSupportedDrillGuide;
    window->configure();
    EXPECT_FALSE(on("checkUndercuts"));
    EXPECT_TRUE(w<QCheckBox>("checkUndercuts")->isChecked());
    EXPECT_TRUE(w<QRadioButton>("radioDrillGuideTypeBoneSupported")->isChecked());
}

// ---- The guide's announcements ------------------------------------------------------------------------

// The window observes the guide: an edit of the guide's editor that no window asked for (an undo's
// guide, the view's own edits) shows in the window once the main queue has run, without anyone
// calling the window; so does a role's change of what the window shows (a build that ends).
TEST_F(GuideWindow, TheGuidesAnnouncedChangesShowInTheWindowWithoutCallingIt) {
    window->configure();
    ASSERT_EQ(w<QLineEdit>("widthTextField")->text(), QString::number(double(guide->width())));
    guide::SettingsEdits edits(*guide, view, {});
    edits.setWidth(9.5f, false);
    edits.setSubtractAntagonist(true);
    mxtest::clock().drain();
    EXPECT_EQ(w<QLineEdit>("widthTextField")->text(), QStringLiteral("9.5"));
    EXPECT_TRUE(w<QCheckBox>("substractAntagonistButton")->isChecked());
    // The node selection of the view's node pop-up, chosen in the record.
    edits.selectNode(2);
    mxtest::clock().drain();
    EXPECT_EQ(w<QComboBox>("pointPopUp")->currentIndex(), 2);
}

// The window's commands go to the guide's roles, which announce what they did: the window shows it
// from the announcement alone (it has not refreshed itself when the control's action returns),
// whatever came of the command, a mode switch the user stopped included, a guide left with one
// node, and a slider still held (no preview follows to announce it).
TEST_F(GuideWindow, EachCommandShowsInTheWindowOnceItsRoleHasAnnouncedIt) {
    SRViewMXDrillGuide(view).setDrillGuide(guide);  // the node markers, as picked nodes have them
    // The plan's implant drawn: the bone-supported design can open, and its radio asks first.
    state().actors->implantActorDic.insert(QStringLiteral("0.250000"), vtkSmartPointer<vtkActor>::New());
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(false);
    window->showWindow();
    window->configure();
    mxtest::clock().drain();
    const auto nodesShown = [this] { return w<QComboBox>("pointPopUp")->count(); };
    ASSERT_EQ(nodesShown(), 3);
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool()> shown;  // the command's result, as the window shows it
    } cases[] = {
        {"the other type's radio, stopped by No",
         [this] {
             mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("No"));
             w<QRadioButton>("radioDrillGuideTypeBoneSupported")->click();
         },
         [this] {
             return state().mode == MXSRModeToothSupportedDrillGuide && w<QRadioButton>("radioDrillGuideTypeToothSupported")->isChecked() &&
                    !w<QRadioButton>("radioDrillGuideTypeBoneSupported")->isChecked();
         }},
        {"Build", [this] { w<QPushButton>("generateButton")->click(); },
         [this] { return w<QPushButton>("generateButton")->text() == QStringLiteral("Cancel") && on("generateButton") && !on("deleteButton"); }},
        {"the node's delete (after the build's cancel)",
         [this] {
             w<QPushButton>("generateButton")->click();
             ASSERT_TRUE(waitFor([this] { return !guide::Build(view).isRunning(); }));
             mxtest::clock().drain();
             ASSERT_TRUE(on("pointDeleteButton"));
             w<QPushButton>("pointDeleteButton")->click();
         },
         [&] { return nodesShown() == 2; }},
        {"the node's delete down to one node", [this] { w<QPushButton>("pointDeleteButton")->click(); }, [&] { return nodesShown() == 1; }},
        {"the undercut switch", [this] { w<QCheckBox>("checkUndercuts")->click(); }, [this] { return on("showUndercutsButton"); }},
        {"the insertion slider, held", [this] { panelfx::drag(w<QSlider>("insertionSlider"), 50, 4, false); },
         [this] {
             const double angle = guide::UndercutsView(view).undercuts().sagittalInsertionAngle();
             return angle > 0.0 && w<QLineEdit>("insertiontextField")->text().toDouble() == angle;
         }},
        {"Delete",
         [this] {
             panelfx::mouse(w<QSlider>("insertionSlider"), QEvent::MouseButtonRelease, panelfx::pointForValue(w<QSlider>("insertionSlider"), 50),
                            Qt::LeftButton, Qt::NoButton);
             mxtest::clock().drain();
             w<QPushButton>("deleteButton")->click();
         },
         [&] { return nodesShown() == 0 && w<QLineEdit>("numberOf3DPointsTextField")->text() == QStringLiteral("0") && !on("pointDeleteButton"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(c.shown()) << "the window refreshed itself";
        mxtest::clock().drain();
        EXPECT_TRUE(c.shown());
    }
    window->close();
}

// Without the working model the preview stops before it shows anything (and announces nothing):
// the deletions and the undercut switch are shown all the same, by their own announcements.
TEST_F(GuideWindow, TheDeletionsAndTheUndercutSwitchShowWhereNoPreviewFollows) {
    ASSERT_TRUE(models::Import(view).deleteImportedActorAtIndex(MXImportedActorStudyModel, false));
    mxtest::clock().drain();
    // The model took the guide's nodes with it: three nodes again, with their markers.
    guide = SRViewMXDrillGuide(view).getDrillGuide();
    if (!guide) guide = SRViewMXDrillGuide(view).createDrillGuide();
    guide->setType(MXDrillGuideTypeToothSupported);
    if (guide->nodeCount() == 0)
        for (double x : {-8.0, 0.0, 8.0}) addNode(x);
    SRViewMXDrillGuide(view).setDrillGuide(guide);
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(false);
    window->configure();
    mxtest::clock().drain();
    const auto nodesShown = [this] { return w<QComboBox>("pointPopUp")->count(); };
    ASSERT_EQ(nodesShown(), 3);
    const struct {
        const char* button;
        std::function<bool()> shown;
    } cases[] = {
        {"pointDeleteButton", [&] { return nodesShown() == 2; }},
        {"checkUndercuts", [this] { return on("showUndercutsButton"); }},
        {"deleteButton", [&] { return nodesShown() == 0 && !on("pointDeleteButton"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        w<QAbstractButton>(c.button)->click();
        mxtest::clock().drain();
        EXPECT_TRUE(c.shown());
    }
}

// An announcement names the view whose guide changed: the window and the guide's outlines of
// another view's guide leave it unread, the view's own shows it.
TEST_F(GuideWindow, AnotherViewsAnnouncementsLeaveTheWindowAndTheOutlinesAsTheyAre) {
    SRViewMXDrillGuide(view).setDrillGuide(guide);  // the node spheres and their outlines
    guide::Preview(view).generate(true);
    mxtest::clock().drain();
    // The view's own settings window, as the design mode opens it (the outlines follow it).
    window.reset();
    guide::SettingsWindow(view).show();
    MXTSDrillGuideWindowController* shown = guide::SettingsWindow(view).existing();
    ASSERT_NE(shown, nullptr);
    guide::SettingsEdits(*guide, view, {}).selectNode(0);
    mxtest::clock().drain();
    guide::ActorSet& actors = state().actors->part<guide::ActorSet>();
    ASSERT_EQ(actors.nodeOutlineActors.size(), 3);
    const auto outlineShown = [&actors](int node) {
        const MXActorPtr& actor = actors.nodeOutlineActors.at(node);
        return actor && actor->GetProperty()->GetOpacity() > 0.0;
    };
    const auto width = [shown] { return shown->control<QLineEdit>("widthTextField")->text(); };
    const auto nodeShown = [shown] { return shown->control<QComboBox>("pointPopUp")->currentIndex(); };
    ASSERT_NE(width(), QStringLiteral("9.5"));
    ASSERT_EQ(nodeShown(), 0);
    ASSERT_TRUE(outlineShown(0));

    // A second 3D view: the same guide's edits, announced for it.
    std::unique_ptr<SRController> other = mxtest::blockController();
    SRView* otherView = other->view();
    ASSERT_NE(otherView, nullptr);
    ASSERT_NE(otherView, view);
    guide::SettingsEdits forOther(*guide, otherView, {});
    forOther.setWidth(9.5f, false);
    forOther.selectNode(2);
    mxtest::clock().drain();
    EXPECT_NE(width(), QStringLiteral("9.5"));
    EXPECT_EQ(nodeShown(), 0);
    EXPECT_TRUE(outlineShown(0));
    EXPECT_FALSE(outlineShown(2));

    // Announced for the view: shown.
    guide::RecordEditor(&*guide, view).selectNode(2);
    mxtest::clock().drain();
    EXPECT_EQ(width(), QStringLiteral("9.5"));
    EXPECT_EQ(nodeShown(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(outlineShown(i), i == 2) << "outline " << i;
    guide::SettingsWindow(view).close();
}

// Delete and the node's delete are one undo step each: Ctrl+Z gives the guide back with its nodes,
// their picked positions, their curve, their elements and the selected node as they were, and the
// view its node markers; the window shows them again.
TEST_F(GuideWindow, UndoAfterDeleteOrTheNodesDeleteGivesTheGuideBackAsItWas) {
    struct Nodes {
        QVariantList positions;
        std::vector<std::array<double, 3>> curve;
        std::vector<std::array<float, 5>> elements;
        int selected = 0;
        bool operator==(const Nodes&) const = default;
    };
    const auto nodesOf = [](const std::shared_ptr<MXDrillGuide>& g) {
        Nodes n;
        if (!g) return n;
        n.positions = g->point3DPositionArray;
        for (const N3Vector& p : g->guideCurvedPath().nodes()) n.curve.push_back({p.x, p.y, p.z});
        for (const MXDrillGuideElementPtr& e : g->drillGuideElements)
            if (e) n.elements.push_back({e->width, e->axialOffset, e->thickness, e->vestOffset, e->lingOffset});
        n.selected = g->indexOfSelectedNode;
        return n;
    };
    for (const char* button : {"pointDeleteButton", "deleteButton"}) {
        SCOPED_TRACE(button);
        SRViewMXDrillGuide(view).setDrillGuide(guide);  // the node markers, as picked nodes have them
        for (int i = 0; i < int(guide->drillGuideElements.size()); ++i) {
            guide->drillGuideElements.at(i)->vestOffset = 0.5f + float(i);
            guide->drillGuideElements.at(i)->lingOffset = 1.25f * float(i);
        }
        window->configure();
        ASSERT_TRUE(panelfx::chooseIndex(w<QComboBox>("pointPopUp"), 1));
        mxtest::clock().drain();
        filter->undoManager()->clearRegistrations();
        const Nodes before = nodesOf(SRViewMXDrillGuide(view).getDrillGuide());
        ASSERT_EQ(before.positions.size(), 3);
        ASSERT_EQ(before.selected, 1);

        w<QPushButton>(button)->click();
        mxtest::clock().drain();
        EXPECT_EQ(undoSteps(), 1u);
        EXPECT_NE(nodesOf(SRViewMXDrillGuide(view).getDrillGuide()), before);
        EXPECT_LT(w<QComboBox>("pointPopUp")->count(), 3);

        panelfx::sendKey(w<QComboBox>("pointPopUp"), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
        mxtest::clock().drain();
        guide = SRViewMXDrillGuide(view).getDrillGuide();
        EXPECT_TRUE(nodesOf(guide) == before);
        EXPECT_EQ(state().actors->part<guide::ActorSet>().nodeActors.size(), 3);
        EXPECT_EQ(w<QComboBox>("pointPopUp")->count(), 3);
        EXPECT_EQ(w<QComboBox>("pointPopUp")->currentIndex(), 1);
        ASSERT_NE(guide, nullptr);
    }
}

// ---- Antagonist panel --------------------------------------------------------------------------------

TEST_F(GuideWindow, TheAntagonistControlsNeedAnAntagonistAndNoImplantInTheGuide) {
    const char* controls[] = {"substractAntagonistButton", "smoothAntagonistButton", "displayScalarDistanceButton"};
    window->configure();
    for (const char* name : controls) EXPECT_FALSE(on(name)) << "no antagonist " << name;
    ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorAntagonist, mxtest::boxMesh(-14, 14, -6, 6, 12, 16), false, QString()));
    window->configure();
    for (const char* name : controls) EXPECT_FALSE(on(name)) << "implant in the guide " << name;
    // Only an implant the guide leaves out: the subtraction is offered; smoothing once it is on.
    filter->implantRecords().transverseViewDataDic.clear();
    addImplant(0.25f, true);
    window->configure();
    EXPECT_TRUE(on("substractAntagonistButton"));
    EXPECT_FALSE(on("smoothAntagonistButton"));
    EXPECT_TRUE(on("displayScalarDistanceButton"));
    w<QCheckBox>("substractAntagonistButton")->click();
    EXPECT_TRUE(guide->substractAntagonist);
    // The edit's announcement refreshes the window.
    mxtest::clock().drain();
    EXPECT_TRUE(on("smoothAntagonistButton"));
    w<QCheckBox>("smoothAntagonistButton")->click();
    EXPECT_FLOAT_EQ(guide->smoothAntagonist, 1.0f);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(GuideWindow, ThePalatalSupportOnlyOnAMaxillaWithItsThicknessBounds) {
    guide->palatalDepth = 12.0f;
    window->configure();
    EXPECT_FALSE(on("palatalRadio"));
    EXPECT_EQ(w<QLineEdit>("palatalDepthTextField")->text(), QStringLiteral("0"));
    EXPECT_FALSE(on("palatalDepthTextField"));
    MXModelServices::shared()->setIsMaxillary(view, true);
    guide->setThickness(4.0f);
    window->configure();
    EXPECT_TRUE(on("palatalRadio"));
    EXPECT_EQ(w<QLineEdit>("palatalDepthTextField")->text(), QStringLiteral("12"));
    EXPECT_FALSE(on("palatalDepthTextField"));
    w<QCheckBox>("palatalRadio")->click();
    EXPECT_TRUE(SRViewMXDrillGuide(view).getPalatalMucosaSupported());
    window->configure();
    EXPECT_TRUE(w<QCheckBox>("palatalRadio")->isChecked());
    EXPECT_TRUE(on("palatalDepthTextField"));
    EXPECT_TRUE(on("palatalDepthStepper"));
    EXPECT_EQ(w<QLabel>("minThickness")->text(), QStringLiteral("0"));
    EXPECT_EQ(w<QLabel>("maxThickness")->text(), QStringLiteral("5"));
    EXPECT_FLOAT_EQ(guide->thickness(), 4.0f);
    // The thickness applied again with an unchanged sum: no undo step.
    EXPECT_EQ(undoSteps(), 0u);
}

// The palatal support and the antagonist's distance change what a built guide shows: each asks
// "Built Drill Guide found" first; "No" leaves the guide built and the switch as it was, "Yes" takes
// the change and the guide's preview.
TEST_F(GuideWindow, ThePalateAndTheDistanceViewAskBeforeABuiltGuideTurnsIntoItsPreview) {
    MXModelServices::shared()->setIsMaxillary(view, true);
    guide->renderMode = 0;
    window->configure();
    ASSERT_TRUE(on("palatalRadio"));
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    w<QCheckBox>("palatalRadio")->click();
    EXPECT_FALSE(SRViewMXDrillGuide(view).getPalatalMucosaSupported());
    EXPECT_FALSE(w<QCheckBox>("palatalRadio")->isChecked());
    EXPECT_EQ(guide->renderMode, 0);
    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
    window->displayDistanceScalar();  // the distance view's button, as its action runs it
    EXPECT_TRUE(mxtest::responder().verify().isEmpty());
    EXPECT_EQ(guide->renderMode, 0);
    EXPECT_FALSE(guide->showScalarDistance);

    mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("Yes"));
    w<QCheckBox>("palatalRadio")->click();
    EXPECT_TRUE(SRViewMXDrillGuide(view).getPalatalMucosaSupported());
    EXPECT_EQ(guide->renderMode, 1);
}

TEST_F(GuideWindow, TheNodePopUpAndTheNodeDeletionEachRegisterOneStep) {
    // The node markers in the view, as the picked nodes have them.
    SRViewMXDrillGuide(view).setDrillGuide(guide);
    window->configure();
    auto* popUp = w<QComboBox>("pointPopUp");
    ASSERT_EQ(popUp->count(), 3);
    popUp->setCurrentIndex(2);
    window->pointPopUpAction();
    EXPECT_EQ(guide->indexOfSelectedNode, 2);
    EXPECT_EQ(undoSteps(), 1u);
    w<QPushButton>("pointDeleteButton")->click();
    EXPECT_EQ(guide->nodeCount(), 2);
    EXPECT_EQ(int(guide->drillGuideElements.size()), 2);
    EXPECT_EQ(undoSteps(), 2u);
    mxtest::clock().drain();
    EXPECT_EQ(w<QComboBox>("pointPopUp")->count(), 2);
}

TEST_F(GuideWindow, TopThicknessAndAngleRecomputeTheSurfaceVolumeWhileRefreshArchAlsoHidesTheArch) {
    const QString group = QStringLiteral("guide");
    view3d::Opacity::set(view, group, 0.7);
    window->configure();
    for (const char* field : {"topThicknessTextField", "angleXTextField"}) {
        type(field, QStringLiteral("1"));
        // The volume was discarded (to be computed again); the arch stays visible.
        EXPECT_EQ(guide::SurfaceVolumeHost::readyType(view), 0) << field;
        EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, group), 0.7) << field;
    }
    window->configure();
    w<QPushButton>("refreshArchButton")->setEnabled(true);
    w<QPushButton>("refreshArchButton")->click();
    EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, group), 0.0);
}

TEST_F(GuideWindow, TheTypeRadiosSwitchTheViewMode) {
    window->configure();
    ASSERT_EQ(state().mode, MXSRModeToothSupportedDrillGuide);
    // The bone-supported radio asks the view for mode 2, which asks before it drops the
    // tooth-supported guide (the bone-supported design opens: the plan's implant is drawn); after
    // "No" the radios show the view's mode again.
    state().actors->implantActorDic.insert(QStringLiteral("0.250000"), vtkSmartPointer<vtkActor>::New());
    mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("No"));
    w<QRadioButton>("radioDrillGuideTypeBoneSupported")->click();
    mxtest::clock().drain();
    EXPECT_EQ(w<QRadioButton>("radioDrillGuideTypeBoneSupported")->isChecked(), state().mode == MXSRModeBoneSupportedDrillGuide);
    EXPECT_EQ(w<QRadioButton>("radioDrillGuideTypeToothSupported")->isChecked(), state().mode == MXSRModeToothSupportedDrillGuide);
}

// ---- What the guide's edits and its undercuts role decide ----------------------------------------

// The tab of `control` in front, so that the control has its place at the window's default size.
void showTabOf(MXTSDrillGuideWindowController& window, QWidget* control) {
    QTabWidget* tabs = window.tabView();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control)) tabs->setCurrentIndex(i);
    QApplication::processEvents();
}

// The switches and sliders whose preview takes a built guide's place ask "Built Drill Guide found"
// first, driven as the user drives them: "No" changes nothing (the record, the view's undercut
// settings, the undo history, the built guide) and the control shows the guide again; "Yes" takes
// the change with its undo steps, and the preview replaces the built guide.
TEST_F(GuideWindow, TheSwitchesAndSlidersThatReplaceABuiltGuideAskFirst) {
    window->showWindow();
    guide::UndercutsView undercuts(view);
    const struct {
        const char* what;
        const char* control;
        std::function<void()> arrange;
        std::function<void()> act;
        std::function<bool()> changed;
        std::function<bool()> shownAsBefore;
        size_t steps;  // the undo steps a "Yes" takes
    } cases[] = {
        {"the automatic resolution box", "autoResolutionCheckBox", [this] { guide->autoResolution = true; },
         [this] { panelfx::click(w<QCheckBox>("autoResolutionCheckBox")); }, [this] { return !guide->autoResolution; },
         [this] { return w<QCheckBox>("autoResolutionCheckBox")->isChecked(); }, 1},
        {"the undercut switch", "checkUndercuts", [&undercuts] { undercuts.setBooleanOperationOnUndercuts(false); },
         [this] { panelfx::click(w<QCheckBox>("checkUndercuts")); }, [&undercuts] { return undercuts.booleanOperationOnUndercuts(); },
         [this] { return !w<QCheckBox>("checkUndercuts")->isChecked(); }, 0},
        {"the sagittal insertion slider's key", "insertionSlider", [&undercuts] { undercuts.setBooleanOperationOnUndercuts(true); },
         [this] {
             auto* slider = w<QSlider>("insertionSlider");
             slider->setFocus();
             QTest::keyClick(slider, Qt::Key_Right);
             QApplication::processEvents();  // the key's change counts as the release
         },
         [&undercuts] { return undercuts.undercuts().sagittalInsertionAngle() == 1.0; },
         [this] { return w<QSlider>("insertionSlider")->value() == 0 && w<QLineEdit>("insertiontextField")->text() == QStringLiteral("0"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        guide->renderMode = MXDrillGuideRenderModeBuilt;
        mxtest::clock().drain();
        window->configure();
        showTabOf(*window, w(c.control));
        filter->undoManager()->clearRegistrations();
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes ? "Yes" : "No");
            mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(yes ? QStringLiteral("Yes") : QStringLiteral("No"));
            c.act();
            mxtest::clock().drain();
            EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
            EXPECT_EQ(c.changed(), yes);
            EXPECT_EQ(c.shownAsBefore(), !yes);
            EXPECT_EQ(undoSteps(), yes ? c.steps : 0u);
            EXPECT_EQ(guide->renderMode, yes ? MXDrillGuideRenderModePreview : MXDrillGuideRenderModeBuilt);
        }
    }
}

// The resolution slider dragged with the mouse at the window's default size: every message is a
// snapshot of the guide, the automatic resolution shows off from the press while the record keeps it
// until the release writes the spacing; Ctrl+Z then gives back the spacing and the automatic
// resolution. A spacing typed switches the automatic resolution off too, in the record and the box.
TEST_F(GuideWindow, TheResolutionSliderDraggedSwitchesTheAutomaticResolutionOffAndUndoGivesItBack) {
    guide->minCalcResolution = 0.07;
    guide->maxCalcResolution = 0.02;
    guide->resolution = 0.04;
    guide->autoResolution = true;
    window->showWindow();
    window->configure();
    auto* slider = w<QSlider>("resolutionSlider");
    auto* box = w<QCheckBox>("autoResolutionCheckBox");
    showTabOf(*window, slider);
    ASSERT_TRUE(box->isChecked());
    const int target = MXTSDrillGuideWindowController::kResolutionSliderSteps / 4;
    panelfx::drag(slider, target, 4, false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(guide->autoResolution);
    EXPECT_DOUBLE_EQ(guide->resolution, 0.04);
    const size_t held = undoSteps();
    EXPECT_GE(held, 2u);  // the press and the moves
    const double released =
        guide::ResolutionSlider::resolutionAt(double(slider->value()) / MXTSDrillGuideWindowController::kResolutionSliderSteps, 0.07, 0.02);
    panelfx::mouse(slider, QEvent::MouseButtonRelease, panelfx::pointForValue(slider, target), Qt::LeftButton, Qt::NoButton);
    mxtest::clock().drain();
    EXPECT_NEAR(guide->resolution, released, 1e-6);
    EXPECT_GT(guide->resolution, 0.04);
    EXPECT_FALSE(guide->autoResolution);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(undoSteps(), held + 2);  // the release's message and the spacing written
    EXPECT_EQ(filter->undoManager()->registrations().back().action, QStringLiteral("registerUndoDrillGuideChange"));

    QTest::keyClick(slider, Qt::Key_Z, Qt::ControlModifier);
    mxtest::clock().drain();
    std::shared_ptr<MXDrillGuide> current = SRViewMXDrillGuide(view).getDrillGuide();
    EXPECT_DOUBLE_EQ(current->resolution, 0.04);
    EXPECT_TRUE(current->autoResolution);
    EXPECT_TRUE(box->isChecked());

    // Typed: the same, without a slider.
    type("resolutionTextField", QStringLiteral("0.05"));
    mxtest::clock().drain();
    current = SRViewMXDrillGuide(view).getDrillGuide();
    EXPECT_DOUBLE_EQ(current->resolution, 0.05);
    EXPECT_FALSE(current->autoResolution);
    EXPECT_FALSE(box->isChecked());
}

// The undercut-free model's Show and its preview quality are the undercuts role's: while a
// high-quality model is shown, each asks "Delete 3D Model" first; "No" keeps the model, its quality
// and starts nothing, "Yes" goes on. Back to high quality loses nothing and asks nothing.
TEST_F(GuideWindow, TheUndercutModelsShowAndItsQualityAskBeforeAHighQualityModelGoes) {
    guide::UndercutsView undercuts(view);
    std::vector<guide::UndercutsViewState::Task> started;
    guide::UndercutsView::stateOf(view).executor = {[&started](guide::UndercutsViewState::Task task) { started.push_back(std::move(task)); },
                                                   [](guide::UndercutsViewState::Task task) { task(); }};
    undercuts.setBooleanOperationOnUndercuts(true);
    window->showWindow();
    mxtest::clock().drain();
    const auto model = [this] { return state().actors->actorDictionary.value(QString::fromLatin1(MXSRUndercutsActor)).Get(); };
    const auto highQualityModel = [&] {
        undercuts.setUndercutsPreviewModeHQ(true);
        undercuts.showUndercutFreeModel(mxtest::boxMesh(-14, 14, -6, 6, 0, kTop));
        window->configure();
        ASSERT_NE(model(), nullptr);
    };
    auto* lowQuality = w<QCheckBox>("undercutsPreviewModeCheckBox");
    showTabOf(*window, lowQuality);

    highQualityModel();
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("No"));
    panelfx::click(w<QPushButton>("showUndercutsButton"));
    EXPECT_TRUE(mxtest::responder().verify().isEmpty());
    EXPECT_TRUE(started.empty());
    EXPECT_NE(model(), nullptr);
    EXPECT_FALSE(lowQuality->isChecked());
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    mxtest::expectAlert().message(QStringLiteral("HQ Undercuts Computation")).press(QStringLiteral("Yes"));
    panelfx::click(w<QPushButton>("showUndercutsButton"));
    EXPECT_TRUE(mxtest::responder().verify().isEmpty());
    EXPECT_EQ(started.size(), 1u);
    undercuts.cancelSilently();
    for (auto& task : started) task();
    started.clear();
    mxtest::clock().drain();

    highQualityModel();
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("No"));
    panelfx::click(lowQuality);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty());
    EXPECT_FALSE(lowQuality->isChecked());
    EXPECT_TRUE(undercuts.undercutsPreviewHQ());
    EXPECT_NE(model(), nullptr);
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    panelfx::click(lowQuality);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty());
    EXPECT_TRUE(lowQuality->isChecked());
    EXPECT_FALSE(undercuts.undercutsPreviewHQ());
    EXPECT_EQ(model(), nullptr);
    // A low-quality model goes without a question when the high quality is chosen again.
    undercuts.showUndercutFreeModel(mxtest::boxMesh(-14, 14, -6, 6, 0, kTop));
    const size_t alerts = mxtest::responder().shown().size();
    panelfx::click(lowQuality);
    EXPECT_EQ(mxtest::responder().shown().size(), alerts);
    EXPECT_TRUE(undercuts.undercutsPreviewHQ());
    EXPECT_EQ(model(), nullptr);
    EXPECT_TRUE(started.empty());
}

// The insertion grid follows the undercut switch, not the window's refresh: on, the grid stands in
// the view; off, it goes and the angles are 0 again. A refresh leaves the view's grid and angles as
// they are (a grid gone stays gone) and only shows.
TEST_F(GuideWindow, TheInsertionGridFollowsTheUndercutSwitchAndNotTheRefresh) {
    const auto grid = [this] { return state().actors->actorDictionary.value(QStringLiteral("MXSRSagittalInsertionGridActor")).Get(); };
    guide::UndercutsView undercuts(view);
    undercuts.setBooleanOperationOnUndercuts(false);
    window->showWindow();
    mxtest::clock().drain();
    EXPECT_EQ(grid(), nullptr);
    auto* removal = w<QCheckBox>("checkUndercuts");
    showTabOf(*window, removal);
    panelfx::click(removal);
    EXPECT_NE(grid(), nullptr);
    mxtest::clock().drain();
    auto* slider = w<QSlider>("insertionSlider");
    ASSERT_TRUE(slider->isEnabled());
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QApplication::processEvents();
    mxtest::clock().drain();
    ASSERT_DOUBLE_EQ(undercuts.undercuts().sagittalInsertionAngle(), 1.0);

    view3d::PlanActors(view).deleteActorFromActorsDictionaryWithKey(QStringLiteral("MXSRSagittalInsertionGridActor"));
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [this] { window->configure(); }));
    EXPECT_EQ(grid(), nullptr);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().sagittalInsertionAngle(), 1.0);

    undercuts.renderInsertionGridActor();
    ASSERT_NE(grid(), nullptr);
    panelfx::click(removal);
    EXPECT_EQ(grid(), nullptr);
    EXPECT_DOUBLE_EQ(undercuts.undercuts().sagittalInsertionAngle(), 0.0);
    mxtest::clock().drain();
    EXPECT_EQ(w<QLineEdit>("insertiontextField")->text(), QStringLiteral("0"));
    EXPECT_EQ(slider->value(), 0);
    // Off, a refresh brings no grid back either.
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [this] { window->configure(); }));
    EXPECT_EQ(grid(), nullptr);
}

// The guide's step of the view's mode switch: leaving the matching of the working model onto the CT
// computes the guide's surface volume again, which that matching drops.
class GuideModeSwitch : public pluginfx::GuideOnBoxTest {};

TEST_F(GuideModeSwitch, LeavingTheMatchingOfPairZeroComputesTheSurfaceVolumeAgain) {
    const struct {
        const char* name;
        long from;
        long icpMode;
        bool computed;
    } cases[] = {
        {"leaving the matching of the working model onto the CT", MXSRModeICP, 0, true},
        {"leaving the matching of the wax-up onto the working model", MXSRModeICP, 1, false},
        {"leaving the tooth-supported guide", MXSRModeToothSupportedDrillGuide, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MXGuideServices::shared()->deleteSurfacesVolumeData(view);
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        const std::shared_ptr<guide::SurfaceVolume> volume = guide::SurfaceVolumeHost::of(view);
        ASSERT_EQ(volume->readyType(), 0);
        ASSERT_FALSE(volume->isComputing());
        state().mode = c.from;
        MXModelServices::shared()->setICPMode(view, c.icpMode);
        SRViewMXAdd(view).mx_setMode(MXSRModeNone);
        EXPECT_EQ(state().mode, MXSRModeNone);
        EXPECT_EQ(volume->isComputing() || volume->readyType() != 0, c.computed);
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        EXPECT_EQ(volume->readyType() != 0, c.computed);
    }
}

// The settings window shows the design the view entered last: the other design's radio closes it
// first (forced: the opacities from before the design come back before the new design saves them),
// so that closing the window afterwards gives back the opacities from before any design. So too for
// a guide of one node, which loses its type on the way between the designs.
TEST_F(GuideModeSwitch, TheOtherDesignsRadioClosesTheWindowOfTheLastDesignFirst) {
    for (const int nodes : {3, 1}) {
        SCOPED_TRACE(nodes);
        while (guide->nodeCount() > nodes) {
            guide->removeDrillGuideNodeAtIndex(guide->nodeCount() - 1);
            guide->point3DPositionArray.removeLast();
        }
        if (guide->type() != MXDrillGuideTypeBoneSupported) guide->setType(MXDrillGuideTypeBoneSupported);
        // The bone-supported design was entered over node spheres at 0.3.
        view3d::Opacity::set(view, QStringLiteral("guidePoints"), 0.3);
        view3d::OpacityPresets(view).saveCurrentActorsOpacity();
        view3d::Opacity::set(view, QStringLiteral("guidePoints"), 0.8);
        state().mode = MXSRModeBoneSupportedDrillGuide;
        state().feature<MXGuideViewState>().previousDrillGuideMode = MXSRModeBoneSupportedDrillGuide;
        guide::SettingsWindow(view).show();
        MXTSDrillGuideWindowController* window = guide::SettingsWindow(view).existing();
        window->configure();
        ASSERT_TRUE(window->control<QRadioButton>("radioDrillGuideTypeBoneSupported")->isChecked());
        // A guide of more than one node goes after a "Yes".
        if (nodes > 1) mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("Yes"));
        window->control<QRadioButton>("radioDrillGuideTypeToothSupported")->click();
        ASSERT_EQ(state().mode, MXSRModeToothSupportedDrillGuide);
        EXPECT_EQ(guide->type(), MXDrillGuideTypeToothSupported);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->control<QRadioButton>("radioDrillGuideTypeToothSupported")->isChecked());
        // The user closes the window: the opacity from before the bone-supported design.
        window->window()->close();
        EXPECT_EQ(state().mode, MXSRModeNone);
        EXPECT_DOUBLE_EQ(view3d::Opacity::get(view, QStringLiteral("guidePoints")), 0.3);
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        guide::SettingsWindow(view).close();
        for (double x : {-8.0, 0.0, 8.0})
            if (guide->nodeCount() < 3) addNode(x);
    }
}

// A design switch that lets a guide of the other type go announces the guide's change once, after
// the question is answered (while it is up, its modal loop serving the main queue as the test does
// here, nothing is announced), with the new type already in the record: through the window's radio
// of the other design, and opening the design from outside the designs.
TEST_F(GuideModeSwitch, ADesignSwitchAnnouncesOnceAfterItsQuestion) {
    for (const bool fromWindow : {true, false}) {
        SCOPED_TRACE(fromWindow ? "the window's radio" : "from outside the designs");
        guide::SettingsWindow(view).close();
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        guide = SRViewMXDrillGuide(view).createDrillGuide();
        guide->setType(MXDrillGuideTypeBoneSupported);
        for (double x : {-8.0, 0.0, 8.0}) addNode(x);
        SRViewMXDrillGuide(view).setDrillGuide(guide);
        MXTSDrillGuideWindowController* window = nullptr;
        if (fromWindow) {
            state().mode = MXSRModeBoneSupportedDrillGuide;
            state().feature<MXGuideViewState>().previousDrillGuideMode = MXSRModeBoneSupportedDrillGuide;
            guide::SettingsWindow(view).show();
            window = guide::SettingsWindow(view).existing();
            ASSERT_NE(window, nullptr);
            window->configure();
        } else {
            state().mode = MXSRModeNone;
        }
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        const int owner = 0;
        std::vector<guide::GuideChanges::Kinds> heard;
        std::vector<qint64> typeHeard;
        guide::GuideChanges::observe(view, &owner, [&](guide::GuideChanges::Kinds kinds) {
            heard.push_back(kinds);
            const std::shared_ptr<MXDrillGuide> now = SRViewMXDrillGuide(view).getDrillGuide();
            typeHeard.push_back(now ? now->type() : -1);
        });
        bool pendingDuringQuestion = true;
        size_t heardDuringQuestion = 1000;
        mxtest::expectAlert()
            .message(QStringLiteral("Drill Guide Found"))
            .whileShown([&] {
                pendingDuringQuestion = guide::GuideChanges::isPending(view);
                platform::Dispatch::drainMainQueue();
                heardDuringQuestion = heard.size();
            })
            .press(QStringLiteral("Yes"));
        if (fromWindow)
            QTest::mouseClick(window->control<QRadioButton>("radioDrillGuideTypeToothSupported"), Qt::LeftButton);
        else
            SRViewMXAdd(view).mx_setMode(MXSRModeToothSupportedDrillGuide);
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(state().mode, MXSRModeToothSupportedDrillGuide);
        EXPECT_FALSE(pendingDuringQuestion);
        EXPECT_EQ(heardDuringQuestion, 0u);
        // What the switch announced, delivered now (a surface volume computed after it announces
        // on its own when it is ready).
        platform::Announcements::deliverPending();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(heard[0] & guide::GuideChanges::Record);
        EXPECT_EQ(typeHeard[0], MXDrillGuideTypeToothSupported);
        platform::NotificationCenter::defaultCenter().removeObserversOf(&owner);
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
    guide::SettingsWindow(view).close();
}

// Opening a design from outside the designs with a guide of the other type of two or more nodes:
// "No" keeps the guide (its type and nodes) and leaves the view outside the designs; "Yes" lets it
// go and opens the design.
TEST_F(GuideModeSwitch, AGuideOfTheOtherTypeGoesOnlyAfterAYes) {
    guide->setType(MXDrillGuideTypeBoneSupported);
    state().mode = MXSRModeNone;
    mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("No"));
    SRViewMXAdd(view).mx_setMode(MXSRModeToothSupportedDrillGuide);
    EXPECT_EQ(state().mode, MXSRModeNone);
    EXPECT_EQ(guide->type(), MXDrillGuideTypeBoneSupported);
    EXPECT_EQ(guide->point3DPositionArray.size(), 3);
    mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("Yes"));
    SRViewMXAdd(view).mx_setMode(MXSRModeToothSupportedDrillGuide);
    EXPECT_EQ(state().mode, MXSRModeToothSupportedDrillGuide);
    EXPECT_EQ(guide->type(), MXDrillGuideTypeToothSupported);
    EXPECT_EQ(guide->point3DPositionArray.size(), 0);
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    guide::SettingsWindow(view).close();
}

// Switching between the designs through the window's radios with a guide of four nodes (the last
// one picked as the user does, with its own undo step): a design that cannot open (bone-supported
// without an implant) says so before anything is asked and leaves the guide and the design as they
// were; otherwise "No" keeps both, and "Yes" lets the guide go in one undo step, which Ctrl+Z in the
// window takes back with every node and the design it had (the view, the radios and the guide's
// type agree); Shift+Ctrl+Z switches again. Both directions. A design that can no longer open when
// the undo gives its guide back (its implant went since) says so and leaves the designs; the guide
// comes back whole.
TEST_F(GuideModeSwitch, TheGuideOfTheOtherDesignGoesOnlyToADesignThatOpensAndItsUndoGivesBackEveryNode) {
    const struct {
        const char* name;
        long from, to;
        bool implant;
        const char* answer;  // none: no question
        bool switched;
        bool implantGoesBeforeUndo = false;
    } cases[] = {
        {"to bone-supported without an implant", MXSRModeToothSupportedDrillGuide, MXSRModeBoneSupportedDrillGuide, false, nullptr, false},
        {"to bone-supported, No", MXSRModeToothSupportedDrillGuide, MXSRModeBoneSupportedDrillGuide, true, "No", false},
        {"to bone-supported, Yes", MXSRModeToothSupportedDrillGuide, MXSRModeBoneSupportedDrillGuide, true, "Yes", true},
        {"to tooth-supported, No", MXSRModeBoneSupportedDrillGuide, MXSRModeToothSupportedDrillGuide, false, "No", false},
        {"to tooth-supported, Yes", MXSRModeBoneSupportedDrillGuide, MXSRModeToothSupportedDrillGuide, true, "Yes", true},
        {"to tooth-supported, Yes, its implant gone before the undo", MXSRModeBoneSupportedDrillGuide, MXSRModeToothSupportedDrillGuide,
         true, "Yes", true, true},
    };
    auto radioOf = [](long mode) {
        return mode == MXSRModeBoneSupportedDrillGuide ? "radioDrillGuideTypeBoneSupported" : "radioDrillGuideTypeToothSupported";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guide::SettingsWindow(view).close();
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
        auto& implants = state().actors->implantActorDic;
        implants.clear();
        if (c.implant) implants.insert(QStringLiteral("0.500000"), vtkSmartPointer<vtkActor>::New());
        guide = SRViewMXDrillGuide(view).createDrillGuide();
        guide->setType(guide::Modes::guideTypeOf(c.from));
        for (double x : {-8.0, 0.0, 8.0}) addNode(x);
        SRViewMXDrillGuide(view).setDrillGuide(guide);
        // The fourth node picked: its undo step first.
        filter->undoManager()->clearRegistrations();
        guide::Undo::registerDrillGuideChange();
        const double fourth[3] = {12.0, 0.0, kTop};
        SRViewMXDrillGuide(view).getDrillGuide()->insertDrillGuideNodeAtPosition(fourth);
        filter->undoManager()->undoManager()->endGrouping();
        const QVariantList nodes = SRViewMXDrillGuide(view).getDrillGuide()->point3DPositionArray;
        ASSERT_EQ(nodes.size(), 4);
        const size_t steps = filter->undoManager()->registrations().size();
        state().mode = c.from;
        state().feature<MXGuideViewState>().previousDrillGuideMode = c.from;
        guide::SettingsWindow(view).show();
        MXTSDrillGuideWindowController* window = guide::SettingsWindow(view).existing();
        ASSERT_NE(window, nullptr);
        window->configure();

        if (!c.answer)
            mxtest::expectAlert().message(QStringLiteral("Implant Not Found"));
        else
            mxtest::expectAlert()
                .message(QStringLiteral("Drill Guide Found"))
                .informative(QStringLiteral("This action will delete the Drill Guide. Undo brings it back. Continue?"))
                .press(QString::fromLatin1(c.answer));
        QTest::mouseClick(window->control<QRadioButton>(radioOf(c.to)), Qt::LeftButton);
        mxtest::clock().drain();
        mxtest::responder().verify();
        const std::shared_ptr<MXDrillGuide> now = SRViewMXDrillGuide(view).getDrillGuide();
        ASSERT_NE(now, nullptr);
        if (!c.switched) {
            EXPECT_EQ(state().mode, c.from);
            EXPECT_EQ(now->type(), guide::Modes::guideTypeOf(c.from));
            EXPECT_EQ(now->point3DPositionArray, nodes);
            EXPECT_EQ(filter->undoManager()->registrations().size(), steps);
            EXPECT_TRUE(window->control<QRadioButton>(radioOf(c.from))->isChecked());
            continue;
        }
        EXPECT_EQ(state().mode, c.to);
        EXPECT_EQ(now->type(), guide::Modes::guideTypeOf(c.to));
        EXPECT_TRUE(now->point3DPositionArray.isEmpty());
        EXPECT_EQ(filter->undoManager()->registrations().size(), steps + 1);
        EXPECT_TRUE(window->control<QRadioButton>(radioOf(c.to))->isChecked());
        if (c.implantGoesBeforeUndo) {
            implants.clear();
            mxtest::expectAlert().message(QStringLiteral("Implant Not Found"));
        }
        // Ctrl+Z in the window: the guide with its four nodes, in its own design.
        window = guide::SettingsWindow(view).existing();
        ASSERT_NE(window, nullptr);
        QTest::keyClick(window->window(), Qt::Key_Z, Qt::ControlModifier);
        mxtest::clock().drain();
        mxtest::responder().verify();
        const std::shared_ptr<MXDrillGuide> back = SRViewMXDrillGuide(view).getDrillGuide();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->point3DPositionArray, nodes);
        EXPECT_EQ(back->type(), guide::Modes::guideTypeOf(c.from));
        EXPECT_EQ(state().actors->part<guide::ActorSet>().nodeActors.size(), 4);
        if (c.implantGoesBeforeUndo) {
            EXPECT_EQ(state().mode, MXSRModeNone);
            EXPECT_FALSE(guide::SettingsWindow(view).isVisible());
            continue;
        }
        EXPECT_EQ(state().mode, c.from);
        window = guide::SettingsWindow(view).existing();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->control<QRadioButton>(radioOf(c.from))->isChecked());
        // Shift+Ctrl+Z: the switch again, without a question, the other design's guide empty.
        QTest::keyClick(window->window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        mxtest::clock().drain();
        mxtest::responder().verify();
        EXPECT_EQ(state().mode, c.to);
        ASSERT_NE(SRViewMXDrillGuide(view).getDrillGuide(), nullptr);
        EXPECT_EQ(SRViewMXDrillGuide(view).getDrillGuide()->type(), guide::Modes::guideTypeOf(c.to));
        EXPECT_TRUE(SRViewMXDrillGuide(view).getDrillGuide()->point3DPositionArray.isEmpty());
        window = guide::SettingsWindow(view).existing();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->control<QRadioButton>(radioOf(c.to))->isChecked());
    }
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    guide::SettingsWindow(view).close();
}

// ---- Services ---------------------------------------------------------------------------------------

// A design entered with the undercut removal on shows the insertion grid as its window opens; the
// user's close of the window takes the grid away and leaves the removal on.
TEST_F(GuideModeSwitch, ADesignEnteredWithTheUndercutRemovalOnShowsTheInsertionGrid) {
    const auto grid = [this] { return state().actors->actorDictionary.value(QStringLiteral("MXSRSagittalInsertionGridActor")).Get(); };
    state().mode = MXSRModeToothSupportedDrillGuide;
    state().feature<MXGuideViewState>().previousDrillGuideMode = MXSRModeToothSupportedDrillGuide;
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(false);
    guide::SettingsWindow(view).show();
    MXTSDrillGuideWindowController* window = guide::SettingsWindow(view).existing();
    ASSERT_NE(window, nullptr);
    mxtest::clock().drain();
    window->control<QCheckBox>("checkUndercuts")->click();
    mxtest::clock().drain();
    ASSERT_NE(grid(), nullptr);
    window->window()->close();
    mxtest::clock().drain();
    ASSERT_EQ(state().mode, MXSRModeNone);
    ASSERT_EQ(grid(), nullptr);
    ASSERT_TRUE(guide::UndercutsView(view).booleanOperationOnUndercuts());
    guide::Modes::chooseDesign(view, MXSRModeToothSupportedDrillGuide);
    mxtest::clock().drain();
    ASSERT_EQ(state().mode, MXSRModeToothSupportedDrillGuide);
    EXPECT_TRUE(guide::SettingsWindow(view).isVisible());
    EXPECT_NE(grid(), nullptr);
}

TEST_F(GuideWindow, TheViewsWindowServices) {
    window.reset();
    MXGuideServices* g = MXGuideServices::shared();
    EXPECT_FALSE(g->hasDrillGuideWindow(view));
    guide::SettingsWindow(view).show();
    EXPECT_TRUE(g->hasDrillGuideWindow(view));
    EXPECT_TRUE(g->isDrillGuideWindowVisible(view));
    EXPECT_EQ(guide::SettingsWindow(view).existing()->guideType(), MXDrillGuideTypeToothSupported);
    // A forced close keeps the mode.
    g->forcedCloseDrillGuideWindow(view);
    EXPECT_FALSE(g->isDrillGuideWindowVisible(view));
    EXPECT_EQ(state().mode, MXSRModeToothSupportedDrillGuide);
    // The user's close leaves the guide mode.
    guide::SettingsWindow(view).show();
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("drillSleeveTab"))) shown = top;
    ASSERT_NE(shown, nullptr);
    shown->close();
    EXPECT_FALSE(g->isDrillGuideWindowVisible(view));
    EXPECT_EQ(state().mode, MXSRModeNone);
    g->closeDrillGuideWindow(view);
    EXPECT_FALSE(g->hasDrillGuideWindow(view));
}

}  // namespace guidewindow_test
