#pragma once
// models::Export: the STL exports of the models, the guide and the iso-surface, and the OBJ scene
// (they were part of SRViewMXModels). Made on the spot on the view,
// models::Export(view).exportModelAtIndex(0).
//
// Exports ask "File Exists" before writing over a file the save panel did not confirm (the
// extension forced on the chosen name, a file written beside it), and say "Export Error" when a
// file cannot be written.
//
// Main thread only, except writeSTL (any thread).
#include <QString>

#include "plugin/services/MXModelServices.h"  // MXExportReportWriter

class SRView;
class vtkPolyData;

namespace mx::models {

class Export {
public:
    explicit Export(SRView* view);

    void exportModelAtIndex(int index);
    void exportUndercutsModel();
    // The built guide, its drill report beside it ("<name>.pdf") and, with radiographic markers,
    // "<name>_studymodel.stl" with the marker spheres and the guide's model: all written, then put
    // in place together, the report last; the report names the files it belongs to (names and
    // SHA-256), so that a report beside files of another export is told.
    void exportSTL();
    // Whether the file was written.
    bool exportSTLPolydata(vtkPolyData* polyData, const QString& title);
    // Writes the plan's drill report next to the guide's STL file (its extension replaced by
    // ".pdf"); nothing for an empty path or a plan without implants.
    void exportDrillGuideReportToPath(const QString& path);
    // The written file's path; empty when cancelled (panel or question), for an empty mesh and when
    // the file could not be written.
    QString pathForExportSTLPolydata(vtkPolyData* polyData, const QString& title);
    // The same with a report beside the STL ("<name>.pdf", written by `report`, which is told the
    // STL's file name and digest): the two are written, then put in place together.
    QString pathForExportSTLPolydataWithReport(vtkPolyData* polyData, const QString& title, const MXExportReportWriter& report);
    void mx_exportIsoAsSTL();
    void mx_exportAsOBJ();
    // Writes a mesh as ASCII STL, through a temporary file that replaces `path` only once complete;
    // false on failure (logged; `error` says why, an older file stays). A mesh with a coordinate
    // that is not finite is refused before any file is touched (MXMeshExportCheck).
    static bool writeSTL(vtkPolyData* polyData, const QString& path, QString* error = nullptr);
    // Tells the user that an export could not be written: "Export Error".
    static void alertExportFailure(const QString& path, const QString& why);
    // The reports written lately (MXDrillReport::rememberedReports) beside files that are not the ones
    // they name: one "Report Does Not Match" alert lists them, and those reports are forgotten (told
    // once). Reports that are gone are forgotten too. The paths of the files told of.
    static QStringList tellReportsNamingOtherFiles();

private:
    SRView* view_;
};

}  // namespace mx::models
