// Drill and hole volumes of the current implant, burned into the CT voxels of the run's series.
//
// The volume is outlined by ovals on three axial slices of the run's 2D viewer, named alike
// ("DRILL-TSP:<key>"): the full width at the outer end o (the length outside the entry, projected by
// the mesio-distal tilt) and at the tip start p (0.9 of the implant length), a tiny oval at the apex
// a, which is the volume region. The viewer builds the volume between them (interpolating the
// outlines of the slices between) and burns it; the guide tube (drill volume only) is outlined the
// same way ("TUBE-TSP:<key>") but not burned. Every volume is listed in the run's MXBurnedVolumes,
// which puts it back whatever becomes of the records and regions.
#include "plugin/cpr/CPRTransverseViewMD.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/viewer/ViewerController.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDrillWidthInMm = 2.0f;
constexpr float kDrillLengthOutsideInCm = 1.0f;
constexpr float kBurnedValue = 1900.0f;
constexpr float kValueWindowMin = -1000.0f;
constexpr float kValueWindowMax = 4000.0f;
constexpr double kTipStart = 0.9;
constexpr double kTubeEndInCm = 0.4;
constexpr double kTubeMarginInMm = 4.0;

// A point of the volume in the viewer's series: its slice and its pixel in that slice.
struct SlicePoint {
    int slice = -1;
    QPointF pixel;
    N3Vector patient;
};

double sliceStep(const DCMPix& pix) {
    if (pix.sliceInterval() > 0.0) return pix.sliceInterval();
    if (pix.sliceThickness() > 0.0) return pix.sliceThickness();
    return pix.pixelSpacingX();
}

// The slice and pixel of a patient point; nullopt (logged) when it lies outside the series.
std::optional<SlicePoint> slicePoint(const DCMPixList& slices, const double patient[3], const char* what) {
    double inSlice[3] = {0.0, 0.0, 0.0};
    const int index = DCMPix::nearestSliceInPixelList(slices, patient, inSlice);
    if (index < 0) return std::nullopt;
    const DCMPix& pix = *slices[size_t(index)];
    const double x = inSlice[0] / pix.pixelSpacingX();
    const double y = inSlice[1] / pix.pixelSpacingY();
    const bool inside = std::fabs(inSlice[2]) <= sliceStep(pix) / 2.0 + 1e-3 && x >= -0.5 && y >= -0.5 &&
                        x <= double(pix.pwidth()) - 0.5 && y <= double(pix.pheight()) - 0.5;
    if (!inside) {
        platform::logError(QStringLiteral("ROIVolume : the %1 point of the volume lies outside the series").arg(QLatin1String(what)));
        return std::nullopt;
    }
    return SlicePoint{index, QPointF(x, y), N3VectorMake(patient[0], patient[1], patient[2])};
}

// An oval of `name` centred on the point's pixel, of semi-axes `size`, turned by `degrees`, added to
// the region list of its slice.
ROIPtr addOval(ViewerController& viewer, const SlicePoint& at, const QSizeF& size, double degrees, const QString& name) {
    const std::shared_ptr<DCMPix> pix = (*viewer.pixList())[size_t(at.slice)];
    auto oval = std::make_shared<ROI>(long(ROITypeOval), pix->pixelSpacingX(), pix->pixelSpacingY(), originCorrectedAccordingToOrientation(*pix));
    oval->setName(name);
    oval->setROIRect({at.pixel, size});
    if (degrees != 0.0) oval->rotate(degrees, at.pixel);
    oval->setPix(pix);
    oval->setCurView(viewer.imageView());
    viewer.roiList()[size_t(at.slice)].push_back(oval);
    return oval;
}

// Shows the region's image in the viewer and selects the region alone.
void showAndSelect(ViewerController& viewer, const ROIPtr& region) {
    long index = 0;
    for (long i = 0; i < viewer.getNumberOfImages(); ++i) {
        const ROIList& list = viewer.roiList()[size_t(i)];
        if (std::find(list.begin(), list.end(), region) != list.end()) {
            index = i;
            break;
        }
    }
    viewer.setImageIndex(index);
    viewer.selectROI(region, true);
}

}  // namespace

