#pragma once
// The guide's nodes judged by the guide a dentist plans, and what a guide built in several pieces
// tells about them.
//
// A guide runs along the teeth or the ridge: its nodes and the implants' sleeves lie along one
// arch. A node far from the arch that the other nodes and the sleeves form (a click that hit the
// skull, the palate far behind the teeth, the other jaw) stands off it: the guide's band would run
// to it through empty space. Such nodes are named before the build (strays, strayRefusal), with
// what to change: delete them or move them beside the others. A guide built in several pieces is
// described by where each piece lies (the guide nodes it lies along, else its place and the node
// nearest to it), the nodes standing off, and where the pieces do not meet (find, message).
// Nodes are numbered from 1, as the guide window's node pop-up lists them. Widget-free.
#include <QString>

#include <array>
#include <utility>
#include <vector>

#include "plugin/guide/logic/BuildPipeline.h"

namespace mx::guide {

class GuideParts {
public:
    using Node = std::array<double, 3>;
    using Axis = std::array<Node, 2>;  // a sleeve's axis segment
    // A piece that comes this near to a node lies along it (mm).
    static constexpr double kNodeReach = 3.0;
    // A node stands off the arch when it lies farther than this from the arch that the other nodes
    // and the sleeves form (mm): more than a molar's width away from where the band would run. A
    // node on a crown, on the gum beside it or on the ridge lies within a few millimetres of the
    // line through the others, even where they skip a few teeth or a gap.
    static constexpr double kOffArch = 18.0;
    // The arch goes on past its end nodes along its course this far (mm): a last node a tooth or
    // two beyond the others (teeth skipped) lies on it, one farther on does not.
    static constexpr double kArchContinuation = 15.0;
    // The course at an end of the arch: its direction over this length of the node line (mm).
    static constexpr double kCourseLength = 10.0;

    struct StrayNode {
        int node = 0;                  // numbered from 1
        double offArch = 0.0;          // from the arch of the other nodes and the sleeves (mm)
        int nearest = 0;               // the nearest node of that arch (numbered from 1)
        double nearestDistance = 0.0;  // mm
    };
    struct Piece {
        std::vector<int> nodes;        // the nodes it lies along (numbered from 1), in order
        Node centre = {0, 0, 0};       // the middle of its bounds
        int nearestNode = 0;           // numbered from 1
        double nearestDistance = 0.0;  // mm
    };
    struct Finding {
        std::vector<Piece> pieces;      // those along nodes in the order of their first node, then the others
        std::vector<StrayNode> strays;  // in node order
        // Neighbouring nodes (numbered from 1) along different pieces, the nodes between them
        // along none: where the pieces do not meet.
        std::vector<std::pair<int, int>> gaps;
    };

    // The axis segments of the sleeves (those left out of the guide too: they stand where the
    // implants are, on the arch).
    static std::vector<Axis> sleeveAxes(const std::vector<BuildSleeve>& sleeves);
    // The nodes (in the guide's order) that stand off the arch, in node order. A run of
    // neighbouring nodes side by side (each within kOffArch of the next) is judged together (two
    // clicks on the same wrong surface name both), by
    // the arch of the nodes outside it and the sleeves, when those are more than the run and hold
    // a node: with fewer, nothing tells which is the arch. The run standing farthest off is named
    // first and leaves the arch, then the others are judged again.
    static std::vector<StrayNode> strays(const std::vector<Node>& nodes, const std::vector<Axis>& sleeves);
    // The refusal before a build: the nodes standing off, how far, and what to change (delete them
    // or move them beside the other nodes).
    static QString strayRefusal(const std::vector<StrayNode>& strays);

    static Finding find(const std::vector<GuidePiece>& pieces, const std::vector<Node>& nodes,
                        const std::vector<Axis>& sleeves = {});
    // "The Drill Guide falls into N separate parts ..." with where they lie, the nodes standing off,
    // and what to change: delete or move those nodes; without any, add nodes where the pieces do not
    // meet or where a piece lies apart from the nodes.
    static QString message(const Finding& finding);
};

}  // namespace mx::guide
