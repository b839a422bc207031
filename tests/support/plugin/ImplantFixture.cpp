#include "tests/support/plugin/ImplantFixture.h"

#include "host/imaging/DCMPix.h"
#include "host/view2d/ROI.h"
#include "plugin/core/MXConstants.h"

namespace implantfx {

QString JawRunTest::place(N3Vector crest, double depth) {
    moveSectionThrough(crest);
    drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -depth)));
    EXPECT_TRUE(current() && current()->containsImplant());
    return filter->ftspKey();
}

double JawRunTest::panoramicWidthMm() const {
    const DCMPix* image = filter->cprView()->reformationView()->curDCM();
    return double(image->pwidth()) * image->pixelSpacingX();
}

ROIPtr JawRunTest::axisOnView() const {
    for (const ROIPtr& region : view->curRoiList())
        if (region && region->comments() == QLatin1String(mx::MXROICommentImplantGuideTitle)) return region;
    return nullptr;
}

}  // namespace implantfx
