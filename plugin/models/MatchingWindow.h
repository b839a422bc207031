#pragma once
// models::MatchingWindow: the matching window of a 3D view (MXSRICPWindowController), made at the
// first show, kept for the view's lifetime and released when the 3D window closes. What the window
// shows it reads from the matching (SRViewMXMatching) on the matching's announcements; this only
// shows and closes it.
//
// Made on the spot on the view: models::MatchingWindow(view).show(). Main thread only.
class SRView;

namespace mx::models {

class MatchingWindow {
public:
    explicit MatchingWindow(SRView* view) : view_(view) {}

    // Made at the first use, configured, shown above the 3D window.
    void show();
    bool isVisible() const;
    // Closes it without the usual follow-up (the view changes its mode itself).
    void forcedClose();
    // Closes and releases it without switching the view's mode (the 3D window closes).
    void close();

private:
    SRView* view_;
};

}  // namespace mx::models