bool CPRTransverseViewMD::drillVolumeROI() {
    MXPluginHub* hub = MXPluginHub::plugin();
    if (hub) hub->setROIVolumeIsComputing(true);
    WaitRendering wait(MXLocalization::localizedStringForKey(QStringLiteral("SPLASH_COMPUTING_DRILL_VOLUME"),
                                                             QStringLiteral("Computing drill Volume...")));
    wait.showWindow(view_->window());
    const bool built = ROIVolumeForDrillWidthInMm(kDrillWidthInMm, kDrillLengthOutsideInCm, kBurnedValue, true);
    wait.close();
    refreshViews();
    if (hub) hub->setROIVolumeIsComputing(false);
    return built;
}

bool CPRTransverseViewMD::holeVolumeROI() {
    MXPluginHub* hub = MXPluginHub::plugin();
    MXImplantServices* implant = MXImplantServices::shared();
    if (hub) hub->setROIVolumeIsComputing(true);
    WaitRendering wait(MXLocalization::localizedStringForKey(QStringLiteral("SPLASH_COMPUTING_HOLE_VOLUME"),
                                                             QStringLiteral("Computing hole Volume...")));
    wait.showWindow(view_->window());
    const float width = implant ? implant->currentImplantWidth() * 10.0f : 0.0f;
    const bool built = ROIVolumeForDrillWidthInMm(width, 0.0f, kBurnedValue, false);
    wait.close();
    refreshViews();
    if (hub) hub->setROIVolumeIsComputing(false);
    return built;
}

