// mx_phantom_scan: writes what an intra-oral scanner gives of the jaw phantom (see PhantomScan.h):
// scan.stl (binary), scan-ascii.stl, scan-transform.json and, with --dense, scan-dense.stl (about
// one million triangles). With --antagonist it writes instead the scan of the opposite jaw, whose
// crowns meet the jaw's crowns, in CT patient space (antagonist.stl, binary), and the opposite jaw's
// teeth (antagonist.json: FDI number, arc position, crown tip and mesio-distal width of each).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomInternal.h"
#include "tools/phantom/PhantomScan.h"

namespace {

// The opposite jaw's teeth as JSON: {"jaw": ..., "teeth": [{"number", "arcPosition", "crownTip",
// "mesioDistal"}, ...]} in arch order.
bool writeTeethJson(const mx::phantom::Geometry& jaw, const std::string& path) {
    using mx::phantom::formatNumber;
    std::ofstream out(path);
    out << "{\"jaw\": \"" << (jaw.jaw == mx::phantom::Jaw::Maxilla ? "maxilla" : "mandible") << "\", \"teeth\": [";
    bool first = true;
    for (const mx::phantom::Tooth& t : jaw.teeth) {
        if (!t.present) continue;
        out << (first ? "" : ", ") << "{\"number\": " << t.number << ", \"arcPosition\": " << formatNumber(t.arcPosition)
            << ", \"crownTip\": [" << formatNumber(t.crownTip.x) << ", " << formatNumber(t.crownTip.y) << ", "
            << formatNumber(t.crownTip.z) << "], \"mesioDistal\": " << formatNumber(t.mesioDistal) << "}";
        first = false;
    }
    out << "]}\n";
    return bool(out);
}

// Makes the output folder and its parents; false with the reason on standard error.
bool makeFolder(const std::string& folder) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder)) {
        std::cerr << "mx_phantom_scan: cannot create the folder " << folder << (code ? ": " + code.message() : std::string()) << "\n";
        return false;
    }
    return true;
}

// Reports a file that could not be written; answers `written`.
bool written(bool ok, const std::string& path) {
    if (!ok) std::cerr << "mx_phantom_scan: cannot write " << path << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace mx::phantom;
    std::string folder;
    bool dense = false;
    bool antagonist = false;
    Parameters parameters;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) folder = argv[++i];
        else if (a == "--dense") dense = true;
        else if (a == "--antagonist") antagonist = true;
        else if (a == "--jaw" && i + 1 < argc) parameters.jaw = std::string(argv[++i]) == "maxilla" ? Jaw::Maxilla : Jaw::Mandible;
        else {
            std::cerr << "Usage: mx_phantom_scan --out DIR [--jaw mandible|maxilla] [--dense | --antagonist]\n";
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << "mx_phantom_scan: --out DIR is needed\n";
        return 2;
    }
    parameters.oppositeJaw = antagonist;
    // The geometry alone is needed: a small volume of the same anatomy.
    std::string error;
    std::optional<Volume> volume = generate(parameters, &error);
    if (!volume) {
        std::cerr << "mx_phantom_scan: " << error << "\n";
        return 2;
    }
    if (!makeFolder(folder)) return 1;
    // Only what was written is said to be: a failed file stops the run with its name.
    if (antagonist) {
        const Geometry& opposite = *volume->geometry.opposite;
        const ScanMesh scan = intraOralScan(opposite, ScanParameters{});
        if (!written(writeBinarySTL(scan, folder + "/antagonist.stl", "phantom antagonist scan"), folder + "/antagonist.stl") ||
            !written(writeTeethJson(opposite, folder + "/antagonist.json"), folder + "/antagonist.json"))
            return 1;
        std::cout << "mx_phantom_scan: antagonist " << scan.triangles.size() << " triangles written to " << folder << "\n";
        return 0;
    }
    const auto transform = scanTransform();
    ScanMesh scan = intraOralScan(volume->geometry, ScanParameters{});
    transformScan(scan, transform);
    if (!written(writeBinarySTL(scan, folder + "/scan.stl", "phantom intra-oral scan"), folder + "/scan.stl") ||
        !written(writeAsciiSTL(scan, folder + "/scan-ascii.stl"), folder + "/scan-ascii.stl") ||
        !written(writeScanTransformJson(transform, folder + "/scan-transform.json"), folder + "/scan-transform.json"))
        return 1;
    std::cout << "mx_phantom_scan: " << scan.triangles.size() << " triangles written to " << folder << "\n";
    if (dense) {
        ScanParameters fine;
        fine.refine = 5;
        ScanMesh denseScan = intraOralScan(volume->geometry, fine);
        transformScan(denseScan, transform);
        if (!written(writeBinarySTL(denseScan, folder + "/scan-dense.stl", "phantom intra-oral scan, dense"), folder + "/scan-dense.stl"))
            return 1;
        std::cout << "mx_phantom_scan: dense " << denseScan.triangles.size() << " triangles written to " << folder << "\n";
    }
    return 0;
}
