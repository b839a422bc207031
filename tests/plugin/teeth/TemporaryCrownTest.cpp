// The temporary crown in a planning run's 3D view: its window's controls for each state of the
// options record, the models and the crown (the record's rules, the opacity radios and their
// bounds, closing and reopening), the refusals (no tooth, wax-up shells in either jaw, another
// build running), an empty result reported by boolean mode with the old crown gone, the export of
// the crown as STL with its actor's pose, the delete-all and the release with the view, and a
// crown built end to end over a working model.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <vtkActor.h>
#include <vtkDataSet.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSTLReader.h>
#include <vtkSmartPointer.h>

#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/Announcements.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXToothExportOperation.h"
#include "plugin/services/MXCommands.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXToothExport.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/teeth/logic/TeethAnnouncements.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/teeth/logic/WaxUp.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/view3d/CancelWindow.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/plugin/teeth/TeethBuildFixture.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "plugin/models/ModelsImport.h"

namespace temporarycrown_test {

using mx::MXToothExport;
using mx::SRViewMXTooth;

const QString kBitmapEmpty = QStringLiteral("An error occured. Ther is no 3D object to display.");
const QString kMeshEmpty =
    QStringLiteral("There is no object 3D to display. Slightly move some tooth or change their shape can solve this issue.");

class TemporaryCrown : public teethbuild::TeethBuildTest {
protected:
    void TearDown() override {
        if (view)
            if (MXToothExport* w = crownRole().toothExportWindow()) w->close();
        TeethBuildTest::TearDown();
    }

    SRViewMXTooth tooth() const { return SRViewMXTooth(view); }
    mx::teeth::Crown crownRole() const { return mx::teeth::Crown(view); }
    // Opens the crown window (a tooth must exist) and returns it, showing the crown role's
    // announcement (the main queue drained).
    MXToothExport& open() {
        crownRole().loadTemporaryCrownWC();
        mxtest::clock().drain();
        MXToothExport* w = crownRole().toothExportWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    mx::MXToothExportOperation& settings() const { return *crownRole().mxte_getSettings(); }
    QAbstractButton* c(const char* name) const { return crownRole().toothExportWindow()->control<QAbstractButton>(name); }
    bool on(const char* name) const { return c(name)->isChecked(); }
    bool enabled(const char* name) const { return c(name)->isEnabled(); }
    vtkActor* crown() const {
        return mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kTemporaryCrownActorKey)).Get();
    }
    // A crown shown without a build (a box), and the window configured as a build's end does.
    void showCrown(double x0 = 0, double x1 = 10) {
        crownRole().addTemporaryCrownActorFromPolydata(mxtest::boxMesh(x0, x1, 0, 8, 0, 5));
        if (MXToothExport* w = crownRole().toothExportWindow()) w->configure();
    }
    // The controls are usable again once the main queue is drained (the build's closing step
    // announced the crown's change, and the window configured itself).
    void expectControlsBack() {
        mxtest::clock().drain();
        EXPECT_TRUE(enabled("generateButton"));
        EXPECT_TRUE(enabled("subtractScrewAccessHoleCheckBox"));
        EXPECT_TRUE(enabled("bitmapBooleanModeRadio"));
    }
};

// The crown's change is a kind of the teeth's announcements (CrownChanged): the crown role's
// announcement waits under the teeth's name for the view, and the window shows the options once it
// is delivered; the teeth's other kinds of change leave the window as it is.
TEST_F(TemporaryCrown, TheWindowShowsTheCrownsKindOfTheTeethsChange) {
    addTooth("111");
    open();
    const bool before = on("subtractScrewAccessHoleCheckBox");
    settings().setSubtractScrewAccessHole(!before);
    mx::teeth::RecordEditor::teethChanged(view);
    mxtest::clock().drain();
    EXPECT_EQ(on("subtractScrewAccessHoleCheckBox"), before);
    crownRole().showOptions();
    EXPECT_TRUE(platform::Announcements::isPending(QString::fromLatin1(mx::MXTeethDidChangeNotification), view));
    EXPECT_EQ(on("subtractScrewAccessHoleCheckBox"), before);
    mxtest::clock().drain();
    EXPECT_EQ(on("subtractScrewAccessHoleCheckBox"), !before);
}

