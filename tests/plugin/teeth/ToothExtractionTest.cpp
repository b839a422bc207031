// Tooth extraction in a real run's 3D view with a slab as working model: the extractor list and the
// clip, cut and preview lists in step through additions, deletions, reshaping and full rebuilds;
// a tooth away from the model; a clip reload asked for while one runs; failures of the preview's
// computations, told or not; the extraction with an empty and an occupied wax-up slot, its backup
// questions, an empty result and a result the models refuse (the guide the user agreed to lose with
// the working model coming back); the working-model copy dropped with the working model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QWidget>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "platform/Dispatch.h"
#include "plugin/core/MXConstants.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/logic/ExtractionMeshes.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/plugin/teeth/ExtractionGuide.h"
#include "tests/support/plugin/ExtractionChecks.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/ScriptedResponder.h"

namespace toothextraction_test {

using mx::SRViewMXTooth;
using mx::teeth::Extraction;
using mx::teeth::ExtractionMeshes;

class ToothExtraction : public pluginfx::PlanRunTest {
protected:
    void SetUp() override {
        PlanRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
        ASSERT_NE(mx::teeth::actorsOf(view), nullptr);
    }
    void TearDown() override {
        // A test's step hook goes with it, whatever way the test ended.
        Extraction::workerStep() = nullptr;
        finish();
        PlanRunTest::TearDown();
    }

    SRViewMXTooth teeth() const { return SRViewMXTooth(view); }
    Extraction extraction() const { return Extraction(view); }
    mx::MXModelServices& models() const { return *mx::MXModelServices::shared(); }
    // A slab of 80 x 30 x 10 mm around the origin as working model.
    void putSlab() {
        slab = mxtest::denseBoxMesh(-40, 40, -15, 15, -5, 5, 1.0);
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, slab));
        finish();
    }
    vtkActor* add(const QString& number, double x, double y = 0, double z = 0) {
        const double point[3] = {x, y, z};
        return mx::teeth::Placement(view).addToothAtPoint(point, number, false);
    }
    // The workers' results handed to the main thread, until nothing is left running.
    static void finish() {
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(mxtest::clock().waitForWorkers());
            if (mxtest::clock().drain() == 0) break;
        }
    }
    static double centreX(vtkPolyData* mesh) {
        double b[6];
        mesh->GetBounds(b);
        return (b[0] + b[1]) / 2;
    }
    static double centreX(vtkActor* actor) {
        double b[6];
        actor->GetBounds(b);
        return (b[0] + b[1]) / 2;
    }
    // The lists share their indices: each clip lies around the tooth of its index, each preview
    // shows the cut of its index.
    void expectAligned() const {
        const Extraction e = extraction();
        const mx::MXActorArray extractors = e.extractorActors();
        const auto clips = e.clipMeshes();
        const auto cuts = e.cutMeshes();
        const auto previews = e.previewActors();
        ASSERT_EQ(clips.size(), extractors.size());
        ASSERT_EQ(cuts.size(), extractors.size());
        ASSERT_EQ(previews.size(), extractors.size());
        for (int i = 0; i < extractors.size(); ++i) {
            SCOPED_TRACE("index " + std::to_string(i));
            ASSERT_GT(clips[i]->GetNumberOfPoints(), 0);
            EXPECT_NEAR(centreX(clips[i]), centreX(extractors[i]), 1.5);
            ASSERT_NE(previews[i], nullptr);
            EXPECT_NEAR(centreX(previews[i]), centreX(extractors[i]), 1.5);
        }
    }
    std::vector<vtkActor*> marked() const {
        std::vector<vtkActor*> out;
        for (const mx::MXActorPtr& a : mx::teeth::actorsOf(view)->toothActorsToExtract) out.push_back(a);
        return out;
    }
    vtkActor* previewOf(vtkActor* tooth) const {
        const int k = extraction().extractorIndexForToothActor(tooth);
        const auto previews = extraction().previewActors();
        return k >= 0 && k < previews.size() ? previews[k].GetPointer() : nullptr;
    }
    std::vector<vtkActor*> extractors() const {
        std::vector<vtkActor*> out;
        for (const mx::MXActorPtr& a : extraction().extractorActors()) out.push_back(a);
        return out;
    }

    // A guide of four nodes over the working model, which carries it.
    void putGuide() {
        extractionguidefx::putFourNodeGuide(view);
        finish();
    }
    int guideNodes() const { return extractionguidefx::guideNodes(view); }
    // The guide's question, agreed to: the guide goes with the working model.
    static void agreeToTheGuidesDeletion() {
        mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("Yes"));
    }

    SRView* view = nullptr;
    vtkSmartPointer<vtkPolyData> slab;
};

