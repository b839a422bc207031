#include "tools/teeth/TeethShapes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/common/FolderFiles.h"
#include "tools/common/TriangleNormal.h"

namespace mx::teethshapes {

namespace {

static_assert(std::endian::native == std::endian::little, "the STL writer stores the host's little-endian bytes");

constexpr double kPi = 3.141592653589793;

// Points per ring (a multiple of 2, so that the rings pass through x = +a and x = -a exactly).
constexpr int kRingPoints = 72;
constexpr int kWallRings = 20;   // cervical margin to the occlusal rim, both included
constexpr int kCapRings = 12;    // occlusal rim to the centre of the occlusal table

// A cusp: a smooth bump of the occlusal height. Position in units of the rim's half width (x) and
// half depth (y, vestibular +), height in mm, spread in the same units as the position.
struct Cusp {
    double x, y, height, spreadX, spreadY;
};

// A ring of the sweep: a superellipse of half width a (x) and half depths bPos (+y, vestibular)
// and bNeg (-y, lingual), centred on (0, yOffset), at height h above the cervical margin.
struct Section {
    double a, bPos, bNeg, yOffset, h;
};

// The unit superellipse of exponent n sampled at kRingPoints points, at nearly equal arc lengths
// for the aspect (aspectX, aspectY) of the shape's widest section. Point 0 lies at (1, 0), point
// kRingPoints / 2 at (-1, 0); the points run counter-clockwise seen from +h.
struct UnitRing {
    std::vector<double> ux, uy;
};

double signedPower(double value, double exponent) {
    return value < 0.0 ? -std::pow(-value, exponent) : std::pow(value, exponent);
}

UnitRing unitRing(double n, double aspectX, double aspectY) {
    UnitRing ring;
    ring.ux.resize(kRingPoints);
    ring.uy.resize(kRingPoints);
    const int half = kRingPoints / 2;
    const int fine = 4000;
    for (int side = 0; side < 2; ++side) {
        // Arc length along the half from angle side * pi to (side + 1) * pi.
        std::vector<double> angle(fine + 1), length(fine + 1, 0.0);
        double px = 0.0, py = 0.0;
        for (int i = 0; i <= fine; ++i) {
            angle[i] = kPi * (side + double(i) / fine);
            const double x = aspectX * signedPower(std::cos(angle[i]), 2.0 / n);
            const double y = aspectY * signedPower(std::sin(angle[i]), 2.0 / n);
            if (i > 0) length[i] = length[i - 1] + std::hypot(x - px, y - py);
            px = x;
            py = y;
        }
        int j = 0;
        for (int k = 0; k < half; ++k) {
            const double target = length[fine] * k / half;
            while (j < fine && length[j + 1] < target) ++j;
            const double span = length[j + 1] - length[j];
            const double f = span > 0.0 ? (target - length[j]) / span : 0.0;
            double theta = angle[j] + f * (angle[j + 1] - angle[j]);
            if (k == 0) theta = kPi * side;  // exactly on the x axis
            const double c = std::cos(theta), s = std::sin(theta);
            ring.ux[side * half + k] = k == 0 ? (side == 0 ? 1.0 : -1.0) : signedPower(c, 2.0 / n);
            ring.uy[side * half + k] = k == 0 ? 0.0 : signedPower(s, 2.0 / n);
        }
    }
    return ring;
}

// A swept surface: rings from the cervical or root end (first) to the occlusal end (last), each of
// kRingPoints points; optional single end points closing the first and the last ring.
struct Sweep {
    std::vector<std::vector<Vertex>> rings;
    bool hasBottom = false, hasTop = false;
    Vertex bottom{}, top{};
};

std::vector<Vertex> ringPoints(const UnitRing& unit, const Section& s) {
    std::vector<Vertex> points(kRingPoints);
    for (int k = 0; k < kRingPoints; ++k) {
        const double b = unit.uy[k] >= 0.0 ? s.bPos : s.bNeg;
        points[k] = {s.a * unit.ux[k], s.yOffset + b * unit.uy[k], s.h};
    }
    return points;
}

std::vector<Triangle> triangulate(const Sweep& sweep) {
    std::vector<Triangle> triangles;
    const size_t count = sweep.rings.size();
    triangles.reserve(2 * kRingPoints * count);
    if (sweep.hasBottom) {
        const auto& first = sweep.rings.front();
        for (int k = 0; k < kRingPoints; ++k) triangles.push_back({sweep.bottom, first[(k + 1) % kRingPoints], first[k]});
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        const auto& low = sweep.rings[i];
        const auto& high = sweep.rings[i + 1];
        for (int k = 0; k < kRingPoints; ++k) {
            const int j = (k + 1) % kRingPoints;
            triangles.push_back({low[k], low[j], high[j]});
            triangles.push_back({low[k], high[j], high[k]});
        }
    }
    if (sweep.hasTop) {
        const auto& last = sweep.rings.back();
        for (int k = 0; k < kRingPoints; ++k) triangles.push_back({sweep.top, last[k], last[(k + 1) % kRingPoints]});
    }
    return triangles;
}

double smoothstep(double low, double high, double value) {
    const double t = std::clamp((value - low) / (high - low), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A profile along the wall: `neck` at t = 0, 1 at t = peak, `rim` at t = 1. Above the peak the
// fall is convex (rounded, steepest at the rim) or, with `concave`, hollow (steepest at the peak).
double profile(double t, double neck, double peak, double rim, bool concave = false) {
    if (t <= peak) return neck + (1.0 - neck) * std::sin(0.5 * kPi * t / peak);
    const double u = (t - peak) / (1.0 - peak);
    if (concave) return rim + (1.0 - rim) * std::pow(1.0 - u, 1.8);
    return 1.0 - (1.0 - rim) * u * u;
}

// The parameters of one tooth in the canonical frame (mesial -x, vestibular +y, occlusal +h).
struct ToothForm {
    ToothClass kind;
    double width, depth, height;  // mm: mesio-distal, bucco-lingual, cervical margin to the highest point
    double exponent;              // of the superellipse sections
    double neck;                  // half width at the cervical margin over the widest half width
    double contact;               // wall height (0..1) of the widest section (the contact areas)
    double rim;                   // half width of the occlusal rim over the widest half width
    double vestibularNeck, vestibularPeak, vestibularRim;
    double lingualNeck, lingualPeak, lingualRim;
    double fossa;                 // depth of the central fossa below the rim (posterior teeth)
    std::vector<Cusp> cusps;
};

ToothForm toothForm(int position, bool maxillary) {
    ToothForm f{};
    f.kind = toothClass(position);
    f.width = standardWidth(position, maxillary);
    switch (f.kind) {
    case ToothClass::Incisor:
        f.exponent = 2.3;
        f.neck = 0.66;
        f.contact = 0.8;
        f.rim = 0.93;
        // A labial face that bulges in its cervical third and rounds off to the edge, a lingual
        // face with a cingulum near the neck and a hollow (shovel) towards the edge.
        f.vestibularNeck = 0.85, f.vestibularPeak = 0.2;
        f.lingualNeck = 0.85, f.lingualPeak = 0.15;
        break;
    case ToothClass::Canine:
        f.exponent = 2.3;
        f.neck = 0.7;
        f.contact = 0.68;
        f.rim = 0.8;
        f.vestibularNeck = 0.85, f.vestibularPeak = 0.25, f.vestibularRim = 0.32;
        f.lingualNeck = 0.85, f.lingualPeak = 0.2, f.lingualRim = 0.32;
        f.cusps = {{-0.08, 0.05, 2.3, 0.42, 0.9}};
        break;
    case ToothClass::Premolar:
        f.exponent = 2.6;
        f.neck = 0.72;
        f.contact = 0.68;
        f.rim = 0.86;
        f.vestibularNeck = 0.85, f.vestibularPeak = 0.3, f.vestibularRim = 0.72;
        f.lingualNeck = 0.85, f.lingualPeak = 0.5, f.lingualRim = 0.72;
        f.fossa = 1.3;
        break;
    case ToothClass::Molar:
        f.exponent = 3.0;
        f.neck = 0.76;
        f.contact = 0.62;
        f.rim = 0.87;
        f.vestibularNeck = 0.86, f.vestibularPeak = 0.3, f.vestibularRim = 0.76;
        f.lingualNeck = 0.86, f.lingualPeak = 0.5, f.lingualRim = 0.76;
        f.fossa = 1.7;
        break;
    }
    if (maxillary) {
        static const double depth[8] = {7.0, 6.2, 8.0, 9.0, 9.0, 11.0, 11.0, 10.5};
        static const double height[8] = {10.5, 9.0, 10.0, 8.5, 8.0, 7.5, 7.2, 7.0};
        f.depth = depth[position - 1];
        f.height = height[position - 1];
        switch (position) {
        case 1: f.vestibularRim = f.lingualRim = 0.13; break;
        case 2: f.vestibularRim = f.lingualRim = 0.15; break;
        case 4: f.cusps = {{-0.05, 0.5, 1.9, 0.42, 0.38}, {0.0, -0.5, 1.5, 0.38, 0.36}}; break;
        case 5: f.cusps = {{0.0, 0.5, 1.7, 0.42, 0.38}, {0.0, -0.5, 1.6, 0.40, 0.36}}; break;
        case 6:
        case 7:
            f.cusps = {{-0.45, 0.5, 1.6, 0.28, 0.32}, {0.45, 0.5, 1.4, 0.28, 0.32},
                       {-0.35, -0.5, 1.8, 0.30, 0.32}, {0.5, -0.5, 1.1, 0.26, 0.30}};
            break;
        case 8:
            f.cusps = {{-0.45, 0.5, 1.4, 0.28, 0.32}, {0.45, 0.5, 1.2, 0.28, 0.32},
                       {-0.35, -0.5, 1.5, 0.30, 0.32}, {0.5, -0.5, 0.9, 0.26, 0.30}};
            break;
        default: break;
        }
    } else {
        static const double depth[8] = {5.8, 6.2, 7.5, 7.5, 8.0, 10.5, 10.0, 9.5};
        static const double height[8] = {9.0, 9.5, 11.0, 8.5, 8.0, 7.5, 7.2, 7.0};
        f.depth = depth[position - 1];
        f.height = height[position - 1];
        switch (position) {
        case 1:
        case 2: f.vestibularRim = f.lingualRim = 0.14; break;
        case 4: f.cusps = {{-0.05, 0.45, 2.0, 0.42, 0.42}, {0.0, -0.55, 0.8, 0.30, 0.30}}; break;
        case 5: f.cusps = {{0.0, 0.5, 1.7, 0.42, 0.38}, {0.0, -0.5, 1.3, 0.38, 0.34}}; break;
        case 6:
            // Three buccal cusps (mesio-buccal, disto-buccal, distal) and two lingual ones.
            f.cusps = {{-0.55, 0.5, 1.5, 0.22, 0.30}, {0.0, 0.55, 1.4, 0.22, 0.30}, {0.62, 0.15, 1.0, 0.20, 0.28},
                       {-0.45, -0.5, 1.7, 0.24, 0.30}, {0.35, -0.5, 1.6, 0.24, 0.30}};
            break;
        case 7:
        case 8:
            f.cusps = {{-0.45, 0.5, 1.5, 0.28, 0.32}, {0.45, 0.5, 1.3, 0.28, 0.32},
                       {-0.45, -0.5, 1.7, 0.28, 0.32}, {0.45, -0.5, 1.5, 0.28, 0.32}};
            break;
        default: break;
        }
    }
    return f;
}

// The height (mm) the incisal edge adds above the wall.
constexpr double kIncisalRounding = 0.45;

struct ToothGeometry {
    Sweep sweep;       // the crown from the cervical margin (first ring) to the occlusal centre
    Section cervical;  // the section at the cervical margin
};

ToothGeometry crownSweep(const ToothForm& f) {
    const double halfWidth = 0.5 * f.width, halfDepth = 0.5 * f.depth;
    double rise = kIncisalRounding;
    for (const Cusp& c : f.cusps) rise = std::max(rise, c.height);
    const double wallHeight = f.height - rise;
    const UnitRing unit = unitRing(f.exponent, halfWidth, halfDepth);
    const bool incisor = f.kind == ToothClass::Incisor;

    auto section = [&](double t) {
        const bool concaveLingual = f.kind == ToothClass::Incisor || f.kind == ToothClass::Canine;
        const bool roundedEdge = f.kind == ToothClass::Incisor;
        Section s;
        s.a = halfWidth * profile(t, f.neck, f.contact, f.rim);
        s.bPos = halfDepth * profile(t, f.vestibularNeck, f.vestibularPeak, f.vestibularRim);
        s.bNeg = halfDepth * profile(t, f.lingualNeck, f.lingualPeak, f.lingualRim, concaveLingual);
        // Incisors: the edge leans slightly lingual of the labial face's bulge.
        s.yOffset = roundedEdge ? -0.04 * halfDepth * t : 0.0;
        s.h = wallHeight * t;
        return s;
    };
    const Section rimSection = section(1.0);

    auto cuspField = [&](double x, double y) {
        double sum = 0.0;
        for (const Cusp& c : f.cusps) {
            const double bRim = c.y >= 0.0 ? rimSection.bPos : rimSection.bNeg;
            const double dx = (x - c.x * rimSection.a) / (c.spreadX * rimSection.a);
            const double dy = (y - rimSection.yOffset - c.y * bRim) / (c.spreadY * bRim);
            sum += c.height * std::exp(-0.5 * (dx * dx + dy * dy));
        }
        return sum;
    };
    // Incisors: a straight edge along x, rounded across its thickness and at its two corners.
    auto incisalField = [&](double x, double y) {
        const double u = std::min(1.0, std::fabs(x) / rimSection.a);
        const double thickness = std::pow(std::max(0.0, 1.0 - std::pow(u, f.exponent)), 1.0 / f.exponent);
        const double dy = y - rimSection.yOffset;
        const double b = dy >= 0.0 ? rimSection.bPos : rimSection.bNeg;
        if (thickness <= 0.0) return 0.0;
        const double v = std::min(1.0, std::fabs(dy) / (b * thickness));
        return kIncisalRounding * std::sqrt(1.0 - v * v) * (1.0 - std::pow(u, 8.0));
    };

    ToothGeometry g;
    g.cervical = section(0.0);
    for (int i = 0; i <= kWallRings; ++i) {
        const double t = double(i) / kWallRings;
        std::vector<Vertex> ring = ringPoints(unit, section(t));
        const double weight = smoothstep(0.55, 1.0, t);
        if (!incisor && weight > 0.0)
            for (Vertex& v : ring) v[2] += weight * cuspField(v[0], v[1]);
        g.sweep.rings.push_back(std::move(ring));
    }
    // The occlusal table: the rim section shrunk towards its centre, lifted by the cusps and sunk
    // by the central fossa.
    auto capHeight = [&](double x, double y, double r) {
        if (incisor) return wallHeight + incisalField(x, y);
        const double fossa = f.fossa * std::pow(1.0 - r * r, 2.0);
        return wallHeight - fossa + cuspField(x, y);
    };
    for (int j = 1; j < kCapRings; ++j) {
        const double r = 1.0 - double(j) / kCapRings;
        Section s = rimSection;
        s.a *= r;
        s.bPos *= r;
        s.bNeg *= r;
        std::vector<Vertex> ring = ringPoints(unit, s);
        for (Vertex& v : ring) v[2] = capHeight(v[0], v[1], r);
        g.sweep.rings.push_back(std::move(ring));
    }
    g.sweep.hasTop = true;
    g.sweep.top = {0.0, rimSection.yOffset, capHeight(0.0, rimSection.yOffset, 0.0)};
    // The cervical side follows from the variant; keep the unit ring for it.
    return g;
}

// Rings below the cervical margin (h < 0), from the deepest to the margin's first neighbour; the
// caller puts them before the crown's rings.
void addCervicalSide(Sweep& sweep, const UnitRing& unit, const Section& cervical, Variant variant) {
    std::vector<std::vector<Vertex>> below;  // from the margin downwards
    auto scaled = [&](double scale, double h, double yShift) {
        Section s = cervical;
        s.a *= scale;
        s.bPos *= scale;
        s.bNeg *= scale;
        s.yOffset += yShift;
        s.h = h;
        return ringPoints(unit, s);
    };
    Vertex end{0.0, cervical.yOffset, 0.0};
    switch (variant) {
    case Variant::Shell: return;
    case Variant::Crown: {
        // A short root stub tapering from the margin, with a rounded end.
        const double length = 3.0, endDepth = 1.2;
        const int steps = 6, endSteps = 4;
        double scale = 1.0;
        for (int k = 1; k <= steps; ++k) {
            const double s = double(k) / steps;
            scale = 1.0 - 0.4 * s * s;
            below.push_back(scaled(scale, -length * s, 0.0));
        }
        for (int k = 1; k < endSteps; ++k) {
            const double phi = 0.5 * kPi * k / endSteps;
            below.push_back(scaled(scale * std::cos(phi), -length - endDepth * std::sin(phi), 0.0));
        }
        end[2] = -length - endDepth;
        break;
    }
    case Variant::Pontic: {
        // A rounded ridge-lap base that rests on the gum, its lowest point slightly vestibular.
        const double depth = 1.8, shift = 0.2 * cervical.bPos;
        const int steps = 6;
        for (int k = 1; k < steps; ++k) {
            const double phi = 0.5 * kPi * k / steps;
            below.push_back(scaled(std::cos(phi), -depth * std::sin(phi), shift * std::sin(phi)));
        }
        end = {0.0, cervical.yOffset + shift, -depth};
        break;
    }
    case Variant::Denture: {
        // A short collar down to a flat base.
        const double depth = 0.8;
        below.push_back(scaled(0.97, -0.5 * depth, 0.0));
        below.push_back(scaled(0.94, -depth, 0.0));
        const int steps = 6;
        for (int k = 1; k < steps; ++k) below.push_back(scaled(0.94 * (1.0 - double(k) / steps), -depth, 0.0));
        end[2] = -depth;
        break;
    }
    }
    std::reverse(below.begin(), below.end());
    sweep.rings.insert(sweep.rings.begin(), below.begin(), below.end());
    sweep.hasBottom = true;
    sweep.bottom = end;
}

// Places a canonical shape (mesial -x, occlusal +h) in the tooth frame: mirrored in x when asked,
// the long axis turned so that the crown points to -z for the upper jaw. A mirror turns the
// triangles' sense, so the vertex order is reversed once for each mirror.
std::vector<Triangle> place(std::vector<Triangle> triangles, bool mirrorX, bool maxillary) {
    const bool reverse = mirrorX != maxillary;
    for (Triangle& t : triangles) {
        for (Vertex& v : t) {
            if (mirrorX) v[0] = -v[0];
            if (maxillary) v[2] = -v[2];
        }
        if (reverse) std::swap(t[1], t[2]);
    }
    return triangles;
}

void scaleX(std::vector<Triangle>& triangles, double width) {
    double low = 0.0, high = 0.0;
    for (const Triangle& t : triangles)
        for (const Vertex& v : t) {
            low = std::min(low, v[0]);
            high = std::max(high, v[0]);
        }
    if (high - low <= 0.0) return;
    const double factor = width / (high - low);
    for (Triangle& t : triangles)
        for (Vertex& v : t) v[0] *= factor;
}

using tools::unitNormal;

void appendFloat(std::string& out, double value) {
    float f = static_cast<float>(value);
    if (f == 0.0f) f = 0.0f;  // no negative zero
    char bytes[4];
    std::memcpy(bytes, &f, 4);
    out.append(bytes, 4);
}

}  // namespace

double standardWidth(int position, bool maxillary) {
    static const double upper[7] = {6.61, 5.91, 7.3, 6.32, 6.27, 9.67, 9.0};
    static const double lower[7] = {4.87, 5.48, 6.48, 6.26, 6.98, 11.63, 9.33};
    if (position < 1 || position > 8) return 0.0;
    const int index = std::min(position, 7) - 1;
    return maxillary ? upper[index] : lower[index];
}

ToothClass toothClass(int position) {
    if (position <= 2) return ToothClass::Incisor;
    if (position == 3) return ToothClass::Canine;
    if (position <= 5) return ToothClass::Premolar;
    return ToothClass::Molar;
}

int cuspCount(int position, bool maxillary) {
    if (position < 1 || position > 8) return 0;
    return int(toothForm(position, maxillary).cusps.size());
}

std::vector<Triangle> tooth(int quadrant, int position, Variant variant) {
    if (quadrant < 1 || quadrant > 4 || position < 1 || position > 8) return {};
    const bool maxillary = quadrant <= 2;
    const ToothForm form = toothForm(position, maxillary);
    ToothGeometry g = crownSweep(form);
    addCervicalSide(g.sweep, unitRing(form.exponent, 0.5 * form.width, 0.5 * form.depth), g.cervical, variant);
    std::vector<Triangle> triangles = triangulate(g.sweep);
    scaleX(triangles, form.width);
    return place(std::move(triangles), quadrant == 2 || quadrant == 3, maxillary);
}

std::vector<Triangle> extractor(bool anterior, bool maxillary) {
    // A crown with a wide, straight wall on a long tapering root. Placed, it is scaled uniformly so
    // that its x extent is the standard width of the tooth it covers plus the extractor's clearance
    // on each side (teeth::extractorWidth). Its proportions (depth and crown height over width)
    // exceed those of every tooth of its group, and its wall keeps its full size from just above
    // the cervical margin (the cervical bulges) to above the contact areas and incisal corners: the
    // scaled solid holds the whole tooth of every number of its group, in each of its shapes, with
    // every point of the tooth nearly the clearance inside its surface.
    const double width = anterior ? (maxillary ? 7.0 : 6.0) : 8.0;
    const double depth = anterior ? (maxillary ? 8.1 : 7.4) : (maxillary ? 11.8 : 9.8);
    const double wall = anterior ? (maxillary ? 11.0 : 10.4) : 10.0, dome = 1.0;
    const double root = anterior ? 13.0 : 11.0, rootEnd = 1.5;
    const double exponent = anterior ? 2.3 : 2.8;
    const UnitRing unit = unitRing(exponent, 0.5 * width, 0.5 * depth);
    auto ring = [&](double scaleX, double scaleY, double h) {
        return ringPoints(unit, Section{0.5 * width * scaleX, 0.5 * depth * scaleY, 0.5 * depth * scaleY, 0.0, h});
    };
    Sweep sweep;
    const int rootSteps = 12, endSteps = 4, wallSteps = 20;
    const double apexScale = 0.3;
    sweep.hasBottom = true;
    sweep.bottom = {0.0, 0.0, -root - rootEnd};
    for (int k = endSteps - 1; k >= 1; --k) {
        const double phi = 0.5 * kPi * k / endSteps;
        sweep.rings.push_back(ring(apexScale * std::cos(phi), apexScale * std::cos(phi), -root - rootEnd * std::sin(phi)));
    }
    const double neck = 0.86;
    for (int k = rootSteps; k >= 1; --k) {
        const double s = double(k) / rootSteps;  // 1 at the root end, towards 0 at the margin
        const double scale = neck - (neck - apexScale) * std::pow(s, 1.5);
        sweep.rings.push_back(ring(scale, scale, -root * s));
    }
    // The wall: from the neck to its full size by `full`, straight up to `shoulder`, then rounded
    // off to the rim.
    const double full = 0.2, shoulder = 0.8, rim = 0.9;
    for (int k = 0; k <= wallSteps; ++k) {
        const double t = double(k) / wallSteps;
        double scale = 1.0;
        if (t < full) scale = neck + (1.0 - neck) * std::sin(0.5 * kPi * t / full);
        if (t > shoulder) {
            const double u = (t - shoulder) / (1.0 - shoulder);
            scale = 1.0 - (1.0 - rim) * u * u;
        }
        sweep.rings.push_back(ring(scale, scale, wall * t));
    }
    for (int j = 1; j < kCapRings; ++j) {
        const double r = 1.0 - double(j) / kCapRings;
        sweep.rings.push_back(ring(rim * r, rim * r, wall + dome * (1.0 - r * r)));
    }
    sweep.hasTop = true;
    sweep.top = {0.0, 0.0, wall + dome};
    return place(triangulate(sweep), false, maxillary);
}

std::vector<Triangle> wedge(bool anterior) {
    // Thick across the cervical level and thin towards both ends, so that it fills the embrasure
    // between two teeth of either jaw.
    const double halfBase = anterior ? 1.1 : 1.6, halfLength = anterior ? 3.5 : 4.5;
    const double half = anterior ? 2.8 : 3.5, end = 0.3;
    const UnitRing unit = unitRing(4.0, halfBase, halfLength);
    auto ring = [&](double h, double scale) {
        const double u = std::fabs(h) / half;
        const double a = halfBase * (1.0 - 0.85 * std::min(u, 1.0)) * scale;
        const double b = halfLength * (1.0 - 0.2 * std::min(u, 1.0)) * scale;
        return ringPoints(unit, Section{a, b, b, 0.0, h});
    };
    Sweep sweep;
    const int steps = 16, endSteps = 4;
    for (int k = endSteps - 1; k >= 1; --k) {
        const double phi = 0.5 * kPi * k / endSteps;
        sweep.rings.push_back(ring(-half - end * std::sin(phi), std::cos(phi)));
    }
    for (int k = 0; k <= steps; ++k) sweep.rings.push_back(ring(-half + 2.0 * half * k / steps, 1.0));
    for (int k = 1; k < endSteps; ++k) {
        const double phi = 0.5 * kPi * k / endSteps;
        sweep.rings.push_back(ring(half + end * std::sin(phi), std::cos(phi)));
    }
    sweep.hasBottom = sweep.hasTop = true;
    sweep.bottom = {0.0, 0.0, -half - end};
    sweep.top = {0.0, 0.0, half + end};
    return triangulate(sweep);
}

std::string toothName(int quadrant, int position, Variant variant) {
    return std::to_string(quadrant * 10 + position) + teeth::shapeKindRow(teeth::ShapeKind(int(variant))).fileSuffix;
}

std::vector<NamedShape> allShapes() {
    std::vector<NamedShape> shapes;
    for (int quadrant = 1; quadrant <= 4; ++quadrant)
        for (int position = 1; position <= 8; ++position)
            for (const Variant variant : {Variant::Shell, Variant::Crown, Variant::Pontic, Variant::Denture})
                shapes.push_back({toothName(quadrant, position, variant), tooth(quadrant, position, variant)});
    for (const bool anterior : {true, false})
        for (const bool maxillary : {true, false}) shapes.push_back({teeth::extractorName(anterior, maxillary), extractor(anterior, maxillary)});
    for (const bool anterior : {true, false}) shapes.push_back({teeth::wedgeName(anterior), wedge(anterior)});
    return shapes;
}

std::string binaryStl(const std::vector<Triangle>& triangles, const std::string& name) {
    std::string out(80, '\0');
    const std::string header = "Maxillon tooth shape " + name;
    std::memcpy(out.data(), header.data(), std::min<size_t>(header.size(), 80));
    const std::uint32_t count = static_cast<std::uint32_t>(triangles.size());
    char bytes[4];
    std::memcpy(bytes, &count, 4);
    out.append(bytes, 4);
    out.reserve(out.size() + 50 * triangles.size());
    for (const Triangle& t : triangles) {
        for (const double c : unitNormal(t)) appendFloat(out, c);
        for (const Vertex& v : t)
            for (const double c : v) appendFloat(out, c);
        out.append(2, '\0');
    }
    return out;
}

bool writeShapes(const std::string& folder, std::string* error) {
    if (!tools::makeFolder(folder, error)) return false;
    for (const NamedShape& shape : allShapes())
        if (!tools::writeFolderFile(folder, shape.name + ".stl", binaryStl(shape.triangles, shape.name), error)) return false;
    return true;
}

}  // namespace mx::teethshapes
