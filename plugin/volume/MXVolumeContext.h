#pragma once
// What the volume toolkit reads from the 3D view that calls it. The toolkit keeps no state of its
// own; every input that lives in the 3D view (memory budget, physical memory, cancel flags, the
// alert sink, the scan direction of the undercut fill, the guide type) comes in through this
// context, so that tests can inject a small budget and a deterministic cancel.
// Qt-free.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace mx {

// The largest voxel count (floats) a grid may have on a machine with up to 16,000,000,000 bytes
// of physical memory; twice that above.
inline constexpr int64_t MXVolumeDataMaxExtent = 700000000;
// Finest spacing a guide grid may use, in mm (used when a caller passes maxRes 0).
inline constexpr double MXTSDrillGuideMaxResolution = 0.02;

// Voxel value codes shared by the toolkit and its callers.
namespace VoxelCode {
inline constexpr float Outside = 0.0f;
inline constexpr float Inside = 2000.0f;
inline constexpr float InsideBoth = 2001.0f;
inline constexpr float WaxUpMask = 10000.0f;
inline constexpr float Forbidden = 100000.0f;
inline constexpr double IsoValue = 1000.0;
}  // namespace VoxelCode

struct MXVolumeContext {
    // Largest voxel count on machines with up to 16e9 bytes; tests inject a small one.
    int64_t maxExtent = MXVolumeDataMaxExtent;
    // Bytes of physical memory; defaults to the platform's reading.
    std::function<uint64_t()> physicalMemory;
    // Cancel flags of the guide build and of the undercut computation, polled at least once per
    // plane by every long loop. Owned by the caller; null means "never cancelled".
    //
    // A flag may stay set after the computation it cancelled has ended. A computation that must
    // not be cancelled by them (the wax-up, the surface volume of a model, the guide's preview
    // arch) runs on a copy without flags: MXVolumeToolkit toolkit(quiet) with
    // MXVolumeContext quiet = context.withoutCancelFlags().
    const std::atomic<bool>* cancelDrillGuide = nullptr;
    const std::atomic<bool>* cancelUndercuts = nullptr;
    // Cancel flag of the caller's own long computation (the wax-up, the model booleans), polled
    // as the two above; a computation that ignores the guide's and the undercuts' flags keeps it.
    const std::atomic<bool>* cancelWork = nullptr;
    // Shows a modal alert with a title and a message on the main thread without waiting for it
    // (the 3D view's alertWithLocalizedTitle:message:). Null: the alert is only logged.
    std::function<void(const std::string& title, const std::string& message)> alert;
    // The undercut fill scans every column from the top slice down; when set (the 3D view's
    // reverse-scan state), from the bottom slice up.
    bool reverseUndercutVolumeDataScan = false;
    // Guide type the caller builds for (0 none, 1 tooth-supported, 2 bone-supported).
    int drillGuideType = 0;

    // Called on the computing thread as a mesh extraction enters each of its stages ("Start image
    // data smoothing 1", "End image data smoothing 1", "Start image data smoothing 2", "End image
    // data smoothing 2", "Start iso-surface"), before the cancel check that follows. Null: nothing
    // is called. Tests raise a cancel flag here to cancel at an exact point.
    std::function<void(const char* stage)> stageReached;

    // Meshing from every second voxel (when the toolkit is set to) takes grids of any size and any
    // point count, not only those large enough to gain from it: tests use it on small scenes.
    bool meshEverySecondVoxelAtAnySize = false;

    // This context without cancel flags (everything else kept): the operations run on it always
    // complete, whatever the flags hold.
    MXVolumeContext withoutCancelFlags() const {
        MXVolumeContext copy = *this;
        copy.cancelDrillGuide = nullptr;
        copy.cancelUndercuts = nullptr;
        copy.cancelWork = nullptr;
        return copy;
    }

    bool drillGuideCancelled() const { return cancelDrillGuide && cancelDrillGuide->load(std::memory_order_relaxed); }
    bool undercutsCancelled() const { return cancelUndercuts && cancelUndercuts->load(std::memory_order_relaxed); }
    bool workCancelled() const { return cancelWork && cancelWork->load(std::memory_order_relaxed); }
};

}  // namespace mx
