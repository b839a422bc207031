// mx_phantom_scan: writes what an intra-oral scanner gives of the jaw phantom (see PhantomScan.h):
// scan.stl (binary), scan-ascii.stl, scan-transform.json and, with --dense, scan-dense.stl (about
// one million triangles).
#include <iostream>
#include <string>
#include <vector>

#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

int main(int argc, char** argv) {
    using namespace mx::phantom;
    std::string folder;
    bool dense = false;
    Parameters parameters;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) folder = argv[++i];
        else if (a == "--dense") dense = true;
        else if (a == "--jaw" && i + 1 < argc) parameters.jaw = std::string(argv[++i]) == "maxilla" ? Jaw::Maxilla : Jaw::Mandible;
        else {
            std::cerr << "Usage: mx_phantom_scan --out DIR [--jaw mandible|maxilla] [--dense]\n";
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << "mx_phantom_scan: --out DIR is needed\n";
        return 2;
    }
    // The geometry alone is needed: a small volume of the same anatomy.
    std::string error;
    std::optional<Volume> volume = generate(parameters, &error);
    if (!volume) {
        std::cerr << "mx_phantom_scan: " << error << "\n";
        return 2;
    }
    const auto transform = scanTransform();
    ScanMesh scan = intraOralScan(volume->geometry, ScanParameters{});
    transformScan(scan, transform);
    bool ok = writeBinarySTL(scan, folder + "/scan.stl", "phantom intra-oral scan") && writeAsciiSTL(scan, folder + "/scan-ascii.stl") &&
              writeScanTransformJson(transform, folder + "/scan-transform.json");
    std::cout << "mx_phantom_scan: " << scan.triangles.size() << " triangles";
    if (dense) {
        ScanParameters fine;
        fine.refine = 5;
        ScanMesh denseScan = intraOralScan(volume->geometry, fine);
        transformScan(denseScan, transform);
        ok = writeBinarySTL(denseScan, folder + "/scan-dense.stl", "phantom intra-oral scan, dense") && ok;
        std::cout << ", dense " << denseScan.triangles.size();
    }
    std::cout << " written to " << folder << "\n";
    return ok ? 0 : 1;
}
