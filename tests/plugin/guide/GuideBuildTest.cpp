// The guide's final build end to end in a planning run's 3D view: a box as the working model,
// guide nodes along its top, the surface volume and the build on the platform's worker (the build
// on a coarse grid). A finished build shows a closed built guide in place of the preview; a node
// edit during the build drops it and brings the preview back.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>
#include <string>
#include <mutex>

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkMassProperties.h>
#include <vtkCubeSource.h>
#include <vtkTriangleFilter.h>
#include <vtkCell.h>
#include <vtkFeatureEdges.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "tests/support/ScriptedResponder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/GuideBoxFixture.h"
#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideBuildProgress.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideUndercuts.h"
#include "platform/BoxedValues.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/volume/MXSurfaceFit.h"

namespace guidebuild_test {

using namespace mx;

class GuideBuildView : public pluginfx::GuideOnBoxTest {
protected:
    void SetUp() override {
        GuideOnBoxTest::SetUp();
        if (HasFatalFailure()) return;
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    }

    vtkPolyData* meshOf(const char* key) const {
        vtkActor* actor = state().actors ? state().actors->actorDictionary.value(QString::fromLatin1(key)).Get() : nullptr;
        auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
        return mapper ? mapper->GetInput() : nullptr;
    }
    vtkPolyData* arch() const { return meshOf(MXSRDrillArchActor); }
    // The volume (mm³) of the grid the build sizes from the preview arch's bounds (1 mm, then 3 mm
    // around): the budget that allows a voxel edge e holds volume / e³ voxels.
    double archGridVolume() const {
        double b[6];
        arch()->GetBounds(b);
        double volume = 1.0;
        for (int a = 0; a < 3; ++a) volume *= (b[2 * a + 1] - b[2 * a]) + 8.0;
        return volume;
    }
    vtkPolyData* built() const { return meshOf(MXSRDrillGuideActor); }
    bool waitForBuildEnd() {
        return waitFor([this] { return !guide::Build(view).isRunning(); });
    }

    // An implant with a sleeve standing on the box, its axis along -z at x.
    void addImplant(double x, bool discarded = false) {
        const float position = float(0.5 + x / 100.0);
        auto record = implantRecord(position, qint64(position * 100));
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        const double collar[3] = {x, 0.0, kTop - 4.0}, tangent[3] = {0, 0, -1};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        record->setDrillSleeve(sleeve);
        record->setDiscardFromDrillguide(discarded);
        filter->implantRecords().transverseViewDataDic.insert(MXPluginHub::ftspKeyWithFtsp(position), record);
    }
    guide::BuildProgress* progress() const { return guide::Build(view).progressWindow(); }
    QString progressText() const { return progress() ? progress()->text() : QString(); }
};

// Holds the build's worker after each progress step until the test lets it go on.
struct StepGate {
    std::atomic<int> reached{0};
    std::atomic<int> released{0};
    std::function<void(int)> hook() {
        return [this](int step) {
            reached.store(step);
            mxtest::pollUntil([&] { return released.load() >= step; });
        };
    }
    void releaseAll() { released.store(1000); }
};

vtkIdType openOrNonManifoldEdges(vtkPolyData* mesh) {
    vtkNew<vtkFeatureEdges> edges;
    edges->SetInputData(mesh);
    edges->BoundaryEdgesOn();
    edges->NonManifoldEdgesOn();
    edges->FeatureEdgesOff();
    edges->ManifoldEdgesOff();
    edges->Update();
    return edges->GetOutput()->GetNumberOfCells();
}

// Triangles with two corners at the same place (an STL reader joins them and drops the facet).
vtkIdType degenerateTriangles(vtkPolyData* mesh) {
    vtkIdType count = 0;
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        vtkCell* cell = mesh->GetCell(c);
        const vtkIdType n = cell->GetNumberOfPoints();
        bool degenerate = n < 3;
        for (vtkIdType i = 0; i < n && !degenerate; ++i) {
            double a[3], b[3];
            mesh->GetPoint(cell->GetPointId(i), a);
            mesh->GetPoint(cell->GetPointId((i + 1) % n), b);
            degenerate = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        }
        count += degenerate ? 1 : 0;
    }
    return count;
}

TEST_F(GuideBuildView, AFinishedBuildShowsAClosedBuiltGuideInPlaceOfThePreview) {
    guide::Preview(view).generate(false);
    EXPECT_TRUE(guide::Build(view).isRunning());
    EXPECT_EQ(guide->renderMode, 0);
    ASSERT_TRUE(waitForBuildEnd());
    EXPECT_FALSE(guide::Build(view).isRunning());

    vtkPolyData* mesh = built();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetNumberOfCells(), guide::BuildControl::kMinRegionCells);
    EXPECT_EQ(openOrNonManifoldEdges(mesh), 0);
    EXPECT_EQ(degenerateTriangles(mesh), 0);
    EXPECT_EQ(mesh->GetNumberOfCells(), mesh->GetNumberOfPolys());
    vtkActor* builtActor = state().actors->actorDictionary.value(QString::fromLatin1(MXSRDrillGuideActor)).Get();
    double colour[3];
    builtActor->GetProperty()->GetColor(colour);
    EXPECT_EQ(colour[0], 1.0);
    EXPECT_EQ(colour[1], 0.0);
    EXPECT_EQ(colour[2], 0.0);
    EXPECT_EQ(builtActor->GetProperty()->GetOpacity(), 1.0);
    // On the box's top, along the nodes.
    double bounds[6];
    mesh->GetBounds(bounds);
    EXPECT_LT(bounds[0], -8.0);
    EXPECT_GT(bounds[1], 8.0);
    EXPECT_GT(bounds[5], kTop);
    EXPECT_EQ(guide->renderMode, 0);
    EXPECT_TRUE(MXGuideServices::shared()->isRenderedDrillGuide(view));
    EXPECT_EQ(arch(), nullptr);
    EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Shown);

    // A preview afterwards takes the built guide away again.
    guide::Preview(view).generate(true);
    EXPECT_EQ(built(), nullptr);
    EXPECT_EQ(guide->renderMode, 1);
    EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
}

TEST_F(GuideBuildView, ANodeEditDuringTheBuildDropsItAndThePreviewComesBack) {
    guide::Preview(view).generate(false);
    ASSERT_TRUE(guide::Build(view).isRunning());
    // What a node edit does: a node more, then the guide's driver.
    addNode(12.0);
    guide::Preview(view).generate(true);
    EXPECT_TRUE(guide::Build(view).control().isCancelRequested());
    ASSERT_TRUE(waitForBuildEnd());
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    EXPECT_EQ(built(), nullptr);
    EXPECT_EQ(guide->renderMode, 1);
    EXPECT_FALSE(MXGuideServices::shared()->isRenderedDrillGuide(view));
}

// The guide is gone when its build comes back: nothing is shown and the build does not count as
// shown.
TEST_F(GuideBuildView, ABuildWhoseGuideIsGoneShowsNothing) {
    StepGate gate;
    buildState().workerStep = gate.hook();
    guide::Preview(view).generate(false);
    ASSERT_TRUE(guide::Build(view).isRunning());
    state().feature<MXGuideViewState>().drillGuide = nullptr;
    gate.releaseAll();
    ASSERT_TRUE(waitForBuildEnd());
    platform::Dispatch::drainMainQueue();
    EXPECT_EQ(built(), nullptr);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
    state().feature<MXGuideViewState>().drillGuide = guide;
}

