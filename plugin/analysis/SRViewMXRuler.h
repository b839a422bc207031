#pragma once
// The three 3D rulers of the view (kept in its MXSRViewPlanState): ruler 0 the general ruler of the
// ruler window, rulers 1 (mandibular) and 2 (maxillary) the orthodontic rulers. Made on the spot on
// the view: SRViewMXRuler(view).
//
// - One ruler is current: picks under tools 100 and 107 go to it while it is active.
// - Drawing (displayMeasure): point markers (spheres of 0.3 mm), ruler lines (tubes of 0.05 mm,
//   0.09 mm when selected) and, on the orthodontic rulers, plane markers at the selected tooth,
//   aligned contact points, alignment lines and the arch-curve tube. Colours: a point cyan, a
//   selected point lilac (229/255, 205/255, 1), an inactive point white at 0.3; a line cyan, a
//   selected active line magenta, an inactive line white at 0.2, an alignment line green (0.5 when
//   its ruler is inactive).
// - Every change of a ruler's points is undoable by ruler index ("3D Measure Point Change" for an
//   added point, "3D Measurement Change" for deletions and levelling).
// - The view's close releases both windows.
// - When the point markers are hidden, a measure cannot be deleted: an error line is logged, the
//   points stay and no undo step is registered.
//
// Main thread only.
#include <QVariantList>

#include <array>

class SRView;

namespace mx {

class MXOrthoRulerWindowController;
class MXRuler;
class MXRulerWindowController;

class SRViewMXRuler {
public:
    explicit SRViewMXRuler(SRView* view);

    // ---- Rulers ----
    // Rulers 0, 1 and 2 (never null while the view exists).
    MXRuler* getRuler0();
    MXRuler* getRuler1();
    MXRuler* getRuler2();
    // The current ruler (ruler 0 until another is chosen).
    MXRuler* getRuler();
    // Makes ruler `index` current (0, 1 or 2; any other value means 0).
    void setCurrentRulerIndex(int index);
    int currentRulerIndex() const;
    // The view's configuration: rulers 1 and 2 paired, ruler 0 current.
    void loadRuler();
    // The view's close: the ruler window goes, the rulers' actors are removed.
    void closeAndReleaseRuler();
    // Ruler 1 (or 2) current and active, the other orthodontic ruler inactive.
    void setRuler1IsCurrent();
    void setRuler2IsCurrent();
    // Stores the reference tooth's row on rulers 1 and 2 and the current ruler.
    void setIndexOfReferenceTooth(long long row);

    // ---- Windows ----
    // The next opening of the ruler panel shows the plain ruler panel, even while the orthodontic
    // panel shows an orthodontic ruler.
    void forceOpenRuler();
    bool isForceOpenRuler() const;
    // Tool 100: ruler 0 current and active, the ruler window shown at level 25 (unless the
    // orthodontic window is in use and no forced opening was asked for).
    void openRulerController();
    // Tool 107: ruler 1 current and active, the orthodontic window shown at level 25 and configured
    // by the redraw.
    void openOrthoRulerController();
    bool isOrthoRulerWindowVisible() const;
    // The windows closed: the current ruler (or rulers 1 and 2) inactive, the previous tool back.
    void rulerDidClose();
    void orthoRulerDidClose();
    MXRulerWindowController* rulerWindowController() const;
    // The orthodontic window (made at its first opening, kept until the view goes).
    MXOrthoRulerWindowController* orthoRulerWindowController() const;

    // ---- Editing (the current ruler) ----
    void addMeasure3DPoint(const double point[3]);
    void deleteMeasureAtIndex(int index);
    void deleteLastMeasure();
    void deleteAllMeasures();
    // Every point's z to the mean z of itself and its neighbours (undoable).
    void zLevelAllMeasure3DPoints();
    // Restores ruler `rulerIndex` (0, 1 or 2; any other value means 0): its orthodontic range from
    // the number of points, its old actors removed, its point list replaced by the given points
    // (entries that are not Point3D values are dropped), then a redraw. Registers no undo.
    void restoreRulerPoint3DPositionArrayWithArray(const QVariantList& points, int rulerIndex);

    // ---- Drawing ----
    void displayMeasure();
    // Removes every ruler actor from the view (the points stay).
    void deleteAllRulerActors();

private:
    MXRuler* rulerAtIndex(int index);
    int indexOfRuler(const MXRuler* ruler) const;
    void registerAddUndo();
    void registerDeleteUndo();
    // Whether the current ruler has a marker with an actor for each point index (logs otherwise).
    bool canRemovePoints(std::initializer_list<int> indices);
    void removeMeasure3DPointAtIndex(int index);
    void displayCurrentMeasure();
    void displayAlignMeasure();
    void displayAllMeasure3DPoints();
    void displayAllAlignPoints();
    void displayRulerLinesContinuous(bool continuous);
    void displayRulerLinesAlign();
    void renderRulerLine(const double from[3], const double to[3], bool selected, bool active, int rulerIndex, bool align);
    void renderPlanes(const double p1[3], const double p2[3]);
    void displayRulerCurvedPath();
    void deleteAllMeasurePlaneActor();
    void deleteActorsOfRuler(int rulerIndex, bool markers, bool lines, bool alignLines, bool alignPoints);
    void deleteCurveActor();
    void deleteAllOrthoActor(int rulerIndex);
    // The Bolton analysis of rulers 1 and 2, scaled by the current ruler's reference tooth.
    void updateBolton();
    // The orthodontic window's configure, when the window exists.
    void configureOrthoRulerWindow();

    SRView* view_;
};

}  // namespace mx