// Fresh previews are hidden; the selected tooth's preview alone takes an opacity, the first
// extractor's as any other's.
TEST_F(ToothExtraction, SelectedToothsPreviewAloneChanges) {
    putSlab();
    vtkActor* first = add("168", -20);
    vtkActor* second = add("268", 10);
    finish();
    const auto previews = extraction().previewActors();
    ASSERT_EQ(previews.size(), 2);
    ASSERT_TRUE(previews[0] && previews[1]);
    // Fresh previews are hidden until the window shows them.
    for (vtkActor* preview : {previews[0].GetPointer(), previews[1].GetPointer()})
        EXPECT_DOUBLE_EQ(preview->GetProperty()->GetOpacity(), 0.0);
    for (int k : {0, 1}) {
        SCOPED_TRACE("extractor " + std::to_string(k));
        mx::teeth::Selection(view).selectToothActor(k == 0 ? first : second, false);
        for (vtkActor* preview : {previews[0].GetPointer(), previews[1].GetPointer()}) preview->GetProperty()->SetOpacity(1.0);
        extraction().setSelectedExtractToothOpacity(0.25);
        EXPECT_DOUBLE_EQ(previews[k]->GetProperty()->GetOpacity(), 0.25);
        EXPECT_DOUBLE_EQ(previews[1 - k]->GetProperty()->GetOpacity(), 1.0);
    }
}

// Additions (each rebuilds its own entry), a crown among them (no entry), deletion of a middle one,
// reshaping one into a crown and back, a full rebuild (tooth-list order), delete-all.
TEST_F(ToothExtraction, ListsStayAlignedThroughAddDeleteAndRebuild) {
    putSlab();
    vtkActor* a = add("168", -20);
    finish();
    vtkActor* crown = add("161", -5);
    vtkActor* b = add("268", 10);
    finish();
    vtkActor* c = add("168", 25);
    finish();
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{a, b, c}));
    EXPECT_EQ(marked(), (std::vector<vtkActor*>{a, b, c}));
    expectAligned();

    mx::teeth::Selection(view).selectToothActor(b, false);
    mx::teeth::Deletion(view).deleteCurrentToothActor();
    finish();
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{a, c}));
    expectAligned();

    mx::teeth::Selection(view).selectToothActor(a, false);
    mx::teeth::Placement(view).setCurrentToothActorShapeNumber("161");
    finish();
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{c}));
    EXPECT_EQ(marked(), (std::vector<vtkActor*>{c}));
    expectAligned();
    mx::teeth::Placement(view).setCurrentToothActorShapeNumber("168");
    finish();
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{c, a}));
    expectAligned();

    // The full rebuild takes the tooth list's order.
    extraction().loadExtractPreviews();
    EXPECT_FALSE(extraction().isExtractBufferReady());
    finish();
    EXPECT_TRUE(extraction().isExtractBufferReady());
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{a, c}));
    expectAligned();
    // Its previews are hidden until the window shows one.
    for (const vtkSmartPointer<vtkActor>& preview : extraction().previewActors())
        EXPECT_DOUBLE_EQ(preview->GetProperty()->GetOpacity(), 0.0);
    EXPECT_EQ(mx::teeth::actorsOf(view)->toothActors.size(), 3);
    (void)crown;

    mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
    EXPECT_TRUE(extractors().empty());
    EXPECT_TRUE(extraction().previewActors().empty());
}

// Preview computations that throw end their rebuild: nothing computing any more, one "Extraction
// Preview" alert per failed rebuild naming what stopped it, the previews made before kept as they
// were; the next rebuild makes them all.
TEST_F(ToothExtraction, ComputationsThatThrowEndTheirRebuildAndKeepThePreviewsAsTheyWere) {
    putSlab();
    vtkActor* a = add("168", -20);
    finish();
    ASSERT_EQ(extraction().previewActors().size(), 1);
    vtkSmartPointer<vtkActor> previewOfA = extraction().previewActors()[0];
    ASSERT_NE(previewOfA, nullptr);
    const struct {
        const char* name;
        const char* step;
        bool outOfMemory;
        const char* says;
    } cases[] = {
        {"the clip runs out of memory", "clip", true, "(not enough memory)"},
        {"the cut throws an error", "cut", false, "(the cut failed)"},
    };
    vtkActor* b = nullptr;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Extraction::workerStep() = [&k](const char* step) {
            if (std::string(step) != k.step) return;
            if (k.outOfMemory) throw std::bad_alloc();
            throw std::runtime_error("the cut failed");
        };
        mxtest::expectAlert().message(QStringLiteral("Extraction Preview"));
        const size_t before = mxtest::responder().shown().size();
        // A second extractor: its clip and cut on the workers.
        if (b) mx::teeth::Deletion(view).deleteToothActor(b);
        b = add("268", 10);
        finish();
        EXPECT_FALSE(extraction().isExtractPreviewComputing()) << "a rebuild never ended";
        EXPECT_TRUE(extraction().isExtractBufferReady());
        ASSERT_EQ(mxtest::responder().shown().size(), before + 1);
        const QString told = mxtest::responder().shown().back().request.alert.informativeText;
        EXPECT_TRUE(told.contains(QString::fromLatin1(k.says))) << told.toStdString();
        // The first tooth's preview is untouched; the new one has none.
        EXPECT_EQ(previewOf(a), previewOfA.Get());
        EXPECT_EQ(previewOf(b), nullptr);
    }
    // The full rebuild failing: no preview, told once; then it makes every preview.
    Extraction::workerStep() = [](const char* step) {
        if (std::string(step) == "cut") throw std::bad_alloc();
    };
    mxtest::expectAlert().message(QStringLiteral("Extraction Preview"));
    const size_t before = mxtest::responder().shown().size();
    extraction().loadExtractPreviews();
    finish();
    EXPECT_TRUE(extraction().isExtractBufferReady());
    EXPECT_EQ(mxtest::responder().shown().size(), before + 1);
    EXPECT_EQ(previewOf(a), nullptr);
    Extraction::workerStep() = nullptr;
    extraction().loadExtractPreviews();
    finish();
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{a, b}));
    expectAligned();
    EXPECT_EQ(mxtest::responder().shown().size(), before + 1);
}

