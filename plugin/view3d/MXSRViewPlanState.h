#pragma once
// The plug-in's state of one host 3D view (SRView): what the 3D view's own extensions (SRViewMXAdd,
// SRControllerMXAdd) keep between calls, and a registry in which every 3D feature (models, guide,
// teeth, measurement) keeps its own state for the view. The extensions are made on the spot for
// each use and hold nothing themselves.
//
// One state per view: forView makes it at the first request and attaches it to the view as a child
// object named "MXSRViewPlanState", so it is destroyed with the view. The view is then already
// being torn down: the state's destructor (and the features' states) do not touch it (sphere actors
// of the point tools stay with the view's renderer, which releases them).
//
// A feature defines its state as a subclass of MXSRViewFeatureState (constructible from the view)
// in its own folder and reaches it with state.feature<T>(); the 3D view knows no feature and calls
// the features' states only through MXSRViewFeatureState.
//
// Main thread only, except where a member says otherwise.
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class SRView;

namespace mx {

// A 3D feature's own state for one view.
class MXSRViewFeatureState {
public:
    virtual ~MXSRViewFeatureState() = default;
    // The 3D window starts a new workspace (SRViewMXAdd::mx_configure): reset what a new workspace
    // starts without.
    virtual void workspaceWillStart() {}
    // Removes the feature's actors from the view (SRViewMXAdd::mx_deleteAllActors); its data stays.
    virtual void deleteAllActors() {}
};

struct MXSRViewPlanState {
    // The state of `view` (not null), made and attached at the first request.
    static MXSRViewPlanState& forView(SRView* view);
    // The state of `view` when it has one; null otherwise (nothing is made).
    static MXSRViewPlanState* existingForView(const SRView* view);

    explicit MXSRViewPlanState(SRView* view);
    ~MXSRViewPlanState();
    MXSRViewPlanState(const MXSRViewPlanState&) = delete;
    MXSRViewPlanState& operator=(const MXSRViewPlanState&) = delete;

    SRView* const view;  // the owner

    // ---- Workspace ----
    // View mode: 0 plain viewing, 1 tooth-supported guide design, 2 bone-supported guide design,
    // 3 model matching.
    long mode = 0;
    // Set while and after the 3D window closes, until the next workspace start.
    bool windowIsClosing = false;
    // Opacity preset number of the view (0: none chosen).
    int transparencyPreset = 0;

    // ---- Window controller (SRControllerMXAdd) ----
    // The plug-in's 3D tool number (values of 0 or less: none set yet) and the one set last.
    long mxCurrentTool = -1000;
    long previousTool = 0;

    // ---- Features ----
    // The feature state of type T, made from the view at the first request.
    template <class T>
    T& feature() {
        if (T* existing = existingFeature<T>()) return *existing;
        features_.emplace_back(std::type_index(typeid(T)), std::make_unique<T>(view));
        return static_cast<T&>(*features_.back().second);
    }
    // The feature state of type T when it was made; null otherwise.
    template <class T>
    T* existingFeature() const {
        for (const auto& [type, state] : features_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(state.get());
        return nullptr;
    }
    // Calls `action` with every feature state made so far, in the order they were made.
    void forEachFeature(const std::function<void(MXSRViewFeatureState&)>& action);

private:
    std::vector<std::pair<std::type_index, std::unique_ptr<MXSRViewFeatureState>>> features_;
};

}  // namespace mx
