// Region volumes (roiVolume) and burning voxels with exact revert (roiSetPixels) of the 2D viewer.
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "host/view2d/DCMView.h"
#include "host/records/RegionCoverage.h"
#include "host/viewer/ViewerController.h"
#include "host/viewer/ViewerControllerInternal.h"
#include "platform/QtLog.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every outline is resampled to this one count, so point i of one image's outline can be blended
// with point i of the next.
constexpr int kOutlinePoints = 64;

using Outline = std::vector<QPointF>;

// The outline of a region in image coordinates: an oval as a polygon, a line or polygon as its
// points, a text or 2D point as its position.
Outline outlineOf(const ROI& roi) {
    Outline outline;
    switch (roi.type()) {
        case ROITypeOval: {
            const RegionRect r = roi.rect();
            const double a = roi.ovalAngle() * kPi / 180.0;
            const QPointF u1(std::cos(a), std::sin(a));
            const QPointF u2(-std::sin(a), std::cos(a));
            // The region's size holds half-axes around the origin as centre, turned by the oval's
            // angle: i = 0 lies one width from the centre along u1, i = 16 (a quarter turn) one
            // height along u2.
            for (int i = 0; i < kOutlinePoints; ++i) {
                const double t = 2.0 * kPi * i / kOutlinePoints;
                outline.push_back(r.origin + r.size.width() * std::cos(t) * u1 + r.size.height() * std::sin(t) * u2);
            }
            break;
        }
        case ROITypeText:
        case ROITypePoint2D: outline.push_back(roi.rect().origin); break;
        default:
            for (const MyPointPtr& p : roi.points()) outline.push_back(p->point());
            break;
    }
    // A NaN coordinate would break the ordering that the sort in convexHull relies on, and would
    // spread through the area, centre and perimeter sums of resampleClosed.
    outline.erase(std::remove_if(outline.begin(), outline.end(),
                                 [](const QPointF& p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }),
                  outline.end());
    return outline;
}

