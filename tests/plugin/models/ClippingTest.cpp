// The clipping plane of the 3D view on the block series (both iso-surfaces present): the opening
// offer's height threshold, the side kept for each jaw, the preview of the only surface there is,
// Clip pressed while a preview computes, a result that comes back after a cancel, the opacities of
// the clipping's start given back, and the removal of the clipped surfaces.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStandardItemModel>

#include <vtkActor.h>
#include <vtkCubeSource.h>
#include <vtkMatrix4x4.h>
#include <vtkPlane.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/Log.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/logic/MXPlaneClipper.h"
#include "plugin/models/MXClippingViewState.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRActorHandlers.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "tests/support/plugin/MeshChecks.h"
#include "tests/support/host/SurfaceFixtures.h"
#include "tests/support/plugin/ModelMeshes.h"

using namespace mx;
using mxtest::boundaryEdgeCount;

namespace {

// Lets the background clip finish and its result reach the main queue.
using mxtest::finishClips;

using surfacefx::meshOf;

// The largest and smallest value of the plane's function over a mesh's points.
std::pair<double, double> rangeOnPlane(vtkPolyData* mesh, vtkPlane* plane) {
    const MXPlaneFunction f = MXPlaneClipper::functionOfPlane(plane);
    double lo = 1e300, hi = -1e300;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        const double v = f(mesh->GetPoint(i));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

// Gives the outline box the z range [0, height] (the offer reads its bounds).
void setOutlineHeight(SRView* view, double height) {
    vtkNew<vtkCubeSource> box;
    box->SetBounds(-10.0, 10.0, -10.0, 10.0, 0.0, height);
    box->Update();
    vtkPolyDataMapper::SafeDownCast(view->outlineRect()->GetMapper())->SetInputData(box->GetOutput());
}

struct Opacities {
    double iso0, iso1, clipped0, clipped1;
    static Opacities of(SRView* view) {
        view3d::SurfaceOpacity surfaces(view);
        return {surfaces.getIso0SurfaceOpacity(), surfaces.getIso1SurfaceOpacity(), surfaces.getClippedIso0SurfaceOpacity(),
                surfaces.getClippedIso1SurfaceOpacity()};
    }
};

void expectOpacities(SRView* view, const Opacities& expected, const char* what) {
    const Opacities now = Opacities::of(view);
    EXPECT_DOUBLE_EQ(now.iso0, expected.iso0) << what;
    EXPECT_DOUBLE_EQ(now.iso1, expected.iso1) << what;
    EXPECT_DOUBLE_EQ(now.clipped0, expected.clipped0) << what;
    EXPECT_DOUBLE_EQ(now.clipped1, expected.clipped1) << what;
}

TEST(ClippingOffer, OnlyAboveThirtyMillimetres) {
    const struct {
        double height;
        bool offered;
    } cases[] = {{30.0, false}, {30.1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        setOutlineHeight(view, c.height);
        platform::LogCapture log;
        if (c.offered)
            mxtest::expectAlert()
                .message(QStringLiteral("Maxillon"))
                .informative(QStringLiteral("You can extract the Maxilla or the Mandible in this Studies by clipping the 3D Surface. Do "
                                            "you want to clip the 3D Surface now?"))
                .press(QStringLiteral("No"));
        SRViewMXClipping(view).mx_checkClippedIsoSurface();
        EXPECT_TRUE(log.contains("mx_checkClippedIsoSurface : Patient area bounds : -10.000000 10.000000"));
        EXPECT_EQ(SRViewMXClipping(view).clippingPlaneActor(), nullptr);
    }
}

// A view that shows either clipped surface is not offered the clipping again.
TEST(ClippingOffer, NotWithEitherClippedSurface) {
    for (int kept : {0, 1}) {
        SCOPED_TRACE(kept);
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        SRViewMXClipping clipping(view);
        clipping.startClippingPlaneAndClip(false);
        clipping.clipPlaneWindowController()->clip();
        finishClips();
        if (kept == 0)
            clipping.mx_deleteClippedIso1SurfaceActor();
        else
            clipping.mx_deleteClippedIso0SurfaceActor();
        ASSERT_EQ(clipping.clippedIso0SurfaceActor() != nullptr, kept == 0);
        ASSERT_EQ(clipping.clippedIso1SurfaceActor() != nullptr, kept == 1);
        setOutlineHeight(view, 40.0);
        const size_t before = mxtest::responder().shown().size();
        clipping.mx_checkClippedIsoSurface();
        EXPECT_EQ(mxtest::responder().shown().size(), before);
    }
}

TEST(ClippingOffer, YesOpensTheWindowWithAPreview) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    setOutlineHeight(view, 40.0);
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).press(QStringLiteral("Yes"));
    SRViewMXClipping clipping(view);
    clipping.mx_checkClippedIsoSurface();
    ASSERT_NE(clipping.clipPlaneWindowController(), nullptr);
    EXPECT_TRUE(clipping.clipPlaneWindowController()->isVisible());
    finishClips();
    EXPECT_NE(clipping.clippedIsoSurfaceActor(), nullptr);
    // The plane slab: yellow, translucent, movable.
    vtkActor* plane = clipping.clippingPlaneActor();
    ASSERT_NE(plane, nullptr);
    EXPECT_DOUBLE_EQ(plane->GetProperty()->GetOpacity(), 0.15);
    EXPECT_TRUE(plane->GetDragable());
    EXPECT_TRUE(plane->GetPickable());
    double bounds[6];
    meshOf(plane)->GetBounds(bounds);
    EXPECT_NEAR(bounds[1] - bounds[0], 100.0, 1e-9);
    EXPECT_NEAR(bounds[5] - bounds[4], 0.5, 1e-9);
    clipping.clipPlaneWindowController()->cancel();
    EXPECT_EQ(clipping.clippingPlaneActor(), nullptr);
}

// A maxilla keeps what lies above the plane, a mandible what lies below; the preview follows the
// plane where the sliders tilt and move it.
TEST(ClippingPlane, MaxillaKeepsAboveMandibleBelow) {
    for (bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        models::Jaw(view).setIsMaxillary(maxillary);
        SRViewMXClipping clipping(view);
        clipping.startClippingPlaneAndClip(false);
        EXPECT_EQ(clipping.getClipIsoSurfaceBelow(), !maxillary);
        clipping.rotateClippingPlaneWithX(20.0, -10.0);
        clipping.translateClippingPlaneWithZ(0.5);
        finishClips();
        clipping.mx_clipIsoSurfaceForPreview(true);
        finishClips();
        vtkPolyData* preview = meshOf(clipping.clippedIsoSurfaceActor());
        ASSERT_NE(preview, nullptr);
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        const auto [lo, hi] = rangeOnPlane(preview, clipping.cuttingPlane());
        if (maxillary) {
            EXPECT_GE(lo, -1e-4);
            EXPECT_GT(hi, 1.0);
        } else {
            EXPECT_LE(hi, 1e-4);
            EXPECT_LT(lo, -1.0);
        }
        // The plane keeps only its z offset once clipped.
        EXPECT_DOUBLE_EQ(clipping.clippingPlaneActor()->GetPosition()[0], 0.0);
        EXPECT_DOUBLE_EQ(clipping.clippingPlaneActor()->GetPosition()[1], 0.0);
        EXPECT_DOUBLE_EQ(clipping.clippingPlaneActor()->GetPosition()[2], 0.5);
        clipping.mx_cancelClippingPlane();
    }
}

// Dragging the plane in actor mode previews at every step without the cap, and with it on release;
// the drag's sideways shift is dropped (the plane keeps its z only).
TEST(ClippingPlane, DragInActorMode) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXClipping clipping(view);
    clipping.startClippingPlaneAndClip(false);
    clipping.setCapClippedSurfaces(true);
    finishClips();
    vtkActor* plane = clipping.clippingPlaneActor();
    view3d::ActorHandlers::mouseDown(view, plane);
    plane->SetPosition(3.0, -2.0, 1.5);
    view3d::ActorHandlers::dragged(view, plane);
    ASSERT_TRUE(clipping.isClipping());
    finishClips();
    EXPECT_GT(boundaryEdgeCount(meshOf(clipping.clippedIsoSurfaceActor())), 0);
    view3d::ActorHandlers::released(view, plane);
    finishClips();
    EXPECT_EQ(boundaryEdgeCount(meshOf(clipping.clippedIsoSurfaceActor())), 0);
    EXPECT_DOUBLE_EQ(plane->GetPosition()[0], 0.0);
    EXPECT_DOUBLE_EQ(plane->GetPosition()[1], 0.0);
    EXPECT_DOUBLE_EQ(plane->GetPosition()[2], 1.5);
}

