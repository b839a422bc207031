#pragma once
// Shorthands shared by the sources of the 3D view's extensions (SRViewMXAdd, SRControllerMXAdd):
// the registered model services, the running principal class and the localised texts (the other
// features reach the view through what they register: MXSRTools.h, MXSRModes.h, ...).
#include <QString>

#include "plugin/core/MXLocalization.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

namespace mx::view3d {

inline MXModelServices* models() { return MXModelServices::shared(); }
// The principal class while a planning run is active (null otherwise).
inline MXPluginHub* hub() { return MXRun::running(); }
// The curve the sections are cut along: the middle transverse view's, the CPR window's own while
// that view is not shown yet (null without a run).
inline const CPRCurvedPath* sectionCurvedPath(MXPluginHub* h) {
    if (!h) return nullptr;
    const MXCprServices* cpr = MXCprServices::shared();
    const CPRCurvedPath* bound = cpr ? cpr->transverseViewCurvedPath(*h) : nullptr;
    return bound ? bound : h->curvedPath();
}

// A user text through the string table (the English text is its own key).
inline QString L(const QString& english) { return MXLocalization::localizedString(english); }
// A user text by an upper-case key with its English default.
inline QString LK(const QString& key, const QString& english) { return MXLocalization::localizedStringForKey(key, english); }

}  // namespace mx::view3d
