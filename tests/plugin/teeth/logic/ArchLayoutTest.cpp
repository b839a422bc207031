// The layout of an arch of teeth along a 15-node tooth-arch curve: tooth and shape numbers, the
// pose of each tooth, custom positions, the middle offset, the turn of bent-back molars and the
// cases that lay out nothing or stop early.
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/records/CPRCurvedPath.h"
#include "platform/Log.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/logic/ArchLayout.h"
#include "tests/plugin/teeth/logic/ArchCurves.h"

namespace archlayouttest {

using mx::MX3DTeeth;
using mx::teeth::ArchLayoutResult;
using mx::teeth::ArchLayoutStop;
using mx::teeth::ArchToothPose;
using mx::teeth::layOutArch;

const std::array<double, 3> kScale{1.1, 1.2, 1.3};

std::unique_ptr<MX3DTeeth> recordOn(std::unique_ptr<CPRCurvedPath> curve, bool maxillary = true) {
    auto teeth = std::make_unique<MX3DTeeth>();
    teeth->isMaxillary = maxillary;
    teeth->curvedPath = std::move(curve);
    return teeth;
}

ArchLayoutResult layOut(const MX3DTeeth& teeth, int n, bool maxillary, const mx::teeth::ShapeBounds& bounds = archcurves::standardBounds) {
    return layOutArch(teeth, n, maxillary, kScale, bounds);
}

QStringList toothNumbers(const ArchLayoutResult& r) {
    QStringList list;
    for (const ArchToothPose& p : r.teeth) list << p.toothNumber;
    return list;
}

QStringList shapeNumbers(const ArchLayoutResult& r) {
    QStringList list;
    for (const ArchToothPose& p : r.teeth) list << p.shapeNumber;
    return list;
}

const ArchToothPose* poseOf(const ArchLayoutResult& r, const QString& toothNumber) {
    for (const ArchToothPose& p : r.teeth)
        if (p.toothNumber == toothNumber) return &p;
    return nullptr;
}

double degrees(N3Vector u, N3Vector v) {
    return std::acos(N3VectorDotProduct(N3VectorNormalize(u), N3VectorNormalize(v))) * 180.0 / M_PI;
}

// Elevation (degrees) of the line from a to b above the horizontal plane.
double elevation(N3Vector a, N3Vector b) {
    const N3Vector d = N3VectorNormalize(N3VectorSubtract(b, a));
    return std::asin(d.z) * 180.0 / M_PI;
}

QStringList split(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); }

TEST(ArchLayoutNumbers, TeethAndShapesPerJawAndCount) {
    const struct {
        bool maxillary;
        int n;
        const char* shape;
        const char* teeth;
        const char* shapes;
    } cases[] = {
        {true, 2, "1", "11 21", "111 211"},
        {true, 13, "1", "11 12 13 14 15 16 21 22 23 24 25 26 27", "111 121 131 141 141 161 211 221 231 241 241 261 271"},
        {true, 14, "1", "11 12 13 14 15 16 17 21 22 23 24 25 26 27",
         "111 121 131 141 141 161 171 211 221 231 241 241 261 271"},
        {true, 3, "", "11 21 22", "11 21 22"},
        {false, 2, "1", "41 31", "411 311"},
        {false, 13, "2", "41 42 43 44 45 46 31 32 33 34 35 36 37", "412 422 432 442 452 462 312 322 332 342 352 362 372"},
        {false, 14, "1", "41 42 43 44 45 46 47 31 32 33 34 35 36 37",
         "411 421 431 441 451 461 471 311 321 331 341 351 361 371"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.maxillary ? " maxillary" : " mandibular"));
        auto teeth = recordOn(archcurves::parabola(), c.maxillary);
        teeth->toothShapeNumber = QString::fromLatin1(c.shape);
        const ArchLayoutResult r = layOut(*teeth, c.n, c.maxillary);
        EXPECT_EQ(r.stop, ArchLayoutStop::None);
        EXPECT_EQ(toothNumbers(r), split(c.teeth));
        EXPECT_EQ(shapeNumbers(r), split(c.shapes));
        // The first side runs from the middle towards the curve's start, the second towards its end.
        for (std::size_t j = 0; j + 1 < r.teeth.size(); ++j) {
            const ArchToothPose& a = r.teeth[j];
            const ArchToothPose& b = r.teeth[j + 1];
            if (a.secondSide == b.secondSide) {
                EXPECT_TRUE(a.secondSide ? b.curvePosition > a.curvePosition : b.curvePosition < a.curvePosition);
            }
        }
        // Widths in arch order: the first side's outermost tooth first.
        const QVariantList widths = r.widths(r.teeth.size());
        ASSERT_EQ(widths.size(), c.n);
        EXPECT_DOUBLE_EQ(widths.front().toDouble(), r.teeth[c.n / 2 - 1].width);
        EXPECT_DOUBLE_EQ(widths.back().toDouble(), r.teeth.back().width);
        EXPECT_DOUBLE_EQ(widths[c.n / 2 - 1].toDouble(), r.teeth.front().width);
        double sum = 0;
        for (const QVariant& w : widths) sum += w.toDouble();
        EXPECT_NEAR(r.widthSum, sum, 1e-9);
    }
}

