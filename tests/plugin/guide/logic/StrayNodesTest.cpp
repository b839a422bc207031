// The guide's nodes judged by the arch a dentist plans: a node far from the arch that the other nodes
// and the sleeves form is named, as the guide window numbers the nodes, wherever it stands in the
// node list, on the crowns or on the ridge, in either jaw; the refusal's advice followed (the node
// deleted, or moved beside the others) leaves nothing named. The arches a dentist plans (every tooth,
// every other one, a gap the nodes skip where sleeves stand, nodes on the crowns and on the gum
// beside them, a tilted jaw anywhere in space, a last node on the retromolar bone) are never refused.
// Arches of the jaw phantom's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/logic/GuideParts.h"
#include "plugin/plan/MXDrillGuide.h"
#include "tools/phantom/Phantom.h"

namespace straynodes_test {

using mx::guide::GuideParts;
using Node = GuideParts::Node;
using Axis = GuideParts::Axis;
namespace ph = mx::phantom;

// The phantom's geometry of a jaw, with the rami beside the molars (made once).
const ph::Geometry& jawGeometry(ph::Jaw jaw) {
    static std::map<ph::Jaw, ph::Geometry> made;
    auto it = made.find(jaw);
    if (it == made.end()) {
        ph::Parameters p;
        p.jaw = jaw;
        p.rami = true;
        p.slices = 40;
        p.sliceSpacing = 1.0;
        std::optional<ph::Volume> volume = ph::generate(p);
        EXPECT_TRUE(volume.has_value());
        it = made.emplace(jaw, volume ? volume->geometry : ph::Geometry{}).first;
    }
    return it->second;
}

enum class Surface { Teeth, Ridge };

Node point(const ph::Point3& p) { return {p.x, p.y, p.z}; }
Node plus(const Node& a, double x, double y, double z) { return {a[0] + x, a[1] + y, a[2] + z}; }
double gap(const Node& a, const Node& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Where a dentist clicks at tooth `fdi`: its crown's tip (the gum over the ridge where it is
// missing) on the teeth, the crest of the ridge on the bone.
Node nodeAt(const ph::Geometry& g, int fdi, Surface surface) {
    const ph::Tooth* t = g.tooth(fdi);
    if (surface == Surface::Ridge) return point(t->crest);
    if (t->present) return point(t->crownTip);
    return point(g.archPoint(t->arcPosition, 0, g.crestZ + g.toothDirection * 1.5));
}

// The FDI numbers of the jaw's teeth.
std::vector<int> archTeeth(const ph::Geometry& g) {
    std::vector<int> teeth;
    for (const ph::Tooth& t : g.teeth) teeth.push_back(t.number);
    return teeth;
}

// A tooth number of the maxilla (11-27) in the jaw's quadrants.
int inJaw(const ph::Geometry& g, int maxillaryFdi) {
    if (g.jaw == ph::Jaw::Maxilla) return maxillaryFdi;
    return (maxillaryFdi / 10 == 1 ? 40 : 30) + maxillaryFdi % 10;
}
std::vector<int> inJaw(const ph::Geometry& g, const std::vector<int>& maxillary) {
    std::vector<int> out;
    for (int fdi : maxillary) out.push_back(inJaw(g, fdi));
    return out;
}

std::vector<Node> archNodes(const ph::Geometry& g, Surface surface, const std::vector<int>& teeth) {
    std::vector<const ph::Tooth*> ordered;
    for (int fdi : teeth) ordered.push_back(g.tooth(fdi));
    std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->arcPosition < b->arcPosition; });
    std::vector<Node> nodes;
    for (const ph::Tooth* t : ordered) nodes.push_back(nodeAt(g, t->number, surface));
    return nodes;
}

// A sleeve over the implant at tooth `fdi`: from 1 mm to 6 mm above the crest along the tooth
// direction.
Axis sleeveAt(const ph::Geometry& g, int fdi) {
    const ph::Point3 c = g.tooth(fdi)->crest;
    return {Node{c.x, c.y, c.z + g.toothDirection * 1.0}, Node{c.x, c.y, c.z + g.toothDirection * 6.0}};
}

