// The slice interval check and the rebuild of an unevenly spaced series (see the header).
#include "plugin/cpr/ViewerControllerMXAdd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "host/viewer/ViewerController.h"
#include "platform/QtLog.h"

namespace mx {

namespace {

// The layout of a rebuilt series: the source slices in order along the normal, how many copies
// each one gives, the step and the normal.
struct ResamplePlan {
    std::vector<size_t> order;      // source indexes, in order along the normal
    std::vector<long> copies;       // copies of order[i] (1 + the slices put into the gap after it)
    long count = 0;                 // N, the slices of the rebuilt series
    double step = 0.0;              // mm between generated slices
    double normal[3] = {0, 0, 1};
    double locationSign = 1.0;      // the slice locations grow (+1) or shrink (-1) along the order
};

double projection(const DCMPix& pix, const double normal[3]) {
    return pix.originX() * normal[0] + pix.originY() * normal[1] + pix.originZ() * normal[2];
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
    plan.order.resize(slices.size());
    std::iota(plan.order.begin(), plan.order.end(), size_t(0));
    std::vector<double> position(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) position[i] = projection(*slices[i], plan.normal);
    std::stable_sort(plan.order.begin(), plan.order.end(), [&](size_t a, size_t b) { return position[a] < position[b]; });
    plan.step = position[plan.order[1]] - position[plan.order[0]];
    if (!(plan.step > 1e-3)) {
        failure = QStringLiteral("the first two slices coincide: no step to measure");
        return false;
    }
    const double firstLocation = slices[plan.order.front()]->sliceLocation();
    const double lastLocation = slices[plan.order.back()]->sliceLocation();
    plan.locationSign = lastLocation < firstLocation ? -1.0 : 1.0;
    plan.copies.assign(slices.size(), 1);
    plan.count = 0;
    for (size_t i = 0; i < plan.order.size(); ++i) {
        if (i + 1 < plan.order.size()) {
            const double gap = position[plan.order[i + 1]] - position[plan.order[i]];
            const double steps = std::round(gap / plan.step);
            if (!std::isfinite(steps) || steps > double(ViewerControllerMXAdd::kMaxResampledSlices)) {
                failure = QStringLiteral("too many slices for the measured step");
                return false;
            }
            plan.copies[i] = std::max(1L, long(steps));
        }
        plan.count += plan.copies[i];
        if (plan.count > ViewerControllerMXAdd::kMaxResampledSlices) {
            failure = QStringLiteral("too many slices for the measured step");
            return false;
        }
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
                                                      std::shared_ptr<PixelData>& data) const {
    if (!viewer_ || !viewer_->pixList()) return false;
    return resample(*viewer_->pixList(), viewer_->fileList(), pixArray, fileArray, data);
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
    const DCMPix& first = *slices[plan.order.front()];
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
    long k = 0;
    for (size_t i = 0; i < plan.order.size(); ++i) {
        const size_t source = plan.order[i];
        const DCMPix& slice = *slices[source];
        const float* pixels = slice.fImage();
        for (long j = 0; j < plan.copies[i]; ++j, ++k) {
            auto twin = std::make_shared<DCMPix>(slice);
            twin->setPwidth(w);
            twin->setPheight(h);
            sources.push_back(pixels);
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