TEST(ArchLayoutNumbers, CountsOutsideTwoToFourteenAndWrongCurvesLayNothing) {
    auto teeth = recordOn(archcurves::parabola());
    for (const int n : {-1, 0, 1, 15, 16}) {
        platform::LogCapture log;
        const ArchLayoutResult r = layOut(*teeth, n, true);
        EXPECT_EQ(r.stop, ArchLayoutStop::NumberOfTeeth) << n;
        EXPECT_TRUE(r.teeth.empty()) << n;
        EXPECT_FALSE(log.contains("Teeth path number of nodes")) << n;
    }
    for (const int n : {2, 14}) EXPECT_EQ(layOut(*teeth, n, true).teeth.size(), std::size_t(n));

    // A curve of 14 or 16 nodes, an empty curve and no curve: logged with their node count.
    const struct {
        int nodes;
        bool curve;
    } curves[] = {{14, true}, {16, true}, {0, true}, {0, false}};
    for (const auto& c : curves) {
        auto other = std::make_unique<MX3DTeeth>();
        if (c.curve) {
            other->curvedPath = std::make_unique<CPRCurvedPath>();
            for (int k = 0; k < c.nodes; ++k) other->curvedPath->addPatientNode(N3VectorMake(k, 0.01 * k * k, 0));
        }
        platform::LogCapture log;
        const ArchLayoutResult r = layOut(*other, 14, true);
        EXPECT_EQ(r.stop, ArchLayoutStop::NodeCount);
        EXPECT_TRUE(r.teeth.empty());
        EXPECT_TRUE(log.contains("Maxillon : **** Teeth path number of nodes " + std::to_string(c.nodes))) << c.nodes;
    }
}

TEST(ArchLayoutNumbers, StopsAtTheFirstMissingShape) {
    auto teeth = recordOn(archcurves::parabola());
    QStringList asked;
    const ArchLayoutResult r = layOut(*teeth, 14, true, [&asked](const QString& shape) -> std::optional<std::array<double, 6>> {
        asked << shape;
        if (shape == QLatin1String("161")) return std::nullopt;
        return archcurves::standardBounds(shape);
    });
    EXPECT_EQ(r.stop, ArchLayoutStop::MissingShape);
    EXPECT_EQ(toothNumbers(r), split("11 12 13 14 15"));
    EXPECT_EQ(asked, split("111 121 131 141 141 161"));
    EXPECT_EQ(r.widths(r.teeth.size()).size(), 5);
    // The widths of the first three teeth (11, 12, 13 of the first side), outermost first.
    const QVariantList three = r.widths(3);
    ASSERT_EQ(three.size(), 3);
    EXPECT_DOUBLE_EQ(three[0].toDouble(), r.teeth[2].width);
    EXPECT_DOUBLE_EQ(three[2].toDouble(), r.teeth[0].width);
    EXPECT_TRUE(r.widths(0).isEmpty());
}

