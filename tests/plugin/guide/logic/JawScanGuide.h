#pragma once
// A small jaw scan and the guide the build makes on it, for the guide's logic tests: a U-shaped
// height field as an intra-oral scan sees a jaw (optionally with crowns standing on its crest), and
// the worker body run on it with the snapshot the 3D view takes: the arch from the nodes (and the
// palatal region) on the scan's surface volume, trimmed to the thickness from the scan (the arch
// surface), the scan clipped to the union's bounds as the patient surface, closed by a wall from
// its open rim.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkOBBTree.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/UnitCylinder.h"

namespace mxtest {

constexpr double kJawPi = 3.14159265358979323846;

// The jaw's shape, in mm: a U whose ridge crest runs at `crest` from the arch's centre (a half
// circle in front, y < 0, straight arms behind it), seen from below as an intra-oral scan of an
// upper jaw sees it (the tissue lies above the surface; a mandible is the same upside down). Buccal
// of the crest the gingiva rises to the scan's buccal end; inside it the ridge rises steeply, then
// the palate's vault rises gently towards the middle, and the scan stops `innerEnd` from the
// centre, on the ridge's slope or on the vault's. With crowns, six teeth stand on the front's
// crest, `crownHeight` below it, flat on their occlusal face, with steep rounded sides.
struct Jaw {
    double crest = 14.0;
    double buccalEnd = 17.0;
    double ridge = 3.0;        // the ridge's inner side, from the crest inwards
    double innerEnd = 7.5;     // where the scan stops inside the arch
    double vaultSlope = 0.6;   // the palate's rise per mm towards the middle
    double step = 0.3;         // the scan's grid step
    bool maxilla = true;       // false: the same jaw upside down, a mandible seen from above
    bool crowns = false;
    double crownHeight = 5.0;
    static constexpr int kTeeth = 6;
    static constexpr double kHalfWidth = 2.8, kHalfDepth = 3.2;  // a crown's half extent along and across

    // The distance from the arch's centre line (the U's centre) of a point of the plane.
    static double radial(double x, double y) { return y <= 0.0 ? std::hypot(x, y) : std::fabs(x); }
    // The angle of tooth k about the centre (0 at +x, pi at -x, in front: y < 0).
    static double toothAngle(int k) { return kJawPi * (0.1 + 0.8 * k / (kTeeth - 1)); }
    double height(double r) const {
        if (r >= crest) return -4.0 + 0.9 * (r - crest) * (r - crest);
        if (r >= crest - ridge) return -4.0 + 0.6 * (crest - r) * (crest - r);
        return -4.0 + 0.6 * ridge * ridge + vaultSlope * (crest - ridge - r);
    }
    // How far a point lies within the crown of tooth k: below 1 inside its outline (a super-ellipse),
    // 0 at its middle; a large value elsewhere.
    double inCrown(double x, double y, int k) const {
        if (y > 0.0) return 1e9;
        const double along = crest * (std::atan2(-y, x) - toothAngle(k)), across = std::hypot(x, y) - crest;
        return std::pow(std::pow(along / kHalfWidth, 4) + std::pow(across / kHalfDepth, 4), 0.25);
    }
    // The tooth whose crown holds the point within `within` of its outline (-1: none).
    int crownAt(double x, double y, double within = 1.0) const {
        if (!crowns) return -1;
        for (int k = 0; k < kTeeth; ++k)
            if (inCrown(x, y, k) < within) return k;
        return -1;
    }
    // The surface's height, seen as the maxilla is (tissue above).
    double surface(double x, double y) const {
        const double gum = height(radial(x, y));
        const int k = crownAt(x, y);
        if (k < 0) return gum;
        const double q = inCrown(x, y, k);
        const double t = std::clamp((q - 0.75) / 0.25, 0.0, 1.0);
        const double w = 1.0 - t * t * (3.0 - 2.0 * t);
        const double top = height(crest) - crownHeight;
        return gum + (top - gum) * w;
    }
    double z(double x, double y) const { return (maxilla ? 1.0 : -1.0) * surface(x, y); }
    bool scanned(double x, double y) const {
        const double r = radial(x, y);
        return r >= innerEnd && r <= buccalEnd && y <= 4.0;
    }
    // The scan: a height field over a square grid, triangles where all four corners are seen.
    vtkSmartPointer<vtkPolyData> scan() const {
        const int n = int(std::ceil(2.0 * (buccalEnd + 1.0) / step)) + 1;
        const double x0 = -(buccalEnd + 1.0), y0 = -(buccalEnd + 1.0);
        std::vector<vtkIdType> id(size_t(n) * n, -1);
        auto points = vtkSmartPointer<vtkPoints>::New();
        points->SetDataTypeToDouble();
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = x0 + i * step, y = y0 + j * step;
                if (scanned(x, y)) id[size_t(j) * n + i] = points->InsertNextPoint(x, y, z(x, y));
            }
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const vtkIdType a = id[size_t(j) * n + i], b = id[size_t(j) * n + i + 1];
                const vtkIdType c = id[size_t(j + 1) * n + i + 1], d = id[size_t(j + 1) * n + i];
                if (a < 0 || b < 0 || c < 0 || d < 0) continue;
                // Faces turned towards the mouth.
                const vtkIdType t1[3] = {a, maxilla ? c : b, maxilla ? b : c}, t2[3] = {a, maxilla ? d : c, maxilla ? c : d};
                polys->InsertNextCell(3, t1);
                polys->InsertNextCell(3, t2);
            }
        auto mesh = vtkSmartPointer<vtkPolyData>::New();
        mesh->SetPoints(points);
        mesh->SetPolys(polys);
        return mesh;
    }
};

