#pragma once
// Section keys and the section records of the run as the implant planning keeps them: the current
// section (its rounded position and key), the regions of the middle transverse view that belong in
// the current record, creating and dropping records, the records that hold an implant, and an
// implant axis stored relative to the centre of the transverse image (so that it survives a new
// slicing of the section).
//
// Relative coordinates: a point (x, y) of the transverse image in pixels is held as
// ((x - W / 2) * sx, (y - H / 2) * sy) in millimetres, W x H the image's size and sx, sy the view's
// pixel spacings.
//
// The parts apart from the views are implant::Sections' (plugin/implant/logic); this class gives
// them the run's records and the middle transverse view's image.
//
// Made on the spot on the run's state (MXImplantSections(*hub)); keeps no state of its own.
// Main thread only.
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/implant/logic/Sections.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx {

class MXPluginHub;

class MXImplantSections {
public:
    explicit MXImplantSections(MXPluginHub& hub) : hub_(hub) {}

    // p x 100 rounded half away from zero to a whole number, divided by 100 (single precision).
    static float roundFtsp(float position);
    // The middle transverse view's image for relative coordinates; nullopt without view or image.
    std::optional<implant::SectionImage> sectionImage() const;

    // Recomputes the current section from the CPR controller's curve; posts "TSPChanged" (object:
    // the filter) when the rounded position changed.
    void ftsp();
    QString getCurrentFstpKey() const;
    // The panoramic view's curve position (kept by the filter as transverseSectionPosition).
    float transverseSectionPosition();

    // The regions of the middle transverse view that belong in the record: everything but the
    // plug-in's own drawings (implant outline and contour, labels, nerve and model regions, the
    // implant axis) and length lines of 0.05 cm or less.
    std::shared_ptr<ROIList> transverseViewCurRoiList() const;
    // Stores those regions in the current record; creates the record for the first region and drops
    // it when it has neither regions nor an implant.
    void transverseViewDataDicUpdate();
    // The records that hold an implant, under their keys.
    TransverseViewDataDic getTransverseViewDataImplantDic() const;

    // The relative coordinates of a point of the middle transverse view's image; nullopt without
    // that image.
    std::optional<platform::Point2D> tvRelativeCoordinateFromPoint(const MyPoint& point) const;
    // The point of the middle transverse view's image at relative coordinates (null without image
    // or with a zero spacing).
    MyPointPtr pointFromRelativeCoordinates(const platform::Point2D& relative) const;
    // Stores `roi` as the implant axis of the key's record (nothing without a record). The record's
    // relative points are replaced only once the new ones are known: an axis whose points cannot be
    // converted leaves the record (and its implant) as it was. True when stored.
    bool saveImplantParentROI(const ROIPtr& roi, const QString& key);

private:
    // The relative coordinates of the region's first two points; nullopt (logged "*** _relativePointsForRoi
    // return nil !") when a value is not a number or all four are 0.
    std::optional<std::pair<platform::Point2D, platform::Point2D>> _relativePointsForRoi(const ROI& roi) const;
    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx
