#include "plugin/plan/MXArticulator.h"

#include <cmath>
#include <numbers>

namespace mx {

namespace {

bool isNumber(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

}  // namespace

MXArticulator::MXArticulator() {
    // The posterior occlusal points of a new articulator: 20 mm to each side of the incisal point,
    // 45 mm behind it, on an occlusal plane tilted by 10 degrees.
    const double rise = 45.0 / std::tan(std::numbers::pi / 2.0 - 10.0 * std::numbers::pi / 180.0);
    occPoint1 = {bonwillPoint.x - 20.0, bonwillPoint.y + 45.0, bonwillPoint.z + rise};
    occPoint2 = {bonwillPoint.x + 20.0, bonwillPoint.y + 45.0, bonwillPoint.z + rise};
}

QVariantList MXArticulator::getArticulatorProperties() const {
    return {interCondylarDistance, bonwillSideDistance, condylarAngle, balkwillAngle, sideShift, angleZ,
            biteOpening,           biteProtrusion,      biteLaterotrusion, bonwillPoint.x, bonwillPoint.y,
            bonwillPoint.z,        occPoint1.x,         occPoint1.y,    occPoint1.z,     occPoint2.x,
            occPoint2.y,           occPoint2.z,         QVariant(isMaxillary)};
}

void MXArticulator::setArticulatorPropertiesWithArray(const QVariantList& properties) {
    if (properties.size() != kNumberOfProperties) return;
    for (const QVariant& value : properties)
        if (!isNumber(value)) return;
    auto at = [&properties](int index) { return properties.at(index).toDouble(); };
    interCondylarDistance = at(0);
    bonwillSideDistance = at(1);
    condylarAngle = at(2);
    balkwillAngle = at(3);
    sideShift = at(4);
    angleZ = at(5);
    biteOpening = at(6);
    biteProtrusion = at(7);
    biteLaterotrusion = at(8);
    bonwillPoint = {at(9), at(10), at(11)};
    occPoint1 = {at(12), at(13), at(14)};
    occPoint2 = {at(15), at(16), at(17)};
    isMaxillary = at(18) != 0.0;
}

}  // namespace mx
