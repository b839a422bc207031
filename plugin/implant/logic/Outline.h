#pragma once
// implant::Outline — the geometry of MXImplant: the 2D outline of an implant around its axis region,
// and the geometry of axis regions (whether an axis is maxillary, its angles, turning it, the bone
// length under it, the automatic width measured on the image). MXImplant's outline and its static
// geometry functions forward here; MXImplant's header describes the conventions (the axis region's
// first point P0 is the platform, pixel coordinates of its image, x right, y down; widths and
// lengths in cm, the profile and the probes in mm, angles in degrees).
//
// Pure functions of their arguments. Main thread only (the regions and images are the host's).
#include <span>

#include "host/records/MyPoint.h"
#include "host/records/ROI.h"

class DCMPix;

namespace mx::implant {

// Safety distances kept between the apex and the end of the bone (cm).
inline constexpr float SafeDistanceMaxillary = 0.1f;
inline constexpr float SafeDistanceMandibular = 0.3f;

// An outline and what building it found.
struct OutlineShape {
    MyPointList points;           // the closed outline in drawing order; empty when it could not be built
    float angle = 0.0f;           // the axis angle (0 to 180; 0 when undefined)
    bool rotationNegative = false;  // P0 lies to the right of P1
    bool angleUndefined = false;  // the axis angle is not a number (the outline stands upright)
    bool noSpacing = false;       // the axis region has a zero pixel spacing: no outline
};

class Outline {
public:
    // The outline of an implant `length` cm long around `axis` (at least two points; otherwise an
    // empty shape): the left side from the platform to the apex, the apex (not for a
    // `shorterLength` implant), the right side back to the platform. `widthScalars` holds the n
    // half-widths (mm) and `lengthScalars` the n matching depths below the platform (mm); depths
    // shorten by the cosine of `tiltDegrees` (the implant seen at an angle).
    static OutlineShape around(const ROI& axis, float length, std::span<const float> widthScalars, std::span<const float> lengthScalars,
                               int numberOfScalars, float tiltDegrees, bool shorterLength);

    // The axis angle at P0 between the upward image direction and P0 -> P1, in mm with the region's
    // spacings (1 and 1 when either is 0); not a number when the two points coincide.
    static double axisAngle(const ROI& roi);
    // NO when the second point lies lower on the image than the first; equal heights are maxillary.
    static bool isMaxillary(const ROI& roi);
    // The BL angle, degrees in [-89.9, 89.9] (see MXImplant::BLAngleWithParentROI).
    static float BLAngle(const ROI& roi);
    // Turns the axis region in place about its first point so that its BL angle becomes `angle`.
    // False when the axis angle was not a number (taken as 0).
    static bool rotateToBLAngle(ROI& roi, float angle);
    // The axis length (cm) less the safety distance of its jaw.
    static float boneLength(const ROI& roi);
    // The automatic width (cm, 0.3 to 1.2) measured on `image` (see MXImplant::boneWidthFromParentRoi).
    static float boneWidth(const ROI& roi, const DCMPix* image);
    // The smaller mean of the two 1 mm probes across the axis at its first point.
    static float meanForStartWidth(float startWidth, const ROI& roi, const DCMPix* image);
};

}  // namespace mx::implant
