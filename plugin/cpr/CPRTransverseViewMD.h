#pragma once
// Geometry of a transverse view of the CPR window (the host's CPRTransverseView): conversions
// between points of the transverse image and patient coordinates, the end point of an implant axis
// from a start point, a length and two angles, the two angles of an axis from its end points, tests
// for the planning regions on the view, and the view's default zoom.
//
// The section frame at relative position s comes from the curve the view holds:
// - C(s), the curve point, shown at the image centre (pwidth / 2, pheight / 2);
// - t(s), the curve tangent as the host's path returns it;
// - n(s) = (t.y, -t.x, 0), the image's horizontal axis in patient space: an image x smaller than
//   the centre lies on the +n side;
// - the patient z axis, the image's vertical: an image y smaller than the centre lies higher.
// A curve without a path gives a zero C and t: the conversions then work about the patient origin.
//
// Units: patient coordinates in millimetres (three doubles); image points in pixels of the view's
// current image (or of the image passed in), y down; implant lengths in centimetres; angles in
// degrees. The bucco-lingual (BL) angle tilts the axis within the section plane (positive: the end
// lies right of the start on the image); the mesio-distal (MD) angle tilts it along the curve
// tangent, out of the section plane (positive: towards +t).
//
// The object works on a host view it does not own and keeps no state; make it on the spot. (The
// context menu's last point and region are the menus' shared state, kept with them.)
// Main thread only.
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

#include "host/records/MyPoint.h"
#include "host/imaging/N3Geometry.h"
#include "host/records/ROI.h"
#include "platform/Events.h"

class CPRTransverseView;
class DCMPix;
class QMenu;

namespace platform {
class Event;
}

namespace mx {

class MXPluginHub;

class CPRTransverseViewMD {
public:
    explicit CPRTransverseViewMD(CPRTransverseView* view);

    CPRTransverseView* view() const { return view_; }

    // ---- Conversions ----
    // Patient coordinates of an image point of the section at `tsp`:
    // C + (pwidth / 2 - x) * spacingX * n + (0, 0, (pheight / 2 - y) * spacingY). Without an image
    // the point is C (with an error line).
    void convertPoint(const MyPoint& point, float tsp, double dicomCoord[3]) const;
    // The image point of a patient point that lies in the section plane at `tsp` (the horizontal
    // offset from C is taken as a distance, its side from the direction towards C). Without an
    // image: (0, 0) with an error line.
    MyPointPtr pointFromDICOMCoord(const double dicomCoord[3], float tsp) const;
    // The end point on the image of an implant axis that starts at `point`, `lengthInCm` long, tilted
    // by `blAngle` in the section plane and `mdAngle` along the tangent. The sizes and spacings are
    // those of `forROIPix`, or of the view's image when it is null. With `computeDICOMCoord` the end
    // point's patient coordinates are written to `dicomCoord` (a millimetre offset that is not a
    // number counts as 0, with an error line); otherwise `dicomCoord` is not touched. A negative
    // length moves the end point up the image instead of down and keeps the sideways move and the
    // move along the tangent. Without an image: a copy of `point`, with an error line.
    MyPointPtr pointWithPoint(const MyPoint& point, float tsp, float lengthInCm, float blAngle, float mdAngle,
                              double dicomCoord[3], bool computeDICOMCoord, DCMPix* forROIPix = nullptr) const;
    // The BL and MD angles (degrees) of the axis from patient point A to patient point B at `tsp`,
    // the inverse of pointWithPoint for a start point in the section plane: BL is the tilt from the
    // vertical within the section plane (0 .. 90 in size, negative when B lies on the +n side), MD
    // the tilt along the tangent (negative when B lies back along it). A horizontal axis gives
    // BL = +-90 and a finite MD; an axis with no extent within the section plane (B = A, or B moved
    // from A along the tangent only) gives 0 for both.
    void computeBLAngle(float* blAngle, float* mdAngle, const double fromDICOMPoint[3], const double toDICOMPoint[3],
                        float tsp) const;
    // Euclidean distance of two patient points.
    static double lengthFromPoint(const double fromPoint[3], const double toPoint[3]);

