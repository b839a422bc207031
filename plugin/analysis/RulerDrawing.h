#pragma once
// analysis::RulerDrawing: the rulers' actors in a 3D view (kept in its MXAnalysisViewState and the
// analysis part of its actor registry), drawn again from the rulers at every redraw: point markers
// (spheres of 0.3 mm), ruler lines (tubes of 0.05 mm, 0.09 mm when selected) and, on the
// orthodontic rulers, plane markers at the selected tooth, aligned contact points, alignment lines
// and the arch-curve tube. Colours: a point cyan, a selected point lilac (229/255, 205/255, 1), an
// inactive point white at 0.3; a line cyan, a selected active line magenta, an inactive line white
// at 0.2, an alignment line green (0.5 when its ruler is inactive). Made on the spot on the view:
// analysis::RulerDrawing(view).
//
// Main thread only.
#include "plugin/analysis/RulerSet.h"

class SRView;

namespace mx::analysis {

class RulerDrawing {
public:
    explicit RulerDrawing(SRView* view);

    // Ruler 0 current: its actors. Else both orthodontic rulers with their arches, the current
    // one's arch curve when enabled, the Bolton analysis of rulers 1 and 2 (scaled by the current
    // ruler's reference tooth). The arches and the analysis are the rulers' editor's quiet edits:
    // the drawing follows an edit, whose announcement brings the windows' refresh.
    void displayMeasure();
    // Removes every ruler actor from the view (the points stay).
    void deleteAllRulerActors();
    // Removes the chosen kinds of actors of ruler `rulerIndex` (MXRuler::Kind; any other value means
    // the general ruler).
    void deleteActorsOfRuler(int rulerIndex, bool markers, bool lines, bool alignLines, bool alignPoints);
    void deleteAllMeasurePlaneActor();
    // The arch-curve tube, the aligned points and lines of ruler `rulerIndex` and its aligned points.
    void deleteAllOrthoActor(int rulerIndex);

private:
    void displayCurrentMeasure();
    void displayAlignMeasure();
    void displayAllMeasure3DPoints();
    void displayAllAlignPoints();
    void displayRulerLinesContinuous(bool continuous);
    void displayRulerLinesAlign();
    void renderRulerLine(const double from[3], const double to[3], bool selected, bool active, int rulerIndex, bool align);
    void renderPlanes(const double p1[3], const double p2[3]);
    void displayRulerCurvedPath();
    void deleteCurveActor();

    SRView* view_;
    RulerSet rulers_;
};

}  // namespace mx::analysis