// Opening needs a tooth; the first opening makes the record with its defaults and the window.
TEST_F(TemporaryCrown, OpeningNeedsAToothAndMakesTheRecordOnce) {
    mxtest::expectAlert().message(QStringLiteral("3D Teeth required")).informative(QStringLiteral("This feature needs at least one 3D Tooth."));
    crownRole().loadTemporaryCrownWC();
    EXPECT_EQ(crownRole().toothExportWindow(), nullptr);
    EXPECT_EQ(crownRole().mxte_getSettings(), nullptr);

    addTooth("111");
    MXToothExport& w = open();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowLevel(), 25);
    mx::MXToothExportOperation* record = crownRole().mxte_getSettings();
    ASSERT_NE(record, nullptr);
    record->setUseVtkBoolean(true);
    w.close();
    open();
    EXPECT_EQ(crownRole().toothExportWindow(), &w);
    EXPECT_EQ(crownRole().mxte_getSettings(), record);
    EXPECT_TRUE(record->useVtkBoolean());
    EXPECT_TRUE(on("computationalBooleanModeRadio"));
    EXPECT_FALSE(on("bitmapBooleanModeRadio"));

    // The menu's command is available and opens the same window.
    const mx::services::Command* command = mx::services::Commands::find(QStringLiteral("_buildTemporaryCrown"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->available);
}

// The options follow the models wherever the window is brought in line (its opening, each option
// the user edits, the user's close, a refused generation): the only model is chosen, both keep the
// user's choice, none leaves the record alone; the radios show the record. The window's refresh
// itself writes no option.
TEST_F(TemporaryCrown, TheOptionsChooseTheModelThatExists) {
    struct Case {
        const char* name;
        bool working, waxUp;
        bool chooseWaxUpFirst;  // the record has the wax-up model chosen before
        bool studyOn, studyEnabled, waxUpEnabled, subtractEnabled;
    };
    const Case cases[] = {
        {"working model only", true, false, true, true, true, false, true},
        {"wax-up only", false, true, false, false, false, true, true},
        {"both, wax-up chosen", true, true, true, false, true, true, true},
        {"both, working model chosen", true, true, false, true, true, true, true},
        {"none, wax-up chosen", false, false, true, false, false, false, false},
    };
    const struct {
        const char* name;
        std::function<void()> bringInLine;
    } moments[] = {
        {"the opening", [&] { open(); }},
        {"an option's edit", [&] { c("subtractScrewAccessHoleCheckBox")->click(); }},
        {"the user's close", [&] { crownRole().toothExportWindow()->window()->close(); }},
        {"a refused generation",
         [&] {
             addTooth("21", 8);
             mxtest::expectAlert().message(QStringLiteral("Invalid 3D Tooth Shape"));
             c("generateButton")->click();
             mx::teeth::Deletion(view).deleteToothActor(mx::teeth::actorsOf(view)->toothActors.last());
         }},
    };
    addTooth("111");
    for (const auto& moment : moments) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(moment.name) + ", " + k.name);
            for (int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp})
                mx::models::Import(view).deleteImportedActorAtIndex(slot, false);
            if (k.working) addModel(mx::MXImportedActorStudyModel);
            if (k.waxUp) addModel(mx::MXImportedActorWaxUp);
            MXToothExport& w = open();
            settings().setSubtractStudyModel(!k.chooseWaxUpFirst);
            w.configure();
            EXPECT_EQ(settings().subtractStudyModel(), !k.chooseWaxUpFirst);
            EXPECT_EQ(on("studyModelRadio"), !k.chooseWaxUpFirst);
            moment.bringInLine();
            w.configure();
            EXPECT_EQ(settings().subtractStudyModel(), k.studyOn);
            EXPECT_EQ(settings().subtractWaxUpModel(), !k.studyOn);
            EXPECT_EQ(on("studyModelRadio"), k.studyOn);
            EXPECT_EQ(on("waxUpModelRadio"), !k.studyOn);
            EXPECT_EQ(enabled("studyModelRadio"), k.studyEnabled);
            EXPECT_EQ(enabled("waxUpModelRadio"), k.waxUpEnabled);
            EXPECT_EQ(enabled("substractModelCheckBox"), k.subtractEnabled);
        }
    }
}

