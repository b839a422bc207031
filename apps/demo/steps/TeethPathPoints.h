#pragma once
// Where a user picks the teeth path on a dental model: points on the model's surface along its arch,
// from the distal end of one side (the second molar region) through the midline to the other end,
// each on the occlusal face of a tooth (a cusp or an incisal edge).
//
// Found from the model's geometry alone, wherever the arch lies and however it is turned about the
// vertical axis: the occlusal surface is read as a height map seen from the occlusal side (+z for a
// mandibular, -z for a maxillary model), levelled by the plane through its highest band (the crowns),
// and the arch is the crowns' band seen from its centre, open towards the back (the largest gap in
// direction around that centre). The midline lies halfway round the arch.
//
// Header-only, VTK only: the demo and the tests use it.
#include <vtkCell.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace mxdemo {

using Point = std::array<double, 3>;

namespace teethpath_detail {

// One column of the height map: the most occlusal surface point seen there.
struct Column {
    double height = -1e300;  // along the occlusal direction
    Point point{};
};

// The plane h = a x + b y + c through the given (x, y, h), least squares; false when degenerate.
inline bool fitPlane(const std::vector<Point>& samples, double& a, double& b, double& c) {
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sh = 0, sxh = 0, syh = 0;
    const double n = double(samples.size());
    for (const Point& p : samples) {
        sxx += p[0] * p[0], sxy += p[0] * p[1], syy += p[1] * p[1];
        sx += p[0], sy += p[1], sh += p[2], sxh += p[0] * p[2], syh += p[1] * p[2];
    }
    // Normal equations of [x y 1] (a b c)^T = h, solved by Cramer's rule.
    const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
    const double r[3] = {sxh, syh, sh};
    auto det = [](const double k[3][3]) {
        return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
               k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
    };
    const double d = det(m);
    if (samples.size() < 3 || std::abs(d) < 1e-9 * std::max(1.0, std::abs(n * sxx * syy))) return false;
    double out[3];
    for (int col = 0; col < 3; ++col) {
        double k[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) k[i][j] = j == col ? r[i] : m[i][j];
        out[col] = det(k) / d;
    }
    a = out[0], b = out[1], c = out[2];
    return true;
}

inline double wrapAngle(double angle) {
    const double turn = 2.0 * std::numbers::pi;
    angle = std::fmod(angle, turn);
    return angle < 0 ? angle + turn : angle;
}

}  // namespace teethpath_detail

