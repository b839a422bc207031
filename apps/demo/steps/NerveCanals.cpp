// Both nerve canals traced at the canal centres.
#include "apps/demo/steps/Steps.h"

#include <cmath>
#include <optional>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXCprServices.h"

namespace mxdemo {

// Traces each canal by moving the transverse section to six places along it and adding the point
// where the canal crosses that section's plane. The section is moved first, because the crossing
// is computed from the curve's position as read back afterwards. Points go to the left list for
// the side "left" and to the right list for any other side. The result is true only when both
// lists hold something.
bool traceCanals(Demo& demo) {
    CPRCurvedPath* curve = demo.filter->curvedPath();
    for (const Canal& canal : demo.canals) {
        const bool left = canal.side == QLatin1String("left");
        int added = 0;
        const size_t count = canal.centreLine.size();
        for (int i = 0; i < 6 && count > 4; ++i) {
            // Both end points are left out: 13 points give the indices 1, 3, 5, 7, 9 and 11.
            const N3Vector aim = canal.centreLine[1 + size_t(i) * (count - 3) / 5];
            const float position = std::round(sectionThrough(*curve, aim) * 100.0f) / 100.0f;
            curve->setTransverseSectionPosition(position);
            settle(2);
            // Where the canal crosses this section's plane.
            const std::optional<N3Vector> crossing = canalCrossing(*curve, canal.centreLine, curve->transverseSectionPosition());
            if (!crossing) continue;
            const MyPoint p(imagePoint(*demo.transverseView, *curve, *crossing));
            if (left)
                mx::MXCprServices::shared()->addNervePointLeft(*demo.filter, p);
            else
                mx::MXCprServices::shared()->addNervePointRight(*demo.filter, p);
            ++added;
        }
        say(QStringLiteral("  %1 canal: %2 points").arg(canal.side).arg(added));
    }
    return !demo.filter->cprRecords().nervePointDicLeft.isEmpty() && !demo.filter->cprRecords().nervePointDicRight.isEmpty();
}

}  // namespace mxdemo
