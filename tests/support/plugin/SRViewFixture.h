#pragma once
// A host 3D window for the plug-in's 3D view tests: an SRController (with its view) on a small
// synthetic CT series: 24 x 24 pixels of 1 mm, 12 slices 1 mm apart, air (-1000) with a block of
// 1500 in the middle, so that a first surface at 500 and a second at 1100 both exist. The
// controller renders its surfaces once when it is made (no display needed).
#include <algorithm>
#include <memory>

#include "host/imaging/DCMPix.h"
#include "host/surface/SRController.h"

namespace mxtest {

inline std::shared_ptr<DCMPixList> blockSeries() {
    constexpr int width = 24, height = 24, slices = 12;
    constexpr size_t plane = size_t(width) * height;
    auto list = std::make_shared<DCMPixList>();
    auto block = PixelData::allocate(plane * slices);
    std::fill_n(block->data(), plane * slices, -1000.0f);
    for (int k = 3; k < 9; ++k)
        for (int j = 6; j < 18; ++j)
            for (int i = 6; i < 18; ++i) block->data()[size_t(k) * plane + size_t(j) * width + size_t(i)] = 1500.0f;
    for (int k = 0; k < slices; ++k) {
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(width);
        pix->setPheight(height);
        pix->setfImage(block, size_t(k) * plane);
        pix->setPixelSpacingX(1.0);
        pix->setPixelSpacingY(1.0);
        const double origin[3] = {-12.0, -12.0, double(k)};
        pix->setOriginDouble(origin);
        pix->setTot(slices);
        pix->setFrameNo(k);
        list->push_back(pix);
    }
    for (size_t n = 0; n < list->size(); ++n) (*list)[n]->setArrayPix(list, short(n));
    return list;
}

// A controller with both surfaces of the block (full resolution, no decimation or smoothing).
inline std::unique_ptr<SRController> blockController() {
    auto controller = std::make_unique<SRController>(blockSeries(), nullptr, QStringLiteral("BLOCK^PHANTOM"));
    controller->setResolution(1.0f);
    controller->setShouldDecimate(false);
    controller->setShouldSmooth(false);
    controller->setFirstSurface(500.0f);
    controller->setSecondSurface(1100.0f);
    controller->setUseFirstSurface(true);
    controller->setUseSecondSurface(true);
    controller->renderSurfaces();
    return controller;
}

}  // namespace mxtest