// The defaults with only a working model, then each control's option through the record's rules:
// the computational mode switches screw holes, gum and connectors off, gum stays off while it is
// on, the connectors switch it off again; the model radios and the subtract box set their options.
TEST_F(TemporaryCrown, ControlsFollowTheRecordsRules) {
    addModel(mx::MXImportedActorStudyModel);
    addTooth("111");
    MXToothExport& w = open();
    EXPECT_TRUE(on("substractModelCheckBox"));
    EXPECT_TRUE(on("studyModelRadio"));
    EXPECT_FALSE(on("waxUpModelRadio"));
    EXPECT_TRUE(on("subtractScrewAccessHoleCheckBox"));
    EXPECT_FALSE(on("addbarCheckBox"));
    EXPECT_FALSE(on("addConnectorsCheckBox"));
    EXPECT_TRUE(on("bitmapBooleanModeRadio"));
    EXPECT_FALSE(on("computationalBooleanModeRadio"));
    // Without a gum bar shown or connectors the two boxes cannot be chosen.
    EXPECT_FALSE(enabled("addbarCheckBox"));
    EXPECT_FALSE(enabled("addConnectorsCheckBox"));

    tooth().get3DTeeth()->showGum = true;
    tooth().get3DTeeth()->hasAnchorPinConnectors = true;
    w.configure();
    ASSERT_TRUE(enabled("addbarCheckBox"));
    ASSERT_TRUE(enabled("addConnectorsCheckBox"));
    c("addbarCheckBox")->click();
    EXPECT_TRUE(settings().addGum());
    EXPECT_TRUE(on("addbarCheckBox"));

    c("computationalBooleanModeRadio")->click();
    EXPECT_TRUE(settings().useVtkBoolean());
    EXPECT_TRUE(on("computationalBooleanModeRadio"));
    EXPECT_FALSE(on("bitmapBooleanModeRadio"));
    for (const char* box : {"subtractScrewAccessHoleCheckBox", "addbarCheckBox", "addConnectorsCheckBox"}) EXPECT_FALSE(on(box)) << box;
    c("addbarCheckBox")->click();
    EXPECT_FALSE(settings().addGum());
    EXPECT_FALSE(on("addbarCheckBox"));
    c("addConnectorsCheckBox")->click();
    EXPECT_TRUE(settings().addConnectors());
    EXPECT_FALSE(settings().useVtkBoolean());
    EXPECT_TRUE(on("bitmapBooleanModeRadio"));
    EXPECT_TRUE(on("addConnectorsCheckBox"));

    c("subtractScrewAccessHoleCheckBox")->click();
    EXPECT_TRUE(settings().subtractScrewAccessHole());
    c("substractModelCheckBox")->click();
    EXPECT_FALSE(settings().subtractModel());
    EXPECT_FALSE(on("substractModelCheckBox"));

    // With both models the radios choose.
    addModel(mx::MXImportedActorWaxUp);
    w.configure();
    c("waxUpModelRadio")->click();
    EXPECT_TRUE(settings().subtractWaxUpModel());
    EXPECT_FALSE(settings().subtractStudyModel());
    c("studyModelRadio")->click();
    EXPECT_TRUE(settings().subtractStudyModel());
    EXPECT_TRUE(on("studyModelRadio"));
}

