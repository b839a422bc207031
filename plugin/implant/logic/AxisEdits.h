#pragma once
// implant::AxisEdits — the implant axis of a section record as geometry (was part of
// MaxillonPluginFilterImplant.cpp and computeP0 of MaxillonPluginFilter3DView.cpp): the axis
// region's points relative to the section centre, and where the axis starts on a transverse image,
// from which the 3D end points are computed (implant::Entries::axisEndPoints, with the curved
// reformation's mapping). The moves, tilts and the flip of an axis are MXImplantEditing's.
//
// Made on the spot on the run's records. Main thread only.
#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/implant/logic/Sections.h"
#include "plugin/plan/TransverseViewData.h"

class DCMPix;

namespace mx::implant {

class AxisEdits {
public:
    explicit AxisEdits(const TransverseViewDataDic& records) : records_(records) {}

    // The relative coordinates (mm from the transverse image centre) of the region's first two
    // points; nullopt (logged) without a region, when a value is not a number or all four are 0.
    static std::optional<std::pair<platform::Point2D, platform::Point2D>> relativePoints(const ROIPtr& roi,
                                                                                       const std::optional<SectionImage>& image);

    // Where the key's implant axis starts: its first point (the platform) on the image the axis
    // belongs to, with the implant's section position, angles and its length along the axis
    // (negative for a maxillary axis, which points up the image).
    struct Start {
        QPointF platform;
        DCMPix* image = nullptr;
        float position = 0.0f;
        float length = 0.0f;
        float blAngle = 0.0f;
        float mdAngle = 0.0f;
    };
    // The start on `image` (the transverse view's current image): the axis region when the record
    // has one, else its two points relative to the section centre; an axis whose second point lies
    // lower on the image is mandibular. Nullopt when the key has no record, the record holds no
    // implant, or there is no image or it has a zero spacing.
    std::optional<Start> start(const QString& key, DCMPix* image) const;

private:
    const TransverseViewDataDic& records_;
};

}  // namespace mx::implant
