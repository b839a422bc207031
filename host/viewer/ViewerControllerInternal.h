#pragma once
// State of a 2D viewer that its source files share: the region volumes built by roiVolume and the
// voxel values that roiSetPixels replaced.
#include <QtGlobal>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/records/ROI.h"
#include "host/viewer/ViewerController.h"

struct ViewerController::VolumeState {
    // The voxels of a region's volume: per image index, the covered pixel indices (ascending).
    struct Volume {
        ROIPtr roi;
        std::vector<std::pair<long, std::vector<size_t>>> voxels;
    };
    // One burn of one voxel: the region that burned it and the value it found there.
    struct Layer {
        const ROI* owner = nullptr;
        float before = 0.0f;
    };
    // The voxels a region burned (keys as below, possibly repeated); holds the region so that its
    // address stays unique while a backup refers to it.
    struct Burn {
        ROIPtr roi;
        std::vector<quint64> voxels;
    };

    // Voxel key: image index in the upper 24 bits, pixel index in the lower 40.
    static quint64 key(long image, size_t pixel) { return (quint64(image) << 40) | quint64(pixel); }
    static long imageOf(quint64 key) { return long(key >> 40); }
    static size_t pixelOf(quint64 key) { return size_t(key & ((quint64(1) << 40) - 1)); }

    std::map<const ROI*, Volume> volumes;
    // Per voxel, the burns in the order they happened (the last one is the value now).
    std::unordered_map<quint64, std::vector<Layer>> layers;
    std::map<const ROI*, Burn> burns;
};