std::vector<int> named(const std::vector<GuideParts::StrayNode>& strays) {
    std::vector<int> nodes;
    for (const auto& s : strays) nodes.push_back(s.node);
    return nodes;
}

// Where the clicks that hit another surface land, from the node beside them (`end`: the end node,
// `outward` the arch's direction past it; in the middle: the point between the two front nodes).
struct FarPlace {
    const char* name;
    bool atEnd;  // only past an end of the arch
    Node (*at)(const ph::Geometry& g, const Node& from, const Node& outward);
};
// Away from the teeth, into the bone's side: the skull base over a maxilla, the neck under a
// mandible.
Node upTheBone(const ph::Geometry& g, const Node& from, const Node&) { return plus(from, 0, 0, -g.toothDirection * 29.0); }
// Back across the palate towards the pharynx, a little up its vault: 36.6 mm.
Node palate(const ph::Geometry& g, const Node& from, const Node&) {
    const double toMid = from[0] > 0 ? -1.0 : (from[0] < 0 ? 1.0 : 0.0);
    const double x = 0.45 * toMid, y = 0.87, z = -g.toothDirection * 0.2;
    const double k = 36.6 / std::sqrt(x * x + y * y + z * z);
    return plus(from, k * x, k * y, k * z);
}
// Along the arch's own course past its end, 36.5 mm on (teeth it does not have).
Node alongTheCourse(const ph::Geometry&, const Node& from, const Node& outward) {
    return plus(from, 36.5 * outward[0], 36.5 * outward[1], 36.5 * outward[2]);
}
// A whole-head CT: the spine behind and the skull above, 131 mm away.
Node head(const ph::Geometry& g, const Node& from, const Node&) {
    const double y = 0.7, z = -g.toothDirection * 0.714, k = 131.0 / std::hypot(y, z);
    return plus(from, 0, k * y, k * z);
}
// In front of the lips: 24 mm forward of the front teeth.
Node lips(const ph::Geometry&, const Node& from, const Node&) { return plus(from, 0, -24.0, 0); }

const FarPlace kFarPlaces[] = {{"up the bone, 29 mm", false, upTheBone},
                               {"on the palate towards the pharynx, 36.6 mm", false, palate},
                               {"along the arch's course, 36.5 mm", true, alongTheCourse},
                               {"in a whole-head CT, 131 mm", false, head},
                               {"in front of the lips, 24 mm", false, lips}};