// A preview computation that fails after the previews it was for were cleared (the working model
// deleted while it ran on the worker) ends without a word: the dentist is told only of previews
// still wanted. The cut of the selected tooth, the clip of a moved one, the full rebuild.
TEST_F(ToothExtraction, AFailureOfPreviewsClearedMeanwhileIsNotTold) {
    const struct {
        const char* name;
        const char* step;
        void (*ask)(Extraction);
    } cases[] = {
        {"the selected tooth's cut", "cut", [](Extraction e) { e.generateSelectedExtractToothActorRender(false); }},
        {"the selected tooth's clip", "clip", [](Extraction e) { e.reloadSelectedExtractToothActorRender(false); }},
        {"the full rebuild", "cut", [](Extraction e) { e.loadExtractPreviews(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        putSlab();
        vtkActor* tooth = add("168", -20);
        finish();
        ASSERT_NE(previewOf(tooth), nullptr);
        mx::teeth::Selection(view).selectToothActor(tooth, false);
        // The worker's computation fails once the working model has gone.
        auto gone = std::make_shared<std::promise<void>>();
        const std::shared_future<void> modelGone = gone->get_future().share();
        const std::string step = c.step;
        Extraction::workerStep() = [step, modelGone](const char* now) {
            if (step != now) return;
            modelGone.wait();
            throw std::runtime_error("the cut failed");
        };
        const size_t before = mxtest::responder().shown().size();
        c.ask(extraction());
        ASSERT_TRUE(extraction().isExtractPreviewComputing());
        models().deleteImportedActorAtIndex(view, mx::MXImportedActorStudyModel, false);
        gone->set_value();
        finish();
        EXPECT_FALSE(extraction().isExtractPreviewComputing());
        EXPECT_EQ(mxtest::responder().shown().size(), before) << "the failure of a preview no longer wanted was told";
        Extraction::workerStep() = nullptr;
    }
}

// Cuts asked for while another runs wait their turn, each for its own tooth: a tooth asked for
// again joins its own waiting request, another tooth's waits beside it; once the running cut is
// done, every tooth asked for is cut again.
TEST_F(ToothExtraction, CutsAskedForWhileOneRunsAllRunAfterwards) {
    putSlab();
    vtkActor* a = add("168", -20);
    finish();
    vtkActor* b = add("268", 10);
    finish();
    vtkActor* c = add("168", 25);
    finish();
    expectAligned();
    const auto before = extraction().cutMeshes();
    ASSERT_EQ(before.size(), 3);
    // The first cut waits on the worker until the others are asked for.
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    Extraction::workerStep() = [released](const char* step) {
        if (std::string(step) == "cut") released.wait();
    };
    for (vtkActor* tooth : {a, b, c, b}) {
        mx::teeth::Selection(view).selectToothActor(tooth, false);
        extraction().generateSelectedExtractToothActorRender(false);
    }
    ASSERT_TRUE(extraction().isExtractPreviewComputing());
    release->set_value();
    finish();
    EXPECT_FALSE(extraction().isExtractPreviewComputing());
    const auto after = extraction().cutMeshes();
    ASSERT_EQ(after.size(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_NE(after[k].Get(), before[k].Get()) << "the cut of extractor " << k << " was not made again";
    expectAligned();
}

// A deletion while the full rebuild runs: the rebuild's results land at the teeth still there.
TEST_F(ToothExtraction, DeletionDuringFullRebuildKeepsListsAligned) {
    putSlab();
    vtkActor* a = add("168", -20);
    vtkActor* b = add("168", 0);
    vtkActor* c = add("168", 20);
    finish();
    extraction().loadExtractPreviews();
    mx::teeth::Deletion(view).deleteToothActor(b);
    finish();
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{a, c}));
    expectAligned();
}

// A tooth away from the model keeps an entry with empty meshes and no preview; the others are built.
TEST_F(ToothExtraction, ToothOutsideTheModelHoldsAnEmptyEntry) {
    putSlab();
    vtkActor* inside = add("168", 0);
    vtkActor* outside = add("168", 0, 0, 60);
    extraction().loadExtractPreviews();
    finish();
    ASSERT_EQ(extractors(), (std::vector<vtkActor*>{inside, outside}));
    const auto clips = extraction().clipMeshes();
    const auto cuts = extraction().cutMeshes();
    const auto previews = extraction().previewActors();
    ASSERT_EQ(clips.size(), 2);
    ASSERT_EQ(cuts.size(), 2);
    ASSERT_EQ(previews.size(), 2);
    EXPECT_GT(clips[0]->GetNumberOfPoints(), 0);
    EXPECT_GT(cuts[0]->GetNumberOfPolys(), 0);
    EXPECT_NE(previews[0], nullptr);
    EXPECT_EQ(clips[1]->GetNumberOfPoints(), 0);
    EXPECT_EQ(cuts[1]->GetNumberOfPoints(), 0);
    EXPECT_EQ(previews[1], nullptr);
    // Not extractable: no preview to extract from.
    mx::teeth::Selection(view).selectToothActor(outside, false);
    EXPECT_FALSE(extraction().allowedExtractForCurrentTooth());
    mx::teeth::Selection(view).selectToothActor(inside, false);
    EXPECT_TRUE(extraction().allowedExtractForCurrentTooth());
}

// Reloads asked for while one runs wait; one runs afterwards, from where the tooth is by then.
// The preview mode shows the rebuilt preview and hides the working model.
TEST_F(ToothExtraction, SecondReloadWaitsAndRunsOnceAfterwards) {
    putSlab();
    vtkActor* tooth = add("168", -20);
    extraction().loadExtractPreviews();
    finish();
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    mx::MXTeethProcessState::shared().extractPreviewModeOn = true;

    extraction().reloadSelectedExtractToothActorRender(true);
    EXPECT_FALSE(extraction().isExtractBufferReady());
    EXPECT_FALSE(extraction().allowedExtractForCurrentTooth());
    tooth->AddPosition(15, 0, 0);
    extraction().reloadSelectedExtractToothActorRender(true);
    tooth->AddPosition(10, 0, 0);
    extraction().reloadSelectedExtractToothActorRender(true);
    finish();
    mx::MXTeethProcessState::shared().extractPreviewModeOn = false;
    EXPECT_TRUE(extraction().isExtractBufferReady());
    ASSERT_EQ(extraction().clipMeshes().size(), 1);
    EXPECT_NEAR(centreX(extraction().clipMeshes()[0]), centreX(tooth), 1.5);
    ASSERT_NE(extraction().previewActors()[0], nullptr);
    EXPECT_DOUBLE_EQ(extraction().previewActors()[0]->GetProperty()->GetOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel), 0.0);
    EXPECT_TRUE(extraction().allowedExtractForCurrentTooth());
}

// With an empty wax-up slot the untouched working model goes there (hidden), the working model
// loses the tooth's volume and the tooth goes. The slab is closed: the upper tooth, standing in it
// from below its underside, leaves a socket there, and the slab as it was elsewhere.
TEST_F(ToothExtraction, ExtractionWithEmptyWaxUpSlotKeepsTheOriginalThere) {
    putSlab();
    // Picked 3 mm into the slab: the upper tooth's root end stays under the slab's top face.
    vtkActor* tooth = add("168", 0, 0, -3);
    finish();
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    const vtkIdType before = slab->GetNumberOfPoints();
    vtkSmartPointer<vtkPolyData> toothMesh = mx::SRViewMXPolydata::polyDataFromActor(tooth);
    mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
    EXPECT_TRUE(extraction().extractCurrentTooth());
    finish();
    vtkActor* waxUp = models().importedActorAtIndex(view, mx::MXImportedActorWaxUp);
    ASSERT_NE(waxUp, nullptr);
    EXPECT_EQ(mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorWaxUp)->GetNumberOfPoints(),
              before);
    EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorWaxUp), 0.0);
    vtkSmartPointer<vtkPolyData> model = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(model, nullptr);
    mxtest::expectToothExtracted(slab, model, toothMesh, true, ExtractionMeshes::kClipMargin);
    EXPECT_TRUE(mx::teeth::actorsOf(view)->toothActors.isEmpty());
    EXPECT_TRUE(extractors().empty());
}

