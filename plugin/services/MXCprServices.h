#pragma once
// What the other subsystems call of the curved-reformation window's extensions (implemented in
// plugin/cpr, which registers its implementation when the plug-in library loads): the geometry of a
// transverse section, the transverse views' zoom, and the drill and hole volumes burned into the
// run's series.
//
// Main thread only.
#include <QString>

#include "host/view2d/MyPoint.h"

class CPRTransverseView;
class DCMPix;

namespace mx {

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
    // The transverse views' default zoom and the zoom-level counter.
    virtual void setDefaultScale(CPRTransverseView* view) const = 0;
    virtual void resetZoomLevel(CPRTransverseView* view) const = 0;

    // The burned drill or hole volume of a section (its key): whether the run has one, and putting
    // its voxels back and removing its regions (nothing when there is none).
    virtual bool hasBurnedVolumeForKey(const QString& key) const = 0;
    virtual void revertBurnedVolumeForKey(const QString& key) const = 0;
    // Puts back the burned volume of the current section with the "Deleting volume..." wait window
    // on `view`'s window, tells that the implants changed and redraws the views.
    virtual void eraseBurnedVolume(CPRTransverseView* view) const = 0;
};

}  // namespace mx