    // ---- Regions of the view's current image ----
    // True when a region's comment is exactly "Maxillon Implant" (the implant outline).
    bool containsImplant() const;
    // True when a region's comment contains "NervePointL" / "NervePointR".
    bool containsLeftNervePoint() const;
    bool containsRightNervePoint() const;
    // The first region (in list order) whose comment contains "Nerve" and "L" / "R" (a nerve curve or
    // nerve point of that side), or null.
    ROIPtr containsNerveL() const;
    ROIPtr containsNerveR() const;

    // ---- Zoom ----
    // Keeps the current zoom as the view's previous scale, zooms to 0.5 about the centre, gives the
    // three transverse views of the window the same zoom and redraws.
    void mx_setDefaultScale();
    // Clears the zoom-level counter (which has no other effect).
    void resetZoomLevel();
    // Sets the frame of the view's parent to that parent's current frame, so that it lays out its
    // views again.
    void resetZoom();

    // ---- Context menu and keys (CPRTransverseViewMDMenu.cpp) ----
    // The right button's context menu ("Contextual Menu") for the event on this view: on the
    // implant axis "Information...", "Implant Number..." (the implant number sheet) and "Flip" (and
    // the drill, hole and delete volume commands), on
    // another length line of a section without implant "Implant draw", elsewhere the nerve point
    // commands and "Export as JPEG..."; nothing at all while the arch curve is not planar. Records
    // the clicked point and region for the actions.
    void rightMouseDownHandle(const platform::Event& event);
    // The delete key's menu of nerve commands.
    void backspaceKeyDownHandle(const platform::Event& event);
    // Shows the menus: by default a pop-up at the pointer; a presenter set here gets each menu
    // instead (it may trigger an action) and the menu is dropped when it returns.
    static void setMenuPresenter(std::function<void(QMenu&)> presenter);
    // The point (image pixels) of the last menu, and the region the context menu recorded: null
    // once that region has left its view (no action ever uses a region that was removed).
    static QPointF lastMenuPoint();
    static ROIPtr selectedRegion();

    // Actions of the menus (the sender is not read).
    void showImplantInformationPanel();
    void addNervePointLeft();
    void addNervePointRight();
    void removeNervePoint();
    void deleteNerveLeft();
    void deleteNerveRight();
    void flipParentROI();
    void tMesureToImplant();
    void exportToJpg();
    void launchSettings();
    void launchInfo();
    void launchImplantNumber();
    void contextRemoveROI();

    // ---- Drill and hole volumes (CPRTransverseViewMDVolumes.cpp) ----
    // The drill volume (2 mm wide, from 1 cm outside the entry to the apex, with its guide tube) and
    // the hole volume (the implant's width, from the entry) of the implant axis the context menu
    // recorded, burned into the voxels of the run's series with the value 1900 (voxels between
    // -1000 and 4000 only). Refused (with an error line) without a recorded axis, without an
    // implant size, for a section that has a volume already, or when a point of the volume lies
    // outside the series; that last refusal is told to the user in an alert once the wait window
    // has closed.
    bool drillVolumeROI();
    bool holeVolumeROI();
    // A drill or hole volume is being built (from the wait window's showing to the views' refresh).
    static bool isComputingVolume();
    // Puts back the voxels of the current section's volume and removes its regions.
    void eraseVolumeROI();
    // Builds and burns one volume; refused as above. A refusal the user should hear (a volume
    // reaching outside the series) leaves its English alert text in `refusal` when given.
    bool ROIVolumeForDrillWidthInMm(float widthInMm, float lengthOutsideInCm, float pixelValue, bool addTube,
                                    QString* refusal = nullptr);
    // Recomputes the CPR window's images from the changed voxels and redraws the 2D viewer.
    void refreshViews();
    static void message(const QString& text, float value, int integer);
    // Puts back the voxels of the run's volume of a section (or of every section) and removes its
    // regions from the viewer; the records and the current implant forget the volume region.
    static bool revertBurnedVolume(const QString& key);
    static void revertAllBurnedVolumes();

private:
    struct Frame {
        N3Vector point;    // C
        N3Vector tangent;  // t
        N3Vector normal;   // n
    };
    Frame frameAt(float tsp) const;
    ROIPtr firstNerveRegion(const QString& side) const;
    // The principal class of the run whose workspace shows the view (null outside a workspace).
    MXPluginHub* hub() const;

    CPRTransverseView* view_;
};

}  // namespace mx