bool CPRTransverseViewMD::ROIVolumeForDrillWidthInMm(float widthInMm, float lengthOutsideInCm, float pixelValue, bool addTube) {
    MXPluginHub* hub = MXPluginHub::plugin();
    MXImplantServices* implant = MXImplantServices::shared();
    // Always the run's own series, whichever viewer is in front.
    ViewerController* viewer = hub ? hub->viewerController : nullptr;
    const DCMPix* image = view_->curDCM();
    if (!hub || !implant || !viewer || !image || !viewer->pixList() || viewer->pixList()->empty()) {
        platform::logError(QStringLiteral("ROIVolume : no planning run or no series"));
        return false;
    }
    implant->closeImplantInfoPanel();
    const ROIPtr axis = selectedRegion();
    if (!axis || axis->type() != ROITypeLength || axis->points().size() < 2 ||
        axis->comments() != QLatin1String(MXROICommentImplantGuideTitle)) {
        platform::logError(QStringLiteral("ROIVolume : no implant axis was chosen"));
        return false;
    }
    // The current implant's section: its key, and its exact position (the section its axis lies on).
    const QString key = hub->ftspKey();
    const TransverseViewDataPtr record = hub->transverseViewDataDic().value(key);
    const double s = record ? double(record->transverseSectionPosition()) : view_->sectionPosition();
    if (hub->burnedVolumes().contains(key)) {
        platform::logError(QStringLiteral("ROIVolume : the section %1 has a volume already").arg(key));
        return false;
    }
    const QPointF entry = axis->points()[0]->point();
    const QPointF apex = axis->points()[1]->point();
    const double axisLength = axis->LengthFrom(entry, apex, false);
    const double length = double(implant->currentImplantLength());
    const double md = double(implant->currentMDAngle()) * kPi / 180.0;
    if (!(length > 0.0) || !(axisLength > 0.0) || !(widthInMm > 0.0f)) {
        platform::logError(QStringLiteral("ROIVolume : the implant has no size (width %1 mm, length %2 cm)").arg(double(widthInMm)).arg(length));
        return false;
    }
    // Lengths projected into the section plane.
    const double lengthMD = length * std::cos(md);
    const double outsideMD = double(lengthOutsideInCm) * std::cos(md);

    // The axis scaled to the implant: entry e, apex a; tip start p; outer end o; tube end u.
    const ROIPtr scaled = axis->copy();
    scaled->resize(lengthMD / axisLength, entry);
    const QPointF a = scaled->points()[1]->point();
    const QPointF p = ROI::pointBetweenPoint(a, entry, 1.0 - kTipStart);
    scaled->resize((lengthMD + outsideMD) / lengthMD, a);
    const QPointF o = scaled->points()[0]->point();
    const QPointF u = ROI::pointBetweenPoint(a, o, (lengthMD + kTubeEndInCm * std::cos(md)) / (lengthMD + outsideMD));

    // Each point on its own section: the mesio-distal tilt moves it along the curve.
    double offsetPerMm = 0.0;
    if (std::sin(md) != 0.0) {
        CPRStraightenedView* panoramic = hub->panoramicView();
        const DCMPix* panoramicImage = panoramic ? panoramic->curDCM() : nullptr;
        const double width = panoramicImage ? double(panoramicImage->pwidth()) * panoramicImage->pixelSpacingX() : 0.0;
        if (!(width > 0.0)) {
            platform::logError(QStringLiteral("ROIVolume : no panoramic image for a tilted implant"));
            return false;
        }
        offsetPerMm = std::sin(md) / width;
    }
    const float so = float(s - 10.0 * double(lengthOutsideInCm) * offsetPerMm);
    const float sa = float(s + 10.0 * length * offsetPerMm);
    const float sp = float(s + 10.0 * kTipStart * length * offsetPerMm);
    const float su = float(s - 10.0 * kTubeEndInCm * offsetPerMm);
    double po[3], pa[3], pp[3], pu[3];
    convertPoint(MyPoint(o), so, po);
    convertPoint(MyPoint(a), sa, pa);
    convertPoint(MyPoint(p), sp, pp);
    convertPoint(MyPoint(u), su, pu);
    const DCMPixList& slices = *viewer->pixList();
    const std::optional<SlicePoint> so3 = slicePoint(slices, po, "outer");
    const std::optional<SlicePoint> sa3 = slicePoint(slices, pa, "apex");
    const std::optional<SlicePoint> sp3 = slicePoint(slices, pp, "tip");
    const std::optional<SlicePoint> su3 = addTube ? slicePoint(slices, pu, "tube") : so3;
    if (!so3 || !sa3 || !sp3 || !su3) return false;

    // Widths in the slices: the oval is longer along the axis's trace by 1 / cos(tilt).
    const N3Vector k = N3VectorNormalize(N3VectorSubtract(so3->patient, sa3->patient));
    const double tilt = std::acos(std::clamp(std::fabs(k.z), 0.0, 1.0));
    const DCMPix& outerSlice = *slices[size_t(so3->slice)];
    const double wp = double(widthInMm) / outerSlice.pixelSpacingX();
    const double wq = wp / std::cos(tilt);
    // The ovals are turned so that their long axis follows the trace of the axis from o to a (the
    // trace measured from one pixel above o: where that pixel matters, the axis is nearly upright
    // and the ovals nearly round, so it turns nothing that shows).
    double sx = outerSlice.pixelSpacingX(), sy = outerSlice.pixelSpacingY();
    if (sx == 0.0 || sy == 0.0) sx = sy = 1.0;
    const double hx = (sa3->pixel.x() - so3->pixel.x()) * sx;
    const double hy = (sa3->pixel.y() - so3->pixel.y() - 1.0) * sy;
    double theta = 0.0;
    if (std::hypot(hx, hy) > 0.0) {
        const double c = std::clamp((-sy * hy) / (sy * std::hypot(hx, hy)), -1.0, 1.0);
        theta = std::acos(c) * 180.0 / kPi;
        if (so3->pixel.x() > sa3->pixel.x()) theta = 360.0 - theta;
    }

    const QString name = QString::fromLatin1(MPRVolumeROIPrefix) + key;
    addOval(*viewer, *so3, QSizeF(wp / 2.0, wq / 2.0), theta, name);
    const ROIPtr volume = addOval(*viewer, *sa3, QSizeF(1.0, 1.0), 0.0, name);
    addOval(*viewer, *sp3, QSizeF(wp / 2.0, wq / 2.0), theta, name);

    // The volume region belongs to the current implant, its record and the run's list.
    implant->setCurrentROIVolume(volume);
    if (record) record->setROIVolume(volume);
    hub->burnedVolumes().add(MXBurnedVolume{key, viewer, volume});
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification));

    showAndSelect(*viewer, volume);
    viewer->roiVolume(1);
    viewer->roiSetPixels(volume, 0, false, false, kValueWindowMin, kValueWindowMax, pixelValue, false);
    volume->setROIMode(ROIModeRest);

    if (addTube) {
        const double margin = kTubeMarginInMm / outerSlice.pixelSpacingX();
        const QSizeF size(wp / 2.0 + margin, wq / 2.0 + margin * wq / wp);
        const QString tube = QString::fromLatin1(MPRVolumeROITubePrefix) + key;
        addOval(*viewer, *so3, size, theta, tube);
        const ROIPtr end = addOval(*viewer, *su3, size, theta, tube);
        showAndSelect(*viewer, end);
        viewer->roiVolume(1);
        end->setROIMode(ROIModeRest);
    }
    return true;
}