TEST_F(GuideBuildView, ABuildPressDuringTheBuildCancelsIt) {
    guide::Preview(view).generate(false);
    ASSERT_TRUE(guide::Build(view).isRunning());
    guide::Preview(view).generate(false);
    EXPECT_TRUE(guide::Build(view).control().isCancelRequested());
    ASSERT_TRUE(waitForBuildEnd());
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    EXPECT_EQ(built(), nullptr);
}

// While the undercut-free model is computed a Build press starts nothing; once it is done it builds.
TEST_F(GuideBuildView, NoBuildStartsWhileTheUndercutFreeModelIsComputed) {
    guide::Undercuts& undercuts = guide::UndercutsView::stateOf(view).undercuts;
    const std::optional<guide::Undercuts::Run> run = undercuts.request();
    ASSERT_TRUE(run);
    guide::Preview(view).generate(false);
    EXPECT_FALSE(guide::Build(view).isRunning());
    EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
    undercuts.finish(run->id);
    guide::Preview(view).generate(false);
    EXPECT_TRUE(guide::Build(view).isRunning());
    ASSERT_TRUE(waitForBuildEnd());
}

TEST_F(GuideBuildView, TheResolutionCheckLetsTheCoarsestSpacingOfTheTypeThroughAndNothingCoarser) {
    const struct {
        double resolution;
        bool starts;
    } cases[] = {{MXTSDrillGuideMinResolution, true}, {0.08, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        guide->resolution = c.resolution;
        if (!c.starts) mxtest::expectAlert().message("Too Low Resolution");
        guide::Preview(view).generate(false);
        EXPECT_EQ(guide::Build(view).isRunning(), c.starts);
        if (!c.starts) {
            // Back to the preview at once.
            EXPECT_EQ(guide->renderMode, 1);
            EXPECT_NE(arch(), nullptr);
        }
        ASSERT_TRUE(waitForBuildEnd());
        EXPECT_EQ(built() != nullptr, c.starts);
    }
}

// A resolution coarser than the type allows: raising it is advised only where it can be raised, set
// by hand with the memory allowing the type's spacing for the guide's size (the finest spacing the
// guide information found for it, up to the type's coarsest). An automatic resolution, or one the
// memory allows nothing finer than, is told to build a smaller guide alone, with that finest spacing.
TEST_F(GuideBuildView, TheAdviceToRaiseTheResolutionIsGivenOnlyWhereItCanBeRaised) {
    const struct {
        const char* name;
        bool automatic;
        double finest;  // the finest spacing the memory allows for the guide's size
        bool raise;
        const char* told;  // the finest spacing named; null: none
    } cases[] = {
        {"by hand", false, 0.04, true, nullptr},
        {"by hand, the memory allowing the type's coarsest", false, MXTSDrillGuideMinResolution, true, nullptr},
        {"by hand, the memory allowing nothing as fine as the type's coarsest", false, MXTSDrillGuideMinResolution + 0.002,
         false, "0.072 mm"},
        {"automatic", true, 0.04, false, "0.080 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guide->autoResolution = c.automatic;
        guide->resolution = 0.08;
        guide->maxCalcResolution = c.finest;
        const size_t alerts = mxtest::responder().shown().size();
        mxtest::expectAlert().message("Too Low Resolution");
        guide::Preview(view).generate(false);
        EXPECT_FALSE(guide::Build(view).isRunning());
        ASSERT_EQ(mxtest::responder().shown().size(), alerts + 1);
        const QString told = mxtest::responder().shown().back().request.alert.informativeText;
        SCOPED_TRACE(told.toStdString());
        EXPECT_EQ(told.contains(QStringLiteral("Please set a higher resolution")), c.raise);
        EXPECT_TRUE(told.contains(QStringLiteral("build a smaller Drill Guide")));
        if (c.told) EXPECT_TRUE(told.contains(QString::fromLatin1(c.told)));
        EXPECT_EQ(guide->renderMode, MXDrillGuideRenderModePreview);
    }
}

TEST_F(GuideBuildView, TheSnapshotHoldsCopiesOfEverySleeveWithThoseLeftOutMarked) {
    const struct {
        float position;
        bool discarded;
    } implants[] = {{0.25f, false}, {0.75f, true}};
    std::vector<MXDrillSleevePtr> originals;
    for (const auto& i : implants) {
        auto record = implantRecord(i.position, qint64(i.position * 100));
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        const double collar[3] = {i.position * 10.0, 0.0, kTop - 4.0}, tangent[3] = {0, 0, -1};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        record->setDrillSleeve(sleeve);
        record->setDiscardFromDrillguide(i.discarded);
        ASSERT_TRUE(record->drillSleeveIsValid());
        originals.push_back(sleeve);
        filter->implantRecords().transverseViewDataDic.insert(MXPluginHub::ftspKeyWithFtsp(i.position), record);
    }
    MXVolumeContext context;
    const std::shared_ptr<guide::BuildSnapshot> snapshot = guide::Build(view).snapshot(context);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(snapshot->sleeves.size(), 2u);
    int discarded = 0;
    for (const guide::BuildSleeve& s : snapshot->sleeves) {
        ASSERT_NE(s.sleeve, nullptr);
        for (const MXDrillSleevePtr& original : originals) EXPECT_NE(s.sleeve, original);
        double collar[3];
        s.sleeve->getCollarPoint(collar);
        EXPECT_EQ(s.discarded, collar[0] > 5.0);
        discarded += s.discarded ? 1 : 0;
    }
    EXPECT_EQ(discarded, 1);
    EXPECT_TRUE(snapshot->containsImplant());
    EXPECT_FALSE(snapshot->fromModel);
    EXPECT_TRUE(snapshot->makeArch);
    EXPECT_TRUE(snapshot->patientSurface);
    EXPECT_NE(snapshot->sleeveShape, nullptr);
    EXPECT_EQ(snapshot->thickness, guide->thickness());
}

// A block of the box's size range, as a closed triangle mesh.
vtkSmartPointer<vtkPolyData> block(double x0, double x1, double y0, double y1, double z0, double z1) {
    vtkNew<vtkCubeSource> cube;
    cube->SetBounds(x0, x1, y0, y1, z0, z1);
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputConnection(cube->GetOutputPort());
    triangles->Update();
    return triangles->GetOutput();
}

// A build that ends without a guide on screen brings the preview back and tells the dentist why,
// and what to change, in one alert; it is never announced as a success. A guide in two pieces is
// such a failure: it cannot be seated as one.
TEST_F(GuideBuildView, AFailedBuildBringsThePreviewBackAndSaysWhy) {
    const vtkSmartPointer<vtkPolyData> twoBlocks = [] {
        vtkNew<vtkAppendPolyData> both;
        both->AddInputData(block(-10, -4, -4, 4, kTop - 1, kTop + 3));
        both->AddInputData(block(4, 10, -4, 4, kTop - 1, kTop + 3));
        both->Update();
        return vtkSmartPointer<vtkPolyData>(both->GetOutput());
    }();
    const struct {
        const char* name;
        std::function<void(guide::BuildSnapshot&, MXVolumeContext&)> tune;
        const char* says;
        std::function<void(const QString&)> alsoSays = {};
    } cases[] = {
        {"no patient surface",
         [](guide::BuildSnapshot& s, MXVolumeContext&) {
             s.patientSurface = [](const double*, MXVolumeContext&) { return vtkSmartPointer<vtkPolyData>(); };
         },
         "No patient surface was found under the Drill Guide"},
        {"an arch too small for the grid",
         [](guide::BuildSnapshot& s, MXVolumeContext&) {
             s.makeArch = [](MXVolumeContext&) { return block(0, 0.5, 0, 0.5, kTop, kTop + 0.5); };
         },
         "The Drill Guide could not be shaped along its nodes"},
        {"two pieces",
         [twoBlocks](guide::BuildSnapshot& s, MXVolumeContext&) {
             s.makeArch = [twoBlocks](MXVolumeContext&) { return twoBlocks; };
         },
         "The Drill Guide falls into 2 separate parts",
         [](const QString& told) {
             // Where they lie along the nodes (#2, between them, lies along neither), and nodes where
             // they do not meet: never the width, which shapes nothing.
             EXPECT_TRUE(told.contains(QStringLiteral("part 1 along guide node #1; part 2 along guide node #3.")))
                 << told.toStdString();
             EXPECT_TRUE(told.contains(QStringLiteral("add guide nodes on the surface the guide rests on between guide "
                                                      "nodes #1 and #3")))
                 << told.toStdString();
             EXPECT_FALSE(told.contains(QStringLiteral("width"), Qt::CaseInsensitive)) << told.toStdString();
         }},
        {"an arch wholly inside the scan",
         [](guide::BuildSnapshot& s, MXVolumeContext&) {
             s.makeArch = [](MXVolumeContext&) { return block(-10, 10, -4, 4, 2, 6); };
         },
         "Nothing of the Drill Guide is left"},
        {"a guide built into the scan",
         [](guide::BuildSnapshot& s, MXVolumeContext&) {
             // The build sees a surface beside the box; the box itself is the scan it is measured on.
             // The guide lies over the third node (x = 8): the deepest box vertices inside it, 1 mm
             // deep or a little more, lie on the box's top between x = 5 and 11.
             s.makeArch = [](MXVolumeContext&) { return block(4, 12, -4, 4, kTop - 1, kTop + 3); };
             s.patientSurface = [](const double*, MXVolumeContext&) { return block(30, 34, -4, 4, 0, kTop); };
         },
         "The built Drill Guide reaches into the patient surface",
         [](const QString& told) {
             // How deep (the box's top lies 1 mm inside the arch; the guide's lower side is
             // smoothed a little below it), the place of the deepest vertex, and the node nearest to it.
             const QRegularExpressionMatch deep = QRegularExpression(QStringLiteral("the deepest ([0-9.]+) mm deep")).match(told);
             ASSERT_TRUE(deep.hasMatch()) << told.toStdString();
             EXPECT_GE(deep.captured(1).toDouble(), 1.0);
             EXPECT_LE(deep.captured(1).toDouble(), 1.3);
             EXPECT_TRUE(told.contains(QStringLiteral("nearest to guide node #3."))) << told.toStdString();
             const QRegularExpressionMatch at =
                 QRegularExpression(QStringLiteral("at \\((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\\) mm")).match(told);
             ASSERT_TRUE(at.hasMatch()) << told.toStdString();
             EXPECT_GE(at.captured(1).toDouble(), 5.0);
             EXPECT_LE(at.captured(1).toDouble(), 11.0);
             EXPECT_LE(std::fabs(at.captured(2).toDouble()), 3.0);
             EXPECT_NEAR(at.captured(3).toDouble(), kTop, 0.05);
         }},
        {"a coarser grid needed than the one planned",
         [](guide::BuildSnapshot& s, MXVolumeContext& context) {
             // The preview arch fits the budget at 0.35 mm; the arch the worker makes does not (as
             // it comes: not kept within the guide's thickness of the model).
             context.maxExtent = 400000;
             s.makeArch = [](MXVolumeContext&) { return block(-40, 40, -20, 20, kTop - 1, kTop + 3); };
             s.archSurface = nullptr;
         },
         "The Drill Guide needs a resolution of 0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildState().tune = [&c](guide::BuildSnapshot& snapshot, MXVolumeContext& context) {
            snapshot.resolution = 0.35;
            snapshot.autoResolution = false;
            c.tune(snapshot, context);
        };
        platform::LogCapture log;
        mxtest::expectAlert().message("Drill Guide Not Built");
        const size_t alerts = mxtest::responder().shown().size();
        guide::Preview(view).generate(false);
        ASSERT_TRUE(guide::Build(view).isRunning());
        // The build's end, then what it said: a build that wrongly succeeds fails here at once.
        ASSERT_TRUE(waitForBuildEnd());
        platform::Dispatch::drainMainQueue();
        ASSERT_EQ(mxtest::responder().shown().size(), alerts + 1) << "the build ended without its alert";
        const QString told = mxtest::responder().shown().back().request.alert.informativeText;
        EXPECT_TRUE(told.startsWith(QString::fromLatin1(c.says))) << told.toStdString();
        if (c.alsoSays) c.alsoSays(told);
        EXPECT_FALSE(told.contains(QStringLiteral("0.350 mm"))) << "the resolution it needs, not the one it has";
        EXPECT_TRUE(told.contains(QStringLiteral("Please")) || told.contains(QStringLiteral("Join"))) << told.toStdString();
        EXPECT_FALSE(log.contains("Drill Guide Build Succeeded"));
        EXPECT_EQ(built(), nullptr);
        EXPECT_EQ(guide->renderMode, 1);
        EXPECT_FALSE(MXGuideServices::shared()->isRenderedDrillGuide(view));
        EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
        // The preview comes back.
        EXPECT_TRUE(waitFor([this] { return arch() != nullptr; }));
    }
}

// An arch that dips into the scan (the box's top at 8): the build cuts it to sit on the box with
// its clearance, and announces it; nothing of it lies in the box and no vertex of the box in it.
TEST_F(GuideBuildView, AnArchDippingIntoTheScanIsCutToSitOnIt) {
    for (const double dip : {1.0, 0.2}) {
        SCOPED_TRACE(dip);
        buildState().tune = [dip](guide::BuildSnapshot& snapshot, MXVolumeContext&) {
            snapshot.resolution = 0.35;
            snapshot.autoResolution = false;
            snapshot.makeArch = [dip](MXVolumeContext&) { return block(-10, 10, -4, 4, kTop - dip, kTop + 3); };
            // The arch as it is given, not kept within the guide's thickness of the box.
            snapshot.archSurface = nullptr;
        };
        platform::LogCapture log;
        guide::Preview(view).generate(false);
        ASSERT_TRUE(guide::Build(view).isRunning());
        ASSERT_TRUE(waitForBuildEnd());
        platform::Dispatch::drainMainQueue();
        EXPECT_TRUE(log.contains("Drill Guide Build Succeeded"));
        vtkPolyData* mesh = built();
        ASSERT_NE(mesh, nullptr);
        double b[6];
        mesh->GetBounds(b);
        EXPECT_GT(b[4], kTop + 0.05) << "the guide's underside over the box's top";
        EXPECT_GT(b[5], kTop + 2.5);
        EXPECT_LT(b[0], -9.0);
        EXPECT_GT(b[1], 9.0);
        const mx::SurfaceFit fit = mx::measureSurfaceFit(mesh, mxtest::denseBoxMesh(-14, 14, -6, 6, 0, kTop));
        EXPECT_EQ(fit.inside, 0);
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    }
}

TEST_F(GuideBuildView, WithoutNodesTheBuildAsksFirstAndBuildsFromTheModelOnContinue) {
    guide::Actors(view).removeAllNodes();
    ASSERT_EQ(guide->nodeCount(), 0);
    const struct {
        const char* answer;
        bool builds;
    } cases[] = {{"Cancel", false}, {"Continue", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        mxtest::expectAlert().message("No Drill Guide 3D Point").press(QString::fromLatin1(c.answer));
        guide::Preview(view).generate(false);
        EXPECT_EQ(guide::Build(view).isRunning(), c.builds);
        ASSERT_TRUE(waitForBuildEnd());
        vtkPolyData* mesh = built();
        EXPECT_EQ(mesh != nullptr, c.builds);
        EXPECT_EQ(guide->renderMode, c.builds ? 0 : 1);
        if (mesh) { EXPECT_EQ(openOrNonManifoldEdges(mesh), 0); }
    }
}

TEST_F(GuideBuildView, WithoutTheSurfaceVolumeTheBuildWaitsForItAndThePreviewFollows) {
    MXGuideServices::shared()->deleteSurfacesVolumeData(view);
    guide::Preview(view).generate(false);
    EXPECT_FALSE(guide::Build(view).isRunning());
    EXPECT_EQ(guide->renderMode, 1);
    ASSERT_TRUE(waitFor([this] {
        const auto& volume = state().feature<MXGuideViewState>().surfaceVolume;
        return volume && !volume->isComputing() && volume->volume() && arch();
    }));
    EXPECT_EQ(built(), nullptr);
    // Now the build runs.
    guide::Preview(view).generate(false);
    EXPECT_TRUE(guide::Build(view).isRunning());
    ASSERT_TRUE(waitForBuildEnd());
    EXPECT_NE(built(), nullptr);
}

TEST(GuideBuildProgressText, FiveStepsFromThreeDotsToEightyPercent) {
    const QString title = guide::BuildProgress::title(true);
    EXPECT_EQ(title, QStringLiteral("Generating Drill Guide"));
    EXPECT_EQ(guide::BuildProgress::title(false), QStringLiteral("Generating Splint"));
    const char* texts[] = {"Generating Drill Guide ...", "Generating Drill Guide 20% ...",
                           "Generating Drill Guide 40% ...", "Generating Drill Guide 60% ...",
                           "Generating Drill Guide 80% ..."};
    for (int counter = 0; counter < 5; ++counter)
        EXPECT_EQ(guide::BuildProgress::stepText(title, counter), QString::fromLatin1(texts[counter])) << counter;
    EXPECT_EQ(guide::BuildProgress::cancellingText(), QStringLiteral("Cancelling Drill Guide Build..."));
}

// A splint (no implant): the window comes with the request and shows every step in order; it
// closes when the built guide is shown.
TEST_F(GuideBuildView, TheProgressWindowShowsTheSplintsStepsInOrderAndClosesWithTheResult) {
    StepGate gate;
    buildState().workerStep = gate.hook();
    guide::Preview(view).generate(false);
    ASSERT_NE(progress(), nullptr);
    EXPECT_TRUE(progress()->isVisible());
    EXPECT_EQ(progressText(), QStringLiteral("Generating Splint ..."));
    const char* texts[] = {"Generating Splint ...", "Generating Splint 20% ...", "Generating Splint 40% ...",
                           "Generating Splint 60% ...", "Generating Splint 80% ..."};
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(waitFor([&] { return gate.reached.load() == step && progressText() == QString::fromLatin1(texts[step - 1]); }));
        gate.released.store(step);
    }
    ASSERT_TRUE(waitForBuildEnd());
    EXPECT_EQ(progress(), nullptr);
    EXPECT_NE(built(), nullptr);
}

// Cancel pressed at each stage: the window says so until the worker ends, then closes; no built
// guide, the preview is back.
TEST_F(GuideBuildView, CancelPressedAtAnyStageEndsWithThePreviewAndNoBuiltGuide) {
    addImplant(0.0);
    for (int stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE(stage);
        StepGate gate;
        buildState().workerStep = gate.hook();
        guide::Preview(view).generate(false);
        ASSERT_NE(progress(), nullptr);
        const QString expected = guide::BuildProgress::stepText(QStringLiteral("Generating Drill Guide"), stage - 1);
        gate.released.store(stage - 1);
        ASSERT_TRUE(waitFor([&] { return gate.reached.load() == stage && progressText() == expected; }));
        progress()->cancelButton()->click();
        EXPECT_TRUE(guide::Build(view).control().isCancelRequested());
        EXPECT_EQ(progressText(), QStringLiteral("Cancelling Drill Guide Build..."));
        EXPECT_FALSE(progress()->cancelButton()->isEnabled());
        gate.releaseAll();
        ASSERT_TRUE(waitForBuildEnd());
        EXPECT_EQ(progress(), nullptr);
        EXPECT_EQ(built(), nullptr);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
        EXPECT_EQ(guide->renderMode, 1);
        EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
        buildState().workerStep = nullptr;
    }
}

// Holds the build's worker as it enters one named stage until the test lets it go on, and hears
// every stage it enters.
struct StageGate {
    std::mutex mutex;
    std::vector<std::string> heard;
    std::string holdAt;
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
    std::function<void(const char*)> hook() {
        return [this](const char* stage) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                heard.emplace_back(stage);
            }
            if (holdAt != stage) return;
            reached = true;
            mxtest::pollUntil([this] { return released.load(); });
        };
    }
    std::vector<std::string> stages() {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }
};