// The far node is named at either end of the node list and in its middle, on the teeth and on the
// ridge, in both jaws; the refusal names it as the node list numbers it and asks to delete or move
// it, never to add a node. Deleted, or moved beside its neighbour onto the arch, nothing is named.
TEST(StrayNodes, AFarNodeIsNamedAtEitherEndAndInTheMiddleAndTheAdviceFollowedLeavesNoneNamed) {
    for (const ph::Jaw jaw : {ph::Jaw::Maxilla, ph::Jaw::Mandible}) {
        const ph::Geometry& g = jawGeometry(jaw);
        ASSERT_FALSE(g.teeth.empty());
        for (const Surface surface : {Surface::Teeth, Surface::Ridge}) {
            const std::vector<Node> arch = archNodes(g, surface, archTeeth(g));
            const size_t n = arch.size();
            const size_t mid = n / 2;
            for (const FarPlace& far : kFarPlaces) {
                for (const char* where : {"first", "middle", "last"}) {
                    const std::string w = where;
                    if (far.atEnd && w == "middle") continue;
                    if (far.at == lips && w != "middle") continue;
                    SCOPED_TRACE(std::string(ph::jawName(jaw)) + (surface == Surface::Teeth ? ", teeth, " : ", ridge, ") +
                                 far.name + ", " + where);
                    std::vector<Node> nodes = arch;
                    size_t index = 0;
                    Node moved;  // where the advice's move puts it: beside its neighbour, on the arch
                    if (w == "first" || w == "last") {
                        const bool first = w == "first";
                        const Node& end = first ? arch.front() : arch.back();
                        const Node& before = first ? arch[1] : arch[n - 2];
                        const double l = gap(end, before);
                        const Node out = {(end[0] - before[0]) / l, (end[1] - before[1]) / l, (end[2] - before[2]) / l};
                        const Node stray = far.at(g, end, out);
                        index = first ? 0 : n;
                        nodes.insert(nodes.begin() + long(index), stray);
                        moved = plus(end, 4.0 * out[0], 4.0 * out[1], 4.0 * out[2]);
                    } else {
                        const Node between = {(arch[mid - 1][0] + arch[mid][0]) / 2, (arch[mid - 1][1] + arch[mid][1]) / 2,
                                              (arch[mid - 1][2] + arch[mid][2]) / 2};
                        index = mid;
                        nodes.insert(nodes.begin() + long(index), far.at(g, between, {0, 0, 0}));
                        moved = between;
                    }
                    const std::vector<GuideParts::StrayNode> strays = GuideParts::strays(nodes, {});
                    ASSERT_EQ(named(strays), std::vector<int>{int(index) + 1});
                    EXPECT_GT(strays[0].offArch, GuideParts::kOffArch);
                    const QString told = GuideParts::strayRefusal(strays);
                    SCOPED_TRACE(told.toStdString());
                    EXPECT_TRUE(told.contains(QStringLiteral("Guide node #%1 lies ").arg(index + 1)));
                    EXPECT_TRUE(told.contains(QStringLiteral("Please delete guide node #%1 or move it onto the surface").arg(index + 1)));
                    EXPECT_FALSE(told.contains(QStringLiteral("add"), Qt::CaseInsensitive));

                    std::vector<Node> deleted = nodes;
                    deleted.erase(deleted.begin() + long(index));
                    EXPECT_TRUE(GuideParts::strays(deleted, {}).empty());
                    std::vector<Node> beside = nodes;
                    beside[index] = moved;
                    EXPECT_TRUE(GuideParts::strays(beside, {}).empty());
                }
            }
        }
    }
}

// Clicked among the nodes of an arch in any order, the far node goes where the guide's insertion
// rule puts it; the refusal names it by that place in the guide's node list, the number the guide
// window's node pop-up shows.
TEST(StrayNodes, TheNumberNamedIsTheFarNodesPlaceInTheGuidesNodeList) {
    const ph::Geometry& g = jawGeometry(ph::Jaw::Maxilla);
    const std::vector<Node> arch = archNodes(g, Surface::Teeth, archTeeth(g));
    const Node stray = upTheBone(g, arch[3], {});
    std::vector<int> places;
    for (size_t clickedAfter = 0; clickedAfter <= arch.size(); ++clickedAfter) {
        SCOPED_TRACE(clickedAfter);
        mx::MXDrillGuide guide;
        guide.setType(mx::MXDrillGuideTypeToothSupported);
        for (size_t i = 0; i <= arch.size(); ++i) {
            if (i == clickedAfter) guide.insertDrillGuideNodeAtPosition(stray.data());
            if (i < arch.size()) guide.insertDrillGuideNodeAtPosition(arch[i].data());
        }
        const std::vector<Node> nodes = mx::guide::BoneRegion::nodesOf(guide);
        const int place = int(std::find(nodes.begin(), nodes.end(), stray) - nodes.begin()) + 1;
        places.push_back(place);
        EXPECT_EQ(named(GuideParts::strays(nodes, {})), std::vector<int>{place});
    }
    // The orders put it at the first place, the last and between others.
    EXPECT_NE(std::find(places.begin(), places.end(), 1), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), int(arch.size()) + 1), places.end());
    EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](int p) { return p > 1 && p <= int(arch.size()); }));
}

