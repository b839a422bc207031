#include "plugin/cpr/logic/DrillVolumes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/records/Viewer2D.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"

namespace mx::cpr {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTipStart = 0.9;
constexpr double kTubeEndInCm = 0.4;
constexpr double kTubeMarginInMm = 4.0;

double sliceStep(const DCMPix& pix) {
    if (pix.sliceInterval() > 0.0) return pix.sliceInterval();
    if (pix.sliceThickness() > 0.0) return pix.sliceThickness();
    return pix.pixelSpacingX();
}

// The slice and pixel of a patient point; nullopt (logged) when it lies outside the series.
std::optional<DrillVolumes::SlicePoint> slicePoint(const DCMPixList& slices, const double patient[3], const char* what) {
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
    return DrillVolumes::SlicePoint{index, QPointF(x, y), N3VectorMake(patient[0], patient[1], patient[2])};
}

// An oval of `name` centred on the point's pixel, of semi-axes `size`, turned by `degrees`, added to
// the region list of its slice.
ROIPtr addOval(Viewer2D& viewer, const DrillVolumes::SlicePoint& at, const QSizeF& size, double degrees, const QString& name) {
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
void showAndSelect(Viewer2D& viewer, const ROIPtr& region) {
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

std::optional<DrillVolumes::Shape> DrillVolumes::shape(const Request& request, const DCMPixList& slices, const TransverseViewDataDic& records,
                                                       const MXBurnedVolumes& burned, Refusal* why) {
    const auto refuse = [why](Refusal reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (why) *why = Refusal::None;
    const ROIPtr& axis = request.axis;
    if (!axis || axis->type() != ROITypeLength || axis->points().size() < 2 ||
        axis->comments() != QLatin1String(MXROICommentImplantGuideTitle)) {
        platform::logError(QStringLiteral("ROIVolume : no implant axis was chosen"));
        return refuse(Refusal::NoAxis);
    }
    // The current implant's section: its exact position (the section its axis lies on).
    const QString& key = request.key;
    const TransverseViewDataPtr record = records.value(key);
    const double s = record ? double(record->transverseSectionPosition()) : request.viewSectionPosition;
    if (burned.contains(key)) {
        platform::logError(QStringLiteral("ROIVolume : the section %1 has a volume already").arg(key));
        return refuse(Refusal::VolumeExists);
    }
    const QPointF entry = axis->points()[0]->point();
    const QPointF apex = axis->points()[1]->point();
    const double axisLength = axis->LengthFrom(entry, apex, false);
    const double length = request.implantLengthInCm;
    const double md = request.mdAngleInDegrees * kPi / 180.0;
    const float widthInMm = request.widthInMm;
    const float lengthOutsideInCm = request.lengthOutsideInCm;
    if (!(length > 0.0) || !(axisLength > 0.0) || !(widthInMm > 0.0f)) {
        platform::logError(QStringLiteral("ROIVolume : the implant has no size (width %1 mm, length %2 cm)").arg(double(widthInMm)).arg(length));
        return refuse(Refusal::NoSize);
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
        const double width = request.panoramicWidthInMm;
        if (!(width > 0.0)) {
            platform::logError(QStringLiteral("ROIVolume : no panoramic image for a tilted implant"));
            return refuse(Refusal::NoPanoramicImage);
        }
        offsetPerMm = std::sin(md) / width;
    }
    const float so = float(s - 10.0 * double(lengthOutsideInCm) * offsetPerMm);
    const float sa = float(s + 10.0 * length * offsetPerMm);
    const float sp = float(s + 10.0 * kTipStart * length * offsetPerMm);
    const float su = float(s - 10.0 * kTubeEndInCm * offsetPerMm);
    double po[3], pa[3], pp[3], pu[3];
    request.toPatient(MyPoint(o), so, po);
    request.toPatient(MyPoint(a), sa, pa);
    request.toPatient(MyPoint(p), sp, pp);
    request.toPatient(MyPoint(u), su, pu);
    const std::optional<SlicePoint> so3 = slicePoint(slices, po, "outer");
    const std::optional<SlicePoint> sa3 = slicePoint(slices, pa, "apex");
    const std::optional<SlicePoint> sp3 = slicePoint(slices, pp, "tip");
    const std::optional<SlicePoint> su3 = request.addTube ? slicePoint(slices, pu, "tube") : so3;
    if (!so3) return refuse(Refusal::OuterEndOutside);
    if (!sa3 || !sp3 || !su3) return refuse(Refusal::OtherPointOutside);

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
    // The tube: a margin of 4 mm around the drill, in the same proportion along the trace.
    const double margin = kTubeMarginInMm / outerSlice.pixelSpacingX();

    Shape shape;
    shape.outer = *so3;
    shape.apex = *sa3;
    shape.tip = *sp3;
    shape.tubeEnd = *su3;
    shape.semiAxes = QSizeF(wp / 2.0, wq / 2.0);
    shape.tubeSemiAxes = QSizeF(wp / 2.0 + margin, wq / 2.0 + margin * wq / wp);
    shape.degrees = theta;
    shape.addTube = request.addTube;
    return shape;
}

ROIPtr DrillVolumes::outline(Viewer2D& viewer, const Shape& shape, const QString& key, const TransverseViewDataDic& records,
                             MXBurnedVolumes& burned) {
    const QString name = QString::fromLatin1(MPRVolumeROIPrefix) + key;
    addOval(viewer, shape.outer, shape.semiAxes, shape.degrees, name);
    const ROIPtr volume = addOval(viewer, shape.apex, QSizeF(1.0, 1.0), 0.0, name);
    addOval(viewer, shape.tip, shape.semiAxes, shape.degrees, name);

    // The volume region belongs to the record of the section and the run's list.
    if (const TransverseViewDataPtr record = records.value(key)) record->setROIVolume(volume);
    burned.add(MXBurnedVolume{key, &viewer, volume});
    return volume;
}

void DrillVolumes::burn(Viewer2D& viewer, const Shape& shape, const ROIPtr& volume, const QString& key, float pixelValue) {
    showAndSelect(viewer, volume);
    viewer.roiVolume(1);
    viewer.roiSetPixels(volume, 0, false, false, kValueWindowMin, kValueWindowMax, pixelValue, false);
    volume->setROIMode(ROIModeRest);

    if (shape.addTube) {
        const QString tube = QString::fromLatin1(MPRVolumeROITubePrefix) + key;
        addOval(viewer, shape.outer, shape.tubeSemiAxes, shape.degrees, tube);
        const ROIPtr end = addOval(viewer, shape.tubeEnd, shape.tubeSemiAxes, shape.degrees, tube);
        showAndSelect(viewer, end);
        viewer.roiVolume(1);
        end->setROIMode(ROIModeRest);
    }
}

std::optional<MXBurnedVolume> DrillVolumes::revert(const QString& key, MXBurnedVolumes& burned, const TransverseViewDataDic& records) {
    std::optional<MXBurnedVolume> volume = burned.take(key);
    if (!volume) return std::nullopt;
    if (Viewer2D* viewer = volume->viewer.data()) {
        volume->region->setROIMode(ROIModeSelected);
        viewer->roiSetPixels(volume->region, 0, false, false, 0.0f, 0.0f, 0.0f, true);
        viewer->roiIntDeleteAllROIsWithSameName(QString::fromLatin1(MPRVolumeROIPrefix) + volume->key);
        viewer->roiIntDeleteAllROIsWithSameName(QString::fromLatin1(MPRVolumeROITubePrefix) + volume->key);
        viewer->needsDisplayUpdate();
    }
    // No record refers to the volume region any more.
    for (const TransverseViewDataPtr& record : records)
        if (record && record->ROIVolume() == volume->region) record->setROIVolume(nullptr);
    return volume;
}

std::vector<MXBurnedVolume> DrillVolumes::revertAll(MXBurnedVolumes& burned, const TransverseViewDataDic& records) {
    std::vector<MXBurnedVolume> volumes;
    while (!burned.isEmpty())
        if (std::optional<MXBurnedVolume> volume = revert(burned.volumes().back().key, burned, records)) volumes.push_back(std::move(*volume));
    return volumes;
}

}  // namespace mx::cpr
