// The display groups of the 3D view: the ten opacity presets against their table on scenes with and
// without clipped surfaces, models and guides; the saved copy; the model toggles; the display
// panel's value-to-radio thresholds, row setters and preset pop-up; the picking dispatcher with a
// real picker on the rendered block; the cut of a known solid by a section plane.
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QTableWidget>

#include <cmath>
#include <array>
#include <functional>
#include <map>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCylinderSource.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "tests/plugin/view3d/ServiceFakes.h"
#include "tests/support/plugin/AnnouncementCount.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Log.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/MXModelOutlineCache.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRPickTargets.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/ModelOpacity.h"
#include "plugin/view3d/OpacityPresetEditor.h"
#include "plugin/view3d/View3DAnnouncements.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SectionCuts.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SurfaceOpacity.h"

using namespace mx;
using mx::view3d::Opacity;

namespace {

// An actor with a mapper (a model, a clipped surface, a registry entry).
vtkSmartPointer<vtkActor> meshActor(vtkPolyData* mesh = nullptr) {
    auto actor = vtkSmartPointer<vtkActor>::New();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    if (mesh) mapper->SetInputData(mesh);
    actor->SetMapper(mapper);
    return actor;
}

class DisplayGroups : public ::testing::Test {
protected:
    void SetUp() override {
        controller = mxtest::blockController();
        view = controller->view();
        fakes.models.view = view;
        SRViewMXAdd(view).mx_configure();
    }
    void TearDown() override {
        MXSRPickTargets::setLandmarkReceiver({});
    }
    MXSRViewPlanState& state() const { return MXSRViewPlanState::forView(view); }
    MXSRViewActors& actors() const { return *state().actors; }
    // The view's guide (the guide keeps it on the view).
    std::shared_ptr<MXDrillGuide>& drillGuide() const { return mxtest::FakeGuides::guideOf(view); }
    // Puts a model into a slot (an actor with an empty mesh).
    void fill(int slot) { fakes.models.slotActors()[size_t(slot)] = meshActor(vtkSmartPointer<vtkPolyData>::New()); }
    double opacity(vtkActor* actor) const { return actor ? actor->GetProperty()->GetOpacity() : -1.0; }

    mxtest::ServiceFakes fakes;
    view3d::Tools::Scope tools;  // the tools' handlers as the library registered them, back after each test
    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
};

// ---- Presets ---------------------------------------------------------------------------------------

// Every numbered preset against its table, on scenes of both kinds: a working model or not, a
// clipped second surface or not. -1: the group is not changed by the preset (it keeps the 0.33 set
// before); surfaces are given as (surface, clipped form).
TEST_F(DisplayGroups, EveryPresetSetsItsTable) {
    struct Row {
        int tag;
        double iso0, clipped0, iso1, clipped1;
        double implants, tubes, lines, axisLines;
        double slot0, slot1, slot2, slot3;
        double guide, guidePoints, nerves, undercuts, curve, teeth, gum;
    };
    constexpr double u = -1.0;  // unchanged
    // Scene: both surfaces, the second clipped, a working model, a wax-up, an antagonist and a bite.
    const Row rows[] = {
        {1, 0, 0, 0, 1, 1, 0.7, 1, 1, 1, 1, 1, 0, 0.5, 0, 0.7, 1, 0, 1, 1},
        {2, 0, 0, 0, 0.5, 1, 0.7, 1, 1, 1, 0, u, u, 0, 0, 0, u, 0, 0, 0},
        {3, 0, 0, 0, 0.5, 1, 0.7, 1, 1, 0, 1, u, u, 0, 0, 0, u, 0, 0, 0},
        {4, 0, 0, 0, 0, 0.5, 0, 1, 1, 1, 0, 0, 0, 0.5, 1, 0, 1, 0, 0, 0},
        {5, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0.5, 1, 0, u, 0, 0, 0},
        {6, 0, 0, 0, 0, 0.5, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {7, 0, 0, 0, 1, 0.5, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
        {8, 0, 0, 0, 0, 0.5, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, u, 0, 0, 0},
        {9, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, u, 0, 0, 0, 0},
        {10, 0, 0, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    };
    for (int slot = 0; slot < 4; ++slot) fill(slot);
    fakes.models.clipped[1] = meshActor();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        SRViewMXAdd add(view);
        // Every group at 0.33 first, so that an unchanged group shows.
        view3d::SurfaceOpacity(view).setISOSurfaceOpacity(0.33);
        view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.33);
        view3d::SurfaceOpacity(view).setClippedISO1SurfaceOpacity(0.33);
        view3d::PlanOpacity(view).setImplantActorsOpacity(0.33);
        view3d::PlanOpacity(view).setImplantTubeActorsOpacity(0.33);
        view3d::PlanOpacity(view).setImplantLineActorsOpacity(0.33);
        view3d::PlanOpacity(view).setImplantDirectionLineActorsOpacity(0.33);
        for (int slot = 0; slot < 4; ++slot) add.setOpacity(0.33, slot);
        Opacity::set(view, QStringLiteral("guide"), 0.33);
        Opacity::set(view, QStringLiteral("guidePoints"), 0.33);
        view3d::PlanOpacity(view).setNerveActorsOpacity(0.33);
        Opacity::set(view, QStringLiteral("undercuts"), 0.33);
        Opacity::set(view, QStringLiteral("teethMaxillary"), 0.33);
        Opacity::set(view, QStringLiteral("teethMandibular"), 0.33);
        Opacity::set(view, QStringLiteral("gum"), 0.33);
        view3d::OpacityPresets(view).applyOpacityPresetWithTag(row.tag);
        EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), row.tag);
        auto expect = [](double expected, double actual, const char* group) {
            EXPECT_DOUBLE_EQ(actual, expected < 0 ? 0.33 : expected) << group;
        };
        expect(row.iso0, view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(), "surface 1");
        expect(row.iso1, view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(), "surface 2");
        expect(row.clipped1, view3d::SurfaceOpacity(view).getClippedIso1SurfaceOpacity(), "clipped surface 2");
        expect(row.implants, view3d::PlanOpacity(view).getImplantActorsOpacity(), "implants");
        expect(row.tubes, view3d::PlanOpacity(view).getImplantTubeActorsOpacity(), "tubes");
        expect(row.lines, view3d::PlanOpacity(view).getImplantLineActorsOpacity(), "lines");
        expect(row.axisLines, view3d::PlanOpacity(view).getImplantDirectionLineActorsOpacity(), "axis lines");
        expect(row.slot0, add.getOpacityForImportedActorAtIndex(0), "slot 0");
        expect(row.slot1, add.getOpacityForImportedActorAtIndex(1), "slot 1");
        expect(row.slot2, add.getOpacityForImportedActorAtIndex(2), "slot 2");
        expect(row.slot3, add.getOpacityForImportedActorAtIndex(3), "slot 3");
        expect(row.guide, Opacity::get(view, QStringLiteral("guide")), "guide");
        expect(row.guidePoints, Opacity::get(view, QStringLiteral("guidePoints")), "guide points");
        expect(row.nerves, view3d::PlanOpacity(view).getNerveActorsOpacity(), "nerves");
        expect(row.undercuts, Opacity::get(view, QStringLiteral("undercuts")), "undercut-free model");
        expect(row.curve, view3d::PlanOpacity(view).getCurvedPathActorsOpacity(), "curve");
        expect(row.teeth, Opacity::get(view, QStringLiteral("teethMaxillary")), "maxillary teeth");
        expect(row.teeth, Opacity::get(view, QStringLiteral("teethMandibular")), "mandibular teeth");
        expect(row.gum, Opacity::get(view, QStringLiteral("gum")), "gum");
        // The model actors carry their slot's value.
        EXPECT_DOUBLE_EQ(opacity(fakes.models.slotActors()[0]), add.getOpacityForImportedActorAtIndex(0));
    }
}