// The opacity radios: none usable without a crown (the low one shows, the opacity reads 0); with a
// crown each tag sets its opacity, and the opacity shows on its radio by the bounds 0.1, 0.2, 0.8.
TEST_F(TemporaryCrown, OpacityRadiosShowTheCrownsOpacity) {
    addTooth("111");
    open();
    EXPECT_DOUBLE_EQ(crownRole().mxte_getToothActorOpacity(), 0.0);
    EXPECT_TRUE(on("opacityLowRadio"));
    for (const char* radio : {"opacityLowRadio", "opacityMediumRadio", "opacityHighRadio", "exportButton"})
        EXPECT_FALSE(enabled(radio)) << radio;
    EXPECT_TRUE(enabled("generateButton"));

    showCrown();
    MXToothExport& w = *crownRole().toothExportWindow();
    for (const char* radio : {"opacityLowRadio", "opacityMediumRadio", "opacityHighRadio", "exportButton"}) EXPECT_TRUE(enabled(radio)) << radio;
    const struct {
        const char* radio;
        double opacity;
    } clicks[] = {{"opacityMediumRadio", 0.5}, {"opacityLowRadio", 0.0}, {"opacityHighRadio", 1.0}};
    for (const auto& k : clicks) {
        c(k.radio)->click();
        EXPECT_DOUBLE_EQ(crown()->GetProperty()->GetOpacity(), k.opacity) << k.radio;
    }

    const struct {
        double opacity;
        const char* radio;
    } shown[] = {{0.0, "opacityLowRadio"},    {0.09, "opacityLowRadio"},    {0.1, "opacityHighRadio"},
                 {0.2, "opacityHighRadio"},   {0.21, "opacityMediumRadio"}, {0.79, "opacityMediumRadio"},
                 {0.8, "opacityHighRadio"},   {1.0, "opacityHighRadio"}};
    for (const auto& k : shown) {
        crownRole().mxte_setToothActorOpacity(k.opacity);
        w.configure();
        int checked = 0;
        for (const char* radio : {"opacityLowRadio", "opacityMediumRadio", "opacityHighRadio"}) checked += on(radio) ? 1 : 0;
        EXPECT_TRUE(on(k.radio)) << k.opacity;
        EXPECT_EQ(checked, 1) << k.opacity;
    }
}

// Closing hides the crown (kept) and shows the teeth of both jaws; reopening shows the crown at 1.0.
TEST_F(TemporaryCrown, CloseHidesTheCrownAndReopeningShowsIt) {
    vtkActor* upper = addTooth("111");
    vtkActor* lower = addTooth("361", 5);
    open();
    showCrown();
    c("opacityMediumRadio")->click();
    for (const bool maxillary : {true, false}) mx::teeth::setToothActorsOpacity(view, 0.0, maxillary);
    crownRole().toothExportWindow()->configure();
    EXPECT_TRUE(on("opacityMediumRadio"));

    crownRole().toothExportWindow()->window()->close();
    EXPECT_FALSE(crownRole().toothExportWindow()->isVisible());
    ASSERT_NE(crown(), nullptr);
    EXPECT_DOUBLE_EQ(crown()->GetProperty()->GetOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(upper->GetProperty()->GetOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(lower->GetProperty()->GetOpacity(), 1.0);
    EXPECT_TRUE(on("opacityLowRadio"));

    open();
    EXPECT_DOUBLE_EQ(crown()->GetProperty()->GetOpacity(), 1.0);
    EXPECT_TRUE(on("opacityHighRadio"));
    EXPECT_TRUE(enabled("exportButton"));
}

// A wax-up shell in either jaw refuses the generation; the old crown stays and the controls come back.
TEST_F(TemporaryCrown, WaxUpShellsInEitherJawAreRefused) {
    for (const char* shell : {"11", "36"}) {
        SCOPED_TRACE(shell);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        addTooth("211", -5);
        addTooth(shell, 5);
        open();
        if (!crown()) showCrown();
        vtkSmartPointer<vtkActor> old = crown();
        mxtest::expectAlert()
            .message(QStringLiteral("Invalid 3D Tooth Shape"))
            .informative(QStringLiteral("Some of the 3D teeth have a 'Wax-up shell' shape. Please convert the tooth shape to "
                                        "'Crown' or 'Pontic' shape."));
        c("generateButton")->click();
        EXPECT_FALSE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
        EXPECT_EQ(crown(), old.Get());
        expectControlsBack();
    }
}

// Without a tooth at generation: "No 3D Tooth", the old crown removed, the controls back.
TEST_F(TemporaryCrown, GeneratingWithoutToothSaysSo) {
    addTooth("111");
    open();
    showCrown();
    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    mxtest::expectAlert().message(QStringLiteral("No 3D Tooth"));
    c("generateButton")->click();
    EXPECT_FALSE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
    EXPECT_EQ(crown(), nullptr);
    expectControlsBack();
    // The window's refresh takes no undo step and announces nothing.
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [&] { crownRole().toothExportWindow()->configure(); }));
}

