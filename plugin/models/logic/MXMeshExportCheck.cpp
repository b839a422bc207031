/*
 * Counts mesh points with a NaN or infinite coordinate to word a refusal, and separately settles
 * the file name's extension.
 */
#include "plugin/models/logic/MXMeshExportCheck.h"

#include <QFileInfo>

#include <cmath>

#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace mx {

QString MXMeshExportCheck::whyNotWritable(vtkPolyData* mesh) {
    vtkPoints* points = mesh ? mesh->GetPoints() : nullptr;
    if (!points) return QString();
    vtkIdType bad = 0;
    const vtkIdType count = points->GetNumberOfPoints();
    double p[3];
    for (vtkIdType i = 0; i < count; ++i) {
        points->GetPoint(i, p);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) ++bad;
    }
    if (bad == 0) return QString();
    return QStringLiteral("the mesh has %1 points whose coordinates are not finite numbers").arg(bad);
}

QString MXMeshExportCheck::stlPathForChosenPath(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) return path + QStringLiteral(".stl");
    // The comparison is case-sensitive, so "scan.STL" becomes "scan.stl".
    if (suffix == QLatin1String("stl")) return path;
    // Only the part after the last dot is cut, and the dot stays: "a.b.ply" becomes "a.b.stl".
    return path.left(path.size() - suffix.size()) + QStringLiteral("stl");
}

}  // namespace mx