// Cancel pressed as the build enters any of its stages: the worker ends at that stage's first poll
// (no later stage is entered), the progress window closes, and the guide is as it was before the
// Build press: the preview back, the render mode, the resolution and the nodes unchanged.
TEST_F(GuideBuildView, ACancelAtAnyStageEndsTheBuildAtItsNextPollAndLeavesTheGuideAsItWas) {
    addImplant(0.0);
    guide::Preview(view).generate(true);
    const auto tuned = buildState().tune;
    StageGate* gate = nullptr;
    buildState().tune = [&gate, tuned](guide::BuildSnapshot& snapshot, MXVolumeContext& context) {
        tuned(snapshot, context);
        context.stageReached = gate->hook();
    };
    // The stages of a whole build.
    StageGate whole;
    gate = &whole;
    guide::Preview(view).generate(false);
    ASSERT_TRUE(waitForBuildEnd());
    ASSERT_NE(built(), nullptr);
    const std::vector<std::string> stages = whole.stages();
    ASSERT_GE(stages.size(), 10u);
    EXPECT_EQ(stages.front(), guide::BuildStage::kArch);
    EXPECT_EQ(stages.back(), guide::BuildStage::kCleanUp);
    guide::Preview(view).generate(true);

    const int nodes = guide->nodeCount();
    const double resolution = guide->resolution;
    for (const std::string& stage : stages) {
        SCOPED_TRACE(stage);
        StageGate held;
        held.holdAt = stage;
        gate = &held;
        guide::Preview(view).generate(false);
        ASSERT_NE(progress(), nullptr);
        ASSERT_TRUE(waitFor([&] { return held.reached.load(); }));
        progress()->cancelButton()->click();
        EXPECT_EQ(progressText(), QStringLiteral("Cancelling Drill Guide Build..."));
        held.released = true;
        ASSERT_TRUE(waitForBuildEnd());
        EXPECT_EQ(held.stages().back(), stage) << "no stage is entered after the cancel";
        EXPECT_EQ(progress(), nullptr);
        EXPECT_EQ(built(), nullptr);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
        EXPECT_EQ(guide->renderMode, MXDrillGuideRenderModePreview);
        EXPECT_EQ(guide->resolution, resolution);
        EXPECT_EQ(guide->nodeCount(), nodes);
        EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Idle);
    }
    gate = &whole;
}

