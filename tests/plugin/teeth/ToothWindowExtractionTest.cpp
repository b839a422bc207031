// The tooth window's extraction side with a slab as working model, in both jaws, driven through
// the window's controls and picks: the indicator and the locked scale and shape controls while an
// extractor's preview is computed, the selected tooth's preview shown by the preview switch, the
// preview cut again after a scale drag, and no extraction until that cut is done. On open scans of
// both jaws, wound either way, the Extract button takes the tooth out of the working model as the
// preview showed it. A guide on the working model: Extract asks before it goes, and the extraction's
// undo brings it back with the model; the working model's copy in the wax-up slot stays hidden when
// the 3D window opens again and when opacities kept from before it come back. Extractors added after
// an extraction are extracted in their turn.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <QSlider>

#include <array>
#include <string>
#include <utility>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkSmartPointer.h>

#include "TestSupport.h"
#include "plugin/core/MXConstants.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/logic/ExtractionMeshes.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/plugin/teeth/ExtractionGuide.h"
#include "tests/plugin/teeth/ToothWindowFixture.h"
#include "tests/support/ScriptedResponder.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/plugin/ExtractionChecks.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/plugin/ModelMeshes.h"

namespace toothwindowextraction_test {

using mx::teeth::Extraction;

// The controls an extractor's preview keeps as they are while it is computed.
const char* const kLockedControls[] = {"scaleSlider",           "scaleXSlider",           "scaleYSlider",
                                       "scaleZSlider",          "resetScaleSLiderButton", "resetScaleXSliderButton",
                                       "resetScaleYSliderButton", "resetScaleZSliderButton", "waxUpShellRadioButton",
                                       "crownRadioButton",      "ponticRadioButton",      "dentureRadioButton",
                                       "wedgeRadioButton",      "extractorRadioButton"};

class ToothWindowExtraction : public toothwindowfx::ToothWindow {
protected:
    // A slab of 80 x 30 x 10 mm (top at z = 5), its middle at x = `middle`, as the only model:
    // slots 0 and 1 emptied first.
    void putSlab(double middle = 0.0) {
        for (const int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp})
            mx::MXModelServices::shared()->deleteImportedActorAtIndex(view, slot, false);
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(middle - 40, middle + 40, -15, 15, -5, 5, 1.0)));
        finish();
    }
    // The workers' results handed to the main thread, until nothing is left running.
    static void finish() {
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(mxtest::clock().waitForWorkers());
            if (mxtest::clock().drain() == 0) break;
        }
    }
    // The window listing the jaw, with no tooth (the slab's middle at x = `middle`).
    void start(bool maxillary, double middle = 0.0) {
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        teeth().setToothScale({1.1, 1.1, 1.1});
        putSlab(middle);
        open();
        c<QRadioButton>(maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
    }
    // A tooth added as the user does: "Add a Tooth", its number and shape chosen, a picked point on
    // the slab. The new tooth (null when none was placed).
    vtkActor* addThroughTheWindow(const char* number, const char* shapeRadio, double x) {
        return addThroughTheWindow(number, shapeRadio, std::array<double, 3>{x, 0.0, 5.0});
    }
    // The same at a picked point.
    vtkActor* addThroughTheWindow(const char* number, const char* shapeRadio, const std::array<double, 3>& point) {
        c<QPushButton>("addToothButton")->click();
        QComboBox* popUp = c<QComboBox>("toothPopUp");
        popUp->setCurrentIndex(popUp->findText(QString::fromLatin1(number)));
        emit popUp->activated(popUp->currentIndex());
        c<QRadioButton>(shapeRadio)->click();
        const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(mx::SRControllerMXAdd(filter->srController()).mx_getMXCurrentTool());
        EXPECT_TRUE(handlers && handlers->pick);
        if (!handlers || !handlers->pick) return nullptr;
        const int before = actors().toothActors.size();
        handlers->pick(view, 0, point.data());
        delivered();
        return actors().toothActors.size() > before ? actors().toothActors.last().GetPointer() : nullptr;
    }
    // A press on a tooth in the view's actor mode.
    void press(vtkActor* tooth) {
        mx::view3d::ActorHandlers::mouseDown(view, tooth);
        mx::view3d::ActorHandlers::released(view, tooth);
        delivered();
    }
    bool indicatorShown() { return c("extractPreviewIndicator")->isVisibleTo(win().window()); }
    void expectLocked(bool locked) {
        for (const char* name : kLockedControls) EXPECT_EQ(c(name)->isEnabled(), !locked) << name;
    }
    vtkActor* previewOf(vtkActor* tooth) const {
        const Extraction e(view);
        const int k = e.extractorIndexForToothActor(tooth);
        return k >= 0 && k < e.previewActors().size() ? e.previewActors()[k].GetPointer() : nullptr;
    }
    static std::array<double, 3> colourOf(vtkActor* actor) {
        std::array<double, 3> rgb{};
        actor->GetProperty()->GetColor(rgb.data());
        return rgb;
    }
};

