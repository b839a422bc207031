#pragma once
// cpr::ImageExportHolder — the one JPEG export of the process (was the exporter kept by
// MaxillonPluginFilterImageExport.cpp): started for a run, released when it says so, stopped when
// the workspace closes.
//
// Main thread only.
#include <memory>

namespace mx {
class ImageExport;
class MXPluginHub;
}  // namespace mx

namespace mx::cpr {

class ImageExportHolder {
public:
    // Starts an export for the run of `hub` (an error line when one is running; nothing outside a
    // run or without a CPR controller).
    static void launch(MXPluginHub& hub);
    // The export is over: it is dropped.
    static void release();
    // Stops a running export and drops it.
    static void stop();
    // The running export (null without one).
    static std::shared_ptr<ImageExport> current();
};

}  // namespace mx::cpr