// A Build pressed again over the built guide, then cancelled: the built guide stays on screen as it
// was (its mesh, the render mode), no preview in its place.
TEST_F(GuideBuildView, ACancelledRebuildKeepsTheBuiltGuideOnScreen) {
    addImplant(0.0);
    guide::Preview(view).generate(false);
    ASSERT_TRUE(waitForBuildEnd());
    vtkPolyData* first = built();
    ASSERT_NE(first, nullptr);
    const vtkIdType cells = first->GetNumberOfCells();
    const auto tuned = buildState().tune;
    StageGate held;
    held.holdAt = guide::BuildStage::kMeshing;
    buildState().tune = [&held, tuned](guide::BuildSnapshot& snapshot, MXVolumeContext& context) {
        tuned(snapshot, context);
        context.stageReached = held.hook();
    };
    guide::Preview(view).generate(false);
    ASSERT_TRUE(waitFor([&] { return held.reached.load(); }));
    guide::Build(view).cancel();
    held.released = true;
    ASSERT_TRUE(waitForBuildEnd());
    platform::Dispatch::drainMainQueue();
    EXPECT_EQ(progress(), nullptr);
    EXPECT_EQ(built(), first);
    EXPECT_EQ(built()->GetNumberOfCells(), cells);
    EXPECT_EQ(arch(), nullptr);
    EXPECT_EQ(guide->renderMode, MXDrillGuideRenderModeBuilt);
    EXPECT_TRUE(MXGuideServices::shared()->isRenderedDrillGuide(view));
    EXPECT_EQ(guide::Build(view).control().state(), guide::BuildControl::State::Shown);
}

