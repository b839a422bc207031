#pragma once
// The fixed rules of the seven model slots (0 working model, 1 wax-up, 2 antagonist, 3 bite, 4 and
// 5 boolean objects A and B, 6 boolean result): their colours, actor names, export titles and
// model file keys and names in the user's words, the size a model may have and the surface area of a
// mesh. No 3D view.
//
// Stateless; any thread.
#include <QString>

class vtkPolyData;

namespace mx {

// The largest extent of an imported model along any axis (mm); exactly this much is accepted.
inline constexpr double MXImportedModelMaxExtent = 100.0;
// The least surface area of an imported STL model (mm²): below it every triangle is degenerate.
inline constexpr double MXImportedModelMinArea = 1e-6;

struct MXModelSlots {
    // The model colour of a slot, and its selection colour while the A key is held (red, green,
    // blue in 0..1).
    static void rgbColor(double rgb[3], int slot);
    static void selectionColor(double rgb[3], int slot);
    // Actor names of the slots ("MXSRStudyModelActor", ...), empty outside 0..6.
    static QString actorName(int slot);
    // The name of a slot's model in the user's words ("Working Model", ...; "Occlusion" for any
    // other slot).
    static QString modelName(int slot);
    // The proposed title of a slot's STL file ("StudyModel", ...).
    static QString exportTitleForIndex(int index);
    // The model file key of slots 0 to 3 ("MXSRTSStudyModelKey", ...); empty otherwise (logged).
    static QString keyForIndexOfImportedActor(int index);
    // The total area of a mesh's polygons (mm²), each polygon taken as the fan of its first point.
    static double surfaceArea(vtkPolyData* mesh);
};

}  // namespace mx