// The arches a dentist plans, on the crowns or the ridge of either jaw: none of their nodes is named.
TEST(StrayNodes, ArchesADentistPlansAreNotRefused) {
    const struct {
        const char* name;
        Surface surface;
        std::vector<int> teeth;         // maxillary numbers; empty: every tooth
        std::vector<int> implants;      // sleeves at these teeth
        double jitter = 0.0;            // nodes moved buccally and lingually, up and down by this (mm)
        bool tilted = false;            // the jaw tilted and far from the origin
        bool retromolar = false;        // a last node on the bone behind the last molar, 6 mm up
    } cases[] = {
        {"every tooth, on the crowns", Surface::Teeth, {}, {}},
        {"every tooth, on the ridge", Surface::Ridge, {}, {}},
        {"every other tooth", Surface::Teeth, {17, 15, 13, 11, 22, 24, 26}, {}},
        {"six nodes over the arch", Surface::Teeth, {17, 14, 11, 21, 24, 27}, {}},
        {"the front missing, two sleeves in the gap", Surface::Teeth, {17, 16, 15, 14, 13, 23, 24, 25, 26, 27}, {12, 22}},
        {"the premolars and the first molar missing, sleeves continuing the arch to the last node", Surface::Teeth,
         {17, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27}, {14, 16}},
        {"a gap to the last node, one sleeve in it", Surface::Ridge, {11, 21, 22, 23, 27}, {25}},
        {"three teeth around one implant", Surface::Teeth, {14, 16}, {15}},
        {"nodes on the crowns and on the gum beside them", Surface::Teeth, {}, {}, 3.5},
        {"a tilted jaw far from the origin", Surface::Teeth, {}, {14}, 0.0, true},
        {"ending on the retromolar bone", Surface::Ridge, {}, {}, 0.0, false, true},
    };
    for (const ph::Jaw jaw : {ph::Jaw::Maxilla, ph::Jaw::Mandible}) {
        const ph::Geometry& g = jawGeometry(jaw);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ph::jawName(jaw)) + ", " + c.name);
            std::vector<int> teeth = c.teeth.empty() ? archTeeth(g) : inJaw(g, c.teeth);
            std::vector<Node> nodes = archNodes(g, c.surface, teeth);
            std::vector<Axis> sleeves;
            for (int fdi : c.implants) sleeves.push_back(sleeveAt(g, inJaw(g, fdi)));
            for (size_t i = 0; i < nodes.size() && c.jitter > 0; ++i) {
                double s = 0, u = 0;
                g.archCoordinates(nodes[i][0], nodes[i][1], s, u);
                const ph::Point3 b = g.archBuccal(s);
                const double side = i % 2 ? c.jitter : -c.jitter;
                nodes[i] = plus(nodes[i], side * b.x, side * b.y, (i % 3 == 0 ? -0.7 : 0.7) * c.jitter * g.toothDirection);
            }
            if (c.retromolar) {
                const ph::Tooth& last = g.teeth.back();
                const ph::Point3 t = g.archTangent(last.arcPosition);
                nodes.push_back(plus(point(last.crest), 9.0 * t.x, 9.0 * t.y, 6.0));
            }
            if (c.tilted) {
                // 15 degrees about x (the occlusal plane tilted), 25 about z, 610 mm from the origin.
                const double a = 15.0 * M_PI / 180.0, b = 25.0 * M_PI / 180.0;
                auto move = [&](Node p) {
                    const Node r = {p[0], p[1] * std::cos(a) - p[2] * std::sin(a), p[1] * std::sin(a) + p[2] * std::cos(a)};
                    return Node{r[0] * std::cos(b) - r[1] * std::sin(b) + 140.0, r[0] * std::sin(b) + r[1] * std::cos(b) - 95.0,
                                r[2] + 610.0};
                };
                for (Node& p : nodes) p = move(p);
                for (Axis& s : sleeves) s = {move(s[0]), move(s[1])};
            }
            EXPECT_TRUE(GuideParts::strays(nodes, sleeves).empty())
                << GuideParts::strayRefusal(GuideParts::strays(nodes, sleeves)).toStdString();
        }
    }
}

