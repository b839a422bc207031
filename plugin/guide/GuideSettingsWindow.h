#pragma once
// guide::SettingsWindow: the guide settings window of a 3D view (MXTSDrillGuideWindowController),
// made at the first show, kept for the view's lifetime and released when the 3D window closes.
//
// Made on the spot on the view: guide::SettingsWindow(view). Main thread only.
class SRView;

namespace mx {

class MXTSDrillGuideWindowController;

namespace guide {

class SettingsWindow {
public:
    explicit SettingsWindow(SRView* view) : view_(view) {}

    // Made at the first use, shown above the 3D window.
    void show();
    // The view's window, null before the first show and after close().
    MXTSDrillGuideWindowController* existing() const;
    bool exists() const { return existing() != nullptr; }
    bool isVisible() const;
    // Closes it and reports a forced close to the view.
    void forcedClose();
    // Closes and releases it; the view keeps its mode (the 3D window closes).
    void close();

private:
    SRView* view_;
};

}  // namespace guide
}  // namespace mx
