// Where the pieces of a guide built in several pieces lie along its nodes, the nodes that stand off
// their neighbours, and the refusal's text: pieces as the points they hold, nodes as the guide
// window numbers them (from 1).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin/guide/logic/GuideParts.h"

namespace guideparts_test {

using mx::guide::GuideParts;
using mx::guide::GuidePiece;

// A piece whose points run along the segment from a to b, one every 0.25 mm.
GuidePiece band(const GuideParts::Node& a, const GuideParts::Node& b) {
    GuidePiece piece;
    const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    const int steps = std::max(1, int(length / 0.25));
    for (int a3 = 0; a3 < 3; ++a3) piece.bounds[2 * a3] = 1e300, piece.bounds[2 * a3 + 1] = -1e300;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const std::array<double, 3> p = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
        piece.points.push_back(p);
        for (int k = 0; k < 3; ++k) {
            piece.bounds[2 * k] = std::min(piece.bounds[2 * k], p[size_t(k)]);
            piece.bounds[2 * k + 1] = std::max(piece.bounds[2 * k + 1], p[size_t(k)]);
        }
    }
    return piece;
}

// Five nodes 10 mm apart along x, the middle one 32 mm above the others (a click on another
// surface): the pieces lie along the first two and the last two nodes.
TEST(GuideParts, ANodeFarOffTheLineOfItsNeighboursIsNamedWithThePiecesAlongTheOthers) {
    const std::vector<GuideParts::Node> nodes = {{0, 0, 0}, {10, 0, 0}, {20, 0, 32}, {30, 0, 0}, {40, 0, 0}};
    const std::vector<GuidePiece> pieces = {band({28, 0, 1}, {41, 0, 1}), band({-1, 0, 1}, {12, 0, 1})};
    const GuideParts::Finding finding = GuideParts::find(pieces, nodes);
    ASSERT_EQ(finding.pieces.size(), 2u);
    EXPECT_EQ(finding.pieces[0].nodes, (std::vector<int>{1, 2}));
    EXPECT_EQ(finding.pieces[1].nodes, (std::vector<int>{4, 5}));
    ASSERT_EQ(finding.strays.size(), 1u);
    EXPECT_EQ(finding.strays[0].node, 3);
    EXPECT_NEAR(finding.strays[0].offArch, 32.0, 1e-9);
    EXPECT_EQ(finding.strays[0].nearest, 2);
    EXPECT_NEAR(finding.strays[0].nearestDistance, std::hypot(10.0, 32.0), 1e-9);
    const QString told = GuideParts::message(finding);
    SCOPED_TRACE(told.toStdString());
    EXPECT_TRUE(told.startsWith(QStringLiteral("The Drill Guide falls into 2 separate parts and cannot be used as one "
                                               "guide: part 1 along guide nodes #1 and #2; part 2 along guide nodes #4 "
                                               "and #5.")));
    EXPECT_TRUE(told.contains(QStringLiteral("Guide node #3 lies 32.0 mm from the arch that the other guide nodes and "
                                             "the sleeves form; the nearest of those nodes, #2, is 33.5 mm away.")));
    EXPECT_TRUE(told.contains(QStringLiteral("Please delete guide node #3 or move it onto the surface")));
    EXPECT_FALSE(told.contains(QStringLiteral("add guide nodes")));
    EXPECT_FALSE(told.contains(QStringLiteral("width"), Qt::CaseInsensitive));
}

// Six nodes along an arch (radius 25 mm, 30 degrees apart): the pieces stop between the third and
// the fourth node, and a sleeve's tube stands on its own inside the arch, 20 mm above it. No node
// stands off: the advice is nodes where the pieces do not meet and where the lone piece lies.
TEST(GuideParts, WithoutAStrayNodeItAsksForNodesWhereThePiecesDoNotMeet) {
    std::vector<GuideParts::Node> nodes;
    for (int i = 0; i < 6; ++i) {
        const double a = (-75.0 + 30.0 * i) * M_PI / 180.0;
        nodes.push_back({25 * std::sin(a), 25 * std::cos(a), 0});
    }
    std::vector<GuidePiece> pieces;
    pieces.push_back(band({0, 16, 20}, {0, 16, 24}));  // the tube
    GuidePiece first, second;
    for (int i = 0; i < 3; ++i) first.points.push_back({nodes[size_t(i)][0], nodes[size_t(i)][1], 1.0});
    for (int i = 3; i < 6; ++i) second.points.push_back({nodes[size_t(i)][0], nodes[size_t(i)][1], 1.0});
    pieces.push_back(first);
    pieces.push_back(second);
    const GuideParts::Finding finding = GuideParts::find(pieces, nodes);
    EXPECT_TRUE(finding.strays.empty());
    ASSERT_EQ(finding.pieces.size(), 3u);
    EXPECT_EQ(finding.pieces[0].nodes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(finding.pieces[1].nodes, (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(finding.pieces[2].nodes.empty());
    EXPECT_TRUE(finding.pieces[2].nearestNode == 3 || finding.pieces[2].nearestNode == 4);
    ASSERT_EQ(finding.gaps.size(), 1u);
    EXPECT_EQ(finding.gaps[0], std::make_pair(3, 4));
    const QString told = GuideParts::message(finding);
    SCOPED_TRACE(told.toStdString());
    EXPECT_TRUE(told.contains(QStringLiteral("part 1 along guide nodes #1 to #3; part 2 along guide nodes #4 to #6; "
                                             "part 3 at (0.0, 16.0, 22.0) mm, ")));
    EXPECT_TRUE(told.contains(QStringLiteral("Please add guide nodes on the surface the guide rests on between guide "
                                             "nodes #3 and #4 and at (0.0, 16.0, 22.0) mm, where the parts do not meet")));
    EXPECT_FALSE(told.contains(QStringLiteral("delete")));
    EXPECT_FALSE(told.contains(QStringLiteral("width"), Qt::CaseInsensitive));
}

// The limit of reach: a piece within reach of a node lies along it.
TEST(GuideParts, APieceWithinReachOfANodeLiesAlongIt) {
    const double reach = GuideParts::kNodeReach;
    for (const auto& [d, along] : {std::pair{reach - 0.01, true}, std::pair{reach + 0.01, false}}) {
        SCOPED_TRACE(d);
        const GuideParts::Finding f =
            GuideParts::find({band({-5, 0, d}, {25, 0, d})}, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
        EXPECT_EQ(f.pieces[0].nodes.size(), along ? 3u : 0u);
    }
}

}  // namespace guideparts_test
