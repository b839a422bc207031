// SCRATCH (not committed): measurements for the cover, windows and noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkCleanPolyData.h>
#include <vtkFeatureEdges.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkOBBTree.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkSTLWriter.h>
#include <vtkExtractEdges.h>
#include <vtkIdList.h>

#include "plugin/guide/logic/BuildPipeline.h"
#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PatientSurface.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXVolumeContext.h"
#include "tests/support/plugin/UnitCylinder.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

namespace scratchcover_test {

using namespace mx;
using mx::guide::BuildFailure;
using mx::guide::BuildPipeline;
using mx::guide::BuildResult;
using mx::guide::BuildSnapshot;

struct Scene {
    phantom::Geometry g;
    vtkSmartPointer<vtkPolyData> scan;
    bool maxillary = false;
    double s0 = 0, s1 = 0;
    std::shared_ptr<MXVolumeData> sv;
    std::shared_ptr<MXDrillGuide> guide;
    std::vector<MXDrillSleevePtr> sleeves;
    bool palatal = false;
};

Scene makeScene(phantom::Jaw jaw, std::vector<int> missing, std::vector<int> implants, int first, int last, int nodes,
                float thickness, bool palatal, MXVolumeContext ctx) {
    Scene m;
    phantom::Parameters p;
    p.jaw = jaw;
    p.missingTeeth = missing;
    auto vol = phantom::generate(p);
    m.g = vol->geometry;
    const auto& g = m.g;
    m.maxillary = g.jaw == phantom::Jaw::Maxilla;
    phantom::ScanParameters sp;
    sp.step = 0.3;
    m.scan = mxtest::toPolyData(phantom::intraOralScan(g, sp));
    auto guide = std::make_shared<MXDrillGuide>();
    guide->setType(MXDrillGuideTypeToothSupported);
    guide->setThickness(thickness);
    std::vector<phantom::Tooth> teeth = g.teeth;
    std::sort(teeth.begin(), teeth.end(), [](auto& a, auto& b) { return a.arcPosition < b.arcPosition; });
    double s0 = teeth.front().arcPosition, s1 = teeth.back().arcPosition;
    if (first && last) s0 = g.tooth(first)->arcPosition, s1 = g.tooth(last)->arcPosition;
    m.s0 = std::min(s0, s1), m.s1 = std::max(s0, s1);
    m.palatal = palatal;
    guide->palatalMucosaSupported = palatal;
    auto loc = vtkSmartPointer<vtkCellLocator>::New();
    loc->SetDataSet(m.scan);
    loc->BuildLocator();
    double sb[6];
    m.scan->GetBounds(sb);
    const double above = g.toothDirection > 0 ? sb[5] + 5 : sb[4] - 5, below = g.toothDirection > 0 ? sb[4] - 5 : sb[5] + 5;
    for (int i = 0; i < nodes; ++i) {
        const double s = s0 + (s1 - s0) * i / (nodes - 1);
        auto q = g.archPoint(s, 0, g.occlusalZ());
        double node[3] = {q.x, q.y, q.z}, from[3] = {q.x, q.y, above}, to[3] = {q.x, q.y, below}, hit[3], pc[3], t;
        int sub;
        if (loc->IntersectWithLine(from, to, 1e-6, t, hit, pc, sub)) node[2] = hit[2];
        guide->insertDrillGuideNodeAtPosition(node);
    }
    m.guide = guide;
    for (int tooth : implants) {
        const phantom::Tooth* t = g.tooth(tooth);
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        const double c[3] = {t->crest.x, t->crest.y, t->crest.z}, tan[3] = {0, 0, -g.toothDirection};
        sleeve->setCollarPoint(c);
        sleeve->setTangent(tan);
        sleeve->setDistanceFromCollar(1.0);
        m.sleeves.push_back(sleeve);
    }
    guide::SurfaceSource src;
    src.mesh = m.scan;
    src.maxillary = m.maxillary;
    guide->getLRSpacing(src.spacing);
    m.sv = guide::SurfaceVolume::computeVolume(src, ctx, nullptr);
    return m;
}

BuildSnapshot snapshotOf(const Scene& m) {
    BuildSnapshot snap;
    const MXDrillGuide& guide = *m.guide;
    snap.type = 1;
    snap.thickness = guide.thickness();
    snap.resolution = guide.resolution;
    snap.autoResolution = guide.autoResolution;
    snap.defaultResolution = guide.defaultResolution();
    guide::ArchInput in;
    in.surface = m.sv;
    guide.getLRSpacing(in.spacing);
    in.clipBoxes = guide::NodeSolids::clipBoxes(&guide, m.maxillary, guide::NodeSolids::kClipDistalOffset + (std::getenv("SCR_NOEND") ? 0.0 : guide::ArchEnds::kBuildReach));
    if (!std::getenv("SCR_NOEND")) snap.archEnds = guide::ArchEnds::of(guide, m.maxillary);
    if (m.palatal) in.palatal = guide::NodeSolids::palatal(&guide, m.maxillary);
    in.thickness = guide.thickness();
    in.extraReach = guide::PreviewArch::kBuildExtraReach;
    in.maxillary = m.maxillary;
    snap.makeArch = [in](MXVolumeContext& c) { return guide::PreviewArch::build(in, c); };
    vtkSmartPointer<vtkPolyData> model = m.scan;
    snap.archSurface = [model] { return model; };
    const bool mx = m.maxillary;
    snap.patientSurface = [model, mx](const double b[6], MXVolumeContext&) { return guide::PatientSurface::safeClipModel(model, b, mx); };
    snap.scan = model;
    snap.extendBoundaries = [](vtkPolyData* mesh, bool r, std::optional<double> l) {
        return guide::PatientSurface::polydataWithBoundaryWallFromPolydata(mesh, r, l);
    };
    snap.sleeveShape = mxtest::unitCylinder();
    for (auto& s : m.sleeves) snap.sleeves.push_back({s->copy(), false});
    snap.undercutRemoval = true;
    snap.reverseUndercutScan = mx;
    return snap;
}

// Cover per tooth along the occlusal direction from the occlusal-face vertices.
void measure(const Scene& m, vtkPolyData* guide, const char* label) {
    const auto& g = m.g;
    vtkNew<vtkOBBTree> tree;
    tree->SetDataSet(guide);
    tree->BuildLocator();
    std::map<int, std::vector<std::array<double, 3>>> by;  // inner, outer, cover
    std::map<int, std::vector<double>> profile;
    for (vtkIdType i = 0; i < m.scan->GetNumberOfPoints(); ++i) {
        double p[3];
        m.scan->GetPoint(i, p);
        double s, u;
        g.archCoordinates(p[0], p[1], s, u);
        if (std::abs((p[2] - g.crestZ) * g.toothDirection - g.crownHeight) > 0.3) continue;
        const phantom::Tooth* on = nullptr;
        for (const auto& t : g.teeth) {
            if (!t.present) continue;
            const double a = 0.7 * t.mesioDistal / 2, b = 0.7 * t.buccoLingual / 2, ds = s - t.arcPosition;
            if ((ds / a) * (ds / a) + (u / b) * (u / b) <= 1.0) on = &t;
        }
        if (!on) continue;
        static const double beyond = std::getenv("SCR_BEYOND") ? std::atof(std::getenv("SCR_BEYOND")) : 0.0;
        if (s < m.s0 - beyond || s > m.s1 + beyond) continue;
        bool near = false;
        for (auto& sl : m.sleeves) {
            double c[3];
            sl->getCollarPoint(c);
            near = near || std::hypot(p[0] - c[0], p[1] - c[1]) < sl->outerRadius() + 0.5;
        }
        if (near) continue;
        const double end[3] = {p[0], p[1], p[2] + g.toothDirection * 10};
        vtkNew<vtkPoints> hits;
        tree->IntersectWithLine(p, end, hits, nullptr);
        std::vector<double> al;
        for (vtkIdType k = 0; k < hits->GetNumberOfPoints(); ++k) al.push_back(std::sqrt(vtkMath::Distance2BetweenPoints(p, hits->GetPoint(k))));
        std::sort(al.begin(), al.end());
        if (al.size() >= 2) by[on->number].push_back({al[0], al[1], al[1] - al[0]});
        if (std::getenv("SCR_PROFILE")) {
            const double past = s > 0 ? s - m.s1 : m.s0 - s;
            if (past > -4) profile[int(std::floor(past * 2))].push_back(al.size() >= 2 ? al[1] - al[0] : 0.0);
        }
        if (al.size() < 2 && !std::getenv("SCR_HITONLY")) by[on->number].push_back({-1, -1, 0});
    }
    auto med = [](std::vector<double> v) { std::sort(v.begin(), v.end()); return v.empty() ? 0.0 : v[v.size() / 2]; };
    std::printf("%s\n", label);
    for (auto& [bin, v] : profile) { std::sort(v.begin(), v.end()); std::printf("  past end node %.1f..%.1f: n=%zu cover med %.3f min %.3f\n", bin / 2.0, bin / 2.0 + 0.5, v.size(), v[v.size() / 2], v[0]); }
    for (auto& [tooth, v] : by) {
        std::vector<double> in, out, cov;
        for (auto& x : v) in.push_back(x[0]), out.push_back(x[1]), cov.push_back(x[2]);
        std::printf("  tooth %d n=%zu inner med %.3f [%.3f..%.3f] outer med %.3f cover med %.3f [%.3f..%.3f]\n", tooth, v.size(), med(in),
                    *std::min_element(in.begin(), in.end()), *std::max_element(in.begin(), in.end()), med(out), med(cov),
                    *std::min_element(cov.begin(), cov.end()), *std::max_element(cov.begin(), cov.end()));
    }
}

int genus(vtkPolyData* mesh) {
    vtkNew<vtkCleanPolyData> clean;
    clean->SetInputData(mesh);
    clean->SetTolerance(0);
    clean->Update();
    vtkNew<vtkPolyDataConnectivityFilter> conn;
    conn->SetInputConnection(clean->GetOutputPort());
    conn->SetExtractionModeToAllRegions();
    conn->ColorRegionsOn();
    conn->Update();
    const int regions = conn->GetNumberOfExtractedRegions();
    int total = 0;
    for (int r = 0; r < regions; ++r) {
        vtkNew<vtkPolyDataConnectivityFilter> one;
        one->SetInputConnection(clean->GetOutputPort());
        one->SetExtractionModeToSpecifiedRegions();
        one->AddSpecifiedRegion(r);
        one->Update();
        vtkNew<vtkCleanPolyData> c2;
        c2->SetInputConnection(one->GetOutputPort());
        c2->Update();
        vtkPolyData* c = c2->GetOutput();
        vtkNew<vtkExtractEdges> edges;
        edges->SetInputData(c);
        edges->Update();
        const long V = c->GetNumberOfPoints(), E = edges->GetOutput()->GetNumberOfLines(), F = c->GetNumberOfPolys();
        const long chi = V - E + F;
        double b[6];
        c->GetBounds(b);
        std::printf("  region %d: F %ld chi %ld genus %.1f bounds %.2f %.2f %.2f %.2f %.2f %.2f\n", r, F, chi, (2.0 - chi) / 2, b[0], b[1], b[2], b[3], b[4], b[5]);
        total += int((2 - chi) / 2);
    }
    return total;
}

BuildResult buildAt(Scene& m, double res, bool autoRes, MXVolumeContext ctx) {
    m.guide->autoResolution = autoRes;
    m.guide->resolution = res;
    if (autoRes) {
        BuildSnapshot plan = snapshotOf(m);
        MXVolumeContext sizing = ctx;
        guide::Info::update(*m.guide, plan.makeArch(sizing), plan.sleeves, {}, sizing);
    }
    BuildSnapshot snap = snapshotOf(m);
    ctx.reverseUndercutVolumeDataScan = m.maxillary;
    BuildPipeline pipe(ctx);
    auto t0 = std::chrono::steady_clock::now();
    BuildResult r = pipe.run(snap);
    std::printf("build at %.3f: %s at %.2f %.2f %.2f %.1fs\n", snap.resolution, r.reason.c_str(), r.deepestAt[0], r.deepestAt[1], r.deepestAt[2],
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return r;
}

MXVolumeContext ctx8() {
    MXVolumeContext c;
    c.physicalMemory = [] { return uint64_t(8) << 30; };
    c.drillGuideType = 1;
    return c;
}

TEST(ScratchCover, FullArch) {
    const char* env = std::getenv("SCR_CASES");
    std::string cases = env ? env : "max2";
    for (const bool maxilla : {true, false}) {
        for (const float th : {2.0f, 3.0f}) {
            std::string key = std::string(maxilla ? "max" : "man") + (th == 2.0f ? "2" : "3");
            if (cases.find(key) == std::string::npos) continue;
            MXVolumeContext ctx = ctx8();
            auto jaw = maxilla ? phantom::Jaw::Maxilla : phantom::Jaw::Mandible;
            std::vector<int> gaps = maxilla ? std::vector<int>{14, 16, 26} : std::vector<int>{44, 46, 36};
            Scene m = makeScene(jaw, gaps, gaps, 0, 0, 12, th, false, ctx);
            for (int t : {31, 35, 11}) if (auto* q = m.g.tooth(t)) std::printf("tooth %d tip %.2f %.2f %.2f\n", t, q->crownTip.x, q->crownTip.y, q->crownTip.z);
            const char* rs = std::getenv("SCR_RES");
            std::vector<double> list = {0.1, 0.2, 0.3, 0.0};
            if (rs) {
                list.clear();
                for (char* q = const_cast<char*>(rs); *q;) { list.push_back(std::strtod(q, &q)); if (*q == ',') ++q; }
            }
            for (double res : list) {
                BuildResult r = buildAt(m, res == 0 ? 0.1 : res, res == 0, ctx);
                if (!r.mesh) continue;
                char label[200];
                std::snprintf(label, sizeof label, "%s thickness %.0f res %.3f", maxilla ? "maxilla" : "mandible", th, r.spacing[2]);
                measure(m, r.mesh, label);
            }
        }
    }
}

TEST(ScratchCover, FrontGaps) {
    MXVolumeContext ctx = ctx8();
    std::vector<int> gaps = {11, 21, 13, 23, 16, 26};
    Scene m = makeScene(phantom::Jaw::Maxilla, gaps, gaps, 0, 0, 12, 2.0f, false, ctx);
    const char* rs = std::getenv("SCR_RES");
    std::vector<double> list = {0.3, 0.2};
    if (rs) {
        list.clear();
        for (char* q = const_cast<char*>(rs); *q;) { list.push_back(std::strtod(q, &q)); if (*q == ',') ++q; }
    }
    for (double res : list) {
        BuildResult r = buildAt(m, res == 0 ? 0.1 : res, res == 0, ctx);
        if (!r.mesh) continue;
        genus(r.mesh);
        char name[100];
        std::snprintf(name, sizeof name, "/tmp/cover-frontgaps-%.2f.stl", r.spacing[2]);
        vtkNew<vtkSTLWriter> w;
        w->SetInputData(r.mesh);
        w->SetFileName(name);
        w->Write();
        measure(m, r.mesh, name);
    }
}

}  // namespace scratchcover_test

#include <vtkPolyDataNormals.h>
#include <vtkPointData.h>
#include <vtkDataArray.h>
namespace scratchcover_test {
// Thinnest material (inward normal rays) of guide vertices within `reach` of each sleeve axis.
void thinNearSleeves(const Scene& m, vtkPolyData* mesh, double reach) {
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputData(mesh);
    normals->ComputePointNormalsOn();
    normals->SplittingOff();
    normals->ConsistencyOn();
    normals->AutoOrientNormalsOn();
    normals->Update();
    vtkPolyData* n = normals->GetOutput();
    vtkNew<vtkOBBTree> tree;
    tree->SetDataSet(mesh);
    tree->BuildLocator();
    auto* nd = n->GetPointData()->GetNormals();
    for (auto& sl : m.sleeves) {
        double c[3], t[3], top[3], bottom[3];
        sl->getCollarPoint(c);
        sl->getTangent(t);
        sl->axisSegment(bottom, top, 0);
        std::vector<std::pair<double, std::array<double, 3>>> thin;
        for (vtkIdType i = 0; i < n->GetNumberOfPoints(); ++i) {
            double p[3];
            n->GetPoint(i, p);
            double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            double along = vtkMath::Dot(d, t);
            double across[3] = {d[0] - along * t[0], d[1] - along * t[1], d[2] - along * t[2]};
            double r = vtkMath::Norm(across);
            if (r > sl->outerRadius() + reach) continue;
            double nn[3];
            nd->GetTuple(i, nn);
            double from[3], to[3];
            for (int a = 0; a < 3; ++a) from[a] = p[a] - 1e-4 * nn[a], to[a] = p[a] - 5 * nn[a];
            vtkNew<vtkPoints> hits;
            tree->IntersectWithLine(from, to, hits, nullptr);
            double best = 5;
            for (vtkIdType k = 0; k < hits->GetNumberOfPoints(); ++k)
                best = std::min(best, std::sqrt(vtkMath::Distance2BetweenPoints(p, hits->GetPoint(k))));
            thin.push_back({best, {p[0], p[1], p[2]}});
        }
        std::sort(thin.begin(), thin.end());
        std::printf(" sleeve at %.1f %.1f: thinnest", c[0], c[1]);
        for (size_t k = 0; k < std::min<size_t>(8, thin.size()); ++k)
            std::printf(" %.3f@(%.2f %.2f %.2f)", thin[k].first, thin[k].second[0], thin[k].second[1], thin[k].second[2]);
        std::printf("\n");
    }
}
TEST(ScratchCover, Thin) {
    MXVolumeContext ctx = ctx8();
    std::vector<int> gaps = {11, 21, 13, 23, 16, 26};
    Scene m = makeScene(phantom::Jaw::Maxilla, gaps, gaps, 0, 0, 12, 2.0f, false, ctx);
    const char* rs = std::getenv("SCR_RES");
    double res = rs ? std::atof(rs) : 0.3;
    std::printf("crestZ %.2f crownHeight %.2f dir %.0f\n", m.g.crestZ, m.g.crownHeight, m.g.toothDirection);
    for (int t : {12, 13, 14, 22, 23, 24}) { auto* q = m.g.tooth(t); std::printf("tooth %d s %.2f md %.2f bl %.2f crest %.2f %.2f present %d\n", t, q->arcPosition, q->mesioDistal, q->buccoLingual, q->crest.x, q->crest.y, q->present); }
    for (auto& sl : m.sleeves) { double a[3], b[3]; sl->axisSegment(a, b, 0); std::printf("sleeve %.2f %.2f %.2f -> %.2f %.2f %.2f outer %.2f inner %.2f\n", a[0],a[1],a[2],b[0],b[1],b[2], sl->outerRadius(), sl->innerRadius()); }
    BuildResult r = buildAt(m, res, false, ctx);
    genus(r.mesh);
    thinNearSleeves(m, r.mesh, 1.5);
}
}  // namespace scratchcover_test
namespace scratchcover_test {
TEST(ScratchCover, GenusBySleeve) {
    MXVolumeContext ctx = ctx8();
    std::vector<int> gaps = {11, 21, 13, 23, 16, 26};
    const char* rs = std::getenv("SCR_RES");
    double res = rs ? std::atof(rs) : 0.3;
    const char* im = std::getenv("SCR_IMPL");
    std::vector<int> impl;
    for (char* q = const_cast<char*>(im ? im : "13"); *q;) { impl.push_back(int(std::strtol(q, &q, 10))); if (*q == ',') ++q; }
    Scene m = makeScene(phantom::Jaw::Maxilla, gaps, impl, 0, 0, 12, 2.0f, false, ctx);
    BuildResult r = buildAt(m, res, false, ctx);
    genus(r.mesh);
    vtkNew<vtkSTLWriter> w;
    w->SetInputData(r.mesh);
    w->SetFileName("/tmp/cover-genus.stl");
    w->Write();
}
}  // namespace scratchcover_test
namespace scratchcover_test {
// Radial rays from a sleeve's axis: the first guide segment's thickness, as characters.
TEST(ScratchCover, RadialMap) {
    MXVolumeContext ctx = ctx8();
    std::vector<int> gaps = {11, 21, 13, 23, 16, 26};
    const char* rs = std::getenv("SCR_RES");
    double res = rs ? std::atof(rs) : 0.3;
    const char* im = std::getenv("SCR_IMPL");
    int tooth = im ? std::atoi(im) : 13;
    Scene m = makeScene(phantom::Jaw::Maxilla, gaps, {tooth}, 0, 0, 12, 2.0f, false, ctx);
    BuildResult r = buildAt(m, res, false, ctx);
    genus(r.mesh);
    vtkNew<vtkOBBTree> tree;
    tree->SetDataSet(r.mesh);
    tree->BuildLocator();
    vtkNew<vtkOBBTree> scanTree;
    scanTree->SetDataSet(m.scan);
    scanTree->BuildLocator();
    double c[3];
    m.sleeves[0]->getCollarPoint(c);
    const double R = m.sleeves[0]->outerRadius();
    const double zTop = std::getenv("SCR_Z0") ? std::atof(std::getenv("SCR_Z0")) : -12.5, zBottom = std::getenv("SCR_Z1") ? std::atof(std::getenv("SCR_Z1")) : -17.5;
    for (double z = zTop; z >= zBottom; z -= 0.1) {
        std::printf("%6.2f ", z);
        for (int a = 0; a < 120; ++a) {
            const double th = a * 3.0 * 3.14159265 / 180.0;
            double from[3] = {c[0] + (R - 0.3) * std::cos(th), c[1] + (R - 0.3) * std::sin(th), z};
            double to[3] = {c[0] + (R + 4) * std::cos(th), c[1] + (R + 4) * std::sin(th), z};
            vtkNew<vtkPoints> hits;
            tree->IntersectWithLine(from, to, hits, nullptr);
            std::vector<double> al;
            for (vtkIdType k = 0; k < hits->GetNumberOfPoints(); ++k) al.push_back(std::sqrt(vtkMath::Distance2BetweenPoints(from, hits->GetPoint(k))));
            std::sort(al.begin(), al.end());
            vtkNew<vtkPoints> sh;
            scanTree->IntersectWithLine(from, to, sh, nullptr);
            double scan = 99;
            for (vtkIdType k = 0; k < sh->GetNumberOfPoints(); ++k) scan = std::min(scan, std::sqrt(vtkMath::Distance2BetweenPoints(from, sh->GetPoint(k))));
            char ch;
            if (al.empty() || al[0] > scan) ch = scan < 99 ? '|' : ' ';
            else {
                const double t = al.size() >= 2 ? al[1] - al[0] : 9;
                ch = t < 0.1 ? '.' : t < 0.3 ? ':' : t < 0.6 ? 'o' : '#';
            }
            std::putchar(ch);
        }
        std::putchar('\n');
    }
}
}  // namespace scratchcover_test
#include <unordered_map>
namespace scratchcover_test {
struct FastTopo {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::array<int, 3>> tris;
    explicit FastTopo(vtkPolyData* mesh) {
        vtkNew<vtkCleanPolyData> clean;
        clean->SetInputData(mesh);
        clean->SetTolerance(0);
        clean->Update();
        vtkPolyData* c = clean->GetOutput();
        for (vtkIdType i = 0; i < c->GetNumberOfPoints(); ++i) { std::array<double, 3> p; c->GetPoint(i, p.data()); pts.push_back(p); }
        vtkNew<vtkIdList> ids;
        for (vtkIdType f = 0; f < c->GetNumberOfCells(); ++f) { c->GetCellPoints(f, ids); if (ids->GetNumberOfIds() == 3) tris.push_back({int(ids->GetId(0)), int(ids->GetId(1)), int(ids->GetId(2))}); }
    }
    // genus sum over components of the remainder (cells with centroid outside box b)
    double genus(const double* b) const {
        std::vector<int> root(pts.size());
        for (size_t i = 0; i < root.size(); ++i) root[i] = int(i);
        auto find = [&](int x) { while (root[x] != x) x = root[x] = root[root[x]]; return x; };
        std::unordered_map<uint64_t, int> edges;
        std::vector<char> used(pts.size(), 0);
        long F = 0;
        for (const auto& t : tris) {
            if (b) {
                double cx = 0, cy = 0, cz = 0;
                for (int v : t) cx += pts[v][0] / 3, cy += pts[v][1] / 3, cz += pts[v][2] / 3;
                if (cx > b[0] && cx < b[1] && cy > b[2] && cy < b[3] && cz > b[4] && cz < b[5]) continue;
            }
            ++F;
            for (int e = 0; e < 3; ++e) {
                int a = t[e], c = t[(e + 1) % 3];
                used[a] = 1;
                uint64_t key = (uint64_t(std::min(a, c)) << 32) | uint64_t(std::max(a, c));
                edges[key]++;
                int ra = find(a), rc = find(c);
                if (ra != rc) root[ra] = rc;
            }
        }
        long V = 0, C = 0;
        for (size_t i = 0; i < pts.size(); ++i) if (used[i]) { ++V; if (find(int(i)) == int(i)) ++C; }
        // boundary loops
        std::vector<int> broot(pts.size());
        for (size_t i = 0; i < broot.size(); ++i) broot[i] = int(i);
        auto bfind = [&](int x) { while (broot[x] != x) x = broot[x] = broot[broot[x]]; return x; };
        std::vector<char> onB(pts.size(), 0);
        for (auto& [k, n] : edges) if (n == 1) { int a = int(k >> 32), c = int(k & 0xffffffff); onB[a] = onB[c] = 1; int ra = bfind(a), rc = bfind(c); if (ra != rc) broot[ra] = rc; }
        long B = 0;
        for (size_t i = 0; i < pts.size(); ++i) if (onB[i] && bfind(int(i)) == int(i)) ++B;
        const long E = long(edges.size());
        const long chi = V - E + F;
        if (!b) { long nm = 0, bd = 0; for (auto& [k, n] : edges) { nm += n > 2; bd += n == 1; } std::printf("  edges: %ld non-manifold, %ld open, components %ld\n", nm, bd, C); }
        return (2.0 * C - chi - B) / 2.0;
    }
};
TEST(ScratchCover, FindHandles) {
    MXVolumeContext ctx = ctx8();
    std::vector<int> gaps = {11, 21, 13, 23, 16, 26};
    const char* rs = std::getenv("SCR_RES");
    double res = rs ? std::atof(rs) : 0.3;
    const char* im = std::getenv("SCR_IMPL");
    int tooth = im ? std::atoi(im) : 13;
    Scene m = makeScene(phantom::Jaw::Maxilla, gaps, {tooth}, 0, 0, 12, 2.0f, false, ctx);
    BuildResult r = buildAt(m, res, false, ctx);
    FastTopo topo(r.mesh);
    const double base = topo.genus(nullptr);
    std::printf("base genus %.1f\n", base);
    double c[3];
    m.sleeves[0]->getCollarPoint(c);
    const double half = std::getenv("SCR_HALF") ? std::atof(std::getenv("SCR_HALF")) : 1.5;
    const double step = std::getenv("SCR_STEP") ? std::atof(std::getenv("SCR_STEP")) : 1.5;
    const double x0 = std::getenv("SCR_X0") ? std::atof(std::getenv("SCR_X0")) : c[0] - 7, x1 = std::getenv("SCR_X1") ? std::atof(std::getenv("SCR_X1")) : c[0] + 7;
    const double y0 = std::getenv("SCR_Y0") ? std::atof(std::getenv("SCR_Y0")) : c[1] - 7, y1 = std::getenv("SCR_Y1") ? std::atof(std::getenv("SCR_Y1")) : c[1] + 7;
    const double z0 = std::getenv("SCR_ZA") ? std::atof(std::getenv("SCR_ZA")) : -18, z1 = std::getenv("SCR_ZB") ? std::atof(std::getenv("SCR_ZB")) : -12;
    for (double z = z1; z >= z0; z -= step)
        for (double y = y0; y <= y1; y += step)
            for (double x = x0; x <= x1; x += step) {
                const double b[6] = {x - half, x + half, y - half, y + half, z - half, z + half};
                const double g = topo.genus(b);
                if (g < base - 0.01) std::printf("  box at %.2f %.2f %.2f: genus %.1f (r %.2f from axis)\n", x, y, z, g, std::hypot(x - c[0], y - c[1]));
            }
}
}  // namespace scratchcover_test
namespace scratchcover_test {
TEST(ScratchCover, ScanNormals) {
    MXVolumeContext ctx = ctx8();
    Scene m = makeScene(phantom::Jaw::Maxilla, {14, 16, 26}, {}, 0, 0, 12, 2.0f, false, ctx);
    const double c[3] = {-10.21, -15.69, -15.09};
    vtkNew<vtkIdList> ids;
    for (vtkIdType f = 0; f < m.scan->GetNumberOfCells(); ++f) {
        m.scan->GetCellPoints(f, ids);
        double p[3][3];
        for (int k = 0; k < 3; ++k) m.scan->GetPoint(ids->GetId(k), p[k]);
        double mid[3] = {(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3, (p[0][2] + p[1][2] + p[2][2]) / 3};
        if (std::sqrt(vtkMath::Distance2BetweenPoints(mid, c)) > 0.6) continue;
        double u[3], v[3], n[3];
        for (int a = 0; a < 3; ++a) u[a] = p[1][a] - p[0][a], v[a] = p[2][a] - p[0][a];
        vtkMath::Cross(u, v, n);
        vtkMath::Normalize(n);
        std::printf("tri mid %.3f %.3f %.4f n %.3f %.3f %.3f z %.4f %.4f %.4f\n", mid[0], mid[1], mid[2], n[0], n[1], n[2], p[0][2], p[1][2], p[2][2]);
    }
}
}  // namespace scratchcover_test
namespace scratchcover_test {
TEST(ScratchCover, UnionInner) {
    for (float th : {2.0f, 3.0f}) {
        MXVolumeContext ctx = ctx8();
        Scene m = makeScene(phantom::Jaw::Mandible, {44, 46, 36}, {44, 46, 36}, 0, 0, 12, th, false, ctx);
        m.guide->resolution = 0.3;
        BuildSnapshot snap = snapshotOf(m);
        BuildPipeline pipe(ctx);
        auto arch = snap.makeArch(ctx);
        double b[6];
        BuildPipeline::guideBounds(snap, arch, b);
        auto uni = pipe.unionArchAndSleeves(snap, arch, b);
        for (int tooth : {31, 35, 47}) {
            auto* t = m.g.tooth(tooth);
            const double p[3] = {t->crownTip.x, t->crownTip.y, t->crownTip.z};
            for (auto* mesh : {arch.Get(), uni.Get()}) {
                vtkNew<vtkOBBTree> tree;
                tree->SetDataSet(mesh);
                tree->BuildLocator();
                const double a[3] = {p[0], p[1], p[2] - 5 * m.g.toothDirection}, e[3] = {p[0], p[1], p[2] + 6 * m.g.toothDirection};
                vtkNew<vtkPoints> hits;
                tree->IntersectWithLine(a, e, hits, nullptr);
                std::printf("th %.0f tooth %d %s crossings (rel. to crown top, occlusal +):", th, tooth, mesh == arch.Get() ? "arch " : "union");
                for (vtkIdType k = 0; k < hits->GetNumberOfPoints(); ++k) std::printf(" %.3f", (hits->GetPoint(k)[2] - p[2]) * m.g.toothDirection);
                std::printf("\n");
            }
        }
    }
}
}  // namespace scratchcover_test