// Every preset but the extraction preview's holds the screen updates while its cells run (one
// redraw) and gives them back for the cells after; each records its number, the matching pairs the
// model-on-model matching's, the boolean and extraction presets none; the panel's pop-up applies
// the presets 1 to 10 only. Probe cells of every preset, before its first cell and after the held
// updates, see the view's updates.
TEST_F(DisplayGroups, PresetsHoldTheScreenAndRecordTheirNumber) {
    const struct {
        int preset;
        bool holds;
        int recorded;  // 0: the number is left as it was (0)
    } cases[] = {{1, true, 1},   {2, true, 2},   {3, true, 3},   {4, true, 4},    {5, true, 5},    {6, true, 6},
                 {7, true, 7},   {8, true, 8},   {9, true, 9},   {10, true, 10},  {11, true, 0},   {12, false, 0},
                 {13, false, 0}, {14, true, 8},  {15, true, 8},  {16, true, 8}};
    bool during = true, after = false;
    std::vector<view3d::PresetCell> probes;
    for (const auto& c : cases) {
        probes.push_back({c.preset, 0, [&during](SRView* v) { during = v->updatesEnabled(); }});
        probes.push_back({c.preset, Opacity::kAfterHeldUpdates + 100, [&after](SRView* v) { after = v->updatesEnabled(); }});
    }
    Opacity::setRow(QStringLiteral("screenProbe"), std::move(probes));
    ASSERT_TRUE(view->updatesEnabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        view3d::OpacityPresetEditor(view).setPreset(0);
        during = true;
        after = false;
        Opacity::applyPreset(view, c.preset);
        EXPECT_EQ(during, !c.holds);
        EXPECT_TRUE(after);
        EXPECT_TRUE(view->updatesEnabled());
        EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), c.recorded);
    }
    for (const int tag : {11, 12, 14, 16}) {
        after = false;
        view3d::OpacityPresets(view).applyOpacityPresetWithTag(tag);
        EXPECT_FALSE(after) << "tag " << tag;
    }
    after = false;
    view3d::OpacityPresets(view).applyOpacityPresetWithTag(10);
    EXPECT_TRUE(after);
    Opacity::setRow(QStringLiteral("screenProbe"), {});
}

// The scene-dependent cells: surfaces without a clipped form, a bone-supported guide, an
// undercut-free model, presets 4 and 7 without a working model, index 5 as the wax-up preset.
TEST_F(DisplayGroups, PresetsFollowTheScene) {
    SRViewMXAdd add(view);
    ASSERT_TRUE(view3d::Queries(view).mx_isIso0());
    ASSERT_TRUE(view3d::Queries(view).mx_isIso1());
    view3d::OpacityPresets(view).setOpacityPresetDefault();
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(), 1.0);
    drillGuide() = std::make_shared<MXDrillGuide>();
    drillGuide()->setType(MXDrillGuideTypeBoneSupported);
    view3d::OpacityPresets(view).setOpacityPresetDefault();
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(), 0.0);
    drillGuide().reset();

    fill(0);
    fill(1);
    actors().actorDictionary.insert(QString::fromLatin1(MXSRUndercutsActor), meshActor());
    view3d::OpacityPresets(view).setOpacityPresetDefault();
    EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(0), 0.0);
    EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(1), 1.0);

    fakes.models.slotActors()[0] = nullptr;
    add.setOpacity(0.0, 1);
    for (int tag : {4, 7}) {
        view3d::OpacityPresets(view).applyOpacityPresetWithTag(tag);
        EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(1), 1.0) << tag;
    }
    Opacity::applyPreset(view, 3);  // a slot other than the working model
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 3);
    EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(1), 1.0);
    // A tag outside 1..10 does nothing.
    view3d::OpacityPresets(view).applyOpacityPresetWithTag(11);
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 3);
}

