#pragma once
// Answers of the 3D window's delegate (a plug-in object, SRController::setWindowDelegate). The
// defaults are the host's own.
class SRController;

class SRWindowDelegate {
public:
    virtual ~SRWindowDelegate() = default;
    // false keeps the window open.
    virtual bool windowShouldClose(SRController* controller) {
        (void)controller;
        return true;
    }
    virtual void windowWillMiniaturize(SRController* controller) { (void)controller; }
    virtual void windowDidDeminiaturize(SRController* controller) { (void)controller; }
};