void CPRTransverseViewMD::eraseVolumeROI() {
    MXPluginHub* hub = MXPluginHub::plugin();
    if (!hub) return;
    WaitRendering wait(MXLocalization::localizedStringForKey(QStringLiteral("SPLASH_DELETING_VOLUME"), QStringLiteral("Deleting volume...")));
    wait.showWindow(view_->window());
    revertBurnedVolume(hub->ftspKey());
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification));
    wait.close();
    refreshViews();
}

bool CPRTransverseViewMD::revertBurnedVolume(const QString& key) {
    MXPluginHub* hub = MXPluginHub::plugin();
    if (!hub) return false;
    const std::optional<MXBurnedVolume> burned = hub->burnedVolumes().take(key);
    if (!burned) return false;
    if (auto* viewer = qobject_cast<ViewerController*>(burned->viewer.data())) {
        burned->region->setROIMode(ROIModeSelected);
        viewer->roiSetPixels(burned->region, 0, false, false, 0.0f, 0.0f, 0.0f, true);
        viewer->roiIntDeleteAllROIsWithSameName(QString::fromLatin1(MPRVolumeROIPrefix) + burned->key);
        viewer->roiIntDeleteAllROIsWithSameName(QString::fromLatin1(MPRVolumeROITubePrefix) + burned->key);
        viewer->needsDisplayUpdate();
    }
    // Nothing refers to the volume region any more.
    if (MXImplantServices* implant = MXImplantServices::shared(); implant && implant->currentROIVolume() == burned->region)
        implant->setCurrentROIVolume(nullptr);
    for (const TransverseViewDataPtr& record : std::as_const(hub->transverseViewDataDic()))
        if (record && record->ROIVolume() == burned->region) record->setROIVolume(nullptr);
    return true;
}

void CPRTransverseViewMD::revertAllBurnedVolumes() {
    MXPluginHub* hub = MXPluginHub::plugin();
    if (!hub) return;
    // Latest first, so that voxels burned twice come back to their original values in any case.
    while (!hub->burnedVolumes().isEmpty()) revertBurnedVolume(hub->burnedVolumes().volumes().back().key);
}

void CPRTransverseViewMD::refreshViews() {
    // The host samples the series' own voxels: its images are simply computed again.
    if (CPRController* controller = view_->windowController()) controller->updateImages();
    if (MXPluginHub* hub = MXPluginHub::plugin(); hub && hub->viewerController) hub->viewerController->needsDisplayUpdate();
    view_->setNeedsDisplay(true);
}

void CPRTransverseViewMD::message(const QString& text, float value, int integer) {
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Info");
    spec.informativeText = text + QString::asprintf(" float:%0.3f integer:%i", double(value), integer);
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

}  // namespace mx
