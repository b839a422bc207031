#pragma once
// The meshes of a tooth extraction, free of views and actors so that they can be computed on a
// worker over copies: the piece of the working model around a tooth, that piece with the tooth cut
// out (the preview), and the working model with the tooth cut out (the extraction itself), both
// cut the same way.
//
// A scan is an open surface whose winding cannot be trusted: the jaw lies on the side of it away
// from the side its teeth face (up for the mandible, down for the maxilla, in patient
// coordinates, z up), which is how the cuts tell the tooth's part in the jaw from the part above.
//
// The scan and the tooth are cut along each other exactly: each point where an edge of one crosses
// a triangle of the other is a point of both cuts, so that the two meet point for point whatever
// part of the tooth stands outside the scan or inside a neighbour: the cut adds no hole to an open
// scan, leaves a closed one closed, and nothing of the result lies inside the tooth or above the
// old surface. Where the tooth stands across the scan's own border, the socket ends under it; where
// its root stands past the scan's border along the jaw's axis (a scan cut above the gum) or through a
// closed model's base, the socket ends where the model ends (a hair past it, and past an earlier
// socket's end there, so that two sockets never end face on face): nothing of the result lies beyond
// it. The model's triangles that the tooth's box meets are split first where they are large (a flat
// base of two triangles), so that the cut sees every surface the tooth crosses.
//
// Every mesh is in world coordinates. The inputs are only read; every result is a new mesh, an
// empty one (no points) when there is nothing, never null. Safe on any thread as long as no other
// thread uses the same inputs at the same time.
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <string>

namespace mx::teeth {

class ExtractionMeshes {
public:
    // Margin (mm) around the tooth's bounds of the piece cut from the working model.
    static constexpr double kClipMargin = 1.0;

    // The working model's surface inside the tooth's bounds grown by kClipMargin, cut along the
    // box's faces and decimated by 0.4 with its topology kept; it carries where the working model ends
    // (field data), so that its cut ends the socket there as the extraction does. Empty when the box does
    // not meet the model or either mesh is empty.
    static vtkSmartPointer<vtkPolyData> clipAroundTooth(vtkPolyData* model, vtkPolyData* tooth);
    // The clip without the tooth's volume: the clip's surface outside the tooth and the tooth's
    // surface on the jaw's side of the clip's surface (the socket), each cut along the other
    // surface and joined along the curves where they meet, so that the socket adds no hole.
    // `maxillary`: the jaw whose teeth face down. Empty when either mesh is empty, and when the two
    // cannot be cut along each other (a scan that crosses itself where the tooth crosses it;
    // logged).
    static vtkSmartPointer<vtkPolyData> cutTooth(vtkPolyData* clip, vtkPolyData* tooth, bool maxillary);
    // The working model minus the tooth's volume: the model inside the tooth's bounds grown by
    // kClipMargin cut as cutTooth cuts (not decimated), everything outside that box as it was (the
    // large triangles the box meets split, the surface where it was), the two joined along the
    // box's faces. Empty, with the reason in `refusal` (a sentence for the user), when either mesh
    // is empty, nothing would remain, the cut fails or would leave a model closed around the tooth
    // open: the working model is then kept as it is.
    static vtkSmartPointer<vtkPolyData> modelWithoutTooth(vtkPolyData* model, vtkPolyData* tooth, bool maxillary,
                                                          std::string* refusal = nullptr);

    static bool isEmpty(vtkPolyData* mesh) { return !mesh || mesh->GetNumberOfPoints() == 0; }
};

}  // namespace mx::teeth