TEST(ClippingPlane, OnlyTheSecondSurface) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    view->deleteActor(0);
    ASSERT_EQ(view->iso(0), nullptr);
    SRViewMXClipping clipping(view);
    clipping.mx_clipFirstIsoSurface();
    clipping.startClippingPlaneAndClip(false);
    finishClips();
    // The preview clipped the second surface, whatever was chosen.
    EXPECT_FALSE(clipping.getClipFirstIsoSurface());
    EXPECT_NE(clipping.clippedIsoSurfaceActor(), nullptr);
    MXClipPlaneWindowController* window = clipping.clipPlaneWindowController();
    ASSERT_NE(window, nullptr);
    auto* model = qobject_cast<QStandardItemModel*>(window->isoSurfacePopUp()->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->isEnabled());
    EXPECT_TRUE(model->item(1)->isEnabled());
    EXPECT_EQ(window->isoSurfacePopUp()->currentIndex(), 1);
    // A final clip clips the one surface there is.
    window->clip();
    finishClips();
    EXPECT_EQ(clipping.clippedIso0SurfaceActor(), nullptr);
    ASSERT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getClippedIso1SurfaceOpacity(), 1.0);
}

TEST(ClippingPlane, NoSurfaceAtAll) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    view->deleteActor(0);
    view->deleteActor(1);
    SRViewMXClipping clipping(view);
    mxtest::expectAlert().message(QStringLiteral("3D Surface Not Found")).press(QStringLiteral("OK"));
    clipping.startClippingPlaneAndClip(false);
    EXPECT_EQ(clipping.clippingPlaneActor(), nullptr);
    EXPECT_FALSE(clipping.clipPlaneWindowController()->isVisible());
    EXPECT_FALSE(clipping.isClipping());
}

// Clip pressed while the preview computes gives the final clip, and the window's closing does not
// cancel it.
TEST(ClippingPlane, ClipDuringAPreviewIsTheFinalClip) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXClipping clipping(view);
    clipping.startClippingPlaneAndClip(false);
    ASSERT_TRUE(clipping.isClipping());
    clipping.clipPlaneWindowController()->clip();
    EXPECT_FALSE(clipping.clipPlaneWindowController()->isVisible());
    finishClips();
    EXPECT_FALSE(clipping.isClipping());
    ASSERT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
    ASSERT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    EXPECT_EQ(clipping.clippedIsoSurfaceActor(), nullptr);
    // The plane stays, hidden; the host's surfaces give way to one clipped surface.
    ASSERT_NE(clipping.clippingPlaneActor(), nullptr);
    EXPECT_DOUBLE_EQ(clipping.clippingPlaneActor()->GetProperty()->GetOpacity(), 0.0);
    // Hidden, it cannot be dragged in actor mode.
    EXPECT_FALSE(clipping.clippingPlaneActor()->GetPickable());
    EXPECT_FALSE(clipping.clippingPlaneActor()->GetDragable());
    expectOpacities(view, {0.0, 0.0, 0.0, 1.0}, "after the final clip");
    // Each clipped surface has its host surface's colour.
    double host[3], clipped[3];
    view->iso(0)->GetProperty()->GetColor(host);
    clipping.clippedIso0SurfaceActor()->GetProperty()->GetColor(clipped);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(clipped[k], host[k]);
}

// A final clip that leaves both clipped surfaces hidden shows one of them: the clipped bone (first
// surface) for a bone-supported guide, the clipped second surface otherwise.
TEST(ClippingPlane, TheFinalClipShowsTheBoneForABoneSupportedGuide) {
    const struct {
        const char* name;
        long guideType;  // -1: no guide
        Opacities expected;
    } cases[] = {
        {"no guide", -1, {0.0, 0.0, 0.0, 1.0}},
        {"tooth-supported guide", MXDrillGuideTypeToothSupported, {0.0, 0.0, 0.0, 1.0}},
        {"bone-supported guide", MXDrillGuideTypeBoneSupported, {0.0, 0.0, 1.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        if (c.guideType >= 0) {
            std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).createDrillGuide();
            ASSERT_NE(guide, nullptr);
            guide->setType(c.guideType);
        }
        SRViewMXClipping clipping(view);
        clipping.startClippingPlaneAndClip(false);
        clipping.clipPlaneWindowController()->clip();
        finishClips();
        ASSERT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
        ASSERT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
        expectOpacities(view, c.expected, "after the final clip");
        if (c.guideType >= 0) SRViewMXDrillGuide(view).releaseDrillGuide();
    }
}

TEST(ClippingPlane, AResultAfterACancelIsDropped) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    view3d::SurfaceOpacity(view).setISOSurfaceOpacity(0.4);
    view3d::SurfaceOpacity(view).setISO1SurfaceOpacity(0.7);
    SRViewMXClipping clipping(view);
    clipping.startClippingPlaneAndClip(false);
    ASSERT_TRUE(clipping.isClipping());
    clipping.clipPlaneWindowController()->cancel();
    finishClips();
    EXPECT_EQ(clipping.clippedIsoSurfaceActor(), nullptr);
    EXPECT_EQ(clipping.clippingPlaneActor(), nullptr);
    EXPECT_FALSE(clipping.isClipping());
    expectOpacities(view, {0.4, 0.7, 0.0, 0.0}, "after the cancel");
    // A new clipping works as before.
    clipping.startClippingPlaneAndClip(false);
    finishClips();
    EXPECT_NE(clipping.clippedIsoSurfaceActor(), nullptr);
}

