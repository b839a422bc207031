#include "plugin/guide/logic/GuideParts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plugin/core/MXLocalization.h"

namespace mx::guide {

namespace {

QString L(const QString& english) { return MXLocalization::localizedString(english); }

double distance(const GuideParts::Node& a, const GuideParts::Node& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The distance from p to the segment ab.
double distanceToSegment(const GuideParts::Node& p, const GuideParts::Node& a, const GuideParts::Node& b) {
    double ab[3], ap[3], len2 = 0, t = 0;
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[size_t(i)] - a[size_t(i)];
        ap[i] = p[size_t(i)] - a[size_t(i)];
        len2 += ab[i] * ab[i];
        t += ap[i] * ab[i];
    }
    t = len2 > 0 ? std::clamp(t / len2, 0.0, 1.0) : 0.0;
    return distance(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]});
}

// The angle at p between the directions to a and b (degrees).
double angleAt(const GuideParts::Node& p, const GuideParts::Node& a, const GuideParts::Node& b) {
    double u[3], v[3], uv = 0, uu = 0, vv = 0;
    for (int i = 0; i < 3; ++i) {
        u[i] = a[size_t(i)] - p[size_t(i)];
        v[i] = b[size_t(i)] - p[size_t(i)];
        uv += u[i] * v[i];
        uu += u[i] * u[i];
        vv += v[i] * v[i];
    }
    if (uu <= 0 || vv <= 0) return 180.0;
    return std::acos(std::clamp(uv / std::sqrt(uu * vv), -1.0, 1.0)) * 180.0 / M_PI;
}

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

}  // namespace

GuideParts::Finding GuideParts::find(const std::vector<GuidePiece>& pieces, const std::vector<Node>& nodes) {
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

    // The nodes that stand off their neighbours.
    for (int i = 0; i < n; ++i) {
        StrayNode stray;
        stray.node = i + 1;
        if (i > 0 && i + 1 < n) {
            const Node &before = nodes[size_t(i - 1)], &at = nodes[size_t(i)], &after = nodes[size_t(i + 1)];
            stray.distance = distanceToSegment(at, before, after);
            if (stray.distance <= kStrayDistance || angleAt(at, before, after) >= kStrayAngle) continue;
            stray.before = i;
            stray.after = i + 2;
        } else if (n >= 3) {
            const int neighbour = i == 0 ? 1 : n - 2;
            stray.distance = distance(nodes[size_t(i)], nodes[size_t(neighbour)]);
            for (int k = 0; k + 1 < n; ++k)
                if (k != std::min(i, neighbour))
                    stray.usualStep = std::max(stray.usualStep, distance(nodes[size_t(k)], nodes[size_t(k + 1)]));
            if (along[size_t(i)] >= 0 || stray.distance <= kStrayDistance ||
                stray.distance <= kStrayEndFactor * stray.usualStep)
                continue;
            (i == 0 ? stray.after : stray.before) = neighbour + 1;
        } else {
            continue;
        }
        finding.strays.push_back(stray);
    }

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

    std::vector<int> strays;
    for (const StrayNode& stray : finding.strays) {
        strays.push_back(stray.node);
        if (stray.before > 0 && stray.after > 0) {
            text += QLatin1Char(' ') + L(QStringLiteral("Guide node #%1 stands %2 mm off the line between its neighbours "
                                                       "#%3 and #%4."))
                                           .arg(stray.node)
                                           .arg(millimetres(stray.distance))
                                           .arg(stray.before)
                                           .arg(stray.after);
        } else {
            text += QLatin1Char(' ') + L(QStringLiteral("Guide node #%1 stands %2 mm from its neighbour #%3, where the "
                                                       "other nodes lie at most %4 mm apart, and no part of the guide "
                                                       "reaches it."))
                                           .arg(stray.node)
                                           .arg(millimetres(stray.distance))
                                           .arg(std::max(stray.before, stray.after))
                                           .arg(millimetres(stray.usualStep));
        }
    }
    if (!strays.empty()) {
        // The band runs to a stray node through empty space: only that node changes it.
        text += QLatin1Char(' ') + L(QStringLiteral("Please delete %1 or move it onto the surface the guide rests on, "
                                                   "beside the other nodes."))
                                       .arg(nodesNamed(strays));
        return text;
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
