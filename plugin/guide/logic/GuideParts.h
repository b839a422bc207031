#pragma once
// What a guide built in several pieces tells about its nodes: where each piece lies (the guide
// nodes it lies along, else its place and the node nearest to it), the nodes that stand far off the
// line of their neighbours (a click that hit another surface: the guide's band runs from the
// neighbours to it through empty space), and the refusal's text that names them with what to change.
// Nodes are numbered from 1, as the guide window's node pop-up lists them. Widget-free.
#include <QString>

#include <array>
#include <vector>

#include "plugin/guide/logic/BuildPipeline.h"

namespace mx::guide {

class GuideParts {
public:
    using Node = std::array<double, 3>;
    // A piece that comes this near to a node lies along it (mm).
    static constexpr double kNodeReach = 3.0;
    // A node stands off its neighbours' line when it lies farther than this from the segment
    // between them (mm) ...
    static constexpr double kStrayDistance = 8.0;
    // ... and the path turns back at it: its neighbours lie within this angle of each other, seen
    // from it (degrees; an arch turns by far less between two nodes).
    static constexpr double kStrayAngle = 90.0;
    // An end node stands off when it lies farther than kStrayDistance and this many times the longest
    // of the other steps between neighbouring nodes from its neighbour, and no piece reaches it.
    static constexpr double kStrayEndFactor = 2.0;

    struct Piece {
        std::vector<int> nodes;        // the nodes it lies along (numbered from 1), in order
        Node centre = {0, 0, 0};       // the middle of its bounds
        int nearestNode = 0;           // numbered from 1
        double nearestDistance = 0.0;  // mm
    };
    struct StrayNode {
        int node = 0;                  // numbered from 1
        int before = 0, after = 0;     // its neighbours (0: none)
        double distance = 0.0;         // off the neighbours' line, or (an end node) from its neighbour (mm)
        double usualStep = 0.0;        // an end node: the longest other step between neighbours (mm)
    };
    struct Finding {
        std::vector<Piece> pieces;      // those along nodes in the order of their first node, then the others
        std::vector<StrayNode> strays;  // in node order
        // Neighbouring nodes (numbered from 1) along different pieces, the nodes between them
        // along none: where the pieces do not meet.
        std::vector<std::pair<int, int>> gaps;
    };

    static Finding find(const std::vector<GuidePiece>& pieces, const std::vector<Node>& nodes);
    // "The Drill Guide falls into N separate parts ..." with where they lie, the nodes standing off,
    // and what to change: delete or move those nodes; without any, add nodes where the pieces do not
    // meet or where a piece lies apart from the nodes.
    static QString message(const Finding& finding);
};

}  // namespace mx::guide
