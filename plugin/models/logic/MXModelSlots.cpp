/*
 * Answers questions about a slot number from constant tables and switches, and measures a mesh by
 * cutting its polygons into triangles. The functions keep no state and do not call each other, so
 * they can be used in any order. A slot number outside a table gets a neutral answer, such as a
 * pale colour or an empty or general name, instead of a read past the table's end.
 */
#include "plugin/models/logic/MXModelSlots.h"

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkPolyData.h>
#include <vtkTriangle.h>

#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"

namespace mx {

// Rows 4 and 5 hold the same values as the selection colours of slots 0 and 1 below.
void MXModelSlots::rgbColor(double rgb[3], int slot) {
    static const double colours[7][3] = {{1.0, 0.7, 0.7}, {0.7, 0.85, 1.0}, {0.8, 0.7, 0.7}, {1.0, 1.0, 1.0},
                                         {1.0, 0.4, 0.4}, {0.46, 0.73, 1.0}, {0.51, 1.0, 0.56}};
    // The range test guards the table: slot -1 or 7 gives white (1, 1, 1).
    for (int i = 0; i < 3; ++i) rgb[i] = slot >= 0 && slot < 7 ? colours[slot][i] : 1.0;
}

void MXModelSlots::selectionColor(double rgb[3], int slot) {
    static const double colours[3][3] = {{1.0, 0.4, 0.4}, {0.46, 0.73, 1.0}, {0.8, 0.8, 0.8}};
    // The table covers slots 0 to 2 only; slot 3 and above get light grey (0.9, 0.9, 0.9).
    for (int i = 0; i < 3; ++i) rgb[i] = slot >= 0 && slot < 3 ? colours[slot][i] : 0.9;
}

QString MXModelSlots::actorName(int slot) {
    static const char* names[7] = {"MXSRStudyModelActor",     "MXSRWaxUpModelActor",     "MXSRAntagonistActor",
                                   "MXSRBiteActor",           "MXSRBooleanObjectAActor", "MXSRBooleanObjectBActor",
                                   "MXSRBooleanObjectCActor"};
    return slot >= 0 && slot < 7 ? QString::fromLatin1(names[slot]) : QString();
}

QString MXModelSlots::modelName(int slot) {
    switch (slot) {
    case MXImportedActorStudyModel: return MXLocalization::localizedString(QStringLiteral("Working Model"));
    case MXImportedActorWaxUp: return MXLocalization::localizedString(QStringLiteral("Wax-up Model"));
    case MXImportedActorAntagonist: return MXLocalization::localizedString(QStringLiteral("Antagonist Model"));
    default: return MXLocalization::localizedString(QStringLiteral("Occlusion"));
    }
}

QString MXModelSlots::exportTitleForIndex(int index) {
    switch (index) {
    case MXImportedActorStudyModel: return QStringLiteral("StudyModel");
    case MXImportedActorWaxUp: return QStringLiteral("WaxUpModel");
    case MXImportedActorAntagonist: return QStringLiteral("AntagonistModel");
    case MXImportedActorBite: return QStringLiteral("Occlusion");
    // Slots 4 and 5 have no case and take the general title "Model".
    case 6: return QStringLiteral("BooleanOperation");
    default: return QStringLiteral("Model");
    }
}

QString MXModelSlots::keyForIndexOfImportedActor(int index) {
    switch (index) {
    case MXImportedActorStudyModel: return QStringLiteral("MXSRTSStudyModelKey");
    case MXImportedActorWaxUp: return QStringLiteral("MXSRTSWaxUpModelKey");
    case MXImportedActorAntagonist: return QStringLiteral("MXSRTSAntagonistModelKey");
    case MXImportedActorBite: return QStringLiteral("MXSRTSBiteModelKey");
    default:
        platform::logError(QStringLiteral("_keyForIndexOfImportedActor error: case default"));
        return QString();
    }
}

// A polygon of n points adds n - 2 triangles: a unit square gives 0.5 + 0.5 = 1. Triangle areas
// are never negative, so the sum is exact for flat convex polygons, while the overlapping
// triangles of a concave one count in full. `mesh` must not be null.
double MXModelSlots::surfaceArea(vtkPolyData* mesh) {
    double area = 0.0;
    vtkCellArray* polys = mesh->GetPolys();
    vtkPoints* points = mesh->GetPoints();
    if (!polys || !points) return 0.0;
    auto iterator = vtk::TakeSmartPointer(polys->NewIterator());
    for (iterator->GoToFirstCell(); !iterator->IsDoneWithTraversal(); iterator->GoToNextCell()) {
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        iterator->GetCurrentCell(count, ids);
        double p0[3], p1[3], p2[3];
        // Fewer than three points enclose no area, and an empty cell has no ids[0] to read.
        if (count < 3) continue;
        points->GetPoint(ids[0], p0);
        for (vtkIdType k = 1; k + 1 < count; ++k) {
            points->GetPoint(ids[k], p1);
            points->GetPoint(ids[k + 1], p2);
            area += vtkTriangle::TriangleArea(p0, p1, p2);
        }
    }
    return area;
}

}  // namespace mx
