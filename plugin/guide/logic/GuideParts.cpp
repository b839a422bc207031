#include "plugin/guide/logic/GuideParts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <vtkMath.h>

#include "plugin/core/MXLocalization.h"

namespace mx::guide {

namespace {

QString L(const QString& english) { return MXLocalization::localizedString(english); }

double distance(const GuideParts::Node& a, const GuideParts::Node& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Where on the segment ab (0 at a, 1 at b) the point nearest p lies.
double nearestAlong(const GuideParts::Node& p, const GuideParts::Node& a, const GuideParts::Node& b) {
    double len2 = 0, t = 0;
    for (size_t i = 0; i < 3; ++i) {
        len2 += (b[i] - a[i]) * (b[i] - a[i]);
        t += (p[i] - a[i]) * (b[i] - a[i]);
    }
    return len2 > 0 ? std::clamp(t / len2, 0.0, 1.0) : 0.0;
}

GuideParts::Node along(const GuideParts::Node& a, const GuideParts::Node& b, double t) {
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

// The distance from p to the segment ab.
double distanceToSegment(const GuideParts::Node& p, const GuideParts::Node& a, const GuideParts::Node& b) {
    return distance(p, along(a, b, nearestAlong(p, a, b)));
}

using Node = GuideParts::Node;

// (b - a) . u
double dot(const Node& a, const Node& b, const Node& u) {
    return (b[0] - a[0]) * u[0] + (b[1] - a[1]) * u[1] + (b[2] - a[2]) * u[2];
}

// The course of a line of points at its end *end: the unit direction from the point kCourseLength
// back along the line (its other end when the line is shorter) to the end. Null when the line has
// no length.
template <typename It>
std::optional<Node> course(It end, It stop) {
    Node back = *end;
    double walked = 0.0;
    for (It a = end, b = std::next(end); b != stop; ++a, ++b) {
        const double step = distance(*a, *b);
        if (step > 0 && walked + step >= GuideParts::kCourseLength) {
            back = along(*a, *b, (GuideParts::kCourseLength - walked) / step);
            break;
        }
        walked += step;
        back = *b;
    }
    const double length = distance(*end, back);
    if (length <= 0) return std::nullopt;
    return Node{((*end)[0] - back[0]) / length, ((*end)[1] - back[1]) / length, ((*end)[2] - back[2]) / length};
}

// The plane the points spread in (an arch's occlusal plane): its unit normal, when they spread over
// a plane and not along a line (their second standard deviation at least 3 mm and at least twice
// their third).
std::optional<Node> spreadPlane(const std::vector<Node>& points) {
    if (points.size() < 3) return std::nullopt;
    Node mean = {0, 0, 0};
    for (const Node& p : points)
        for (size_t k = 0; k < 3; ++k) mean[k] += p[k] / double(points.size());
    double c[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, w[3], v[3][3];
    for (const Node& p : points)
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) c[i][j] += (p[i] - mean[i]) * (p[j] - mean[j]) / double(points.size());
    double *rows[3] = {c[0], c[1], c[2]}, *vectors[3] = {v[0], v[1], v[2]};
    if (!vtkMath::Jacobi(rows, w, vectors)) return std::nullopt;
    // Decreasing eigenvalues; the eigenvectors are the columns.
    if (w[1] < 9.0 || w[2] > 0.25 * w[1]) return std::nullopt;
    return Node{v[0][2], v[1][2], v[2][2]};
}

// The arch that some nodes (in the guide's order) and the sleeves form: the line through the nodes
// with the sleeves taken into it where they lie along it or beyond its ends (the implants of a gap
// the nodes skip), going on past both ends the way it runs there (within the plane the arch spreads
// in); and the sleeves' axes.
class Arch {
public:
    Arch(const std::vector<Node>& nodes, const std::vector<GuideParts::Axis>& sleeves) : segments_(sleeves) {
        const std::vector<Node> line = withSleeves(nodes, sleeves);
        for (size_t i = 0; i + 1 < line.size(); ++i) segments_.push_back({line[i], line[i + 1]});
        if (line.size() == 1) segments_.push_back({line[0], line[0]});
        const std::optional<Node> plane = spreadPlane(line);
        goOn(line.rbegin(), line.rend(), plane);
        goOn(line.begin(), line.end(), plane);
    }
    double distanceFrom(const Node& p) const {
        double d = std::numeric_limits<double>::infinity();
        for (const GuideParts::Axis& s : segments_) d = std::min(d, distanceToSegment(p, s[0], s[1]));
        return d;
    }

private:
    // The nodes' line with the sleeves' middles in it, all in the order of where they lie along the
    // line: at its nearest point, or before its start or past its end along its course there (within
    // 45 degrees of it).
    static std::vector<Node> withSleeves(const std::vector<Node>& nodes, const std::vector<GuideParts::Axis>& sleeves) {
        const std::optional<Node> first = course(nodes.begin(), nodes.end());
        const std::optional<Node> last = course(nodes.rbegin(), nodes.rend());
        if (sleeves.empty() || !first || !last) return nodes;
        std::vector<std::pair<double, Node>> placed;
        double length = 0.0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (i > 0) length += distance(nodes[i - 1], nodes[i]);
            placed.emplace_back(length, nodes[i]);
        }
        for (const GuideParts::Axis& axis : sleeves) {
            const Node middle = along(axis[0], axis[1], 0.5);
            // Where it lies along the line: at the line's nearest point, or along the course beyond
            // an end when that end is the nearest point.
            double best = std::numeric_limits<double>::infinity(), at = 0.0, walked = 0.0;
            for (size_t i = 0; i + 1 < nodes.size(); ++i) {
                const double step = distance(nodes[i], nodes[i + 1]);
                const double t = step > 0 ? nearestAlong(middle, nodes[i], nodes[i + 1]) : 0.0;
                const double d = distance(middle, along(nodes[i], nodes[i + 1], t));
                if (d < best) best = d, at = walked + t * step;
                walked += step;
            }
            // Beside an end rather than past it (a sleeve under the end node), it stays out of the
            // line: it would turn the line's course there.
            const bool pastEnd = at >= length, beforeStart = at <= 0.0;
            if (pastEnd || beforeStart) {
                const double ahead = pastEnd ? dot(nodes.back(), middle, *last) : -dot(nodes.front(), middle, *first);
                const double from = distance(middle, pastEnd ? nodes.back() : nodes.front());
                if (ahead <= std::sqrt(std::max(0.0, from * from - ahead * ahead))) continue;
                at = pastEnd ? length + ahead : -ahead;
            }
            placed.emplace_back(at, middle);
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Node> line;
        for (const auto& p : placed) line.push_back(p.second);
        return line;
    }

    // The line's end at *end goes on for kArchContinuation the way the line runs there: a curve of
    // the second degree fitted to its last kFitLength mm (points every millimetre, so that nodes
    // clicked now on one side of the crowns, now on the other, even out), its turn at most 60
    // degrees, within the arch's plane when it has one.
    template <typename It>
    void goOn(It end, It stop, const std::optional<Node>& plane) {
        if (end == stop || std::next(end) == stop) return;
        // Points back along the line, at t = 0, -1, -2, ... mm.
        std::vector<std::pair<double, Node>> samples;
        double walked = 0.0;
        Node reached = *end;
        for (It a = end, b = std::next(end); b != stop && walked < kFitLength; ++a, ++b) {
            const double step = distance(*a, *b);
            for (double t = std::ceil(walked); t < walked + step && t <= kFitLength; t += 1.0)
                samples.emplace_back(-t, along(*a, *b, (t - walked) / step));
            walked += step;
            reached = *b;
        }
        if (walked <= 0.0) return;
        // The last point reached, so that a short line has its two ends.
        if (walked <= kFitLength) samples.emplace_back(-walked, reached);
        // Least squares of p(t) = a + b t + c t^2 (a line when the points span less than 10 mm).
        const bool curved = walked >= 10.0;
        double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, r[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        for (const auto& [t, p] : samples) {
            const double basis[3] = {1.0, t, curved ? t * t : 0.0};
            for (size_t i = 0; i < 3; ++i) {
                for (size_t j = 0; j < 3; ++j) m[i][j] += basis[i] * basis[j];
                for (size_t k = 0; k < 3; ++k) r[i][k] += basis[i] * p[k];
            }
        }
        if (!curved) m[2][2] = 1.0;
        double coefficients[3][3];  // [a, b, c][axis]
        for (size_t k = 0; k < 3; ++k) {
            double x[3] = {r[0][k], r[1][k], r[2][k]};
            double copy[3][3];
            std::copy(&m[0][0], &m[0][0] + 9, &copy[0][0]);
            double* rows[3] = {copy[0], copy[1], copy[2]};
            int index[3];
            if (!vtkMath::LUFactorLinearSystem(rows, index, 3)) return;
            vtkMath::LUSolveLinearSystem(rows, index, x, 3);
            for (size_t i = 0; i < 3; ++i) coefficients[i][k] = x[i];
        }
        Node b = {coefficients[1][0], coefficients[1][1], coefficients[1][2]};
        Node c = {coefficients[2][0], coefficients[2][1], coefficients[2][2]};
        if (plane) {
            const double bn = b[0] * (*plane)[0] + b[1] * (*plane)[1] + b[2] * (*plane)[2];
            const double cn = c[0] * (*plane)[0] + c[1] * (*plane)[1] + c[2] * (*plane)[2];
            for (size_t k = 0; k < 3; ++k) b[k] -= bn * (*plane)[k], c[k] -= cn * (*plane)[k];
        }
        const double speed = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        if (speed <= 0.0) return;
        for (size_t k = 0; k < 3; ++k) b[k] /= speed, c[k] /= speed * speed;
        // The turn: the part of c across b, its offset at the continuation's end (|c| L^2) at most
        // half the continuation's length (a circle turning about 60 degrees over it).
        const double along = c[0] * b[0] + c[1] * b[1] + c[2] * b[2];
        for (size_t k = 0; k < 3; ++k) c[k] -= along * b[k];
        const double turn = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        const double maxTurn = 0.5 / GuideParts::kArchContinuation;
        if (turn > maxTurn)
            for (size_t k = 0; k < 3; ++k) c[k] *= maxTurn / turn;
        // From the fitted curve's end (the last node's height and side evened out with the others'),
        // joined to the last node.
        Node from = *end;
        for (int step = 0; step <= 4; ++step) {
            const double t = GuideParts::kArchContinuation * step / 4.0;
            const Node to = {coefficients[0][0] + b[0] * t + c[0] * t * t, coefficients[0][1] + b[1] * t + c[1] * t * t,
                             coefficients[0][2] + b[2] * t + c[2] * t * t};
            segments_.push_back({from, to});
            from = to;
        }
    }

    static constexpr double kFitLength = 30.0;
    std::vector<GuideParts::Axis> segments_;
};

QString millimetres(double value) { return QString::number(value, 'f', 1); }

QString place(const GuideParts::Node& p) {
    return QStringLiteral("(%1, %2, %3)").arg(millimetres(p[0]), millimetres(p[1]), millimetres(p[2]));
}

// "#1", "#1 and #2", "#1 to #4", "#1 to #3 and #5": runs of three or more as a range.
QString nodeList(const std::vector<int>& nodes) {
    QStringList runs;
    for (size_t i = 0; i < nodes.size();) {
        size_t j = i;
        while (j + 1 < nodes.size() && nodes[j + 1] == nodes[j] + 1) ++j;
        if (j >= i + 2) {
            runs << L(QStringLiteral("#%1 to #%2")).arg(nodes[i]).arg(nodes[j]);
        } else {
            for (size_t k = i; k <= j; ++k) runs << QStringLiteral("#%1").arg(nodes[k]);
        }
        i = j + 1;
    }
    if (runs.size() <= 1) return runs.join(QString());
    const QString last = runs.takeLast();
    return runs.join(QStringLiteral(", ")) + L(QStringLiteral(" and ")) + last;
}

QString nodesNamed(const std::vector<int>& nodes) {
    return (nodes.size() == 1 ? L(QStringLiteral("guide node %1")) : L(QStringLiteral("guide nodes %1"))).arg(nodeList(nodes));
}

// How far a node stands off and the nearest node of the arch it stands off.
QString strayText(const GuideParts::StrayNode& stray) {
    return L(QStringLiteral("Guide node #%1 lies %2 mm from the arch that the other guide nodes and the sleeves form; "
                            "the nearest of those nodes, #%3, is %4 mm away."))
        .arg(stray.node)
        .arg(millimetres(stray.offArch))
        .arg(stray.nearest)
        .arg(millimetres(stray.nearestDistance));
}

// What to change: only the nodes standing off change the path that runs to them.
QString strayAdvice(const std::vector<GuideParts::StrayNode>& strays) {
    std::vector<int> nodes;
    for (const GuideParts::StrayNode& stray : strays) nodes.push_back(stray.node);
    return (nodes.size() == 1 ? L(QStringLiteral("Please delete %1 or move it onto the surface the guide rests on, "
                                                 "beside the other nodes."))
                              : L(QStringLiteral("Please delete %1 or move them onto the surface the guide rests on, "
                                                 "beside the other nodes.")))
        .arg(nodesNamed(nodes));
}

}  // namespace

std::vector<GuideParts::Axis> GuideParts::sleeveAxes(const std::vector<BuildSleeve>& sleeves) {
    std::vector<Axis> axes;
    for (const BuildSleeve& entry : sleeves) {
        if (!entry.sleeve) continue;
        double s[3], e[3];
        entry.sleeve->axisSegment(s, e);
        axes.push_back({Node{s[0], s[1], s[2]}, Node{e[0], e[1], e[2]}});
    }
    return axes;
}

std::vector<GuideParts::StrayNode> GuideParts::strays(const std::vector<Node>& nodes, const std::vector<Axis>& sleeves) {
    const int s = int(sleeves.size());
    std::vector<int> kept(nodes.size());  // the nodes not named yet (indices)
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = int(i);
    std::vector<StrayNode> found;
    // Runs of neighbouring nodes side by side, each judged by the arch of the other nodes and the
    // sleeves, when those are more than the run and hold a node. The run standing farthest off is
    // named first and leaves the arch the others are judged by; then again, until none stands off.
    for (;;) {
        const int n = int(kept.size());
        double farthest = kOffArch;
        std::vector<StrayNode> worst;
        for (int length = 1; length < n && n - length + s > length; ++length) {
            for (int first = 0; first + length <= n; ++first) {
                // Nodes side by side (clicks on the same wrong surface), each within kOffArch of the
                // next: two nodes of the arch are never judged together by an arch that ends
                // before them.
                bool sideBySide = true;
                for (int k = first; k + 1 < first + length && sideBySide; ++k)
                    sideBySide = distance(nodes[size_t(kept[size_t(k)])], nodes[size_t(kept[size_t(k + 1)])]) <= kOffArch;
                if (!sideBySide) continue;
                std::vector<Node> others;
                std::vector<int> numbers;
                for (int i = 0; i < n; ++i)
                    if (i < first || i >= first + length) {
                        others.push_back(nodes[size_t(kept[size_t(i)])]);
                        numbers.push_back(kept[size_t(i)] + 1);
                    }
                const Arch arch(others, sleeves);
                std::vector<StrayNode> run;
                double nearest = std::numeric_limits<double>::infinity();
                for (int k = first; k < first + length; ++k) {
                    StrayNode stray;
                    stray.node = kept[size_t(k)] + 1;
                    const Node& at = nodes[size_t(kept[size_t(k)])];
                    stray.offArch = arch.distanceFrom(at);
                    nearest = std::min(nearest, stray.offArch);
                    if (nearest <= farthest) break;
                    stray.nearestDistance = std::numeric_limits<double>::infinity();
                    for (size_t o = 0; o < others.size(); ++o) {
                        const double d = distance(at, others[o]);
                        if (d < stray.nearestDistance) stray.nearestDistance = d, stray.nearest = numbers[o];
                    }
                    run.push_back(stray);
                }
                if (nearest <= farthest) continue;
                farthest = nearest;
                worst = run;
            }
        }
        if (worst.empty()) break;
        for (const StrayNode& stray : worst) {
            found.push_back(stray);
            kept.erase(std::find(kept.begin(), kept.end(), stray.node - 1));
        }
    }
    std::sort(found.begin(), found.end(), [](const StrayNode& a, const StrayNode& b) { return a.node < b.node; });
    return found;
}

QString GuideParts::strayRefusal(const std::vector<StrayNode>& strays) {
    QString text = L(QStringLiteral("The Drill Guide would run through empty space to a guide node far from the others."));
    for (const StrayNode& stray : strays) text += QLatin1Char(' ') + strayText(stray);
    return text + QLatin1Char(' ') + strayAdvice(strays);
}

GuideParts::Finding GuideParts::find(const std::vector<GuidePiece>& pieces, const std::vector<Node>& nodes,
                                     const std::vector<Axis>& sleeves) {
    Finding finding;
    const int n = int(nodes.size());
    // The piece each node lies along (-1: none within reach) and each piece's nearest node.
    std::vector<int> along(size_t(n), -1);
    std::vector<Piece> described(pieces.size());
    for (size_t p = 0; p < pieces.size(); ++p) {
        for (int a = 0; a < 3; ++a)
            described[p].centre[size_t(a)] = (pieces[p].bounds[2 * a] + pieces[p].bounds[2 * a + 1]) / 2;
        described[p].nearestDistance = std::numeric_limits<double>::infinity();
    }
    for (int i = 0; i < n; ++i) {
        double best = std::numeric_limits<double>::infinity();
        for (size_t p = 0; p < pieces.size(); ++p) {
            double d = std::numeric_limits<double>::infinity();
            for (const std::array<double, 3>& q : pieces[p].points) d = std::min(d, distance(nodes[size_t(i)], q));
            if (d < described[p].nearestDistance) {
                described[p].nearestDistance = d;
                described[p].nearestNode = i + 1;
            }
            if (d < best && d <= kNodeReach) {
                best = d;
                along[size_t(i)] = int(p);
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (along[size_t(i)] >= 0) described[size_t(along[size_t(i)])].nodes.push_back(i + 1);
    // Those along nodes first, by their first node; then the others as they came.
    std::stable_sort(described.begin(), described.end(), [](const Piece& a, const Piece& b) {
        const int fa = a.nodes.empty() ? std::numeric_limits<int>::max() : a.nodes.front();
        const int fb = b.nodes.empty() ? std::numeric_limits<int>::max() : b.nodes.front();
        return fa < fb;
    });
    finding.pieces = described;

    finding.strays = strays(nodes, sleeves);

    // Where neighbouring nodes lie along different pieces.
    int last = -1;
    for (int i = 0; i < n; ++i) {
        if (along[size_t(i)] < 0) continue;
        if (last >= 0 && along[size_t(i)] != along[size_t(last)]) finding.gaps.emplace_back(last + 1, i + 1);
        last = i;
    }
    return finding;
}

QString GuideParts::message(const Finding& finding) {
    QStringList where;
    for (size_t p = 0; p < finding.pieces.size(); ++p) {
        const Piece& piece = finding.pieces[p];
        if (!piece.nodes.empty()) {
            where << L(QStringLiteral("part %1 along %2")).arg(p + 1).arg(nodesNamed(piece.nodes));
        } else {
            where << L(QStringLiteral("part %1 at %2 mm, %3 mm from guide node #%4"))
                         .arg(p + 1)
                         .arg(place(piece.centre), millimetres(piece.nearestDistance))
                         .arg(piece.nearestNode);
        }
    }
    QString text = L(QStringLiteral("The Drill Guide falls into %1 separate parts and cannot be used as one guide: %2."))
                       .arg(finding.pieces.size())
                       .arg(where.join(QStringLiteral("; ")));

    if (!finding.strays.empty()) {
        for (const StrayNode& stray : finding.strays) text += QLatin1Char(' ') + strayText(stray);
        return text + QLatin1Char(' ') + strayAdvice(finding.strays);
    }
    QStringList places;
    for (const auto& gap : finding.gaps)
        places << L(QStringLiteral("between guide nodes #%1 and #%2")).arg(gap.first).arg(gap.second);
    for (const Piece& piece : finding.pieces)
        if (piece.nodes.empty()) places << L(QStringLiteral("at %1 mm")).arg(place(piece.centre));
    if (!places.isEmpty()) {
        const QString last = places.takeLast();
        const QString all = places.isEmpty() ? last : places.join(QStringLiteral(", ")) + L(QStringLiteral(" and ")) + last;
        text += QLatin1Char(' ') + L(QStringLiteral("Please add guide nodes on the surface the guide rests on %1, where "
                                                   "the parts do not meet, so that the guide runs along it from one part "
                                                   "to the next."))
                                       .arg(all);
    } else {
        text += QLatin1Char(' ') + L(QStringLiteral("Please move the guide nodes onto the surface the guide rests on."));
    }
    return text;
}

}  // namespace mx::guide
