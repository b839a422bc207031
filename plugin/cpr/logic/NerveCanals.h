#pragma once
// cpr::NerveCanals — the rules of the nerve canals (were part of MaxillonPluginFilter): the radius
// bounds, the order of a canal's sections, the crossing rule between the two canals, the circle
// between two points, and the arithmetic of the nerve drags. No view, no run state: the callers pass
// the keys and values.
#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace mx::cpr {

class NerveCanals {
public:
    // The largest radius of a canal circle (mm).
    static constexpr float kMaximumRadius = 7.5f;
    // The nerve point of a drag stays this far inside the transverse view (view units).
    static constexpr double kDragInset = 15.0;

    // A stored radius kept within (0, 7.5] mm; MXNerveRadius when it is not a usable number.
    static float boundedRadius(float radius);
    // The section keys of a canal in their order along the arch curve.
    static QStringList sortedKeys(const QStringList& keys);
    // Whether a point at `section` on the right (`right`) or left canal would cross the other canal,
    // given the section keys of both canals (never when one of them is empty).
    static bool crossesOtherCanal(const QStringList& leftKeys, const QStringList& rightKeys, float section, bool right);
    // Every section of `sectionKeys` without a radius gets MXNerveRadius; a radius out of bounds is
    // bounded (with an error line).
    static void completeRadii(const QStringList& sectionKeys, QMap<QString, float>& radii);

    // The nearest section positions of a canal before and after `section` (strictly); nullopt when
    // the section lies before the first or after the last point.
    struct Neighbours {
        float below = 0.0f;
        float above = 0.0f;
    };
    static std::optional<Neighbours> neighbours(const QStringList& keys, float section);
    // The radius between two sections, linear in the section position.
    static float interpolatedRadius(const Neighbours& around, float section, float radiusBelow, float radiusAbove);

    // The distance between two points (single precision, as stored).
    static float lengthBetween(QPointF a, QPointF b);
    // A view point of a nerve point drag kept 15 view units inside every edge of a view of `size`
    // (the upper bound first, so 15 wins in a view narrower than 30).
    static QPointF clampedDragLocation(QPointF viewPoint, QSizeF size);
    // The radius (mm) of a nerve circle dragged to `imagePoint` about `centre`, at most 7.5.
    static float radiusForDrag(QPointF centre, QPointF imagePoint, double pixelSpacingX);
};

}  // namespace mx::cpr