// An empty result (the only tooth is of the other jaw) is reported by the boolean mode; the old
// crown was removed before the build, no success is posted, the teeth stay shown, the controls
// come back.
TEST_F(TemporaryCrown, AnEmptyResultIsReportedByMode) {
    const struct {
        bool computational;
        const QString& text;
    } cases[] = {{false, kBitmapEmpty}, {true, kMeshEmpty}};
    vtkActor* lower = addTooth("361");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.computational);
        open();
        settings().setUseVtkBoolean(k.computational);
        showCrown();
        mxtest::expectAlert().message(QStringLiteral("Error")).informative(k.text);
        platform::LogCapture log;
        c("generateButton")->click();
        EXPECT_FALSE(enabled("generateButton"));  // while the build runs
        ASSERT_TRUE(waitForBuild());
        EXPECT_EQ(crown(), nullptr);
        EXPECT_FALSE(log.contains("Temporary CB Build Succeeded"));
        EXPECT_DOUBLE_EQ(lower->GetProperty()->GetOpacity(), 1.0);
        expectControlsBack();
        EXPECT_FALSE(enabled("exportButton"));
    }
}

// A build whose work throws ends as any build without a result: one alert naming what stopped it, no
// crown, the window's controls back, no notice; the next build makes the crown.
TEST_F(TemporaryCrown, ABuildWhoseWorkThrowsKeepsTheCrownAndSaysWhy) {
    addModel(mx::MXImportedActorStudyModel);
    addTooth("111", 0, -2);
    open();
    showCrown();
    const struct {
        const char* name;
        bool outOfMemory;
        const char* says;
    } cases[] = {{"out of memory", true, "(not enough memory)"}, {"an error", false, "(the grid is damaged)"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const bool outOfMemory = k.outOfMemory;
        mx::teeth::WaxUpBuild::waxUpTune() = [outOfMemory](mx::teeth::WaxUpSnapshot&, mx::MXVolumeContext& context) {
            context.maxExtent = 300000;
            context.physicalMemory = [outOfMemory]() -> uint64_t {
                if (outOfMemory) throw std::bad_alloc();
                throw std::runtime_error("the grid is damaged");
            };
        };
        mxtest::expectAlert().message(QStringLiteral("Error"));
        const size_t before = mxtest::responder().shown().size();
        platform::LogCapture log;
        c("generateButton")->click();
        ASSERT_TRUE(waitForBuild()) << "the build never ended";
        ASSERT_EQ(mxtest::responder().shown().size(), before + 1);
        const QString told = mxtest::responder().shown().back().request.alert.informativeText;
        EXPECT_TRUE(told.startsWith(QStringLiteral("The temporary crown could not be built"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromLatin1(k.says))) << told.toStdString();
        EXPECT_EQ(crown(), nullptr);
        EXPECT_FALSE(log.contains("Temporary CB Build Succeeded"));
        expectControlsBack();
    }
    mx::teeth::WaxUpBuild::waxUpTune() = [](mx::teeth::WaxUpSnapshot&, mx::MXVolumeContext& context) {
        context.maxExtent = 300000;
        context.physicalMemory = [] { return uint64_t(8000000000ULL); };
    };
    c("generateButton")->click();
    ASSERT_TRUE(waitForBuild());
    EXPECT_NE(crown(), nullptr);
}

// While a wax-up is built no crown build starts, from the window or directly: the crown stays.
TEST_F(TemporaryCrown, NoCrownBuildWhileAnotherBuildRuns) {
    addTooth("111");
    open();
    showCrown();
    vtkSmartPointer<vtkActor> old = crown();
    vtkSmartPointer<vtkDataSet> oldMesh = old->GetMapper()->GetInput();
    mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
    ASSERT_TRUE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
    c("generateButton")->click();
    EXPECT_EQ(crown(), old.Get());
    expectControlsBack();
    mx::teeth::WaxUpBuild(view).buildTemporaryCrownFrom3DTooth();
    ASSERT_TRUE(waitForBuild());
    EXPECT_EQ(crown(), old.Get());
    EXPECT_EQ(crown()->GetMapper()->GetInput(), oldMesh.Get());
}

// The export writes the crown, with its actor's pose, as ASCII STL under the chosen name
// ("TemporaryCrown.stl" proposed); without a crown nothing is asked.
TEST_F(TemporaryCrown, ExportWritesTheCrownWithItsPose) {
    addTooth("111");
    open();
    crownRole().mxte_exportCrown();  // no crown: an unexpected panel would fail the test

    showCrown(0, 10);
    crown()->SetPosition(20, 0, 0);
    const QString chosen = mxtest::homePath(QStringLiteral("crown"));
    mxtest::expectSavePanel().choose(chosen);
    c("exportButton")->click();
    const auto& shown = mxtest::responder().shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().request.panel.nameFieldValue, QStringLiteral("TemporaryCrown.stl"));
    const QString path = chosen + QStringLiteral(".stl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == QByteArray("solid"));
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(path.toLocal8Bit().constData());
    reader->Update();
    double bounds[6];
    reader->GetOutput()->GetBounds(bounds);
    EXPECT_NEAR(bounds[0], 20.0, 1e-4);
    EXPECT_NEAR(bounds[1], 30.0, 1e-4);
    EXPECT_EQ(reader->GetOutput()->GetNumberOfPolys(), 12);
}

// The 3D view's delete-all removes the crown; the view's close releases the window and the record.
TEST_F(TemporaryCrown, DeleteAllRemovesTheCrownAndTheCloseReleasesTheWindow) {
    addTooth("111");
    open();
    showCrown();
    vtkSmartPointer<vtkActor> shownCrown = crown();
    mx::view3d::PlanActors(view).mx_deleteAllActors();
    EXPECT_EQ(crown(), nullptr);
    EXPECT_FALSE(crownRole().mxte_isTemporaryCrownActor());
    EXPECT_FALSE(view->aRenderer()->HasViewProp(shownCrown));

    crownRole().releaseToothExport();
    EXPECT_EQ(crownRole().toothExportWindow(), nullptr);
    EXPECT_EQ(crownRole().mxte_getSettings(), nullptr);
}

// The messages of the wait windows shown: the host's, and the builds' own with their Cancel.
QStringList waitMessages() {
    QStringList messages;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("WaitRendering") && w->isVisible())
            if (auto* label = w->findChild<QLabel*>(QStringLiteral("message"))) messages << label->text();
    if (mx::view3d::CancelWindow* window = mx::teeth::WaxUpBuild::waxUpWindow())
        if (window->isVisible()) messages << window->label()->text();
    return messages;
}

// Points of a mesh strictly inside the working model's slab (x -14..14, y -6..6, z -6..0) by more
// than `margin` mm.
int pointsInsideSlab(vtkPolyData* mesh, double margin) {
    int inside = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        if (p[0] > -14 + margin && p[0] < 14 - margin && p[1] > -6 + margin && p[1] < 6 - margin && p[2] > -6 + margin &&
            p[2] < -margin)
            ++inside;
    }
    return inside;
}