inline mx::MXVolumeContext jawContext(bool maxilla) {
    mx::MXVolumeContext c;
    c.physicalMemory = [] { return uint64_t(8) << 30; };
    c.drillGuideType = 1;
    c.reverseUndercutVolumeDataScan = maxilla;
    return c;
}

struct JawGuideOptions {
    bool palatal = false;
    double resolution = 0.1;
    float thickness = -1.0f;  // below 0: the type's default
    // The snapshot's arch surface as the 3D view sets it (the arch trimmed to the thickness from
    // the scan); false: the arch from the nodes as it comes.
    bool archSurface = true;
    // The automatic resolution: the spacing the guide information gives for the arch's bounds on
    // the context's machine, in place of `resolution`.
    bool automatic = false;
};

// A guide along the crest (seven nodes from one arm round the front to the other, on the crowns
// where there are crowns), built by the worker body as the 3D view builds it.
inline mx::guide::BuildResult buildJawGuide(const Jaw& jaw, vtkPolyData* scan, const JawGuideOptions& options,
                                            mx::MXVolumeContext& ctx) {
    const bool up = jaw.maxilla;
    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    if (options.thickness >= 0) guide->setThickness(options.thickness);
    for (int k = 0; k <= 6; ++k) {
        const double a = kJawPi * (0.08 + 0.84 * k / 6.0);
        const double x = jaw.crest * std::cos(a), y = -jaw.crest * std::sin(a);
        const double p[3] = {x, y, jaw.z(x, y)};
        guide->insertDrillGuideNodeAtPosition(p);
    }
    mx::guide::SurfaceSource source;
    source.mesh = scan;
    source.maxillary = up;
    guide->getLRSpacing(source.spacing);
    mx::guide::ArchInput input;
    input.surface = mx::guide::SurfaceVolume::computeVolume(source, ctx, nullptr);
    if (!input.surface) return {};
    guide->getLRSpacing(input.spacing);
    input.clipBoxes = mx::guide::NodeSolids::clipBoxes(guide.get(), up, mx::guide::NodeSolids::kClipDistalOffset +
                                                                          mx::guide::ArchEnds::kBuildReach);
    if (options.palatal) input.palatal = mx::guide::NodeSolids::palatal(guide.get(), up);
    input.thickness = guide->thickness();
    input.maxillary = up;
    if (options.archSurface) input.extraReach = mx::guide::PreviewArch::kBuildExtraReach;

    if (options.automatic) {
        guide->autoResolution = true;
        mx::MXVolumeContext sizing = ctx;
        mx::guide::Info::update(*guide, mx::guide::PreviewArch::build(input, sizing), {}, {}, sizing);
    }
    mx::guide::BuildSnapshot snap;
    snap.type = 1;
    snap.thickness = guide->thickness();
    snap.resolution = options.automatic ? guide->resolution : options.resolution;
    snap.autoResolution = options.automatic;
    snap.defaultResolution = guide->defaultResolution();
    snap.archEnds = mx::guide::ArchEnds::of(*guide, up);
    snap.makeArch = [input](mx::MXVolumeContext& c) { return mx::guide::PreviewArch::build(input, c); };
    vtkSmartPointer<vtkPolyData> model = scan;
    // The surface volume was made of the scan itself (no top thickness, no X angle).
    if (options.archSurface) snap.archSurface = [model] { return model; };
    snap.patientSurface = [model, up](const double bounds[6], mx::MXVolumeContext&) {
        return mx::guide::PatientSurface::safeClipModel(model, bounds, up);
    };
    snap.scan = model;
    snap.extendBoundaries = [](vtkPolyData* mesh, bool reverse, std::optional<double> level) {
        return mx::guide::PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, reverse, level);
    };
    snap.sleeveShape = unitCylinder();
    snap.undercutRemoval = true;
    snap.reverseUndercutScan = up;
    mx::guide::BuildPipeline pipeline(ctx);
    return pipeline.run(snap);
}

