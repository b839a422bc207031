/*
 * Routes the setters through assign, which compares, writes and announces; surfacesChanged goes
 * straight to the announcement.
 */
#include "plugin/models/ClippingEditor.h"

#include "plugin/models/MXClippingViewState.h"
#include "plugin/models/ModelsAnnouncements.h"

namespace mx::models {

ClippingEditor::ClippingEditor(SRView* view) : view_(view) { Q_ASSERT(view); }

void ClippingEditor::assign(bool MXClippingViewState::*field, bool value) {
    // A reference into the view's plan state, so the write outlives this editor.
    bool& current = MXSRViewPlanState::forView(view_).feature<MXClippingViewState>().*field;
    // A window that sets the same value again after an announcement stops here, which prevents a
    // loop.
    if (current == value) return;
    current = value;
    announce();
}

void ClippingEditor::setKeepBelow(bool below) { assign(&MXClippingViewState::clipIsoSurfaceBelow, below); }

void ClippingEditor::toggleKeptSide() {
    setKeepBelow(!MXSRViewPlanState::forView(view_).feature<MXClippingViewState>().clipIsoSurfaceBelow);
}

void ClippingEditor::setClipFirstSurface(bool first) { assign(&MXClippingViewState::clipFirstIsoSurface, first); }

void ClippingEditor::setCap(bool cap) { assign(&MXClippingViewState::capClippedSurfaces, cap); }

void ClippingEditor::surfacesChanged() { announce(); }

void ClippingEditor::announce() const { Announcements::announce(view_, ModelsChange::Clipping); }

}  // namespace mx::models