// While the selected extractor's preview is computed the indicator runs and its scale and shape
// stay as they are; a tooth of another shape selected meanwhile is free; once the preview is
// there the extractor is free again.
TEST_F(ToothWindowExtraction, IndicatorRunsWhileTheExtractorsPreviewIsComputed) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        start(maxillary);
        vtkActor* crown = addThroughTheWindow(maxillary ? "13" : "43", "crownRadioButton", -20.0);
        ASSERT_NE(crown, nullptr);
        finish();
        EXPECT_FALSE(indicatorShown());
        expectLocked(false);

        vtkActor* extractor = addThroughTheWindow(maxillary ? "14" : "44", "extractorRadioButton", 0.0);
        ASSERT_NE(extractor, nullptr);
        EXPECT_EQ(actors().toothActorNumbers.last(), QString::fromLatin1(maxillary ? "148" : "448"));
        ASSERT_FALSE(Extraction(view).isExtractBufferReady());
        EXPECT_TRUE(Extraction(view).isExtractPreviewComputing());
        EXPECT_TRUE(indicatorShown());
        expectLocked(true);

        press(crown);
        EXPECT_TRUE(c<QRadioButton>("crownRadioButton")->isChecked());
        EXPECT_FALSE(indicatorShown());
        expectLocked(false);
        press(extractor);
        ASSERT_FALSE(Extraction(view).isExtractBufferReady());
        EXPECT_TRUE(indicatorShown());
        expectLocked(true);

        finish();
        EXPECT_TRUE(Extraction(view).isExtractBufferReady());
        EXPECT_FALSE(Extraction(view).isExtractPreviewComputing());
        EXPECT_FALSE(indicatorShown());
        expectLocked(false);
        EXPECT_TRUE(c("extractButton")->isEnabled());
    }
}

// The preview switch shows the selected extractor's preview in place of the working model. A
// scale drag greys it from the press; at the release it is cut again for the tooth's new size,
// and until that cut is done the tooth cannot be extracted. Then Extract takes the tooth out of
// the working model.
TEST_F(ToothWindowExtraction, ExtractionWaitsForThePreviewOfAScaledExtractor) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        start(maxillary);
        vtkActor* extractor = addThroughTheWindow(maxillary ? "15" : "45", "extractorRadioButton", 0.0);
        ASSERT_NE(extractor, nullptr);
        finish();
        ASSERT_TRUE(c("extractButton")->isEnabled());
        // Held, so that a preview made again is a new actor even where memory is reused.
        const vtkSmartPointer<vtkActor> preview = previewOf(extractor);
        ASSERT_NE(preview.Get(), nullptr);

        c<QAbstractButton>("extractPreviewSwitch")->click();
        EXPECT_DOUBLE_EQ(preview->GetProperty()->GetOpacity(), 1.0);
        EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel), 0.0);

        QSlider* x = c<QSlider>("scaleXSlider");
        ASSERT_LT(extractor->GetScale()[0], 1.25);
        x->setSliderDown(true);
        EXPECT_EQ(colourOf(preview), (std::array<double, 3>{0.7, 0.7, 0.7}));
        x->setValue(130);  // a factor of 1.3
        x->setSliderDown(false);
        EXPECT_NEAR(extractor->GetScale()[0], 1.3, 1e-9);
        // The cut of the larger tooth is being computed (the clip stays as it was).
        EXPECT_TRUE(Extraction(view).isExtractBufferReady());
        EXPECT_TRUE(Extraction(view).isExtractPreviewComputing());
        EXPECT_FALSE(Extraction(view).allowedExtractForCurrentTooth());
        EXPECT_FALSE(c("extractButton")->isEnabled());

        finish();
        EXPECT_FALSE(Extraction(view).isExtractPreviewComputing());
        EXPECT_TRUE(Extraction(view).allowedExtractForCurrentTooth());
        EXPECT_TRUE(c("extractButton")->isEnabled());
        vtkActor* recut = previewOf(extractor);
        ASSERT_NE(recut, nullptr);
        EXPECT_NE(recut, preview.Get());
        EXPECT_DOUBLE_EQ(recut->GetProperty()->GetOpacity(), 1.0);
        EXPECT_EQ(colourOf(recut), (std::array<double, 3>{1.0, 0.7, 0.7}));

        mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
        c<QPushButton>("extractButton")->click();
        finish();
        EXPECT_TRUE(actors().toothActors.isEmpty());
        EXPECT_NE(mx::MXModelServices::shared()->importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    }
}