// A node farther along a long working model than the others carries the guide past what the build
// may take even at the coarsest resolution of its type: the Build press refuses it before any work,
// saying why and naming that node as the guide window numbers it. It stands on the line of the
// others, 15 mm from its neighbour (no stray), farther than the first node lies from the others. Deleted,
// the guide builds.
TEST_F(GuideBuildView, AGuideTooLargeIsRefusedAtTheBuildPressNamingTheNodeThatCarriesItThere) {
    // A bar 74 mm long as the working model.
    models::Import(view).deleteImportedActorAtIndex(MXImportedActorStudyModel, false);
    ASSERT_TRUE(models::Import(view).addImportedActorAtIndex(MXImportedActorStudyModel,
                                                             mxtest::denseBoxMesh(-14, 60, -6, 6, 0, kTop), false, QString()));
    MXGuideServices::shared()->deleteSurfacesVolumeData(view);
    guide = state().feature<MXGuideViewState>().drillGuide;
    ASSERT_NE(guide, nullptr);
    // The guide on the old model went with it: its nodes again, on the bar, 12 mm apart.
    while (guide->nodeCount() > 0) guide->removeDrillGuideNodeAtIndex(0);
    for (double x : {-8.0, 4.0, 16.0}) addNode(x);
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    // A budget in which the guide along the three nodes needs 0.068 mm (the type allows 0.07): its
    // grid's edge 0.058 mm, plus the sizing's 0.01.
    double b[6];
    guide::BuildPipeline::guideBounds(std::vector<guide::BuildSleeve>{}, arch(), b);
    const int64_t budget = guide::BuildPipeline::gridVoxels(b, 0.058);
    buildState().tuneSizing = [budget](MXVolumeContext& context) {
        context.maxExtent = budget;
        context.physicalMemory = [] { return uint64_t(8) << 30; };
    };
    const double far[3] = {31.0, 0.0, kTop};
    const int node = guide->insertDrillGuideNodeAtPosition(far) + 1;
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    mxtest::expectAlert().message(QStringLiteral("Drill Guide Too Large"));
    guide::Preview(view).generate(false);
    EXPECT_FALSE(guide::Build(view).isRunning());
    EXPECT_EQ(progress(), nullptr);
    ASSERT_FALSE(mxtest::responder().shown().empty());
    const QString told = mxtest::responder().shown().back().request.alert.informativeText;
    SCOPED_TRACE(told.toStdString());
    EXPECT_TRUE(told.contains(QStringLiteral("coarser than the 0.070 mm its type allows")));
    EXPECT_TRUE(told.contains(QStringLiteral("Guide node #%1 carries it there").arg(node)));
    EXPECT_TRUE(told.contains(QStringLiteral("Please delete guide node #%1").arg(node)));
    EXPECT_EQ(guide->renderMode, MXDrillGuideRenderModePreview);
    EXPECT_NE(arch(), nullptr);

    guide->removeDrillGuideNodeAtIndex(node - 1);
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    guide::Preview(view).generate(false);
    EXPECT_TRUE(guide::Build(view).isRunning());
    ASSERT_TRUE(waitForBuildEnd());
    EXPECT_NE(built(), nullptr);
}