// A clipped first surface: a "c v" cell gives the clipped form v and the surface 0; a plain cell
// gives both the value.
TEST_F(DisplayGroups, PresetsWithAClippedFirstSurface) {
    fakes.models.clipped[0] = meshActor();
    ASSERT_TRUE(view3d::Queries(view).mx_isClippedIso0());
    ASSERT_FALSE(view3d::Queries(view).mx_isClippedIso1());
    const struct {
        const char* name;
        std::function<void()> preset;
        double iso0, clipped0, iso1;
    } cases[] = {
        {"bone-supported guide drawing (surface 1: c 1)", [&] { Opacity::applyPreset(view, 5); }, 0.0, 1.0, 0.0},
        {"default (surface 1: 0, surface 2: c 1)", [&] { view3d::OpacityPresets(view).setOpacityPresetDefault(); }, 0.0, 0.0, 1.0},
        {"default with a bone-supported guide (surface 1: c 1)",
         [&] {
             drillGuide() = std::make_shared<MXDrillGuide>();
             drillGuide()->setType(MXDrillGuideTypeBoneSupported);
             view3d::OpacityPresets(view).setOpacityPresetDefault();
             drillGuide().reset();
         },
         0.0, 1.0, 0.0},
        {"working model (surface 1: 0)", [&] { Opacity::applyPreset(view, 2); }, 0.0, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::SurfaceOpacity(view).setISOSurfaceOpacity(0.33);
        view3d::SurfaceOpacity(view).setClippedISOSurfaceOpacity(0.33);
        view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.33);
        c.preset();
        EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(), c.iso0);
        EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getClippedIso0SurfaceOpacity(), c.clipped0);
        EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(), c.iso1);
        EXPECT_DOUBLE_EQ(opacity(fakes.models.clipped[0]), c.clipped0);
    }
}

TEST_F(DisplayGroups, MatchingPresetsPerPair) {
    for (int slot = 0; slot < 4; ++slot) fill(slot);
    SRViewMXAdd add(view);
    const struct {
        long pair;
        std::array<double, 4> values;
        int preset;
    } cases[] = {
        {1, {1, 1, 0, 0}, 8},
        {2, {1, 0, 0, 1}, 8},
        {3, {0, 0, 1, 1}, 8},
        {0, {1, 0, 0, 0}, 7},
    };
    for (const auto& c : cases) {
        view3d::OpacityPresets(view).setOpacityPresetForICPMode(c.pair);
        for (int slot = 0; slot < 4; ++slot) EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(slot), c.values[size_t(slot)]) << c.pair;
        EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), c.preset);
    }
    platform::LogCapture log;
    view3d::OpacityPresets(view).setOpacityPresetForICPMode(9);
    EXPECT_TRUE(log.contains("Maxillon : *** setOpacityPresetForICPMode wrong ICPMode"));
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 8);
}

