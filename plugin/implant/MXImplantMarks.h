#pragma once
// The implant marks on the panoramic view: for every section record that holds an implant, the
// implant seen from the front at its place along the curve (its outline tilted by the mesio-distal
// angle, or an oval when the implant leans more than 60 degrees bucco-lingually) commented
// "Implant-TSP:<key>", with a yellow label carrying its tooth number; for the current section when it
// holds regions but no implant, a point mark "M<n>". The marks are derived data (the run's
// cprViewDataDic), rebuilt from the section records by every refresh and never archived.
//
// Coordinates are pixels of the panoramic image: a section position p lies at x = p * width; heights
// map from a transverse image by their distance from the image centre (yCprViewFromYTransverseView).
//
// Made on the spot on the run's state; keeps no state of its own. Main thread only.
#include <QString>

#include "host/records/ROI.h"
#include "plugin/implant/RunRecords.h"

namespace mx {

class MXPluginHub;

class MXImplantMarks {
public:
    explicit MXImplantMarks(MXPluginHub& hub) : hub_(hub) {}

    // Makes sure the panoramic view has its image (it is computed with every curve change; only a
    // view without one waits for it). Skipped while the transverse view is dragged.
    static void waitForPanoramicImage(MXPluginHub& hub);

    // Draws (or redraws) the implant mark and the label of one section. Nothing without record,
    // implant or axis; nothing (logged) without a panoramic image.
    void displayImplantOnCPRViewForTspKey(const QString& key);
    // Every other implant mark turns pale green (205, 240, 184); the mark of `key` takes its record's colour.
    void selectImplantOnCPRviewAtTspKey(const QString& key);
    // The point mark of the current section (from the first region of the transverse view). Nothing
    // (logged) without regions, or when the first region has fewer than two points.
    void displayMarkInCprView();
    // Rebuilds every mark: the panoramic regions of the plug-in are removed, every section record is
    // visited (the curve's section position set to it and redisplayed), the position put back with
    // the current section's key and record as they were, and the nerve curves drawn.
    void cprViewRoiRefresh();
    // Records a mark for the current section (null: removes the current section's mark).
    void updateROIDicCprViewForROI(const ROIPtr& mark);
    // Records a mark for a section.
    void updateROIDicCprViewForROI(const ROIPtr& mark, const QString& key);
    // A height y of a transverse image (of the region's own image, or of the middle transverse
    // view's when `roi` is null) on the panoramic image: Hc / 2 + (y - Ht / 2) * St / Sc. Missing
    // sizes and spacings are logged and the computation goes on (a zero Sc gives no number).
    float yCprViewFromYTransverseView(float y, const ROIPtr& roi) const;
    // Takes the key's mark and label off the panoramic view and drops its record.
    void removeImplantOnCPRViewAtFtspKey(const QString& key);
    // Does that for every key queued in implantCprViewKeysToDelete, then empties the queue.
    void deleteOldImplantsOnCPRView();

private:
    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx
