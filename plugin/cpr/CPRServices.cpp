// The curved-reformation extensions' services for the other subsystems, registered when the
// library loads: the transverse geometry and zoom, the workspace's tool, the burned volumes, the
// nerve canals (cpr::NerveMarks) and the cuts of the 3D models and implants drawn on the middle
// transverse view (cpr::SectionOutlines, with the contours the run's 3D view gives).
#include <QList>
#include <QPointF>

#include "host/cpr/CPRTransverseView.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/SectionOutlines.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXView3DServices.h"

namespace mx {

namespace {

// Holds no data of its own: the methods forward to helpers made on the spot from the view or hub
// passed in, or to static functions. That is why they can be const while still changing views and
// records, and why one shared instance serves every run.
class CprServices final : public MXCprServices {
public:
    // The view must not be null, as the helper asserts it. With both angles 0, a length of 1 cm
    // and a spacing of 0.2 mm, the returned point lies 10 / 0.2 = 50 pixels below the start.
    MyPointPtr pointWithPoint(CPRTransverseView* view, const MyPoint& point, float tsp, float lengthInCm, float blAngle, float mdAngle,
                              double dicomCoord[3], bool computeDICOMCoord, DCMPix* forROIPix) const override {
        return CPRTransverseViewMD(view).pointWithPoint(point, tsp, lengthInCm, blAngle, mdAngle, dicomCoord, computeDICOMCoord, forROIPix);
    }
    // Both angles are written on every path, so neither pointer may be null. An end point 10 mm
    // lower and 10 mm aside within the section gives a BL angle of 45 in size, its sign telling
    // the side.
    void computeBLAngle(CPRTransverseView* view, float* blAngle, float* mdAngle, const double fromDICOMPoint[3],
                        const double toDICOMPoint[3], float tsp) const override {
        CPRTransverseViewMD(view).computeBLAngle(blAngle, mdAngle, fromDICOMPoint, toDICOMPoint, tsp);
    }
    bool hasBurnedVolumeForKey(const QString& key) const override {
        // The caller passes no hub here, so the plug-in's current one is looked up; without one,
        // no volume counts as burned.
        MXPluginHub* hub = MXPluginHub::plugin();
        return hub && cpr::RunRecords::of(*hub).burnedVolumes.contains(key);
    }
    // The helper's success flag is dropped, so a caller is not told whether anything was put back.
    void revertBurnedVolumeForKey(const QString& key) const override { CPRTransverseViewMD::revertBurnedVolume(key); }
    void eraseBurnedVolume(CPRTransverseView* view) const override { CPRTransverseViewMD(view).eraseVolumeROI(); }
    bool isComputingBurnedVolume() const override { return CPRTransverseViewMD::isComputingVolume(); }

    // The workspace window's state is its extensions' (none: a host tool, no zoom).
    int currentMXTool(MXPluginHub& hub) const override {
        // The extensions are looked up at each call and not cached, so the answer follows
        // whichever controller the hub has at that moment.
        CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(hub.cprController());
        return extensions ? extensions->tools().currentMXTool() : 1000;
    }
    bool transverseViewIsZooming(MXPluginHub& hub) const override {
        CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(hub.cprController());
        return extensions && extensions->splitViews().transverseViewIsZooming();
    }
    void setTransverseViewIsZooming(MXPluginHub& hub, bool flag) const override {
        // Without extensions the flag is dropped, not remembered: the getter above goes on
        // answering false.
        if (CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(hub.cprController()))
            extensions->splitViews().setTransverseViewIsZooming(flag);
    }
    bool curvedPathIsMovingOnZAxis(MXPluginHub& hub) const override {
        CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(hub.cprController());
        return extensions && extensions->hooks().curvedPathIsMovingOnZAxis();
    }

    CPRTransverseView* transverseView(MXPluginHub& hub) const override { return cpr::RunRecords::of(hub).transverseView.data(); }
    CPRStraightenedView* panoramicView(MXPluginHub& hub) const override { return cpr::RunRecords::panoramicView(hub); }
    CPRCurvedPath* transverseViewCurvedPath(MXPluginHub& hub) const override { return cpr::RunRecords::transverseViewCurvedPath(hub); }