// Whether a wait window with `text` shows (main thread).
bool waitWindowShows(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->text() == text) return true;
    return false;
}

// The extraction's cut runs on a worker while its wait window shows, the main queue served
// meanwhile. A cut that throws reaches the caller and leaves everything as it was: the working
// model, no wax-up copy, the tooth, the guide the user agreed to lose, the wait window closed; the
// next extraction runs.
TEST_F(ToothExtraction, TheCutRunsOnAWorkerAndOneThatThrowsLeavesEverythingAsItWas) {
    putSlab();
    vtkActor* tooth = add("168", 0, 0, -3);
    finish();
    putGuide();
    ASSERT_EQ(guideNodes(), 4);
    vtkActor* original = models().importedActorAtIndex(view, mx::MXImportedActorStudyModel);
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    std::atomic<bool> onWorker{false};
    bool waitShown = false;
    Extraction::workerStep() = [&](const char* step) {
        if (std::string(step) != "extraction") return;
        onWorker = !platform::Dispatch::isMainThread();
        platform::Dispatch::mainSync([&] { waitShown = waitWindowShows(QStringLiteral("Extraction...")); });
        throw std::bad_alloc();
    };
    agreeToTheGuidesDeletion();
    EXPECT_THROW(extraction().extractCurrentTooth(), std::bad_alloc);
    Extraction::workerStep() = nullptr;
    finish();
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(waitWindowShows(QStringLiteral("Extraction...")));
    EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorStudyModel), original);
    EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    EXPECT_EQ(mx::teeth::actorsOf(view)->toothActors.size(), 1);
    EXPECT_EQ(guideNodes(), 4);
    agreeToTheGuidesDeletion();
    mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
    EXPECT_TRUE(extraction().extractCurrentTooth());
    finish();
    mxtest::responder().verify();
    EXPECT_TRUE(mx::teeth::actorsOf(view)->toothActors.isEmpty());
    EXPECT_NE(models().importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
}