TEST_F(DisplayGroups, SavedCopyTogglesTeethAndOutlines) {
    fill(0);
    SRViewMXAdd add(view);
    view3d::PlanOpacity(view).setImplantActorsOpacity(0.4);
    add.setOpacity(0.6, 0);
    view3d::OpacityPresets(view).saveCurrentActorsOpacity();
    view3d::OpacityPresets(view).setOpacityPresetClippingPlane();
    view3d::OpacityPresets(view).loadPreviousActorsOpacity();
    EXPECT_DOUBLE_EQ(view3d::PlanOpacity(view).getImplantActorsOpacity(), 0.4);
    EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(0), 0.6);
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 0);
    // The guide's value: the preview's while the guide shows its preview, else the built guide's.
    Opacity::set(view, QStringLiteral("guide"), 0.3);
    drillGuide() = std::make_shared<MXDrillGuide>();
    drillGuide()->renderMode = 0;
    EXPECT_DOUBLE_EQ(Opacity::get(view, QStringLiteral("guide")), 0.3);
    drillGuide().reset();

    // Toggles: 0.7 -> 1 -> 0.5 -> 0 -> 1; an empty slot keeps its value.
    add.setOpacity(0.7, 0);
    for (double next : {1.0, 0.5, 0.0, 1.0}) {
        view3d::ModelOpacity(view).toggleImportedActorOpacity();
        EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(0), next);
    }
    const double empty = add.getOpacityForImportedActorAtIndex(2);
    add.setOpacity(0.25, 2);
    view3d::ModelOpacity(view).toggleOpacityForActorAtIndex(2);
    EXPECT_DOUBLE_EQ(add.getOpacityForImportedActorAtIndex(2), empty);

    // Teeth: each jaw by its number; teeth to extract go to 0; wedges at 0.2 when hidden.
    MXSRViewActors& a = actors();
    teeth::ActorSet& teethActors = a.part<teeth::ActorSet>();
    const QStringList numbers = {QStringLiteral("11"), QStringLiteral("369"), QStringLiteral("218"), QStringLiteral("459")};
    for (const QString& number : numbers) {
        teethActors.toothActors << meshActor();
        teethActors.toothActorNumbers << number;
    }
    Opacity::set(view, QStringLiteral("teethMaxillary"), 0.8);
    Opacity::set(view, QStringLiteral("teethMandibular"), 0.6);
    EXPECT_DOUBLE_EQ(opacity(teethActors.toothActors[0]), 0.8);
    EXPECT_DOUBLE_EQ(opacity(teethActors.toothActors[1]), 0.6);
    EXPECT_DOUBLE_EQ(opacity(teethActors.toothActors[2]), 0.0);  // an extractor
    Opacity::set(view, QStringLiteral("wedges"), 1.0);  // the wedges hidden
    EXPECT_DOUBLE_EQ(opacity(teethActors.toothActors[1]), 0.2);
    EXPECT_DOUBLE_EQ(opacity(teethActors.toothActors[3]), 0.2);
    EXPECT_DOUBLE_EQ(opacity(teethActors.toothActors[0]), 0.8);

    // The selected implant's outline follows the implants at 0.5, the others stay hidden.
    a.implantOutlineActorsDic.insert(QStringLiteral("0.400000"), meshActor());
    a.implantOutlineActorsDic.insert(QStringLiteral("0.600000"), meshActor());
    view3d::PlanActors(view).mx_selectImplantForKey(QStringLiteral("0.400000"));
    view3d::PlanOpacity(view).setImplantActorsOpacity(1.0);
    EXPECT_DOUBLE_EQ(opacity(a.implantOutlineActorsDic.value(QStringLiteral("0.400000"))), 0.5);
    EXPECT_DOUBLE_EQ(opacity(a.implantOutlineActorsDic.value(QStringLiteral("0.600000"))), 0.0);
    view3d::PlanOpacity(view).setImplantActorsOpacity(0.0);
    EXPECT_DOUBLE_EQ(opacity(a.implantOutlineActorsDic.value(QStringLiteral("0.400000"))), 0.0);
}

// ---- Display panel ------------------------------------------------------------------------------------

TEST_F(DisplayGroups, PanelValueToRadioThresholds) {
    const struct {
        double value;
        int radio;
    } cases[] = {{0.0, 0}, {0.2, 1}, {0.35, 1}, {0.64, 1}, {0.65, 2}, {0.7, 2}, {1.0, 2}, {-0.1, 2}, {std::nan(""), 2}};
    for (const auto& c : cases) EXPECT_EQ(MXSRDisplayWindowController::radioIndexForValue(c.value), c.radio) << c.value;
    // Radio tags: hidden 0, transparent 0.5 (the surfaces 0.2, the tubes 0.35), opaque 1 (the tubes 0.7).
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(0, 2), double(0.2f));
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(1, 2), double(0.2f));
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(5, 3), 0.7);
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(5, 2), 0.35);
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(6, 2), 0.5);
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(6, 1), 0.0);
    EXPECT_DOUBLE_EQ(MXSRDisplayWindowController::valueForRadioTag(6, 3), 1.0);
}

TEST_F(DisplayGroups, PanelRowsShowAndSetTheirGroups) {
    fill(0);
    SRViewMXAdd add(view);
    view3d::DisplayPanel(view).show();
    MXSRDisplayWindowController* panel = view3d::DisplayPanel(view).controller();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->tableView(), nullptr);
    EXPECT_EQ(panel->tableView()->rowCount(), 20);
    // Rows of absent groups are disabled; the curve's row always enabled.
    EXPECT_TRUE(panel->radioCellForRow(8)->enabled());    // working model
    EXPECT_FALSE(panel->radioCellForRow(9)->enabled());   // no wax-up
    EXPECT_FALSE(panel->radioCellForRow(14)->enabled());  // no nerves
    EXPECT_TRUE(panel->radioCellForRow(19)->enabled());
    EXPECT_FALSE(panel->titleCellForRow(9)->enabled());
    // Rows past the last one (and before the first) have no cells.
    for (const int row : {-1, MXSRDisplayWindowController::kRowCount}) {
        EXPECT_EQ(panel->radioCellForRow(row), nullptr) << row;
        EXPECT_EQ(panel->titleCellForRow(row), nullptr) << row;
    }
    // The tubes at their starting 0.7 show the opaque radio; 0.35 the transparent one.
    view3d::PlanOpacity(view).setImplantTubeActorsOpacity(0.7);
    EXPECT_EQ(panel->radioCellForRow(5)->onIndex(), 2);
    view3d::PlanOpacity(view).setImplantTubeActorsOpacity(0.35);
    EXPECT_EQ(panel->radioCellForRow(5)->onIndex(), 1);
    // Clicks set the row's group and the preset number 0.
    const struct {
        int row, radio;
        std::function<double()> read;
        double expected;
    } clicks[] = {
        {0, 1, [&] { return view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(); }, double(0.2f)},
        {1, 0, [&] { return view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(); }, 0.0},
        {5, 2, [&] { return view3d::PlanOpacity(view).getImplantTubeActorsOpacity(); }, 0.7},
        {8, 0, [&] { return add.getOpacityForImportedActorAtIndex(0); }, 0.0},
        {6, 1, [&] { return view3d::PlanOpacity(view).getImplantLineActorsOpacity(); }, 0.5},
        {14, 2, [&] { return view3d::PlanOpacity(view).getNerveActorsOpacity(); }, 1.0},
        {18, 1, [&] { return Opacity::get(view, QStringLiteral("gum")); }, 0.5},
    };
    for (const auto& c : clicks) {
        view3d::OpacityPresets(view).setOpacityPresetDefault();
        ASSERT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 1);
        // The view announces its preset number; the pop-up shows it once the queue is drained.
        mxtest::clock().drain();
        EXPECT_EQ(panel->presetPopUp()->currentData().toInt(), 1);
        MXSRDisplayTableCellView* cell = panel->radioCellForRow(c.row);
        ASSERT_NE(cell->radio(c.radio), nullptr);
        cell->radio(c.radio)->setEnabled(true);
        cell->radio(c.radio)->click();
        EXPECT_DOUBLE_EQ(c.read(), c.expected) << "row " << c.row;
        EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 0) << "row " << c.row;
        mxtest::clock().drain();
        EXPECT_EQ(panel->presetPopUp()->currentData().toInt(), 0);
    }
    // The pop-up applies the preset of its item's tag and shows it again.
    panel->presetPopUp()->setCurrentIndex(panel->presetPopUp()->findData(3));
    panel->presetPopUpAction();
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), 3);
    EXPECT_EQ(panel->presetPopUp()->currentData().toInt(), 3);
    // The panel's refresh takes no undo step and announces nothing.
    EXPECT_TRUE(refreshfx::refreshOnlyShows(nullptr, [&] { panel->configure(); }));
    // The curve's row: radio 3 builds (no curve here: the value is kept), radio 1 removes.
    panel->radioCellForRow(19)->radio(0)->click();
    EXPECT_DOUBLE_EQ(view3d::PlanOpacity(view).getCurvedPathActorsOpacity(), 0.0);
}