// The grid the guide's bounds need, worked out before the build: coarser than the resolution set,
// the dentist is asked; Yes builds at the needed resolution (shown in the guide), No builds nothing;
// beyond the coarsest resolution of the type nothing can be built.
TEST_F(GuideBuildView, ABudgetThatForcesACoarserGridIsToldBeforeTheBuild) {
    const double volume = archGridVolume();
    const struct {
        const char* name;
        double edge;          // the voxel edge the budget allows
        const char* alert;    // the alert's message
        const char* answer;   // null: a message
        bool builds;
    } cases[] = {
        {"no", 0.058, "Drill Guide Resolution", "No", false},
        {"yes", 0.058, "Drill Guide Resolution", "Yes", true},
        {"too big for the type", 0.2, "Not Enough Memory", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guide->resolution = 0.05;
        guide->autoResolution = false;
        double snapshotResolution = 0.0;
        const int64_t budget = int64_t(volume / (c.edge * c.edge * c.edge));
        buildState().tune = [&, budget](guide::BuildSnapshot& snapshot, MXVolumeContext& context) {
            snapshot.autoResolution = false;
            context.maxExtent = budget;
            snapshotResolution = snapshot.resolution;
        };
        StepGate gate;
        buildState().workerStep = gate.hook();
        auto& alert = mxtest::expectAlert().message(QString::fromLatin1(c.alert));
        if (c.answer) alert.press(QString::fromLatin1(c.answer));
        guide::Preview(view).generate(false);
        EXPECT_EQ(guide::Build(view).isRunning(), c.builds);
        if (c.builds) {
            EXPECT_GT(guide->resolution, 0.05);
            EXPECT_LE(guide->resolution, MXTSDrillGuideMinResolution);
            EXPECT_EQ(snapshotResolution, 0.05);  // taken before the question
            // Past the fine grid's sizing (a different spacing would have failed the build there).
            gate.released.store(2);
            ASSERT_TRUE(waitFor([&] { return gate.reached.load() >= 3 || !guide::Build(view).isRunning(); }));
            EXPECT_EQ(gate.reached.load(), 3);
            guide::Build(view).cancel();
        } else {
            EXPECT_EQ(guide->resolution, 0.05);
            EXPECT_EQ(guide->renderMode, 1);
            EXPECT_NE(arch(), nullptr);
            EXPECT_EQ(progress(), nullptr);
        }
        gate.releaseAll();
        ASSERT_TRUE(waitForBuildEnd());
        EXPECT_EQ(built(), nullptr);
        buildState().workerStep = nullptr;
    }
}

// A Build press that asks a question or tells why it builds nothing announces the build's change
// once, after the answer: while the alert is up (its modal loop serves the main queue, as the test
// does here) nothing is announced, so no refresh of the guide's window shows behind it. The
// resolution coarser than the type allows, the grid too big for the type, the coarser grid
// refused; a coarser grid accepted announces once with the resolution it set.
TEST_F(GuideBuildView, TheBuildAnnouncesOnceAfterItsQuestionIsAnswered) {
    const double volume = archGridVolume();
    const struct {
        const char* name;
        double resolution;  // set by hand
        double edge;        // the voxel edge the budget allows; 0: the machine's budget
        const char* alert;
        const char* answer;  // null: a message
        bool builds;
    } cases[] = {
        {"too low a resolution for the type", MXTSDrillGuideMinResolution + 0.01, 0.0, "Too Low Resolution", nullptr, false},
        {"too big for the type", 0.05, 0.2, "Not Enough Memory", nullptr, false},
        {"a coarser grid refused", 0.05, 0.058, "Drill Guide Resolution", "No", false},
        {"a coarser grid accepted", 0.05, 0.058, "Drill Guide Resolution", "Yes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guide->resolution = c.resolution;
        guide->autoResolution = false;
        const int64_t budget = c.edge > 0.0 ? int64_t(volume / (c.edge * c.edge * c.edge)) : 0;
        buildState().tune = [budget](guide::BuildSnapshot& snapshot, MXVolumeContext& context) {
            snapshot.autoResolution = false;
            if (budget > 0) context.maxExtent = budget;
        };
        StepGate gate;
        buildState().workerStep = gate.hook();
        platform::Dispatch::drainMainQueue();
        const int owner = 0;
        std::vector<guide::GuideChanges::Kinds> heard;
        std::vector<double> resolutionHeard;
        guide::GuideChanges::observe(view, &owner, [&](guide::GuideChanges::Kinds kinds) {
            heard.push_back(kinds);
            resolutionHeard.push_back(guide->resolution);
        });
        bool pendingDuringAlert = true;
        size_t heardDuringAlert = 1000;
        auto& alert = mxtest::expectAlert().message(QString::fromLatin1(c.alert)).whileShown([&] {
            pendingDuringAlert = guide::GuideChanges::isPending(view);
            platform::Dispatch::drainMainQueue();
            heardDuringAlert = heard.size();
        });
        if (c.answer) alert.press(QString::fromLatin1(c.answer));
        guide::Preview(view).generate(false);
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(pendingDuringAlert);
        EXPECT_EQ(heardDuringAlert, 0u);
        EXPECT_EQ(guide::Build(view).isRunning(), c.builds);
        platform::Dispatch::drainMainQueue();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(heard[0] & guide::GuideChanges::Build);
        if (c.builds) {
            EXPECT_GT(resolutionHeard[0], 0.05);
        } else {
            EXPECT_EQ(resolutionHeard[0], c.resolution);
            EXPECT_EQ(guide->renderMode, MXDrillGuideRenderModePreview);
        }
        platform::NotificationCenter::defaultCenter().removeObserversOf(&owner);
        guide::Build(view).cancel();
        gate.releaseAll();
        ASSERT_TRUE(waitForBuildEnd());
        platform::Dispatch::drainMainQueue();
        buildState().workerStep = nullptr;
        buildState().tune = nullptr;
    }
}

// The snapshot holds what the build reads besides the sleeves: the insertion angles, the markers as
// spheres in world coordinates (as drawn: the balls' radius widened by the sleeve fit factor), and the surface of the guide's type (the bone around the first node
// for a bone-supported guide); the teeth to extract are not part of the plan.
TEST_F(GuideBuildView, TheSnapshotHoldsTheAnglesTheMarkersAndTheSurfaceOfTheGuidesType) {
    guide::UndercutsView undercuts(view);
    ASSERT_EQ(undercuts.setSagittalInsertionAngle(10.0), guide::Undercuts::AngleChange::Changed);
    ASSERT_EQ(undercuts.setCoronalInsertionAngle(-7.0), guide::Undercuts::AngleChange::Changed);
    MXGuideViewState& g = state().feature<MXGuideViewState>();
    g.glassBallPositions = {QVariant::fromValue(platform::Point3D(1, 2, 9)), QVariant::fromValue(platform::Point3D(-3, 0, 10))};
    g.glassBallRadius = 1.5;
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(false);

    MXVolumeContext context;
    std::shared_ptr<guide::BuildSnapshot> snap = guide::Build(view).snapshot(context);
    ASSERT_NE(snap, nullptr);
    EXPECT_FLOAT_EQ(snap->sagittalAngle, 10.0f);
    EXPECT_FLOAT_EQ(snap->coronalAngle, -7.0f);
    EXPECT_FALSE(snap->undercutRemoval);
    EXPECT_TRUE(snap->teethToExtract.empty());
    ASSERT_EQ(snap->markers.size(), 2u);
    const double centres[2][3] = {{1, 2, 9}, {-3, 0, 10}};
    for (int m = 0; m < 2; ++m) {
        double b[6];
        snap->markers[size_t(m)]->GetBounds(b);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(0.5 * (b[2 * a] + b[2 * a + 1]), centres[m][a], 1e-6);
            EXPECT_NEAR(0.5 * (b[2 * a + 1] - b[2 * a]), double(1.5f * MXDefaultDrillSleeveInnerFitFactor), 0.02);
        }
    }
    // Tooth-supported: the working model, clipped to the bounds.
    const double wide[6] = {-30, 30, -30, 30, -30, 30};
    ASSERT_TRUE(snap->patientSurface);
    vtkSmartPointer<vtkPolyData> model = snap->patientSurface(wide, context);
    ASSERT_NE(model, nullptr);
    double mb[6];
    model->GetBounds(mb);
    EXPECT_NEAR(mb[0], -14.0, 1e-6);
    EXPECT_NEAR(mb[5], kTop, 1e-6);

    // Bone-supported: the bone iso-surface, not the model.
    vtkActor* bone = view->iso(0);
    ASSERT_NE(bone, nullptr);
    double bb[6];
    bone->GetBounds(bb);
    guide->setType(MXDrillGuideTypeBoneSupported);
    snap = guide::Build(view).snapshot(context);
    ASSERT_NE(snap, nullptr);
    ASSERT_TRUE(snap->patientSurface);
    const double all[6] = {bb[0] - 1, bb[1] + 1, bb[2] - 1, bb[3] + 1, bb[4] - 1, bb[5] + 1};
    vtkSmartPointer<vtkPolyData> surface = snap->patientSurface(all, context);
    ASSERT_NE(surface, nullptr);
    ASSERT_GT(surface->GetNumberOfPoints(), 0);
    double sb[6];
    surface->GetBounds(sb);
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(sb[2 * a], bb[2 * a] - 1e-3);
        EXPECT_LE(sb[2 * a + 1], bb[2 * a + 1] + 1e-3);
    }
    EXPECT_FALSE(std::fabs(sb[0] + 14.0) < 1e-6 && std::fabs(sb[5] - kTop) < 1e-6);
}