// On an open scan of either jaw, whatever its winding, an extractor stood over a crown from the gum
// up: Extract leaves the working model without the tooth's volume (nothing of it inside the
// extractor, nothing over the old surface, a socket under the extractor), as it was outside the
// tooth's box, with its open rim as it was, and the socket the preview showed.
TEST_F(ToothWindowExtraction, ExtractTakesTheToothOutOfAnOpenScan) {
    const struct {
        const char* name;
        bool maxillary;
        bool woundOut;
        const char* number;
    } cases[] = {{"mandible, wound out", false, true, "45"},
                 {"mandible, wound in", false, false, "44"},
                 {"maxilla, wound in", true, false, "15"},
                 {"maxilla, wound out", true, true, "24"}};
    for (const auto& jaw : cases) {
        SCOPED_TRACE(jaw.name);
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        for (const int slot : {mx::MXImportedActorStudyModel, mx::MXImportedActorWaxUp})
            mx::MXModelServices::shared()->deleteImportedActorAtIndex(view, slot, false);
        mx::MXModelServices::shared()->setIsMaxillary(view, jaw.maxillary);
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, mxtest::openJawScan(jaw.maxillary, jaw.woundOut)));
        finish();
        open();
        c<QRadioButton>(jaw.maxillary ? "maxillaryRadioButton" : "mandibularRadioButton")->click();
        // The gum's crest under the middle crown, as the user picks it to stand the extractor there.
        const double gum = mxtest::scanGum(0.0);
        vtkActor* extractor = addThroughTheWindow(jaw.number, "extractorRadioButton", {0.0, 0.0, jaw.maxillary ? -gum : gum});
        ASSERT_NE(extractor, nullptr);
        finish();
        ASSERT_TRUE(c("extractButton")->isEnabled());
        const int k = Extraction(view).extractorIndexForToothActor(extractor);
        ASSERT_GE(k, 0);
        auto preview = vtkSmartPointer<vtkPolyData>::New();
        preview->DeepCopy(Extraction(view).cutMeshes()[k]);
        vtkSmartPointer<vtkPolyData> tooth = mx::SRViewMXPolydata::polyDataFromActor(extractor);
        vtkSmartPointer<vtkPolyData> before = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);

        mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
        c<QPushButton>("extractButton")->click();
        finish();
        EXPECT_TRUE(actors().toothActors.isEmpty());
        vtkSmartPointer<vtkPolyData> after = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
        ASSERT_NE(after, nullptr);
        mxtest::expectToothExtracted(before, after, tooth, jaw.maxillary, mx::teeth::ExtractionMeshes::kClipMargin);
        // The preview, cut from a decimated clip, lies on the new working model.
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        const std::vector<double> apart = mxtest::vertexDistances(preview, after);
        EXPECT_LT(*std::max_element(apart.begin(), apart.end()), 0.1);
    }
}