// Closing the panel stops its observations; opening it again observes again; the 3D window's close
// releases it and no row makes a cell any more.
// One key on the panel's preset pop-up is one announcement of the view's preset number: the next
// item's preset is applied (the view's surfaces take its opacities) and the pop-up shows it; the
// refresh the announcement brings changes nothing in the view or the preset number.
TEST_F(DisplayGroups, OnePresetKeyIsOneAnnouncementAndTheRefreshChangesNothing) {
    fill(0);
    view3d::DisplayPanel(view).show();
    MXSRDisplayWindowController* panel = view3d::DisplayPanel(view).controller();
    ASSERT_NE(panel, nullptr);
    QComboBox* popUp = panel->presetPopUp();
    view3d::OpacityPresets(view).setOpacityPresetDefault();
    mxtest::clock().drain();
    const int index = popUp->currentIndex();
    ASSERT_LT(index + 1, popUp->count());
    const int next = popUp->itemData(index + 1).toInt();
    EXPECT_EQ(announcefx::announcementsDuring(MXView3DDidChangeNotification, view, [&] { QTest::keyClick(popUp, Qt::Key_Down); }), 1);
    EXPECT_EQ(view3d::OpacityPresets(view).transparencyPreset(), next);
    EXPECT_EQ(popUp->currentData().toInt(), next);
    // The view shows the preset: the same opacities as the preset applied by name.
    const double shown = view3d::SurfaceOpacity(view).getIso0SurfaceOpacity();
    view3d::OpacityPresets(view).applyOpacityPresetWithTag(next);
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(), shown);
    const auto preset = [&] { return QByteArray::number(view3d::OpacityPresets(view).transparencyPreset()); };
    EXPECT_TRUE(refreshfx::refreshChangesNothing({view, preset, nullptr},
                                                 refreshfx::announcedTo(MXView3DDidChangeNotification, view,
                                                                        platform::Announcements::Kinds(view3d::View3DChange::OpacityPreset))));
}

TEST_F(DisplayGroups, PanelObservesAgainWhenReopened) {
    SRViewMXAdd add(view);
    view3d::DisplayPanel(view).show();
    MXSRDisplayWindowController* panel = view3d::DisplayPanel(view).controller();
    ASSERT_TRUE(panel->window()->isVisible());
    panel->windowShouldClose();
    panel->close();
    view3d::DisplayPanel(view).show();
    ASSERT_TRUE(panel->window()->isVisible());
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("PluginOffNotification"), QVariant());
    EXPECT_FALSE(panel->window()->isVisible());
    panel->setShouldRelease(true);
    EXPECT_EQ(panel->radioCellForRow(0), nullptr);
    EXPECT_EQ(panel->titleCellForRow(19), nullptr);
    panel->setShouldRelease(false);
    platform::LogCapture log;
    add.mx_windowWillClose();
    EXPECT_EQ(view3d::DisplayPanel(view).controller(), nullptr);
    EXPECT_TRUE(log.contains("Maxillon : Ask displayWindowController release"));
    EXPECT_TRUE(log.contains("Maxillon : MXSRDisplayWindowController dealloc"));
}

// ---- Picking --------------------------------------------------------------------------------------------

