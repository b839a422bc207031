/*
 * Tests whether QVariant values can be a plan's numbers, points and tooth poses. The stored type
 * is checked before any conversion, because QVariant would otherwise turn a foreign type into a
 * converted or default value. NaN then fails at the range comparisons.
 */
#include "plugin/plan/MXPlanValues.h"

#include <cmath>

#include "platform/BoxedValues.h"

namespace mx::planvalues {

std::optional<double> number(const QVariant& value) {
    switch (value.userType()) {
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
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

bool isCoordinate(double value) { return inRange(value, -kMaxCoordinate, kMaxCoordinate); }

bool isPoint(const QVariant& value) {
    if (value.userType() != qMetaTypeId<platform::Point3D>()) return false;
    const auto p = value.value<platform::Point3D>();
    return isCoordinate(p.x) && isCoordinate(p.y) && isCoordinate(p.z);
}

qsizetype firstInvalidPoint(const QVariantList& points) {
    for (qsizetype i = 0; i < points.size(); ++i)
        if (!isPoint(points.at(i))) return i;
    return -1;
}

bool isToothPose(const QVariant& value) {
    if (value.userType() != QMetaType::QVariantList) return false;
    const QVariantList list = value.toList();
    if (list.size() != 10) return false;
    double v[9];
    for (int i = 0; i < 9; ++i) {
        const std::optional<double> n = number(list.at(i));
        if (!n) return false;
        v[i] = *n;
    }
    // Three parallel triples: for i = 1 this tests v[1], v[4] and v[7].
    for (int i = 0; i < 3; ++i)
        if (!isCoordinate(v[i]) || !inRange(v[3 + i], -kMaxAngle, kMaxAngle) || !inRange(v[6 + i], kMinScale, kMaxScale)) return false;
    const QVariant& selected = list.at(9);
    return selected.userType() == QMetaType::Bool || number(selected).has_value();
}

QString replaced(const QString& what, double now) { return QStringLiteral("%1 (now %2)").arg(what, QString::number(now, 'g', 6)); }

}  // namespace mx::planvalues