// A guide of four nodes on the slab's top (the working model carries it): Extract, pressed in the
// window, first asks the question of a working model replaced by hand. "No" changes nothing at all.
// "Yes" extracts: the guide goes with the old working model. The extraction's undo ("Tooth
// Extraction") brings back the working model, the empty wax-up slot, the guide with its nodes and
// the tooth, ready to be extracted again; its redo extracts again, without the guide.
TEST_F(ToothWindowExtraction, ExtractionAsksBeforeTheGuideGoesAndItsUndoBringsTheGuideBack) {
    start(false);
    const std::shared_ptr<mx::MXDrillGuide> guide = extractionguidefx::putFourNodeGuide(view);
    finish();
    auto nodes = [this] { return extractionguidefx::guideNodes(view); };
    auto nodeSpheres = [this] {
        const mx::guide::ActorSet* set = mx::guide::Actors(view).set();
        return set ? int(set->nodeActors.size()) : 0;
    };
    ASSERT_EQ(nodes(), 4);
    ASSERT_EQ(nodeSpheres(), 4);
    mx::MXModelServices& models = *mx::MXModelServices::shared();
    vtkActor* extractor = addThroughTheWindow("45", "extractorRadioButton", 0.0);
    ASSERT_NE(extractor, nullptr);
    finish();
    filter->undoManager()->undoManager()->endGrouping();
    ASSERT_TRUE(c("extractButton")->isEnabled());
    vtkActor* working = models.importedActorAtIndex(view, mx::MXImportedActorStudyModel);
    const vtkSmartPointer<vtkPolyData> slab = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
    const int steps = filter->undoManager()->undoManager()->undoCount();
    auto question = [](const char* answer) {
        mxtest::expectAlert()
            .message(QStringLiteral("Drill Guide Found"))
            .informative(QStringLiteral("This action will delete the Drill Guide. Undo brings it back. Continue?"))
            .press(QString::fromLatin1(answer));
    };

    // No: nothing changes.
    question("No");
    QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
    finish();
    EXPECT_EQ(models.importedActorAtIndex(view, mx::MXImportedActorStudyModel), working);
    EXPECT_EQ(models.importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    EXPECT_EQ(nodes(), 4);
    EXPECT_EQ(nodeSpheres(), 4);
    EXPECT_EQ(mx::SRViewMXDrillGuide(view).getDrillGuide(), guide);
    EXPECT_EQ(actors().toothActors.size(), 1);
    EXPECT_EQ(filter->undoManager()->undoManager()->undoCount(), steps);
    EXPECT_TRUE(c("extractButton")->isEnabled());
    mxtest::responder().verify();

    // Yes: extracted, the guide gone.
    question("Yes");
    mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
    QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
    finish();
    vtkActor* extracted = models.importedActorAtIndex(view, mx::MXImportedActorStudyModel);
    EXPECT_NE(extracted, working);
    const vtkSmartPointer<vtkPolyData> first = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
    EXPECT_NE(models.importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(nodeSpheres(), 0);
    EXPECT_TRUE(actors().toothActors.isEmpty());
    ASSERT_EQ(filter->undoManager()->undoManager()->undoActionName(), QStringLiteral("Tooth Extraction"));

    // Undo: the working model, the empty wax-up slot, the guide and the tooth as they were.
    filter->undoManager()->undo();
    finish();
    vtkSmartPointer<vtkPolyData> back = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(mxtest::surfaceDistance(back, slab).max, 0.0);
    EXPECT_EQ(models.importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    EXPECT_EQ(nodes(), 4);
    EXPECT_EQ(nodeSpheres(), 4);
    ASSERT_EQ(actors().toothActors.size(), 1);
    EXPECT_EQ(actors().toothActorNumbers.first(), QStringLiteral("458"));
    // Its preview cut again from the working model: it can be extracted again.
    EXPECT_NE(previewOf(actors().toothActors.first()), nullptr);

    // Redo: extracted again, without the guide.
    filter->undoManager()->redo();
    finish();
    vtkSmartPointer<vtkPolyData> again = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(mxtest::surfaceDistance(again, first).max, 0.0);
    EXPECT_NE(models.importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
    EXPECT_EQ(nodes(), 0);
    EXPECT_TRUE(actors().toothActors.isEmpty());
}

// A built guide that goes with the extraction comes back built with the extraction's undo: the very
// mesh that was built, without building it again; the redo takes it away with the working model
// again, and a second undo gives it back built again.
TEST_F(ToothWindowExtraction, TheExtractionsUndoGivesABuiltGuideBackBuilt) {
    start(false);
    extractionguidefx::putFourNodeGuide(view);
    finish();
    // Built: a guide's mesh shown in place of its preview, as a finished build shows it.
    const vtkSmartPointer<vtkPolyData> mesh = mxtest::boxMesh(-32, 32, -3, 3, 5, 8);
    ASSERT_TRUE(mx::guide::Build(view).showBuilt(mesh));
    const auto builtAsItWas = [&] {
        return extractionguidefx::guideNodes(view) == 4 && mx::SRViewMXDrillGuide(view).isRenderedDrillGuide() &&
               mx::guide::Build(view).builtMesh() == mesh && !mx::guide::Build(view).isRunning();
    };
    ASSERT_TRUE(builtAsItWas());
    ASSERT_NE(addThroughTheWindow("45", "extractorRadioButton", 0.0), nullptr);
    finish();
    filter->undoManager()->undoManager()->endGrouping();
    mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("Yes"));
    mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
    QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
    finish();
    EXPECT_EQ(extractionguidefx::guideNodes(view), 0);
    EXPECT_EQ(mx::guide::Build(view).builtMesh(), nullptr);
    ASSERT_EQ(filter->undoManager()->undoManager()->undoActionName(), QStringLiteral("Tooth Extraction"));

    filter->undoManager()->undo();
    finish();
    EXPECT_TRUE(builtAsItWas());
    filter->undoManager()->redo();
    finish();
    EXPECT_EQ(extractionguidefx::guideNodes(view), 0);
    EXPECT_EQ(mx::guide::Build(view).builtMesh(), nullptr);
    filter->undoManager()->undo();
    finish();
    EXPECT_TRUE(builtAsItWas());
    mxtest::responder().verify();
}

// Undone with Ctrl+Z in the tooth window, an extraction gives back a tooth that the window extracts
// again: Extract is enabled once the tooth's preview is cut, the preview switch shows that preview
// where the tooth stands, and Extract takes the tooth out again; Shift+Ctrl+Z after a second undo
// extracts it again as well. In both jaws, on a model far from the scene's origin (as a scan in the
// CT's coordinates lies) and on one across it, the tooth off the model's middle.
TEST_F(ToothWindowExtraction, AfterTheExtractionsUndoTheWindowExtractsTheToothAgain) {
    const struct {
        bool maxillary;
        double middle;  // of the slab, in x
    } cases[] = {{false, 100.0}, {true, 100.0}, {false, 0.0}, {true, -60.0}};
    for (const auto& k : cases) {
        const bool maxillary = k.maxillary;
        SCOPED_TRACE(std::string(maxillary ? "maxilla" : "mandible") + " at " + std::to_string(k.middle));
        start(maxillary, k.middle);
        const double x = k.middle + 20.0;
        vtkActor* extractor = addThroughTheWindow(maxillary ? "24" : "35", "extractorRadioButton", x);
        ASSERT_NE(extractor, nullptr);
        finish();
        filter->undoManager()->undoManager()->endGrouping();
        ASSERT_TRUE(c("extractButton")->isEnabled());
        mx::MXModelServices& models = *mx::MXModelServices::shared();
        const vtkSmartPointer<vtkPolyData> slab = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
        auto extract = [&] {
            mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
            QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
            finish();
            mxtest::responder().verify();
            EXPECT_TRUE(actors().toothActors.isEmpty());
            EXPECT_NE(models.importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
        };
        auto key = [&](Qt::KeyboardModifiers mods) {
            QTest::keyClick(win().window(), Qt::Key_Z, mods);
            finish();
        };
        // The tooth back, with its preview cut where it stands: Extract and the preview work.
        auto expectExtractable = [&] {
            ASSERT_EQ(actors().toothActors.size(), 1);
            vtkActor* tooth = actors().toothActors.first();
            EXPECT_EQ(mxtest::surfaceDistance(mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel), slab).max,
                      0.0);
            EXPECT_EQ(models.importedActorAtIndex(view, mx::MXImportedActorWaxUp), nullptr);
            EXPECT_TRUE(c("extractButton")->isEnabled());
            EXPECT_TRUE(c("extractPreviewSwitch")->isEnabled());
            const int k = Extraction(view).extractorIndexForToothActor(tooth);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, Extraction(view).cutMeshes().size());
            double bounds[6];
            Extraction(view).cutMeshes()[k]->GetBounds(bounds);
            EXPECT_NEAR((bounds[0] + bounds[1]) / 2.0, tooth->GetCenter()[0], 2.0);
            c<QAbstractButton>("extractPreviewSwitch")->click();
            vtkActor* preview = previewOf(tooth);
            ASSERT_NE(preview, nullptr);
            EXPECT_DOUBLE_EQ(preview->GetProperty()->GetOpacity(), 1.0);
            EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel), 0.0);
            c<QAbstractButton>("extractPreviewSwitch")->click();
        };

        extract();
        key(Qt::ControlModifier);
        expectExtractable();
        extract();
        key(Qt::ControlModifier);
        expectExtractable();
        key(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(actors().toothActors.isEmpty());
        key(Qt::ControlModifier);
        expectExtractable();
    }
}

// The copy of the working model the extraction keeps in the empty wax-up slot is hidden, and stays
// hidden when the 3D window opens again, the extracted working model showing; a wax-up put in its
// place afterwards shows again at the next opening.
TEST_F(ToothWindowExtraction, TheWorkingModelsCopyStaysHiddenWhenThe3DWindowOpensAgain) {
    start(false);
    // A working model kept in a model file, as an imported scan is.
    mx::MXModelServices& models = *mx::MXModelServices::shared();
    models.deleteImportedActorAtIndex(view, mx::MXImportedActorStudyModel, false);
    ASSERT_TRUE(models.addImportedActorAtIndex(view, mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-40, 40, -15, 15, -5, 5, 1.0), false,
                                               QStringLiteral("slab.stl")));
    finish();
    vtkActor* extractor = addThroughTheWindow("45", "extractorRadioButton", 0.0);
    ASSERT_NE(extractor, nullptr);
    finish();
    mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
    QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
    finish();
    ASSERT_TRUE(actors().toothActors.isEmpty());
    auto opacity = [this](int slot) {
        vtkActor* model = mx::MXModelServices::shared()->importedActorAtIndex(view, slot);
        EXPECT_NE(model, nullptr) << slot;
        const double shown = model ? model->GetProperty()->GetOpacity() : -1.0;
        EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(slot), shown) << slot;
        return shown;
    };
    auto reopen = [this] {
        pluginfx::close3DWindow(filter);
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->getSRView() == nullptr; }));
        filter->view3DWindow().openSRViewer();
        view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        finish();
    };
    EXPECT_DOUBLE_EQ(opacity(mx::MXImportedActorWaxUp), 0.0);
    EXPECT_DOUBLE_EQ(opacity(mx::MXImportedActorStudyModel), 1.0);
    reopen();
    EXPECT_DOUBLE_EQ(opacity(mx::MXImportedActorWaxUp), 0.0);
    EXPECT_DOUBLE_EQ(opacity(mx::MXImportedActorStudyModel), 1.0);
    // Another wax-up in the slot: it shows, then and at the next opening.
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    ASSERT_TRUE(models.addImportedActorAtIndex(view, mx::MXImportedActorWaxUp, mxtest::boxMesh(-40, 40, -15, 15, 20, 25), false, QString()));
    finish();
    EXPECT_DOUBLE_EQ(opacity(mx::MXImportedActorWaxUp), 1.0);
    reopen();
    EXPECT_DOUBLE_EQ(opacity(mx::MXImportedActorWaxUp), 1.0);
}

