// The cuts of the 3D models and implants on the middle transverse view come from the run's 3D view:
// without a 3D window the cpr services leave the regions on the view as they are (a cut is only
// replaced or removed once a 3D view says what it is).
#include <QStringList>

#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/records/ROI.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/SectionOutlines.h"
#include "plugin/services/MXCprServices.h"

namespace {

class SectionOutlines : public implantfx::JawRunTest {
protected:
    size_t regionsCommented(const QString& comment) const {
        size_t n = 0;
        for (const ROIPtr& region : view->curRoiList()) n += region && region->comments() == comment;
        return n;
    }
};

TEST_F(SectionOutlines, WithoutA3DWindowTheCutsOnTheTransverseViewStay) {
    static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
    startOn(mandible);
    pluginfx::close3DWindow(filter);
    ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->getSRView() == nullptr; }));
    ASSERT_NE(filter->curvedPath(), nullptr);
    // One region of each model slot's cut and of the implant contours, as a closed 3D view left them.
    QStringList comments;
    for (int slot = 0; slot < 4; ++slot) comments << mx::cpr::SectionOutlines::modelComment(slot);
    comments << QString::fromLatin1(mx::MXROICommentImplantContourTitle);
    for (const QString& comment : comments) {
        auto region = std::make_shared<ROI>(ROITypeClosedPolygon, view->pixelSpacingX(), view->pixelSpacingY(), QPointF());
        region->setComments(comment);
        view->curRoiList().push_back(region);
    }

    mx::MXCprServices& cpr = *mx::MXCprServices::shared();
    cpr.displayTransverseViewModelOutlines(*filter);
    for (int slot = 0; slot < 4; ++slot) {
        cpr.displayTransverseViewOutlineForModelAtIndex(*filter, slot);
        cpr.displayTransverseViewUniqueOutlineForModelAtIndex(*filter, slot);
    }
    cpr.displayTransverseViewImplantOutline(*filter);
    cpr.displayTransverseViewICPModelUniqueOutline(*filter);
    cpr.deleteTransverseViewICPModelOutline(*filter);
    for (const QString& comment : comments) EXPECT_EQ(regionsCommented(comment), 1u) << comment.toStdString();
}

}  // namespace
