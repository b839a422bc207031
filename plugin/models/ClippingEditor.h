#pragma once
// models::ClippingEditor — the one writer of a 3D view's clipping settings (MXClippingViewState: the
// side of the plane kept, the iso-surface the preview clips, the cap) and the one that announces the
// clipping's changes (models::Announcements, ModelsChange::Clipping). The clipping role
// (SRViewMXClipping) and the clipping window's actions reach the settings through it; the clipping
// window observes the announcements of its view and sets its controls again. The clip's own work
// (its actors, its background flags, the opacities it saves) stays the clipping role's.
//
// An edit that changes a setting announces once; one that leaves it as it was announces nothing.
// surfacesChanged() writes nothing and only tells: the view's iso-surfaces changed (new settings
// applied), so the window's choice of surface is shown again. Batched on the main queue: the edits
// of one user action announce once.
//
// Made on the spot on the view; keeps no state of its own. Main thread only.
class SRView;

namespace mx {

struct MXClippingViewState;

namespace models {

class ClippingEditor {
public:
    explicit ClippingEditor(SRView* view);

    // The part below the plane is kept (true) or the part above it.
    void setKeepBelow(bool below);
    void toggleKeptSide();
    // The preview clips the first iso-surface (true) or the second.
    void setClipFirstSurface(bool first);
    // The cut is closed with a cap.
    void setCap(bool cap);
    // The iso-surfaces of the view changed.
    void surfacesChanged();

private:
    // A setting became `value`: announced when it changed.
    void assign(bool MXClippingViewState::*field, bool value);
    void announce() const;

    SRView* view_;
};

}  // namespace models
}  // namespace mx