// Extractors added after an extraction (after Extract, Undo and Extract again, and after a single
// extraction), on both sides of the mandible: each shows "Extract this tooth" ticked, its preview is
// cut from the working model left by the extraction, the preview switch shows it, and Extract takes
// it out.
TEST_F(ToothWindowExtraction, ExtractorsAddedAfterAnExtractionAreExtracted) {
    for (const bool undoneFirst : {true, false}) {
        SCOPED_TRACE(undoneFirst ? "extract, undo, extract again" : "one extraction");
        start(false);
        vtkActor* first = addThroughTheWindow("45", "extractorRadioButton", 25.0);
        ASSERT_NE(first, nullptr);
        finish();
        filter->undoManager()->undoManager()->endGrouping();
        auto extract = [&] {
            ASSERT_TRUE(c("extractButton")->isEnabled());
            if (!mx::MXModelServices::shared()->importedActorAtIndex(view, mx::MXImportedActorWaxUp)) {
                mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
            } else {
                // The wax-up slot holds the first extraction's copy: no backup, explicitly.
                mxtest::expectAlert().message(QStringLiteral("Saving recommended")).press(QStringLiteral("No"));
                mxtest::expectAlert().message(QStringLiteral("Extraction without backup")).press(QStringLiteral("OK"));
            }
            vtkSmartPointer<vtkPolyData> before = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
            QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
            finish();
            mxtest::responder().verify();
            vtkSmartPointer<vtkPolyData> after = mx::SRViewMXPolydata(view).mxp_polyDataFromImportedActorAtIndex(mx::MXImportedActorStudyModel);
            ASSERT_NE(after, nullptr);
            EXPECT_GT(mxtest::surfaceDistance(after, before).max, 1.0) << "nothing was cut";
        };
        extract();
        if (undoneFirst) {
            QTest::keyClick(win().window(), Qt::Key_Z, Qt::ControlModifier);
            finish();
            ASSERT_EQ(actors().toothActors.size(), 1);
            extract();
        }
        ASSERT_TRUE(actors().toothActors.isEmpty());
        for (const auto& [number, x] : {std::pair{"43", 5.0}, std::pair{"35", -25.0}}) {
            SCOPED_TRACE(number);
            vtkActor* added = addThroughTheWindow(number, "extractorRadioButton", x);
            ASSERT_NE(added, nullptr);
            finish();
            EXPECT_TRUE(c<QAbstractButton>("extractCheckBox")->isChecked());
            EXPECT_TRUE(c("extractButton")->isEnabled());
            ASSERT_TRUE(c("extractPreviewSwitch")->isEnabled());
            QTest::mouseClick(c<QAbstractButton>("extractPreviewSwitch"), Qt::LeftButton);
            vtkActor* preview = previewOf(added);
            ASSERT_NE(preview, nullptr);
            EXPECT_DOUBLE_EQ(preview->GetProperty()->GetOpacity(), 1.0);
            double bounds[6];
            preview->GetBounds(bounds);
            EXPECT_NEAR((bounds[0] + bounds[1]) / 2.0, added->GetCenter()[0], 2.0);
            QTest::mouseClick(c<QAbstractButton>("extractPreviewSwitch"), Qt::LeftButton);
            extract();
            EXPECT_TRUE(actors().toothActors.isEmpty());
        }
    }
}

