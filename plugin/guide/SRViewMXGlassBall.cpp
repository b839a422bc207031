#include "plugin/guide/SRViewMXGlassBall.h"

#include "platform/BoxedValues.h"
#include "plugin/guide/MXGuideViewState.h"

namespace mx {

SRViewMXGlassBall::SRViewMXGlassBall(SRView* view) : view_(view) { Q_ASSERT(view); }

std::optional<QVariantList> SRViewMXGlassBall::getGlassBallPoint3DPositionArray() const {
    return MXSRViewPlanState::forView(view_).feature<MXGuideViewState>().glassBallPositions;
}

QVariantList& SRViewMXGlassBall::glassBallPoint3DPositionArray() { return MXSRViewPlanState::forView(view_).feature<MXGuideViewState>().glassBallPositions; }

void SRViewMXGlassBall::restoreGlassBall3DPositionArrayWithArray(const QVariantList& points) {
    QVariantList& markers = MXSRViewPlanState::forView(view_).feature<MXGuideViewState>().glassBallPositions;
    markers.clear();
    for (const QVariant& value : points)
        if (value.userType() == qMetaTypeId<platform::Point3D>()) markers.append(value);
}

}  // namespace mx