// A line of nodes 10 mm apart along x: the limits of standing off the arch.
TEST(StrayNodes, LimitsOfStandingOffTheArch) {
    const double off = GuideParts::kOffArch, on = GuideParts::kArchContinuation;
    const std::vector<Node> line = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    const struct {
        const char* name;
        Node at;
        size_t index;  // where it goes in the list
        bool stray;
    } cases[] = {
        {"beside the line, in the middle, just beyond the limit", {15, off + 0.1, 0}, 2, true},
        {"beside the line, in the middle, just within", {15, off - 0.1, 0}, 2, false},
        {"above the line, in the middle", {25, 0, off + 0.1}, 3, true},
        {"past the end along its course, just beyond the limit", {40 + on + off + 0.1, 0, 0}, 5, true},
        {"past the end along its course, just within", {40 + on + off - 0.1, 0, 0}, 5, false},
        {"past the start along its course, just beyond the limit", {-(on + off + 0.1), 0, 0}, 0, true},
        {"beside the course past the end, just beyond the limit", {40 + on, off + 0.1, 0}, 5, true},
        {"beside the course past the end, just within", {40 + on, off - 0.1, 0}, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Node> nodes = line;
        nodes.insert(nodes.begin() + long(c.index), c.at);
        const std::vector<GuideParts::StrayNode> strays = GuideParts::strays(nodes, {});
        EXPECT_EQ(named(strays), c.stray ? std::vector<int>{int(c.index) + 1} : std::vector<int>{});
        if (c.stray && !strays.empty()) {
            EXPECT_NEAR(strays[0].offArch, off + 0.1, 1e-6);
        }
    }
}

// Which nodes make the arch: the sleeves take part in it (a node past a gap the sleeves fill lies on
// it); two far nodes side by side are named together; with fewer others than far nodes, or no
// other node at all, nothing tells which is the arch and nothing is named.
TEST(StrayNodes, TheArchIsMadeOfTheMostNodesAndTheSleeves) {
    const std::vector<Node> line = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    // A node 45 mm past the line's end, a sleeve 25 mm past it on the way.
    const Axis sleeve = {Node{45, 0, -3}, Node{45, 0, 3}};
    std::vector<Node> past = line;
    past.push_back({65, 0, 0});
    EXPECT_EQ(named(GuideParts::strays(past, {})), std::vector<int>{4});
    EXPECT_TRUE(GuideParts::strays(past, {sleeve}).empty());
    // A sleeve standing where a far node is clicked: it belongs to the plan.
    std::vector<Node> up = line;
    up.push_back({20, 0, 40});
    EXPECT_EQ(named(GuideParts::strays(up, {})), std::vector<int>{4});
    EXPECT_TRUE(GuideParts::strays(up, {{Node{20, 0, 35}, Node{20, 0, 41}}}).empty());

    // Two far nodes side by side at the end, and in the middle.
    std::vector<Node> pairAtEnd = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {25, 0, 30}, {27, 0, 32}};
    EXPECT_EQ(named(GuideParts::strays(pairAtEnd, {})), (std::vector<int>{4, 5}));
    std::vector<Node> pairInMiddle = {{0, 0, 0}, {10, 0, 0}, {15, 0, 30}, {17, 0, 32}, {20, 0, 0}, {30, 0, 0}};
    EXPECT_EQ(named(GuideParts::strays(pairInMiddle, {})), (std::vector<int>{3, 4}));
    // As many far nodes as others: no arch to judge by.
    EXPECT_TRUE(GuideParts::strays({{0, 0, 0}, {10, 0, 0}, {25, 0, 30}, {27, 0, 32}}, {}).empty());
    // Two nodes: nothing; with a sleeve beside one of them, the other is judged.
    const std::vector<Node> two = {{0, 0, 0}, {0, 0, 40}};
    EXPECT_TRUE(GuideParts::strays(two, {}).empty());
    EXPECT_EQ(named(GuideParts::strays(two, {{Node{5, 0, -3}, Node{5, 0, 3}}})), std::vector<int>{2});
    // Sleeves without any other node make no arch: a single node is never judged by them alone.
    EXPECT_TRUE(GuideParts::strays({{0, 0, 40}}, {{Node{5, 0, -3}, Node{5, 0, 3}}, {Node{15, 0, -3}, Node{15, 0, 3}}}).empty());
}