// Twice the signed area of the triangle o, a, b: positive for a left turn with y up, zero when the
// three are in line. For o (0, 0), a (1, 0), b (0, 1) it is 1.
double cross(const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Convex hull (monotone chain), counter-clockwise in a y-up sense.
Outline convexHull(Outline points) {
    // The chain needs the points in order of x, then y; the sort also brings equal points together
    // for the unique below.
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    // Each of the two passes adds a point at most once, so twice the input size is room enough
    // before the final resize.
    Outline hull(2 * points.size());
    size_t k = 0;
    for (const QPointF& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // The way back starts at the last point but one, since the last already ends the lower chain.
    // The limit `lower` keeps this pass from popping points of the lower chain.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back ends by adding the first point again; that copy is cut off. Points in line
    // collapse to their two ends, because a cross product of 0 pops too.
    hull.resize(k - 1);
    return hull;
}

// `count` points along the closed outline, evenly spaced by length, turning the same way for
// every outline and starting from the point that lies furthest in +x from the centre, so that
// outlines of different shapes can be blended point by point.
Outline resampleClosed(Outline outline, int count) {
    outline.erase(std::unique(outline.begin(), outline.end()), outline.end());
    while (outline.size() > 1 && outline.front() == outline.back()) outline.pop_back();
    // An empty answer tells roiVolume that there is no shape to blend, and it then skips the gap
    // beside this image.
    if (outline.empty()) return {};
    // A single point becomes `count` copies of itself, so blending it with an outline shrinks that
    // outline gradually towards the point.
    if (outline.size() == 1) return Outline(size_t(count), outline.front());
    // The loop sums twice the signed area, of which only the sign is used, to give all outlines
    // one direction of turn. The centre is the mean of the vertices, so it leans towards densely
    // drawn parts.
    double area = 0.0;
    QPointF centre;
    for (size_t i = 0; i < outline.size(); ++i) {
        const QPointF& a = outline[i];
        const QPointF& b = outline[(i + 1) % outline.size()];
        area += a.x() * b.y() - b.x() * a.y();
        centre += a;
    }
    centre /= double(outline.size());
    if (area < 0.0) std::reverse(outline.begin(), outline.end());
    size_t start = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < outline.size(); ++i) {
        const QPointF d = outline[i] - centre;
        const double length = std::hypot(d.x(), d.y());
        // The score is the cosine of the angle between the vertex's direction and +x, so direction
        // counts and distance does not: an offset of (3, 0) scores 1 and beats (10, 10) with about
        // 0.71. A vertex on the centre gets -2, below any cosine, and loses to every other.
        const double score = length > 0.0 ? d.x() / length : -2.0;
        // The small margin lets the earliest vertex win a tie, so rounding noise does not move the
        // start.
        if (score > bestScore + 1e-12) {
            bestScore = score;
            start = i;
        }
    }
    std::rotate(outline.begin(), outline.begin() + long(start), outline.end());

    // Entry i is the length of the edge from vertex i to the next one; the last entry closes the
    // outline.
    std::vector<double> lengths(outline.size());
    double perimeter = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const QPointF d = outline[(i + 1) % outline.size()] - outline[i];
        lengths[i] = std::hypot(d.x(), d.y());
        perimeter += lengths[i];
    }
    // Written as a negation so that a NaN perimeter is caught as well as zero.
    if (!(perimeter > 0.0)) return Outline(size_t(count), outline.front());
    Outline result;
    result.reserve(size_t(count));
    size_t segment = 0;
    double walked = 0.0;  // length before `segment`
    for (int i = 0; i < count; ++i) {
        // Targets only grow, so the walk over the edges never goes back. On a square of side 10
        // the step is 40 / 64 = 0.625; for i = 17 the target is 10.625, the first edge is passed
        // (walked = 10) and t = 0.0625 on the second. The last target stays short of the
        // perimeter, so the start is not repeated.
        const double target = perimeter * i / count;
        while (segment + 1 < outline.size() && walked + lengths[segment] < target) walked += lengths[segment++];
        const double t = lengths[segment] > 0.0 ? std::clamp((target - walked) / lengths[segment], 0.0, 1.0) : 0.0;
        const QPointF& a = outline[segment];
        const QPointF& b = outline[(segment + 1) % outline.size()];
        result.push_back(a + t * (b - a));
    }
    return result;
}

// Sorting and removing repeats makes a pixel under two overlapping regions count once, and gives
// the ascending order that Volume promises: {3, 5} and {5, 1} give {1, 3, 5}.
std::vector<size_t> unionOf(std::vector<size_t> a, const std::vector<size_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// Distance in mm that one image stands for: the interval if positive, else the thickness. With
// neither, the answer 0 makes the image add nothing to the volume, though its voxels are still
// recorded.
double sliceStep(const DCMPix& pix) {
    if (pix.sliceInterval() > 0.0) return pix.sliceInterval();
    if (pix.sliceThickness() > 0.0) return pix.sliceThickness();
    return 0.0;
}

}  // namespace

