#include "plugin/plan/MX3DPoint.h"

namespace mx {

void MX3DPoint::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeDouble(x_, QStringLiteral("x"));
    archiver.encodeDouble(y_, QStringLiteral("y"));
    archiver.encodeDouble(z_, QStringLiteral("z"));
}

void MX3DPoint::decode(const platform::KeyedUnarchiver& unarchiver) {
    x_ = unarchiver.decodeDoubleForKey(QStringLiteral("x"));
    y_ = unarchiver.decodeDoubleForKey(QStringLiteral("y"));
    z_ = unarchiver.decodeDoubleForKey(QStringLiteral("z"));
}

namespace {
const platform::RecordClassRegistration<MX3DPoint> registration(MX3DPoint::className());
}  // namespace

}  // namespace mx