// The copy of the working model the extraction keeps in the empty wax-up slot stays hidden when
// the views put back opacities they kept from before it was there: the extraction preview switched
// off after an extraction made with the preview on, and the saved opacities a tool window puts
// back when it closes (the clipping window, opened before the extraction). The working model shows.
TEST_F(ToothWindowExtraction, TheWorkingModelsCopyStaysHiddenWhenOpacitiesKeptBeforeItComeBack) {
    // The clipping window first: its saved copy is made with the wax-up slot empty and the slot's
    // value as the workspace's start left it (shown).
    for (const bool clippingWindow : {true, false}) {
        SCOPED_TRACE(clippingWindow ? "the clipping window closed after the extraction" : "the preview on during the extraction");
        start(false);
        vtkActor* extractor = addThroughTheWindow("45", "extractorRadioButton", 0.0);
        ASSERT_NE(extractor, nullptr);
        finish();
        if (clippingWindow) {
            filter->menu().runCommand(QStringLiteral("_clipIsoSurface"));
            finish();
        } else {
            QTest::mouseClick(c<QAbstractButton>("extractPreviewSwitch"), Qt::LeftButton);
            ASSERT_TRUE(c<QAbstractButton>("extractPreviewSwitch")->isChecked());
        }
        mxtest::expectAlert().message(QStringLiteral("Wax-up created"));
        QTest::mouseClick(c<QPushButton>("extractButton"), Qt::LeftButton);
        finish();
        mxtest::responder().verify();
        ASSERT_TRUE(actors().toothActors.isEmpty());
        if (clippingWindow) {
            mx::SRViewMXClipping clipping(view);
            ASSERT_NE(clipping.clipPlaneWindowController(), nullptr);
            clipping.clipPlaneWindowController()->window()->close();
            finish();
        } else {
            EXPECT_FALSE(c<QAbstractButton>("extractPreviewSwitch")->isChecked());
        }
        vtkActor* copy = mx::MXModelServices::shared()->importedActorAtIndex(view, mx::MXImportedActorWaxUp);
        ASSERT_NE(copy, nullptr);
        EXPECT_DOUBLE_EQ(copy->GetProperty()->GetOpacity(), 0.0);
        EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorWaxUp), 0.0);
        if (!clippingWindow)
            EXPECT_DOUBLE_EQ(mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel), 1.0);
    }
}

}  // namespace toothwindowextraction_test
