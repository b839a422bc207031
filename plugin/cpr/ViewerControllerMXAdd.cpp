// The slice interval check and the rebuild of an unevenly spaced series (see the header).
#include "plugin/cpr/ViewerControllerMXAdd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "host/viewer/ViewerController.h"
#include "platform/PhysicalMemory.h"
#include "platform/QtLog.h"

namespace mx {

namespace {

// The layout of a rebuilt series: the source slice of every new slice, the step and the normal.
struct ResamplePlan {
    std::vector<size_t> sources;    // source index of new slice k (nearest by position)
    size_t base = 0;                // the source slice whose origin and location new slice 0 takes
    long count = 0;                 // N, the slices of the rebuilt series
    double step = 0.0;              // mm between new slices
    double normal[3] = {0, 0, 1};
    double locationSign = 1.0;      // the slice locations grow (+1) or shrink (-1) along the normal
};

double projection(const DCMPix& pix, const double normal[3]) {
    return pix.originX() * normal[0] + pix.originY() * normal[1] + pix.originZ() * normal[2];
}

// The lower median of `values` (not empty).
double lowerMedian(std::vector<double> values) {
    const size_t middle = (values.size() - 1) / 2;
    std::nth_element(values.begin(), values.begin() + long(middle), values.end());
    return values[middle];
}

QString byteSize(double bytes) {
    if (bytes >= 1024.0 * 1024.0 * 1024.0) return QStringLiteral("%1 GiB").arg(bytes / (1024.0 * 1024.0 * 1024.0), 0, 'f', 1);
    if (bytes >= 1024.0 * 1024.0) return QStringLiteral("%1 MiB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    return QStringLiteral("%1 KiB").arg(bytes / 1024.0, 0, 'f', 1);
}

bool makePlan(const DCMPixList& slices, ResamplePlan& plan, QString& failure) {
    if (slices.empty() || !slices.front()) {
        failure = QStringLiteral("no slices");
        return false;
    }
    const DCMPix& first = *slices.front();
    if (float(first.sliceInterval()) == 0.0f) {
        failure = QStringLiteral("NOT A VOLUMIC SERIES");
        return false;
    }
    double orientation[9];
    first.orientationDouble(orientation);
    for (int i = 0; i < 3; ++i) plan.normal[i] = orientation[6 + i];
    for (const auto& slice : slices) {
        if (!slice || slice->pwidth() != first.pwidth() || slice->pheight() != first.pheight()) {
            failure = QStringLiteral("the slices differ in size");
            return false;
        }
        if (!slice->fImage() || first.pwidth() <= 0 || first.pheight() <= 0) {
            failure = QStringLiteral("a slice has no pixels");
            return false;
        }
        double other[9];
        slice->orientationDouble(other);
        for (int i = 0; i < 9; ++i)
            if (std::abs(other[i] - orientation[i]) > 1e-4) {
                failure = QStringLiteral("the slices differ in orientation and cannot be ordered");
                return false;
            }
    }
    if (slices.size() < 2) {
        failure = QStringLiteral("a single slice");
        return false;
    }
    // Order along the normal (stable: coincident slices keep their order).
    std::vector<size_t> order(slices.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<double> position(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) position[i] = projection(*slices[i], plan.normal);
    if (!std::all_of(position.begin(), position.end(), [](double p) { return std::isfinite(p); })) {
        failure = QStringLiteral("a slice has no position");
        return false;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return position[a] < position[b]; });
    const auto gapAfter = [&](const std::vector<size_t>& list, size_t i) { return position[list[i + 1]] - position[list[i]]; };

    // The series' usual spacing: the lower median of the gaps between slices that do not coincide.
    std::vector<double> gaps;
    for (size_t i = 0; i + 1 < order.size(); ++i)
        if (gapAfter(order, i) > ViewerControllerMXAdd::kCoincidentSlices) gaps.push_back(gapAfter(order, i));
    if (gaps.empty()) {
        failure = QStringLiteral("the slices coincide: no step to measure");
        return false;
    }
    const double usual = lowerMedian(gaps);
    // A repeated or nearly coincident slice (closer to the next one than half the usual spacing)
    // is left out: the earlier of the two goes, as a gap below one step removes its earlier slice.
    std::vector<size_t> kept;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && gapAfter(order, i) < ViewerControllerMXAdd::kDroppedSliceGap * usual) {
            platform::log(QStringLiteral("mx_resampleDataInPixArray : slice %1 at %2 mm lies %3 mm before the next one: left out")
                              .arg(order[i])
                              .arg(position[order[i]], 0, 'f', 3)
                              .arg(gapAfter(order, i), 0, 'f', 3));
            continue;
        }
        kept.push_back(order[i]);
    }
    // The step: the lower median of the gaps between the slices kept (at least two are kept: the
    // usual gap itself is not below half of it).
    gaps.clear();
    for (size_t i = 0; i + 1 < kept.size(); ++i) gaps.push_back(gapAfter(kept, i));
    plan.step = lowerMedian(gaps);
    const double z0 = position[kept.front()];
    const double extent = position[kept.back()] - z0;
    const double newSlices = std::round(extent / plan.step) + 1.0;
    if (!std::isfinite(newSlices) || newSlices > double(ViewerControllerMXAdd::kMaxResampledSlices)) {
        failure = QStringLiteral("too many slices for the measured step (%1 mm over %2 mm)").arg(plan.step, 0, 'f', 3).arg(extent, 0, 'f', 1);
        return false;
    }
    plan.count = long(newSlices);
    plan.base = kept.front();
    plan.locationSign = slices[kept.back()]->sliceLocation() < slices[kept.front()]->sliceLocation() ? -1.0 : 1.0;
    // New slice k lies at z0 + k step and takes the kept slice nearest to that position (the earlier
    // one on a tie). A slice farther than kMaxPositionError steps from its source would misplace
    // the anatomy: the series is refused.
    plan.sources.resize(size_t(plan.count));
    const double limit = ViewerControllerMXAdd::kMaxPositionError * plan.step;
    size_t next = 0;
    for (long k = 0; k < plan.count; ++k) {
        const double target = z0 + double(k) * plan.step;
        while (next + 1 < kept.size() && std::abs(position[kept[next + 1]] - target) < std::abs(position[kept[next]] - target)) ++next;
        const double error = std::abs(position[kept[next]] - target);
        if (error > limit) {
            failure = QStringLiteral("slice %1 of the rebuilt series would lie %2 mm from the nearest slice of the series, more than "
                                     "%3 mm (the series has a gap it cannot fill)")
                          .arg(k)
                          .arg(error, 0, 'f', 2)
                          .arg(limit, 0, 'f', 2);
            return false;
        }
        plan.sources[size_t(k)] = kept[next];
    }
    // The half-of-memory rule of the series reader.
    const double needed = double(plan.count) * double(first.pwidth()) * double(first.pheight()) * double(sizeof(float));
    const uint64_t memory = platform::PhysicalMemory::bytes();
    if (memory > 0 && needed > ViewerControllerMXAdd::kMaxMemoryShare * double(memory)) {
        failure = QStringLiteral("the rebuilt series (%1 x %2 x %3 pixels) would need %4, more than half of this computer's memory (%5)")
                      .arg(first.pwidth())
                      .arg(first.pheight())
                      .arg(plan.count)
                      .arg(byteSize(needed), byteSize(double(memory)));
        return false;
    }
    return true;
}

// Copies plane `sources[k]` to plane k of `target` (planes of `plane` floats), the planes shared out
// among the hardware threads in contiguous runs.
void copyPlanes(const std::vector<const float*>& sources, float* target, size_t plane) {
    const size_t count = sources.size();
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), std::max<size_t>(1, count / 8));
    auto copyRun = [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) std::memcpy(target + k * plane, sources[k], plane * sizeof(float));
    };
    if (threads <= 1) {
        copyRun(0, count);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(copyRun, count * t / threads, count * (t + 1) / threads);
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

bool ViewerControllerMXAdd::mx_checkPixInterval() const {
    return viewer_ && viewer_->pixList() ? checkPixInterval(*viewer_->pixList()) : true;
}

bool ViewerControllerMXAdd::checkPixInterval(const DCMPixList& slices) {
    double previous = 0.0;
    bool varying = false;
    for (size_t i = 0; i + 1 < slices.size(); ++i) {
        const DCMPix& a = *slices[i];
        const DCMPix& b = *slices[i + 1];
        const double dx = b.originX() - a.originX(), dy = b.originY() - a.originY(), dz = b.originZ() - a.originZ();
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (previous != 0.0 && long(std::abs(previous - d) * 100.0) != 0) varying = true;
        previous = d;
    }
    return !varying;
}

long ViewerControllerMXAdd::_mx_numberOfPixForPixArray(const DCMPixList& slices) {
    ResamplePlan plan;
    QString failure;
    return makePlan(slices, plan, failure) ? plan.count : 0;
}

bool ViewerControllerMXAdd::mx_resampleDataInPixArray(const std::shared_ptr<DCMPixList>& pixArray, FileList& fileArray,
                                                      std::shared_ptr<PixelData>& data, QString* failure) const {
    if (!viewer_ || !viewer_->pixList()) {
        if (failure) *failure = QStringLiteral("no series");
        return false;
    }
    return resample(*viewer_->pixList(), viewer_->fileList(), pixArray, fileArray, data, failure);
}

bool ViewerControllerMXAdd::resample(const DCMPixList& slices, const FileList& files, const std::shared_ptr<DCMPixList>& pixArray, FileList& fileArray,
                                     std::shared_ptr<PixelData>& data, QString* failureOut) {
    ResamplePlan plan;
    QString failure;
    if (!pixArray) failure = QStringLiteral("no slice list to fill");
    if (!failure.isEmpty() || !makePlan(slices, plan, failure)) {
        platform::logError(QStringLiteral("mx_resampleDataInPixArray : %1").arg(failure));
        if (failureOut) *failureOut = failure;
        return false;
    }
    const DCMPix& first = *slices[plan.base];
    const long w = first.pwidth(), h = first.pheight();
    const size_t plane = size_t(w) * size_t(h);
    platform::log(QStringLiteral("mx_resampleDataInPixArray : originalPixlist.count : %1").arg(qulonglong(slices.size())));
    platform::log(QStringLiteral("mx_resampleDataInPixArray : newZ : %1").arg(qulonglong(plan.count)));
    // Every value of the block is written below, by several threads at once: the first touch of a
    // large new block (the system handing over its pages) costs more than the copy itself.
    std::shared_ptr<PixelData> block = PixelData::allocateForOverwrite(size_t(plan.count) * plane);
    if (!block) {
        platform::logError(QStringLiteral("*** emptyData !! "));  // "Maxillon : ****** emptyData !! "
        if (failureOut) *failureOut = QStringLiteral("emptyData");
        return false;
    }
    platform::log(QStringLiteral("computed interval : %1").arg(plan.step, 0, 'f', 6));

    DCMPixList built;
    built.reserve(size_t(plan.count));
    FileList newFiles;
    newFiles.reserve(size_t(plan.count));
    const double origin0[3] = {first.originX(), first.originY(), first.originZ()};
    const double location0 = first.sliceLocation();
    std::vector<const float*> sources;  // the source plane of each new slice
    sources.reserve(size_t(plan.count));
    for (long k = 0; k < plan.count; ++k) {
        const size_t source = plan.sources[size_t(k)];
        const DCMPix& slice = *slices[source];
        auto twin = std::make_shared<DCMPix>(slice);
        twin->setPwidth(w);
        twin->setPheight(h);
        sources.push_back(slice.fImage());
        twin->setfImage(block, size_t(k) * plane);
        twin->setTot(plan.count);
        twin->setFrameNo(k);
        twin->setID(k);
        const double offset = double(k) * plan.step;
        const double origin[3] = {origin0[0] + offset * plan.normal[0], origin0[1] + offset * plan.normal[1],
                                  origin0[2] + offset * plan.normal[2]};
        twin->setOriginDouble(origin);
        twin->setSliceLocation(location0 + plan.locationSign * offset);
        twin->setSliceInterval(plan.step);
        built.push_back(std::move(twin));
        newFiles.push_back(source < files.size() ? files[source] : nullptr);
    }
    copyPlanes(sources, block->data(), plane);
    *pixArray = std::move(built);
    for (size_t index = 0; index < pixArray->size(); ++index) {
        (*pixArray)[index]->setArrayPix(pixArray, short(index));
        (*pixArray)[index]->setID(long(index));
    }
    fileArray = std::move(newFiles);
    data = std::move(block);
    return true;
}

}  // namespace mx
