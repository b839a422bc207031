#pragma once
// What the other subsystems call of the curved-reformation window's extensions (implemented in
// plugin/cpr, which registers its implementation when the plug-in library loads): the geometry of a
// transverse section, the transverse views' zoom and the plug-in tool of the workspace, the drill and
// hole volumes burned into the run's series, the workspace's views, the nerve canals, the move of the
// arch curve, and the cuts of the 3D models and implants drawn on the middle transverse view. The
// members that take a hub act on that hub's run; the run's records of the workspace (views, nerve
// canals, burned volumes) are the cpr folder's (cpr::RunRecords), and the other folders read them here.
//
// Main thread only.
#include <QList>
#include <QString>

#include "host/records/MyPoint.h"

class CPRCurvedPath;
class CPRStraightenedView;
class CPRTransverseView;
class DCMPix;

namespace mx {

class MXPluginHub;

class MXCprServices {
public:
    virtual ~MXCprServices() = default;

    // The registered implementation (null when the cpr subsystem is not part of the library).
    static MXCprServices* shared();
    static void setShared(MXCprServices* services);

    // The end point on the transverse image of an implant axis that starts at `point` on the section
    // at `tsp`, `lengthInCm` long (negative: upwards), tilted by `blAngle` and `mdAngle` (degrees);
    // with `computeDICOMCoord` its patient coordinates (mm) go to `dicomCoord`. Sizes and spacings
    // of `forROIPix`, or of the view's image when null.
    virtual MyPointPtr pointWithPoint(CPRTransverseView* view, const MyPoint& point, float tsp, float lengthInCm,
                                      float blAngle, float mdAngle, double dicomCoord[3], bool computeDICOMCoord,
                                      DCMPix* forROIPix) const = 0;
    // The BL and MD angles (degrees) of the axis from one patient point to another at `tsp`.
    virtual void computeBLAngle(CPRTransverseView* view, float* blAngle, float* mdAngle, const double fromDICOMPoint[3],
                                const double toDICOMPoint[3], float tsp) const = 0;

    // The burned drill or hole volume of a section (its key): whether the run has one, and putting
    // its voxels back and removing its regions (nothing when there is none).
    virtual bool hasBurnedVolumeForKey(const QString& key) const = 0;
    virtual void revertBurnedVolumeForKey(const QString& key) const = 0;
    // Puts back the burned volume of the current section with the "Deleting volume..." wait window
    // on `view`'s window, tells that the implants changed and redraws the views.
    virtual void eraseBurnedVolume(CPRTransverseView* view) const = 0;
    // A drill or hole volume is being built (an implant edit it makes asks no question).
    virtual bool isComputingBurnedVolume() const = 0;

    // ---- The workspace window ---------------------------------------------------------------------
    // The plug-in tool in use: 1000 a host tool, 1001 implant, 1002 and 1003 the nerve points
    // (1000 without a workspace window).
    virtual int currentMXTool(MXPluginHub& hub) const = 0;
    // The transverse zoom flag: a zoom of the transverse views is under way.
    virtual bool transverseViewIsZooming(MXPluginHub& hub) const = 0;
    virtual void setTransverseViewIsZooming(MXPluginHub& hub, bool flag) const = 0;
    // The arch curve is being moved up or down with the plan (the section changes and region
    // removals this causes are the move's).
    virtual bool curvedPathIsMovingOnZAxis(MXPluginHub& hub) const = 0;

    // ---- The workspace's views -------------------------------------------------------------------
    // The middle transverse view, bound at its first draw (null before it and outside a run).
    virtual CPRTransverseView* transverseView(MXPluginHub& hub) const = 0;
    // The panoramic (straightened) view: the bound pane's, else the CPR controller's; null without one.
    virtual CPRStraightenedView* panoramicView(MXPluginHub& hub) const = 0;
    // The curve of the middle transverse view (null without that view).
    virtual CPRCurvedPath* transverseViewCurvedPath(MXPluginHub& hub) const = 0;

    // ---- Nerve canals -------------------------------------------------------------------------------
    // The canal radius (mm) of each section of one side's points, in section-key order;
    // `defaultRadius` for a section without one (empty when the side has no point).
    virtual QList<float> nerveRadii(MXPluginHub& hub, bool right, float defaultRadius) const = 0;
    // The current section's nerve points on the middle transverse view; the canals on the panoramic view.
    virtual void drawDynamicNervePoint(MXPluginHub& hub) const = 0;
    virtual void displayNerveCurvesOnCprView(MXPluginHub& hub) const = 0;
    // A point of the current section (image pixels of the middle transverse view); refused with an
    // error line outside the image or when not finite, with an alert when it would cross the other
    // canal or the section shows the other canal.
    virtual void addNervePointLeft(MXPluginHub& hub, const MyPoint& point) const = 0;
    virtual void addNervePointRight(MXPluginHub& hub, const MyPoint& point) const = 0;

    // ---- Cuts drawn on the middle transverse view ----------------------------------------------------
    // Of the four model slots; of the implants.
    virtual void displayTransverseViewModelOutlines(MXPluginHub& hub) const = 0;
    virtual void displayTransverseViewImplantOutline(MXPluginHub& hub) const = 0;
    // The cut of model slot `slot` (0..3), from the 3D view's cache / computed now; its regions go
    // when there is none.
    virtual void displayTransverseViewOutlineForModelAtIndex(MXPluginHub& hub, int slot) const = 0;
    virtual void displayTransverseViewUniqueOutlineForModelAtIndex(MXPluginHub& hub, int slot) const = 0;
    // The outline of the model being matched (matching mode only), and its removal.
    virtual void displayTransverseViewICPModelUniqueOutline(MXPluginHub& hub) const = 0;
    virtual void deleteTransverseViewICPModelOutline(MXPluginHub& hub) const = 0;
};

}  // namespace mx