// Works in three passes: collect the images that hold regions of the name, fill the images between
// them with blended outlines, then add up the voxels. The result is also stored for roiSetPixels,
// which looks it up by the region object and not by its name.
double ViewerController::roiVolume(long senderTag) {
    if (!view_ || pixList_->empty()) {
        platform::logError(QStringLiteral("Viewer : roiVolume: no images"));
        return 0.0;
    }
    const ROIList selected = view_->selectedROIs();
    if (selected.empty()) {
        platform::logError(QStringLiteral("Viewer : roiVolume: no region is selected"));
        return 0.0;
    }
    // With several regions selected, only the first decides the name, the look of added outlines
    // and the key the volume is stored under.
    const ROIPtr base = selected.front();
    const QString name = base->name();

    // The images that hold regions of the volume.
    std::map<long, ROIList> keyImages;
    // Without this case, all unnamed regions of the series would be joined as if they shared a
    // name.
    if (name.isEmpty()) {
        keyImages[view_->curImage()].push_back(base);
    } else {
        for (size_t k = 0; k < roiLists_->size() && k < pixList_->size(); ++k)
            for (const ROIPtr& roi : (*roiLists_)[k])
                if (roi && roi->name() == name) keyImages[long(k)].push_back(roi);
    }

    VolumeState::Volume volume;
    volume.roi = base;
    std::map<long, Outline> outlines;
    for (const auto& [image, regions] : keyImages) {
        const DCMPix& pix = *(*pixList_)[size_t(image)];
        std::vector<size_t> covered;
        Outline all;
        for (const ROIPtr& roi : regions) {
            covered = unionOf(std::move(covered), regionPixelIndices(*roi, pix.pwidth(), pix.pheight()));
            const Outline o = outlineOf(*roi);
            all.insert(all.end(), o.begin(), o.end());
        }
        volume.voxels.emplace_back(image, std::move(covered));
        // A single region keeps its own shape, hollows included. The hull of several affects only
        // the blending towards neighbouring images; the voxels on this image come from the exact
        // union above.
        outlines[image] = resampleClosed(regions.size() == 1 ? outlineOf(*regions.front()) : convexHull(all), kOutlinePoints);
    }

    // Images between two images of the volume: the outline blended between the two.
    for (auto it = outlines.begin(); it != outlines.end(); ++it) {
        // The map is ordered by image index, so the next entry is the nearest later image with
        // regions.
        const auto next = std::next(it);
        if (next == outlines.end()) break;
        const long first = it->first;
        const long last = next->first;
        if (it->second.empty() || next->second.empty()) continue;
        for (long k = first + 1; k < last; ++k) {
            // Weight of the later outline: between images 10 and 14, image 11 gets t = 0.25, so
            // three quarters of its shape come from image 10.
            const double t = double(k - first) / double(last - first);
            DCMPix* pix = (*pixList_)[size_t(k)].get();
            auto polygon = std::make_shared<ROI>(long(ROITypeClosedPolygon), pix->pixelSpacingX(), pix->pixelSpacingY(),
                                                 originCorrectedAccordingToOrientation(*pix));
            MyPointList points;
            for (int i = 0; i < kOutlinePoints; ++i)
                points.push_back(MyPoint::point(it->second[size_t(i)] * (1.0 - t) + next->second[size_t(i)] * t));
            polygon->setPoints(std::move(points));
            volume.voxels.emplace_back(k, regionPixelIndices(*polygon, pix->pwidth(), pix->pheight()));
            if (senderTag == 1) {
                // Sharing the name makes a later roiVolume call collect these polygons as regions
                // of their own images. An unnamed region never gets here, as it has one key image
                // and so no gap.
                polygon->setName(name);
                polygon->setColor(base->rgbcolor());
                polygon->setThickness(base->thickness());
                polygon->setOpacity(base->opacity());
                polygon->setPix((*pixList_)[size_t(k)]);
                polygon->setCurView(view_);
                (*roiLists_)[size_t(k)].push_back(polygon);
            }
        }
    }
    // The blended images were appended after all the key images; this restores image order.
    std::sort(volume.voxels.begin(), volume.voxels.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    double cubicMm = 0.0;
    for (const auto& [image, pixels] : volume.voxels) {
        const DCMPix& pix = *(*pixList_)[size_t(image)];
        // Pixel count times pixel area times slice step: 1000 pixels of 0.5 x 0.5 mm with a step
        // of 2 mm give 500 mm3, which is 0.5 cm3.
        cubicMm += double(pixels.size()) * pix.pixelSpacingX() * pix.pixelSpacingY() * sliceStep(pix);
    }
    volumes_->volumes[base.get()] = std::move(volume);
    needsDisplayUpdate();
    const double cm3 = cubicMm / 1000.0;
    platform::log(QStringLiteral("Viewer : volume of the regions named \"%1\": %2 cm3").arg(name).arg(cm3, 0, 'f', 4));
    return cm3;
}

// Each burned voxel has a stack of layers, oldest first, and each layer holds the value its burn
// found. Burning pushes a layer; reverting takes out the region's layers wherever they sit in the
// stack.
bool ViewerController::roiSetPixels(const ROIPtr& roi, long scope, bool allMovieFrames, bool outside, float minValue,
                                    float maxValue, float newValue, bool revert) {
    (void)allMovieFrames;  // one movie frame
    if (!roi) return false;
    if (scope != 0 || outside) {
        platform::logError(QStringLiteral("Viewer : roiSetPixels: only the voxels inside the region itself can be set"));
        return false;
    }
    VolumeState& state = *volumes_;

    if (revert) {
        const auto burn = state.burns.find(roi.get());
        if (burn == state.burns.end()) {
            platform::log(QStringLiteral("Viewer : roiSetPixels: the region has no burned voxels to put back"));
            return false;
        }
        // A region that burned a voxel twice has its key here twice. One visit removes all its
        // layers of that voxel, so repeats are dropped.
        std::vector<quint64> keys = burn->second.voxels;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const quint64 key : keys) {
            const auto found = state.layers.find(key);
            if (found == state.layers.end()) continue;
            std::vector<VolumeState::Layer>& stack = found->second;
            // Going from the top down keeps lower indices valid after an erase and unwinds
            // repeated burns: with layers (A, 50), (A, 100), reverting A writes 100, then 50.
            for (size_t k = stack.size(); k-- > 0;) {
                if (stack[k].owner != roi.get()) continue;
                // Example: a voxel of 50 is burned to 100 by A and to 200 by B, giving (A, 50),
                // (B, 100). Reverting A leaves 200 in the image and changes B's layer to 50;
                // reverting B later writes 50.
                if (k + 1 == stack.size()) {
                    // This burn is the voxel's value now: put back what it found.
                    const long image = VolumeState::imageOf(key);
                    float* values = image < long(pixList_->size()) ? (*pixList_)[size_t(image)]->fImage() : nullptr;
                    if (values) values[VolumeState::pixelOf(key)] = stack[k].before;
                } else {
                    // A later burn covers it: that burn will put back what this one found.
                    stack[k + 1].before = stack[k].before;
                }
                stack.erase(stack.begin() + long(k));
            }
            if (stack.empty()) state.layers.erase(found);
        }
        state.burns.erase(burn);
        needsDisplayUpdate();
        return true;
    }

    // The voxels of the region: its volume, else what it covers on its image.
    std::vector<std::pair<long, std::vector<size_t>>> voxels;
    // A volume stored by roiVolume takes precedence, so the burn spans all its images; otherwise
    // only the region's own image is touched.
    const auto volume = state.volumes.find(roi.get());
    if (volume != state.volumes.end()) {
        voxels = volume->second.voxels;
    } else {
        const long image = sliceOfROI(roi.get());
        if (image < 0) {
            platform::logError(QStringLiteral("Viewer : roiSetPixels: the region is on no image of this viewer"));
            return false;
        }
        const DCMPix& pix = *(*pixList_)[size_t(image)];
        voxels.emplace_back(image, regionPixelIndices(*roi, pix.pwidth(), pix.pheight()));
    }

    VolumeState::Burn& burn = state.burns[roi.get()];
    burn.roi = roi;
    for (const auto& [image, pixels] : voxels) {
        if (image < 0 || image >= long(pixList_->size())) continue;
        float* values = (*pixList_)[size_t(image)]->fImage();
        if (!values) continue;
        for (const size_t pixel : pixels) {
            const float value = values[pixel];
            // The test uses the current value, which may come from an earlier burn. Both limits
            // are included, and the negated form leaves NaN voxels alone.
            if (!(value >= minValue && value <= maxValue)) continue;
            const quint64 key = VolumeState::key(image, pixel);
            // The value found must be recorded before the voxel is overwritten, or the revert
            // would have nothing to put back.
            state.layers[key].push_back({roi.get(), value});
            burn.voxels.push_back(key);
            values[pixel] = newValue;
        }
    }
    // When no voxel was in range and the region has no earlier burn, the entry made above is
    // dropped, so a later revert reports that there is nothing to put back. The call still answers
    // true.
    if (burn.voxels.empty()) state.burns.erase(roi.get());
    needsDisplayUpdate();
    return true;
}
