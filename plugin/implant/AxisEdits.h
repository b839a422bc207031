#pragma once
// implant::AxisEdits — the implant axis of a section record as geometry (was part of
// MaxillonPluginFilterImplant.cpp and computeP0 of MaxillonPluginFilter3DView.cpp): the axis
// region's points relative to the section centre, and the axis end points in patient space. The
// moves, tilts and the flip of an axis are MXImplantEditing's.
//
// Made on the spot on the run's state. Main thread only.
#include <QString>

#include <optional>
#include <utility>

#include "host/view2d/ROI.h"
#include "platform/BoxedValues.h"

namespace mx {
class MXPluginHub;
}

namespace mx::implant {

class AxisEdits {
public:
    explicit AxisEdits(MXPluginHub& hub) : hub_(hub) {}

    // The relative coordinates (mm from the transverse image centre) of the region's first two
    // points; nullopt (logged) without a region, when a value is not a number or all four are 0.
    std::optional<std::pair<platform::Point2D, platform::Point2D>> relativePoints(const ROIPtr& roi) const;
    // The two 3D end points (patient mm) of the implant axis of a section: p0 at the platform, p1 at
    // the apex, |p0 p1| = the implant length. False, and nothing written, when the key has no record,
    // the record holds no implant or there is no transverse image.
    bool endPoints(double p0[3], double p1[3], const QString& key) const;

private:
    MXPluginHub& hub_;
};

}  // namespace mx::implant