// `count` points (3 to 7) of a teeth path on `model` for a maxillary or mandibular arch, in order
// along the arch; empty when the model shows no arch. With an odd count the middle point stands on
// the midline.
inline std::vector<Point> teethPathPoints(vtkPolyData* model, bool maxillary, int count) {
    using namespace teethpath_detail;
    std::vector<Point> picked;
    if (!model || model->GetNumberOfPoints() < 3 || count < 3 || count > 7) return picked;
    const double occlusal = maxillary ? -1.0 : 1.0;
    constexpr double kCell = 1.0;       // height map column size (mm)
    constexpr double kBandDepth = 4.0;  // the crowns' band below the highest crowns (mm)

    // The height map from the points and the triangles' centres (coarse meshes have few points).
    double bounds[6];
    model->GetBounds(bounds);
    std::map<std::pair<int, int>, Column> columns;
    auto see = [&](const Point& p) {
        const std::pair<int, int> key{int(std::floor((p[0] - bounds[0]) / kCell)), int(std::floor((p[1] - bounds[2]) / kCell))};
        Column& column = columns[key];
        const double h = occlusal * p[2];
        if (h > column.height) column.height = h, column.point = p;
    };
    for (vtkIdType i = 0; i < model->GetNumberOfPoints(); ++i) {
        Point p;
        model->GetPoint(i, p.data());
        see(p);
    }
    for (vtkIdType c = 0; c < model->GetNumberOfCells(); ++c) {
        vtkCell* cell = model->GetCell(c);
        const vtkIdType n = cell->GetNumberOfPoints();
        if (n < 3) continue;
        Point centre{0, 0, 0};
        for (vtkIdType k = 0; k < n; ++k) {
            double q[3];
            cell->GetPoints()->GetPoint(k, q);
            for (int a = 0; a < 3; ++a) centre[a] += q[a] / double(n);
        }
        see(centre);
    }
    if (columns.size() < 10) return picked;

    // The crowns' band: the columns within kBandDepth of the highest ones, measured from the plane
    // through the band (the occlusal plane), found again twice so that a tilted model levels out.
    double pa = 0, pb = 0, pc = 0;
    std::vector<const Column*> band;
    for (int round = 0; round < 3; ++round) {
        std::vector<double> residual;
        residual.reserve(columns.size());
        for (const auto& [key, column] : columns)
            residual.push_back(column.height - (pa * column.point[0] + pb * column.point[1] + pc));
        std::vector<double> sorted = residual;
        const size_t top = size_t(0.97 * double(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + long(top), sorted.end());
        const double threshold = sorted[top] - kBandDepth;
        band.clear();
        std::vector<Point> samples;
        size_t i = 0;
        for (const auto& [key, column] : columns) {
            if (residual[i++] >= threshold) {
                band.push_back(&column);
                samples.push_back({column.point[0], column.point[1], column.height});
            }
        }
        if (round < 2 && !fitPlane(samples, pa, pb, pc)) break;
    }
    if (band.size() < 10) return picked;
    auto levelled = [&](const Point& p) { return occlusal * p[2] - (pa * p[0] + pb * p[1] + pc); };

    // The band seen from its centre: the arch is open where the largest run of directions meets no
    // crown.
    double cx = 0, cy = 0;
    for (const Column* column : band) cx += column->point[0] / double(band.size()), cy += column->point[1] / double(band.size());
    constexpr int kBins = 120;  // 3 degrees each
    const double binWidth = 2.0 * std::numbers::pi / kBins;
    std::vector<std::vector<const Column*>> byDirection(kBins);
    auto angleOf = [&](const Point& p) { return wrapAngle(std::atan2(p[1] - cy, p[0] - cx)); };
    for (const Column* column : band) byDirection[std::min(kBins - 1, int(angleOf(column->point) / binWidth))].push_back(column);
    int gapStart = -1, gapLength = 0;
    for (int start = 0; start < kBins; ++start) {
        if (!byDirection[start].empty() || !byDirection[(start + kBins - 1) % kBins].empty()) continue;
        int length = 0;
        while (length < kBins && byDirection[(start + length) % kBins].empty()) ++length;
        if (length > gapLength) gapStart = start, gapLength = length;
    }
    if (gapStart < 0 || gapLength >= kBins - 10) return picked;

    // The arch's middle line, direction by direction round from one end to the other: the median
    // distance of the crowns from the centre (directions without crowns, over a gap, are bridged).
    struct Station {
        double angle, x, y, arc = 0;
    };
    std::vector<Station> line;
    const int firstBin = (gapStart + gapLength) % kBins;
    const int arcBins = kBins - gapLength;
    for (int k = 0; k < arcBins; ++k) {
        std::vector<double> radii;
        for (int d = -1; d <= 1; ++d) {
            const int bin = (firstBin + k + d + kBins) % kBins;
            if (k + d < 0 || k + d >= arcBins) continue;
            for (const Column* column : byDirection[bin]) radii.push_back(std::hypot(column->point[0] - cx, column->point[1] - cy));
        }
        if (radii.empty()) continue;
        std::nth_element(radii.begin(), radii.begin() + long(radii.size() / 2), radii.end());
        const double radius = radii[radii.size() / 2];
        const double angle = (double(firstBin) + double(k) + 0.5) * binWidth;
        line.push_back({angle, cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    if (line.size() < 4) return picked;
    for (size_t i = 1; i < line.size(); ++i)
        line[i].arc = line[i - 1].arc + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    const double length = line.back().arc;
    auto along = [&](double arc) {
        arc = std::clamp(arc, 0.0, length);
        size_t i = 1;
        while (i + 1 < line.size() && line[i].arc < arc) ++i;
        const double span = line[i].arc - line[i - 1].arc;
        const double t = span > 0 ? (arc - line[i - 1].arc) / span : 0.0;
        return std::array<double, 2>{line[i - 1].x + t * (line[i].x - line[i - 1].x), line[i - 1].y + t * (line[i].y - line[i - 1].y)};
    };
    // The midline: halfway round the open arch.
    const double midAngle = (double(firstBin) + arcBins / 2.0) * binWidth;
    double midArc = 0;
    for (size_t i = 1; i < line.size(); ++i)
        if (line[i - 1].angle <= midAngle && midAngle <= line[i].angle) {
            const double t = (midAngle - line[i - 1].angle) / (line[i].angle - line[i - 1].angle);
            midArc = line[i - 1].arc + t * (line[i].arc - line[i - 1].arc);
        }
    if (midArc <= 0 || midArc >= length) return picked;

    // The most occlusal surface point within 2 mm of a place of the line (a cusp or an edge) and
    // how far it stands above the occlusal plane; none over a gap without surface.
    auto crest = [&](const std::array<double, 2>& at, Point& out) {
        double best = -1e300;
        const int i0 = int(std::floor((at[0] - 2.0 - bounds[0]) / kCell)), i1 = int(std::floor((at[0] + 2.0 - bounds[0]) / kCell));
        const int j0 = int(std::floor((at[1] - 2.0 - bounds[2]) / kCell)), j1 = int(std::floor((at[1] + 2.0 - bounds[2]) / kCell));
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j) {
                const auto found = columns.find({i, j});
                if (found == columns.end()) continue;
                const Point& p = found->second.point;
                if (std::hypot(p[0] - at[0], p[1] - at[1]) > 2.0) continue;
                const double h = levelled(p);
                if (h > best) best = h, out = p;
            }
        return best;
    };
    // Each point where a tooth is: the highest crest near its place along the arch (within
    // `reach` mm), nearer places preferred, so that a point meant for a gap moves onto a neighbour.
    auto pick = [&](double arc, double reach) {
        Point chosen{}, p{};
        double score = -1e300;
        for (double d = -reach; d <= reach + 1e-9; d += 0.5) {
            const double h = crest(along(arc + d), p);
            if (h < -1e299) continue;
            const double s = h - 0.15 * std::abs(d);
            if (s > score) score = s, chosen = p;
        }
        if (score > -1e299) picked.push_back(chosen);
    };
    // The ends 5 mm in from the crowns' distal ends (about the middle of a second molar); with an
    // odd count one point on the midline, the others evenly spaced on each side of it.
    constexpr double kEndInset = 5.0;
    const double from = kEndInset, to = length - kEndInset;
    if (to - from < 20.0) return picked;
    const int perSide = (count - 1) / 2;
    if (count % 2 == 1) {
        for (int k = 0; k < perSide; ++k) pick(from + (midArc - from) * k / perSide, 4.0);
        pick(midArc, 1.0);
        for (int k = perSide - 1; k >= 0; --k) pick(to - (to - midArc) * k / perSide, 4.0);
    } else {
        for (int k = 0; k < count; ++k) pick(from + (to - from) * k / (count - 1), 4.0);
    }
    if (int(picked.size()) != count) picked.clear();
    return picked;
}

}  // namespace mxdemo