// Tooth 21 (second side, central incisor), 13 (first side, canine) and 16 (first side, first
// molar) on a curve whose sides and canines' line are inclined, with every arch setting away from
// its default, against the rules worked out by hand.
TEST(ArchLayoutPose, OneToothOfEachKindAgainstAHandComputation) {
    auto teeth = recordOn(archcurves::parabola(0.1, 0.002));
    teeth->xTilt = 1.0;
    teeth->incisorsVersionAngleLevel = 0.1;
    teeth->postTeethVersionAngleLevel = 0.2;
    teeth->incisorsZLevel = 0.3;
    teeth->interIncisalZLevel = 0.6;
    teeth->interProximalOffset = 0.2;
    const ArchLayoutResult r = layOut(*teeth, 14, true);
    ASSERT_EQ(r.stop, ArchLayoutStop::None);

    const CPRCurvedPath& curve = *teeth->curvedPath;
    const std::vector<N3Vector>& n = curve.nodes();
    const double sx = kScale[0], sy = kScale[1], sz = kScale[2];
    const double length = curve.bezierPath().length();
    // The reference angles: F the canines' line, S1 and S2 the sides, against the horizontal.
    const double F = elevation(n[4], n[10]);
    const double S1 = elevation(n[0], n[4]);
    const double S2 = elevation(n[14], n[10]);
    ASSERT_GT(std::fabs(F), 1.0);
    ASSERT_GT(std::fabs(S1 - S2), 1.0);
    // The middle: node 7 (the path point nearest it is the node itself).
    const double middle = curve.relativePositionForNodeAtIndex(7);
    const auto width = [&](double standard) { return standard * sx * 0.95 + 0.2; };
    const auto turnAt = [&](double r) {
        const double t = curve.bezierPath().relativePositionClosestToVector(curve.bezierPath().vectorAtRelativePosition(r));
        return 90.0 + degrees(curve.bezierPath().tangentAtRelativePosition(t), N3VectorMake(0, -1, 0));
    };

    struct Expected {
        const char* tooth;
        double position;  // relative position on the curve
        std::array<double, 3> origin;
        double rotateX, rotateY, height;
    };
    const double w11 = width(6.61), w12 = width(5.91), w13 = width(7.3), w14 = width(6.32), w15 = width(6.32), w16 = width(9.67);
    const double v1 = -F * (1 - 2 * 0.2);  // first side's inclination of the back teeth
    const double covered13 = (w11 - 0.1 * sx) + w12;
    const double covered16 = covered13 + (w13 - 0.1 * sx) + (w14 - 0.2 * sx) + (w15 - 0.2 * sx);
    const Expected expected[] = {
        {"21", middle + (w11 / 2) / length, {0.1 * sx, 0.35 * sy + 0.2 * sy, 0}, 15 + S2 * (1 - 0.1) - 2 - 1.0, -(5 - F),
         -0.05 * 10 - 0.3 - 0.2 - 0.6 / 1.5},
        {"13", middle - (covered13 + w13 / 2) / length, {-0.1 * sx, 0.2 * sy, 0}, 16 + 0.65 * v1 + 0.1, 1 + S1 / 2, 0.0},
        {"16", middle - (covered16 + w16 / 2) / length, {0.2 * sx, 1.0 * sy + 0.2 * sy, 0}, 5 + v1, -2 + S1, -0.15 * 10},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.tooth);
        const ArchToothPose* p = poseOf(r, QString::fromLatin1(e.tooth));
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->curvePosition, e.position, 1e-3);
        const N3Vector at = curve.bezierPath().vectorAtRelativePosition(p->curvePosition);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p->origin[k], e.origin[k], 1e-9);
        EXPECT_NEAR(p->rotateZ, turnAt(p->curvePosition), 1.0);
        EXPECT_NEAR(p->rotateX, e.rotateX, 1e-6);
        EXPECT_NEAR(p->rotateY, e.rotateY, 1e-6);
        EXPECT_NEAR(p->position[0], at.x, 1e-9);
        EXPECT_NEAR(p->position[1], at.y, 1e-9);
        EXPECT_NEAR(p->position[2], at.z + e.height, 1e-9);
        EXPECT_EQ(p->scale, (std::array<double, 3>{sx, sy, sz}));
    }
    // The z turn of a tooth is kept in single precision.
    const ArchToothPose* incisor = poseOf(r, QStringLiteral("11"));
    EXPECT_EQ(double(incisor->rotateZ), double(float(incisor->rotateZ)));
}

