#pragma once
// The 2D viewer of a series as the windows below it and the plug-in's logic see it: the views, the
// region information window and the curved-reformation and 3D windows opened from the viewer, and
// the drill volumes burned into its voxels. They need its slices and region lists (one per image,
// to find or add regions), the shown image, the selection, the region volumes and their voxels, and
// a redraw after they changed them; this interface is what they hold, so that they do not depend on
// the viewer window itself.
//
// The host's 2D viewer (ViewerController) implements it. Code that needs the whole viewer casts
// with qobject_cast<ViewerController*>.
//
// Main thread only.
#include <QObject>

#include <memory>
#include <vector>

#include "host/imaging/DCMPix.h"
#include "host/records/ROI.h"

class DCMView;

class Viewer2D : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~Viewer2D() override = default;

    // One region list per image, parallel to the viewer's slice list (mutable: callers add and
    // remove regions).
    virtual std::vector<ROIList>& roiList() = 0;
    // Redraws the viewer's view (after the pixels or regions changed).
    virtual void needsDisplayUpdate() = 0;

    // The series' slices.
    virtual std::shared_ptr<DCMPixList> pixList() const = 0;
    virtual long getNumberOfImages() const = 0;
    // The image view (null for a bare viewer), and the image it shows.
    virtual DCMView* imageView() const = 0;
    virtual void setImageIndex(long index) = 0;
    // Selects the region on the current image (`deselectingOther`: the image's other regions not).
    virtual void selectROI(const ROIPtr& roi, bool deselectingOther) = 0;
    // Removes every region named `name` from every image.
    virtual void roiIntDeleteAllROIsWithSameName(const QString& name) = 0;
    // The volume of the selected region in cm3 (ViewerController.h says how it is built).
    virtual double roiVolume(long senderTag) = 0;
    // Burns (revert false) or reverts (revert true) the region's voxels (ViewerController.h).
    virtual bool roiSetPixels(const ROIPtr& roi, long scope, bool allMovieFrames, bool outside, float minValue, float maxValue,
                              float newValue, bool revert) = 0;
};