// A result without points changes nothing: the working model inside the tooth. The extraction is
// refused with its reason; the guide the user agreed to lose with the working model comes back.
TEST_F(ToothExtraction, EmptyResultKeepsTheWorkingModel) {
    vtkActor* tooth = add("168", 0);
    double b[6];
    tooth->GetBounds(b);
    const double cx = (b[0] + b[1]) / 2, cy = (b[2] + b[3]) / 2, cz = (b[4] + b[5]) / 2;
    vtkSmartPointer<vtkPolyData> small = mxtest::boxMesh(cx - 0.5, cx + 0.5, cy - 0.5, cy + 0.5, cz - 0.5, cz + 0.5);
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, small));
    finish();
    putGuide();
    ASSERT_EQ(guideNodes(), 4);
    vtkActor* original = models().importedActorAtIndex(view, mx::MXImportedActorStudyModel);
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    agreeToTheGuidesDeletion();
    mxtest::expectAlert().message(QStringLiteral("Extraction"));
    EXPECT_FALSE(extraction().extractCurrentTooth());
    finish();
    mxtest::responder().verify();
    EXPECT_TRUE(mxtest::responder().shown().back().request.alert.informativeText.contains(QStringLiteral("nothing of the working model would remain")));
    EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorStudyModel), original);
    EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    EXPECT_EQ(mx::teeth::actorsOf(view)->toothActors.size(), 1);
    EXPECT_EQ(guideNodes(), 4);
}