    // The radii come in the key order of the chosen side's point map, so entry i belongs to the
    // i-th point of that side. QMap sorts QString keys as text, which would put "10" before "9".
    QList<float> nerveRadii(MXPluginHub& hub, bool right, float defaultRadius) const override {
        const cpr::RunRecords& records = cpr::RunRecords::of(hub);
        const QMap<QString, platform::Point2D>& points = right ? records.nervePointDicRight : records.nervePointDicLeft;
        QList<float> radii;
        // One radius map serves both sides. A point with no entry gets the default, so the list is
        // as long as the point map: three points of which only the second has a radius of 1.5,
        // with a default of 1, give 1, 1.5, 1.
        for (const QString& key : points.keys()) radii << records.nerveRadiusDic.value(key, defaultRadius);
        return radii;
    }
    void drawDynamicNervePoint(MXPluginHub& hub) const override { cpr::NerveMarks(hub).drawCurrentSection(); }
    void displayNerveCurvesOnCprView(MXPluginHub& hub) const override { cpr::NerveMarks(hub).showOnPanoramic(); }
    // addPoint takes true for the left side, the reverse of nerveRadii, where true means right.
    void addNervePointLeft(MXPluginHub& hub, const MyPoint& point) const override { cpr::NerveMarks(hub).addPoint(true, point); }
    void addNervePointRight(MXPluginHub& hub, const MyPoint& point) const override { cpr::NerveMarks(hub).addPoint(false, point); }

    void displayTransverseViewModelOutlines(MXPluginHub& hub) const override {
        for (int slot = 0; slot < 4; ++slot) displayTransverseViewOutlineForModelAtIndex(hub, slot);
    }
    void displayTransverseViewOutlineForModelAtIndex(MXPluginHub& hub, int slot) const override {
        // The second argument is all that sets this call apart from the unique variant below.
        cpr::SectionOutlines(hub).showModelOutline(slot, true);
    }
    void displayTransverseViewUniqueOutlineForModelAtIndex(MXPluginHub& hub, int slot) const override {
        cpr::SectionOutlines(hub).showModelOutline(slot, false);
    }
    void displayTransverseViewICPModelUniqueOutline(MXPluginHub& hub) const override { cpr::SectionOutlines(hub).showMatchedModelOutlines(); }
    void deleteTransverseViewICPModelOutline(MXPluginHub& hub) const override {
        cpr::SectionOutlines outlines(hub);
        CPRTransverseView* transverse = outlines.middleTransverse();
        // Both checks come before the 3D services are asked for their slots; without a 3D view or
        // a middle section the regions stay as they are.
        if (!hub.getSRView() || !transverse) return;
        for (int slot : MXView3DServices::of(hub).matchedModelSlots()) outlines.removeRegions(cpr::SectionOutlines::modelComment(slot));
        // One redraw after the loop covers all the removed slots.
        transverse->update();
    }
    void displayTransverseViewImplantOutline(MXPluginHub& hub) const override {
        // Without a 3D view the outline already drawn is left alone, unlike the case of empty
        // contours below, which deletes it.
        if (!hub.getSRView()) return;
        const QMap<QString, QList<QList<QPointF>>> contours = MXView3DServices::of(hub).implantContoursAtCurrentTsp();
        // No contours means there is nothing to draw at the current position, so the old outline
        // must go or it would stay on a section it does not belong to.
        if (contours.isEmpty())
            cpr::SectionOutlines(hub).deleteImplantOutline();
        else
            cpr::SectionOutlines(hub).showImplantContours(contours);
    }

};

// Defined before the flag below because objects of one source file are initialized in order: the
// services exist before their address is handed out.
CprServices cprServices;
// The comma expression registers the services and then yields true, so the call runs during static
// initialization. The order across source files is not fixed, so other static initializers must
// not count on the services being set.
const bool cprServicesRegistered = (MXCprServices::setShared(&cprServices), true);

}  // namespace

}  // namespace mx
