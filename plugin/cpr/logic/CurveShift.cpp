#include "plugin/cpr/logic/CurveShift.h"

#include <QPointF>

#include <cmath>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/QtLog.h"

namespace mx::cpr::CurveShift {

void moveNodes(CPRCurvedPath& curve, float dz) {
    const std::vector<N3Vector> nodes = curve.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        N3Vector node = nodes[i];
        node.z += double(dz);
        curve.moveNodeAtIndex(int(i), node);
    }
}

void moveNervePoints(QMap<QString, platform::Point2D>& points, const SectionImageSize& image, float dz) {
    if (!(image.spacingY > 0.0)) return;
    const double halfWidth = double(image.width) / 2.0;
    const double halfHeight = double(image.height) / 2.0;
    for (auto it = points.begin(); it != points.end(); ++it) {
        // Image pixels of the point (the image's origin without a positive spacing), moved down, and
        // back to relative coordinates.
        const QPointF p = image.spacingX > 0.0 ? QPointF(halfWidth + it.value().x / image.spacingX, halfHeight + it.value().y / image.spacingY)
                                               : QPointF();
        const QPointF moved(p.x(), p.y() + double(dz) / image.spacingY);
        it.value() = platform::Point2D{(moved.x() - halfWidth) * image.spacingX, (moved.y() - halfHeight) * image.spacingY};
    }
}

float relativeHeight(float topZ, float heightMm, float nodeZ) {
    if (!(heightMm > 0.0f)) return 0.0f;
    if (std::isinf(topZ) && topZ > 0) return 0.0f;
    const float middle = float(topZ - heightMm / 2.0f);
    // Downwards from the centre, as the image's rows count: the slider's action moves the curve by
    // minus its change, so a curve moved up by r (relative) has a place smaller by r.
    return float((middle - nodeZ) / (heightMm / 2.0f));
}

}  // namespace mx::cpr::CurveShift