// The real model services, except that one slot refuses the first mesh put into it.
class RefusingTheFirstModel : public mx::MXModelServices {
public:
    RefusingTheFirstModel(mx::MXModelServices& real, int slot) : real_(real), slot_(slot) {}
    bool addImportedActorAtIndex(SRView* view, int slot, vtkPolyData* polyData, bool resetPosition, const QString& pathName,
                                 bool askReplacement) override {
        if (slot == slot_ && refused == 0) {
            ++refused;
            return false;
        }
        return real_.addImportedActorAtIndex(view, slot, polyData, resetPosition, pathName, askReplacement);
    }
    QVariantMap& modelsDictionary(mx::MXPluginHub& hub) const override { return real_.modelsDictionary(hub); }
    QVariantList& clippingPlanePositions(mx::MXPluginHub& hub) const override { return real_.clippingPlanePositions(hub); }
    void setICPMode(SRView* view, long icpMode) override { real_.setICPMode(view, icpMode); }
    long icpMode(SRView* view) const override { return real_.icpMode(view); }
    void deleteICPTarget(SRView* view) override { real_.deleteICPTarget(view); }
    void removeAllICP3DPoints(SRView* view) override { real_.removeAllICP3DPoints(view); }
    vtkActor* importedActorAtIndex(SRView* view, int slot) const override { return real_.importedActorAtIndex(view, slot); }
    vtkPolyData* modelMeshAtIndex(SRView* view, int slot) const override { return real_.modelMeshAtIndex(view, slot); }
    bool isWaxUpLocked(SRView* view) const override { return real_.isWaxUpLocked(view); }
    bool allowsChangeForImportedActorAtIndex(SRView* view, int slot, bool undoable) override {
        return real_.allowsChangeForImportedActorAtIndex(view, slot, undoable);
    }
    void saveImportedActors(SRView* view) override { real_.saveImportedActors(view); }
    QList<mx::MXModelSaveFailure> saveModelFilesBeforeClosing(SRView* view) override { return real_.saveModelFilesBeforeClosing(view); }
    bool saveUnsavedModelsInto(SRView* view, const QString& folder, QString* failedPath, QString* failure) override {
        return real_.saveUnsavedModelsInto(view, folder, failedPath, failure);
    }
    void closeModelFiles(SRView* view) override { real_.closeModelFiles(view); }
    void deleteImportedActorAtIndex(SRView* view, int slot, bool userDeletion) override { real_.deleteImportedActorAtIndex(view, slot, userDeletion); }
    void removeImportedActorAndFileAtIndex(SRView* view, int slot) override { real_.removeImportedActorAndFileAtIndex(view, slot); }
    void setHiddenAtRestore(SRView* view, int slot, bool hidden) override { real_.setHiddenAtRestore(view, slot, hidden); }
    bool isHiddenAtRestore(SRView* view, int slot) const override { return real_.isHiddenAtRestore(view, slot); }
    void beginModelFileBatch(SRView* view) override { real_.beginModelFileBatch(view); }
    void endModelFileBatch(SRView* view) override { real_.endModelFileBatch(view); }
    bool isMaxillaryUndefined(SRView* view) const override { return real_.isMaxillaryUndefined(view); }
    bool isMaxillary(SRView* view) const override { return real_.isMaxillary(view); }
    bool getIsMaxillary(SRView* view) override { return real_.getIsMaxillary(view); }
    void setIsMaxillary(SRView* view, bool maxillary) override { real_.setIsMaxillary(view, maxillary); }
    void savePluginObjects(SRView* view) override { real_.savePluginObjects(view); }
    vtkActor* clippedIsoSurfaceActor(SRView* view, int index) const override { return real_.clippedIsoSurfaceActor(view, index); }
    void mx_checkClippedIsoSurface(SRView* view) override { real_.mx_checkClippedIsoSurface(view); }
    void mx_didApplySettings(SRView* view) override { real_.mx_didApplySettings(view); }
    void currentActorDidChange(SRView* view) override { real_.currentActorDidChange(view); }
    void applyJawMovements(SRView* view) override { real_.applyJawMovements(view); }
    void exportSTL(SRView* view) override { real_.exportSTL(view); }
    void exportUndercutsModel(SRView* view) override { real_.exportUndercutsModel(view); }
    QString pathForExportSTLPolydata(SRView* view, vtkPolyData* polyData, const QString& title) override { return real_.pathForExportSTLPolydata(view, polyData, title); }
    QString pathForExportSTLPolydataWithReport(SRView* view, vtkPolyData* polyData, const QString& title, const mx::MXExportReportWriter& report) override { return real_.pathForExportSTLPolydataWithReport(view, polyData, title, report); }
    bool isICPWindowVisible(SRView* view) const override { return real_.isICPWindowVisible(view); }
    void forcedCloseICPWindow(SRView* view) override { real_.forcedCloseICPWindow(view); }
    void restartMatchingPlacement(SRView* view) override { real_.restartMatchingPlacement(view); }
    QStringList tellReportsNamingOtherFiles() override { return real_.tellReportsNamingOtherFiles(); }

    int refused = 0;

private:
    mx::MXModelServices& real_;
    int slot_;
};