// The dispatcher: each plug-in tool hands the picked point to its target; the host tool decides
// first.
TEST_F(DisplayGroups, PickDispatcherTable) {
    // The pick handler of each plug-in tool records the tool and the mode it was called in.
    using Target = std::pair<long, long>;
    std::map<Target, int> received;
    for (long t = MXSRToolRuler; t <= MXSRToolOrthodonticRuler; ++t)
        view3d::Tools::setPick(t, [&received, t](SRView*, long mode, const double*) { ++received[Target(t, mode)]; });
    const struct {
        short hostTool;
        long tool;
        long mode;
        std::optional<Target> target;
        int hostPoints;
    } cases[] = {
        {SRToolMove, MXSRToolRuler, 0, std::nullopt, 0},
        {SRTool3DPoint, MXSRToolRuler, 0, Target(MXSRToolRuler, 0), 0},
        {SRTool3DPoint, MXSRToolOrthodonticRuler, 0, Target(MXSRToolOrthodonticRuler, 0), 0},
        {SRTool3DPoint, MXSRToolTooth, 0, Target(MXSRToolTooth, 0), 0},
        {SRTool3DPoint, MXSRToolDrillGuide, 1, Target(MXSRToolDrillGuide, 1), 0},
        {SRTool3DPoint, MXSRToolDrillGuide, 2, Target(MXSRToolDrillGuide, 2), 0},
        {SRTool3DPoint, MXSRToolGlassBall, 0, Target(MXSRToolGlassBall, 0), 0},
        {SRTool3DPoint, MXSRToolSmileLine, 0, Target(MXSRToolSmileLine, 0), 0},
        {SRTool3DPoint, MXSRToolOcclusalPoint, 0, Target(MXSRToolOcclusalPoint, 0), 0},
        {SRTool3DPoint, MXSRToolTeethPath, 0, Target(MXSRToolTeethPath, 0), 0},
        {SRTool3DPoint, SRTool3DPoint, 0, std::nullopt, 1},
        {SRTool3DPoint, -1, 0, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        received.clear();
        view->setCurrentTool(c.hostTool);
        state().mxCurrentTool = c.tool;
        state().mode = c.mode;
        const qsizetype before = view->point3DActorArray().size();
        view3d::Picking(view).throw3DPointOnSurface(10, 10);
        int total = 0;
        for (const auto& [target, count] : received) total += count;
        if (c.target) {
            EXPECT_EQ(received[*c.target], 1) << c.tool;
            EXPECT_EQ(total, 1) << c.tool;
        } else {
            EXPECT_EQ(total, 0) << c.tool;
        }
        EXPECT_EQ(view->point3DActorArray().size() - before, c.hostPoints) << c.tool;
    }
    state().mode = 0;
}

// A click at the display projection of a known point of the rendered block lands within one voxel
// of it (the host's 3D point and its 2D point).
TEST_F(DisplayGroups, RealPickLandsOnTheSurface) {
    controller->showWindow();
    ASSERT_TRUE(mxtest::clock().runUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return view->isVisible() && view->renderWindow();
    }));
    view->coView(nullptr);
    view->display();
    vtkRenderer* renderer = view->aRenderer();
    // The centre of the block's front face (the first surface lies 0.4 voxel outside the block).
    // The first surface alone, opaque (the start of the workspace shows the second one).
    view3d::SurfaceOpacity(view).setISOSurfaceOpacity(1.0);
    view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.0);
    view->display();
    view->renderWindow()->Render();
    const double known[3] = {0.0, -6.4, 5.5};
    renderer->SetWorldPoint(known[0], known[1], known[2], 1.0);
    renderer->WorldToDisplay();
    double display[3];
    renderer->GetDisplayPoint(display);
    view->setCurrentTool(SRTool3DPoint);
    state().mxCurrentTool = SRTool3DPoint;
    const qsizetype before = view->point3DPositionsArray().size();
    view3d::Picking(view).throw3DPointOnSurface(display[0], display[1]);
    ASSERT_EQ(view->point3DPositionsArray().size(), before + 1);
    const platform::Point3D p = view->point3DPositionsArray().back();
    EXPECT_NEAR(p.x, known[0], 1.0);
    EXPECT_NEAR(p.y, known[1], 1.0);
    EXPECT_NEAR(p.z, known[2], 1.0);
    EXPECT_EQ(controller->roi2DPointsArray().size(), size_t(1));
}

// Sphere markers: the default resolution up to a radius of 2 mm, 45 x 45 above.
TEST_F(DisplayGroups, MarkerResolutionAndMatchingLandmarks) {
    MXActorArray markers;
    view3d::Picking(view).mx_add3DPoint(1, 2, 3, 2.0f, 1, 0, 0, 1.0, markers);
    view3d::Picking(view).mx_add3DPoint(1, 2, 3, 2.01f, 1, 0, 0, 1.0, markers);
    ASSERT_EQ(markers.size(), 2);
    auto points = [](vtkActor* actor) { return vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput())->GetNumberOfPoints(); };
    EXPECT_EQ(points(markers[0]), 8 * 6 + 2);     // the sphere source's default 8 x 8
    EXPECT_EQ(points(markers[1]), 45 * 43 + 2);
    EXPECT_FALSE(markers[0]->GetPickable());

    // Matching pair 1: a point on the wax-up is a source landmark, on the working model a target
    // landmark, elsewhere nothing.
    auto sphereAt = [](double x) {
        auto sphere = vtkSmartPointer<vtkSphereSource>::New();
        sphere->SetCenter(x, 0, 0);
        sphere->SetRadius(5);
        sphere->SetThetaResolution(32);
        sphere->SetPhiResolution(32);
        sphere->Update();
        return vtkSmartPointer<vtkPolyData>(sphere->GetOutput());
    };
    // Put into the slots as the models do: each slot's record holds the mesh its actor shows.
    models::Meshes(view).setSlot(0, meshActor(), sphereAt(0));
    models::Meshes(view).setSlot(1, meshActor(), sphereAt(40));
    fakes.models.icp() = 1;
    QList<bool> landmarks;
    MXSRPickTargets::setLandmarkReceiver([&landmarks](SRView*, const double*, bool source, vtkActor* marker) {
        EXPECT_NE(marker, nullptr);
        landmarks << source;
    });
    const double onWaxUp[3] = {45, 0, 0}, onWorking[3] = {0, 5, 0}, nowhere[3] = {20, 0, 0};
    SRViewMXMatching(view).pickLandmark(onWaxUp);
    SRViewMXMatching(view).pickLandmark(onWorking);
    SRViewMXMatching(view).pickLandmark(nowhere);
    EXPECT_EQ(landmarks, (QList<bool>{true, false}));
    fakes.models.icp() = 0;
    fakes.models.target() = nullptr;
    platform::LogCapture log;
    SRViewMXMatching(view).pickLandmark(onWaxUp);
    EXPECT_TRUE(log.contains("Maxillon : *** icpTarget is nil"));
    EXPECT_EQ(landmarks.size(), 2);
}

