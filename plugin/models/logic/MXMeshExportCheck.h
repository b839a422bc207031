#pragma once
// The last check before a mesh is written to a file (STL exports of the guide, the models, the
// undercut-free model, the iso-surface, the temporary crown, the calibration guide): a mesh with a
// point whose coordinate is not a finite number is never written, since no printer, CAD program
// or later import could use it; the export is refused with the reason instead. Also the name rule
// of the STL save panels (the extension an STL file gets).
//
// Stateless; any thread.
#include <QString>

class vtkPolyData;

namespace mx {

struct MXMeshExportCheck {
    // Empty when the mesh may be written; otherwise why not, for the user: "the mesh has <n> points
    // whose coordinates are not finite numbers". A null mesh or one without points passes (the
    // writers decide what to do with it).
    static QString whyNotWritable(vtkPolyData* mesh);
    // The extension rule of the STL save panels: ".stl" appended when there is none, any other
    // extension replaced.
    static QString stlPathForChosenPath(const QString& path);
};

}  // namespace mx