// A crown built end to end: the tooth of the working model's jaw minus the working model; the
// other jaw's tooth stays out; the crown shows alone, light blue, and the success is posted.
TEST_F(TemporaryCrown, BuildsTheCrownOverTheWorkingModel) {
    addModel(mx::MXImportedActorStudyModel);
    vtkActor* upper = addTooth("111", 0, -2);
    vtkActor* lower = addTooth("361", 40);
    const vtkSmartPointer<vtkPolyData> toothMesh = mx::SRViewMXPolydata::polyDataFromActor(upper);
    double toothBounds[6];
    toothMesh->GetBounds(toothBounds);
    // Well above the coarse grid's spacing.
    const double tolerance = 1.0;
    ASSERT_GT(pointsInsideSlab(toothMesh, tolerance), 0) << "the tooth must reach into the working model";
    open();
    platform::LogCapture log;
    c("generateButton")->click();
    ASSERT_TRUE(mx::teeth::WaxUpBuild::isWaxUpBuildRunning());
    EXPECT_EQ(waitMessages(), QStringList{QStringLiteral("Generating Temporary Crown...")});
    ASSERT_TRUE(waitForBuild());
    EXPECT_TRUE(waitMessages().isEmpty());
    ASSERT_NE(crown(), nullptr);
    EXPECT_TRUE(log.contains("Temporary CB Build Succeeded"));
    double color[3];
    crown()->GetProperty()->GetColor(color);
    EXPECT_DOUBLE_EQ(color[0], 0.9);
    EXPECT_DOUBLE_EQ(color[2], 1.0);
    EXPECT_DOUBLE_EQ(crown()->GetProperty()->GetOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(upper->GetProperty()->GetOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(lower->GetProperty()->GetOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(mx::view3d::Opacity::stored(mx::teeth::jawOpacityGroup(true)), 0.0);

    auto* mesh = vtkPolyData::SafeDownCast(crown()->GetMapper()->GetInput());
    ASSERT_GT(mesh->GetNumberOfPolys(), 0);
    EXPECT_EQ(pointsInsideSlab(mesh, tolerance), 0);
    double bounds[6];
    mesh->GetBounds(bounds);
    // Only the upper tooth, and all of it outside the working model.
    for (int i = 0; i < 6; i += 2) {
        EXPECT_GT(bounds[i], toothBounds[i] - tolerance) << i;
        EXPECT_LT(bounds[i + 1], toothBounds[i + 1] + tolerance) << i;
    }
    EXPECT_NEAR(bounds[0], toothBounds[0], tolerance);
    EXPECT_NEAR(bounds[1], toothBounds[1], tolerance);
    expectControlsBack();
    EXPECT_TRUE(enabled("exportButton"));
    EXPECT_TRUE(on("opacityHighRadio"));
}

// A crown build cancelled from its wait window keeps the crown shown before it, as it was; the
// window closes, nothing is posted or told, the controls come back.
TEST_F(TemporaryCrown, ACancelledBuildKeepsTheCrownShownBeforeIt) {
    addModel(mx::MXImportedActorStudyModel);
    addTooth("111", 0, -2);
    open();
    showCrown();
    vtkSmartPointer<vtkActor> old = crown();
    vtkSmartPointer<vtkDataSet> oldMesh = old->GetMapper()->GetInput();
    std::atomic<bool> reached{false}, released{false};
    holdAt(mx::teeth::WaxUp::kStages[5], reached, released);
    platform::LogCapture log;
    c("generateButton")->click();
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return reached.load(); }));
    EXPECT_EQ(crown(), old.Get()) << "shown while the new one is built";
    EXPECT_EQ(waitMessages(), QStringList{QStringLiteral("Generating Temporary Crown...")});
    ASSERT_TRUE(mx::teeth::WaxUpBuild::cancelWaxUpBuild());
    released = true;
    ASSERT_TRUE(waitForBuild());
    EXPECT_TRUE(waitMessages().isEmpty());
    EXPECT_EQ(crown(), old.Get());
    EXPECT_EQ(crown()->GetMapper()->GetInput(), oldMesh.Get());
    EXPECT_FALSE(log.contains("Temporary CB Build Succeeded"));
    expectControlsBack();
}

}  // namespace temporarycrown_test