// The guide over the crowns, measured from each scan vertex on a crown's occlusal face (its middle,
// the outline shrunk to 60 %, on the four teeth between the end ones) along the occlusal direction:
// where the ray enters the guide (its clearance) and how much guide it then crosses (its thickness).
// A ray that meets no guide gives no clearance and a thickness of 0. The end teeth's (the first
// and the last, the guide's end nodes a little beyond their middles) apart.
struct OverCrowns {
    std::vector<double> clearance, thickness;
    std::vector<double> endClearance, endThickness;
    static double median(std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

inline OverCrowns measureOverCrowns(const Jaw& jaw, vtkPolyData* scan, vtkPolyData* guide) {
    OverCrowns out;
    vtkNew<vtkOBBTree> tree;
    tree->SetDataSet(guide);
    tree->BuildLocator();
    const double occlusal = jaw.maxilla ? -1.0 : 1.0;
    for (vtkIdType i = 0; i < scan->GetNumberOfPoints(); ++i) {
        double p[3];
        scan->GetPoint(i, p);
        const int k = jaw.crownAt(p[0], p[1], 0.6);
        if (k < 0) continue;
        const bool endTooth = k == 0 || k == Jaw::kTeeth - 1;
        const double end[3] = {p[0], p[1], p[2] + occlusal * 10.0};
        vtkNew<vtkPoints> hits;
        tree->IntersectWithLine(p, end, hits, nullptr);
        std::vector<double> along;
        for (vtkIdType h = 0; h < hits->GetNumberOfPoints(); ++h) along.push_back(std::fabs(hits->GetPoint(h)[2] - p[2]));
        std::sort(along.begin(), along.end());
        std::vector<double>& clearance = endTooth ? out.endClearance : out.clearance;
        std::vector<double>& thickness = endTooth ? out.endThickness : out.thickness;
        if (along.size() >= 2) {
            clearance.push_back(along[0]);
            thickness.push_back(along[1] - along[0]);
        } else {
            thickness.push_back(0.0);
        }
    }
    return out;
}

}  // namespace mxtest
