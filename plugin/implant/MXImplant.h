#pragma once
// MXImplant does two jobs.
//
// - An instance is the 2D outline of one implant around its axis region: given the axis (a host
//   length line of two points on a 2D view), the implant's length and the catalogue's outline
//   profile, it builds the closed outline as a list of points lying along the axis from its first
//   point. The object is short-lived: the transverse display and the panoramic marks make one, copy
//   its points into a host polygon region and drop it.
// - The class holds the geometry of axis regions: whether an axis is maxillary, its bucco-lingual
//   (BL) angle, turning it to an angle, the bone length under it and the automatic implant width
//   measured on the image. The state of the current and default implant (system,
//   width, length, angles, tooth number, volume region, automatic-width flag) is the run's
//   implant::RunRecords::currentImplant (implant::CurrentImplantRecord).
//
// The axis region's first point P0 is the implant's platform (entry point); its second point P1
// lies towards the apex. Everything works in the pixel coordinates of the axis region's image: x to
// the right, y down. Implant widths and lengths are in centimetres, the catalogue profile and the
// probes in millimetres, angles in degrees.
//
// Axis angle: the angle at P0 between the upward image direction and P0 -> P1, measured in
// millimetres with the region's pixel spacings (1 and 1 when either is 0): 0 for an axis pointing
// straight up, 180 straight down. (Measuring it from a point one pixel below P0 would tilt every
// short axis by up to a few degrees; the angle stored for an implant is the drawn axis's own.)
//
// The geometry (the outline and the axis functions) is implant::Outline's (widget-free, in
// plugin/implant/logic); this class forwards to it.
//
// Main thread only; the class state is unprotected process-wide state.
#include <QString>

#include <memory>
#include <span>

#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/implant/logic/Outline.h"

class CPRTransverseView;
class DCMPix;

namespace mx {

class MXCatalogueDyn;
class TransverseViewData;

// Tooth number of an implant that has none.
inline constexpr char MXImplantNumberNull[] = "--";
// Safety distances kept between the apex and the end of the bone (cm).
inline constexpr float MXSafeDistanceMaxillary = implant::SafeDistanceMaxillary;
inline constexpr float MXSafeDistanceMandibular = implant::SafeDistanceMandibular;
// The pending BL angle that means "no angle pending".
inline constexpr float MXNoPendingBLAngle = 10000.0f;

class MXImplant {
public:
    // The outline of an implant `length` cm long (width kept, the half-widths come from the
    // profile) around a copy of `parentROI`. `widthScalars` holds the n half-widths (mm) and
    // `lengthScalars` the n matching depths below the platform (mm), as the catalogue service fills
    // them. The tilt that shortens the outline and the shorter-length test come from the current
    // implant's record (its MD or BL angle, its implant id) in the first form and from the section
    // record in the second.
    MXImplant(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars, float length,
              float width, const ROIPtr& parentROI, const implant::CurrentImplantRecord& current);
    MXImplant(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars, float length,
              float width, const ROIPtr& parentROI, const TransverseViewData& record);
    MXImplant(const MXImplant&) = delete;
    MXImplant& operator=(const MXImplant&) = delete;

    // The outline in drawing order (a closed polygon): the left side from the platform to the apex,
    // the apex (not for a shorter-length implant), the right side back to the platform. Empty when
    // the axis region has a zero pixel spacing (logged).
    const MyPointList& points() const { return points_; }
    const ROIPtr& parentROI() const { return parentROI_; }
    void setParentROI(ROIPtr roi) { parentROI_ = std::move(roi); }
    float length() const { return length_; }
    float width() const { return width_; }
    // The axis angle found while building (0 to 180).
    float angle() const { return angle_; }
    void setAngle(float angle) { angle_ = angle; }
    // P0 lies to the right of P1.
    bool isRotationNegative() const { return isRotationNegative_; }
    void setIsRotationNegative(bool flag) { isRotationNegative_ = flag; }
    // The axis region's view is a transverse view.
    bool isCurViewTransverseView() const { return isCurViewTransverseView_; }
    void setIsCurViewTransverseView(bool flag) { isCurViewTransverseView_ = flag; }

    // A modal alert titled "Info" with one button "OK": `text` followed by
    // " float:%0.3f integer:%i".
    static void message(const QString& text, float value, int integer);

    // ---- Geometry of axis regions ----
    // The axis angle (see the top of this file); not a number when the two points coincide.
    static double axisAngle(const ROI& roi);
    // NO when the second point lies lower on the image than the first; equal heights are maxillary.
    static bool isParentROIMaxillary(const ROI& roi);
    // The BL angle, degrees in [-89.9, 89.9]: from the upward direction for a maxillary axis, from
    // the downward one otherwise; positive when the second point lies at larger x. 0 for an axis of
    // coincident points.
    static float BLAngleWithParentROI(const ROI& roi);
    // Turns the axis region in place about its first point so that its BL angle becomes `angle`
    // (maxillary axes stay maxillary, mandibular ones mandibular).
    static void rotateParentROI(ROI& roi, float angle);
    // The axis length (cm) less the safety distance of its jaw.
    static float boneLengthFromParentRoi(const ROI& roi);
    // The automatic width (cm, 0.3 to 1.2): the widest of 12, 11, ... 3 mm for which both lateral
    // probes across the axis at its first point are brighter than a quarter of the mean around that
    // point, measured on the view's current image, or on `image`.
    static float boneWidthFromParentRoi(const ROI& roi, CPRTransverseView* view);
    static float boneWidthFromParentRoi(const ROI& roi, const DCMPix* image);
    // The smaller mean of the two 1 mm probes placed half of `startWidth` (pixels) plus 2 mm on
    // either side of the axis, across it at its first point.
    static float meanForStartWidth(float startWidth, const ROI& roi, CPRTransverseView* view);
    static float meanForStartWidth(float startWidth, const ROI& roi, const DCMPix* image);

    // The catalogue service of the run, or one of the process when no run holds one (the table is
    // constant, so both answer alike): the one the default implant's id is checked against.
    static const MXCatalogueDyn& catalogue();

private:
    void build(std::span<const float> widthScalars, std::span<const float> lengthScalars, int numberOfScalars,
               float tiltDegrees, bool shorterLength);

    float length_ = 0.0f;
    float width_ = 0.0f;
    float angle_ = 0.0f;
    bool isRotationNegative_ = false;
    ROIPtr parentROI_;
    bool isCurViewTransverseView_ = false;
    MyPointList points_;
};

}  // namespace mx