// The opacities given back at the end of a clipping are those of its start, whatever saved
// opacities meanwhile (a second start, the host's surfaces changing under a visible window).
TEST(ClippingPlane, TheStartsOpacitiesComeBack) {
    enum Interruption { SecondStart, SurfaceSettingsApplied };
    for (Interruption interruption : {SecondStart, SurfaceSettingsApplied}) {
        SCOPED_TRACE(interruption == SecondStart ? "second start" : "surface settings applied");
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        SRViewMXClipping clipping(view);
        // A first final clip (the clipped second shows), so that clipped surfaces exist.
        clipping.startClippingPlaneAndClip(true);
        finishClips();
        const Opacities start = Opacities::of(view);
        ASSERT_DOUBLE_EQ(start.clipped1, 1.0);
        // The clipping of the window: its preview hides the clipped surfaces.
        clipping.startClippingPlaneAndClip(false);
        finishClips();
        EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getClippedIso1SurfaceOpacity(), 0.0);
        if (interruption == SecondStart)
            clipping.startClippingPlaneAndClip(false);
        else
            clipping.mx_didApplySettings();
        finishClips();
        ASSERT_TRUE(clipping.clipPlaneWindowController()->isVisible());
        clipping.clipPlaneWindowController()->cancel();
        expectOpacities(view, start, "after the cancel");
        // The earlier final clip stays.
        EXPECT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    }
}

// Giving the uncut surfaces back shows a host surface at its clipped form's opacity, and leaves a
// surface that was not clipped as it is.
TEST(ClippingPlane, DeletingTheClippedSurfaces) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXClipping clipping(view);
    clipping.startClippingPlaneAndClip(true);
    finishClips();
    ASSERT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
    // Only the clipped second is left; the user shows the first surface again.
    clipping.mx_deleteClippedIso0SurfaceActor();
    view3d::SurfaceOpacity(view).setISOSurfaceOpacity(0.6);
    view3d::SurfaceOpacity(view).setClippedISO1SurfaceOpacity(0.5);
    clipping.mx_deleteClippedIsoSurfaceActors();
    EXPECT_EQ(clipping.clippedIso1SurfaceActor(), nullptr);
    EXPECT_EQ(clipping.clippingPlaneActor(), nullptr);
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso0SurfaceOpacity(), 0.6);
    EXPECT_DOUBLE_EQ(view3d::SurfaceOpacity(view).getIso1SurfaceOpacity(), 0.5);
}

TEST(ClippingPlane, PlaneMovesWithoutAPlaneAreLogged) {
    auto controller = mxtest::blockController();
    SRViewMXClipping clipping(controller->view());
    const struct {
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {[&] { clipping.translateClippingPlaneWithZ(1.0); }, "Maxillon : ***  translateClippingPlaneWithZ: actor is nil"},
        {[&] { clipping.rotateClippingPlaneWithX(1.0, 0.0); }, "Maxillon : ***  rotateClippingPlaneWithX: actor is nil"},
        {[&] { clipping.mx_resetClippingPlane(); }, "Maxillon : ***  translateClippingPlaneWithZ: actor is nil"},
        {[&] { clipping.mx_clipIsoSurfaceForPreview(true); }, "Maxillon : *** No clipping plane actor !!"},
    };
    for (const auto& c : cases) {
        platform::LogCapture log;
        c.call();
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    EXPECT_FALSE(clipping.isClipping());
}

// Clips whose work throws (a failed allocation on the worker): each ends as failed with one alert
// naming what stopped it, the clipping no longer busy and the surfaces as they were; a Clip pressed
// while a failing preview computes still runs afterwards, and a failed final clip can be clipped
// again.
TEST(ClippingPlane, AClipWhoseWorkThrowsEndsAsFailedAndTheNextClipRuns) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXClipping clipping(view);
    // The next `failures` clips throw at the surface `failingSurface` (a preview clips the second
    // surface only: the first one is not chosen).
    auto failures = std::make_shared<std::atomic<int>>(0);
    auto failingSurface = std::make_shared<std::atomic<int>>(1);
    auto thrown = std::make_shared<std::function<void()>>([] { throw std::bad_alloc(); });
    clipping.state().workerStep = [failures, failingSurface, thrown](int surface) {
        if (surface == *failingSurface && failures->fetch_sub(1) > 0) (*thrown)();
    };
    const auto expectFailureAlert = [](const char* says) {
        mxtest::expectAlert()
            .message(QStringLiteral("3D Surface Not Clipped"))
            .informative(QStringLiteral("The 3D Surface could not be clipped (%1); it is shown as it was. Please move the plane or "
                                        "clip again; when memory is short, close other programs.")
                             .arg(QString::fromLatin1(says)));
    };

    // The first preview fails: no preview, the plane and the window stay, nothing computes.
    failures->store(1);
    expectFailureAlert("not enough memory");
    clipping.startClippingPlaneAndClip(false);
    ASSERT_TRUE(clipping.isClipping());
    finishClips();
    EXPECT_FALSE(clipping.isClipping());
    EXPECT_EQ(clipping.clippedIsoSurfaceActor(), nullptr);
    EXPECT_NE(clipping.clippingPlaneActor(), nullptr);
    EXPECT_TRUE(clipping.clipPlaneWindowController()->isVisible());
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();

    // The next preview fails while Clip is pressed: the final clip runs once the preview ends.
    failures->store(1);
    *thrown = [] { throw std::runtime_error("the cut was refused"); };
    expectFailureAlert("the cut was refused");
    clipping.mx_clipIsoSurfaceForPreview(true);
    ASSERT_TRUE(clipping.isClipping());
    clipping.clipPlaneWindowController()->clip();
    finishClips();
    finishClips();
    EXPECT_FALSE(clipping.isClipping());
    EXPECT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
    EXPECT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    expectOpacities(view, {0.0, 0.0, 0.0, 1.0}, "after the final clip");
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    clipping.mx_deleteClippedIsoSurfaceActors();

    // A final clip (the silent restore) that fails at its second surface leaves both surfaces uncut
    // and shown, the first one too; the next final clip cuts them.
    failures->store(1);
    *thrown = [] { throw std::bad_alloc(); };
    expectFailureAlert("not enough memory");
    clipping.startClippingPlaneAndClip(true);
    finishClips();
    EXPECT_FALSE(clipping.isClipping());
    EXPECT_EQ(clipping.clippedIso0SurfaceActor(), nullptr);
    EXPECT_EQ(clipping.clippedIso1SurfaceActor(), nullptr);
    expectOpacities(view, {1.0, 1.0, 0.0, 0.0}, "after the failed final clip");
    clipping.mx_clipIsoSurfaceForPreview(false);
    finishClips();
    EXPECT_FALSE(clipping.isClipping());
    EXPECT_NE(clipping.clippedIso0SurfaceActor(), nullptr);
    EXPECT_NE(clipping.clippedIso1SurfaceActor(), nullptr);
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
}

// The cap closes the cut once the mouse is up (a drag previews without it).
TEST(ClippingPlane, CapOnlyWhenTheMouseIsUp) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    SRViewMXClipping clipping(view);
    clipping.startClippingPlaneAndClip(false);
    clipping.setCapClippedSurfaces(true);
    finishClips();
    for (bool mouseUp : {false, true}) {
        SCOPED_TRACE(mouseUp ? "mouse up" : "mouse down");
        clipping.setShowCapDuringPreview(mouseUp);
        clipping.mx_clipIsoSurfaceForPreview(true);
        finishClips();
        vtkPolyData* preview = meshOf(clipping.clippedIsoSurfaceActor());
        ASSERT_NE(preview, nullptr);
        ASSERT_GT(preview->GetNumberOfPolys(), 0);
        // The block's surface is closed: its cut part is open, and closed again by the cap.
        EXPECT_EQ(boundaryEdgeCount(preview) == 0, mouseUp);
        EXPECT_LE(rangeOnPlane(preview, clipping.cuttingPlane()).second, 1e-4);
    }
}

}  // namespace
