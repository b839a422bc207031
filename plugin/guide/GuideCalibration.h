#pragma once
// guide::Calibration: the calibration guide of the 3D view's menu command. It asks the drill
// sleeve's inner diameter (again after an invalid entry), builds the guide on a worker behind a
// wait window whose Cancel button stops the grid work, asks where to save the STL, writes the
// one-page report beside it and tells what was generated. A failed STL or report write is told as
// such ("Export Error"), never as generated. One build at a time: a request while one runs is
// told to the user and starts nothing.
//
// Main thread only.
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "plugin/guide/logic/CalibrationGuide.h"
#include "plugin/view3d/MXSRViewPlanState.h"

class QPushButton;
class SRView;

namespace mx::view3d {
class CancelWindow;
}

namespace mx::guide {

// The wait window of a calibration build: "Computing Calibration Drill Guide..." and a Cancel
// button that asks the build to stop.
class CalibrationWait {
public:
    static QString text();
    explicit CalibrationWait(std::function<void()> onCancel);
    ~CalibrationWait();
    CalibrationWait(const CalibrationWait&) = delete;
    CalibrationWait& operator=(const CalibrationWait&) = delete;
    void show(QWidget* over);
    QString label() const;
    bool isVisible() const;
    QPushButton* cancelButton() const;

private:
    std::unique_ptr<view3d::CancelWindow> window_;
};

// The calibration state of one view.
struct CalibrationViewState : MXSRViewFeatureState {
    explicit CalibrationViewState(SRView*) {}
    ~CalibrationViewState() override;
    // A new workspace: a running build is told to stop and its result dropped.
    void workspaceWillStart() override;
    // Tunes each build's context and grid spacing as it starts (tests: a coarse grid, a small
    // budget, a hook at a stage). Null: the requested spacing and the machine's budget.
    std::function<void(MXVolumeContext&, double spacing[3])> tune;
    // The wait window while a build runs; null otherwise.
    std::unique_ptr<CalibrationWait> wait;
    // The running build's cancel flag (shared with its worker); null when none runs.
    std::shared_ptr<std::atomic<bool>> cancel;
};

class Calibration {
public:
    explicit Calibration(SRView* view);
    static CalibrationViewState& stateOf(SRView* view);

    // The menu command: the inner-diameter dialog, then the build; while a build runs, only the
    // message that one is being built.
    void ask();
    // Starts the build for an inner radius (mm) on a worker; false (the user told) while one runs.
    bool start(double radius);
    bool isRunning() const;
    // Asks the running build to stop; false when none runs.
    bool cancel();

private:
    static void finish(SRView* view, const CalibrationBuild& built);
    SRView* view_;
};

}  // namespace mx::guide
