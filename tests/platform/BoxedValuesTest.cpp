/*
 * Checks that points and pointer addresses behave as plain values: in comparisons, as keys of Qt
 * and standard hash containers, and inside a QVariant. Equality and hash are tested together,
 * since a container finds a key again only when both agree. Signed zeros count as one value and so
 * do NaNs, unlike the built-in comparison of doubles, where NaN differs even from itself.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "platform/BoxedValues.h"

using platform::Point2D;
using platform::Point3D;
using platform::PointerBox;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(BoxedValues, PointsCompareByValueWithSignedZeroAndNaNFolded) {
    EXPECT_EQ(Point2D(1.5, -2.0), Point2D(1.5, -2.0));
    // The second y is the very next double beyond -2.0, so equality has no tolerance: only zeros
    // and NaNs are folded.
    EXPECT_NE(Point2D(1.5, -2.0), Point2D(1.5, -2.0000000000000004));
    EXPECT_EQ(Point2D(0.0, 1.0), Point2D(-0.0, 1.0));
    EXPECT_EQ(Point3D(kNaN, 1, 2), Point3D(-kNaN, 1, 2));
    EXPECT_NE(Point3D(1, 2, 3), Point3D(1, 2, 4));
    // 0.0 and -0.0 differ in their sign bit, so a hash over the raw bytes would part two equal
    // points.
    EXPECT_EQ(platform::hashValue(Point2D(0.0, 0.0)), platform::hashValue(Point2D(-0.0, -0.0)));
    EXPECT_EQ(platform::hashValue(Point3D(kNaN, 0, 0)), platform::hashValue(Point3D(-kNaN, 0, 0)));
}

TEST(BoxedValues, PointsAreFoundAgainAsKeysOfEveryContainer) {
    QHash<Point3D, int> qhash;
    std::unordered_map<Point3D, int> stdmap;
    QSet<Point2D> qset;
    std::unordered_set<Point2D> stdset;
    for (int i = 0; i < 200; ++i) {
        // Every third key holds a NaN, which could be stored but never found again if points
        // compared their doubles with the plain ==.
        const Point3D p(i * 0.1, -i * 0.25, i % 3 == 0 ? kNaN : double(i));
        qhash.insert(p, i);
        stdmap[p] = i;
        qset.insert(Point2D(i * 0.1, 1.0));
        stdset.insert(Point2D(i * 0.1, 1.0));
    }
    for (int i = 0; i < 200; ++i) {
        const Point3D p(i * 0.1, -i * 0.25, i % 3 == 0 ? kNaN : double(i));
        EXPECT_EQ(qhash.value(p, -1), i);
        EXPECT_EQ(stdmap.at(p), i);
        EXPECT_TRUE(qset.contains(Point2D(i * 0.1, 1.0)));
        EXPECT_EQ(stdset.count(Point2D(i * 0.1, 1.0)), 1u);
    }
    // The key stored for i = 1 is (0.1, -0.25, 1.0); a different z alone must make it a miss.
    EXPECT_FALSE(qhash.contains(Point3D(0.1, -0.25, 2.0)));
}

TEST(BoxedValues, PointerBoxesAreDictionaryKeysByAddress) {
    int actorA = 0, actorB = 0;
    QHash<PointerBox, QString> names;
    names.insert(PointerBox::of(&actorA), "A");
    names.insert(PointerBox::of(&actorB), "B");
    std::unordered_map<PointerBox, int> counts;
    counts[PointerBox::of(&actorA)] += 1;
    // A second box made from the same address finds the first one's entry, so the count reaches 2.
    counts[PointerBox::of(&actorA)] += 1;

    EXPECT_EQ(names.value(PointerBox::of(&actorA)), "A");
    EXPECT_EQ(names.value(PointerBox::of(&actorB)), "B");
    EXPECT_EQ(counts.at(PointerBox::of(&actorA)), 2);
    EXPECT_EQ(PointerBox::of(&actorA).pointer<int>(), &actorA);
    EXPECT_TRUE(PointerBox().isNull());
    EXPECT_NE(PointerBox::of(&actorA), PointerBox::of(&actorB));
}

TEST(BoxedValues, BoxedValuesLiveInVariantsAndCompareThere) {
    int viewer = 0;
    const QVariant point = platform::boxed(Point2D(3, 4));
    EXPECT_EQ(point.value<Point2D>(), Point2D(3, 4));
    EXPECT_TRUE(point == platform::boxed(Point2D(3, 4)));
    EXPECT_FALSE(point == platform::boxed(Point2D(3, 5)));
    EXPECT_TRUE(platform::boxed(Point3D(1, 2, 3)) == platform::boxed(Point3D(1, 2, 3)));

    const QVariant box = platform::boxedPointer(&viewer);
    EXPECT_TRUE(box == platform::boxedPointer(&viewer));
    EXPECT_EQ(platform::unboxedPointer<int>(box), &viewer);
    // A variant holding something other than a boxed pointer gives null; the number 42 is not
    // taken for an address.
    EXPECT_EQ(platform::unboxedAddress(QVariant(42)), nullptr);
    EXPECT_EQ(platform::unboxedAddress(QVariant()), nullptr);

    QVariantList list{point, box};
    // indexOf compares variants, so a freshly boxed pointer finds the stored one and passes over
    // the point at index 0.
    EXPECT_EQ(list.indexOf(platform::boxedPointer(&viewer)), 1);
}

TEST(BoxedValues, Point3DConvertsFromAndToThreeDoubles) {
    const double xyz[3] = {1.5, -2.0, 30.0};
    const Point3D p = Point3D::fromArray(xyz);
    double out[3] = {0, 0, 0};
    p.toArray(out);
    EXPECT_EQ(p, Point3D(1.5, -2.0, 30.0));
    EXPECT_EQ(out[2], 30.0);
    EXPECT_EQ(Point2D(QPointF(1.25, 2.5)).toPointF(), QPointF(1.25, 2.5));
}
