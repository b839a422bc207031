// mx_guidefit GUIDE.stl SCAN.stl [--clearance MM] [--tolerance MM]
//
// How a built guide sits on the scan it was built for: every vertex of the scan (its largest
// connected part, so that marker balls saved with it do not count) is tested against the closed
// guide. Prints the vertices inside the guide (and how deep the deepest lies), then the clearance:
// the distance from the guide to the scan vertices it faces (those within 1 mm of it), its smallest
// value and its spread. Exit 0 when no vertex lies inside and the smallest clearance reaches the
// clearance asked for less the tolerance (defaults 0.1 and 0.01 mm), 1 otherwise, 2 on a bad
// command line or an unreadable file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <vtkCleanPolyData.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkSTLReader.h>
#include <vtkSmartPointer.h>

#include "plugin/volume/MXSurfaceFit.h"

namespace {

vtkSmartPointer<vtkPolyData> readMerged(const std::string& path) {
    vtkNew<vtkSTLReader> reader;
    reader->SetFileName(path.c_str());
    reader->MergingOn();
    reader->Update();
    vtkNew<vtkCleanPolyData> clean;
    clean->SetInputConnection(reader->GetOutputPort());
    clean->Update();
    vtkSmartPointer<vtkPolyData> mesh = clean->GetOutput();
    return mesh && mesh->GetNumberOfCells() > 0 ? mesh : nullptr;
}

vtkSmartPointer<vtkPolyData> largestPart(vtkPolyData* mesh) {
    vtkNew<vtkPolyDataConnectivityFilter> connectivity;
    connectivity->SetInputData(mesh);
    connectivity->SetExtractionModeToLargestRegion();
    vtkNew<vtkCleanPolyData> clean;  // drops the points of the other parts
    clean->SetInputConnection(connectivity->GetOutputPort());
    clean->Update();
    return clean->GetOutput();
}

int usage() {
    std::fprintf(stderr, "usage: mx_guidefit GUIDE.stl SCAN.stl [--clearance MM] [--tolerance MM]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    double clearance = 0.1, tolerance = 0.01;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--clearance" || a == "--tolerance") && i + 1 < argc) {
            (a == "--clearance" ? clearance : tolerance) = std::atof(argv[++i]);
        } else if (!a.empty() && a[0] != '-') {
            files.push_back(a);
        } else {
            return usage();
        }
    }
    if (files.size() != 2) return usage();
    vtkSmartPointer<vtkPolyData> guide = readMerged(files[0]);
    vtkSmartPointer<vtkPolyData> scan = readMerged(files[1]);
    if (!guide || !scan) {
        std::fprintf(stderr, "mx_guidefit: cannot read %s\n", (!guide ? files[0] : files[1]).c_str());
        return 2;
    }
    scan = largestPart(scan);

    mx::SurfaceFitOptions options;
    options.depth = clearance;
    options.facingReach = 1.0;
    const mx::SurfaceFit fit = mx::measureSurfaceFit(guide, scan, options);
    std::printf("scan vertices: %lld (largest part)\n", static_cast<long long>(fit.vertices));
    std::printf("inside the guide: %lld", static_cast<long long>(fit.inside));
    if (fit.inside > 0)
        std::printf(" (%lld deeper than %.3f mm, the deepest %.3f mm)", static_cast<long long>(fit.insideDeeper),
                    clearance, fit.deepest);
    std::printf("\n");
    bool ok = fit.inside == 0;
    if (fit.facing.empty()) {
        std::printf("no scan vertex within 1 mm of the guide\n");
    } else {
        const auto closer =
            static_cast<long long>(std::lower_bound(fit.facing.begin(), fit.facing.end(), clearance) - fit.facing.begin());
        std::printf("facing the guide (within 1 mm): %zu vertices; clearance min %.3f, 1%% %.3f, 10%% %.3f, median %.3f mm; "
                    "%lld closer than %.3f mm\n",
                    fit.facing.size(), fit.nearest(), fit.facingAt(0.01), fit.facingAt(0.1), fit.facingAt(0.5), closer,
                    clearance);
        ok = ok && fit.nearest() >= clearance - tolerance;
    }
    std::printf("%s\n", ok ? "the guide keeps its clearance" : "*** the guide does not keep its clearance");
    return ok ? 0 : 1;
}
