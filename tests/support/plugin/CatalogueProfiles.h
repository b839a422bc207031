#pragma once
// The outline profile of a catalogue implant as the catalogue's class-level functions give it: the
// depth and half-width of each point (the catalogue tests compare it with the table and with the
// catalogue service).
#include <QtGlobal>

#include <vector>

#include "plugin/plan/MXCatalogue.h"

namespace cataloguefx {

struct Point {
    float depth;
    float halfWidth;
};

inline std::vector<Point> classProfile(qint64 id, float width, float length) {
    const int n = mx::MXCatalogue::numberOfScalarsForImplantId(id);
    std::vector<float> depths(n), halfWidths(n);
    mx::MXCatalogue::lengthScalars(depths, halfWidths, id, width, length);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) points.push_back({depths[i], halfWidths[i]});
    return points;
}

}  // namespace cataloguefx
