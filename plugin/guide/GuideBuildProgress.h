#pragma once
// The progress window of the guide's final build: a small window with the build's title and how
// far it has come ("Generating Drill Guide ...", then " 20% ...", 40, 60 and 80), and a Cancel
// button that asks the build to stop; once asked, it reads "Cancelling Drill Guide Build..." until
// the worker ends and the window is closed.
//
// The window itself is view3d::CancelWindow, shared with the calibration guide's wait window.
//
// Main thread only: the build's progress reaches it through the main queue.
#include <QString>

#include <functional>
#include <memory>

#include "plugin/view3d/CancelWindow.h"

class QPushButton;

namespace mx::guide {

// The shared window with a Cancel button (view3d::CancelWindow).
using view3d::CancelWindow;

class BuildProgress {
public:
    // Five steps: the title with three dots, then 20, 40, 60 and 80 percent.
    static constexpr int kSteps = 5;

    // "Generating Drill Guide" when the guide is drilled for an implant, else "Generating Splint".
    static QString title(bool implants);
    // The text after `counter` steps past the first: "<title> ..." for 0, else
    // "<title> <p>% ..." with p the step's share of kSteps rounded up to tens.
    static QString stepText(const QString& title, int counter);
    static QString cancellingText();

    // A window with `title` (not shown yet); onCancel runs when Cancel is pressed (or the window is
    // asked to close).
    BuildProgress(const QString& title, std::function<void()> onCancel);
    ~BuildProgress();
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;

    void show();
    // The build reports step `step` (1 for its start, then 2, 3, ...).
    void advance(int step);
    // The build is asked to stop: the cancelling text, Cancel disabled.
    void cancelling();

    QString text() const;
    bool isVisible() const;
    QPushButton* cancelButton() const { return window_->cancelButton(); }

private:
    std::unique_ptr<CancelWindow> window_;
    QString title_;
    bool cancelling_ = false;
};

}  // namespace mx::guide
