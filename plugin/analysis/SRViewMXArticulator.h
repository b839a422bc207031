#pragma once
// The articulator of the 3D view: its model (kept in MXAnalysisViewState), the three occlusal
// points picked with tool 105, the actors that show it (condyles, Bonwill triangles, occlusal
// plane) and the antagonist (model slot 2) moved by its jaw movements; its window
// (MXArticulatorWindowController). Made on the spot on the view: SRViewMXArticulator(view).
//
// Main thread only: the antagonist's pose is changed on the main thread alone.
#include "platform/BoxedValues.h"
#include "plugin/view3d/MXSRViewActors.h"

class SRView;
class vtkActor;

namespace mx {

class MX3DPointTool;
class MXArticulator;
class MXArticulatorWindowController;

class SRViewMXArticulator {
public:
    explicit SRViewMXArticulator(SRView* view);

    // The view's articulator, null until loadMXArticulator.
    MXArticulator* getArticulator() const;
    // Makes the view's articulator (once) with its start values and makes it the run's articulator
    // (runArticulator) until the view goes. No window, no picking.
    void loadMXArticulator();
    // The run's articulator, which the plan saves and restores: the one of the last view that
    // loaded its articulator, null once that view went.
    static MXArticulator* runArticulator();
    // The view's state ends with `articulator`: it stops being the run's articulator.
    static void viewArticulatorWillEnd(const MXArticulator* articulator);
    // The menu's articulator: the point tool accepts points, the articulator takes the working
    // model's jaw (asking while it is undefined), the window (made once per 3D window) shows at
    // window level 25, and the actors are drawn.
    void startMXArticulator();
    // The window closes: no more points, the actors go.
    void endMXArticulator();
    // Closes the window (the 3D window closes); the window then never acts on the view again.
    void closeArticulatorWindow();

    // ---- Occlusal points ----
    // A point picked with tool 105. At the third: picking ends, the three points (in the order
    // picked) set the articulator, the points go and the actors are drawn. The antagonist stays.
    void addOcclusalPoint(const double point[3]);
    // Backspace with tool 105: the points go and the articulator gets its start values again (the
    // window shows them); the actors are drawn and the antagonist is back at rest.
    void deleteAllOcclusalPoints();
    // The window's button: picking starts with tool 105 (the current tool is kept), no actors.
    void startAddingPoints();
    // Picking ends: the kept tool is selected again.
    void endAddingPoints();
    bool isAddingOcclusalPoints() const;
    MX3DPointTool* occlusalPointTool() const;

    // ---- Actors ----
    // The articulator's twelve actors, drawn again (nothing while points are picked).
    void displayArticulatorActors();
    void deleteArticulatorActors();
    const MXActorArray& articulatorActors() const;

    // ---- Antagonist ----
    // `actor` takes the articulator's jaw pose: its orientation (degrees) and the position that
    // puts the Bonwill point on the moved Bonwill point, whatever the actor's origin, so that the
    // condyles stay on the articulator's moved condyles; the view is redrawn later on the main
    // queue. Nothing off the main thread.
    void applyJawMovementsToActor(vtkActor* actor);
    // The antagonist of slot 2 follows the articulator (through the models).
    void applyJawMovements();
    // Around writing the antagonist's model file: the movements are kept and set to 0 (the
    // antagonist at rest), then set back. A second reset before the restore keeps the movements of
    // the first; a restore without a reset does nothing. Both run on the main thread only;
    // elsewhere they do nothing (logged), so the pose is never changed by another thread.
    void resetOpeningForArchive();
    void restoreOpeningForArchive();
    // Whether the jaw is closed: no articulator, or all three movements 0 (as a reset sets them).
    bool isJawAtRest() const;

    MXArticulatorWindowController* articulatorWindowController() const;

private:
    SRView* view_;
};

}  // namespace mx