// The models refusing the extraction's result, with a wax-up present (extracting without a backup)
// and with an empty wax-up slot (the original's copy put there first), or refusing the copy: the
// extraction fails, the original working model is in its slot, the wax-up slot is as it was (with
// no mark to hide its next model), the guide the user agreed to lose is back, the tooth stays, its
// preview is there (the window offers the extraction again), and the next extraction runs.
TEST_F(ToothExtraction, ARefusedResultOrCopyLeavesEverythingAsItWas) {
    const struct {
        const char* name;
        bool waxUpPresent;
        int refusedSlot;
    } cases[] = {{"result refused, wax-up present", true, mx::MXImportedActorStudyModel},
                 {"result refused, empty wax-up slot", false, mx::MXImportedActorStudyModel},
                 {"copy refused", false, mx::MXImportedActorWaxUp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool waxUpPresent = c.waxUpPresent;
        putSlab();
        if (waxUpPresent) {
            ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorWaxUp, mxtest::boxMesh(-40, 40, -15, 15, 20, 25)));
        }
        vtkActor* waxUp = models().importedActorAtIndex(view, mx::MXImportedActorWaxUp);
        vtkActor* tooth = add("168", 0);
        finish();
        putGuide();
        mx::teeth::Selection(view).selectToothActor(tooth, false);
        ASSERT_TRUE(extraction().allowedExtractForCurrentTooth());
        const auto withoutBackup = [waxUpPresent] {
            if (waxUpPresent) {
                mxtest::expectAlert().message(QStringLiteral("Saving recommended")).press(QStringLiteral("No"));
                mxtest::expectAlert().message(QStringLiteral("Extraction without backup")).press(QStringLiteral("OK"));
            }
            agreeToTheGuidesDeletion();
        };
        const auto waxUpFiles = [this] {
            return QDir(QDir(documents()).filePath(QStringLiteral("MAXILLON")))
                .entryList({QStringLiteral("*wawUpFrom3DTeeth*")}, QDir::Files);
        };
        const QStringList waxUpFilesBefore = waxUpFiles();
        double slabBounds[6];
        slab->GetBounds(slabBounds);
        mx::MXModelServices* real = mx::MXModelServices::shared();
        RefusingTheFirstModel refusing(*real, c.refusedSlot);
        mx::MXModelServices::setShared(&refusing);
        withoutBackup();
        const bool extracted = extraction().extractCurrentTooth();
        mx::MXModelServices::setShared(real);
        finish();
        EXPECT_FALSE(extracted);
        EXPECT_EQ(refusing.refused, 1);
        vtkSmartPointer<vtkPolyData> model = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetNumberOfPoints(), slab->GetNumberOfPoints());
        double bounds[6];
        model->GetBounds(bounds);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(bounds[i], slabBounds[i], 1e-6) << i;
        EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorWaxUp), waxUp);
        EXPECT_FALSE(models().isHiddenAtRestore(view, mx::MXImportedActorWaxUp));
        // No wax-up file is left behind for the copy.
        EXPECT_EQ(waxUpFiles(), waxUpFilesBefore);
        EXPECT_EQ(mx::teeth::actorsOf(view)->toothActors.size(), 1);
        // The guide the user agreed to lose with the working model is back with it.
        EXPECT_EQ(guideNodes(), 4);
        EXPECT_TRUE(extraction().allowedExtractForCurrentTooth());
        expectAligned();
        // The extraction is over: the next one runs, and puts its copy into an empty wax-up slot.
        withoutBackup();
        if (!waxUpPresent) mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
        EXPECT_TRUE(extraction().extractCurrentTooth());
        finish();
        EXPECT_TRUE(mx::teeth::actorsOf(view)->toothActors.isEmpty());
        if (!waxUpPresent) {
            vtkSmartPointer<vtkPolyData> copy = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorWaxUp);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetNumberOfPoints(), slab->GetNumberOfPoints());
        }
        mxtest::responder().verify();
        // The wax-up slot emptied with its file (and the mark that hides the copy it held).
        models().removeImportedActorAndFileAtIndex(view, mx::MXImportedActorWaxUp);
        models().deleteImportedActorAtIndex(view, mx::MXImportedActorStudyModel, false);
        finish();
    }
}

// With a wax-up present the original is saved, or the user says twice that it may go.
TEST_F(ToothExtraction, OccupiedWaxUpSlotNeedsABackupOrASecondAnswer) {
    struct Case {
        const char* name;
        bool save;        // "Saving recommended": YES
        bool choosePath;  // the save panel gets a path
        const char* secondAnswer;  // nullptr: no second question
        bool extracted;
    };
    const std::vector<Case> cases{
        {"saved", true, true, nullptr, true},
        {"save cancelled, then cancel", true, false, "Cancel", false},
        {"no save, then cancel", false, false, "Cancel", false},
        {"no save, then OK", false, false, "OK", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        for (const int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp})
            models().deleteImportedActorAtIndex(view, slot, false);
        putSlab();
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorWaxUp, mxtest::boxMesh(-40, 40, -15, 15, 20, 25)));
        finish();
        vtkActor* waxUp = models().importedActorAtIndex(view, mx::MXImportedActorWaxUp);
        vtkActor* original = models().importedActorAtIndex(view, mx::MXImportedActorStudyModel);
        vtkActor* tooth = add("168", 0);
        finish();
        mx::teeth::Selection(view).selectToothActor(tooth, false);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup"));
        mxtest::expectAlert().message(QStringLiteral("Saving recommended")).press(QString::fromLatin1(c.save ? "Yes" : "No"));
        if (c.save) {
            if (c.choosePath)
                mxtest::expectSavePanel().choose(path);
            else
                mxtest::expectSavePanel();
        }
        if (c.secondAnswer)
            mxtest::expectAlert()
                .message(QStringLiteral("Extraction without backup"))
                .informative(QStringLiteral("The working model has not been saved. After the extraction the original working model "
                                            "comes back only with Undo, while the plan is open. Extract anyway?"))
                .press(QString::fromLatin1(c.secondAnswer));
        EXPECT_EQ(extraction().extractCurrentTooth(), c.extracted);
        finish();
        EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorWaxUp), waxUp);
        EXPECT_EQ(models().importedActorAtIndex(view, mx::MXImportedActorStudyModel) == original, !c.extracted);
        EXPECT_EQ(mx::teeth::actorsOf(view)->toothActors.size(), c.extracted ? 0 : 1);
        if (c.choosePath) { EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".stl"))); }
    }
}

