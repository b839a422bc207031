#pragma once
// A tooth-supported surgical guide on the jaw phantom's intra-oral scan as the working model (the
// accuracy test of the guide build and the guide benchmark): guide nodes on the occlusal plane
// along a stretch of the arch, sleeves on the crest of chosen teeth with their axes towards the
// root tips (optionally leaning), and the build's snapshot made the way the 3D view makes it: the
// arch from the nodes on the scan's surface volume, the scan clipped to the union's bounds as the
// patient surface, closed by a wall from its open rim, the bundle's sleeve shape.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/SleeveTubeShape.h"
#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"
#include "plugin/volume/MXVolumeData.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tests/support/plugin/UnitCylinder.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

namespace mxtest {

struct PhantomImplant {
    int tooth = 0;          // FDI number: the sleeve's collar is this tooth's crest point
    double leanDeg = 0.0;   // the axis leans this much towards the arch's buccal side
    double innerRadius = 0.0;  // of the sleeve (mm); 0: a new sleeve's
};

struct PhantomGuideRequest {
    mx::phantom::Jaw jaw = mx::phantom::Jaw::Mandible;
    std::optional<std::vector<int>> missingTeeth;  // unset: the phantom's default (36, 46)
    std::vector<PhantomImplant> implants;
    int firstTooth = 0, lastTooth = 0;  // nodes from the first tooth's arc position to the last's; 0: all teeth
    int nodes = 12;
    double distanceFromCollar = 1.0;  // of every sleeve (mm)
    // The guide's band reaches this far down the crowns (mm; the guide's axial offset). Below 0:
    // the type's default.
    float axialOffset = -1.0f;
    float thickness = -1.0f;  // the guide's thickness (mm); below 0: the type's default
    double scanStep = 0.3;            // the intra-oral scan's grid step (mm)
    bool palatal = false;             // the guide rests on the palatal mucosa too (the palatal region)
};

struct PhantomGuide {
    mx::phantom::Geometry geometry;
    vtkSmartPointer<vtkPolyData> scan;  // CT patient space
    bool maxillary = false;
    bool palatal = false;
    double firstNodeArc = 0, lastNodeArc = 0;  // arch positions (s) of the first and the last node
    std::shared_ptr<mx::MXVolumeData> surfaceVolume;
    std::shared_ptr<mx::MXDrillGuide> guide;
    std::vector<mx::MXDrillSleevePtr> sleeves;
};

// The phantom, its scan, the scan's surface volume at the guide's spacing, the guide with its
// nodes and the sleeves. Null guide when the phantom cannot be made.
inline PhantomGuide makePhantomGuide(const PhantomGuideRequest& request, mx::MXVolumeContext context) {
    PhantomGuide made;
    mx::phantom::Parameters parameters;
    parameters.jaw = request.jaw;
    if (request.missingTeeth) parameters.missingTeeth = request.missingTeeth;
    std::optional<mx::phantom::Volume> volume = mx::phantom::generate(parameters);
    if (!volume) return made;
    made.geometry = volume->geometry;
    const mx::phantom::Geometry& g = made.geometry;
    made.maxillary = g.jaw == mx::phantom::Jaw::Maxilla;
    mx::phantom::ScanParameters scanParameters;
    scanParameters.step = request.scanStep;
    made.scan = toPolyData(mx::phantom::intraOralScan(g, scanParameters));

    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    if (request.axialOffset >= 0) guide->setAxialOffset(request.axialOffset);
    if (request.thickness >= 0) guide->setThickness(request.thickness);
    std::vector<mx::phantom::Tooth> teeth = g.teeth;
    std::sort(teeth.begin(), teeth.end(), [](const auto& a, const auto& b) { return a.arcPosition < b.arcPosition; });
    double s0 = teeth.front().arcPosition, s1 = teeth.back().arcPosition;
    if (request.firstTooth && request.lastTooth) {
        s0 = g.tooth(request.firstTooth)->arcPosition;
        s1 = g.tooth(request.lastTooth)->arcPosition;
    }
    made.firstNodeArc = std::min(s0, s1);
    made.lastNodeArc = std::max(s0, s1);
    made.palatal = request.palatal;
    guide->palatalMucosaSupported = request.palatal;
    // Nodes picked on the scan from the occlusal side: on the crowns, and on the gingiva in gaps.
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(made.scan);
    locator->BuildLocator();
    double scanBounds[6];
    made.scan->GetBounds(scanBounds);
    const double above = g.toothDirection > 0 ? scanBounds[5] + 5.0 : scanBounds[4] - 5.0;
    const double below = g.toothDirection > 0 ? scanBounds[4] - 5.0 : scanBounds[5] + 5.0;
    for (int i = 0; i < request.nodes; ++i) {
        const double s = s0 + (s1 - s0) * i / (request.nodes - 1);
        const mx::phantom::Point3 p = g.archPoint(s, 0, g.occlusalZ());
        double node[3] = {p.x, p.y, p.z};
        double from[3] = {p.x, p.y, above}, to[3] = {p.x, p.y, below}, hit[3], pcoords[3], t = 0;
        int subId = 0;
        if (locator->IntersectWithLine(from, to, 1e-6, t, hit, pcoords, subId)) node[2] = hit[2];
        guide->insertDrillGuideNodeAtPosition(node);
    }
    made.guide = guide;

    for (const PhantomImplant& implant : request.implants) {
        const mx::phantom::Tooth* tooth = g.tooth(implant.tooth);
        auto sleeve = std::make_shared<mx::MXDrillSleeve>(10.0f);
        const double collar[3] = {tooth->crest.x, tooth->crest.y, tooth->crest.z};
        const mx::phantom::Point3 buccal = g.archBuccal(tooth->arcPosition);
        const double lean = implant.leanDeg * 3.14159265358979323846 / 180.0;
        // Towards the apex: down the tooth direction, the apex moved lingually so that the sleeve
        // end leans buccally.
        const double tangent[3] = {-std::sin(lean) * buccal.x, -std::sin(lean) * buccal.y,
                                   -g.toothDirection * std::cos(lean)};
        sleeve->setCollarPoint(collar);
        sleeve->setTangent(tangent);
        if (implant.innerRadius > 0) sleeve->setInnerRadius(implant.innerRadius);
        sleeve->setDistanceFromCollar(request.distanceFromCollar);
        made.sleeves.push_back(sleeve);
    }

    mx::guide::SurfaceSource source;
    source.mesh = made.scan;
    source.maxillary = made.maxillary;
    guide->getLRSpacing(source.spacing);
    made.surfaceVolume = mx::guide::SurfaceVolume::computeVolume(source, context, nullptr);
    return made;
}

// The build's snapshot of the phantom guide, as the 3D view takes it.
inline mx::guide::BuildSnapshot phantomSnapshot(const PhantomGuide& scene) {
    mx::guide::BuildSnapshot snap;
    const mx::MXDrillGuide& guide = *scene.guide;
    snap.type = long(guide.type());
    snap.thickness = guide.thickness();
    snap.resolution = guide.resolution;
    snap.autoResolution = guide.autoResolution;
    snap.defaultResolution = guide.defaultResolution();
    mx::guide::ArchInput input;
    input.surface = scene.surfaceVolume;
    guide.getLRSpacing(input.spacing);
    input.clipBoxes = mx::guide::NodeSolids::clipBoxes(&guide, scene.maxillary, mx::guide::NodeSolids::kClipDistalOffset +
                                                                                   mx::guide::ArchEnds::kBuildReach);
    snap.archEnds = mx::guide::ArchEnds::of(guide, scene.maxillary);
    if (scene.palatal) input.palatal = mx::guide::NodeSolids::palatal(&guide, scene.maxillary);
    input.thickness = guide.thickness();
    input.extraReach = mx::guide::PreviewArch::kBuildExtraReach;
    input.maxillary = scene.maxillary;
    snap.makeArch = [input](mx::MXVolumeContext& ctx) { return mx::guide::PreviewArch::build(input, ctx); };
    vtkSmartPointer<vtkPolyData> model = scene.scan;
    // The surface volume was made of the scan itself (no top thickness, no X angle).
    snap.archSurface = [model] { return model; };
    const bool maxillary = scene.maxillary;
    snap.patientSurface = [model, maxillary](const double bounds[6], mx::MXVolumeContext&) {
        return mx::guide::PatientSurface::safeClipModel(model, bounds, maxillary);
    };
    snap.scan = model;
    snap.extendBoundaries = [](vtkPolyData* mesh, bool reverse, std::optional<double> level) {
        return mx::guide::PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, reverse, level);
    };
    if (vtkPolyData* shape = mx::guide::SleeveTubeShape::unitShape()) {
        auto copy = vtkSmartPointer<vtkPolyData>::New();
        copy->DeepCopy(shape);
        snap.sleeveShape = copy;
    } else {
        snap.sleeveShape = unitCylinder();
    }
    for (const mx::MXDrillSleevePtr& sleeve : scene.sleeves) snap.sleeves.push_back({sleeve->copy(), false});
    snap.undercutRemoval = true;
    snap.reverseUndercutScan = maxillary;
    return snap;
}

}  // namespace mxtest
