/*
 * Each height change is handed to a CurveMove built for that one call and then announced, so the
 * announcement goes out even when there is no hub.
 */
#include "plugin/cpr/CurveHeightEditor.h"

#include "plugin/cpr/CurveMove.h"
#include "plugin/cpr/WorkspaceAnnouncements.h"

namespace mx::cpr {

void CurveHeightEditor::moveBy(float dz) {
    if (hub_) CurveMove(*hub_, extensions_).moveBy(dz);
    announce();
}

void CurveHeightEditor::moveRelative(float relativeHeight) {
    if (hub_) CurveMove(*hub_, extensions_).moveRelative(relativeHeight);
    announce();
}

void CurveHeightEditor::curveLaidOut() { announce(); }

void CurveHeightEditor::announce() const { Announcements::announce(extensions_, WorkspaceChange::CurveHeight); }

}  // namespace mx::cpr