// The working model deleted: the previews and the copy they are cut from go, the extractors stay;
// a later reload of the selected tooth builds nothing from the old model.
TEST_F(ToothExtraction, DeletedWorkingModelDropsItsCopy) {
    putSlab();
    vtkActor* tooth = add("168", 0);
    extraction().loadExtractPreviews();
    finish();
    ASSERT_NE(extraction().workingModelCopy(), nullptr);
    models().deleteImportedActorAtIndex(view, mx::MXImportedActorStudyModel, false);
    EXPECT_EQ(extraction().workingModelCopy(), nullptr);
    EXPECT_TRUE(extraction().clipMeshes().isEmpty());
    EXPECT_TRUE(extraction().previewActors().isEmpty());
    EXPECT_EQ(extractors(), (std::vector<vtkActor*>{tooth}));
    mx::teeth::Selection(view).selectToothActor(tooth, false);
    extraction().reloadSelectedExtractToothActorRender(false);
    finish();
    EXPECT_TRUE(extraction().clipMeshes().isEmpty());
    EXPECT_FALSE(extraction().allowedExtractForCurrentTooth());
}

}  // namespace toothextraction_test

namespace toothextraction_meshes_test {

using mx::teeth::ExtractionMeshes;

// The preview's meshes on a slab (top face at z = 5) with a box tooth sunk 3 mm into it: the clip is
// the slab's surface within the tooth's bounds grown by 1 mm; the cut keeps the surface outside the
// tooth and adds the socket (tooth surface below the top face), nothing inside the tooth.
TEST(ExtractionMeshes, ClipAndCutAroundASunkTooth) {
    vtkSmartPointer<vtkPolyData> slab = mxtest::denseBoxMesh(-40, 40, -15, 15, -5, 5, 0.5);
    vtkSmartPointer<vtkPolyData> tooth = mxtest::denseBoxMesh(-4, 4, -4, 4, 2, 10, 0.5);
    vtkSmartPointer<vtkPolyData> clip = ExtractionMeshes::clipAroundTooth(slab, tooth);
    ASSERT_GT(clip->GetNumberOfPolys(), 0);
    double b[6];
    clip->GetBounds(b);
    const double expected[6] = {-5, 5, -5, 5, 5, 5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], 1e-6) << i;

    vtkSmartPointer<vtkPolyData> cut = ExtractionMeshes::cutTooth(clip, tooth, false);
    ASSERT_GT(cut->GetNumberOfPolys(), 0);
    cut->GetBounds(b);
    EXPECT_NEAR(b[4], 2.0, 1e-6);  // the socket's floor
    EXPECT_NEAR(b[5], 5.0, 1e-6);  // nothing of the tooth above the surface
    for (vtkIdType i = 0; i < cut->GetNumberOfPoints(); ++i) {
        double p[3];
        cut->GetPoint(i, p);
        // The cut along the tooth follows a linear distance over the decimated triangles: within
        // a quarter millimetre.
        const bool strictlyInside = std::abs(p[0]) < 3.75 && std::abs(p[1]) < 3.75 && p[2] > 2.25;
        ASSERT_FALSE(strictlyInside) << p[0] << " " << p[1] << " " << p[2];
    }

    // Away from the model, or with an empty mesh: empty results.
    vtkSmartPointer<vtkPolyData> away = mxtest::denseBoxMesh(-4, 4, -4, 4, 20, 28, 0.5);
    EXPECT_EQ(ExtractionMeshes::clipAroundTooth(slab, away)->GetNumberOfPoints(), 0);
    auto none = vtkSmartPointer<vtkPolyData>::New();
    EXPECT_EQ(ExtractionMeshes::cutTooth(none, tooth, false)->GetNumberOfPoints(), 0);
    EXPECT_EQ(ExtractionMeshes::modelWithoutTooth(slab, none, false)->GetNumberOfPoints(), 0);
}

}  // namespace toothextraction_meshes_test