// ---- Outlines of a known solid --------------------------------------------------------------------------

// A cylinder of radius 5 whose axis makes 60 degrees with the section's normal is cut in an ellipse
// of semi-axes 5 (across) and 10 (height).
TEST(SectionOutline, CylinderCutIsAnEllipseOfTheRightAxes) {
    constexpr double r = 5.0, alpha = 60.0;
    auto cylinder = vtkSmartPointer<vtkCylinderSource>::New();
    cylinder->SetRadius(r);
    cylinder->SetHeight(80.0);
    cylinder->SetResolution(720);
    cylinder->CappingOff();
    // The source's axis (y) turned by alpha about x: the axis is (0, cos a, sin a).
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->RotateX(alpha);
    auto turned = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    turned->SetInputConnection(cylinder->GetOutputPort());
    turned->SetTransform(transform);
    turned->Update();
    // A straight curve along y: every section plane is y = const, the section at 0.5 through y = 0.
    MXSectionGeometry geometry;
    geometry.cutPath = N3BezierPath({N3Vector{0, -50, 0}, N3Vector{0, 50, 0}});
    geometry.anglePath = geometry.cutPath;
    geometry.hasAngleCurve = true;
    const MXOutlinePointSet contours = geometry.cut(turned->GetOutput(), 0.5f, 5);
    ASSERT_EQ(contours.size(), 1);
    double maxU = 0.0, maxV = 0.0, worst = 0.0;
    const double b = r / std::cos(alpha * M_PI / 180.0);
    for (const QPointF& p : contours.first()) {
        maxU = std::max(maxU, std::abs(p.x()));
        maxV = std::max(maxV, std::abs(p.y()));
        // On the ellipse: the radius along the point's direction against the ellipse's.
        const double theta = std::atan2(p.y() / b, p.x() / r);
        const double expected = std::hypot(r * std::cos(theta), b * std::sin(theta));
        worst = std::max(worst, std::abs(std::hypot(p.x(), p.y()) - expected));
    }
    EXPECT_NEAR(maxU, r, 0.05);
    EXPECT_NEAR(maxV, b, 0.05);
    EXPECT_LT(worst, 0.05);
    // The plane angle of this curve (drawn along y, not right to left): 450 degrees.
    EXPECT_DOUBLE_EQ(geometry.angleAtTsp(0.5f), 450.0);
}

// Contour thinning: up to 300 points all but the last, 600 points every second one; models keep
// cells of 5 points and more, implants of 4 and more.
TEST(SectionOutline, ContourThinningAndMinimumPoints) {
    auto contourOf = [](int n) {
        auto points = vtkSmartPointer<vtkPoints>::New();
        auto lines = vtkSmartPointer<vtkCellArray>::New();
        lines->InsertNextCell(n);
        for (int i = 0; i < n; ++i) {
            points->InsertNextPoint(0, double(i), 0);
            lines->InsertCellPoint(i);
        }
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->SetPoints(points);
        mesh->SetLines(lines);
        return mesh;
    };
    const double origin[3] = {0, 0, 0};
    const struct {
        int n, minimum;
        int kept;
    } cases[] = {{301, 5, 300}, {600, 5, 300}, {4, 5, 0}, {4, 4, 3}, {299, 5, 298}};
    for (const auto& c : cases) {
        const MXOutlinePointSet set = view3d::SectionCuts::arrayOfPointsArrayFromContourPolydata(contourOf(c.n), origin, 0.0, c.minimum, false);
        const int kept = set.isEmpty() ? 0 : int(set.first().size());
        EXPECT_EQ(kept, c.kept) << c.n;
    }
}

}  // namespace

