#include "plugin/guide/logic/SurfaceVolume.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "plugin/plan/MXDrillGuide.h"

namespace mx::guide {

// The record and the volume toolkit name the finest tooth-supported spacing each on their own.
static_assert(MXDrillGuide::kTSMaxResolution == MXTSDrillGuideMaxResolution);

SurfaceVolume::Executor SurfaceVolume::dispatchExecutor() {
    return Executor{[](Task task) { platform::Dispatch::globalAsync(std::move(task), platform::QueuePriority::High); },
                    [](Task task) { platform::Dispatch::mainAsync(std::move(task)); }};
}

SurfaceVolume::SurfaceVolume(Executor executor, Hooks hooks) : executor_(std::move(executor)), hooks_(std::move(hooks)) {}

std::shared_ptr<SurfaceVolume> SurfaceVolume::create(Executor executor, Hooks hooks) {
    return std::shared_ptr<SurfaceVolume>(new SurfaceVolume(std::move(executor), std::move(hooks)));
}

void SurfaceVolume::compute() { platform::log("SurfaceVolume::compute not available yet"); }

void SurfaceVolume::discard() {
    volume_.reset();
    readyType_ = 0;
}

void SurfaceVolume::reset() {
    discardRequested_ = false;
    relaunchRequested_ = false;
    previewAfter_ = false;
}

std::shared_ptr<const MXVolumeData> SurfaceVolume::volume() const { return volume_; }

long SurfaceVolume::readyType() const { return readyType_; }

long SurfaceVolume::computingType() const { return computingType_; }

bool SurfaceVolume::isComputing() const { return computing_; }

void SurfaceVolume::requestPreviewAfter() { previewAfter_ = true; }

bool SurfaceVolume::previewAfterRequested() const { return previewAfter_; }

std::shared_ptr<MXVolumeData> SurfaceVolume::computeVolume(const SurfaceSource&, MXVolumeContext&, Outcome* outcome) {
    platform::log("SurfaceVolume::computeVolume not available yet");
    if (outcome) *outcome = Outcome::NoSurface;
    return nullptr;
}

}  // namespace mx::guide
