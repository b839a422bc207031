#include "host/records/MyPoint.h"

#include <cmath>

namespace {

// Point records are registered when the library loads, so that any archive holding region
// points can be read without further set-up.
const platform::RecordClassRegistration<MyPoint> registration(MyPoint::archiveName());

}  // namespace

MyPointPtr MyPoint::point(const QPointF& position) { return std::make_shared<MyPoint>(position); }

void MyPoint::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodePoint2D(platform::Point2D(position_), QStringLiteral("point"));
}

void MyPoint::decode(const platform::KeyedUnarchiver& unarchiver) {
    const platform::Point2D p = unarchiver.decodePoint2DForKey(QStringLiteral("point"));
    if (!(std::fabs(p.x) <= kMaxCoordinate) || !(std::fabs(p.y) <= kMaxCoordinate)) {
        unarchiver.fail(std::isfinite(p.x) && std::isfinite(p.y)
                            ? QStringLiteral("a region point lies beyond %1 pixels").arg(kMaxCoordinate, 0, 'f', 0)
                            : QStringLiteral("a region point is not a pair of finite numbers"));
        return;
    }
    position_ = p.toPointF();
}