namespace {

// A point counts as on a mesh while its squared distance to the mesh is below 2 (1.414 mm): the
// matching landmarks and the tools' targets take it at 1.41 mm above a face, not at 1.42.
TEST(PickTolerance, OnTheMeshBelowASquaredDistanceOfTwo) {
    const double bounds[6] = {0, 20, 0, 20, 0, 6};
    vtkSmartPointer<vtkPolyData> box = SRViewMXPolydata::polyDataFromBounds(bounds);
    const struct {
        double height;
        bool on;
    } cases[] = {{0.0, true}, {1.0, true}, {1.41, true}, {1.42, false}, {3.0, false}};
    for (const auto& c : cases) {
        const double above[3] = {10.0, 10.0, 6.0 + c.height}, beside[3] = {-c.height, 10.0, 3.0};
        EXPECT_EQ(SRViewMXPolydata::mx_point(above, box), c.on) << c.height;
        EXPECT_EQ(SRViewMXPolydata::mx_point(beside, box), c.on) << c.height;
    }
    EXPECT_FALSE(SRViewMXPolydata::mx_point(bounds, nullptr));
}

// A point tool takes points only while active, and with a target only points on its mesh; its
// spheres follow its points; deleting all points works active or not.
TEST_F(DisplayGroups, PointToolTakesPointsOnItsTarget) {
    MX3DPointTool tool(view);
    tool.setRadius(1.5);
    const double p[3] = {1, 2, 3};
    tool.add3DPoint(p);
    EXPECT_TRUE(tool.point3DPositionArray().isEmpty());
    tool.start();
    tool.add3DPoint(p);
    tool.add3DPoint(p);
    EXPECT_EQ(tool.point3DPositionArray().size(), 2);
    EXPECT_EQ(tool.point3DActorArray().size(), 2);
    auto sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(10);
    sphere->SetThetaResolution(32);
    sphere->SetPhiResolution(32);
    sphere->Update();
    vtkSmartPointer<vtkActor> target = meshActor(sphere->GetOutput());
    const double near[3] = {10.5, 0, 0}, far[3] = {12.0, 0, 0};  // squared distances 0.25 and 4
    tool.add3DPoint(near, target);
    tool.add3DPoint(far, target);
    EXPECT_EQ(tool.point3DPositionArray().size(), 3);
    tool.end();
    tool.deleteAllPoints();
    EXPECT_TRUE(tool.point3DPositionArray().isEmpty());
    EXPECT_TRUE(tool.point3DActorArray().empty());
}

// A point tool's spheres are the view's sphere markers: in the renderer, neither pickable (a click
// on a sphere picks the surface behind it) nor draggable (actor mode cannot move them), with the
// markers' resolution rule (the default up to a radius of 2 mm, 45 x 45 above), the tool's colour
// and opacity; they leave the renderer when the points go.
TEST_F(DisplayGroups, PointToolSpheresAreTheViewsMarkers) {
    vtkRenderer* renderer = view->aRenderer();
    ASSERT_NE(renderer, nullptr);
    auto inRenderer = [renderer](vtkActor* actor) { return renderer->GetActors()->IsItemPresent(actor) != 0; };
    auto pointCount = [](vtkActor* actor) {
        return vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput())->GetNumberOfPoints();
    };
    const struct {
        double radius;
        vtkIdType points;
    } cases[] = {{0.4, 8 * 6 + 2}, {2.0, 8 * 6 + 2}, {2.01, 45 * 43 + 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        const qsizetype hostPoints = view->point3DActorArray().size();
        MX3DPointTool tool(view);
        tool.setRadius(c.radius);
        tool.setColorRed(252.0 / 255.0, 107.0 / 255.0, 209.0 / 255.0);
        tool.setOpacity(0.8);
        tool.start();
        const double a[3] = {1, 2, 3}, b[3] = {-4, 5, 6};
        tool.add3DPoint(a);
        tool.add3DPoint(b);
        ASSERT_EQ(tool.point3DActorArray().size(), 2);
        const QList<vtkSmartPointer<vtkActor>> spheres(tool.point3DActorArray().begin(), tool.point3DActorArray().end());
        for (int i = 0; i < 2; ++i) {
            vtkActor* sphere = spheres[i];
            EXPECT_TRUE(inRenderer(sphere)) << i;
            EXPECT_FALSE(sphere->GetPickable()) << i;
            EXPECT_FALSE(sphere->GetDragable()) << i;
            EXPECT_EQ(pointCount(sphere), c.points) << i;
            double rgb[3];
            sphere->GetProperty()->GetColor(rgb);
            EXPECT_NEAR(rgb[0], 252.0 / 255.0, 1e-6);
            EXPECT_NEAR(rgb[1], 107.0 / 255.0, 1e-6);
            EXPECT_NEAR(rgb[2], 209.0 / 255.0, 1e-6);
            EXPECT_DOUBLE_EQ(sphere->GetProperty()->GetOpacity(), 0.8);
            double bounds[6];
            sphere->GetBounds(bounds);
            const double* p = i == 0 ? a : b;
            // (A faceted sphere: its box is a little smaller than the radius, and off centre by less.)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR((bounds[2 * k] + bounds[2 * k + 1]) / 2.0, p[k], 0.02 * c.radius) << i << " axis " << k;
            EXPECT_NEAR(bounds[1] - bounds[0], 2.0 * c.radius, 0.1 * c.radius) << i;
        }
        // The host keeps none of them among its own 3D points.
        EXPECT_EQ(view->point3DActorArray().size(), hostPoints);
        tool.deleteAllPoints();
        for (vtkActor* sphere : spheres) EXPECT_FALSE(inRenderer(sphere));
    }
}

}  // namespace

namespace {

// The table assembled from the features' rows: within a preset no two cells share a place (their
// order would then depend on the rows' names), and every panel row has its group.
TEST(DisplayGroupsTable, EveryPresetRunsItsCellsInOneOrderAndEveryPanelRowHasItsGroup) {
    for (int preset = 0; preset <= 16; ++preset) {
        const auto cells = Opacity::cellsOf(preset);
        for (size_t i = 1; i < cells.size(); ++i)
            EXPECT_LT(cells[i - 1].second, cells[i].second) << "preset " << preset << ": " << cells[i].first.toStdString();
    }
    EXPECT_TRUE(Opacity::cellsOf(17).empty());
    for (int row = 0; row < 20; ++row) EXPECT_NE(Opacity::groupAtRow(row), nullptr) << row;
}

}  // namespace