// The case the ratio of steps missed: nodes along an arch whose longest step is 19.5 mm, the last
// node 36.5 mm from its neighbour. It is named, whether it lies along the arch's course, beside it
// or above it; and after a node was added between them (10 mm off their line, on the surface) the
// far node is still named, not only the added one. Deleting what is named leaves nothing named.
TEST(StrayNodes, AFarLastNodeIsNamedWhateverTheStepsAndANodeAddedBesideItDoesNotHideIt) {
    // Along x with steps of 10 mm and one of 19.5 mm.
    const std::vector<Node> arch = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {39.5, 0, 0}, {49.5, 0, 0}, {59.5, 0, 0}};
    for (const Node& direction : {Node{1, 0, 0}, Node{0, 1, 0}, Node{0.6, 0, 0.8}}) {
        SCOPED_TRACE(testing::Message() << direction[0] << " " << direction[1] << " " << direction[2]);
        std::vector<Node> nodes = arch;
        const Node far = plus(arch.back(), 36.5 * direction[0], 36.5 * direction[1], 36.5 * direction[2]);
        nodes.push_back(far);
        EXPECT_EQ(named(GuideParts::strays(nodes, {})), std::vector<int>{7});
        // A node added between the last two, 10 mm off their line.
        const Node& a = arch.back();
        const Node side = direction[1] == 0 ? Node{0, 1, 0} : Node{0, 0, 1};
        std::vector<Node> added = arch;
        added.push_back(plus(a, 18.25 * direction[0] + 10 * side[0], 18.25 * direction[1] + 10 * side[1],
                             18.25 * direction[2] + 10 * side[2]));
        added.push_back(far);
        const std::vector<int> told = named(GuideParts::strays(added, {}));
        EXPECT_NE(std::find(told.begin(), told.end(), 8), told.end());
        std::vector<Node> followed;
        for (size_t i = 0; i < added.size(); ++i)
            if (std::find(told.begin(), told.end(), int(i) + 1) == told.end()) followed.push_back(added[i]);
        EXPECT_TRUE(GuideParts::strays(followed, {}).empty());
    }
}

// The refusal names every node standing off, how far it lies from the arch and the nearest node of
// the arch, and asks to delete or move them.
TEST(StrayNodes, TheRefusalNamesTheNodesAndWhatToChange) {
    const std::vector<Node> nodes = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {40, 0, 30}, {42, 0, 31}};
    const std::vector<GuideParts::StrayNode> strays = GuideParts::strays(nodes, {});
    ASSERT_EQ(named(strays), (std::vector<int>{6, 7}));
    EXPECT_EQ(strays[0].nearest, 5);
    EXPECT_NEAR(strays[0].nearestDistance, 30.0, 1e-9);
    const QString told = GuideParts::strayRefusal(strays);
    EXPECT_EQ(told, QStringLiteral("The Drill Guide would run through empty space to a guide node far from the others. "
                                   "Guide node #6 lies 30.0 mm from the arch that the other guide nodes and the sleeves "
                                   "form; the nearest of those nodes, #5, is 30.0 mm away. Guide node #7 lies 31.0 mm "
                                   "from the arch that the other guide nodes and the sleeves form; the nearest of those "
                                   "nodes, #5, is 31.1 mm away. Please delete guide nodes #6 and #7 or move them onto "
                                   "the surface the guide rests on, beside the other nodes."));
}

}  // namespace straynodes_test