// On a level, symmetric curve every reference angle is 0: each tooth shows its jaw's tables as they
// are (the second side with its y turn negated), with the incisors' and canine's own additions.
TEST(ArchLayoutPose, EachJawTakesItsOwnTables) {
    const struct {
        bool maxillary;
        double k;
        std::array<double, 7> O, H, X, Y, M;
    } jaws[] = {
        {true, 0.95, {0.35, 0.15, 0, 0.7, 1, 1, 1.3}, {-0.05, -0.05, 0, -0.2, -0.2, -0.15, 0}, {15, 14, 16, 5, 5, 5, 5}, {5, 2, 1, 1, 0, -2, -3},
         {0.1, 0, 0.1, -0.2, -0.2, -0.2, 0}},
        {false, 0.94, {0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0.1}, {-10, -12, -5, 0, 2, 3, 3}, {-1, -1, -2, 0, -0.5, -1, -3},
         {-0.05, -0.05, -0.1, -0.5, 0, 0, 0.2}},
    };
    for (const auto& jaw : jaws) {
        SCOPED_TRACE(jaw.maxillary ? "maxillary" : "mandibular");
        auto teeth = recordOn(archcurves::parabola(), jaw.maxillary);
        teeth->incisorsVersionAngleLevel = 0.1;
        teeth->incisorsZLevel = 0.3;
        const ArchLayoutResult r = layOut(*teeth, 14, jaw.maxillary);
        ASSERT_EQ(r.teeth.size(), 14u);
        const double sx = kScale[0], sy = kScale[1];
        for (const ArchToothPose& p : r.teeth) {
            SCOPED_TRACE(p.toothNumber.toStdString());
            const int i = p.positionIndex;
            const double sign = p.secondSide ? 1.0 : -1.0;
            double x = jaw.X[i];
            if (i < 2 && jaw.maxillary) x += -2.0;
            if (i == 2) x += 0.1;
            double height = jaw.H[i] * archcurves::kToothHeight;
            if (i < 2) height += jaw.maxillary ? -0.3 : -0.75 + 0.3;
            if (i == 0) height += -0.2;
            EXPECT_NEAR(p.rotateX, x, 1e-9);
            EXPECT_NEAR(p.rotateY, p.secondSide ? -jaw.Y[i] : jaw.Y[i], 1e-9);
            EXPECT_NEAR(p.origin[0], jaw.M[i] * sign * sx, 1e-12);
            EXPECT_NEAR(p.origin[1], (jaw.O[i] + 0.2) * sy, 1e-12);
            EXPECT_NEAR(p.position[2] - p.curvePoint.z, height, 1e-9);
            EXPECT_NEAR(p.width, mx::teeth::Shapes::widthForToothShapeNumber(p.shapeNumber) * sx * jaw.k, 1e-9);
        }
    }
}

// The incisors of the mandible lean by the side angle grown (not shrunk) by the incisors' level.
TEST(ArchLayoutPose, MandibularIncisorsOnAnInclinedCurve) {
    auto teeth = recordOn(archcurves::parabola(0.1, 0.002), false);
    teeth->incisorsVersionAngleLevel = 0.1;
    teeth->xTilt = 1.0;
    const ArchLayoutResult r = layOut(*teeth, 14, false);
    const std::vector<N3Vector>& n = teeth->curvedPath->nodes();
    const double F = elevation(n[4], n[10]), S1 = elevation(n[0], n[4]), S2 = elevation(n[14], n[10]);
    const ArchToothPose* first = poseOf(r, QStringLiteral("41"));
    const ArchToothPose* second = poseOf(r, QStringLiteral("32"));
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->rotateX, -10 + S1 * 1.1 - 1.0, 1e-6);
    EXPECT_NEAR(first->rotateY, -1 + F, 1e-6);
    EXPECT_NEAR(second->rotateX, -12 + S2 * 1.1 - 1.0, 1e-6);
    EXPECT_NEAR(second->rotateY, -(-1 - F), 1e-6);
}

// The canines' line runs from the canine with the smaller x to the other, whichever way the curve
// runs; at equal x it runs from node 10 to node 4.
TEST(ArchLayoutPose, ReferenceAnglesOfTheCurve) {
    const auto curveWith = [](N3Vector p4, N3Vector p10) {
        auto curve = std::make_unique<CPRCurvedPath>();
        for (int k = 0; k < 15; ++k) {
            N3Vector node = N3VectorMake(-35.0 + 5.0 * k, std::fabs(-35.0 + 5.0 * k), 0);
            if (k == 4) node = p4;
            if (k == 10) node = p10;
            curve->addPatientNode(node);
        }
        return curve;
    };
    const struct {
        N3Vector p4, p10;
        double front;
    } cases[] = {
        {N3VectorMake(-10, 10, 0), N3VectorMake(10, 10, 20), 45.0},
        {N3VectorMake(10, 10, 20), N3VectorMake(-10, 10, 0), 45.0},
        {N3VectorMake(0, 10, 0), N3VectorMake(0, 20, 10), -45.0},
    };
    for (const auto& c : cases) {
        const auto curve = curveWith(c.p4, c.p10);
        EXPECT_NEAR(mx::teeth::ArchAngles::ofCurve(*curve).front, c.front, 1e-9);
    }
    const auto level = archcurves::parabola();
    const mx::teeth::ArchAngles flat = mx::teeth::ArchAngles::ofCurve(*level);
    EXPECT_NEAR(flat.front, 0, 1e-9);
    EXPECT_NEAR(flat.startSide, 0, 1e-9);
    EXPECT_NEAR(flat.endSide, 0, 1e-9);
    EXPECT_NEAR(flat.middle, 0, 1e-9);
}