// Undercut removal with an insertion angle: the patient surface is the undercut-free model along
// the tilted axis (the box's side shadowed beyond its wall), shown afterwards; with both angles 0
// the model goes in as it is and nothing is shown.
TEST_F(GuideBuildView, WithAnInsertionAngleThePatientSurfaceIsTheUndercutFreeModel) {
    guide::UndercutsView(view).setBooleanOperationOnUndercuts(true);
    const struct {
        double sagittal;
        bool undercutFree;
    } cases[] = {{0.0, false}, {20.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sagittal);
        guide::UndercutsView(view).removeNoUndercutsActor();
        guide::UndercutsView(view).setSagittalInsertionAngle(c.sagittal);
        MXVolumeContext context;
        const std::shared_ptr<guide::BuildSnapshot> snap = guide::Build(view).snapshot(context);
        ASSERT_NE(snap, nullptr);
        EXPECT_TRUE(snap->undercutRemoval);
        const double wide[6] = {-20, 20, -20, 20, -20, 20};
        vtkSmartPointer<vtkPolyData> surface = snap->patientSurface(wide, context);
        ASSERT_NE(surface, nullptr);
        double b[6];
        surface->GetBounds(b);
        const double reach = std::max(-b[2], b[3]);
        if (c.undercutFree)
            EXPECT_GT(reach, 7.5);
        else
            EXPECT_LT(reach, 6.01);
        // Shown through the main queue, after the surface was made.
        if (c.undercutFree) {
            EXPECT_EQ(meshOf(MXSRUndercutsActor), nullptr);
            EXPECT_TRUE(waitFor([this] { return meshOf(MXSRUndercutsActor) != nullptr; }));
        } else {
            platform::Dispatch::drainMainQueue();
            EXPECT_EQ(meshOf(MXSRUndercutsActor), nullptr);
        }
    }
    guide::UndercutsView(view).removeNoUndercutsActor();
}

}  // namespace guidebuild_test

namespace guidebuild_test {

// The guide window on the box's guide, its Build button pressed as the dentist does.
class GuideBuildWindow : public GuideBuildView {
protected:
    void SetUp() override {
        GuideBuildView::SetUp();
        if (HasFatalFailure()) return;
        window = std::make_unique<MXTSDrillGuideWindowController>(view);
    }
    void TearDown() override {
        window.reset();
        GuideBuildView::TearDown();
    }
    void pressBuild() {
        QPushButton* build = window->control<QPushButton>("generateButton");
        ASSERT_NE(build, nullptr);
        ASSERT_TRUE(build->isEnabled());
        build->click();
    }
    std::unique_ptr<MXTSDrillGuideWindowController> window;
};

// Under the automatic resolution the window shows the spacing the build plans for the guide's
// bounds (here coarser than the type's default: the budget is small), and the Build press builds at
// it without asking, with or without an implant whose sleeve rises above the arch.
TEST_F(GuideBuildWindow, TheAutomaticResolutionIsBuiltAsShownWithoutAQuestion) {
    for (const bool implant : {false, true}) {
        SCOPED_TRACE(implant ? "with an implant" : "without an implant");
        if (implant) addImplant(4.0);
        guide->autoResolution = true;
        // A budget that puts the automatic resolution near 0.065 mm for the planned bounds.
        double planned[6];
        guide::BuildPipeline::guideBounds(guide::Build(view).plannedSleeves(), guide::Build(view).plannedArch(), planned);
        double volume = 1.0;
        for (int a = 0; a < 3; ++a) volume *= planned[2 * a + 1] - planned[2 * a] + 6.0;
        const int64_t budget = int64_t(volume / std::pow(0.0545, 3));
        buildState().tuneSizing = [budget](MXVolumeContext& context) {
            context.maxExtent = budget;
            context.physicalMemory = [] { return uint64_t(8) << 30; };
        };
        double built = 0.0;
        buildState().tune = [&built](guide::BuildSnapshot& snapshot, MXVolumeContext&) { built = snapshot.resolution; };
        guide::Preview(view).generate(true);
        const double shown = guide->resolution;
        EXPECT_GT(shown, guide->defaultResolution());
        EXPECT_LE(shown, guide->minResolution());
        StepGate gate;
        buildState().workerStep = gate.hook();
        pressBuild();  // no dialog: any question would fail the test
        ASSERT_TRUE(guide::Build(view).isRunning());
        EXPECT_DOUBLE_EQ(guide->resolution, shown);
        EXPECT_DOUBLE_EQ(built, shown);
        // Past the fine grid's sizing: the worker keeps the spacing it was given.
        gate.released.store(2);
        ASSERT_TRUE(waitFor([&] { return gate.reached.load() >= 3 || !guide::Build(view).isRunning(); }));
        EXPECT_EQ(gate.reached.load(), 3);
        guide::Build(view).cancel();
        gate.releaseAll();
        ASSERT_TRUE(waitForBuildEnd());
        buildState().workerStep = nullptr;
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    }
}

// A built guide and the changes of what it holds, made in its window: the node's Delete Point and a
// sleeve's value each ask "Built Drill Guide found" first; "No" leaves the guide built and takes no
// undo step; "Yes" makes the change and the guide becomes its preview. Ctrl+Z gives the built guide
// back as it was at that step, its very mesh, without building it again; Shift+Ctrl+Z gives the
// preview back with the change; Ctrl+Z the built guide again.
TEST_F(GuideBuildWindow, AnUndoGivesTheGuideBackBuiltOrAsItsPreviewWithoutBuildingIt) {
    addImplant(4.0);
    addImplant(8.0, true);  // left out of the guide: its sleeve gets no outline
    SRViewMXDrillGuide(view).setDrillGuide(guide);  // the node markers, as picked nodes have them
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    std::atomic<int> builds{0};
    buildState().workerStep = [&builds](int step) {
        if (step == 1) ++builds;
    };
    pressBuild();
    ASSERT_TRUE(waitForBuildEnd());
    mxtest::clock().drain();
    ASSERT_EQ(builds.load(), 1);
    const vtkSmartPointer<vtkPolyData> mesh = built();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(guide->renderMode, 0);
    const MXDrillSleevePtr sleeve = filter->implantRecords().transverseViewDataDic.first()->drillSleeve();
    ASSERT_NE(sleeve, nullptr);
    const double diameter = 2.0 * sleeve->innerRadius();
    const QString typed = diameter == 3.0 ? QStringLiteral("3.5") : QStringLiteral("3");
    auto* popUp = window->control<QComboBox>("pointPopUp");
    auto* field = window->control<QLineEdit>("innerDiameterTextField");
    ASSERT_TRUE(popUp && field);
    const auto key = [&](Qt::KeyboardModifiers modifiers) {
        panelfx::sendKey(popUp, Qt::Key_Z, modifiers, QStringLiteral("z"));
        mxtest::clock().drain();
    };
    const auto liveGuide = [this] { return SRViewMXDrillGuide(view).getDrillGuide(); };
    // A built guide given back outlines the sleeves it holds: the taken implant's, not the one left out.
    const auto outlines = [this] { return MXSRViewPlanState::forView(view).actors->part<guide::ActorSet>().sleeveOutlineActors.keys(); };
    const QString taken = MXPluginHub::ftspKeyWithFtsp(0.54f);
    const auto shownBuilt = [&] {
        const std::shared_ptr<MXDrillGuide> g = liveGuide();
        return g && g->renderMode == 0 && built() == mesh.Get() && arch() == nullptr &&
               window->window()->windowTitle().indexOf(QStringLiteral("(preview)")) < 0;
    };
    const auto shownPreview = [&] {
        const std::shared_ptr<MXDrillGuide> g = liveGuide();
        return g && g->renderMode == 1 && built() == nullptr && arch() != nullptr;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> changed;
    } changes[] = {
        {"Delete Point", [&] { window->control<QPushButton>("pointDeleteButton")->click(); },
         [&] { return liveGuide() && liveGuide()->nodeCount() == 2; }},
        {"a sleeve's inner diameter", [&] { panelfx::type(field, typed); },
         [&] {
             const MXDrillSleevePtr now = filter->implantRecords().transverseViewDataDic.first()->drillSleeve();
             return now && std::fabs(2.0 * now->innerRadius() - typed.toDouble()) < 1e-6;
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        window->configure();
        const size_t steps = filter->undoManager()->registrations().size();
        mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
        c.change();
        mxtest::clock().drain();
        EXPECT_FALSE(c.changed());
        EXPECT_TRUE(shownBuilt());
        EXPECT_EQ(filter->undoManager()->registrations().size(), steps) << "a refused change leaves no undo step";

        mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("Yes"));
        c.change();
        ASSERT_TRUE(waitFor([&] { return shownPreview(); }));
        EXPECT_TRUE(c.changed());

        key(Qt::ControlModifier);
        EXPECT_TRUE(shownBuilt()) << "the undo gives the built guide back";
        EXPECT_EQ(outlines(), QStringList{taken});
        EXPECT_FALSE(c.changed());
        EXPECT_FALSE(guide::Build(view).isRunning());
        key(Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitFor([&] { return shownPreview(); }));
        EXPECT_TRUE(c.changed());
        key(Qt::ControlModifier);
        EXPECT_TRUE(shownBuilt());
        EXPECT_FALSE(c.changed());
        mxtest::responder().verify();
    }
    EXPECT_EQ(builds.load(), 1) << "no undo or redo built the guide again";
    buildState().workerStep = nullptr;
}

// The Build press goes through the checks every request of the guide's driver makes: an undefined
// guide takes the type of the view's mode before it is built, and a tooth-supported guide with
// neither working model nor wax-up builds nothing.
TEST_F(GuideBuildWindow, TheBuildPressRunsTheDriversChecks) {
    guide->setType(MXDrillGuideTypeUndefined);
    ASSERT_EQ(guide->type(), MXDrillGuideTypeUndefined);
    StepGate gate;
    buildState().workerStep = gate.hook();
    pressBuild();
    EXPECT_EQ(guide->type(), MXDrillGuideTypeToothSupported);
    ASSERT_TRUE(guide::Build(view).isRunning());
    guide::Build(view).cancel();
    gate.releaseAll();
    ASSERT_TRUE(waitForBuildEnd());
    buildState().workerStep = nullptr;
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));

