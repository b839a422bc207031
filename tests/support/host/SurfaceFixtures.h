#pragma once
// Helpers of the tests that look at rendered surfaces: a small block series to extract surfaces
// from (inline: the benchmarks use it without the library), the mesh an actor shows, and whether
// the program renders on a real X display.
#include <algorithm>
#include <memory>

#include "host/imaging/DCMPix.h"

class vtkActor;
class vtkPolyData;

namespace surfacefx {

// 24 x 24 pixels of 1 mm, 12 slices 1 mm apart from z = 0, x and y from -12 mm: air (-1000) with a
// block of 1500 (columns and rows 6 to 17, slices 3 to 8) and, inside it, a core of `core` (columns
// and rows 10 to 13); by default the core is the block's own value.
inline std::shared_ptr<DCMPixList> blockSeries(float core = 1500.0f) {
    constexpr int width = 24, height = 24, slices = 12;
    constexpr size_t plane = size_t(width) * height;
    auto list = std::make_shared<DCMPixList>();
    auto block = PixelData::allocate(plane * slices);
    std::fill_n(block->data(), plane * slices, -1000.0f);
    for (int k = 3; k < 9; ++k)
        for (int j = 6; j < 18; ++j)
            for (int i = 6; i < 18; ++i)
                block->data()[size_t(k) * plane + size_t(j) * width + size_t(i)] = (i > 9 && i < 14 && j > 9 && j < 14) ? core : 1500.0f;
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

// The polygon mesh a surface actor's mapper draws (null for no actor or another kind of mapper).
vtkPolyData* meshOf(vtkActor* actor);

// True when the program runs on an X display (MX_TEST_DISPLAY=1 under Xvfb), false offscreen,
// where rendering tests skip.
bool hasDisplay();

}  // namespace surfacefx
