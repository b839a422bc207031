#pragma once
// The floating tool window that a controller fills and owns (the 3D window's panels): the window,
// whether it is shown, showing it in front, its level and the program's close. From
// kFloatingLevel on the window stays above the other windows (Qt has no numbered levels). The
// program's close sets closing_ meanwhile, so that the controller's close handler can tell it from
// the user's. A controller without its window passes over all of them.
//
// Main thread only.
#include <QWidget>

#include <memory>

class FloatingWindow {
public:
    // The level from which the window floats over the other windows.
    static constexpr int kFloatingLevel = 25;

    FloatingWindow(const FloatingWindow&) = delete;
    FloatingWindow& operator=(const FloatingWindow&) = delete;

    QWidget* window() const { return window_.get(); }
    bool isVisible() const { return window_ && window_->isVisible(); }
    // Shows the window in front (the first time at the size its content asks for).
    void showWindow();
    int windowLevel() const { return windowLevel_; }
    // A tool window; from kFloatingLevel on it stays above the other windows. A shown window is
    // shown again (new flags hide it).
    virtual void setWindowLevel(int level);
    // The program's close: closing_ is set meanwhile.
    virtual void close();

protected:
    FloatingWindow() = default;
    virtual ~FloatingWindow() = default;

    std::unique_ptr<QWidget> window_;
    int windowLevel_ = 0;
    bool closing_ = false;
};
