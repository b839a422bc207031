#pragma once
// A host 3D window for the plug-in's 3D view tests: an SRController (with its view) on a small
// synthetic CT series: 24 x 24 pixels of 1 mm, 12 slices 1 mm apart, air (-1000) with a block of
// 1500 in the middle, so that a first surface at 500 and a second at 1100 both exist. The
// controller renders its surfaces once when it is made (no display needed).
#include <memory>

#include "host/surface/SRController.h"
#include "tests/support/host/SurfaceFixtures.h"

namespace mxtest {

// A controller with both surfaces of the block (full resolution, no decimation or smoothing).
inline std::unique_ptr<SRController> blockController() {
    auto controller = std::make_unique<SRController>(surfacefx::blockSeries(), nullptr, QStringLiteral("BLOCK^PHANTOM"));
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
