/*
 * Keeps nerve canal radii usable and supports editing canals whose points are keyed by section
 * position written as text. Keys are parsed to floats to test whether a new section would jump
 * past the other side's canal and to find the sections around a position, between which a radius
 * is interpolated. Nothing is stored between calls; completeRadii alone changes its argument.
 */
#include "plugin/cpr/logic/NerveCanals.h"

#include <algorithm>
#include <cmath>

#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"

namespace mx::cpr {

float NerveCanals::boundedRadius(float radius) {
    // Infinity gets the default here, not the maximum.
    if (!std::isfinite(radius) || !(radius > 0.0f)) return MXNerveRadius;
    return std::min(radius, kMaximumRadius);
}

// Order is by text, so callers that read first and last as extremes need keys whose text order
// matches their numeric order.
QStringList NerveCanals::sortedKeys(const QStringList& keys) {
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return sorted;
}

bool NerveCanals::crossesOtherCanal(const QStringList& leftKeys, const QStringList& rightKeys, float section, bool right) {
    if (leftKeys.isEmpty() || rightKeys.isEmpty()) return false;
    const QStringList left = sortedKeys(leftKeys);
    const QStringList rightSorted = sortedKeys(rightKeys);
    const float lMin = left.first().toFloat(), lMax = left.last().toFloat();
    const float rMin = rightSorted.first().toFloat(), rMax = rightSorted.last().toFloat();
    const float s = section;
    // With right keys 10 to 20 and left keys 40 to 60, a right section at 65 crosses, one at 50
    // does not. Overlapping ranges never count as crossing.
    if (right) return (lMin > rMax && s > lMax) || (rMin > lMax && s < lMin);
    return (rMin > lMax && s > rMax) || (lMin > rMax && s < rMin);
}

void NerveCanals::completeRadii(const QStringList& sectionKeys, QMap<QString, float>& radii) {
    for (const QString& key : sectionKeys)
        if (!radii.contains(key)) radii.insert(key, MXNerveRadius);
    for (auto it = radii.begin(); it != radii.end(); ++it) {
        const float bounded = boundedRadius(it.value());
        // Also true for NaN, which equals nothing.
        if (bounded != it.value()) {
            platform::logError(QStringLiteral("nerve radius %1 of %2 out of bounds, %3 used").arg(it.value()).arg(it.key()).arg(bounded));
            it.value() = bounded;
        }
    }
}

std::optional<NerveCanals::Neighbours> NerveCanals::neighbours(const QStringList& keys, float s) {
    std::optional<float> below, above;
    for (const QString& key : sortedKeys(keys)) {
        const float value = key.toFloat();
        if (value < s) below = value;
        if (value > s && !above) above = value;
    }
    // Both comparisons are strict, so a found pair has below < above and interpolatedRadius never
    // divides by zero.
    if (!below || !above) return std::nullopt;
    return Neighbours{*below, *above};
}

float NerveCanals::interpolatedRadius(const Neighbours& around, float s, float rLo, float rHi) {
    const float lo = around.below, hi = around.above;
    // Between 10 and 20, s = 12 with radii 1 and 2 gives 0.8 + 0.4 = 1.2.
    return rLo * (hi - s) / (hi - lo) + rHi * (s - lo) / (hi - lo);
}

float NerveCanals::lengthBetween(QPointF a, QPointF b) { return float(std::hypot(b.x() - a.x(), b.y() - a.y())); }

QPointF NerveCanals::clampedDragLocation(QPointF p, QSizeF size) {
    double x = std::min(p.x(), size.width() - kDragInset), y = std::min(p.y(), size.height() - kDragInset);
    // Applied last, so the lower inset wins in an image narrower than two insets.
    x = std::max(x, kDragInset);
    y = std::max(y, kDragInset);
    return QPointF(x, y);
}

float NerveCanals::radiusForDrag(QPointF centre, QPointF imagePoint, double pixelSpacingX) {
    const float r = float(double(lengthBetween(centre, imagePoint)) * pixelSpacingX);
    // A drag of no length gives 0, which boundedRadius would replace with the default.
    return std::isfinite(r) ? std::min(r, kMaximumRadius) : kMaximumRadius;
}

}  // namespace mx::cpr