    // No node and no model: nothing to rest on, nothing starts (the preview arch goes with the
    // nodes).
    guide::Actors(view).removeAllNodes();
    models::Import(view).deleteImportedActorAtIndex(MXImportedActorStudyModel, false);
    ASSERT_EQ(SRViewMXModels(view).importedActorAtIndex(MXImportedActorStudyModel), nullptr);
    platform::LogCapture log;
    guide::Preview(view).generate(false);
    EXPECT_FALSE(guide::Build(view).isRunning());
    EXPECT_TRUE(log.contains("generateDrillGuide : importedActor are both nil"));
    EXPECT_EQ(guide->renderMode, 1);
    EXPECT_EQ(arch(), nullptr);
}

}  // namespace guidebuild_test

namespace guidebuild_test {

// A maxilla: the same box with the guide under it (its occlusal side faces down), nodes picked on
// its underside. The built guide wraps the underside without reaching into the model, with the
// undercut fill and the wall from the scan's rim the maxilla's way (upwards).
class GuideBuildMaxilla : public GuideBuildWindow {
protected:
    void SetUp() override {
        GuideOnBoxTest::SetUp();
        if (HasFatalFailure()) return;
        MXModelServices::shared()->setIsMaxillary(view, true);
        guide::Actors(view).removeAllNodes();
        for (double x : {-8.0, 0.0, 8.0}) {
            const double p[3] = {x, 0.0, 0.0};
            guide->insertDrillGuideNodeAtPosition(p);
        }
        MXGuideServices::shared()->deleteSurfacesVolumeData(view);
        guide::Preview(view).generate(true);
        ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
        window = std::make_unique<MXTSDrillGuideWindowController>(view);
    }
};

TEST_F(GuideBuildMaxilla, TheGuideWrapsTheUndersideAndStaysOutOfTheModel) {
    platform::LogCapture log;
    pressBuild();
    ASSERT_TRUE(guide::Build(view).isRunning());
    ASSERT_TRUE(waitForBuildEnd());
    platform::Dispatch::drainMainQueue();
    EXPECT_TRUE(log.contains("Drill Guide Build Succeeded"));
    vtkPolyData* mesh = built();
    ASSERT_NE(mesh, nullptr);
    double b[6];
    mesh->GetBounds(b);
    // Along the nodes under the model, a layer of the guide's thickness at most, clear of it; up
    // its sides no further than the band reaches (the clip boxes' near side, 2.5 mm over the nodes
    // at the window's thickness and axial offset).
    EXPECT_LT(b[0], -6.0);
    EXPECT_GT(b[1], 6.0);
    EXPECT_LT(b[4], -0.8);
    EXPECT_GT(b[4], -2.5);
    EXPECT_LT(b[5], 2.5);
    // No guide vertex inside the model.
    vtkIdType inside = 0;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        if (p[0] > -14 && p[0] < 14 && p[1] > -6 && p[1] < 6 && p[2] > 0 && p[2] < kTop) ++inside;
    }
    EXPECT_EQ(inside, 0);
}

}  // namespace guidebuild_test

namespace guidebuild_test {

// The surface area of a mesh (mm^2).
double area(vtkPolyData* mesh) {
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(mesh);
    mass->Update();
    return mass->GetSurfaceArea();
}

// The build rests on the palate only while the window's palatal check box is on: a wide maxillary
// model with a U of nodes under it, whose inside the guide's band does not reach.
TEST_F(GuideBuildMaxilla, ThePalateIsPartOfTheBuildOnlyWhenThePalatalBoxIsOn) {
    models::Import models(view);
    models.deleteImportedActorAtIndex(MXImportedActorStudyModel, false);
    ASSERT_TRUE(models.addImportedActorAtIndex(MXImportedActorStudyModel, mxtest::denseBoxMesh(-30, 30, -25, 25, 0, 8),
                                               false, QString()));
    MXModelServices::shared()->setIsMaxillary(view, true);
    guide::Actors(view).removeAllNodes();
    for (const auto& p : {std::array<double, 3>{-20, -12, 0}, {-15, 8, 0}, {0, 16, 0}, {15, 8, 0}, {20, -12, 0}})
        guide->insertDrillGuideNodeAtPosition(p.data());
    MXGuideServices::shared()->deleteSurfacesVolumeData(view);
    guide::Preview(view).generate(true);
    ASSERT_TRUE(waitFor([this] { return arch() != nullptr; }));
    window->configure();
    auto* palatal = window->control<QCheckBox>("palatalRadio");
    ASSERT_NE(palatal, nullptr);
    ASSERT_TRUE(palatal->isEnabled());
    ASSERT_FALSE(palatal->isChecked());

    auto buildArch = [this] {
        MXVolumeContext context;
        const std::shared_ptr<guide::BuildSnapshot> snapshot = guide::Build(view).snapshot(context);
        EXPECT_NE(snapshot, nullptr);
        if (!snapshot || !snapshot->makeArch) return 0.0;
        MXVolumeContext quiet;
        vtkSmartPointer<vtkPolyData> built = snapshot->makeArch(quiet);
        return built ? area(built) : 0.0;
    };
    const double without = buildArch();
    ASSERT_GT(without, 0.0);
    palatal->click();
    ASSERT_TRUE(palatal->isChecked());
    const double with = buildArch();
    EXPECT_GT(with, without + 100.0) << "the palate under the U";
    palatal->click();
    ASSERT_FALSE(palatal->isChecked());
    EXPECT_NEAR(buildArch(), without, 1e-6);
}

}  // namespace guidebuild_test
