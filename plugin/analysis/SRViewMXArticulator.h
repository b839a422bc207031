#pragma once
// The articulator of the view (kept in its MXSRViewPlanState). Made on the spot on the view:
// SRViewMXArticulator(view).
//
// Main thread only.
class SRView;

namespace mx {

class MXArticulator;

class SRViewMXArticulator {
public:
    explicit SRViewMXArticulator(SRView* view);

    // The view's articulator, null until loadMXArticulator.
    MXArticulator* getArticulator() const;
    // Makes the view's articulator (once) with its start values and gives the running principal
    // class a reference to it (MaxillonPluginFilter::setArticulator); the reference is taken back
    // when the view goes.
    void loadMXArticulator();
    // The articulator window and its actors: not available yet (logged).
    void startMXArticulator();

private:
    SRView* view_;
};

}  // namespace mx