// A dragged tooth 12 whose custom position adds 0.1 to its x scale takes a wider place: it moves
// half the extra width outwards, the teeth after it on its side the whole extra width; the
// central incisor and the other side stay.
TEST(ArchLayoutCustom, ExtraXScaleWidensTheToothAndMovesTheFollowingTeeth) {
    auto plain = recordOn(archcurves::parabola());
    auto dragged = recordOn(archcurves::parabola());
    dragged->toothExtraPropsDictionary.insert(QStringLiteral("12"), QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.1, 0.0, 0.0, 1.0});
    const ArchLayoutResult a = layOut(*plain, 14, true);
    const ArchLayoutResult b = layOut(*dragged, 14, true);
    const double length = plain->curvedPath->bezierPath().length();
    const double extra = 5.91 * 0.1 * 0.95;
    for (std::size_t j = 0; j < a.teeth.size(); ++j) {
        const QString& tooth = a.teeth[j].toothNumber;
        SCOPED_TRACE(tooth.toStdString());
        double moved = 0.0;
        if (tooth == QLatin1String("12")) moved = extra / 2;
        if (QStringList{"13", "14", "15", "16", "17"}.contains(tooth)) moved = extra;
        EXPECT_NEAR((a.teeth[j].curvePosition - b.teeth[j].curvePosition) * length, moved, 1e-9);
        EXPECT_NEAR(b.teeth[j].width - a.teeth[j].width, tooth == QLatin1String("12") ? extra : 0.0, 1e-9);
    }
    EXPECT_NEAR(b.widthSum - a.widthSum, extra, 1e-9);
}

TEST(ArchLayoutCustom, MidOffsetMovesTheMiddleTowardsTheEnd) {
    auto plain = recordOn(archcurves::parabola());
    auto moved = recordOn(archcurves::parabola());
    moved->midOffset = 5;
    const ArchLayoutResult a = layOut(*plain, 14, true);
    const ArchLayoutResult b = layOut(*moved, 14, true);
    ASSERT_EQ(a.teeth.size(), b.teeth.size());
    for (std::size_t j = 0; j < a.teeth.size(); ++j) EXPECT_NEAR(b.teeth[j].curvePosition - a.teeth[j].curvePosition, 0.1, 1e-9);
}

// On a turned horseshoe the molars' tangent points to -x: they (and only they, positions 6 and 7)
// turn further by twice the middle angle, on both sides.
TEST(ArchLayoutCustom, BentBackMolarsTurnByTwiceTheMiddleAngle) {
    const double turn = 10.0;
    auto teeth = recordOn(archcurves::horseshoe(turn));
    const ArchLayoutResult r = layOut(*teeth, 14, true);
    ASSERT_EQ(r.stop, ArchLayoutStop::None);
    const CPRCurvedPath& curve = *teeth->curvedPath;
    const std::vector<N3Vector>& n = curve.nodes();
    const N3Vector ends = N3VectorScalarMultiply(N3VectorAdd(n.front(), n.back()), 0.5);
    const double A = 90.0 - degrees(N3VectorSubtract(n[7], ends), N3VectorMake(1, 0, 0));
    ASSERT_GT(std::fabs(A), 5.0);
    int turned[2] = {0, 0};
    for (const ArchToothPose& p : r.teeth) {
        SCOPED_TRACE(p.toothNumber.toStdString());
        const double at = curve.bezierPath().relativePositionClosestToVector(p.curvePoint);
        const N3Vector t = curve.bezierPath().tangentAtRelativePosition(at);
        const double plainTurn = 90.0 + degrees(t, N3VectorMake(0, -1, 0));
        const bool extra = p.positionIndex >= 5 && t.x < 0;
        if (extra) ++turned[p.secondSide ? 1 : 0];
        EXPECT_NEAR(p.rotateZ, plainTurn + (extra ? 2 * A : 0.0), 2.0);
    }
    EXPECT_GE(turned[0], 1);
    EXPECT_GE(turned[1], 1);
}

}  // namespace archlayouttest
