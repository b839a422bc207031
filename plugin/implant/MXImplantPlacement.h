#pragma once
// Placing an implant and the other host notifications about regions of the CPR views.
//
// An implant is placed by drawing its axis: with the implant tool (1001) the user draws a length
// line of more than 0.1 cm on the middle transverse view of a section that shows no implant outline;
// the host announces it (region selected), the line is tagged "Maxillon Implant Guide", the section
// record takes the default implant (system, width automatic or the favourite diameter, mesio-distal
// angle 0, number "--"), the axis is stored relative to the section centre, and the section is
// redisplayed (outline, label, panoramic mark, 3D actors) and the implant selected everywhere.
//
// Made on the spot on the run's state; keeps no state of its own. Main thread only.
#include <QString>

#include "host/records/ROI.h"
#include "plugin/implant/RunRecords.h"

namespace mx {

class MXPluginHub;

class MXImplantPlacement {
public:
    explicit MXImplantPlacement(MXPluginHub& hub) : hub_(hub) {}

    // A region was selected (or drawn) on a view.
    void roiSelected(const ROIPtr& roi);
    // A region's attributes changed: the implant outline's colour, thickness, opacity and name
    // changed in the host's region window (or the colour panel) become the record's.
    void osirixROIChangeNotificationObserver(const ROIPtr& roi);
    // A region was removed by the user (null when the remover did not say which): the current
    // record takes the regions left on the middle transverse view and the marks are rebuilt.
    void roiRemovedFromArray(const ROIPtr& roi);

private:
    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx
