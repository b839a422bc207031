// The 3D planning view of a plan, the transverse view's outlines and the clipped bone.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QThread>

#include <cmath>
#include <memory>
#include <optional>

#include <vtkCamera.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Pictures.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/Picture.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SurfaceOpacity.h"

namespace mxdemo {

namespace {

// The surfaces clipped at the patient's middle height, the part of the jaw kept and capped, seen
// from the front and above with the plan's implants.
bool clippedPicture(SRView* srView, const QString& path) {
    say(QStringLiteral("6. The bone clipped by the clipping plane, capped"));
    mx::SRViewMXClipping clipping(srView);
    // The cap settings follow the start and come before the first wait, so they are in place
    // before clip() is called.
    clipping.startClippingPlaneAndClip(false);
    clipping.setCapClippedSurfaces(true);
    clipping.setShowCapDuringPreview(true);
    auto waitForClip = [&] {
        // Gives up after 500 rounds of at least 10 ms, about five seconds or more, and then goes
        // on without a message. settle in each round keeps events running while the clip is under
        // way.
        for (int i = 0; i < 500 && clipping.isClipping(); ++i) {
            QThread::msleep(10);
            settle(2);
        }
    };
    waitForClip();
    // Without a window controller there is nothing to apply the clip with, so no picture is
    // written.
    if (!clipping.clipPlaneWindowController()) return false;
    clipping.clipPlaneWindowController()->clip();
    waitForClip();
    mx::view3d::PlanActors(srView).removeTspPlaneActor();
    // The clipped ISO surface is made opaque and the clipped ISO1 surface invisible, so that the
    // second does not cover the first or the implants.
    mx::view3d::SurfaceOpacity(srView).setClippedISOSurfaceOpacity(1.0);
    mx::view3d::SurfaceOpacity(srView).setClippedISO1SurfaceOpacity(0.0);
    mx::view3d::PlanOpacity(srView).setImplantActorsOpacity(1.0);
    srView->coView();
    srView->aCamera()->Elevation(35.0);
    // Elevation turns the camera but leaves its view-up vector alone, so that is made
    // perpendicular to the line of sight again.
    srView->aCamera()->OrthogonalizeViewUp();
    srView->aCamera()->Zoom(1.8);
    srView->aRenderer()->ResetCameraClippingRange();
    settle();
    srView->display();
    return sayPicture(mx::view3d::writePicture(srView->renderWindow(), path), path);
}

}  // namespace

// Works in three passes: an implant record for each gap, the canals' points and marks for each
// section, then the 3D window and its pictures. Only the first pass moves the section itself; the
// canal pass hands the position over as an argument.
bool planPictures(Demo& demo) {
    say(QStringLiteral("3. An implant at each gap of the phantom, 14 mm from its crest towards its root tip"));
    CPRCurvedPath* curve = demo.filter->curvedPath();
    for (const Gap& gap : demo.gaps) {
        const float position = sectionThrough(*curve, gap.crest);
        // The section has to stand at the gap before its image is fetched, since the pixel size
        // and spacing used below come from that image.
        curve->setTransverseSectionPosition(position);
        settle(2);
        const DCMPix* pix = demo.transverseView->curDCM();
        if (!pix) return demo.fail(QStringLiteral("no transverse image")) == 0;
        const N3Vector direction = N3VectorNormalize(N3VectorSubtract(gap.rootTip, gap.crest));
        // The axis's two points relative to the section centre (mm, image axes).
        auto relative = [&](N3Vector p) {
            const QPointF image = imagePoint(*demo.transverseView, *curve, p);
            // Pixels from the image centre times the spacing: in an image 200 pixels wide at 0.2
            // mm, x = 110 becomes (110 - 100) * 0.2 = 2 mm.
            return platform::Point2D{(image.x() - pix->pwidth() / 2.0) * pix->pixelSpacingX(),
                                     (image.y() - pix->pheight() / 2.0) * pix->pixelSpacingY()};
        };
        auto regions = std::make_shared<ROIList>();
        auto record = std::make_shared<mx::TransverseViewData>(regions, position);
        record->setImplantId(16);
        record->setImplantWidth(0.41f);
        record->setImplantLength(1.2f);
        record->setImplantName(QStringLiteral("Implant %1").arg(gap.number));
        record->setImplantROIColor(RGBColor{65535, 65535, 0});
        record->setImplantROIOpacity(1.0f);
        // The first point is the crest; the second lies 12 mm from it, as direction has unit
        // length.
        record->parentROIRelativePoints() = {relative(gap.crest), relative(N3VectorAdd(gap.crest, N3VectorScalarMultiply(direction, 12.0)))};
        const QString key = mx::MXPluginHub::ftspKeyWithFtsp(position);
        demo.filter->implantRecords().transverseViewDataDic.insert(key, record);
        // The keys keep the order of the gaps; the first one is used below to choose the implant
        // the section moves to.
        demo.keys << key;
        say(QStringLiteral("  tooth %1: section %2").arg(gap.number).arg(key));
    }
    // Each canal at every section (whole hundredths) it crosses: its 3D point and its mark on
    // that section's transverse image, both where the canal crosses the section.
    for (const Canal& canal : demo.canals) {
        // References, so the inserts below go straight into the filter's records for that side.
        auto& points = canal.left ? demo.filter->cprRecords().nerve3DPointsDicLeft : demo.filter->cprRecords().nerve3DPointsDicRight;
        auto& marks = canal.left ? demo.filter->cprRecords().nervePointDicLeft : demo.filter->cprRecords().nervePointDicRight;
        if (canal.centreLine.empty()) continue;
        float first = sectionThrough(*curve, canal.centreLine.front()), last = sectionThrough(*curve, canal.centreLine.back());
        // A canal may run against the curve's direction; the loop below needs the ends in
        // ascending order.
        if (first > last) std::swap(first, last);
        // Rounding inwards keeps to sections between the two ends: 12.344 to 12.371 visits 1235,
        // 1236 and 1237. Ends that lie between the same two hundredths give no section at all.
        for (int hundredth = int(std::ceil(first * 100.0f)); hundredth <= int(std::floor(last * 100.0f)); ++hundredth) {
            const double s = hundredth / 100.0;
            const std::optional<N3Vector> p = canalCrossing(*curve, canal.centreLine, s);
            // A section the canal does not cross gets no point, mark or radius.
            if (!p) continue;
            const QString key = mx::MXPluginHub::ftspKeyWithFtsp(float(s));
            points.insert(key, mx::MX3DPoint::pointWithX(p->x, p->y, p->z));
            marks.insert(key, relativeMark(*curve, s, *p));
            // The radius is stored under the section key alone, in one dictionary for both sides.
            demo.filter->cprRecords().nerveRadiusDic.insert(key, float(canal.radius));
        }
    }
    say(QStringLiteral("5. The 3D window with the plan, the section plane and a display preset"));
    demo.filter->view3DWindow().openSRViewer();
    settle();
    // The view is asked for only after the window has been opened and its events have run.
    SRView* srView = demo.filter->getSRView();
    if (!srView) return demo.fail(QStringLiteral("no 3D window")) == 0;
    mx::view3d::PlanActors(srView).renderAllImplants();
    demo.filter->view3DServices().render3DNerves();
    // first() needs a key, so there must be at least one gap; readGeometry returns false when
    // there is none.
    mx::MXImplantFollowing(*demo.filter).moveTspToImplantAtTspKey(demo.keys.first());
    demo.filter->view3DServices().render3DTspPlane();
    mx::view3d::OpacityPresets(srView).setOpacityPresetDefault();
    // Set after the preset, so that both surfaces end at 0.2 whatever the preset chose.
    mx::view3d::SurfaceOpacity(srView).setISOSurfaceOpacity(0.2);
    mx::view3d::SurfaceOpacity(srView).setISO1SurfaceOpacity(0.2);
    settle();
    QDir().mkpath(QFileInfo(demo.options.plan3dScreenshot).absolutePath());
    bool ok = demo.filter->view3DWindow().save3DViewPicture(demo.options.plan3dScreenshot);
    if (!demo.options.outlineScreenshot.isEmpty()) {
        mx::MXCprServices::shared()->displayTransverseViewImplantOutline(*demo.filter);
        demo.zoomTransverseViews();
        // grab stands before ok, so this picture is still taken when the one before it failed; the
        // clipped picture below does the same.
        ok = grab(demo.transverseView, demo.options.outlineScreenshot) && ok;
    }
    if (!demo.options.clippedScreenshot.isEmpty()) ok = clippedPicture(srView, demo.options.clippedScreenshot) && ok;
    demo.stop();
    return ok;
}

}  // namespace mxdemo
