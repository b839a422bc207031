#pragma once
// cpr::RunRecords — the curved-reformation workspace's records of one planning run, kept in the
// run's registry (MXPluginHub::featureRecords): the middle transverse view and the panoramic pane
// the workspace draws on, the nerve canals' points and radii by section key, the drill and hole
// volumes burned into the run's series, and the panoramic view's orientation.
//
// The cpr folder reads and writes them here; the other feature folders reach what they need through
// MXCprServices. The principal class (plugin/hub) binds the views at the first draw of the middle
// transverse view, archives and restores the nerve canals and the orientation with the plan, and
// says when each group is cleared (the run's start, an arch switch, the stop).
//
// The section key of a transverse section: the section position along the arch curve rounded to two
// decimals, formatted "%f" (MXPluginHub::ftspKeyWithFtsp). Main thread only.
#include <QMap>
#include <QPointer>
#include <QString>

#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "platform/BoxedValues.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXBurnedVolumes.h"
#include "plugin/services/MXPluginHub.h"

class CPRCurvedPath;
class CPRStraightenedView;

namespace mx::cpr {

struct RunRecords : MXRunFeatureRecords {
    // The records of `hub`'s run (made empty at the first request).
    static RunRecords& of(MXPluginHub& hub) { return hub.featureRecords<RunRecords>(); }
    // The panoramic (straightened) view of `hub`'s run: the bound pane's, else the CPR controller's;
    // null without one.
    static CPRStraightenedView* panoramicView(MXPluginHub& hub);
    // The curve of the middle transverse view (null without that view).
    static CPRCurvedPath* transverseViewCurvedPath(MXPluginHub& hub);

    // The panoramic pane and the middle transverse view, bound at the first draw of the latter
    // (null before it and after the stop).
    QPointer<CPRView> cprView;
    QPointer<CPRTransverseView> transverseView;

    // The nerve canals, by section key: the points on the middle transverse view (mm from the
    // image centre) of each side, their patient points (mm) for the 3D view, and each section's
    // canal radius (mm; a section without one has the default radius).
    QMap<QString, platform::Point2D> nervePointDicLeft, nervePointDicRight;
    QMap<QString, MX3DPointPtr> nerve3DPointsDicLeft, nerve3DPointsDicRight;
    QMap<QString, float> nerveRadiusDic;

    // The drill and hole volumes burned into the run's series (kept apart from the section records:
    // see MXBurnedVolumes).
    MXBurnedVolumes burnedVolumes;

    // The panoramic view is upside down (its own left-right flip is the view's).
    bool YFlipped = false;

    // Empties both sides' points, 3D points and radii (a new plan or arch position).
    void clearNerveCanals() {
        nervePointDicLeft.clear();
        nervePointDicRight.clear();
        nerve3DPointsDicLeft.clear();
        nerve3DPointsDicRight.clear();
        nerveRadiusDic.clear();
    }
};

}  // namespace mx::cpr
