#pragma once
// The 2D viewer of a series as the windows below it see it: the views, the region information
// window and the curved-reformation and 3D windows opened from the viewer. They need its region
// lists (one per image, to find or add regions) and a redraw after they changed them; this
// interface is what they hold, so that they do not depend on the viewer window itself.
//
// The host's 2D viewer (ViewerController) implements it. Code that needs the whole viewer casts
// with qobject_cast<ViewerController*>.
//
// Main thread only.
#include <QObject>

#include <vector>

#include "host/view2d/ROI.h"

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
};
