/*
 * Counts voxel changes in a viewer's series and places implants by simulated mouse drawing. The
 * copy from voxels() is the baseline for both changedVoxels() overloads, which pair values by
 * position alone. The JawRunTest methods use the view and records that startOn() sets up, so it
 * must run first.
 */
#include "tests/support/plugin/ImplantFixture.h"

#include "host/imaging/DCMPix.h"
#include "host/viewer/ViewerController.h"
#include "host/records/ROI.h"
#include "plugin/core/MXConstants.h"

namespace implantfx {

std::vector<float> voxels(const ViewerController& viewer) {
    size_t count = 0;
    for (const auto& pix : *viewer.pixList()) count += size_t(pix->pwidth()) * size_t(pix->pheight());
    std::vector<float> out;
    out.reserve(count);
    for (const auto& pix : *viewer.pixList()) out.insert(out.end(), pix->fImage(), pix->fImage() + pix->pwidth() * pix->pheight());
    return out;
}

size_t changedVoxels(const std::vector<float>& before, const std::vector<float>& after) {
    size_t n = 0;
    // Values past the shorter copy's end are not counted, so a size change goes unnoticed here.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) n += before[i] != after[i];
    return n;
}

size_t changedVoxels(const std::vector<float>& before, const ViewerController& viewer) {
    size_t n = 0, index = 0;
    for (const auto& pix : *viewer.pixList()) {
        const float* values = pix->fImage();
        const size_t count = size_t(pix->pwidth()) * size_t(pix->pheight());
        // `index` runs on across slices, matching the order in which voxels() appended them.
        for (size_t i = 0; i < count && index < before.size(); ++i, ++index) n += before[index] != values[i];
    }
    return n;
}

QString JawRunTest::place(N3Vector crest, double depth) {
    // Must precede the drawing: drawAxis() converts patient points to image points on the current
    // section.
    moveSectionThrough(crest);
    // With depth 14, a crest at z = 20 gives an apex at z = 6.
    drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -depth)));
    EXPECT_TRUE(current() && current()->containsImplant());
    return filter->implantRecords().ftspKey;
}

double JawRunTest::panoramicWidthMm() const {
    const DCMPix* image = filter->cprRecords().cprView.data()->reformationView()->curDCM();
    return double(image->pwidth()) * image->pixelSpacingX();
}

ROIPtr JawRunTest::axisOnView() const {
    for (const ROIPtr& region : view->curRoiList())
        if (region && region->comments() == QLatin1String(mx::MXROICommentImplantGuideTitle)) return region;
    return nullptr;
}

}  // namespace implantfx
