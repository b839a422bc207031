#include "tests/support/host/SurfaceFixtures.h"

#include <QGuiApplication>

#include <algorithm>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

namespace surfacefx {

std::shared_ptr<DCMPixList> blockSeries(float core) {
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

vtkPolyData* meshOf(vtkActor* actor) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    return mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
}

bool hasDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace surfacefx
